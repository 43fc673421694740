# The version: project(VERSION) is the one source. The public header states
# it too, for hosts compiling against it; configuring stops when the two
# disagree, so no build ships a header of another version.
set(qxcam_header ${PROJECT_SOURCE_DIR}/include/qxCam.h)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qxcam_header})
file(READ ${qxcam_header} qxcam_header_text)
math(EXPR qxcam_version_number
    "${PROJECT_VERSION_MAJOR} * 10000 + ${PROJECT_VERSION_MINOR} * 100 + ${PROJECT_VERSION_PATCH}")
foreach(entry
        "QXCAM_VERSION_MAJOR ${PROJECT_VERSION_MAJOR}"
        "QXCAM_VERSION_MINOR ${PROJECT_VERSION_MINOR}"
        "QXCAM_VERSION_PATCH ${PROJECT_VERSION_PATCH}"
        "QXCAM_VERSION ${qxcam_version_number}"
        "QXCAM_VERSION_STRING \"${PROJECT_VERSION}\"")
    string(REGEX MATCH "^([A-Z_]+) (.*)$" _ "${entry}")
    set(macro ${CMAKE_MATCH_1})
    set(expected ${CMAKE_MATCH_2})
    if(NOT qxcam_header_text MATCHES "\n#define ${macro} ([^\n]*)\n")
        message(FATAL_ERROR "include/qxCam.h does not define ${macro}")
    endif()
    if(NOT CMAKE_MATCH_1 STREQUAL expected)
        message(FATAL_ERROR "include/qxCam.h defines ${macro} as ${CMAKE_MATCH_1}, but the "
            "project's version is ${PROJECT_VERSION} (${macro} ${expected}): change both together")
    endif()
endforeach()

# qxcam_add_version_resource(<target> <description>): on Windows, the
# version resource of a DLL (the Details tab of its properties, and what
# installers compare), from the project's version.
function(qxcam_add_version_resource target description)
    if(NOT WIN32 OR NOT CMAKE_RC_COMPILER)
        return()
    endif()
    set(QXCAM_RC_NAME ${target})
    set(QXCAM_RC_DESCRIPTION ${description})
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/qxCamVersion.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()
