# Plays the quit-probes bundle (QuitProbes.cs) for 30 frames with its script
# doing ACT, and expects status 0 within the limit and the act's last line:
#   log-exception-recursion: an exception whose text logs another of its kind
#     through the engine's logging of script exceptions, without end; the
#     nested one is logged without its text, so the text is read once and the
#     frames go on;
#   lock-at-quit: a thread a script started logs under a lock that the
#     script's OnDestroy takes at quit to stop it;
#   pool-engine-at-quit, pool-log-at-quit: thread-pool work items (and a
#     threaded log callback) call the engine without end through the quit;
#   handler-loops: a script's handler of unhandled exceptions calls the
#     engine without end on the thread that threw, where the runtime holds
#     the quit's abort back: the thread still ends at an entry.
#   -DPLAYER=<program> -DBUNDLE=<folder> -DWORK=<scratch folder> -DACT=<act>
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../../../Managed/Game/Host/PlayBundle.cmake")

file(REMOVE_RECURSE "${WORK}")
set(ENV{QUIT_PROBE_ACT} "${ACT}")
kestrom_play_headless("${WORK}" 30 120 all)
set(expected "probe: frame 20 played \\(${ACT}\\)")
if(ACT STREQUAL "log-exception-recursion")
    string(PREPEND expected "its text is not read.*probe: recursion returned after 1 texts.*")
elseif(ACT STREQUAL "lock-at-quit")
    string(APPEND expected ".*probe: OnDestroy stopped the worker")
elseif(ACT STREQUAL "handler-loops")
    string(APPEND expected ".*1 thread\\(s\\) a script started still ran at quit: they were ended")
endif()
kestrom_expect_play_output(quit-probes-${ACT} "${all}" "AddressSanitizer|Stack overflow" "${expected}")
file(REMOVE_RECURSE "${WORK}")
