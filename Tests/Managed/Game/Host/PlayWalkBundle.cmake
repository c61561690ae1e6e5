# Plays the walk bundle headless with kestrom-player twice on the same
# recorded taps: a tap every 45 frames on the test button of each screen
# (point (440, 296) of the landscape view, scale 2). Each run must press all
# nine buttons with no error logged; then check_walk_shots.py reads both
# runs' screenshots (in their Documents folders).
#   -DPLAYER=<program> -DBUNDLE=<folder> -DWORK=<scratch folder> [-DDRAWS_NOTHING=ON]
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/PlayBundle.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(taps "")
foreach(tap RANGE 8)
    math(EXPR down "60 + 45 * ${tap}")
    math(EXPR up "${down} + 2")
    string(APPEND taps "{\"frame\": ${down}, \"touch\": {\"id\": 1, \"phase\": \"began\", \"position\": [440, 296]}}\n")
    string(APPEND taps "{\"frame\": ${up}, \"touch\": {\"id\": 1, \"phase\": \"ended\", \"position\": [440, 296]}}\n")
endforeach()
file(WRITE "${WORK}/taps.jsonl" "${taps}")
set(shots "")
foreach(run 1 2)
    kestrom_play_bundle("${WORK}/run${run}" 480 "${WORK}/taps.jsonl" all)
    if(NOT all MATCHES "walk probe: done, 9 presses, 0 errors logged")
        message(FATAL_ERROR "run ${run} did not walk to its end:\n${all}")
    endif()
    list(APPEND shots "${WORK}/run${run}/data/kestrom/Documents")
endforeach()
kestrom_check_shots("the walk's screenshots" check_walk_shots.py ${shots})
file(REMOVE_RECURSE "${WORK}")
