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
#     the quit's abort back: the thread still ends at an entry;
#   and the acts of ThreadActs.cs, each named there, whose own line (below)
#   shows the act reached the quit: threads, pool items, timers, tasks and
#   awaits that take the quit's abort back, hold in a finally, start threads
#   as they end or call Environment.Exit; finalizers that never return or revive
#   themselves (the quit gives up on them within its limit, logged); a log
#   entry stalled through the quit; another thread's aborts of the main
#   thread (refused, logged once); exception text that calls the engine on
#   every path that logs; and the acts of OuterActs.cs: a pool item's
#   finally calling the engine, work queued as work is stopped or by a
#   finalizer after the teardown, parallel loops and waits over several
#   workers, threads blocked in waits, deep recursions with a handler at
#   every level, timers starting across the quit; and the acts of
#   LateActs.cs: exits asked twice, in a static constructor, in Awake,
#   OnDestroy, a second OnApplicationQuit, an unhandled-exception handler, a
#   threaded log callback or a timer at the quit, while the main thread is in
#   a long engine entry, in loops that take each exit's abort back, and in
#   every finally of a deep recursion; the main, finalizer, script and pool
#   threads interrupted, suspended or aborted from other threads; the log
#   callback destroying the object a waking call is for.
#   An exit act (exit-<where>) expects the status its script passes to
#   Environment.Exit, the quit's OnApplicationQuit and teardown, and no line
#   after the call; one asked for mid-play quits at the next frame's end.
#   -DPLAYER=<program> -DBUNDLE=<folder> -DWORK=<scratch folder> -DACT=<act>
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../../../Managed/Game/Host/PlayBundle.cmake")

file(REMOVE_RECURSE "${WORK}")
set(ENV{QUIT_PROBE_ACT} "${ACT}")
set(failure "AddressSanitizer|Stack overflow")
set(exit_statuses exit-from-thread 3 exit-in-finally 4 exit-in-update 5 exit-at-quit 6 exit-in-finalizer 7
    exit-twice-from-threads 8 exit-in-static-constructor 10 exit-in-static-constructor-thread 10
    exit-at-second-quit 11 exit-from-timer-at-quit 13 exit-during-main-entry 14 exit-finalizer-loop 15
    exit-in-recursion-finallys 16 exit-in-recursion-finallys-at-quit 16 exit-in-recursion-finallys-main 16
    exit-in-awake 17 exit-in-unhandled-handler 18 exit-in-log-callback-at-quit 19 exit-in-ondestroy 20
    exit-loop-pool 21 exit-loop-thread 22 exit-once-pool 23)
# Exits that end the play before its frame 20, and those at its quit.
set(early_exits exit-twice-from-threads exit-in-static-constructor exit-in-static-constructor-thread
    exit-during-main-entry exit-finalizer-loop exit-in-recursion-finallys exit-in-recursion-finallys-main
    exit-in-awake exit-in-unhandled-handler exit-loop-pool exit-loop-thread exit-once-pool)
set(late_exits exit-at-second-quit exit-from-timer-at-quit exit-in-recursion-finallys-at-quit
    exit-in-log-callback-at-quit exit-in-ondestroy)
list(FIND exit_statuses "${ACT}" exit_act)
if(exit_act GREATER -1)
    math(EXPR exit_act "${exit_act} + 1")
    list(GET exit_statuses ${exit_act} PLAY_STATUS)
    string(APPEND failure "|probe: Exit returned")
    if(ACT MATCHES "^exit-(from-thread|in-update)$")
        string(APPEND failure "|probe: frame 20 played")
    endif()
endif()
# A finalizer thread that never runs out of work held the quit 40 s past
# the engine's 4 s for finalizers (the runtime's own wait): the limit fails
# that wait and leaves over three times the play's whole time under the
# address sanitizer here (about 10 s).
set(limit 120)
if(ACT MATCHES "^finalizer-(reset-abort|resurrects)$")
    set(limit 40)
endif()
kestrom_play_headless("${WORK}" 30 ${limit} all)
set(expected "probe: frame 20 played \\(${ACT}\\)")
if(ACT STREQUAL "log-exception-recursion")
    string(PREPEND expected "its text is not read.*probe: recursion returned after 1 texts.*")
elseif(ACT STREQUAL "lock-at-quit")
    string(APPEND expected ".*probe: OnDestroy stopped the worker")
