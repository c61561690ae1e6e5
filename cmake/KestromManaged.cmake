# Managed assemblies: C# compiled by mcs into the bundle's Data/Managed folder.

# kestrom_add_assembly(<name> SOURCES <files...> [REFERENCES <assembly names or paths...>]
#                      [DEPENDS <assembly targets...>] [OUTPUT_DIR <dir>] [EXE] [UNSAFE]
#                      [FLAGS <extra mcs flags...>])
# Makes <name>.dll (or .exe) with debug symbols and a target named <name> that
# other assemblies list in DEPENDS. REFERENCES that name a target built here
# are resolved to its output path. The output path is the target property
# KESTROM_ASSEMBLY.
function(kestrom_add_assembly name)
    cmake_parse_arguments(ARG "EXE;UNSAFE" "OUTPUT_DIR" "SOURCES;REFERENCES;DEPENDS;FLAGS" ${ARGN})
    if(NOT ARG_OUTPUT_DIR)
        set(ARG_OUTPUT_DIR "${KESTROM_MANAGED_DIR}")
    endif()
    set(kind library)
    set(suffix dll)
    if(ARG_EXE)
        set(kind exe)
        set(suffix exe)
    endif()
    set(output "${ARG_OUTPUT_DIR}/${name}.${suffix}")

    set(sources "")
    foreach(source IN LISTS ARG_SOURCES)
        get_filename_component(source "${source}" ABSOLUTE)
        list(APPEND sources "${source}")
    endforeach()

    set(references "")
    set(reference_files "")
    set(reference_targets "")
    foreach(reference IN LISTS ARG_REFERENCES)
        if(TARGET ${reference})
            get_target_property(path ${reference} KESTROM_ASSEMBLY)
            list(APPEND references "-r:${path}")
            list(APPEND reference_files "${path}")
            list(APPEND reference_targets ${reference})
        else()
            list(APPEND references "-r:${reference}")
        endif()
    endforeach()

    set(flags -debug -nologo -warnaserror+ -nowarn:1591 -target:${kind} ${ARG_FLAGS})
    if(ARG_UNSAFE)
        list(APPEND flags -unsafe)
    endif()

    # mcs -debug writes Mono's symbol file beside the assembly.
    add_custom_command(
        OUTPUT "${output}"
        BYPRODUCTS "${output}.mdb"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${ARG_OUTPUT_DIR}"
        COMMAND "${KESTROM_MCS}" ${flags} "-out:${output}" ${references} ${sources}
        DEPENDS ${sources} ${reference_files} ${ARG_DEPENDS}
        COMMENT "mcs ${name}.${suffix}"
        VERBATIM)
    add_custom_target(${name} ALL DEPENDS "${output}")
    set_target_properties(${name} PROPERTIES KESTROM_ASSEMBLY "${output}")
    # Target-level order as well as the file dependency, for generators that
    # cannot see another folder's custom command outputs.
    if(ARG_DEPENDS OR reference_targets)
        add_dependencies(${name} ${ARG_DEPENDS} ${reference_targets})
    endif()
endfunction()

# kestrom_copy_assembly(<name> ASSEMBLY <assembly target> OUTPUT_DIR <dir>)
# A copy of a built assembly in another folder, for a folder of scripts that
# the data tool or a player loads with the engine assembly beside them. The
# target <name> carries the copy's path as KESTROM_ASSEMBLY, so it can stand
# in a list of assemblies.
function(kestrom_copy_assembly name)
    cmake_parse_arguments(ARG "" "ASSEMBLY;OUTPUT_DIR" "" ${ARGN})
    get_target_property(source ${ARG_ASSEMBLY} KESTROM_ASSEMBLY)
    get_filename_component(file "${source}" NAME)
    set(copy "${ARG_OUTPUT_DIR}/${file}")
    add_custom_command(
        OUTPUT "${copy}"
        COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${copy}"
        DEPENDS "${source}" ${ARG_ASSEMBLY}
        COMMENT "${file} into ${ARG_OUTPUT_DIR}"
        VERBATIM)
    add_custom_target(${name} DEPENDS "${copy}")
    set_target_properties(${name} PROPERTIES KESTROM_ASSEMBLY "${copy}")
endfunction()

# kestrom_add_nunit_test(<name> SOURCES <files...> LABEL <label> [REFERENCES ...] [DEPENDS ...])
# A test assembly run by nunit-console, once under the C locale and once under a
# comma-decimal culture (de_DE), since managed text forms must not depend on
# the culture. The plain build only: the code under test is managed code
# alone, run by Mono's uninstrumented runtime, where a sanitizer has nothing
# to watch; a sanitizer build would run the same checks again.
function(kestrom_add_nunit_test name)
    cmake_parse_arguments(ARG "" "LABEL" "SOURCES;REFERENCES;DEPENDS" ${ARGN})
    if(NOT KESTROM_SANITIZE STREQUAL "")
        kestrom_add_to_label_target(${ARG_LABEL})
        return()
    endif()
    set(dir "${CMAKE_CURRENT_BINARY_DIR}/${name}")
    kestrom_add_assembly(${name} SOURCES ${ARG_SOURCES}
        REFERENCES ${ARG_REFERENCES} ${KESTROM_NUNIT_FRAMEWORK}
        DEPENDS ${ARG_DEPENDS} OUTPUT_DIR "${dir}")
    # nunit-console loads the referenced assemblies from beside the test
    # assembly; their symbol files come along so failures show file and line.
    foreach(reference IN LISTS ARG_REFERENCES)
        if(TARGET ${reference})
            get_target_property(path ${reference} KESTROM_ASSEMBLY)
            add_custom_command(TARGET ${name} POST_BUILD
                COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${path}" "${path}.mdb" "${dir}/"
                VERBATIM)
        endif()
    endforeach()
    get_target_property(assembly ${name} KESTROM_ASSEMBLY)
    kestrom_add_to_label_target(${ARG_LABEL} ${name})
    foreach(locale C de_DE)
        add_test(NAME ${name}.${locale}
            COMMAND "${KESTROM_NUNIT_CONSOLE}" -nologo -noshadow
                    "-xml=${dir}/${locale}-results.xml" "${assembly}"
            WORKING_DIRECTORY "${dir}")
        set_tests_properties(${name}.${locale} PROPERTIES
            LABELS "${ARG_LABEL}"
            ENVIRONMENT "LANG=${locale}.UTF-8;LC_ALL=${locale}.UTF-8"
            TIMEOUT 300)
    endforeach()
endfunction()
