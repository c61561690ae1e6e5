/*
 * Loads the script assemblies listed in the manager's stored name list into the Mono runtime and
 * builds the tables through which the engine finds managed classes and methods. Waking the manager
 * registers it and, if the runtime is running, passes the available entries to ReloadAssembly.
 * That drops old wrappers, loads each file, then binds class IDs, and last fills the common
 * classes, since each stage reads what the one before it built. Names, images and indices share
 * one numbering: entry i of the name list is entry i of the image list, null when not loaded. The
 * lookups at the end read these tables and answer null or -1 for what is not there.
 */
#include "Runtime/Mono/MonoManager.h"

#include <cstring>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Export/GraphicsBindings.h"
#include "Runtime/Export/MeshBindings.h"
#include "Runtime/Export/iPhoneBindings.h"
#include "Runtime/Export/NetworkBindings.h"
#include "Runtime/Export/PhysicsBindings.h"
#include "Runtime/Mono/AssemblyImageCheck.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoRuntimeAdditions.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ManagedException.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

// Relative to the folder that PathToAbsolutePath resolves against; ManagedAssemblyPath joins it
// with an entry's name.
const char* const kManagedFolderName = "Managed";

namespace
{

// Every engine class lookup here uses this one namespace, so a managed class in a nested namespace
// is not found by its simple name.
const char* const kEngineNamespace = "KestromEngine";

// Null until SetPreloadDrain is called; ReloadAssembly then has nothing to wait for and goes
// straight on.
PreloadDrainFunction s_PreloadDrain = nullptr;

// Decides only whether a missing class is logged. In both cases its slot stays null, so code that
// uses an optional class has to test for null.
enum ClassLookup
{
    kRequired,  // logged when missing
    kOptional,  // silently null when missing
};

// One row of a lookup table: the pointer to member names the field of CommonScriptingClasses that
// receives the class found under the given name. Adding a common class takes a field there and a
// row here, with no change to the loops in SetupCommonClasses.
struct CommonClassEntry
{
    MonoClass* CommonScriptingClasses::*slot;
    const char* name;
    ClassLookup lookup;
};

// The engine assembly's classes, in lookup order.
const CommonClassEntry kEngineClasses[] = {
    {&CommonScriptingClasses::component, "Component", kRequired},
    {&CommonScriptingClasses::scriptableObject, "ScriptableObject", kRequired},
    {&CommonScriptingClasses::vector2, "Vector2", kRequired},
    {&CommonScriptingClasses::vector3, "Vector3", kRequired},
    {&CommonScriptingClasses::vector4, "Vector4", kRequired},
    {&CommonScriptingClasses::rect, "Rect", kRequired},
    {&CommonScriptingClasses::quaternion, "Quaternion", kRequired},
    {&CommonScriptingClasses::matrix4x4, "Matrix4x4", kRequired},
    {&CommonScriptingClasses::resolution, "Resolution", kRequired},
    {&CommonScriptingClasses::particle, "Particle", kRequired},
    {&CommonScriptingClasses::color, "Color", kRequired},
    {&CommonScriptingClasses::color32, "Color32", kRequired},
    {&CommonScriptingClasses::raycastHit, "RaycastHit", kOptional},
    {&CommonScriptingClasses::animationState, "AnimationState", kOptional},
    {&CommonScriptingClasses::collider, "Collider", kOptional},
    {&CommonScriptingClasses::camera, "Camera", kRequired},
    {&CommonScriptingClasses::renderTexture, "RenderTexture", kRequired},
    {&CommonScriptingClasses::layerMask, "LayerMask", kRequired},
    {&CommonScriptingClasses::serializeField, "SerializeField", kRequired},
    {&CommonScriptingClasses::waitForSeconds, "WaitForSeconds", kRequired},
    {&CommonScriptingClasses::waitForFixedUpdate, "WaitForFixedUpdate", kRequired},
    {&CommonScriptingClasses::waitForEndOfFrame, "WaitForEndOfFrame", kRequired},
    {&CommonScriptingClasses::www, "WWW", kOptional},
    {&CommonScriptingClasses::iPhoneKeyboard, "iPhoneKeyboard", kRequired},
    {&CommonScriptingClasses::mesh, "Mesh", kOptional},
    {&CommonScriptingClasses::coroutine, "Coroutine", kRequired},
    {&CommonScriptingClasses::collision, "Collision", kOptional},
    {&CommonScriptingClasses::contactPoint, "ContactPoint", kOptional},
    {&CommonScriptingClasses::controllerColliderHit, "ControllerColliderHit", kOptional},
    {&CommonScriptingClasses::event, "Event", kRequired},
    {&CommonScriptingClasses::object, "Object", kRequired},
    {&CommonScriptingClasses::hideInInspector, "HideInInspector", kRequired},
    {&CommonScriptingClasses::serializePrivateVariables, "SerializePrivateVariables", kRequired},
    {&CommonScriptingClasses::rpc, "RPC", kOptional},
    {&CommonScriptingClasses::hostData, "HostData", kOptional},
    {&CommonScriptingClasses::bitStream, "BitStream", kOptional},
    {&CommonScriptingClasses::networkPlayer, "NetworkPlayer", kOptional},
    {&CommonScriptingClasses::networkViewID, "NetworkViewID", kOptional},
    {&CommonScriptingClasses::networkMessageInfo, "NetworkMessageInfo", kOptional},
    {&CommonScriptingClasses::guiStyle, "GUIStyle", kRequired},
    {&CommonScriptingClasses::animationCurve, "AnimationCurve", kRequired},
    {&CommonScriptingClasses::boneWeight, "BoneWeight", kRequired},
    {&CommonScriptingClasses::detailPrototype, "DetailPrototype", kOptional},
    {&CommonScriptingClasses::treePrototype, "TreePrototype", kOptional},
    {&CommonScriptingClasses::treeInstance, "TreeInstance", kOptional},
    {&CommonScriptingClasses::splatPrototype, "SplatPrototype", kOptional},
    {&CommonScriptingClasses::animationEvent, "AnimationEvent", kRequired},
    {&CommonScriptingClasses::assetBundleRequest, "AssetBundleRequest", kRequired},
    {&CommonScriptingClasses::assetBundleCreateRequest, "AssetBundleCreateRequest", kRequired},
    {&CommonScriptingClasses::asyncOperation, "AsyncOperation", kRequired},
    {&CommonScriptingClasses::cacheIndex, "CacheIndex", kRequired},
    {&CommonScriptingClasses::cachedFile, "CachedFile", kOptional},
    {&CommonScriptingClasses::keyframe, "Keyframe", kRequired},
    {&CommonScriptingClasses::idList, "IDList", kRequired},
    {&CommonScriptingClasses::proceduralPropertyDescription, "ProceduralPropertyDescription", kOptional},
};

// The core library's classes in namespace "System".
const CommonClassEntry kSystemClasses[] = {
    {&CommonScriptingClasses::systemUInt16, "UInt16", kRequired},
    {&CommonScriptingClasses::systemUInt32, "UInt32", kRequired},
    {&CommonScriptingClasses::systemInt16, "Int16", kRequired},
    {&CommonScriptingClasses::systemInt32, "Int32", kRequired},
    {&CommonScriptingClasses::systemByte, "Byte", kRequired},
    {&CommonScriptingClasses::systemString, "String", kRequired},
    {&CommonScriptingClasses::systemSingle, "Single", kRequired},
    {&CommonScriptingClasses::systemDouble, "Double", kRequired},
};

// Decides where a method is looked for as well as whether its absence is logged, unlike
// ClassLookup, which changes the logging alone.
enum MethodLookup
{
    kRequiredMethod,  // in the engine assembly, logged when missing
    kSilentMethod,    // in any loaded image, silently null
};

// The counterpart of CommonClassEntry for methods. A method is found by class and method name
// only, with no parameter list, so an overloaded name could not be told apart here.
struct CommonMethodEntry
{
    MonoMethod* CommonScriptingClasses::*slot;
    const char* className;
    const char* methodName;
    MethodLookup lookup;
};

// The silent entries search the distinct images in list order, so their classes may live in an
// assembly other than the engine's. The required ones must be in the engine image itself.
const CommonMethodEntry kCommonMethods[] = {
    {&CommonScriptingClasses::invokeMember, "SetupCoroutine", "InvokeMember", kRequiredMethod},
    {&CommonScriptingClasses::invokeStatic, "SetupCoroutine", "InvokeStatic", kRequiredMethod},
    {&CommonScriptingClasses::guardedMoveNext, "ScriptSteps", "MoveNext", kRequiredMethod},
    {&CommonScriptingClasses::guardedCurrent, "ScriptSteps", "Current", kRequiredMethod},
    {&CommonScriptingClasses::getRequiredComponents, "AttributeHelperEngine", "GetRequiredComponents", kRequiredMethod},
    {&CommonScriptingClasses::checkIsEditorScript, "AttributeHelperEngine", "CheckIsEditorScript", kRequiredMethod},
    {&CommonScriptingClasses::extractStackTrace, "StackTraceUtility", "ExtractStackTrace", kRequiredMethod},
    {&CommonScriptingClasses::extractStringFromExceptionInternal, "StackTraceUtility",
     "ExtractStringFromExceptionInternal", kRequiredMethod},
    {&CommonScriptingClasses::postprocessStacktrace, "StackTraceUtility", "PostprocessStacktrace", kRequiredMethod},
    {&CommonScriptingClasses::beginGUI, "GUIUtility", "BeginGUI", kSilentMethod},
    {&CommonScriptingClasses::endGUI, "GUIUtility", "EndGUI", kSilentMethod},
    {&CommonScriptingClasses::beginWindows, "GUI", "BeginWindows", kSilentMethod},
    {&CommonScriptingClasses::beginTabControlSearch, "GUIUtility", "BeginTabControlSearch", kSilentMethod},
    {&CommonScriptingClasses::endTabControlSearch, "GUIUtility", "EndTabControlSearch", kSilentMethod},
    {&CommonScriptingClasses::getKeyboardControl, "GUIUtility", "Internal_GetKeyboardControl", kRequiredMethod},
    {&CommonScriptingClasses::setKeyboardControl, "GUIUtility", "Internal_SetKeyboardControl", kRequiredMethod},
    {&CommonScriptingClasses::endWindows, "GUI", "EndWindows", kSilentMethod},
    {&CommonScriptingClasses::cullAllTerrains, "Terrain", "CullAllTerrains", kSilentMethod},
    {&CommonScriptingClasses::cullAllTerrainsShadowCaster, "Terrain", "CullAllTerrainsShadowCaster", kSilentMethod},
    {&CommonScriptingClasses::callLogCallback, "Application", "CallLogCallback", kRequiredMethod},
};

// Gives a relative path, such as "Managed/Game.dll" for "Game.dll"; callers make it absolute
// before touching the file.
std::string ManagedAssemblyPath(const std::string& name)
{
    return AppendPathName(kManagedFolderName, name);
}

// Reads the whole file, checks its bytes, opens them as an image and loads an assembly from that
// image. Null means failure at any of these steps. An absent or unreadable file is not logged
// here; LoadAssemblies records the entry and ReloadAssembly reports it.
MonoImage* LoadAssemblyImage(const std::string& path)
{
    std::string absolutePath = PathToAbsolutePath(path);
    std::string data;
    if (!IsFileCreated(absolutePath) || !ReadStringFromFile(&data, absolutePath))
        return nullptr;
    // The check runs on the raw bytes before the runtime parses them; a non-empty answer is the
    // reason for refusing the file.
    const std::string problem = CheckAssemblyImage(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    if (!problem.empty())
    {
        PrintfConsole("Failed loading assembly %s: %s\n", path.c_str(), problem.c_str());
        return nullptr;
    }
    // Named by its path, the image finds its symbol file beside it, which
    // gives stack traces their files and lines.
    MonoImageOpenStatus status = MONO_IMAGE_OK;
    // The first true asks the runtime to copy the bytes. It is needed because data is a local
    // string that is gone when this function returns, while the image lives on.
    MonoImage* image = mono_image_open_from_data_with_name(&data[0], static_cast<uint32_t>(data.size()), true,
                                                           &status, false, absolutePath.c_str());
    if (image == nullptr || status != MONO_IMAGE_OK)
    {
        PrintfConsole("Failed loading assembly %s\n", path.c_str());
        return nullptr;
    }
    // Uses the same absolute path as the image, so the assembly is known by the place its file
    // came from.
    MonoAssembly* assembly = mono_assembly_load_from_full(image, absolutePath.c_str(), &status, false);
    // The assembly holds its own reference now.
    mono_image_close(image);
    // The image reference was given up above, on success and failure alike, so this return has
    // nothing of its own left to close.
    if (assembly == nullptr || status != MONO_IMAGE_OK)
    {
        PrintfConsole("Failed loading assembly '%s'\n", path.c_str());
        return nullptr;
    }
    return mono_assembly_get_image(assembly);
}

// An entry of m_AssemblyNames loaded from the "Managed" folder, or null
// (refused or failed).
MonoImage* LoadListedAssembly(const std::string& name)
{
    // The name comes from stored data and is joined to a folder path, so it is checked before any
    // path is built from it. The null result makes LoadAssemblies count the entry as failed.
    if (!IsSafeAssemblyFileName(name))
    {
        ErrorString("Refusing to load the assembly \"" + name + "\": not a plain file name in the \"" +
                    kManagedFolderName + "\" folder");
        return nullptr;
    }
    return LoadAssemblyImage(ManagedAssemblyPath(name));
}

// Adapts IsPlatformAssemblyPath to the C callback signature, with mono_bool as its result, that
// the runtime's core-CLR hook takes.
mono_bool IsPlatformAssemblyImage(const char* path)
{
    return IsPlatformAssemblyPath(path);
}

void LogMissingClass(const char* name)
{
    ErrorString(FormatString("Mono Class %s couldn't be found! This might lead to random crashes later on!", name));
}

} // namespace

// Accepts a single path component only. "Game.dll" and "a..b" pass; "../Game.dll" and
// "sub\Game.dll" fail on their separators. A zero character is refused because c_str() would end
// the path there, so the file opened would differ from the name checked.
bool IsSafeAssemblyFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// The function must return true once the loading thread is out of script code; false makes
// ReloadAssembly give up before it changes anything. Passing null removes it.
void SetPreloadDrain(PreloadDrainFunction drain)
{
    s_PreloadDrain = drain;
}

// ---- Construction and the stored form ---------------------------------------------------

MonoManager::MonoManager(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode)
{
    // Sets every slot to null, so a class or method asked for before the assemblies are loaded
    // reads as missing and not as a stray pointer.
    ClearCommonClasses();
    // One made on the loading thread registers when it wakes, on the main thread.
    if (mode != CreateFromLoadingThread)
    {
        // Makes this the manager that GetMonoManagerPtr returns. The class table is emptied with
        // it, since this manager has bound no classes yet.
        SetManagerPtrInContext(ManagerContext::kMonoManager, this);
        SetScriptingClassTable(nullptr, nullptr, 0);
    }
}

MonoManager::~MonoManager()
{
    // Only the registered manager undoes the shared state. Another instance that was never
    // registered, or was replaced, must not clear tables that now belong to its successor.
    if (GetManagerPtrFromContext(ManagerContext::kMonoManager) == this)
    {
        // The registered table points into this object's own vectors, so it has to be withdrawn
        // before they are destroyed.
        SetScriptingClassTable(nullptr, nullptr, 0);
        SetupWrapperFieldOffsets(nullptr);
        KeepStackTraceMethods(nullptr);
    }
    SetLogPreprocessCallback(nullptr);
}

template<class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER(m_Scripts);
    TRANSFER(m_AssemblyNames);
    // The name index is not stored; it is derived from m_AssemblyNames and has to be rebuilt as
    // soon as a read has replaced the list.
    if constexpr (TransferFunction::IsReading())
        IndexAssemblyNames();
}

