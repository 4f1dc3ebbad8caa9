# Makes the Debian package from the tests' build, afresh, for the package
# tests to look at: cmake -DCPACK=... -DCONFIG=... -DOUTPUT=... -P this file.
file(REMOVE_RECURSE "${OUTPUT}")
execute_process(COMMAND "${CPACK}" -G DEB --config "${CONFIG}" -B "${OUTPUT}"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack -G DEB failed (${result})")
endif()
