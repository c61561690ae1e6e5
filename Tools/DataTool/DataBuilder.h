#pragma once
// The data tool's build: text sources in, serialized files out.
//
// A source is one JSON document that describes one serialized file:
//
//   {
//     "output": "sharedassets0.assets",     // the file written in the output
//                                           // folder (default: the source's
//                                           // name without ".json")
//     "path": "sharedassets0.assets",       // the path the player knows the
//                                           // file by (default: "output")
//     "objects": [
//       { "name": "Readme", "class": "TextAsset", "id": 1,
//         "fields": { "m_Name": "Readme", "m_Script": "Hello" } }
//     ]
//   }
//
// "class" is a registered class name; "id" is the object's local identifier
// in the file (default: one more than the largest before it); "fields" holds
// the class's serialized fields by name, as its Transfer routine reads them
// (structures as objects, containers as arrays, maps as arrays of
// {"first", "second"}, raw bytes as arrays of byte values, raw bytes and
// texts as {"file": <name>}, the contents of that file in the source's
// folder). Fields left out
// keep the class's defaults. A texture may take its pixels from a PNG file
// instead: "image": "Stone.png" (beside the source), converted to the
// format its fields name, with its mip levels rebuilt; compressed formats
// give their bytes in "image data". An object may also carry "build": a
// class's build form (DataToolClasses.h), applied after the fields through
// the class's own operations, so that derived data (a mesh's bounds, ranges
// and collision triangles) is computed, never written by hand. A reference
// is null, the name of an object of the same source, or {"file": <path>,
// "object": <name>} / {"file": <path>, "id": <local identifier>} for an
// object of another file (a file not built in the same run is named by
// identifier only).
//
// Script components (MonoBehaviour) carry their script's fields by name
// beside m_GameObject, m_Enabled, m_Script and m_Name: structures as objects
// with the engine type's field names, arrays and lists as arrays, nested
// objects as objects, references as object names. They need the scripts'
// assemblies (SetManagedFolder): the tool starts the embedded runtime, loads
// KestromEngine.dll and every assembly the sources' scripts name from that
// folder, binds the scripts and fills script components after every other
// object through the same field loop the engine reads them with; their
// constructors run, so omitted fields keep their initial values.
//
// A source whose MonoManager names "Assembly-CSharp-firstpass.dll" also gets
// a MonoScript for each script component of the kits that code adds by class
// name (the tween kit's "Tween"), listed in the manager's m_Scripts.
//
// Each object is made through the class registry, filled through the class's
// own Transfer routine (JSONReadTransfer) and written with the engine's
// write transfer through the persistent manager. Every problem is recorded
// with its source, object and field; a build with problems writes nothing,
// and files are written beside their place and renamed into it, so an
// output file is never partial.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "Runtime/Serialize/SerializeTypes.h"
#include "Tools/DataTool/JSONDocumentReader.h"

class Object;

// Starts the managed runtime on the assemblies of managedFolder and makes a
// script manager that has loaded the engine's (first, index 1 left empty)
// and the scripts' assemblies. False, with error set, when it cannot.
bool LoadManagedAssemblies(const std::string& managedFolder, const std::vector<std::string>& scriptAssemblies,
                           std::string& error);

class DataBuilder : public SourceReferenceResolver
{
public:
    DataBuilder() = default;
    ~DataBuilder() override;
    DataBuilder(const DataBuilder&) = delete;
    DataBuilder& operator=(const DataBuilder&) = delete;

    // Reads and checks one source; false (recorded) when it cannot be used.
    bool AddSourceFile(const std::string& sourcePath);
    // The same for a source held in memory; sourcePath names it in messages.
    bool AddSourceText(const std::string& sourcePath, const std::string& text);

    // Makes and writes every source's file into outputFolder. Needs the
    // persistent manager (GetPersistentManager) and the class registry.
    // False, with nothing written, when any source has a problem.
    bool Build(const std::string& outputFolder);

    const std::vector<std::string>& GetErrors() const { return m_Errors; }

    // The folder holding KestromEngine.dll and the scripts' assemblies.
    void SetManagedFolder(const std::string& folder) { m_ManagedFolder = folder; }

    bool ResolveReference(const nlohmann::json& value, int referencedClassID, int& instanceID,
                          std::string& reason) override;

private:
    struct SourceObject
    {
        std::string name;
        std::string className;
        SInt32 localIdentifier = 0;
        const nlohmann::json* fields = nullptr;
        std::string imagePath;  // pixels from a file beside the source
        const nlohmann::json* build = nullptr;  // null without a build form
        int classID = -1;
        int instanceID = 0;  // while the build runs
    };

    struct Source
    {
        std::string sourcePath;
        std::string outputName;
        std::string path;
        nlohmann::json document;
        std::vector<SourceObject> objects;
        // Positions in objects by name and by local identifier: a source of
        // a million objects is looked up a million times.
        std::unordered_map<std::string, size_t> objectByName;
        std::unordered_map<SInt32, size_t> objectByIdentifier;
    };

    // A script manager that loads the first-pass scripts gets a script for
    // each kit component added by class name (AddComponent("Tween")), unless
    // the source has one: appended to the source's objects and to the
    // manager's m_Scripts.
    static void AddKitScripts(nlohmann::json& document);
    bool ReadSourceObjects(Source& source);
    bool ReadSourceObject(Source& source, const nlohmann::json& entry, size_t index, SInt32& nextIdentifier);
    void Report(const Source& source, const std::string& problem);

    Source* FindSourceByPath(const std::string& path);
    const SourceObject* FindObject(const Source& source, const std::string& name) const;
    const SourceObject* FindObject(const Source& source, SInt32 localIdentifier) const;
    bool ResolveInFile(const nlohmann::json& value, int& instanceID, int& classID, std::string& reason);
    bool ResolveObjectOfRun(const SourceObject* object, int& instanceID, int& classID);

    bool MakeObjects();
    void FillObjects();
    void FillObject(const Source& source, SourceObject& object);
    static bool IsScriptComponent(const SourceObject& object);
    // Loads the scripts' assemblies and binds the scripts; false (recorded) when it cannot.
    bool StartScripting();
    bool LoadScriptAssemblies(const std::vector<std::string>& assemblyNames);
    bool IsMadeFromSource(int instanceID) const;
    void FillScriptComponents();
    void ApplyBuildForm(const Source& source, const SourceObject& object, Object& made);
    bool WriteFiles(const std::string& outputFolder);
    void DestroyObjects();

    std::vector<std::unique_ptr<Source>> m_Sources;
    std::vector<std::string> m_Errors;
    const Source* m_CurrentSource = nullptr;
    std::string m_ManagedFolder;
};
