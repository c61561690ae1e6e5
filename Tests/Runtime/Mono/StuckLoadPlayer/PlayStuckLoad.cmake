# Plays the stuck-load bundle (StuckLoad.cs) for 40 frames, the loading
# thread's script limit at 2 s: a constructor on the loading thread waits for
# good from frame 2, a level load at frame 10 goes on without it with one
# error, the frames go on and the player quits with status 0, clean under
# the address sanitizer.
#   -DPLAYER=<program> -DBUNDLE=<folder> -DWORK=<scratch folder>
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../../../Managed/Game/Host/PlayBundle.cmake")

file(REMOVE_RECURSE "${WORK}")
# The quit leaves the engine's objects and managers to the process's end on
# purpose, while the abandoned thread may still use them: no leak check.
set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=0")
# About 3 s on an idle machine: the limit's 2 s and the frames around it.
kestrom_play_headless("${WORK}" 40 120 all --loading-script-limit 2)
kestrom_expect_play_output(stuck-load "${all}" "errors [02-9]|AddressSanitizer"
    "racer: frame 30 played, constructors stuck 1, errors 1\\.")
kestrom_expect_play_count(stuck-load "${all}" "has not returned" 1)
file(REMOVE_RECURSE "${WORK}")
