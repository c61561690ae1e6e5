# Plays the scripted-player bundle twice with kestrom-player on one
# user-defaults folder; its probe script reports what it read through the log.
#   -DPLAYER=<program> -DBUNDLE=<folder> -DINPUT=<recorded input> -DWORK=<scratch folder>
# First run: the recorded input replayed headless; the probe checks touches,
# mouse emulation, device orientation, the keyboard, the screen and the
# replay's clock frame by frame, the preferences' defaults and refusals, and
# stores three preferences. Second run, no input: it reads them back.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../Managed/Game/Host/PlayBundle.cmake")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/defaults")

function(play_probe run expected_line)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env ALSOFT_DRIVERS=null
            "${PLAYER}" --headless --user-defaults "${WORK}/defaults" --bundle "${BUNDLE}" ${ARGN}
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 300)
    set(all "${output}${errors}")
    if(NOT status STREQUAL "0")
        message(FATAL_ERROR "${run}: status ${status}\n${all}")
    endif()
    kestrom_expect_play_output("${run}" "${all}" "probe failed" "${expected_line}")
endfunction()

play_probe("first run" "probe: stored the preferences.*probe: [0-9]+ checks passed" --frames 14 --input "${INPUT}")
play_probe("second run" "probe: read back the preferences.*probe: [0-9]+ checks passed" --frames 3)
file(REMOVE_RECURSE "${WORK}")
