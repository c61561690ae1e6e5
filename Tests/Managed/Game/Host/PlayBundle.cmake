# Included by the bundle play scripts: kestrom_play_bundle is one headless
# run (kestrom_play_headless, below) on the recorded input file. The longest
# play (the tier table's) takes about two minutes on two idle cores in the
# plain build: the limit holds for a machine three times slower under a
# sanitizer, and the test's own (ctest's) is longer.
# With -DDRAWS_NOTHING=ON the player runs on Mesa's no-op pipe: every call
# of the engine's device goes to the driver, which rasterizes nothing (most
# of a rendered play's processor time), for plays whose checks read no pixel
# and for a sanitizer build's plays, whose pixels the plain build checks
# (Mesa is not instrumented, so a sanitizer sees nothing of its drawing);
# kestrom_check_shots then checks nothing.
function(kestrom_play_bundle work frames input output_var)
    kestrom_play_headless("${work}" ${frames} 1500 output --input "${input}" ${ARGN})
    set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

# One headless run of <frames> frames of the player on BUNDLE with fresh user
# defaults under <work> and the Documents folder under <work>/data, within
# <timeout> seconds, and any further player arguments; fails the test on a
# status other than PLAY_STATUS (0 unless the caller sets it), else gives the
# run's output in <output_var>.
function(kestrom_play_headless work frames timeout output_var)
    if(NOT DEFINED PLAY_STATUS)
        set(PLAY_STATUS 0)
    endif()
    file(MAKE_DIRECTORY "${work}/defaults")
    set(drawing "")
    if(DRAWS_NOTHING)
        set(drawing GALLIUM_NOOP=true)
    endif()
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env ALSOFT_DRIVERS=null XDG_DATA_HOME=${work}/data ${drawing}
            "${PLAYER}" --headless --frames ${frames} --user-defaults "${work}/defaults" --bundle "${BUNDLE}" ${ARGN}
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT ${timeout})
    if(NOT status STREQUAL "${PLAY_STATUS}")
        message(FATAL_ERROR "status ${status} (expected ${PLAY_STATUS})\n${output}${errors}")
    endif()
    set(${output_var} "${output}${errors}" PARENT_SCOPE)
endfunction()

# Fails the test, naming <run>, when a run's <output> holds <failure> (the
# word its script reports a failed check with) or lacks <expected>.
function(kestrom_expect_play_output run output failure expected)
    if(output MATCHES "${failure}")
        message(FATAL_ERROR "${run}: the script reported a failure:\n${output}")
    endif()
    if(NOT output MATCHES "${expected}")
        message(FATAL_ERROR "${run}: no '${expected}' line:\n${output}")
    endif()
endfunction()

# Fails the test, naming <run>, unless <output> holds <pattern> exactly <count> times.
function(kestrom_expect_play_count run output pattern count)
    string(REGEX MATCHALL "${pattern}" matches "${output}")
    list(LENGTH matches found)
    if(NOT found EQUAL count)
        message(FATAL_ERROR "${run}: '${pattern}' ${found} times, expected ${count}:\n${output}")
    endif()
endfunction()

# A fresh <WORK> and one run there on a recorded input of one harmless event,
# which makes the replay's clock the game's.
function(kestrom_play_bundle_on_replay_clock frames output_var)
    file(REMOVE_RECURSE "${WORK}")
    file(MAKE_DIRECTORY "${WORK}")
    file(WRITE "${WORK}/input.jsonl" "{\"frame\": 1, \"acceleration\": [0, -1, 0]}\n")
    kestrom_play_bundle("${WORK}" ${frames} "${WORK}/input.jsonl" output ${ARGN})
    set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

# Runs the check Host/<script> (the system python, which has PIL) on the
# arguments; fails the test with its findings, headed by <what>.
function(kestrom_run_play_check what script)
    find_program(PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env PYTHONDONTWRITEBYTECODE=1 "${PYTHON3}" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${script}"
            ${ARGN}
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT status STREQUAL "0")
        message(FATAL_ERROR "${what}:\n${output}${errors}")
    endif()
endfunction()

# The same for a check of the play's screenshots: a play that drew nothing
# (DRAWS_NOTHING) has no pixels to check.
function(kestrom_check_shots what script)
    if(DRAWS_NOTHING)
        message(STATUS "${what}: not checked, the play drew nothing")
        return()
    endif()
    kestrom_run_play_check("${what}" ${script} ${ARGN})
endfunction()
