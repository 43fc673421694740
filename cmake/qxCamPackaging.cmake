# Packages, made with `cpack` in the build folder (into <build>/packages):
#
# Linux: Debian packages named as Debian names libraries, and a .tar.gz of
# the install tree.
#   libqxcam<soversion>  the camera library and the three default host
#                        libraries (the shared objects and their SONAME links)
#   libqxcam-dev         headers, link names, CMake package, pkg-config files
#   qxcam-tools          qxcam and qxcam-viewer, their manual pages and the
#                        viewer's sample flight (share/qxcam)
#   qxcam-doc            README.md, docs/ (architecture all)
# Their dependencies on other packages come from dpkg-shlibdeps, with the GL
# and EGL libraries that libepoxy loads at run time. Each package's doc
# folder holds the licence (copyright) and the changes (changelog.gz); see
# cmake/qxCamDebDocs.cmake. For the Debian library folder (lib/<multiarch>)
# configure with -DCMAKE_INSTALL_PREFIX=/usr: the library packages are then
# Multi-Arch: same.
#
# Windows: one .zip of the install tree: the DLLs, their MinGW and MSVC
# import libraries and .def files, the headers, the CMake package, the
# example host, README, docs/, the changes and the licence.
set(CPACK_PACKAGE_NAME qxCam)
set(CPACK_PACKAGE_VENDOR "the qxCam developers")
set(QXCAM_PACKAGE_CONTACT "the qxCam developers" CACHE STRING
    "Maintainer of the packages (Debian's Maintainer field)")
set(CPACK_PACKAGE_CONTACT "${QXCAM_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
# Per generator: the components each one takes (cmake/qxCamCPackOptions.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/qxCamCPackOptions.cmake)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR DEB TGZ)
endif()

# Debian.
set(QXCAM_DEB_RUNTIME libqxcam${PROJECT_VERSION_MAJOR})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tools' own libraries are in the runtime package; dpkg-shlibdeps finds
# them here and the component dependency below names the package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

# CPack has no Multi-Arch field of its own: the line rides after the Section
# value, which CPack writes into the control file as it is. Libraries in
# lib/<multiarch> can be installed for several architectures side by side;
# elsewhere they would collide, and the field is left out.
set(QXCAM_DEB_SAME_ARCH "")
if(CMAKE_LIBRARY_ARCHITECTURE AND CMAKE_INSTALL_LIBDIR MATCHES "/${CMAKE_LIBRARY_ARCHITECTURE}$")
    set(QXCAM_DEB_SAME_ARCH "
Multi-Arch: same")
endif()

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${QXCAM_DEB_RUNTIME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION "libs${QXCAM_DEB_SAME_ARCH}")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "${PROJECT_DESCRIPTION} (shared libraries)
qxCam gives a real-time 3D host a scripted fly-through camera: recorded
knots, a closed Bezier loop, banked orientations and a statistics report.
This package holds the camera library and its three default host libraries
(qxFileIO, qxMemLeak, qxKernel).")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libqxcam-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION "libdevel${QXCAM_DEB_SAME_ARCH}")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS qxcam-doc)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS Runtime)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "${PROJECT_DESCRIPTION} (development files)
The headers (include/qxCam/), the link names of the libraries, the CMake
package (find_package(qxCam)) and the pkg-config files of qxCam and its
default host libraries.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME qxcam-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION "utils
Multi-Arch: foreign")
set(CPACK_COMPONENT_TOOLS_DEPENDS Runtime)
# libepoxy opens libGL.so.1 and libEGL.so.1 itself, so dpkg-shlibdeps cannot
# see them; Debian's pull in Mesa, whose llvmpipe renders --headless runs on
# a machine without a GPU. xvfb-run gives the window modes a display.
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "libgl1, libegl1")
set(CPACK_DEBIAN_TOOLS_PACKAGE_SUGGESTS "qxcam-doc, xvfb")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "Workbench and viewer for qxCam flights
qxcam inspects, converts, flies, plots and exports qxCam path files;
qxcam-viewer flies, records and benchmarks them in an OpenGL world,
in a window or offscreen. With the sample flight and manual pages.")

set(CPACK_DEBIAN_DOCUMENTATION_PACKAGE_NAME qxcam-doc)
set(CPACK_DEBIAN_DOCUMENTATION_PACKAGE_SECTION "doc
Multi-Arch: foreign")
set(CPACK_DEBIAN_DOCUMENTATION_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DOCUMENTATION_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DOCUMENTATION_DESCRIPTION "Guide and reference of qxCam
The README (what qxCam is, a first flight) and the reference pages: the
library's design, building and installing, the workbench, the viewer, the
run-data format, the analysis, the benchmarks and the robustness work.")

# The components each generator takes: the Debian packages those above that
# this build has, the archives everything installed.
get_cmake_property(qxcam_components COMPONENTS)
set(CPACK_QXCAM_DEB_COMPONENTS "")
foreach(component Runtime Development Tools Documentation)
    if(component IN_LIST qxcam_components)
        list(APPEND CPACK_QXCAM_DEB_COMPONENTS ${component})
    endif()
endforeach()
# Every Debian package's doc folder: copyright and changelog.gz.
set(CPACK_QXCAM_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_QXCAM_CHANGES ${PROJECT_SOURCE_DIR}/NEWS.md)
find_program(QXCAM_GZIP gzip)
set(CPACK_QXCAM_GZIP ${QXCAM_GZIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/qxCamDebDocs.cmake)

include(CPack)
