# Plays the game test bundle headless with kestrom-player on fresh user
# defaults; the probe level reports through the log.
#   -DPLAYER=<program> -DBUNDLE=<folder> -DWORK=<scratch folder>
# Passes when the player ends with status 0, the probe saw the fixed step of
# the settings and "Boot" arrived as level 1 with no error logged since the
# probe woke (a failed check of the probe is such an error).
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/PlayBundle.cmake")

file(REMOVE_RECURSE "${WORK}")
kestrom_play_headless("${WORK}" 8 300 all)
foreach(expected "boot probe: fixed step 0\\.02[^0-9]" "audio probe: 40 clips" "boot probe: Boot loaded as level 1, 0 errors logged")
    if(NOT all MATCHES "${expected}")
        message(FATAL_ERROR "no line matching '${expected}':\n${all}")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
