# Checks the export table of a shared library:
#   cmake -DLIBRARY=<file> -DTOOL=<nm or objdump> -DFORMAT=elf|pe|def
#         -DEXPECT=<names separated by ;> | -DPREFIX=<regex every name matches>
#         -P check_exports.cmake
# ELF: the dynamic symbols the library defines (nm -D --defined-only).
# PE:  the names of the DLL's export table (objdump -p).
# def: the names of a module-definition file's EXPORTS (TOOL unused), as
#      they are written, so decorated names would show.
# With EXPECT the set of names must be exactly that list; with PREFIX every
# exported name must match it, and there must be at least one.
foreach(var LIBRARY TOOL FORMAT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check_exports: ${var} is not set")
    endif()
endforeach()

if(FORMAT STREQUAL "elf")
    execute_process(COMMAND ${TOOL} -D --defined-only ${LIBRARY}
        OUTPUT_VARIABLE listing RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${TOOL} failed on ${LIBRARY}")
    endif()
    string(REPLACE "\n" ";" lines "${listing}")
    set(names "")
    foreach(line IN LISTS lines)
        # "<address> <type> <name>"
        if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([^ ]+)$")
            list(APPEND names "${CMAKE_MATCH_1}")
        endif()
    endforeach()
elseif(FORMAT STREQUAL "pe")
    execute_process(COMMAND ${TOOL} -p ${LIBRARY}
        OUTPUT_VARIABLE listing RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${TOOL} failed on ${LIBRARY}")
    endif()
    # The name table follows "[Ordinal/Name Pointer] Table" and ends at the
    # first blank line; entries read "[   0] name".
    string(REPLACE "\n" ";" lines "${listing}")
    set(names "")
    set(inTable FALSE)
    foreach(line IN LISTS lines)
        if(line MATCHES "\\[Ordinal/Name Pointer\\] Table")
            set(inTable TRUE)
        elseif(inTable AND line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
            list(APPEND names "${CMAKE_MATCH_1}")
        elseif(inTable AND line MATCHES "^[ \t]*$")
            set(inTable FALSE)
        endif()
    endforeach()
elseif(FORMAT STREQUAL "def")
    file(STRINGS ${LIBRARY} lines)
    set(names "")
    set(inExports FALSE)
    foreach(line IN LISTS lines)
        if(line MATCHES "^EXPORTS")
            set(inExports TRUE)
        elseif(inExports AND line MATCHES "^[ \t]+([^ \t@=]+)")
            list(APPEND names "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^[A-Z]")
            set(inExports FALSE)
        endif()
    endforeach()
else()
    message(FATAL_ERROR "check_exports: FORMAT must be elf, pe or def")
endif()

list(SORT names)
string(REPLACE ";" "\n  " shown "${names}")
if(DEFINED EXPECT)
    set(expected ${EXPECT})
    list(SORT expected)
    if(NOT names STREQUAL expected)
        set(missing ${expected})
        list(REMOVE_ITEM missing ${names})
        set(extra ${names})
        list(REMOVE_ITEM extra ${expected})
        message(FATAL_ERROR "${LIBRARY} exports the wrong set of names.\n"
            "Missing: ${missing}\nUnexpected: ${extra}")
    endif()
elseif(DEFINED PREFIX)
    if(names STREQUAL "")
        message(FATAL_ERROR "${LIBRARY} exports nothing")
    endif()
    foreach(name IN LISTS names)
        if(NOT name MATCHES "${PREFIX}")
            message(FATAL_ERROR "${LIBRARY} exports ${name}, which does not match ${PREFIX}")
        endif()
    endforeach()
else()
    message(FATAL_ERROR "check_exports: set EXPECT or PREFIX")
endif()
list(LENGTH names count)
message(STATUS "${LIBRARY}: ${count} exported names as expected:\n  ${shown}")
