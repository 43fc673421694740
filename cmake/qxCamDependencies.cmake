# Finding the dependencies of the optional parts (tools, viewer, tests,
# benchmarks). The library itself needs none. A part that misses one is
# noted, configuring goes on, and qxcam_report_missing_dependencies() ends
# it with one message: per option, the Debian packages to install, or the
# option that leaves the part out.
#
#   qxcam_require_package(<Package> DEBIAN <deb> FOR <option> [find_package arguments])
#   qxcam_require_pkg_config(<prefix> FOR <option> MODULES <module>=<deb>...)
#   qxcam_require_path(<what> <path> DEBIAN <deb> FOR <option>)
#   qxcam_optional_package(<Package> DEBIAN <deb> SWITCH <option> FOR <what> [...])
#
# They are macros so that what find_package and pkg_check_modules set stays
# in the caller's scope, as after a plain call.

function(qxcam_note_missing option what deb)
    get_property(options GLOBAL PROPERTY QXCAM_MISSING_OPTIONS)
    if(NOT option IN_LIST options)
        set_property(GLOBAL APPEND PROPERTY QXCAM_MISSING_OPTIONS ${option})
    endif()
    get_property(whats GLOBAL PROPERTY QXCAM_MISSING_WHAT_${option})
    if(NOT what IN_LIST whats)
        set_property(GLOBAL APPEND PROPERTY QXCAM_MISSING_WHAT_${option} "${what}")
    endif()
    get_property(debs GLOBAL PROPERTY QXCAM_MISSING_DEBS_${option})
    if(NOT deb IN_LIST debs)
        set_property(GLOBAL APPEND PROPERTY QXCAM_MISSING_DEBS_${option} ${deb})
    endif()
endfunction()

macro(qxcam_require_package qxcam_package)
    cmake_parse_arguments(qxcam_req "" "DEBIAN;FOR" "" ${ARGN})
    find_package(${qxcam_package} QUIET ${qxcam_req_UNPARSED_ARGUMENTS})
    if(NOT ${qxcam_package}_FOUND)
        qxcam_note_missing(${qxcam_req_FOR} ${qxcam_package} ${qxcam_req_DEBIAN})
    endif()
endmacro()

macro(qxcam_require_pkg_config qxcam_prefix)
    cmake_parse_arguments(qxcam_req "" "FOR" "MODULES" ${ARGN})
    set(qxcam_req_names "")
    foreach(qxcam_req_pair IN LISTS qxcam_req_MODULES)
        string(REGEX REPLACE "=.*$" "" qxcam_req_name "${qxcam_req_pair}")
        list(APPEND qxcam_req_names ${qxcam_req_name})
    endforeach()
    find_package(PkgConfig QUIET)
    if(NOT PKG_CONFIG_FOUND)
        string(REPLACE ";" ", " qxcam_req_shown "${qxcam_req_names}")
        qxcam_note_missing(${qxcam_req_FOR} "pkg-config (to find ${qxcam_req_shown})" pkg-config)
    else()
        pkg_check_modules(${qxcam_prefix} QUIET IMPORTED_TARGET ${qxcam_req_names})
        if(NOT ${qxcam_prefix}_FOUND)
            # Which ones: pkg_check_modules only tells that one was missing.
            foreach(qxcam_req_pair IN LISTS qxcam_req_MODULES)
                string(REGEX MATCH "^([^=]+)=(.+)$" _ "${qxcam_req_pair}")
                set(qxcam_req_module ${CMAKE_MATCH_1})
                set(qxcam_req_deb ${CMAKE_MATCH_2})
                pkg_check_modules(qxcam_probe_${qxcam_req_module} QUIET ${qxcam_req_module})
                if(NOT qxcam_probe_${qxcam_req_module}_FOUND)
                    qxcam_note_missing(${qxcam_req_FOR} ${qxcam_req_module} ${qxcam_req_deb})
                endif()
            endforeach()
        endif()
    endif()
endmacro()

function(qxcam_require_path what path)
    cmake_parse_arguments(qxcam_req "" "DEBIAN;FOR" "" ${ARGN})
    if(NOT EXISTS ${path})
        qxcam_note_missing(${qxcam_req_FOR} "${what} (${path})" ${qxcam_req_DEBIAN})
    endif()
endfunction()

# qxcam_optional_package(<Package> DEBIAN <deb> SWITCH <option> FOR <what> [find_package arguments])
# For a part that builds without the package: <option> OFF leaves it out,
# ON requires it (a missing one joins the message below), AUTO uses it when
# found and says what is left out when not. Sets <option>_IN_USE.
macro(qxcam_optional_package qxcam_package)
    cmake_parse_arguments(qxcam_opt "" "DEBIAN;SWITCH;FOR" "" ${ARGN})
    set(${qxcam_opt_SWITCH}_IN_USE OFF)
    if(NOT ${qxcam_opt_SWITCH} STREQUAL "OFF")
        find_package(${qxcam_package} QUIET ${qxcam_opt_UNPARSED_ARGUMENTS})
        if(${qxcam_package}_FOUND)
            set(${qxcam_opt_SWITCH}_IN_USE ON)
        elseif(${qxcam_opt_SWITCH} STREQUAL "AUTO")
            message(STATUS "qxCam: ${qxcam_package} not found (install ${qxcam_opt_DEBIAN}): "
                "built without ${qxcam_opt_FOR}; -D${qxcam_opt_SWITCH}=ON requires it")
        else()
            qxcam_note_missing(${qxcam_opt_SWITCH} ${qxcam_package} ${qxcam_opt_DEBIAN})
        endif()
    endif()
endmacro()

function(qxcam_report_missing_dependencies)
    get_property(options GLOBAL PROPERTY QXCAM_MISSING_OPTIONS)
    if(NOT options)
        return()
    endif()
    set(text "qxCam: dependencies are missing.")
    foreach(option IN LISTS options)
        get_property(what GLOBAL PROPERTY QXCAM_MISSING_WHAT_${option})
        get_property(debs GLOBAL PROPERTY QXCAM_MISSING_DEBS_${option})
        list(JOIN what ", " what)
        list(JOIN debs " " debs)
        string(APPEND text "\n  ${option} needs ${what}:\n"
            "    install ${debs}, or configure with -D${option}=OFF")
    endforeach()
    string(APPEND text "\nThe library alone needs none: -DQXCAM_BUILD_TOOLS=OFF "
        "-DQXCAM_BUILD_VIEWER=OFF -DQXCAM_BUILD_TESTS=OFF -DQXCAM_BUILD_BENCHMARKS=OFF "
        "-DQXCAM_BUILD_EXAMPLES=OFF")
    message(FATAL_ERROR "${text}")
endfunction()
