# The game's content: JSON folders (Demo/Game and the tests' own) expanded
# by Tools/GameContent into data-tool sources in the build tree, then built
# into a bundle's data files.
#
# kestrom_add_game_content(<target> CONTENT <folders...> OUTPUT_DIR <dir>
#                          [FIRST_LEVEL <level>] [PREFAB_LEVEL <level>]
#                          MANAGED_DIR <dir> ASSEMBLIES <assembly targets...>)
#   <dir> receives the data files; the sources are made in <dir>.sources
#   beside it. The level that the bundle starts on goes into mainData
#   (default: the first the settings list); PREFAB_LEVEL adds a last level
#   with a copy of every prefab, for the tests. The generator is asked at
#   configure time which files it makes, and configuring runs again when a
#   content file, the generator or the names it reads change. MANAGED_DIR
#   and ASSEMBLIES are the data tool's (KestromData.cmake): the folder with
#   the assemblies whose scripts the content places.

# The system's Python with the Debian packages (python3-pil), whatever
# interpreter comes first on the path.
find_program(KESTROM_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(KESTROM_GAME_CONTENT_TOOL "${PROJECT_SOURCE_DIR}/Tools/GameContent/gamecontent.py")

function(kestrom_add_game_content target)
    cmake_parse_arguments(ARG "" "OUTPUT_DIR;FIRST_LEVEL;PREFAB_LEVEL;MANAGED_DIR" "CONTENT;ASSEMBLIES" ${ARGN})
    if(NOT ARG_CONTENT OR NOT ARG_OUTPUT_DIR)
        message(FATAL_ERROR "kestrom_add_game_content(${target}): CONTENT and OUTPUT_DIR are required")
    endif()
    get_filename_component(ARG_OUTPUT_DIR "${ARG_OUTPUT_DIR}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
    set(source_dir "${ARG_OUTPUT_DIR}.sources")

    # The generator with its content modules.
    file(GLOB tool_modules CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Tools/GameContent/*.py")
    set(inputs ${tool_modules} "${PROJECT_SOURCE_DIR}/Managed/Game/Core/GameNames.cs"
        "${PROJECT_SOURCE_DIR}/Runtime/BaseClasses/ClassIDs.h")
    set(content_options "")
    foreach(folder IN LISTS ARG_CONTENT)
        get_filename_component(folder "${folder}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        list(APPEND content_options --content "${folder}")
        file(GLOB_RECURSE folder_files CONFIGURE_DEPENDS "${folder}/*")
        list(APPEND inputs ${folder_files})
    endforeach()
    set(command "${KESTROM_PYTHON3}" "${KESTROM_GAME_CONTENT_TOOL}" ${content_options}
        --names "${PROJECT_SOURCE_DIR}/Managed/Game/Core/GameNames.cs"
        --class-ids "${PROJECT_SOURCE_DIR}/Runtime/BaseClasses/ClassIDs.h")
    if(ARG_FIRST_LEVEL)
        list(APPEND command --first-level "${ARG_FIRST_LEVEL}")
    endif()
    if(ARG_PREFAB_LEVEL)
        list(APPEND command --prefab-level "${ARG_PREFAB_LEVEL}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${inputs})

    execute_process(COMMAND ${command} --output-dir "${source_dir}" --list
        RESULT_VARIABLE status OUTPUT_VARIABLE listed ERROR_VARIABLE problems)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "kestrom_add_game_content(${target}):\n${problems}")
    endif()
    string(REGEX REPLACE "\n$" "" listed "${listed}")
    string(REPLACE "\n" ";" listed "${listed}")
    set(generated "")
    set(sources "")
    set(named_files "")
    foreach(file IN LISTS listed)
        list(APPEND generated "${source_dir}/${file}")
        if(file MATCHES "\\.json$")
            list(APPEND sources "${source_dir}/${file}")
        else()
            list(APPEND named_files "${source_dir}/${file}")
        endif()
    endforeach()

    # The game's script sources tell which classes are its scripts: a change
    # there expands the content again (it lists no other files).
    file(GLOB_RECURSE game_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Managed/Game/*.cs")
    add_custom_command(
        OUTPUT ${generated}
        COMMAND ${command} --output-dir "${source_dir}"
        DEPENDS ${inputs} ${game_sources}
        COMMENT "Expanding the game content of ${target}"
        VERBATIM)
    set(managed_options "")
    if(ARG_MANAGED_DIR)
        set(managed_options MANAGED_DIR "${ARG_MANAGED_DIR}" ASSEMBLIES ${ARG_ASSEMBLIES})
    endif()
    kestrom_add_data_files(${target}
        GENERATED_SOURCES ${sources}
        DEPENDS ${named_files}
        OUTPUT_DIR "${ARG_OUTPUT_DIR}"
        ${managed_options})
endfunction()