// Replaces the list and its index together. Images already loaded are not touched, so they match
// the new numbering only after the next ReloadAssembly.
void MonoManager::SetAssemblyNames(const std::vector<std::string>& names)
{
    m_AssemblyNames = names;
    IndexAssemblyNames();
}

// emplace does not overwrite, so a repeated name keeps its first index: for the list A, B, A the
// map holds A as 0 and B as 1. Call it after every change of m_AssemblyNames.
void MonoManager::IndexAssemblyNames()
{
    m_FirstIndexOfName.clear();
    m_FirstIndexOfName.reserve(m_AssemblyNames.size());
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
        m_FirstIndexOfName.emplace(m_AssemblyNames[i], static_cast<int>(i));
}

IMPLEMENT_OBJECT_SERIALIZE(MonoManager)

// ---- Loading the assemblies --------------------------------------------------------------

void MonoManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Covers a manager built on the loading thread, whose constructor skipped this. It comes
    // before the reload so that code run during loading can already find the manager.
    SetManagerPtrInContext(ManagerContext::kMonoManager, this);
    // Programs that only read or write stored files (the data tool) never
    // start the runtime.
    if (IsMonoInitialized())
        ReloadAssembly(GetAvailableLoadSet());
}

// Gives one bit per listed name, set for the entries worth trying. Script assemblies whose file is
// absent are left out quietly and so are not reported as failures.
DynamicBitset MonoManager::GetAvailableLoadSet() const
{
    DynamicBitset loadSet;
    loadSet.assign(m_AssemblyNames.size(), false);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        // The engine assembly is set without looking for its file: if it is absent, loading fails
        // and is reported, where a cleared bit would hide the cause.
        if (i == kEngineAssembly)
            loadSet.set(i);
        else if (i != kNeverLoadedAssembly)
            // An unsafe name is never looked up: it joins the set to be refused out loud.
            loadSet.set(i, !IsSafeAssemblyFileName(m_AssemblyNames[i]) ||
                               IsFileCreated(PathToAbsolutePath(ManagedAssemblyPath(m_AssemblyNames[i]))));
    }
    return loadSet;
}

