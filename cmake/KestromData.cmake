# Serialized data files made at build time by the project's data tool
# (Tools/DataTool, kestrom-data) from JSON sources in the repository.
#
# kestrom_add_data_files(<target> SOURCES <json...> OUTPUT_DIR <dir>
#                        [GENERATED_SOURCES <json...>]
#                        [DEPENDS <files the sources name...>]
#                        [MANAGED_DIR <dir> ASSEMBLIES <assembly targets...>])
#   Builds one file per source into <dir> with a single run of the tool, so
#   the sources may refer to each other's objects. A source's file is named
#   by its "output" key, else by the source's name without ".json"; the
#   names are read here, and the build configures again when a source
#   changes. GENERATED_SOURCES are made by a rule of the same folder
#   (the game content's, KestromGameContent.cmake), after configuring: each
#   one's file is named by its name without ".json", never read here.
#   <target> is a target that is always built; make a program that
#   reads the files depend on it. Sources with script components name the
#   folder of KestromEngine.dll and the scripts' assemblies (MANAGED_DIR) and
#   the assembly targets that put them there, whose files the build then
#   depends on.
function(kestrom_add_data_files target)
    cmake_parse_arguments(ARG "" "OUTPUT_DIR;MANAGED_DIR" "SOURCES;GENERATED_SOURCES;ASSEMBLIES;DEPENDS" ${ARGN})
    if(NOT ARG_OUTPUT_DIR OR (NOT ARG_SOURCES AND NOT ARG_GENERATED_SOURCES))
        message(FATAL_ERROR "kestrom_add_data_files(${target}): SOURCES or GENERATED_SOURCES, and OUTPUT_DIR, are required")
    endif()

    # A relative folder is in the build tree.
    get_filename_component(ARG_OUTPUT_DIR "${ARG_OUTPUT_DIR}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
    set(sources "")
    set(outputs "")
    foreach(source IN LISTS ARG_SOURCES)
        get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        list(APPEND sources "${source}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
        file(READ "${source}" text)
        string(JSON output ERROR_VARIABLE missing GET "${text}" output)
        if(missing)
            get_filename_component(output "${source}" NAME)
            string(REGEX REPLACE "\\.json$" "" output "${output}")
        endif()
        list(APPEND outputs "${ARG_OUTPUT_DIR}/${output}")
    endforeach()
    foreach(source IN LISTS ARG_GENERATED_SOURCES)
        get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
        list(APPEND sources "${source}")
        get_filename_component(output "${source}" NAME)
        string(REGEX REPLACE "\\.json$" "" output "${output}")
        list(APPEND outputs "${ARG_OUTPUT_DIR}/${output}")
    endforeach()

    set(managed_options "")
    set(assembly_files "")
    # The largest sources (generated levels of tens of megabytes) make a
    # document of about a gigabyte of small blocks, and most of the tool's
    # time went to the page faults of first touching them: glibc's allocator
    # asks for transparent huge pages for its heap when told to, which takes
    # about 40% off such a run. Bytes written are the same; the address
    # build's allocator ignores it.
    set(environment GLIBC_TUNABLES=glibc.malloc.hugetlb=1)
    if(ARG_MANAGED_DIR)
        set(managed_options --managed-dir "${ARG_MANAGED_DIR}")
        # The tool then embeds the runtime, whose start-up allocations the
        # address build's leak check must be told about, as for the tests.
        if(KESTROM_SANITIZE STREQUAL "address")
            kestrom_test_environment(sanitizer_environment)
            list(APPEND environment ${sanitizer_environment})
        endif()
        foreach(assembly IN LISTS ARG_ASSEMBLIES)
            get_target_property(path ${assembly} KESTROM_ASSEMBLY)
            list(APPEND assembly_files "${path}")
        endforeach()
    endif()

    add_custom_command(
        OUTPUT ${outputs}
        COMMAND "${CMAKE_COMMAND}" -E env ${environment} $<TARGET_FILE:kestrom-data> --output-dir "${ARG_OUTPUT_DIR}" ${managed_options} ${sources}
        DEPENDS kestrom-data ${sources} ${ARG_DEPENDS} ${assembly_files} ${ARG_ASSEMBLIES}
        COMMENT "Building data files of ${target}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${outputs})
    if(ARG_ASSEMBLIES)
        add_dependencies(${target} ${ARG_ASSEMBLIES})
    endif()
endfunction()

# kestrom_add_scripted_bundle(<target> FOLDER <bundle> ASSEMBLY <name>
#                             SCRIPTS <C# files...> SOURCES <json...>)
#   A player bundle of a test's own: the scripts compiled into the assembly
#   <name> in <bundle>/Data/Managed beside a copy of the engine assembly, and
#   the sources built into <bundle>/Data with the demo's built-in resources.
#   <target> builds it all.
function(kestrom_add_scripted_bundle target)
    cmake_parse_arguments(ARG "" "FOLDER;ASSEMBLY" "SCRIPTS;SOURCES" ${ARGN})
    set(managed "${ARG_FOLDER}/Data/Managed")
    kestrom_add_assembly(${ARG_ASSEMBLY} SOURCES ${ARG_SCRIPTS} REFERENCES KestromEngine OUTPUT_DIR "${managed}")
    kestrom_copy_assembly(${target}_engine_assembly ASSEMBLY KestromEngine OUTPUT_DIR "${managed}")
    file(GLOB shaders CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Demo/Shaders/*.shader")
    kestrom_add_data_files(${target}
        SOURCES ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/Demo/DefaultResources.json
        DEPENDS ${shaders}
        OUTPUT_DIR "${ARG_FOLDER}/Data"
        MANAGED_DIR "${managed}"
        ASSEMBLIES ${ARG_ASSEMBLY} ${target}_engine_assembly)
endfunction()

# kestrom_copy_default_resources(<target> <bundle>)
#   The built-in resources of the game's bundle copied into another bundle's
#   Data folder before <target> is done: a bundle of a test's own whose
#   scenes name them, without building them again.
function(kestrom_copy_default_resources target bundle)
    set(resources "${KESTROM_BUNDLE_DIR}/Data/kestrom default resources")
    add_custom_command(
        OUTPUT "${bundle}/Data/kestrom default resources"
        COMMAND "${CMAKE_COMMAND}" -E copy "${resources}" "${bundle}/Data/"
        DEPENDS demo_default_resources "${resources}"
        COMMENT "The default resources into ${target}"
        VERBATIM)
    add_custom_target(${target}_resources ALL DEPENDS "${bundle}/Data/kestrom default resources")
    add_dependencies(${target} ${target}_resources)
endfunction()
