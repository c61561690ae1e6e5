# Plays the level sweep bundle headless with kestrom-player: its first level
# reaches every level of the game as the game does (Boot's handover, the
# screens' and the worlds' transitions) and wakes every prefab.
#   -DPLAYER=<program> -DBUNDLE=<folder> -DWORK=<scratch folder>
# Passes when the player ends with status 0, Boot handed over to a screen,
# every screen and world arrived, no error was logged (a failed check of the
# sweep or a missed child among them), and check_sweep_references.py finds
# no reference field the content sets among those the sweep met empty.
cmake_minimum_required(VERSION 3.25)

find_program(PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

include("${CMAKE_CURRENT_LIST_DIR}/PlayBundle.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/input.jsonl" "{\"frame\": 1, \"acceleration\": [0, -1, 0]}\n")
# The sweep ends near frame 380.
kestrom_play_bundle("${WORK}" 700 "${WORK}/input.jsonl" all)
file(WRITE "${WORK}/output.txt" "${all}")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env PYTHONDONTWRITEBYTECODE=1 "${PYTHON3}"
        "${CMAKE_CURRENT_LIST_DIR}/check_sweep_references.py" "${BUNDLE}/Data.sources" "${WORK}/output.txt"
    RESULT_VARIABLE status OUTPUT_VARIABLE unresolved)
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "references the content sets arrived empty:\n${unresolved}")
endif()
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
