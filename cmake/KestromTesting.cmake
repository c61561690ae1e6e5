# Test helpers. Every test carries the ctest label of its subsystem
# (core, persist, shell, scripting, managed, game, physics, gfx, shaders,
# camera, mesh, uikit, tween, animation, audio, gui, services, network).

find_package(GTest REQUIRED)
include(GoogleTest)

# ---- Sanitizer run-time options ---------------------------------------------------
# The one place that sets them: every test made by the functions below (and
# any test given kestrom_set_test_environment) runs with them, so later
# targets inherit them. The suppression lists in Tests/Sanitizers name only
# third-party modules.
set(KESTROM_SANITIZER_SUPPRESSIONS "${PROJECT_SOURCE_DIR}/Tests/Sanitizers")
# Leak detection is on (the default on Linux; named so that it stays on).
set(KESTROM_ASAN_OPTIONS "detect_leaks=1")
if(KESTROM_SANITIZE STREQUAL "address")
    # Mesa unloads its driver when the display goes; the driver's blocks are
    # then unreachable and their stacks unknown. Keeping the driver loaded for
    # the whole run keeps LeakSanitizer's view of it true.
    find_file(KESTROM_MESA_DRIVER swrast_dri.so
        PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri /usr/lib/dri NO_DEFAULT_PATH)
endif()

# kestrom_test_environment(<out-var> [HEADLESS_GL] [MESA])
# The environment a test runs with in this build: the sanitizer options of
# the sanitizer build, and with HEADLESS_GL Mesa's surfaceless platform.
# HEADLESS_GL or MESA (a program that finds its own display, such as the
# player) keeps Mesa's driver loaded in the address build.
function(kestrom_test_environment out)
    cmake_parse_arguments(ARG "HEADLESS_GL;MESA" "" "" ${ARGN})
    set(environment "")
    set(asan_options "${KESTROM_ASAN_OPTIONS}")
    if(ARG_HEADLESS_GL)
        list(APPEND environment EGL_PLATFORM=surfaceless)
    endif()
    if(ARG_HEADLESS_GL OR ARG_MESA)
        # Mesa's software rasterizer starts a thread a core by default: a
        # test would then cost more, the more cores the machine has, and
        # several rendering tests at once would crowd a small machine. One
        # rasterizer thread on every machine; a thread still, so that the
        # stored-field adversary can tell the picture's time from the
        # engine's (its threads are named for the rasterizer).
        list(APPEND environment LP_NUM_THREADS=1)
        if(KESTROM_SANITIZE STREQUAL "address" AND KESTROM_MESA_DRIVER)
            list(APPEND environment "LD_PRELOAD=${KESTROM_MESA_DRIVER}")
            # The driver comes before the sanitizer run-time in the load order.
            string(APPEND asan_options ":verify_asan_link_order=0")
        endif()
    endif()
    if(KESTROM_SANITIZE STREQUAL "address")
        list(APPEND environment
            "ASAN_OPTIONS=${asan_options}"
            "LSAN_OPTIONS=suppressions=${KESTROM_SANITIZER_SUPPRESSIONS}/leaks.supp:print_suppressions=0"
            "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    elseif(KESTROM_SANITIZE STREQUAL "thread")
        list(APPEND environment
            "TSAN_OPTIONS=suppressions=${KESTROM_SANITIZER_SUPPRESSIONS}/threads.supp:halt_on_error=1:second_deadlock_stack=1")
    endif()
    set(${out} "${environment}" PARENT_SCOPE)
endfunction()

# kestrom_test_launcher(<out-var> [HEADLESS_GL]): the script a test program
# runs through (its CROSSCOMPILING_EMULATOR, which ctest and the test
# discovery both use): it sets that environment (a list of variables does not
# survive being passed on as a test property), and answers for a test that
# its program's batch run passed (see kestrom_add_test_batches).
function(kestrom_test_launcher out)
    cmake_parse_arguments(ARG "HEADLESS_GL" "" "" ${ARGN})
    set(gl "")
    set(suffix "")
    if(ARG_HEADLESS_GL)
        set(gl HEADLESS_GL)
        set(suffix "-gl")
    endif()
    kestrom_test_environment(environment ${gl})
    set(launcher "${CMAKE_BINARY_DIR}/TestEnvironment/run${suffix}")
    set(text "#!/bin/sh\n# Made by cmake/KestromTesting.cmake: runs a test in this build's environment.\n")
    foreach(variable IN LISTS environment)
        string(APPEND text "export '${variable}'\n")
    endforeach()
    string(APPEND text [=[
# One test of a program (its name as the test discovery passes it) that the
# program's batch run passed or skipped answers from the run's record, made
# after the program was built (Tests/Common/test_batch.py).
if [ $# -eq 3 ] && [ "$3" = --gtest_also_run_disabled_tests ]; then
    case $2 in
    --gtest_filter=*)
        test=${2#--gtest_filter=}
        for record in "$1.results"/passed-* "$1.results"/skipped-*; do
            [ "$record" -nt "$1" ] && grep -qxF -e "$test" "$record" || continue
            case $record in
            */skipped-*) echo "[  SKIPPED ] $test, in the batch run ($1.results)" ;;
            *) echo "[       OK ] $test, in the batch run ($1.results)" ;;
            esac
            exit 0
        done
        # Run alone, the test passes only if GoogleTest ran to its end: it
        # removes the file named in TEST_PREMATURE_EXIT_FILE then, so a
        # process that ended inside the test (a script or an abort path that
        # calls exit(0)) fails under the test's name instead of passing on
        # its status.
        mark="$1.running-$$"
        export TEST_PREMATURE_EXIT_FILE="$mark"
        "$@"
        status=$?
        if [ -e "$mark" ]; then
            rm -f "$mark"
            how="exit status $status"
            [ $status -gt 128 ] && how="killed by signal $((status - 128))"
            echo "[  FAILED  ] $test: the program ended before this test finished ($how)"
            [ $status -eq 0 ] && exit 1
        fi
        # A program killed by a signal: this shell dies by it too, as ctest
        # would have seen the program die.
        [ $status -gt 128 ] && kill -$((status - 128)) $$
        exit $status ;;
    esac
fi
exec "$@"
]=])
    # ctest may be running this launcher while another command configures the folder again.
    kestrom_write_generated("${launcher}" "${text}" EXECUTABLE)
    set(${out} "${launcher}" PARENT_SCOPE)
