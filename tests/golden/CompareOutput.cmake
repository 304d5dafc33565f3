# Runs TOOL with ARGS and checks its exit code against RESULT, its standard output against the
# file EXPECTED (when given) and its standard error against the regular expression ERROR (when
# given). A differing output is left in ACTUAL.
separate_arguments(args UNIX_COMMAND "${ARGS}")
execute_process(COMMAND ${TOOL} ${args} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc STREQUAL RESULT)
    message(FATAL_ERROR "exit code ${rc} instead of ${RESULT}; standard error:\n${err}")
endif()
if(ERROR AND NOT err MATCHES "${ERROR}")
    message(FATAL_ERROR "standard error does not match \"${ERROR}\":\n${err}")
endif()
if(EXPECTED)
    file(READ ${EXPECTED} expected)
    if(NOT out STREQUAL expected)
        file(WRITE ${ACTUAL} "${out}")
        message(FATAL_ERROR "the output differs from ${EXPECTED}; it is in ${ACTUAL}:\n${out}")
    endif()
endif()
