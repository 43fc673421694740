# Install rules, the CMake package (find_package(qxCam) -> qxCam::qxCam and
# the host libraries' targets) and the pkg-config files. The headers go to
# include/qxCam/, which both put on the include path, so that hosts keep
# writing #include "qxCam.h" and a prefix gets no generic names.
#
# Components, which the packages follow (cmake/qxCamPackaging.cmake):
#   Runtime      the shared libraries (on Windows the DLLs)
#   Development  headers, the libraries' link names or import libraries,
#                the CMake package and the pkg-config files
#   Tools        qxcam and qxcam-viewer (their own CMakeLists.txt)
#   Examples     the example host and the sample flight (Windows only)
#   Documentation README and licence
include(CMakePackageConfigHelpers)

set(QXCAM_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/qxCam)
set(QXCAM_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qxCam)
set(QXCAM_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(QXCAM_LIBRARIES qxCam qxFileIO qxMemLeak qxKernel)

install(TARGETS ${QXCAM_LIBRARIES}
    EXPORT qxCamTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
    INCLUDES DESTINATION ${QXCAM_INSTALL_INCLUDEDIR})
install(FILES
    ${PROJECT_SOURCE_DIR}/include/qxCam.h
    ${PROJECT_SOURCE_DIR}/hostlibs/qxFileIO/include/qxFileIO.h
    ${PROJECT_SOURCE_DIR}/hostlibs/qxMemLeak/include/qxMemLeak.h
    ${PROJECT_SOURCE_DIR}/hostlibs/qxKernel/include/qxKernel.h
    DESTINATION ${QXCAM_INSTALL_INCLUDEDIR} COMPONENT Development)

install(EXPORT qxCamTargets NAMESPACE qxCam:: DESTINATION ${QXCAM_CMAKE_DIR}
    COMPONENT Development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/qxCamConfig.cmake.in
    ${PROJECT_BINARY_DIR}/qxCamConfig.cmake
    INSTALL_DESTINATION ${QXCAM_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/qxCamConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/qxCamConfig.cmake
    ${PROJECT_BINARY_DIR}/qxCamConfigVersion.cmake
    DESTINATION ${QXCAM_CMAKE_DIR} COMPONENT Development)

# One .pc file per library: qxCam for the camera, and one for each default
# host library, for hosts that call their own functions (qxKernel's frame
# marks, for one). They find the prefix from their own folder, so that an
# installed tree can be moved or unpacked anywhere.
file(RELATIVE_PATH QXCAM_PC_PREFIX_FROM_PCDIR "/qxcam/${QXCAM_PC_DIR}" "/qxcam")
string(REGEX REPLACE "/$" "" QXCAM_PC_PREFIX_FROM_PCDIR "${QXCAM_PC_PREFIX_FROM_PCDIR}")
set(QXCAM_PC_DESCRIPTION_qxCam "${PROJECT_DESCRIPTION}")
set(QXCAM_PC_PRIVATE_qxCam "-lqxFileIO -lqxMemLeak -lqxKernel")
set(QXCAM_PC_DESCRIPTION_qxFileIO "The default file library of a qxCam host")
set(QXCAM_PC_DESCRIPTION_qxMemLeak "The default allocation tracker of a qxCam host")
set(QXCAM_PC_DESCRIPTION_qxKernel "The default kernel library of a qxCam host")
foreach(QXCAM_PC_NAME IN LISTS QXCAM_LIBRARIES)
    set(QXCAM_PC_DESCRIPTION "${QXCAM_PC_DESCRIPTION_${QXCAM_PC_NAME}}")
    set(QXCAM_PC_LIBS_PRIVATE "")
    if(DEFINED QXCAM_PC_PRIVATE_${QXCAM_PC_NAME})
        set(QXCAM_PC_LIBS_PRIVATE "Libs.private: ${QXCAM_PC_PRIVATE_${QXCAM_PC_NAME}}")
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/qxCam.pc.in
        ${PROJECT_BINARY_DIR}/pkgconfig/${QXCAM_PC_NAME}.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${QXCAM_PC_NAME}.pc
        DESTINATION ${QXCAM_PC_DIR} COMPONENT Development)
endforeach()

# Installed, the camera finds the host libraries beside itself (an unpacked
# archive, a prefix off the loader's path).
if(NOT WIN32 AND NOT APPLE)
    set_target_properties(qxCam PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Documentation)

# On Windows the example host and the sample flight it loads from
# base\__worlds\ beside itself, ready to run from the unpacked zip.
if(WIN32 AND TARGET qxcam-example)
    install(TARGETS qxcam-example RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Examples)
    install(FILES ${QXCAM_SAMPLE_FLIGHT} DESTINATION ${CMAKE_INSTALL_BINDIR}/base/__worlds
        COMPONENT Examples)
endif()