endfunction()

# kestrom_add_to_label_target(<label> <targets...>): tests-<label> builds the
# programs that the label's tests run, so that one suite can be built alone
# (KESTROM_BUILD_TARGETS=tests-core scripts/test -L core). With no targets
# it only makes tests-<label>, for a label with no tests in this build.
function(kestrom_add_to_label_target label)
    if(NOT TARGET tests-${label})
        add_custom_target(tests-${label})
    endif()
    if(ARGN)
        add_dependencies(tests-${label} ${ARGN})
    endif()
endfunction()

# kestrom_set_test_environment([MESA] <test...>): the environment above for tests
# made with add_test.
function(kestrom_set_test_environment)
    cmake_parse_arguments(ARG "MESA" "" "" ${ARGN})
    if(ARG_MESA)
        kestrom_test_environment(environment MESA)
    else()
        kestrom_test_environment(environment)
    endif()
    set_tests_properties(${ARG_UNPARSED_ARGUMENTS} PROPERTIES ENVIRONMENT "${environment}")
endfunction()

# kestrom_add_player_play(<name> <label> <bundle folder> <play script> [BUILT_BY <target>] [-D<VAR>=<value>...])
#   A test that plays a bundle headless with kestrom-player: the cmake script
#   runs (cmake -P) with PLAYER, BUNDLE, WORK (a scratch folder of the
#   test's own) and the further definitions, and reads the player's output.
#   The label's programs include the player, and the target that builds the
#   bundle when one is named.
function(kestrom_add_player_play name label bundle script)
    cmake_parse_arguments(ARG "" "BUILT_BY" "" ${ARGN})
    add_test(NAME ${name}
        COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:kestrom-player> -DBUNDLE=${bundle}
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/${name}.work ${ARG_UNPARSED_ARGUMENTS} -P ${script})
    set_tests_properties(${name} PROPERTIES LABELS ${label})
    kestrom_set_test_environment(MESA ${name})
    kestrom_add_to_label_target(${label} kestrom-player ${ARG_BUILT_BY})