// Replaces the loaded images and rebuilds everything derived from them. A failed script assembly
// is reported but the rest is still set up; a missing engine assembly empties all tables. The
// result tells the three cases apart.
int MonoManager::ReloadAssembly(const DynamicBitset& loadSet)
{
    if (!IsMonoInitialized())
    {
        ErrorString("Assemblies can not be loaded before the runtime is started");
        return kEngineAssemblyMissing;
    }
    // Runs before any state is changed, so returning here leaves the images, class tables and
    // wrappers of the previous load in use.
    if (s_PreloadDrain != nullptr && !s_PreloadDrain())
    {
        ErrorString("Script assemblies are not loaded while the loading thread is still inside script code; the "
                    "assemblies loaded before stay.");
        return kFailedLoadingScriptAssemblies;
    }
    // Only a report: the call carries on and replaces the images all the same.
    if (!m_AssemblyImages.empty())
        ErrorString("Reload Assembly may not be called multiple times in the player");

    // Engine objects drop their cached managed objects first, as those belong to the classes bound
    // before this reload.
    ReleaseManagedWrappers();
    // Core-CLR security stays off: the callback only answers if it is ever asked.
    mono_security_set_core_clr_platform_callback(&IsPlatformAssemblyImage);
    SetSocketSecurityEnabled(false);
    // Holds list indices, not names, and only the first entry of a repeated name, so each broken
    // file is reported once below.
    const std::vector<size_t> failed = LoadAssemblies(loadSet);

    int result = kEverythingLoaded;
    for (size_t i : failed)
    {
        LogAssertMessageString("Loading script assembly \"" + ManagedAssemblyPath(m_AssemblyNames[i]) + "\" failed!", 0,
                               __FILE__, __LINE__, kLogModeScriptLoadFailed, GetInstanceID());
        result = kFailedLoadingScriptAssemblies;
    }
    // Runs once the wrappers are released and the assemblies read, so what the release left
    // unreferenced can be collected before new classes are bound.
    CollectManagedHeap();

    MonoImage* engineImage = GetEngineImage();
    if (engineImage == nullptr)
    {
        // Without engine classes no script class is usable, so even the images that did load are
        // dropped from the list. Its size is kept, so indices still line up with the names.
        m_AssemblyImages.assign(m_AssemblyImages.size(), nullptr);
        IndexAssemblyImages();
        // A null image still builds and registers tables of the full size, with null in every
        // entry, so no class from an earlier load can be reached.
        RebuildClassIDToScriptingClass(nullptr);
        ClearCommonClasses();
        KeepStackTraceMethods(nullptr);
        return kEngineAssemblyMissing;
    }
    // Has to precede SetupCommonClasses, which takes monoBehaviour from this table, and the steps
    // after that read the common classes.
    RebuildClassIDToScriptingClass(engineImage);
    SetupCommonClasses();
    KeepStackTraceMethods(&m_CommonClasses);
    CreateGlobalGUIIDList(m_CommonClasses.idList);
    // Scripts and their components are expected to be created after the assemblies are loaded.
    // Finding some here is logged but does not change the result.
    if (Object::FindObjectsOfType(ClassID(MonoBehaviour), nullptr) != 0)
        ErrorString("Object::FindAllDerivedObjects (ClassID(MonoBehaviour), NULL) != 0");
    if (Object::FindObjectsOfType(ClassID(MonoScript), nullptr) != 0)
        ErrorString("Object::FindAllDerivedObjects (ClassID(MonoScript), NULL) != 0");
    return result;
}

