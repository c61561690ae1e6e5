# Plays the game test bundle headless with kestrom-player on fresh user
# defaults; the probe level reports through the log.
#   -DPLAYER=<program> -DBUNDLE=<folder> -DWORK=<scratch folder>
# Passes when the player ends with status 0, the probe saw the fixed step of
# the settings and "Boot" arrived as level 1 with no error logged since the
# probe woke (a failed check of the probe is such an error).
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/defaults")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ALSOFT_DRIVERS=null
        "${PLAYER}" --headless --frames 8 --user-defaults "${WORK}/defaults" --bundle "${BUNDLE}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 300)
set(all "${output}${errors}")
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "status ${status}\n${all}")
endif()
foreach(expected "boot probe: fixed step 0\\.02[^0-9]" "audio probe: 40 clips" "boot probe: Boot loaded as level 1, 0 errors logged")
    if(NOT all MATCHES "${expected}")
        message(FATAL_ERROR "no line matching '${expected}':\n${all}")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