endfunction()

# ---- Building the test programs -------------------------------------------------
# A test unit spends about half its compile time reading GoogleTest's headers:
# a test program is a unity build like the libraries (kestrom_unity_build),
# so those headers are read once per batch. The sources of one program
# therefore share one scope: helpers in an anonymous namespace need names
# unique within their program, or the file keeps out of the batch with
# set_source_files_properties(<file> PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON).
# GoogleMock declares a function named Assert, which the engine's Assert macro
# rewrites once an engine header has been read: a program that uses
# GoogleMock reads it first in each batch (its UNITY_BUILD_CODE_BEFORE_INCLUDE
# "#include <gmock/gmock.h>", as the camera tests do).

# ---- One precompiled header for every test program --------------------------------
# Batches leave a program's headers read once per unit, but every test unit of
# every program still reads GoogleTest's, GoogleMock's, the standard library's
# and the test support's headers (about 0.8 s of processor time a unit).
# They are compiled once, with kestrom_test_support (Tests/Common), which every
# program links and which compiles with the programs' flags, and every test
# program reuses that header (a definition of a program's own that the header
# never reads leaves it usable). GoogleMock comes first, before the engine's
# Assert macro exists (see above). A program compiled with flags that differ
# gets GCC's -Winvalid-pch warning and reads the headers itself.
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON compiles without it.
function(kestrom_test_precompiled_headers target)
    target_link_libraries(${target} PRIVATE GTest::gmock)
    kestrom_share_precompiled_headers(${target})
    target_precompile_headers(${target} PRIVATE
        <gmock/gmock.h> <gtest/gtest.h>
        <algorithm> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <map> <memory> <mutex>
        <string> <thread> <vector>
        [["Tests/Common/LogCapture.h"]] [["Tests/Common/MadeObjects.h"]])
endfunction()

# kestrom_share_precompiled_headers(<target>): the definitions a target that
# makes or reuses a shared precompiled header compiles with. Mono's flags
# define _REENTRANT, which the C library's headers test, and GCC refuses a
# header made with a definition that such a test read differently: every
# target that shares one defines it (with GNU extensions on, as g++ sets
# them, it changes nothing in those headers).
function(kestrom_share_precompiled_headers target)
    target_compile_definitions(${target} PRIVATE _REENTRANT)
endfunction()

# kestrom_test_program_build(<target>): how a test program is compiled.
function(kestrom_test_program_build target)
    target_precompile_headers(${target} REUSE_FROM kestrom_test_support)
    kestrom_share_precompiled_headers(${target})
    if(KESTROM_UNITY_BUILD)
        # Included into the batch's unit, a source reads to GCC like a header
        # whose test classes derive from its own file-local fixtures; that
        # is what they are meant to be.
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
    kestrom_unity_build(${target} ${KESTROM_TEST_BATCH_SIZE})
endfunction()

