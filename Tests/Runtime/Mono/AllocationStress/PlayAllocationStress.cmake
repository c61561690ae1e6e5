# Plays the allocation stress bundle headless with kestrom-player: its
# script makes about 1 GB of managed objects through the engine calls that
# return new ones, with collections starting inside those calls.
#   -DPLAYER=<program> -DBUNDLE=<folder> -DWORK=<scratch folder>
# First run: no MONO_THREADS_SUSPEND in the environment. Second run: a
# user's MONO_THREADS_SUSPEND naming another thread-suspend policy, which
# the runtime must not take and the script must still see.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../../../Managed/Game/Host/PlayBundle.cmake")

function(play_stress run expected_line)
    file(REMOVE_RECURSE "${WORK}")
    file(MAKE_DIRECTORY "${WORK}")
    file(WRITE "${WORK}/none.jsonl" "")
    kestrom_play_bundle("${WORK}/run" 2 "${WORK}/none.jsonl" all)
    kestrom_expect_play_output("${run}" "${all}" "stress failed" "${expected_line}")
    string(REGEX MATCH "stress: [^\n]*" line "${all}")
    message(STATUS "${run}: ${line}")
endfunction()

unset(ENV{MONO_THREADS_SUSPEND})
play_stress("no policy named" "stress: (9[0-9][0-9]|1[0-9][0-9][0-9]) MB in [1-9][0-9]* collections")
set(ENV{MONO_THREADS_SUSPEND} coop)
play_stress("the user's coop policy" "stress: [0-9]+ MB in [1-9][0-9]* collections, thread-suspend variable 'coop'")
file(REMOVE_RECURSE "${WORK}")
