# Configures the project the way a packager or a user would, in scratch
# folders, and checks what configuring says:
#   cmake -DSOURCE_DIR=<project> -DCONSUMER_DIR=<tests/consumer>
#         -DSAMPLE=<sample path file> -DWORK_DIR=<scratch> -DC_COMPILER=<cc>
#         -DCXX_COMPILER=<c++> [-DGENERATOR=<name>] -P check_configure.cmake
# - The library alone (every optional part off) needs no package at all:
#   with every package the parts look for hidden, it configures; named no
#   build type, it builds Release.
# - So does a host that builds qxCam's sources as part of its own build
#   (add_subdirectory): the parts are off there by default; the host builds,
#   flies the sample path, and installing the host installs nothing of qxCam.
# - A missing dependency ends configuring with one message that names, per
#   option, the Debian packages to install and the option that leaves the
#   part out, and with no other error.
cmake_minimum_required(VERSION 3.20)
foreach(var SOURCE_DIR CONSUMER_DIR SAMPLE WORK_DIR C_COMPILER CXX_COMPILER)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check_configure: ${var} is not set")
    endif()
endforeach()
# A build type from the environment would count as one given.
unset(ENV{CMAKE_BUILD_TYPE})
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/no-pkg-config-modules)
set(generator_args "")
if(DEFINED GENERATOR)
    set(generator_args -G ${GENERATOR})
endif()

# configure(<name> <result var> <output var> [SOURCE <dir>] <cmake arguments...>)
function(configure name result_var output_var)
    set(source ${SOURCE_DIR})
    if(ARGV3 STREQUAL "SOURCE")
        set(source ${ARGV4})
        list(REMOVE_AT ARGN 0 1)
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${source} -B ${WORK_DIR}/${name}
        ${generator_args} -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
        ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    set(${result_var} ${result} PARENT_SCOPE)
    set(${output_var} "${out}" PARENT_SCOPE)
endfunction()

# run(<what> <command...>): the command must succeed; its output lands in
# run_output.
function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out
        ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${what}:\n${out}")
    endif()
    set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(parts_off -DQXCAM_BUILD_TOOLS=OFF -DQXCAM_BUILD_VIEWER=OFF -DQXCAM_BUILD_TESTS=OFF
    -DQXCAM_BUILD_BENCHMARKS=OFF -DQXCAM_BUILD_EXAMPLES=OFF)
set(hidden "")
foreach(package CLI11 nlohmann_json fmt PkgConfig GTest benchmark Python3)
    list(APPEND hidden -DCMAKE_DISABLE_FIND_PACKAGE_${package}=ON)
endforeach()

configure(library result out ${parts_off} ${hidden})
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the library alone does not configure without packages:\n${out}")
endif()
message(STATUS "the library alone configures without any package")
file(STRINGS ${WORK_DIR}/library/CMakeCache.txt build_type REGEX "^CMAKE_BUILD_TYPE:")
if(NOT build_type STREQUAL "CMAKE_BUILD_TYPE:STRING=Release")
    message(FATAL_ERROR "a configure that names no build type gives '${build_type}', not Release")
endif()
message(STATUS "a configure that names no build type builds Release")

set(host ${WORK_DIR}/subproject)
configure(subproject result out SOURCE ${CONSUMER_DIR} -DQXCAM_SOURCE_DIR=${SOURCE_DIR} ${hidden})
if(NOT result EQUAL 0)
    message(FATAL_ERROR "a host with qxCam as a subproject does not configure:\n${out}")
endif()
file(STRINGS ${host}/CMakeCache.txt build_type REGEX "^CMAKE_BUILD_TYPE:")
if(NOT build_type MATCHES "^CMAKE_BUILD_TYPE:STRING=$")
    message(FATAL_ERROR "qxCam as a subproject chose the host's build type: '${build_type}'")
endif()
run("a host with qxCam as a subproject does not build" ${CMAKE_COMMAND} --build ${host})
configure_file(${SAMPLE} ${host}/base/__worlds/sample.quorFlyCam COPYONLY)
run("the host with qxCam as a subproject fails" ${host}/qxcam_consumer)
if(NOT run_output MATCHES "Monitor deactivated ok:")
    message(FATAL_ERROR "the host with qxCam as a subproject printed no report:\n${run_output}")
endif()
run("the host with qxCam as a subproject does not install"
    ${CMAKE_COMMAND} --install ${host} --prefix ${WORK_DIR}/subproject_prefix)
