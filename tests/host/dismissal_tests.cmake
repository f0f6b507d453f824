# Dismissal, password gate and configuration dialog.

# The numeric rules and the pointer anchor are portable: natively, under the sanitizers and under Wine.
vorlane_test(dismissal_rules_test dismissal_rules_test.cpp)
vorlane_test(pointer_anchor_test pointer_anchor_test.cpp)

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
        target_link_libraries(${target} PRIVATE user32 gdi32)
        set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${output_name}
            SUFFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/stubs/${directory}
            ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/stubs/${directory})
        vorlane_windows_helper(${target})
        vorlane_warnings(${target})
    endfunction()
    vorlane_stub_library(password_cpl_stub helpers/password_cpl_stub.cpp PASSWORD.CPL password)
    vorlane_stub_library(mpr_stub helpers/mpr_stub.cpp MPR.DLL mpr)
    vorlane_stub_library(mpr_stub_without_entry helpers/mpr_stub.cpp MPR.DLL mpr-without-entry)
    target_compile_definitions(mpr_stub_without_entry PRIVATE VORLANE_STUB_WITHOUT_ENTRY)

    add_executable(dismissal_probe helpers/dismissal_probe.cpp)
    target_link_libraries(dismissal_probe PRIVATE user32)
    vorlane_windows_helper(dismissal_probe)
    vorlane_warnings(dismissal_probe)
endif()
