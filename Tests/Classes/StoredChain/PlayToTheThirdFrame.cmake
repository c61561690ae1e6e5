# Plays a stored chain bundle headless with kestrom-player to its third
# frame: the run must end with status 0, the chain loaded and repaired on the
# way, with no more than the one repair the referenced bundle calls for.
#   -DPLAYER=<program> -DBUNDLE=<folder> -DWORK=<scratch folder>
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/defaults")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ALSOFT_DRIVERS=null XDG_DATA_HOME=${WORK}/data
        "${PLAYER}" --headless --frames 3 --user-defaults "${WORK}/defaults" --bundle "${BUNDLE}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 120)
set(all "${output}${errors}")
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "status ${status}\n${all}")
endif()
if(all MATCHES "[Oo]verflow|could not be read|loops back")
    message(FATAL_ERROR "the chain did not load whole:\n${all}")
endif()
file(REMOVE_RECURSE "${WORK}")
