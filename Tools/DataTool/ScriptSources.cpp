// The data tool's script components: the embedded runtime with the scripts'
// assemblies, the scripts bound to their classes, and the components filled
// through the engine's own field loop (MonoBehaviour's TransferJSONRead).
// Reading the classes' metadata without the runtime would repeat the rules
// of which fields are stored and how.

#include "Tools/DataTool/DataBuilder.h"

#include <algorithm>
#include <filesystem>

#include <stdlib.h>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Serialize/JSONReadTransfer.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace fs = std::filesystem;

namespace
{

const char* const kEngineAssemblyName = "KestromEngine.dll";
const char* const kFirstPassAssemblyName = "Assembly-CSharp-firstpass.dll";

// Script components of the kits (global namespace, first-pass scripts) that
// their code adds by class name, so the manager must know their scripts.
const char* const kKitScriptClasses[] = {"Tween", "SpriteAnimPump"};

bool NamesFirstPassAssembly(const nlohmann::json& object)
{
    auto fields = object.find("fields");
    if (object.value("class", "") != "MonoManager" || fields == object.end() || !fields->is_object())
        return false;
    auto names = fields->find("m_AssemblyNames");
    if (names == fields->end() || !names->is_array())
        return false;
    for (const nlohmann::json& name : *names)
    {
        if (name == kFirstPassAssemblyName)
            return true;
    }
    return false;
}

bool HasScriptFor(const nlohmann::json& objects, const char* className)
{
    for (const nlohmann::json& object : objects)
    {
        auto fields = object.find("fields");
        if (object.value("class", "") == "MonoScript" && fields != object.end() && fields->is_object() &&
            fields->value("m_ClassName", "") == className && fields->value("m_Namespace", "").empty())
            return true;
    }
    return false;
}

// One above every identifier, given or following the one before (malformed
// entries are reported when the objects are read).
long long NextFreeIdentifier(const nlohmann::json& objects)
{
    long long next = 1;
    long long largest = 0;
    for (const nlohmann::json& object : objects)
    {
        auto identifier = object.is_object() ? object.find("id") : object.end();
        long long id = identifier != object.end() && identifier->is_number_integer() ? identifier->get<long long>() : next;
        largest = std::max(largest, id);
        next = id + 1;
    }
    return largest + 1;
}

// Engine errors logged while one script component is made and filled (its
// constructor's exception, an unsupported enum): they become the object's problems.
std::vector<std::string>* s_ScriptErrors = nullptr;

void RecordScriptError(const std::string& message, const std::string&, LogType type)
{
    if (s_ScriptErrors != nullptr && (type == LogType_Error || type == LogType_Exception || type == LogType_Assert))
        s_ScriptErrors->push_back(message.substr(0, message.find('\n')));
}

class ScriptErrorCapture
{
public:
    explicit ScriptErrorCapture(std::vector<std::string>& errors)
        : m_Previous(GetLogCallback()), m_PreviousThreadSafe(IsLogCallbackThreadSafe())
    {
        s_ScriptErrors = &errors;
        SetLogCallback(&RecordScriptError, false);
    }
    ~ScriptErrorCapture()
    {
        SetLogCallback(m_Previous, m_PreviousThreadSafe);
        s_ScriptErrors = nullptr;
    }

private:
    LogEntryCallback m_Previous;
    bool m_PreviousThreadSafe;
};

} // namespace