file(GLOB_RECURSE installed RELATIVE ${WORK_DIR}/subproject_prefix ${WORK_DIR}/subproject_prefix/*)
if(NOT installed MATCHES "^bin/qxcam_consumer$")
    message(FATAL_ERROR "installing the host installed ${installed}, not its program alone")
endif()
message(STATUS "a host with qxCam as a subproject builds and flies, and installs only itself")

# check_missing(<case> ARGS <cmake arguments...> [NO_PKG_CONFIG_MODULES]
#               EXPECT <regex per line of the message>...)
# NO_PKG_CONFIG_MODULES: pkg-config runs, but finds no module.
function(check_missing what)
    cmake_parse_arguments(arg "NO_PKG_CONFIG_MODULES" "" "ARGS;EXPECT" ${ARGN})
    string(MAKE_C_IDENTIFIER "${what}" name)
    if(arg_NO_PKG_CONFIG_MODULES)
        set(ENV{PKG_CONFIG_LIBDIR} ${WORK_DIR}/no-pkg-config-modules)
    endif()
    configure(${name} result out ${arg_ARGS})
    unset(ENV{PKG_CONFIG_LIBDIR})
    if(result EQUAL 0)
        message(FATAL_ERROR "${what}: configuring succeeded:\n${out}")
    endif()
    foreach(line IN LISTS arg_EXPECT)
        if(NOT out MATCHES "${line}")
            message(FATAL_ERROR "${what}: the message lacks \"${line}\":\n${out}")
        endif()
    endforeach()
    string(REGEX MATCHALL "CMake Error" errors "${out}")
    list(LENGTH errors count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "${what}: ${count} errors instead of one message:\n${out}")
    endif()
    message(STATUS "${what}: one message naming the packages and the options")
endfunction()

set(install "\n +install ")
check_missing("CLI11 missing" ARGS -DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON
    EXPECT "QXCAM_BUILD_TOOLS needs CLI11:${install}libcli11-dev, or configure with -DQXCAM_BUILD_TOOLS=OFF\n")
check_missing("a dependency of every part missing" NO_PKG_CONFIG_MODULES
    ARGS -DCMAKE_DISABLE_FIND_PACKAGE_fmt=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
        -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
    EXPECT
        "QXCAM_BUILD_TOOLS needs fmt, cairo, fontconfig:${install}libfmt-dev libcairo2-dev libfontconfig-dev, or configure with -DQXCAM_BUILD_TOOLS=OFF\n"
        "QXCAM_BUILD_VIEWER needs epoxy, glfw3, egl, libpng, libjpeg, fmt:${install}libepoxy-dev libglfw3-dev libegl-dev libpng-dev libjpeg-dev libfmt-dev, or configure with -DQXCAM_BUILD_VIEWER=OFF\n"
        "QXCAM_BUILD_TESTS needs GTest, fmt:${install}libgtest-dev libfmt-dev, or configure with -DQXCAM_BUILD_TESTS=OFF\n"
        "QXCAM_BUILD_BENCHMARKS needs benchmark:${install}libbenchmark-dev, or configure with -DQXCAM_BUILD_BENCHMARKS=OFF\n")
check_missing("a history store required but missing"
    ARGS -DQXCAM_WITH_SQLITE=ON -DCMAKE_DISABLE_FIND_PACKAGE_SQLite3=ON
    EXPECT "QXCAM_WITH_SQLITE needs SQLite3:${install}libsqlite3-dev, or configure with -DQXCAM_WITH_SQLITE=OFF\n")

# The history's stores are optional: without their libraries qxcam builds
# without them, and configuring says so.
configure(history_stores_absent result out
    -DCMAKE_DISABLE_FIND_PACKAGE_SQLite3=ON -DCMAKE_DISABLE_FIND_PACKAGE_PostgreSQL=ON)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "without the history's stores, configuring failed:\n${out}")
endif()
foreach(line
        "SQLite3 not found \\(install libsqlite3-dev\\): built without qxcam history on SQLite files"
        "PostgreSQL not found \\(install libpq-dev\\): built without qxcam history on PostgreSQL")
    if(NOT out MATCHES "${line}")
        message(FATAL_ERROR "without the history's stores, configuring did not say \"${line}\":\n${out}")
    endif()
endforeach()
message(STATUS "without the history's stores: configured, each one left out named")
