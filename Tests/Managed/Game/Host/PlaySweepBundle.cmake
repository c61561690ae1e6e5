# Plays the level sweep bundle headless with kestrom-player: its first level
# reaches every level of the game as the game does (Boot's handover, the
# screens' and the worlds' transitions) and wakes every prefab.
#   -DPLAYER=<program> -DBUNDLE=<folder> -DWORK=<scratch folder>
# Passes when the player ends with status 0, Boot handed over to a screen,
# every screen and world arrived, no error was logged (a failed check of the
# sweep or a missed child among them), and check_sweep_references.py finds
# no reference field the content sets among those the sweep met empty.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/PlayBundle.cmake")
# The checks read the output alone: the player draws nothing.
set(DRAWS_NOTHING ON)
# The sweep ends near frame 380.
kestrom_play_bundle_on_replay_clock(700 all)
file(WRITE "${WORK}/output.txt" "${all}")
kestrom_run_play_check("references the content sets arrived empty" check_sweep_references.py
    "${BUNDLE}/Data.sources" "${WORK}/output.txt")
set(arrivals "Boot to Scene [A-H]" "Scene B" "Scene A" "Scene C" "Scene D" "Scene E" "Scene F" "Scene G" "Scene H"
    "World 1" "World 2" "World 3" "World 4" "World 5" "Prefabs")
foreach(arrival IN LISTS arrivals)
    if(NOT all MATCHES "level sweep: ${arrival}: [0-9]+ script components, 0 errors logged")
        message(FATAL_ERROR "'${arrival}' did not arrive without errors:\n${all}")
    endif()
endforeach()
if(NOT all MATCHES "level sweep: done, 0 errors logged,")
    message(FATAL_ERROR "the sweep did not end without errors:\n${all}")
endif()
file(REMOVE_RECURSE "${WORK}")
