# Run by cmake --install (and cpack): makes the Debian changelog and the
# AppStream metadata from CHANGELOG.md, with the settings that
# packaging/CMakeLists.txt hands over in release_notes_arguments.
execute_process(COMMAND "${CMAKE_COMMAND}" ${release_notes_arguments} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the release notes in CHANGELOG.md could not be converted (above)")
endif()
