# Cross build for 32-bit Windows with Debian's MinGW-w64 (posix threads):
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake
# Test programs run through Wine (CMAKE_CROSSCOMPILING_EMULATOR), in a Wine
# prefix of the build's own so that nothing touches the user's ~/.wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(QXCAM_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${QXCAM_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QXCAM_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QXCAM_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QXCAM_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine, quiet, with its prefix inside the build tree. `env` sets the
# variables for every test command that CTest runs through the emulator.
find_program(QXCAM_WINE NAMES wine wine-stable REQUIRED)
set(QXCAM_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix for the tests")
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${QXCAM_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
    ${QXCAM_WINE})
