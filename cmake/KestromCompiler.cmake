# Compiler, warnings, ccache and sanitizers.

find_program(KESTROM_CCACHE ccache)
if(KESTROM_CCACHE)
    # The cache folder is fixed (see scripts/test) and paths are hashed relative to
    # the source tree, so a fresh clone in another folder still hits a warm cache.
    set(CMAKE_C_COMPILER_LAUNCHER "${KESTROM_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${KESTROM_CCACHE}")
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
if(NOT KESTROM_SANITIZE STREQUAL "")
    target_compile_options(kestrom_options INTERFACE $<$<NOT:$<CONFIG:Debug>>:-O1>)
endif()
if(KESTROM_SANITIZE STREQUAL "address")
    # float-cast-overflow is not part of "undefined" here: a NaN or
    # out-of-range float converted to an integer is undefined all the same.
    target_compile_options(kestrom_options INTERFACE -fsanitize=address,undefined,float-cast-overflow
        -fno-omit-frame-pointer -fno-sanitize-recover=undefined,float-cast-overflow)
    target_link_options(kestrom_options INTERFACE -fsanitize=address,undefined,float-cast-overflow)
elseif(KESTROM_SANITIZE STREQUAL "thread")
    target_compile_options(kestrom_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(kestrom_options INTERFACE -fsanitize=thread)
elseif(NOT KESTROM_SANITIZE STREQUAL "")
    message(FATAL_ERROR "KESTROM_SANITIZE must be empty, 'address' or 'thread'")
endif()

# kestrom_library(name [sources...]): one subsystem's library target. Folders
# that belong to the subsystem add their sources with target_sources().
function(kestrom_library name)
    add_library(${name} STATIC ${ARGN})
    target_link_libraries(${name} PUBLIC kestrom_options)
endfunction()
