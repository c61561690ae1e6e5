# Plays the loading-scripts bundle (LoadingScripts.cs) for 40 frames, the
# loading thread's script limit at 1 s, with the holders' constructors doing
# ACT on the loading thread during a level load at once from frame 2:
#   exception-message, exception-stack-trace: each throws an exception whose
#     text (read by the engine to log it) never comes;
#   many-short-calls: each of the six returns after 0.4 s;
#   queued-loads: five loads in the background are queued before it, and
#     each constructor returns after 40 ms (0.24 s a load, 1.44 s in all).
# Either way the load goes on without the script code with one error, the
# frames go on and the player quits with status 0, clean under the address
# sanitizer. With exit, each calls Environment.Exit(8): the player quits at
# once, its quit abandoning the loading thread left in the call, and ends
# with status 8.
#   -DPLAYER=<program> -DBUNDLE=<folder> -DWORK=<scratch folder> -DACT=<act>
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../../../Managed/Game/Host/PlayBundle.cmake")

file(REMOVE_RECURSE "${WORK}")
# The quit leaves the engine's objects and managers to the process's end on
# purpose, while an abandoned thread may still use them: no leak check.
set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=0")
set(ENV{LOADING_SCRIPT_ACT} "${ACT}")
if(ACT STREQUAL "exit")
    set(PLAY_STATUS 8)
    set(failure "racer: frame 30 played|racer: Exit returned|AddressSanitizer")
    set(expected "Environment.Exit\\(8\\).*racer: quitting")
else()
    set(failure "errors [02-9]|AddressSanitizer")
    set(expected "racer: frame 30 played \\(${ACT}\\), constructors run some, errors 1\\.")
endif()
kestrom_play_headless("${WORK}" 40 120 all --loading-script-limit 1)
kestrom_expect_play_output(loading-scripts-${ACT} "${all}" "${failure}" "${expected}")
file(REMOVE_RECURSE "${WORK}")
