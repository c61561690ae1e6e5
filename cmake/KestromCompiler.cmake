# Compiler, warnings, ccache and sanitizers.

find_program(KESTROM_CCACHE ccache)
if(KESTROM_CCACHE)
    # The cache folder is fixed (see scripts/test) and paths are hashed relative to
    # the source tree, so a fresh clone in another folder still hits a warm cache.
    # ccache caches the making and the use of a precompiled header only
    # with these two kinds of sloppiness (the project's headers use neither
    # __DATE__ nor __TIME__).
    find_program(KESTROM_ENV env REQUIRED)
    set(kestrom_launcher "${KESTROM_ENV};CCACHE_SLOPPINESS=pch_defines,time_macros;${KESTROM_CCACHE}")
    set(CMAKE_C_COMPILER_LAUNCHER "${kestrom_launcher}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${kestrom_launcher}")
endif()

# LLVM's linker: a test program links in about a third of the time the
# default linker takes (a quarter under the sanitizers), and every build
# links some two hundred programs. Without it the default linker serves.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld KESTROM_HAS_LLD)
if(KESTROM_HAS_LLD)
    add_link_options(-fuse-ld=lld)
endif()

add_library(kestrom_options INTERFACE)
target_compile_options(kestrom_options INTERFACE
    -Wall -Wextra -Wno-unused-parameter
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>
    # Tests pin float results: no fused multiply-add contraction.
    -ffp-contract=off)
target_include_directories(kestrom_options INTERFACE "${PROJECT_SOURCE_DIR}")

