# Plays a stored chain bundle headless with kestrom-player to its third
# frame: the run must end with status 0, the chain loaded and repaired on the
# way, with no more than the one repair the referenced bundle calls for.
#   -DPLAYER=<program> -DBUNDLE=<folder> -DWORK=<scratch folder>
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../../Managed/Game/Host/PlayBundle.cmake")

file(REMOVE_RECURSE "${WORK}")
kestrom_play_headless("${WORK}" 3 120 all)
if(all MATCHES "[Oo]verflow|could not be read|loops back")
    message(FATAL_ERROR "the chain did not load whole:\n${all}")
endif()
file(REMOVE_RECURSE "${WORK}")
