# Plays the background-load bundle (BackgroundLoadRecords.cs) to its 120th
# frame: the level loads itself again in the background every tenth frame
# while the main thread lets go of the curve records the loading thread is
# filling. The player plays on and quits with status 0, clean under the
# address sanitizer.
#   -DPLAYER=<program> -DBUNDLE=<folder> -DWORK=<scratch folder>
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../../../Managed/Game/Host/PlayBundle.cmake")

file(REMOVE_RECURSE "${WORK}")
# About 15 s on an idle machine under the address sanitizer.
kestrom_play_headless("${WORK}" 120 240 all)
kestrom_expect_play_output(background-load "${all}" "nothing remade|AddressSanitizer"
    "racer: frame 120 played, records remade, holders [0-9]+")
file(REMOVE_RECURSE "${WORK}")
