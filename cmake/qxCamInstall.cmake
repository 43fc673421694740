# Install rules, the CMake package (find_package(qxCam) -> qxCam::qxCam) and
# the pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS qxCam qxFileIO qxMemLeak qxKernel
    EXPORT qxCamTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES
    ${PROJECT_SOURCE_DIR}/include/qxCam.h
    ${PROJECT_SOURCE_DIR}/hostlibs/qxFileIO/include/qxFileIO.h
    ${PROJECT_SOURCE_DIR}/hostlibs/qxMemLeak/include/qxMemLeak.h
    ${PROJECT_SOURCE_DIR}/hostlibs/qxKernel/include/qxKernel.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(QXCAM_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qxCam)
install(EXPORT qxCamTargets NAMESPACE qxCam:: DESTINATION ${QXCAM_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/qxCamConfig.cmake.in
    ${PROJECT_BINARY_DIR}/qxCamConfig.cmake
    INSTALL_DESTINATION ${QXCAM_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/qxCamConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/qxCamConfig.cmake
    ${PROJECT_BINARY_DIR}/qxCamConfigVersion.cmake
    DESTINATION ${QXCAM_CMAKE_DIR})

# The .pc file finds the prefix from its own folder, so an installed tree
# can be moved (or installed with `cmake --install --prefix`).
file(RELATIVE_PATH QXCAM_PC_PREFIX_FROM_PCDIR "/qxcam/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/qxcam")
string(REGEX REPLACE "/$" "" QXCAM_PC_PREFIX_FROM_PCDIR "${QXCAM_PC_PREFIX_FROM_PCDIR}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/qxCam.pc.in ${PROJECT_BINARY_DIR}/qxCam.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qxCam.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Installed, the camera finds the host libraries beside itself.
if(NOT WIN32 AND NOT APPLE)
    set_target_properties(qxCam PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()
