# Plays the tier test bundle headless with kestrom-player on fresh user
# defaults: one session whose probe plays a run for each row of the tier
# table back to back, each ending at rest at the row's distance, and checks
# the results' badge, best and coins itself.
#   -DPLAYER=<program> -DBUNDLE=<folder> -DWORK=<scratch folder> [-DROWS=<i,j,...>] [-DDRAWS_NOTHING=ON]
# ROWS plays only those rows of the table (the probe's KESTROM_TIER_ROWS).
# Passes when the player ends with status 0, the probe played every run
# with no error logged (its failed checks among them), and
# check_tier_shots.py finds each tier's colour at the badge in its shot.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/PlayBundle.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/none.jsonl" "")
set(runs 14)
if(DEFINED ROWS)
    set(ENV{KESTROM_TIER_ROWS} "${ROWS}")
    string(REPLACE "," ";" rows "${ROWS}")
    list(LENGTH rows runs)
endif()
kestrom_play_bundle("${WORK}/run" 9000 "${WORK}/none.jsonl" all)
if(NOT all MATCHES "tier probe: done, ${runs} runs, 0 errors logged")
    message(FATAL_ERROR "the tier table's runs did not all pass:\n${all}")
endif()
file(WRITE "${WORK}/output.txt" "${all}")
kestrom_check_shots("the tier table's shots" check_tier_shots.py "${WORK}/run/data/kestrom/Documents" "${WORK}/output.txt" ${runs})
file(REMOVE_RECURSE "${WORK}")