void DataBuilder::AddKitScripts(nlohmann::json& document)
{
    auto objects = document.find("objects");
    if (objects == document.end() || !objects->is_array())
        return;
    nlohmann::json* manager = nullptr;
    for (nlohmann::json& object : *objects)
    {
        if (object.is_object() && NamesFirstPassAssembly(object))
            manager = &object;
    }
    if (manager == nullptr)
        return;
    nlohmann::json& scripts = (*manager)["fields"]["m_Scripts"];
    if (!scripts.is_array() && !scripts.is_null())
        return;  // the manager's own field error is reported when it is filled
    if (scripts.is_null())
        scripts = nlohmann::json::array();
    std::vector<nlohmann::json> added;
    long long identifier = NextFreeIdentifier(*objects);
    for (const char* className : kKitScriptClasses)
    {
        if (HasScriptFor(*objects, className))
            continue;
        std::string name = std::string(className) + " (kit MonoScript)";
        scripts.push_back(name);
        added.push_back({{"name", name},
                         {"class", "MonoScript"},
                         {"id", identifier++},
                         {"fields",
                          {{"m_Name", className},
                           {"m_ClassName", className},
                           {"m_Namespace", ""},
                           {"m_AssemblyName", kFirstPassAssemblyName}}}});
    }
    // Appended last: the manager's reference above pointed into the array.
    for (nlohmann::json& script : added)
        objects->push_back(std::move(script));
}

bool DataBuilder::StartScripting()
{
    std::vector<std::pair<const Source*, SourceObject*>> scripts;
    bool hasComponents = false;
    for (const std::unique_ptr<Source>& source : m_Sources)
    {
        for (SourceObject& object : source->objects)
        {
            hasComponents = hasComponents || IsScriptComponent(object);
            if (object.classID == ClassID(MonoScript))
                scripts.emplace_back(source.get(), &object);
        }
    }
    if (!hasComponents && scripts.empty())
        return true;

    // The engine assembly, index 1 never loaded, then each assembly the scripts name.
    std::vector<std::string> assemblyNames = {kEngineAssemblyName, std::string()};
    for (const auto& entry : scripts)
    {
        MonoScript* script = static_cast<MonoScript*>(Object::IDToPointer(entry.second->instanceID));
        const std::string& name = script->GetAssemblyName();
        std::string described = "object \"" + entry.second->name + "\" (MonoScript)";
        if (!IsSafeAssemblyFileName(name) || !IsFileCreated(AppendPathName(m_ManagedFolder, name)))
            Report(*entry.first, described + ": the assembly \"" + name + "\" is not in " + m_ManagedFolder);
        else if (std::find(assemblyNames.begin(), assemblyNames.end(), name) == assemblyNames.end())
            assemblyNames.push_back(name);
    }
    if (!m_Errors.empty() || !LoadScriptAssemblies(assemblyNames))
        return false;

    MonoManager* manager = GetMonoManagerPtr();
    for (const auto& entry : scripts)
    {
        MonoScript* script = static_cast<MonoScript*>(Object::IDToPointer(entry.second->instanceID));
        script->AwakeFromLoad(kAwakeFromCreate);
        manager->AddScript(MonoScriptPPtr::FromInstanceID(script->GetInstanceID()));
        if (script->GetClass() == nullptr)
            Report(*entry.first, "object \"" + entry.second->name + "\" (MonoScript): no class \"" +
                                     script->GetScriptFullClassName() + "\" in the assembly \"" +
                                     script->GetAssemblyName() + "\"");
    }
    return m_Errors.empty();
}

