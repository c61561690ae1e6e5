# The every-class bundle: the engine demo's sources with one object more of
# each class the player registers that the demo does not store, each with
# its references set (every_class_sources.py writes the sources). The
# stored-field adversary draws its cases from it; its --list on this bundle
# fails when a registered class is missing.
find_program(KESTROM_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(every_class_bundle "${CMAKE_CURRENT_BINARY_DIR}/EveryClassBundle")
set(every_class_script "${CMAKE_CURRENT_SOURCE_DIR}/EveryClass/every_class_sources.py")
set(every_class_source_dir "${CMAKE_CURRENT_BINARY_DIR}/EveryClassSources")
set(every_class_generated "")
foreach(source mainData sharedassets0 sharedassets1 level0 level1)
    list(APPEND every_class_generated "${every_class_source_dir}/${source}.json")
endforeach()
add_custom_command(
    OUTPUT ${every_class_generated}
    COMMAND "${KESTROM_PYTHON3}" "${every_class_script}" --demo-dir "${CMAKE_CURRENT_SOURCE_DIR}/EngineDemo"
        --output-dir "${every_class_source_dir}"
    DEPENDS "${every_class_script}" "${CMAKE_CURRENT_SOURCE_DIR}/StoredShapes/stored_shapes.py"
        "${CMAKE_CURRENT_SOURCE_DIR}/stored_managers.py" ${engine_demo_sources} ${engine_demo_files}
    COMMENT "Writing the sources of the every-class bundle"
    VERBATIM)
set(every_class_assemblies "")
foreach(assembly DemoScripts KestromEngine Assembly-CSharp-firstpass Assembly-CSharp)
    kestrom_copy_assembly(every_class_${assembly} ASSEMBLY ${assembly} OUTPUT_DIR "${every_class_bundle}/Data/Managed")
    list(APPEND every_class_assemblies every_class_${assembly})
endforeach()
kestrom_add_data_files(every_class_bundle
    GENERATED_SOURCES ${every_class_generated}
    OUTPUT_DIR "${every_class_bundle}/Data"
    MANAGED_DIR "${every_class_bundle}/Data/Managed"
    ASSEMBLIES ${every_class_assemblies})
kestrom_copy_default_resources(every_class_bundle "${every_class_bundle}")