// Clears the cached managed object of every engine object found, whatever its class. The engine
// objects themselves stay.
void MonoManager::ReleaseManagedWrappers()
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(ClassID(Object), &objects);
    for (Object* object : objects)
        object->SetCachedScriptingObject(nullptr);
}

// Fills m_AssemblyImages in step with the names and returns the indices that failed. If the list
// A, B, A is fully set and A cannot be loaded, the images are null, B, null and the result holds
// only index 0.
std::vector<size_t> MonoManager::LoadAssemblies(const DynamicBitset& loadSet)
{
    m_AssemblyImages.assign(m_AssemblyNames.size(), nullptr);
    // A name listed again shares the image (or the failure) of its first
    // loaded entry: each file is read once, and a failure reported once.
    std::unordered_map<std::string, MonoImage*> loaded;
    std::vector<size_t> failed;
    size_t repeats = 0;
    const std::string* firstRepeat = nullptr;
    // The set may be shorter than the name list; entries beyond its end are treated as not asked
    // for and stay null.
    for (size_t i = 0; i < m_AssemblyNames.size() && i < loadSet.size(); ++i)
    {
        if (!loadSet.test(i))
            continue;
        const std::string& name = m_AssemblyNames[i];
        auto earlier = loaded.find(name);
        if (earlier != loaded.end())
        {
            m_AssemblyImages[i] = earlier->second;
            // Keeps the first repeated name for the single warning below while counting all
            // repeats. The pointer stays good because m_AssemblyNames is not changed in this loop.
            if (repeats++ == 0)
                firstRepeat = &name;
            continue;
        }
        MonoImage* image = LoadListedAssembly(name);
        // Failures are remembered too, as null, so a later entry of the same name does not try the
        // file again.
        loaded.emplace(name, image);
        m_AssemblyImages[i] = image;
        if (image == nullptr)
            failed.push_back(i);
    }
    if (firstRepeat != nullptr)
        WarningString(FormatString("The assembly list names \"%s\" more than once (%zu repeated entries); each assembly "
                                   "is loaded once",
                                   firstRepeat->c_str(), repeats));
    IndexAssemblyImages();
    return failed;
}

