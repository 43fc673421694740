# Installs the glTF validator into DIR (which holds package.json and
# package-lock.json) with `npm ci`, unless the locked version is there
# already. A failed install is tried once more before giving up.
#
#   cmake -DNPM=npm -DDIR=<folder> -P install.cmake
file(READ ${DIR}/package.json manifest)
string(REGEX MATCH "\"gltf-validator\": \"([^\"]+)\"" _ "${manifest}")
set(wanted ${CMAKE_MATCH_1})
set(installed_manifest ${DIR}/node_modules/gltf-validator/package.json)
if(EXISTS ${installed_manifest})
    file(READ ${installed_manifest} installed)
    string(REGEX MATCH "\"version\": \"([^\"]+)\"" _ "${installed}")
    if(CMAKE_MATCH_1 STREQUAL wanted)
        message(STATUS "gltf-validator ${wanted} is installed")
        return()
    endif()
endif()
foreach(attempt 1 2)
    execute_process(COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error
        WORKING_DIRECTORY ${DIR} RESULT_VARIABLE result)
    if(result EQUAL 0)
        message(STATUS "gltf-validator ${wanted} installed")
        return()
    endif()
endforeach()
message(FATAL_ERROR "npm ci failed (${result}): cannot install gltf-validator ${wanted}")
