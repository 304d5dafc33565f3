# Runs FUZZER for SECONDS on a fresh copy of CORPUS in WORK, with the dictionary DICT.
file(REMOVE_RECURSE ${WORK})
file(COPY ${CORPUS}/ DESTINATION ${WORK})
execute_process(COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=1 -rss_limit_mb=2048
                    -dict=${DICT} -print_final_stats=1 ${WORK}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${FUZZER} failed (${result}); the input that failed is in the working folder")
endif()
