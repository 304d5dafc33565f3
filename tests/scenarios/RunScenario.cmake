# Runs one scenario (PLAYER, SCRIPT, PLUGINS, ACTUAL) and compares its log with the script's
# .expected file, exactly. The time zone is pinned; a script may set its own.
string(REGEX REPLACE "\\.script$" ".expected" expected_file "${SCRIPT}")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TZ=UTC LC_ALL=C
        ${PLAYER} --headless --script ${SCRIPT} --plugins ${PLUGINS}
    OUTPUT_VARIABLE actual ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "vemo-player ended with ${status}:\n${errors}")
endif()
if(DEFINED ENV{VEMO_UPDATE_SCENARIOS})
    file(WRITE ${expected_file} "${actual}")
    return()
endif()
file(READ ${expected_file} expected)
if(NOT actual STREQUAL expected)
    file(WRITE ${ACTUAL} "${actual}")
    execute_process(COMMAND diff -u ${expected_file} ${ACTUAL})
    message(FATAL_ERROR "the log differs from ${expected_file} (actual: ${ACTUAL})\n${errors}")
endif()
