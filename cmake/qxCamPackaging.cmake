# Packages, made with `cpack` in the build folder (into <build>/packages):
#
# Linux: Debian packages named as Debian names libraries, and a .tar.gz of
# the install tree.
#   libqxcam<soversion>  the camera library and the three default host
#                        libraries (the shared objects and their SONAME links)
#   libqxcam-dev         headers, link names, CMake package, pkg-config files
#   qxcam-tools          qxcam and qxcam-viewer
# Their dependencies on other packages come from dpkg-shlibdeps. For the
# Debian library folder (lib/<multiarch>) configure with
# -DCMAKE_INSTALL_PREFIX=/usr.
#
# Windows: one .zip of the install tree: the DLLs, their import libraries,
# the headers, the CMake package, the example host, README and licence.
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

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${QXCAM_DEB_RUNTIME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "${PROJECT_DESCRIPTION} (shared libraries)
qxCam gives a real-time 3D host a scripted fly-through camera: recorded
knots, a closed Bezier loop, banked orientations and a statistics report.
This package holds the camera library and its three default host libraries
(qxFileIO, qxMemLeak, qxKernel).")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libqxcam-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS Runtime)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "${PROJECT_DESCRIPTION} (development files)
The headers (include/qxCam/), the link names of the libraries, the CMake
package (find_package(qxCam)) and the pkg-config files of qxCam and its
default host libraries.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME qxcam-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_TOOLS_DEPENDS Runtime)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "Workbench and viewer for qxCam flights
qxcam inspects, converts, flies, plots and exports qxCam path files;
qxcam-viewer flies, records and benchmarks them in an OpenGL world.")

# The components each generator takes: the Debian packages those above that
# this build has, the archives everything installed.
get_cmake_property(qxcam_components COMPONENTS)
set(CPACK_QXCAM_DEB_COMPONENTS "")
foreach(component Runtime Development Tools)
    if(component IN_LIST qxcam_components)
        list(APPEND CPACK_QXCAM_DEB_COMPONENTS ${component})
    endif()
endforeach()
# Every Debian package carries the licence as /usr/share/doc/<package>/copyright.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/qxCamDebCopyright.cmake)

include(CPack)
