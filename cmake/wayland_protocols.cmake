# Client code for Wayland protocols, generated at build time by wayland-scanner from the
# protocols' XML: the stable and unstable ones from Debian's wayland-protocols, and wlroots' own
# from the copies tools/setup.sh takes out of wlroots' source package.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_check_modules(WAYLAND_EGL REQUIRED IMPORTED_TARGET wayland-egl)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
if(NOT WAYLAND_PROTOCOLS_DIR OR NOT WAYLAND_SCANNER)
    message(FATAL_ERROR "The Wayland saver needs wayland-protocols and wayland-scanner "
                        "(libwayland-dev); tools/setup.sh installs them")
endif()

if(DEFINED ENV{VORLANE_WLR_PROTOCOLS})
    set(vorlane_wlr_default $ENV{VORLANE_WLR_PROTOCOLS})
elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(vorlane_wlr_default $ENV{XDG_CACHE_HOME}/vorlane/wlr-protocols)
else()
    set(vorlane_wlr_default $ENV{HOME}/.cache/vorlane/wlr-protocols)
endif()
set(VORLANE_WLR_PROTOCOLS ${vorlane_wlr_default}
    CACHE PATH "Folder with wlroots' protocol XML (tools/setup.sh fills it)")

# vorlane_wayland_protocol(TARGET XML): adds the protocol's client header (NAME-client.h, NAME
# being the XML's base name) and its glue code to the static library TARGET.
function(vorlane_wayland_protocol target xml)
    if(NOT EXISTS ${xml})
        message(FATAL_ERROR "${xml} is missing: run tools/setup.sh")
    endif()
    get_filename_component(name ${xml} NAME_WE)
    set(directory ${CMAKE_CURRENT_BINARY_DIR}/protocols)
    set(header ${directory}/${name}-client.h)
    set(code ${directory}/${name}.c)
    add_custom_command(OUTPUT ${header} ${code}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
                       COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${header}
                       COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
                       DEPENDS ${xml} VERBATIM)
    target_sources(${target} PRIVATE ${header} ${code})
    target_include_directories(${target} PUBLIC ${directory})
endfunction()