elseif(ACT STREQUAL "handler-loops")
    string(APPEND expected ".*1 thread\\(s\\) a script started still ran at quit: they were ended")
elseif(ACT MATCHES "^(thread|pool)-reset-abort$")
    string(APPEND expected ".*probe: an abort taken back")
elseif(ACT MATCHES "^(thread|pool)-finally-holds$")
    # The work item may reach its finally after frame 20 on a slow build.
    set(expected "(probe: a finally that holds.*${expected}|${expected}.*probe: a finally that holds)")
elseif(ACT STREQUAL "spawn-in-finally")
    string(APPEND expected ".*probe: a thread started by an ending thread")
elseif(ACT STREQUAL "exit-from-thread")
    string(CONCAT expected "probe: exit from a thread.*probe: the quit took the exit's lock.*"
                 "1 thread\\(s\\) a script started still ran at quit: they were ended.*probe: torn down")
elseif(ACT STREQUAL "exit-in-update")
    set(expected "probe: exit from Update.*probe: quitting.*probe: torn down")
elseif(ACT STREQUAL "exit-at-quit")
    string(APPEND expected ".*probe: quitting.*probe: exit from OnApplicationQuit.*probe: torn down")
elseif(ACT STREQUAL "exit-in-finally")
    string(APPEND expected ".*probe: exit from a finally.*probe: torn down")
elseif(ACT STREQUAL "exit-in-finalizer")
    set(expected "probe: exit from a finalizer.*probe: quitting.*probe: torn down")
elseif(ACT STREQUAL "catch-calls-engine")
    string(APPEND expected ".*probe: the outer finally ran")
elseif(ACT STREQUAL "long-entry-at-quit")
    string(APPEND expected ".*probe: a log entry stalls")
elseif(ACT STREQUAL "finalizer-reset-abort")
    string(APPEND expected ".*finalizer thread was still busy when the quit's 4000 ms for finalizers ran out")
elseif(ACT STREQUAL "finalizer-resurrects")
    set(expected "(${expected}.*probe: the first finalizer ran|probe: the first finalizer ran.*${expected})")
    string(APPEND expected ".*finalizer thread was still busy when the quit's 4000 ms for finalizers ran out")
elseif(ACT STREQUAL "finalizer-starts-threads")
    set(expected "(${expected}.*probe: a finalizer starts a thread|probe: a finalizer starts a thread.*${expected})")
elseif(ACT STREQUAL "abort-main-thread")
    string(PREPEND expected "abort the main thread: refused.*")
elseif(ACT STREQUAL "pool-finally-calls-engine")
    string(APPEND expected ".*probe: the pool item's outer finally ran")
elseif(ACT STREQUAL "pool-requeues-in-finally")
    string(APPEND expected ".*probe: a stopped work item queues another")
elseif(ACT STREQUAL "finalizer-queues-pool-work")
    string(APPEND expected ".*probe: a finalizer queues work after the teardown")
elseif(ACT STREQUAL "recursion-quiet-finallys-at-quit")
    string(APPEND expected ".*probe: the outermost of 4001 finallys runs")
elseif(ACT IN_LIST early_exits)
    set(expected "probe: exit from .*probe: torn down")
elseif(ACT IN_LIST late_exits)
    string(APPEND expected ".*probe: exit from ")
elseif(ACT STREQUAL "log-destroys-in-instantiate")
    string(PREPEND expected "probe: Instantiate returned, the copy gone.*")
elseif(ACT MATCHES "sendmessage$")
    string(PREPEND expected "probe: SendMessage returned after 1 pings.*")
elseif(ACT STREQUAL "log-destroys-at-coroutine-start")
    string(PREPEND expected "probe: StartCoroutine returned, holder gone.*")
elseif(ACT STREQUAL "log-destroys-at-level-load")
    set(expected "probe: the log callback destroys Prober")
elseif(ACT MATCHES "^suspend-(script-thread|pool-worker|finalizer-thread)$")
    string(APPEND expected ".*probe: quitting")
elseif(ACT STREQUAL "exception-text-in-play")
    string(PREPEND expected "probe: throwing everywhere in play.*")
elseif(ACT STREQUAL "exception-text-at-quit")
    string(APPEND expected ".*probe: throwing everywhere at quit")
endif()
kestrom_expect_play_output(quit-probes-${ACT} "${all}" "${failure}" "${expected}")
file(REMOVE_RECURSE "${WORK}")
