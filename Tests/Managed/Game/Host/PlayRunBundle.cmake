# Plays the run test bundle headless with kestrom-player on fresh user
# defaults: the world transition loads the play levels and starts the run,
# a tap at frame 120 kicks the body off, and the run flies on to its end or
# the end of the frames. The run probe rides along from the first level.
#   -DPLAYER=<program> -DBUNDLE=<folder> -DWORK=<scratch folder>
# Passes when the player ends with status 0, the run started (the launcher's
# and the level's analytics events), nothing logged an error or exception,
# the lanes placed pieces with no prefab ever needing more than its pool's
# eight copies (so no full pool destroyed one), and check_run_shots.py
# finds the launcher's and the body's tints in the probe's shot at the kick,
# the ground's colour and the HUD's readouts in its shot in flight.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/PlayBundle.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/tap.jsonl"
    "{\"frame\": 120, \"touch\": {\"id\": 1, \"phase\": \"began\", \"position\": [480, 320], \"tapCount\": 1}}\n"
    "{\"frame\": 124, \"touch\": {\"id\": 1, \"phase\": \"ended\", \"position\": [480, 320], \"tapCount\": 1}}\n")
kestrom_play_bundle("${WORK}/run" 600 "${WORK}/tap.jsonl" all)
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
if(NOT all MATCHES "run probe: layout [0-9a-f]+ of ([0-9]+) placements, at most ([0-9]+) copies of a prefab \\(([^)]*)\\)[^\n]*, 0 errors logged")
    message(FATAL_ERROR "the run probe did not report a clean run:\n${all}")
endif()
set(placements ${CMAKE_MATCH_1})
set(copies ${CMAKE_MATCH_2})
if(placements LESS 10)
    message(FATAL_ERROR "the lanes placed only ${placements} pieces:\n${all}")
endif()
if(copies GREATER 8)
    message(FATAL_ERROR "${CMAKE_MATCH_3} needed ${copies} copies, past its pool of eight:\n${all}")
endif()
file(WRITE "${WORK}/output.txt" "${all}")
kestrom_check_shots("the run's shots" check_run_shots.py "${WORK}/run/data/kestrom/Documents" "${WORK}/output.txt")
file(REMOVE_RECURSE "${WORK}")
