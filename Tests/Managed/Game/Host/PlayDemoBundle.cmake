# Plays the demo bundle (the game) headless with kestrom-player on fresh
# user defaults, as ./scripts/run does without a display.
#   -DPLAYER=<program> -DBUNDLE=<folder> -DWORK=<scratch folder>
# Passes when the player ends with status 0, nothing logged an exception or
# an error, and the last frame (landscape) shows a menu screen: Boot handed
# over (check_demo_shot.py).
cmake_minimum_required(VERSION 3.25)

find_program(PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/defaults")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ALSOFT_DRIVERS=null XDG_DATA_HOME=${WORK}/data
        "${PLAYER}" --headless --frames 150 --user-defaults "${WORK}/defaults" --bundle "${BUNDLE}"
        --screenshot "${WORK}/last-frame.png"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 300)
set(all "${output}${errors}")
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "status ${status}\n${all}")
endif()
foreach(refused "Exception" "Debug:LogError")
    if(all MATCHES "${refused}")
        message(FATAL_ERROR "a line matching '${refused}':\n${all}")
    endif()
endforeach()
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env PYTHONDONTWRITEBYTECODE=1 "${PYTHON3}"
        "${CMAKE_CURRENT_LIST_DIR}/check_demo_shot.py" "${WORK}/last-frame.png"
    RESULT_VARIABLE status OUTPUT_VARIABLE shown)
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${shown}\n${all}")
endif()
file(REMOVE_RECURSE "${WORK}")
