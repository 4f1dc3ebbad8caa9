# The time scale (THREEPOINTS_TIME_SCALE, cmake/options.cmake) as a number,
# time_scale, and the CTest timeouts it stretches. Included by the top-level
# CMakeLists.txt.

if(THREEPOINTS_TIME_SCALE STREQUAL "")
    set(time_scale 1)
elseif(THREEPOINTS_TIME_SCALE MATCHES "^[0-9]*\\.?[0-9]+$"
       AND NOT THREEPOINTS_TIME_SCALE MATCHES "^[0.]+$")
    set(time_scale ${THREEPOINTS_TIME_SCALE})
else()
    message(FATAL_ERROR
        "THREEPOINTS_TIME_SCALE must be a positive number, not \"${THREEPOINTS_TIME_SCALE}\"")
endif()

# scaled_seconds(VAR SECONDS): SECONDS times the time scale, rounded up.
function(scaled_seconds var seconds)
    string(REGEX MATCH "^([0-9]*)\\.?([0-9]*)$" ignored "${time_scale}")
    set(whole "${CMAKE_MATCH_1}")
    string(SUBSTRING "${CMAKE_MATCH_2}000" 0 3 thousandths)
    string(REGEX REPLACE "^0+(.)" "\\1" thousandths "${thousandths}")
    if(whole STREQUAL "")
        set(whole 0)
    endif()
    math(EXPR scaled "(${seconds} * (${whole} * 1000 + ${thousandths}) + 999) / 1000")
    set(${var} ${scaled} PARENT_SCOPE)
endfunction()