# ---- Running the test programs ---------------------------------------------------
# Every test of a GoogleTest program is a ctest test of its own, named
# <Suite>.<Test>, so that ctest names a failing test. Started one process per
# test, a program pays its start (the sanitizer run-time, the embedded
# runtime, a GL context, the audio kit) once per test; so each program's
# tests first run together in one batch process per share, a ctest fixture
# named <program>.batch (<program>.batch-<k> with several shares), and each
# test's own ctest test then answers from that run's record when the batch
# passed it. Any test that the batch did not pass cleanly, and every test of a
# share that did not end cleanly (a failure, a crash, a leak found at exit, a
# timeout, a process that a test ended before GoogleTest finished), runs alone in its own process as it would without the batch, so
# its failure is reported with its own output. Tests that need a fresh
# process (a thing done once per process, a global state they must find
# untouched) are named in ISOLATE and always run alone.
# `ctest -R <test> -FS '.*'` runs a chosen test alone, without its program's
# batch run.
option(KESTROM_BATCH_TESTS "Run each test program's tests in one process first" ON)
find_program(KESTROM_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

# kestrom_add_test_batches(<program> <label> <launcher> <shares> <isolated filter> <environment>):
# the batch runs of <program> and the cleanup that drops their record once
# the program's tests have read it (a later run never reads an old record).
function(kestrom_add_test_batches program label launcher shares isolated environment)
    set(results "$<TARGET_FILE:${program}>.results")
    set(fixture ${program}.batch)
    math(EXPR last "${shares} - 1")
    foreach(share RANGE ${last})
        set(test ${program}.batch)
        if(shares GREATER 1)
            math(EXPR number "${share} + 1")
            set(test ${program}.batch-${number})
        endif()
        add_test(NAME ${test}
            COMMAND "${KESTROM_PYTHON3}" "${PROJECT_SOURCE_DIR}/Tests/Common/test_batch.py"
                "${results}" ${share} ${shares} ${KESTROM_TEST_BATCH_TIMEOUT} "${isolated}"
                "${launcher}" $<TARGET_FILE:${program}>
            WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
        # Started before the short tests, so that two jobs end together.
        set_tests_properties(${test} PROPERTIES LABELS "${label}" ENVIRONMENT "${environment}"
            FIXTURES_SETUP ${fixture} TIMEOUT ${KESTROM_TEST_BATCH_TIMEOUT_CTEST} COST 1000)
    endforeach()
    add_test(NAME ${program}.batch-done
        COMMAND sh -c "rm -f \"$0\"/passed-* \"$0\"/skipped-*" "${results}")
    set_tests_properties(${program}.batch-done PROPERTIES LABELS "${label}" FIXTURES_CLEANUP ${fixture})
endfunction()
# A batch share that takes longer stops, and its tests run alone.
set(KESTROM_TEST_BATCH_TIMEOUT 1500)
set(KESTROM_TEST_BATCH_TIMEOUT_CTEST 1600)

# kestrom_add_gtest(<name> LABEL <label> SOURCES <files...> [LIBS <targets...>]
#                   [HEADLESS_GL] [ENVIRONMENT <VAR=value...>]
#                   [SHARES <n>] [ISOLATE <GoogleTest filter>])
# One GoogleTest program; its cases are listed when ctest runs, not at build
# time, so the build never runs test programs. HEADLESS_GL (or an
# EGL_PLATFORM in ENVIRONMENT) marks a program that renders through Mesa.
# SHARES splits its batch run into that many processes (a long program, so
# that the jobs stay even); ISOLATE names the tests (Suite.Test patterns,
# ':'-separated) that always run in a process of their own ("*": all of
# them, and the program has no batch run).
function(kestrom_add_gtest name)
    cmake_parse_arguments(ARG "HEADLESS_GL" "LABEL;SHARES;ISOLATE" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    if(NOT ARG_LABEL)
        message(FATAL_ERROR "kestrom_add_gtest(${name}): LABEL is required")
    endif()
    if(NOT ARG_SHARES)
        set(ARG_SHARES 1)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} kestrom_test_support GTest::gtest GTest::gmock)
    kestrom_test_program_build(${name})
    kestrom_add_to_label_target(${ARG_LABEL} ${name})
    set(gl "")
    if(ARG_HEADLESS_GL OR ARG_ENVIRONMENT MATCHES "EGL_PLATFORM=")
        set(gl HEADLESS_GL)
        list(FILTER ARG_ENVIRONMENT EXCLUDE REGEX "^EGL_PLATFORM=")
    endif()
    kestrom_test_launcher(launcher ${gl})
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR "${launcher}")
    # Property and value pairs: an empty value would vanish from the list
    # and pair the rest wrongly, so an empty environment is left out.
    set(properties LABELS "${ARG_LABEL}" TIMEOUT 300)
    list(LENGTH ARG_ENVIRONMENT variables)
    if(variables GREATER 1)
        message(FATAL_ERROR "kestrom_add_gtest(${name}): one ENVIRONMENT variable at most "
            "(the discovered tests' properties are one list)")
    elseif(ARG_ENVIRONMENT)
        list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    # A program whose every test needs a fresh process has no batch run.
    if(KESTROM_BATCH_TESTS AND NOT ARG_ISOLATE STREQUAL "*")
        kestrom_add_test_batches(${name} ${ARG_LABEL} "${launcher}" ${ARG_SHARES} "${ARG_ISOLATE}"
            "${ARG_ENVIRONMENT}")
        list(APPEND properties FIXTURES_REQUIRED ${name}.batch)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ${properties})
endfunction()
