# Dismissal, password gate and configuration dialog.

# The two numeric rules are portable: natively, under the sanitizers and under Wine.
vorlane_test(dismissal_rules_test dismissal_rules_test.cpp)

if(WIN32)
    # The resources as the built .scr carries them. Wine maps the Unix root to drive Z:.
    vorlane_test(saver_resources_test saver_resources_test.cpp)
    # The version it must carry is the project's own, handed over here rather than through the
    # generated header, so that a fault in the header shows.
    target_compile_definitions(saver_resources_test PRIVATE
        VORLANE_SCR_PATH="Z:$<TARGET_FILE:vorlane>"
        VORLANE_EXPECTED_VERSION="${PROJECT_VERSION}")
    target_link_libraries(saver_resources_test PRIVATE version)
    add_dependencies(saver_resources_test vorlane)

    # Stand-ins for the system's password libraries, each built under the system's own file
    # name in a folder of its own; the end-to-end scripts copy them into a prefix.
    function(vorlane_stub_library target source output_name directory)
        add_library(${target} SHARED ${source})
        target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${target} PRIVATE user32)
        set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${output_name}
            SUFFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/stubs/${directory}
            ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/stubs/${directory})
        vorlane_warnings(${target})
    endfunction()
    vorlane_stub_library(password_cpl_stub helpers/password_cpl_stub.cpp PASSWORD.CPL password)
    vorlane_stub_library(mpr_stub helpers/mpr_stub.cpp MPR.DLL mpr)
    vorlane_stub_library(mpr_stub_without_entry helpers/mpr_stub.cpp MPR.DLL mpr-without-entry)
    target_compile_definitions(mpr_stub_without_entry PRIVATE VORLANE_STUB_WITHOUT_ENTRY)

    add_executable(dismissal_probe helpers/dismissal_probe.cpp)
    target_link_libraries(dismissal_probe PRIVATE user32)
    vorlane_warnings(dismissal_probe)
endif()

# End-to-end cases of the real .scr under Wine, one ctest entry per case, each on a display and
# in a prefix of its own (e2e/lib.sh).
if(WIN32)
    set(vorlane_dismissal_e2e_environment
        "VORLANE_ROOT=${PROJECT_SOURCE_DIR}"
        "VORLANE_SCR=$<TARGET_FILE:vorlane>"
        "VORLANE_HELPERS=$<TARGET_FILE_DIR:window_probe>"
        "VORLANE_E2E_DIR=${CMAKE_CURRENT_BINARY_DIR}/e2e"
        "VORLANE_DISMISSAL_TOOLS=${CMAKE_CURRENT_BINARY_DIR}")
    function(vorlane_dismissal_e2e script)
        foreach(case ${ARGN})
            add_test(NAME e2e_${script}_${case}
                     COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/${script}.sh ${case})
            set_tests_properties(e2e_${script}_${case} PROPERTIES
                ENVIRONMENT "${vorlane_dismissal_e2e_environment}" TIMEOUT 180)
        endforeach()
    endfunction()
    vorlane_dismissal_e2e(dismissal key left-click right-click middle-click move-x move-y
                          deactivate threshold wheel key-release alt-f4 outside-close
                          read-only-move)
    vorlane_dismissal_e2e(password_gate refused accepted absent nt grace planted)
    vorlane_dismissal_e2e(change_password called absent without-entry planted)
    vorlane_dismissal_e2e(config_dialog enter-unset ok-untouched-zero ok-untouched-other
                          toggle-ok toggle-enter-zero escape cancel close-box
                          read-only-toggle-ok)
    vorlane_dismissal_e2e(saver_show_command minimize show-minimized show-min-no-active
                          force-minimize)
    add_test(NAME e2e_preview_input COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/preview_input.sh)
    set_tests_properties(e2e_preview_input PROPERTIES
        ENVIRONMENT "${vorlane_dismissal_e2e_environment}" TIMEOUT 180)
endif()
