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
else()
    message(WARNING "No nm/objdump found: the export tests are not registered")
endif()

# --- The header in C99 and C++ ---------------------------------------------
set_target_properties(qxcam_header_c PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON
    C_EXTENSIONS OFF)
qxcam_set_warnings(qxcam_header_c)
target_compile_options(qxcam_header_c PRIVATE -Wpedantic)

# --- Install and consume (Linux) ------------------------------------------
if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
    find_program(QXCAM_PKG_CONFIG pkg-config)
    set(qxcam_consumer_flags "")
    if(QXCAM_SANITIZE)
        set(qxcam_consumer_flags "-fsanitize=address,undefined")
    endif()
    add_test(NAME install_and_consume
        COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR}
            -DCONSUMER_DIR=${CMAKE_CURRENT_SOURCE_DIR}/consumer
            -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/install_test
            -DC_COMPILER=${CMAKE_C_COMPILER} -DPKG_CONFIG=${QXCAM_PKG_CONFIG}
            "-DGENERATOR=${CMAKE_GENERATOR}" "-DC_FLAGS=${qxcam_consumer_flags}"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/check_install.cmake)
    set_tests_properties(install_and_consume PROPERTIES TIMEOUT 300)
endif()
