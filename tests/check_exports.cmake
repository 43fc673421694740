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
# names_in_table(<var> <lines> <start> <entry> <end>): the first group of
# <entry> on each line after one that matches <start>, up to one that
# matches <end>.
function(names_in_table var lines start entry end)
    set(names "")
    set(inTable FALSE)
    foreach(line IN LISTS lines)
        if(line MATCHES "${start}")
            set(inTable TRUE)
        elseif(inTable AND line MATCHES "${entry}")
            list(APPEND names "${CMAKE_MATCH_1}")
        elseif(inTable AND line MATCHES "${end}")
            set(inTable FALSE)
        endif()
    endforeach()
    set(${var} "${names}" PARENT_SCOPE)
endfunction()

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
    names_in_table(names "${lines}" "\\[Ordinal/Name Pointer\\] Table"
        "^[ \t]*\\[ *[0-9]+\\] (.+)$" "^[ \t]*$")
elseif(FORMAT STREQUAL "def")
    # The indented lines after EXPORTS, "    name @1", up to the next
    # statement.
    file(STRINGS ${LIBRARY} lines)
    names_in_table(names "${lines}" "^EXPORTS" "^[ \t]+([^ \t@=]+)" "^[A-Z]")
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
