# Run by cmake --install --strip (and cpack): strips the installed program
# as Debian does, .comment and .note as well, which strip alone leaves.
# packaging/CMakeLists.txt hands over stripped_program (relative to the
# prefix) and strip_command.
if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND "${strip_command}" --remove-section=.comment --remove-section=.note
        "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${stripped_program}"
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "strip failed: ${status}")
    endif()
endif()
