# Tests of the built artefacts themselves: what the libraries export, the
# public header in C and C++, and an installed package used by a C host.

# --- Export tables -------------------------------------------------------
set(QXCAM_EXPORTED_FUNCTIONS
    quorFlyCam_Initialize quorFlyCam_Finalize quorFlyCam_StartRecording quorFlyCam_AddKnot
    quorFlyCam_StopRecording quorFlyCam_SavePath quorFlyCam_LoadPath quorFlyCam_Play
    quorFlyCam_Stop quorFlyCam_Pause quorFlyCam_Update quorFlyCam_SetPosition
    quorFlyCam_SetSpeed quorFlyCam_SetBank quorFlyCam_SetNumLoops quorFlyCam_GetLength
    quorFlyCam_GetPosition quorFlyCam_GetState quorFlyCam_GetProgress quorFlyCam_GetLoop)

if(WIN32)
    set(qxcam_export_format pe)
    set(qxcam_export_tool ${CMAKE_OBJDUMP})
else()
    set(qxcam_export_format elf)
    set(qxcam_export_tool ${CMAKE_NM})
endif()

if(qxcam_export_tool)
    string(REPLACE ";" "\\;" qxcam_expected "${QXCAM_EXPORTED_FUNCTIONS}")
    add_test(NAME exports_qxCam_exactly_twenty
        COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:qxCam> -DTOOL=${qxcam_export_tool}
            -DFORMAT=${qxcam_export_format} "-DEXPECT=${qxcam_expected}"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/check_exports.cmake)
    # The host libraries export their zek functions and nothing else.
    foreach(hostlib qxFileIO qxMemLeak qxKernel)
        add_test(NAME exports_${hostlib}_only_zek
            COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${hostlib}>
                -DTOOL=${qxcam_export_tool} -DFORMAT=${qxcam_export_format} "-DPREFIX=^zek"
                -P ${CMAKE_CURRENT_SOURCE_DIR}/check_exports.cmake)
    endforeach()
    # The .def of the DLL, and so its MSVC import library, names the same
    # twenty, undecorated.
    if(WIN32 AND MINGW AND QXCAM_INSTALL)
        add_test(NAME exports_qxCam_def_the_same_twenty
            COMMAND ${CMAKE_COMMAND} -DLIBRARY=${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/qxCam.def
                -DTOOL=none -DFORMAT=def "-DEXPECT=${qxcam_expected}"
                -P ${CMAKE_CURRENT_SOURCE_DIR}/check_exports.cmake)
    endif()
else()
    message(WARNING "No nm/objdump found: the export tests are not registered")
endif()

# --- The header in C99 and C++ ---------------------------------------------
set_target_properties(qxcam_header_c PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON
    C_EXTENSIONS OFF)
qxcam_set_warnings(qxcam_header_c)
target_compile_options(qxcam_header_c PRIVATE -Wpedantic)

# --- Packages, installed and used by a C host ----------------------------
# Linux: the Debian packages and the .tar.gz; Windows: the zip, with the
# consumer cross-built and run through the emulator.
find_program(QXCAM_PKG_CONFIG NAMES pkg-config pkgconf)
if(QXCAM_INSTALL AND QXCAM_PKG_CONFIG)
    set(qxcam_package_args -DBUILD_DIR=${PROJECT_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
        -DCONSUMER_DIR=${CMAKE_CURRENT_SOURCE_DIR}/consumer
        -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/package_test
        -DVERSION=${PROJECT_VERSION} -DSAMPLE=${QXCAM_SAMPLE_FLIGHT}
        -DC_COMPILER=${CMAKE_C_COMPILER} -DPKG_CONFIG=${QXCAM_PKG_CONFIG}
        "-DGENERATOR=${CMAKE_GENERATOR}")
    if(WIN32 AND CMAKE_CROSSCOMPILING AND CMAKE_TOOLCHAIN_FILE AND QXCAM_BUILD_EXAMPLES)
        list(APPEND qxcam_package_args -DFORMAT=zip -DTOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
            -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR})
        # A host linked with lld-link against the MSVC import libraries.
        find_program(QXCAM_MSVC_CC NAMES clang clang-14)
        find_program(QXCAM_MSVC_LINK NAMES lld-link lld-link-14)
        if(QXCAM_MSVC_CC AND QXCAM_MSVC_LINK)
            if(CMAKE_SIZEOF_VOID_P EQUAL 8)
                set(qxcam_msvc_target x86_64-pc-windows-msvc)
            else()
                set(qxcam_msvc_target i686-pc-windows-msvc)
            endif()
            list(APPEND qxcam_package_args -DMSVC_CC=${QXCAM_MSVC_CC} -DMSVC_LINK=${QXCAM_MSVC_LINK}
                -DMSVC_TARGET=${qxcam_msvc_target})
        else()
            message(WARNING "clang or lld-link not found (install clang and lld): the package test "
                "links no host against the MSVC import libraries")
        endif()
        set(qxcam_package_test ON)
    elseif(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
        find_program(QXCAM_DPKG_DEB dpkg-deb)
        find_program(QXCAM_DPKG_SHLIBDEPS dpkg-shlibdeps)
        set(qxcam_consumer_flags "")
        if(QXCAM_SANITIZE)
            set(qxcam_consumer_flags "-fsanitize=address,undefined")
        endif()
        set(qxcam_tools_packaged "")
        if(QXCAM_BUILD_TOOLS)
            list(APPEND qxcam_tools_packaged qxcam)
        endif()
        if(QXCAM_BUILD_VIEWER)
            list(APPEND qxcam_tools_packaged qxcam-viewer)
        endif()
        string(REPLACE ";" "\\;" qxcam_tools_packaged "${qxcam_tools_packaged}")
        find_program(QXCAM_GROFF groff)
        list(APPEND qxcam_package_args -DFORMAT=deb -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
            "-DTOOLS=${qxcam_tools_packaged}" "-DC_FLAGS=${qxcam_consumer_flags}"
            "-DMULTIARCH=${CMAKE_LIBRARY_ARCHITECTURE}" "-DGROFF=${QXCAM_GROFF}")
        set(qxcam_package_test ${QXCAM_DPKG_DEB})
        if(NOT QXCAM_DPKG_DEB OR NOT QXCAM_DPKG_SHLIBDEPS)
            message(WARNING "dpkg-deb or dpkg-shlibdeps not found (install dpkg-dev): "
                "the package test is not registered")
            set(qxcam_package_test OFF)
        endif()
    endif()
    if(qxcam_package_test)
        add_test(NAME packages_install_and_consume
            COMMAND ${CMAKE_COMMAND} ${qxcam_package_args}
                -P ${CMAKE_CURRENT_SOURCE_DIR}/check_install.cmake)
        # The example host and the consumers load the sample flight too.
        set_tests_properties(packages_install_and_consume PROPERTIES TIMEOUT 600
            RESOURCE_LOCK qxcam_sample_flight)
    endif()
elseif(QXCAM_INSTALL)
    message(WARNING "pkg-config not found: the package test is not registered")
endif()

# --- The DLLs' version resources (Windows) ---------------------------------
if(WIN32)
    add_executable(qxcam_dll_versions dll_versions.c)
    target_include_directories(qxcam_dll_versions PRIVATE ${PROJECT_SOURCE_DIR}/include)
    target_link_libraries(qxcam_dll_versions PRIVATE version)
    qxcam_set_warnings(qxcam_dll_versions)
    add_test(NAME dll_version_resources_match_the_header
        COMMAND qxcam_dll_versions $<TARGET_FILE_NAME:qxCam> $<TARGET_FILE_NAME:qxFileIO>
            $<TARGET_FILE_NAME:qxMemLeak> $<TARGET_FILE_NAME:qxKernel>
        WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
endif()

# --- Configuring: the library alone, as a subproject, and missing
# dependencies (Linux) ---------------------------------------------------------
if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING AND NOT QXCAM_SANITIZE)
    add_test(NAME configure_needs_only_what_the_parts_need
        COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DCONSUMER_DIR=${CMAKE_CURRENT_SOURCE_DIR}/consumer -DSAMPLE=${QXCAM_SAMPLE_FLIGHT}
            -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/configure_test
            -DC_COMPILER=${CMAKE_C_COMPILER} -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
            "-DGENERATOR=${CMAKE_GENERATOR}"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/check_configure.cmake)
    set_tests_properties(configure_needs_only_what_the_parts_need PROPERTIES TIMEOUT 600
        RESOURCE_LOCK qxcam_sample_flight)
endif()