// Must follow every change of m_AssemblyImages. For images X, null, X, Y it maps X to 0 and Y to 3
// and lists X, Y as distinct, so searches visit each image once and in list order.
void MonoManager::IndexAssemblyImages()
{
    m_FirstIndexOfImage.clear();
    m_DistinctImages.clear();
    for (size_t i = 0; i < m_AssemblyImages.size(); ++i)
    {
        MonoImage* image = m_AssemblyImages[i];
        if (image != nullptr && m_FirstIndexOfImage.emplace(image, static_cast<int>(i)).second)
            m_DistinctImages.push_back(image);
    }
}

// Binds each engine class ID to a managed class and its vtable, using the ID itself as the index.
// IDs that no engine class uses stay null.
void MonoManager::RebuildClassIDToScriptingClass(MonoImage* engineImage)
{
    std::vector<int> classIDs;
    Object::FindAllDerivedClasses(ClassID(Object), classIDs, false);
    int largest = 0;
    for (int classID : classIDs)
        largest = std::max(largest, classID);
    // The largest ID must itself be a valid index, hence the extra slot: a largest ID of 5 needs
    // six entries.
    m_ClassIDToClass.assign(largest + 1, nullptr);
    m_ClassIDToVTable.assign(largest + 1, nullptr);
    // Hands out raw pointers into the two vectors. The loop below fills the entries in place, and
    // the vectors must not be resized without registering them again. Doing it before the early
    // return also replaces pointers that the assign calls above may have made stale.
    SetScriptingClassTable(m_ClassIDToClass.data(), m_ClassIDToVTable.data(), m_ClassIDToClass.size());

    MonoClass* objectClass = engineImage != nullptr ? mono_class_from_name(engineImage, kEngineNamespace, "Object") : nullptr;
    SetupWrapperFieldOffsets(objectClass);
    if (objectClass == nullptr)
        return;
    for (int classID : classIDs)
    {
        // The nearest class up the engine's hierarchy with a managed class of its name.
        MonoClass* bound = nullptr;
        // Starts at the class itself, so an exact match wins. An engine class without a managed
        // counterpart gets that of its closest ancestor, and scripts see it as that type.
        for (int current = classID; current != -1 && bound == nullptr; current = Object::GetSuperClassID(current))
        {
            MonoClass* klass = mono_class_from_name(engineImage, kEngineNamespace, Object::ClassIDToString(current).c_str());
            // A managed class that merely shares the name but does not derive from the managed
            // Object is passed over, and the walk goes on. Object itself passes, since the runtime
            // counts a class as a subclass of itself.
            if (klass != nullptr && mono_class_is_subclass_of(klass, objectClass, false))
                bound = klass;
            // Tested after the lookup, so Object still gets its turn as the last candidate.
            if (current == ClassID(Object))
                break;
        }
        m_ClassIDToClass[classID] = bound;
        // The vtable belongs to the current domain, so these entries hold only for objects created
        // in it.
        m_ClassIDToVTable[classID] = bound != nullptr ? mono_class_vtable(mono_domain_get(), bound) : nullptr;
    }
}

