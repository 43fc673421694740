# Writes the header that names the commit and the build type the viewer was
# built from. Run at every build; the header changes only when they do, so
# nothing is rebuilt for nothing.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -DBUILD_TYPE=... -P build_info.cmake
set(commit "")
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse HEAD
    OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
if(status EQUAL 0)
    set(commit "${head}")
    execute_process(COMMAND git -C "${SOURCE_DIR}" diff --quiet HEAD --
        RESULT_VARIABLE dirty ERROR_QUIET)
    if(NOT dirty EQUAL 0)
        string(APPEND commit "-dirty")
    endif()
endif()
cmake_policy(SET CMP0053 NEW)
set(quote "\"")
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "// Written by viewer/build_info.cmake at build time.
#define QXCAM_VIEWER_COMMIT @quote@@commit@@quote@
#define QXCAM_VIEWER_BUILD_TYPE @quote@@BUILD_TYPE@@quote@
" @ONLY)
