# Plays the run test bundle headless with kestrom-player on fresh user
# defaults: the world transition loads the play levels and starts the run,
# a tap at frame 120 kicks the body off, and the run flies on to the end
# of the frames.
#   -DPLAYER=<program> -DBUNDLE=<folder> -DWORK=<scratch folder>
# Passes when the player ends with status 0, the run started (the launcher's
# and the level's analytics events) and nothing logged an error or exception.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/defaults")
file(WRITE "${WORK}/tap.jsonl"
    "{\"frame\": 120, \"touch\": {\"id\": 1, \"phase\": \"began\", \"position\": [480, 320], \"tapCount\": 1}}\n"
    "{\"frame\": 124, \"touch\": {\"id\": 1, \"phase\": \"ended\", \"position\": [480, 320], \"tapCount\": 1}}\n")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ALSOFT_DRIVERS=null
        "${PLAYER}" --headless --frames 600 --user-defaults "${WORK}/defaults" --bundle "${BUNDLE}"
        --input "${WORK}/tap.jsonl"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 300)
set(all "${output}${errors}")
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "status ${status}\n${all}")
endif()
foreach(expected "event: Character," "event: Level,")
    if(NOT all MATCHES "${expected}")
        message(FATAL_ERROR "no line matching '${expected}': the run never started\n${all}")
    endif()
endforeach()
foreach(refused "Exception" "Debug:LogError" "Debug:LogWarning")
    if(all MATCHES "${refused}")
        message(FATAL_ERROR "a line matching '${refused}':\n${all}")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