// Zeroing the bytes is valid only while CommonScriptingClasses holds nothing but plain pointers; a
// member with a constructor would be overwritten.
void MonoManager::ClearCommonClasses()
{
    std::memset(&m_CommonClasses, 0, sizeof(m_CommonClasses));
}

// Starts from empty slots, so nothing from an earlier load survives a failed lookup. The layout
// checks come after the lookups because they read the slots filled here.
void MonoManager::SetupCommonClasses()
{
    ClearCommonClasses();
    // Taken from the class ID table and not by name, so it is the same class that the engine binds
    // to its MonoBehaviour objects.
    m_CommonClasses.monoBehaviour = GetClassForClassID(ClassID(MonoBehaviour));
    for (const CommonClassEntry& entry : kEngineClasses)
        m_CommonClasses.*entry.slot = GetKestromEngineClass(entry.name, entry.lookup == kOptional);

    // This and the System classes come from the core library, which the runtime loads itself, so
    // they do not depend on the assembly list.
    m_CommonClasses.enumClass = mono_get_enum_class();
    m_CommonClasses.iEnumerator = mono_class_from_name(mono_get_corlib(), "System.Collections", "IEnumerator");
    for (const CommonClassEntry& entry : kSystemClasses)
    {
        m_CommonClasses.*entry.slot = mono_class_from_name(mono_get_corlib(), "System", entry.name);
        if (m_CommonClasses.*entry.slot == nullptr)
            LogMissingClass(entry.name);
    }

    for (const CommonMethodEntry& entry : kCommonMethods)
    {
        if (entry.lookup == kRequiredMethod)
            m_CommonClasses.*entry.slot = GetKestromEngineMethod(entry.className, entry.methodName);
        else
            m_CommonClasses.*entry.slot =
                FindMethodByName(FindClassInAllImages(kEngineNamespace, entry.className), entry.methodName);
    }
    // The physics calls write these managed forms in place.
    CheckPhysicsScriptLayouts(m_CommonClasses);
    // Network views hand scripts a message info in place and a stream over their packer.
    CheckNetworkScriptLayouts(m_CommonClasses);
    // Mesh.CombineMeshes reads the managed combine records in place.
    CheckMeshScriptLayouts(m_CommonClasses);
    // Graphics.DrawTexture reads its argument record in place.
    CheckGraphicsScriptLayout(m_CommonClasses);
    // A script keyboard's constructor reads its argument record in place.
    CheckKeyboardScriptLayout(m_CommonClasses.iPhoneKeyboard);
    // These two run managed code, so they come last, when the classes and methods are in place.
    PassProjectFolderToStackTraces();
    RouteClassLibraryConsoleToLog();
}

