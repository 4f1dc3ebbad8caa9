# Compression as Debian's policy has manual pages and changelogs: gzip -9n,
# without a name or a time stamp, so that the same text gives the same bytes.
#
# Included: gzip_as_debian(INPUT OUTPUT) compresses a file now.
# As a script: cmake -DINPUT=... -DOUTPUT=... -P cmake/gzip.cmake, for a
# custom command.

function(gzip_as_debian input output)
    find_program(GZIP_EXECUTABLE gzip)
    if(NOT GZIP_EXECUTABLE)
        message(FATAL_ERROR "gzip is missing (Debian package gzip)")
    endif()
    execute_process(COMMAND "${GZIP_EXECUTABLE}" -9 -n -c "${input}"
        OUTPUT_FILE "${output}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip ${input} failed: ${status}")
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    gzip_as_debian("${INPUT}" "${OUTPUT}")
endif()
