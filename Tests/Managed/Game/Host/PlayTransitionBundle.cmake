# Plays the transition bundle headless with kestrom-player: its first level
# drives the transition manager through the game's levels on the recorded
# frames' clock (one harmless event makes the replay's clock the game's).
#   -DPLAYER=<program> -DBUNDLE=<folder> -DWORK=<scratch folder>
# Passes when the player ends with status 0 and the probe logged each
# transition's arrivals in order, with the waits between them, and no error.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/PlayBundle.cmake")
# The checks read the output alone: the player draws nothing.
set(DRAWS_NOTHING ON)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/input.jsonl" "{\"frame\": 1, \"acceleration\": [0, -1, 0]}\n")
kestrom_play_bundle("${WORK}" 400 "${WORK}/input.jsonl" all)
set(time "@[0-9]+\\.[0-9][0-9]")
# The first run only arrives; a screen fades 0.4 s before the loading screen;
# a world step shows it at once; the world level goes only for indices 0-4.
foreach(expected
        "transition probe: first: Scene B${time}\n"
        "transition probe: screen: Loading@0\\.4[0-9] Scene C${time}\n"
        "transition probe: world: Loading@0\\.4[0-9] Play${time} Second${time} World 3${time} Fourth${time}\n"
        "transition probe: past: Loading@0\\.0[0-9] Play${time} Second${time} Fourth${time}\n"
        "transition probe: before: Loading@0\\.0[0-9] Play${time} Second${time} Fourth${time}\n"
        "transition probe: done, 0 errors logged")
    if(NOT all MATCHES "${expected}")
        message(FATAL_ERROR "no line matching '${expected}':\n${all}")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