// The class library's console writes through the engine's console from now on.
void MonoManager::RouteClassLibraryConsoleToLog()
{
    MonoMethod* init = GetKestromEngineMethod("ClassLibraryInitializer", "Init");
    // GetKestromEngineMethod has already logged the missing method, so loading simply goes on
    // without the redirection.
    if (init == nullptr)
        return;
    MonoObject* exception = nullptr;
    // With somewhere to store it, an exception thrown by the managed method comes back here as an
    // object and does not propagate; it is logged and loading continues.
    mono_runtime_invoke(init, nullptr, nullptr, &exception);
    if (exception != nullptr)
        LogManagedException(exception, 0, "");
}

void MonoManager::PassProjectFolderToStackTraces()
{
    MonoMethod* setProjectFolder = GetKestromEngineMethod("StackTraceUtility", "SetProjectFolder");
    if (setProjectFolder == nullptr)
        return;
    std::string folder = GetDataPath();
    // The folder is passed with a closing slash, so "/game/data" becomes "/game/data/". An empty
    // path stays empty, as a lone slash would name the root.
    if (!folder.empty())
        folder += '/';
    // The runtime takes an array with one pointer per parameter; for a reference type such as a
    // string that is the object itself.
    void* arguments[] = {CreateMonoString(folder)};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(setProjectFolder, nullptr, arguments, &exception);
    if (exception != nullptr)
        LogManagedException(exception, 0, "");
}

// ---- Lookups -------------------------------------------------------------------------------

MonoImage* MonoManager::GetAssemblyImage(int index) const
{
    // The sign is tested first, because a negative index cast to size_t would become a huge
    // number. An index of -1 from the lookups below may therefore be passed straight in.
    if (index < 0 || static_cast<size_t>(index) >= m_AssemblyImages.size())
        return nullptr;
    return m_AssemblyImages[index];
}

