# Plays the shop test bundle headless with kestrom-player on fresh user
# defaults: the probe gives 250 coins and opens the shop's screen; a tap on
# the second world's card (point (157, 82) of the 480 x 320 landscape
# view, scale 2) offers it, a tap on the dialog's buy button (point
# (378, 296)) buys it.
#   -DPLAYER=<program> -DBUNDLE=<folder> -DWORK=<scratch folder>
# Passes when the player ends with status 0, the world was bought with the
# coins through the taps, nothing logged an error, and check_shop_shots.py
# finds the marks and the slid-in dialog in the probe's shots.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/PlayBundle.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/taps.jsonl"
    "{\"frame\": 100, \"touch\": {\"id\": 1, \"phase\": \"began\", \"position\": [157, 82]}}\n"
    "{\"frame\": 102, \"touch\": {\"id\": 1, \"phase\": \"ended\", \"position\": [157, 82]}}\n"
    "{\"frame\": 135, \"touch\": {\"id\": 1, \"phase\": \"began\", \"position\": [378, 296]}}\n"
    "{\"frame\": 137, \"touch\": {\"id\": 1, \"phase\": \"ended\", \"position\": [378, 296]}}\n")
kestrom_play_bundle("${WORK}/run" 165 "${WORK}/taps.jsonl" all)
if(NOT all MATCHES "shop probe: done, coins 0, world 1 owned True, 0 errors logged")
    message(FATAL_ERROR "the taps did not buy the world cleanly:\n${all}")
endif()
foreach(shot marks dialog bought)
    if(NOT all MATCHES "shop probe: shot ${shot}.png in Scene F")
        message(FATAL_ERROR "no shot ${shot}.png of the shop's screen:\n${all}")
    endif()
endforeach()
kestrom_check_shots("the shop's shots" check_shop_shots.py "${WORK}/run/data/kestrom/Documents")
file(REMOVE_RECURSE "${WORK}")
