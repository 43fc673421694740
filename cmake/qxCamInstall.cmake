# Install rules, the CMake package (find_package(qxCam) -> qxCam::qxCam and
# the host libraries' targets) and the pkg-config files. The headers go to
# include/qxCam/, which both put on the include path, so that hosts keep
# writing #include "qxCam.h" and a prefix gets no generic names.
#
# Components, which the packages follow (cmake/qxCamPackaging.cmake):
#   Runtime      the shared libraries (on Windows the DLLs)
#   Development  headers, the libraries' link names or import libraries,
#                the CMake package and the pkg-config files
#   Tools        qxcam and qxcam-viewer (their own CMakeLists.txt), their
#                manual pages and the viewer's data (the sample flight)
#   Examples     the example host and the sample flight (Windows only)
#   Documentation README, the changes (NEWS.md), docs/ and the licence
include(CMakePackageConfigHelpers)

set(QXCAM_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/qxCam)
set(QXCAM_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qxCam)
set(QXCAM_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(QXCAM_LIBRARIES qxCam qxFileIO qxMemLeak qxKernel)

# Windows: beside MinGW's lib<name>.dll.a, each DLL gets the .def of its
# exports, written by the linker, and an MSVC import library <name>.lib made
# from it, so that hosts built with MSVC (or clang-cl, lld-link) link too.
if(WIN32 AND MINGW)
    find_program(QXCAM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 ${CMAKE_DLLTOOL}
        DOC "llvm-dlltool, or MinGW's dlltool, for the MSVC import libraries")
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(QXCAM_DLLTOOL_MACHINE i386:x86-64)
    else()
        set(QXCAM_DLLTOOL_MACHINE i386)
    endif()
    set(QXCAM_MSVC_IMPORT_LIBRARIES "")
    foreach(library IN LISTS QXCAM_LIBRARIES)
        set(def ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/${library}.def)
        set(implib ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/${library}.lib)
        target_link_options(${library} PRIVATE "LINKER:--output-def,${def}")
        if(QXCAM_DLLTOOL)
            add_custom_command(OUTPUT ${implib}
                COMMAND ${QXCAM_DLLTOOL} -m ${QXCAM_DLLTOOL_MACHINE} -d ${def} -D ${library}.dll
                    -l ${implib}
                DEPENDS ${library}
                COMMENT "Making the MSVC import library ${library}.lib"
                VERBATIM)
            list(APPEND QXCAM_MSVC_IMPORT_LIBRARIES ${implib})
            install(FILES ${implib} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
        endif()
        install(FILES ${def} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
    endforeach()
    if(QXCAM_DLLTOOL)
        add_custom_target(qxcam_msvc_import_libraries ALL DEPENDS ${QXCAM_MSVC_IMPORT_LIBRARIES})
    else()
        message(WARNING "Neither llvm-dlltool nor dlltool found (install llvm): the packages get "
            "no MSVC import libraries")
    endif()
endif()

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

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/NEWS.md
    ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Documentation)
# docs/ beside README.md, whose links lead there.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
    COMPONENT Documentation)

# The viewer's data: the sample flight, where the installed viewer looks for
# path names (viewer/src/data_folder.h).
if(TARGET qxcam-viewer)
    install(FILES ${QXCAM_SAMPLE_FLIGHT} DESTINATION ${QXCAM_INSTALL_DATADIR}/base/__worlds
        COMPONENT Tools)
endif()

# The programs' manual pages, written from their --help at build time
# (cmake/qxCamManPage.cmake), gzipped.
find_program(QXCAM_GZIP gzip)
set(QXCAM_SEE_ALSO_qxcam "qxcam-viewer(1); README.md, docs/qxcam.md, docs/analysis.md and docs/run-data.md")
set(QXCAM_SEE_ALSO_qxcam-viewer "qxcam(1); README.md, docs/viewer.md and docs/run-data.md")
set(QXCAM_MAN_PAGES "")
foreach(program qxcam qxcam-viewer)
    if(NOT TARGET ${program})
        continue()
    endif()
    if(NOT QXCAM_GZIP)
        message(WARNING "gzip not found: ${program} gets no manual page")
        continue()
    endif()
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
    add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DNAME=${program}
            -DVERSION=${PROJECT_VERSION} -DOUTPUT=${page} -DGZIP=${QXCAM_GZIP}
            "-DSEE_ALSO=${QXCAM_SEE_ALSO_${program}} in the documentation folder, share/doc/qxcam-doc (Debian) or share/doc/qxCam (archives) under the prefix"
            -P ${PROJECT_SOURCE_DIR}/cmake/qxCamManPage.cmake
        DEPENDS ${program} ${PROJECT_SOURCE_DIR}/cmake/qxCamManPage.cmake
        COMMENT "Writing the manual page of ${program}"
        VERBATIM)
    list(APPEND QXCAM_MAN_PAGES ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Tools)
endforeach()
if(QXCAM_MAN_PAGES)
    add_custom_target(qxcam_man_pages ALL DEPENDS ${QXCAM_MAN_PAGES})
endif()

# On Windows the example host and the sample flight it loads from
# base\__worlds\ beside itself, ready to run from the unpacked zip.
if(WIN32 AND TARGET qxcam-example)
    install(TARGETS qxcam-example RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Examples)
    install(FILES ${QXCAM_SAMPLE_FLIGHT} DESTINATION ${CMAKE_INSTALL_BINDIR}/base/__worlds
        COMPONENT Examples)
endif()