# The default optimised build and the sanitizer builds keep line tables
# only: stack traces, sanitizer reports and profiles still name file and
# line, the code is the same, and a test unit compiles in about a third less
# time than with full debug information. A Debug build keeps everything for
# the debugger.
if(NOT KESTROM_SANITIZE STREQUAL "" OR CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(kestrom_options INTERFACE -g1)
endif()
# The sanitizer builds check behaviour, they are not measured: at -O1 (what
# the sanitizers are made for) the engine compiles in about 45% less time
# than at -O2 with the instrumentation, and reports keep their frames.
# Test code (every target of a folder with KESTROM_TEST_CODE set, which
# Tests/ sets for its whole tree) checks results and is not what is
# measured: it is optimised only as far as debugging keeps every variable
# (-Og), which under the sanitizers compiles in about 40% less time than
# -O1, while the engine it links keeps the build's optimisation.
define_property(DIRECTORY PROPERTY KESTROM_TEST_CODE INHERITED
    BRIEF_DOCS "Targets of this folder and below are test code"
    FULL_DOCS "Test code compiles at -Og in optimised builds (cmake/KestromCompiler.cmake).")
define_property(TARGET PROPERTY KESTROM_TEST_CODE INHERITED
    BRIEF_DOCS "The target is test code"
    FULL_DOCS "Unset on a target, the value of its folder.")
set(kestrom_test_code "$<BOOL:$<TARGET_PROPERTY:KESTROM_TEST_CODE>>")
if(NOT KESTROM_SANITIZE STREQUAL "")
    target_compile_options(kestrom_options INTERFACE $<$<NOT:$<CONFIG:Debug>>:$<IF:${kestrom_test_code},-Og,-O1>>)
else()
    target_compile_options(kestrom_options INTERFACE $<$<AND:$<NOT:$<CONFIG:Debug>>,${kestrom_test_code}>:-Og>)
endif()
if(KESTROM_SANITIZE STREQUAL "address")
    # float-cast-overflow is not part of "undefined" here: a NaN or
    # out-of-range float converted to an integer is undefined all the same.
    # UBSan checks the engine's code (and whatever test code calls in it);
    # test code itself is address-checked only: its own arithmetic is not
    # what the suite checks, and UBSan's checks made a test unit compile in
    # about 40% more time than ASan's alone. ASan stays on in test code,
    # where a block the engine freed or overran is often first read.
    set(kestrom_undefined "undefined$<COMMA>float-cast-overflow")
    target_compile_options(kestrom_options INTERFACE -fsanitize=address -fno-omit-frame-pointer
        "$<$<NOT:${kestrom_test_code}>:-fsanitize=${kestrom_undefined};-fno-sanitize-recover=${kestrom_undefined}>")
    target_link_options(kestrom_options INTERFACE "-fsanitize=address$<COMMA>${kestrom_undefined}")
elseif(KESTROM_SANITIZE STREQUAL "thread")
    target_compile_options(kestrom_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(kestrom_options INTERFACE -fsanitize=thread)
elseif(NOT KESTROM_SANITIZE STREQUAL "")
    message(FATAL_ERROR "KESTROM_SANITIZE must be empty, 'address' or 'thread'")
endif()

# A build for long fuzzing runs by hand (clang, with KESTROM_SANITIZE=address):
# every target is compiled with libFuzzer's coverage counters and comparison
# hooks, the engine libraries too, so a fuzzer's search is guided by what
# its input reaches in the decoders it drives, not only in its own file. The
# fuzzer programs add libFuzzer itself (Tests/Fuzz); programs without it
# take the hooks' empty defaults from the sanitizer's run-time.
option(KESTROM_FUZZ_COVERAGE "Instrument every target for libFuzzer's guidance (clang)" OFF)
if(KESTROM_FUZZ_COVERAGE)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "KESTROM_FUZZ_COVERAGE needs clang")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# kestrom_library(name [sources...]): one subsystem's library target. Folders
# that belong to the subsystem add their sources with target_sources().
function(kestrom_library name)
    add_library(${name} STATIC ${ARGN})
    target_link_libraries(${name} PUBLIC kestrom_options)
    kestrom_unity_build(${name} ${KESTROM_UNITY_BATCH_SIZE})
endfunction()

# ---- Unity builds -----------------------------------------------------------------
# An engine unit spends two thirds of its compile time reading headers (the
# standard library's, the runtime's, the engine's own), a test unit half of
# its time reading GoogleTest's. A library's or test program's sources are
# therefore compiled in batches, each batch one unit that includes them in
# source order, so those headers are read once per batch. The sources of one
# target share a scope: helpers in an anonymous namespace need names unique
# within their target, or the file keeps out of the batch with
# set_source_files_properties(<file> PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON).
# The batch units are written here rather than by CMake's own unity build,
# which includes each source by its absolute path: a batch that names its
# sources from the project root reads the same in every clone, so the
# compiler cache serves a fresh clone in another folder too.
option(KESTROM_UNITY_BUILD "Compile the libraries' and test programs' sources in batches (unity build)" ON)
# An engine batch spends most of its time generating code, so batches of eight
# keep an edit's rebuild short; a test batch spends more of it reading headers.
set(KESTROM_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch of a library")
set(KESTROM_TEST_BATCH_SIZE 16 CACHE STRING "Sources per unity batch of a test program")

# kestrom_unity_build(<target> <batch size>): compiles <target> in batches
# once every folder has added its sources (subsystems gather sources from
# several folders), at the end of the top-level list file. A deferred call
# reads its arguments when it runs, so they are written into it now.
function(kestrom_unity_build target batch_size)
    if(KESTROM_UNITY_BUILD)
        cmake_language(EVAL CODE
            "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL kestrom_write_unity_batches [[${target}]] ${batch_size})")
    endif()
endfunction()

# kestrom_write_unity_batches(<target> <batch size>): replaces the target's
# C++ sources by batch units of that many sources each, in source order;
# generated sources and those marked SKIP_UNITY_BUILD_INCLUSION stay units of
# their own. A target's UNITY_BUILD_CODE_BEFORE_INCLUDE comes before each source.
function(kestrom_write_unity_batches target batch_size)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(code_before ${target} UNITY_BUILD_CODE_BEFORE_INCLUDE)
    if(NOT code_before)
        set(code_before "")
    endif()
    set(kept_sources "")
    set(batch_units "")
    set(batch_text "")
    set(batch_count 0)
    set(batch_index 0)
    foreach(source IN LISTS sources)
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
        get_source_file_property(skip "${path}" TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
        get_source_file_property(generated "${path}" TARGET_DIRECTORY ${target} GENERATED)
        file(RELATIVE_PATH from_root "${PROJECT_SOURCE_DIR}" "${path}")
        if(NOT path MATCHES "\\.(cpp|cc|cxx)$" OR skip OR generated OR from_root MATCHES "^\\.\\.")
            list(APPEND kept_sources "${source}")
            continue()
        endif()
        string(APPEND batch_text "${code_before}\n#include \"${from_root}\"\n")
        math(EXPR batch_count "${batch_count} + 1")
        if(batch_count EQUAL batch_size)
            kestrom_write_unity_batch(${target} ${batch_index} "${batch_text}" unit)
            list(APPEND batch_units "${unit}")
            set(batch_text "")
            set(batch_count 0)
            math(EXPR batch_index "${batch_index} + 1")
        endif()
    endforeach()
    if(batch_count GREATER 0)
        kestrom_write_unity_batch(${target} ${batch_index} "${batch_text}" unit)
        list(APPEND batch_units "${unit}")
    endif()
    set_property(TARGET ${target} PROPERTY SOURCES ${kept_sources} ${batch_units})
endfunction()

# Writes one batch unit, touching it only when its text changed (a build may
# be compiling it while another command configures the folder again).
function(kestrom_write_unity_batch target index text out_unit)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(unit "${binary_dir}/${target}.batches/batch_${index}.cxx")
    kestrom_write_generated("${unit}" "/* Generated: one batch of ${target}'s sources. */\n${text}")
    set(${out_unit} "${unit}" PARENT_SCOPE)
endfunction()