bool LoadManagedAssemblies(const std::string& managedFolder, const std::vector<std::string>& scriptAssemblies,
                           std::string& error)
{
    std::vector<std::string> assemblyNames = {kEngineAssemblyName, std::string()};
    for (const std::string& name : scriptAssemblies)
        if (std::find(assemblyNames.begin(), assemblyNames.end(), name) == assemblyNames.end())
            assemblyNames.push_back(name);
    std::string folder = fs::absolute(managedFolder).lexically_normal().string();
    if (!IsMonoInitialized() && !InitializeMono({folder}, folder))
    {
        error = managedFolder + ": the managed runtime cannot start";
        return false;
    }
    // The manager loads "Managed/<name>" from the data folder: one that names
    // the given folder so.
    char dataFolderTemplate[] = "/tmp/kestrom-data-managed-XXXXXX";
    if (mkdtemp(dataFolderTemplate) == nullptr)
    {
        error = "cannot make a temporary folder for the assemblies";
        return false;
    }
    std::error_code removal;
    fs::create_directory_symlink(folder, fs::path(dataFolderTemplate) / kManagedFolderName, removal);
    std::string previousBasePath = GetBasePath();
    SetBasePath(dataFolderTemplate);
    MonoManager* manager = static_cast<MonoManager*>(Object::Produce(ClassID(MonoManager), 0, nullptr, CreateNormal));
    manager->SetAssemblyNames(assemblyNames);
    int result = manager->ReloadAssembly(manager->GetAvailableLoadSet());
    SetBasePath(previousBasePath);
    fs::remove_all(dataFolderTemplate, removal);
    if (result != MonoManager::kEverythingLoaded)
    {
        error = managedFolder + ": the assemblies could not be loaded (" + kEngineAssemblyName +
                (result == MonoManager::kEngineAssemblyMissing ? " is missing)" : " or a script assembly)");
        return false;
    }
    return true;
}

bool DataBuilder::LoadScriptAssemblies(const std::vector<std::string>& assemblyNames)
{
    // A program that already runs scripts (the tests) keeps its manager,
    // which must have every assembly loaded. A manager this run made from a
    // source (a mainData's) is data being written, not a running one.
    MonoManager* running = GetMonoManagerPtr();
    if (running != nullptr && !IsMadeFromSource(running->GetInstanceID()))
    {
        for (const std::string& name : assemblyNames)
        {
            if (!name.empty() && running->GetAssemblyImage(running->GetAssemblyIndexByName(name)) == nullptr)
            {
                m_Errors.push_back("the running script manager has not loaded \"" + name + "\"");
                return false;
            }
        }
        return true;
    }

    std::string error;
    if (!LoadManagedAssemblies(m_ManagedFolder, std::vector<std::string>(assemblyNames.begin() + 2, assemblyNames.end()),
                               error))
    {
        m_Errors.push_back(error);
        return false;
    }
    return true;
}

bool DataBuilder::IsMadeFromSource(int instanceID) const
{
    for (const std::unique_ptr<Source>& source : m_Sources)
    {
        for (const SourceObject& object : source->objects)
        {
            if (object.instanceID == instanceID)
                return true;
        }
    }
    return false;
}

void DataBuilder::FillScriptComponents()
{
    // First every component gets its script, and with it its instance, so
    // that a field may refer to any script component of the run.
    for (const std::unique_ptr<Source>& source : m_Sources)
    {
        m_CurrentSource = source.get();
        for (SourceObject& object : source->objects)
        {
            if (!IsScriptComponent(object) || object.instanceID == 0)
                continue;
            std::vector<std::string> ignored;  // the full fill below reports them
            std::vector<std::string> logged;
            SourceObjectContext context{source->sourcePath, object.name, object.className};
            JSONDocumentReader reader(*object.fields, context, *this, ignored);
            JSONReadTransfer transfer(reader);
            PPtr<MonoScript> script;
            transfer.Transfer(script, "m_Script");
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::IDToPointer(object.instanceID));
            {
                ScriptErrorCapture capture(logged);
                behaviour->SetScript(script);
            }
            for (const std::string& message : logged)
                Report(*source, "object \"" + object.name + "\" (" + object.className + "): " + message);
        }
    }
    for (const std::unique_ptr<Source>& source : m_Sources)
    {
        m_CurrentSource = source.get();
        for (SourceObject& object : source->objects)
        {
            if (!IsScriptComponent(object) || object.instanceID == 0)
                continue;
            std::vector<std::string> logged;
            {
                ScriptErrorCapture capture(logged);
                FillObject(*source, object);
            }
            for (const std::string& message : logged)
                Report(*source, "object \"" + object.name + "\" (" + object.className + "): " + message);
        }
    }
    m_CurrentSource = nullptr;
}
