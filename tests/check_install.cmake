# Installs a build into a fresh prefix and builds a tiny C host against it,
# once through find_package(qxCam) and once through pkg-config:
#   cmake -DBUILD_DIR=<build> -DCONSUMER_DIR=<tests/consumer> -DWORK_DIR=<scratch>
#         -DC_COMPILER=<cc> [-DPKG_CONFIG=<pkg-config>] [-DGENERATOR=<name>]
#         [-DC_FLAGS=<flags for compiling and linking the consumer>]
#         -P check_install.cmake
# C_FLAGS carries the sanitizer flags when the libraries are sanitized.
foreach(var BUILD_DIR CONSUMER_DIR WORK_DIR C_COMPILER)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check_install: ${var} is not set")
    endif()
endforeach()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out
        ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        string(REPLACE ";" " " shown "${ARGN}")
        message(FATAL_ERROR "failed (${result}): ${shown}\n${out}")
    endif()
    set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# find_package(qxCam) with qxCam::qxCam and the host libraries.
set(generatorArgs "")
if(DEFINED GENERATOR)
    set(generatorArgs -G ${GENERATOR})
endif()
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer ${generatorArgs}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER}
    "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${C_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
find_program(consumer qxcam_consumer PATHS ${WORK_DIR}/consumer NO_DEFAULT_PATH REQUIRED)
run(${consumer})
message(STATUS "find_package consumer: ${run_output}")

# pkg-config: the flags of the installed qxCam.pc only.
if(DEFINED PKG_CONFIG AND PKG_CONFIG)
    file(GLOB pcFiles ${prefix}/lib*/pkgconfig/qxCam.pc ${prefix}/lib/*/pkgconfig/qxCam.pc)
    list(GET pcFiles 0 pcFile)
    get_filename_component(pcDir ${pcFile} DIRECTORY)
    set(ENV{PKG_CONFIG_PATH} ${pcDir})
    run(${PKG_CONFIG} --cflags --libs qxCam)
    string(STRIP "${run_output}" flags)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(exe ${WORK_DIR}/pkgconfig_consumer)
    separate_arguments(extraFlags UNIX_COMMAND "${C_FLAGS}")
    run(${C_COMPILER} -std=c99 ${extraFlags} -DCONSUMER_CAMERA_ONLY ${CONSUMER_DIR}/main.c ${flags}
        -o ${exe})
    # The library directory from the same flags, for the loader.
    set(libDir "")
    foreach(flag IN LISTS flags)
        if(flag MATCHES "^-L(.+)$")
            set(libDir ${CMAKE_MATCH_1})
        endif()
    endforeach()
    set(ENV{LD_LIBRARY_PATH} ${libDir})
    run(${exe})
    message(STATUS "pkg-config consumer: ${run_output}")
endif()