// The name is tried first as an entry of the assembly list, spelled exactly as it is there, and
// otherwise as an assembly the runtime has already loaded. It never loads one.
MonoClass* MonoManager::GetMonoClass(const char* className, const char* nameSpace, const char* assemblyName) const
{
    MonoImage* image = nullptr;
    int index = GetAssemblyIndexByName(assemblyName);
    // A listed name is settled here: if its image is null, the result is null and the runtime's
    // own assemblies are not searched.
    if (index != -1)
    {
        image = GetAssemblyImage(index);
    }
    else
    {
        MonoAssemblyName* name = mono_assembly_name_new(assemblyName);
        MonoAssembly* assembly = name != nullptr ? mono_assembly_loaded(name) : nullptr;
        // The name object is needed only for the search and is freed whether or not an assembly
        // was found.
        if (name != nullptr)
            mono_assembly_name_free(name);
        image = assembly != nullptr ? mono_assembly_get_image(assembly) : nullptr;
    }
    return image != nullptr ? mono_class_from_name(image, nameSpace, className) : nullptr;
}

namespace
{

// A listed script that no scene has used yet is still in its file: it is
// read on the way, else a class a level never placed could not be found.
template <class Matches>
MonoScript* FindScript(const std::set<MonoScriptPPtr>& scripts, Matches matches)
{
    for (const MonoScriptPPtr& reference : scripts)
    {
        // A reference that does not lead to a MonoScript gives null and is skipped, so one broken
        // entry does not end the search.
        MonoScript* script = dynamic_instanceID_cast<MonoScript>(reference.GetInstanceID());
        if (script != nullptr && matches(*script))
            return script;
    }
    return nullptr;
}

} // namespace

MonoScript* MonoManager::FindScriptByClass(MonoClass* klass) const
{
    // Without this test, a null class would match the first script whose own GetClass() is null.
    if (klass == nullptr)
        return nullptr;
    return FindScript(m_Scripts, [klass](const MonoScript& script) { return script.GetClass() == klass; });
}

// Compares the class name alone, so of several scripts with the same name in different namespaces
// or assemblies the first in the set's order is returned.
MonoScript* MonoManager::FindScriptByClassName(const std::string& className) const
{
    return FindScript(m_Scripts,
                      [&className](const MonoScript& script) { return script.GetScriptClassName() == className; });
}

// Gives the first index when several entries share the image. Null images are not indexed, so null
// gives -1.
int MonoManager::GetAssemblyIndex(MonoImage* image) const
{
    auto found = m_FirstIndexOfImage.find(image);
    return found != m_FirstIndexOfImage.end() ? found->second : -1;
}

int MonoManager::GetAssemblyIndexByName(const std::string& name) const
{
    auto found = m_FirstIndexOfName.find(name);
    return found != m_FirstIndexOfName.end() ? found->second : -1;
}

// The first image in list order that has the class wins, so the order of the assembly list settles
// a name that occurs in more than one.
MonoClass* MonoManager::FindClassInAllImages(const char* nameSpace, const char* name) const
{
    for (MonoImage* image : m_DistinctImages)
    {
        if (MonoClass* klass = mono_class_from_name(image, nameSpace, name))
            return klass;
    }
    return nullptr;
}

// Also null while no engine image is loaded; unless optional is set, each such call logs the class
// as missing.
MonoClass* MonoManager::GetKestromEngineClass(const char* name, bool optional) const
{
    MonoImage* engineImage = GetEngineImage();
    MonoClass* klass = engineImage != nullptr ? mono_class_from_name(engineImage, kEngineNamespace, name) : nullptr;
    if (klass == nullptr && !optional)
        LogMissingClass(name);
    return klass;
}

// Logs one message whether the image, the class or the method is missing, so callers need only
// test for null.
MonoMethod* MonoManager::GetKestromEngineMethod(const char* className, const char* methodName) const
{
    MonoImage* engineImage = GetEngineImage();
    MonoClass* klass = engineImage != nullptr ? mono_class_from_name(engineImage, kEngineNamespace, className) : nullptr;
    MonoMethod* method = FindMethodByName(klass, methodName);
    if (method == nullptr)
        ErrorString(FormatString("Mono Class %s and method %s couldn't be found! This might lead to random crashes later on!",
                                 className, methodName));
    return method;
}

// IDs outside the table, including every ID before the first load, give null, as do IDs with no
// managed class.
MonoClass* MonoManager::GetClassForClassID(int classID) const
{
    if (classID < 0 || static_cast<size_t>(classID) >= m_ClassIDToClass.size())
        return nullptr;
    return m_ClassIDToClass[classID];
}

// For callers that need the manager: its absence is logged, but null is still returned and has to
// be handled.
MonoManager* GetMonoManager()
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        ErrorString("The script manager (MonoManager) is missing");
    return manager;
}

// The quiet form, for callers to whom a missing manager is normal. The cast is unchecked and
// relies on only a MonoManager being registered in this slot.
MonoManager* GetMonoManagerPtr()
{
    return static_cast<MonoManager*>(GetManagerPtrFromContext(ManagerContext::kMonoManager));
}
