# The project's one version number reaches the code through one generated header: the X11
# saver's -help, the .scr's version resource and the packages (which read the header) all take
# it from there. A part that project() leaves out counts as 0, as Windows' four numbers need.
foreach(part MAJOR MINOR PATCH TWEAK)
    set(VORLANE_VERSION_${part} ${PROJECT_VERSION_${part}})
    if("${VORLANE_VERSION_${part}}" STREQUAL "")
        set(VORLANE_VERSION_${part} 0)
    endif()
endforeach()
set(VORLANE_VERSION_HEADER ${PROJECT_BINARY_DIR}/generated/vorlane_version.h)
configure_file(${CMAKE_CURRENT_LIST_DIR}/vorlane_version.h.in ${VORLANE_VERSION_HEADER} @ONLY)

add_library(vorlane_version INTERFACE)
target_include_directories(vorlane_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
