# qxcam_set_warnings(target): the project's warning level for one target.
# QXCAM_WERROR makes warnings errors; it is off by default, so that a new
# compiler's new warning does not stop a user's build.
function(qxcam_set_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4)
        if(QXCAM_WERROR)
            target_compile_options(${target} PRIVATE /WX)
        endif()
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion)
        if(QXCAM_WERROR)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
    endif()
endfunction()
