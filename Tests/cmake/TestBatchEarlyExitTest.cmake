# The batch runner (Tests/Common/test_batch.py) and the test launcher: a
# program that ends in the middle of its second test, by exit(0), exit(3) or
# a signal, passes none of its tests in the batch record, and run alone the
# second fails under its own name while the others pass by their own runs;
# one that ends cleanly has all its tests answered from the record.
# Run with -DPYTHON=<python3> -DRUNNER=<test_batch.py> -DLAUNCHER=<launcher>
# -DFIXTURE=<EarlyExitFixture program>.
set(results "${FIXTURE}.results")
set(tests First Second Third)

# run_alone(<test> <out-status> <out-output>): the test as ctest runs it.
function(run_alone test out_status out_output)
    execute_process(COMMAND "${LAUNCHER}" "${FIXTURE}" --gtest_filter=EarlyExit.${test}
            --gtest_also_run_disabled_tests
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(${out_status} "${status}" PARENT_SCOPE)
    set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

# check_batch(<end> <expected runner line> <expected end of the second test>)
function(check_batch end runner_says second_says)
    set(ENV{KESTROM_FIXTURE_END} "${end}")
    file(REMOVE_RECURSE "${results}")
    execute_process(COMMAND "${PYTHON}" "${RUNNER}" "${results}" 0 1 120 "" "${LAUNCHER}" "${FIXTURE}"
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0 OR NOT output MATCHES "${runner_says}")
        message(FATAL_ERROR "${end}: the runner said (status ${status}) ${output}")
    endif()
    foreach(test IN LISTS tests)
        run_alone(${test} status output)
        if(test STREQUAL "Second" AND second_says)
            if(status EQUAL 0 OR NOT output MATCHES "EarlyExit.Second: ${second_says}")
                message(FATAL_ERROR "${end}: the second test read as passed (status ${status}): ${output}")
            endif()
        elseif(NOT status EQUAL 0)
            message(FATAL_ERROR "${end}: EarlyExit.${test} failed (status ${status}): ${output}")
        elseif(second_says AND output MATCHES "in the batch run")
            message(FATAL_ERROR "${end}: EarlyExit.${test} passed from a batch that ended early: ${output}")
        elseif(NOT second_says AND NOT output MATCHES "in the batch run")
            message(FATAL_ERROR "${end}: EarlyExit.${test} ran again after a clean batch: ${output}")
        endif()
    endforeach()
    file(GLOB marks "${FIXTURE}.running-*")
    if(marks)
        message(FATAL_ERROR "${end}: marks left behind: ${marks}")
    endif()
endfunction()

set(early "the program ended before this test finished")
check_batch(pass "3 passed, 0 skipped in one process" "")
check_batch(exit0 "ended before its tests finished, exit status 0; its tests run one by one"
    "${early} \\(exit status 0\\)")
check_batch(exit3 "exit status 3; its tests run one by one" "${early} \\(exit status 3\\)")
check_batch(signal "killed by signal 15; its tests run one by one" "${early} \\(killed by signal 15\\)")
file(REMOVE_RECURSE "${results}")
