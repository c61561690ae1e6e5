# Plays the script-threads bundle (ThreadHazards.cs) to its 20th frame: the
# player logs each abort of the main thread (in Awake, in a coroutine's step)
# once, plays on and quits with status 0 although a script's foreground
# thread never ends.
#   -DPLAYER=<program> -DBUNDLE=<folder> -DWORK=<scratch folder>
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../../../Managed/Game/Host/PlayBundle.cmake")

file(REMOVE_RECURSE "${WORK}")
# Quitting takes seconds; the limit is for a slow machine under a sanitizer,
# and a quit that waits for the script's thread never ends.
kestrom_play_headless("${WORK}" 20 240 all)
foreach(expected "hazards: frame 20 played" "hazards: quitting")
    string(FIND "${all}" "${expected}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "no '${expected}' line:\n${all}")
    endif()
endforeach()
kestrom_expect_play_count(script-threads "${all}" "ThreadAbortException: Thread was being aborted" 2)
file(REMOVE_RECURSE "${WORK}")
