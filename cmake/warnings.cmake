# One warning set for every target of the project; VORLANE_WERROR turns them into errors (CI).
option(VORLANE_WERROR "Treat warnings as errors" OFF)

function(vorlane_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4)
        if(VORLANE_WERROR)
            target_compile_options(${target} PRIVATE /WX)
        endif()
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                                                 -Wnon-virtual-dtor -Wcast-align -Wunused
                                                 -Woverloaded-virtual -Wconversion
                                                 -Wsign-conversion -Wformat=2)
        if(VORLANE_WERROR)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
    endif()
endfunction()
