# Test helpers. Every test carries the ctest label of its subsystem
# (core, persist, shell, scripting, managed, game, physics, gfx, shaders,
# camera, mesh, uikit, tween, animation, audio, gui, services, network).

find_package(GTest REQUIRED)
include(GoogleTest)

# kestrom_add_gtest(<name> LABEL <label> SOURCES <files...> [LIBS <targets...>]
#                   [ENVIRONMENT <VAR=value...>])
# One GoogleTest program; its cases are listed when ctest runs, not at build
# time, so the build never runs test programs.
function(kestrom_add_gtest name)
    cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    if(NOT ARG_LABEL)
        message(FATAL_ERROR "kestrom_add_gtest(${name}): LABEL is required")
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} kestrom_test_support GTest::gtest GTest::gmock)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${ARG_LABEL}" ENVIRONMENT "${ARG_ENVIRONMENT}" TIMEOUT 300)
endfunction()
