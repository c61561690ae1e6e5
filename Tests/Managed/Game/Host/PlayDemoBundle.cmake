# Plays the demo bundle (the game) headless with kestrom-player on fresh
# user defaults, as ./scripts/run does without a display.
#   -DPLAYER=<program> -DBUNDLE=<folder> -DWORK=<scratch folder>
# Passes when the player ends with status 0, nothing logged an exception or
# an error, and the last frame (landscape) shows a menu screen: Boot handed
# over (check_demo_shot.py).
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/PlayBundle.cmake")
kestrom_play_bundle_on_replay_clock(150 all --screenshot "${WORK}/last-frame.png")
if(all MATCHES "Exception|Debug:LogError")
    message(FATAL_ERROR "an exception or an error was logged:\n${all}")
endif()
kestrom_run_checker(check_demo_shot.py "${all}" "${WORK}/last-frame.png")
file(REMOVE_RECURSE "${WORK}")
