# Cross build for 64-bit Windows, for 64-bit host processes (which cannot
# load a 32-bit DLL); its tests run under 64-bit Wine:
#   cmake -S . -B build/windows64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QXCAM_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-cross.cmake)
