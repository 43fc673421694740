# The part the two Windows toolchain files share: Debian's MinGW-w64
# compilers (posix threads) for QXCAM_MINGW_PREFIX, and test programs run
# through Wine (CMAKE_CROSSCOMPILING_EMULATOR) in a Wine prefix of the
# build's own, so that nothing touches the user's ~/.wine.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${QXCAM_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QXCAM_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QXCAM_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QXCAM_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The emulator is one program, a small script in the build tree, so that it
# can be passed on as a single argument. It runs Wine quietly in the build's
# own prefix and creates that prefix once, under a lock, so that tests
# started in parallel on a fresh build do not race to set it up.
# 64-bit programs get the 64-bit loader: the 32-bit one starts them through a
# second process, which costs about a second per test.
set(qxcam_wine_names wine wine-stable)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    list(PREPEND qxcam_wine_names wine64)
endif()
find_program(QXCAM_WINE NAMES ${qxcam_wine_names} PATHS /usr/lib/wine /usr/lib64/wine)
if(NOT QXCAM_WINE)
    message(WARNING "wine not found: cross-compiled tests cannot run")
    set(QXCAM_WINE wine)
endif()
set(qxcam_wine_run "${CMAKE_BINARY_DIR}/wine-run.sh")
file(WRITE "${qxcam_wine_run}" "#!/bin/sh
# Runs a Windows program of this build through Wine.
WINEPREFIX='${CMAKE_BINARY_DIR}/wineprefix'
WINEDEBUG=-all
WINEDLLOVERRIDES='mscoree,mshtml='
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
if [ ! -f \"$WINEPREFIX/system.reg\" ]; then
    flock \"$WINEPREFIX.lock\" sh -c '
        if [ ! -f \"$WINEPREFIX/system.reg\" ]; then
            \"$0\" wineboot -i >/dev/null 2>&1
            wineserver -w
        fi' '${QXCAM_WINE}'
fi
exec '${QXCAM_WINE}' \"$@\"
")
file(CHMOD "${qxcam_wine_run}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${qxcam_wine_run}")
