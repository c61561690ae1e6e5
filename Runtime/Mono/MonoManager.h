#pragma once
// MonoManager: the global manager (class 116, manager-context index 5) that
// owns the player's managed assemblies. Loaded from "mainData", it loads the
// assemblies its m_AssemblyNames lists from the data folder's "Managed"
// folder, binds every engine class ID to the managed class of the same name
// (or of its nearest base that has one) and looks up the managed classes and
// methods the rest of the scripting host calls.

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/BaseClasses/DynamicBitset.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class MonoScript;

// Script assets belong to the script component layer; the manager keeps
// them by reference only and never follows one, so this stand-in gives the
// references their class and stored type name.
struct MonoScriptReferenceClass
{
    static int GetClassIDStatic() { return ClassID(MonoScript); }
    static const char* GetClassStringStatic() { return "MonoScript"; }
};
typedef PPtr<MonoScriptReferenceClass> MonoScriptPPtr;

// The managed classes and methods the engine needs from its own assembly and
// the core library. Null while no engine assembly is loaded, or where the
// assembly lacks one.
struct CommonScriptingClasses
{
    MonoClass* monoBehaviour;
    MonoClass* component;
    MonoClass* scriptableObject;
    MonoClass* vector2;
    MonoClass* vector3;
    MonoClass* vector4;
    MonoClass* rect;
    MonoClass* quaternion;
    MonoClass* matrix4x4;
    MonoClass* resolution;
    MonoClass* particle;
    MonoClass* color;
    MonoClass* color32;
    MonoClass* raycastHit;
    MonoClass* animationState;
    MonoClass* collider;
    MonoClass* camera;
    MonoClass* renderTexture;
    MonoClass* layerMask;
    MonoClass* serializeField;

    MonoClass* enumClass;
    MonoClass* iEnumerator;
    MonoClass* systemUInt16;
    MonoClass* systemUInt32;
    MonoClass* systemInt16;
    MonoClass* systemInt32;
    MonoClass* systemByte;
    MonoClass* systemString;
    MonoClass* systemSingle;
    MonoClass* systemDouble;

    MonoClass* waitForSeconds;
    MonoClass* waitForFixedUpdate;
    MonoClass* waitForEndOfFrame;
    MonoClass* www;
    MonoClass* iPhoneKeyboard;
    MonoClass* mesh;
    MonoClass* coroutine;
    MonoClass* collision;
    MonoClass* contactPoint;
    MonoClass* controllerColliderHit;
    MonoClass* event;
    MonoClass* object;
    MonoClass* hideInInspector;
    MonoClass* serializePrivateVariables;
    MonoClass* rpc;
    MonoClass* hostData;
    MonoClass* bitStream;
    MonoClass* networkPlayer;
    MonoClass* networkViewID;
    MonoClass* networkMessageInfo;
    MonoClass* guiStyle;
    MonoClass* animationCurve;
    MonoClass* boneWeight;
    MonoClass* detailPrototype;
    MonoClass* treePrototype;
    MonoClass* treeInstance;
    MonoClass* splatPrototype;
    MonoClass* animationEvent;
    MonoClass* assetBundleRequest;
    MonoClass* assetBundleCreateRequest;
    MonoClass* asyncOperation;
    MonoClass* cacheIndex;
    MonoClass* cachedFile;
    MonoClass* keyframe;
    MonoClass* idList;
    MonoClass* proceduralPropertyDescription;

    MonoMethod* invokeMember;
    MonoMethod* invokeStatic;
    // A coroutine's step and its current value, called so that an abort of the main thread is taken back (ScriptSteps).
    MonoMethod* guardedMoveNext;
    MonoMethod* guardedCurrent;
    MonoMethod* getRequiredComponents;
    MonoMethod* checkIsEditorScript;
    MonoMethod* extractStackTrace;
    MonoMethod* extractStringFromExceptionInternal;
    MonoMethod* postprocessStacktrace;
    MonoMethod* beginGUI;
    MonoMethod* endGUI;
    MonoMethod* beginWindows;
    MonoMethod* beginTabControlSearch;
    MonoMethod* endTabControlSearch;
    MonoMethod* getKeyboardControl;
    MonoMethod* setKeyboardControl;
    MonoMethod* endWindows;
    MonoMethod* cullAllTerrains;
    MonoMethod* cullAllTerrainsShadowCaster;
    MonoMethod* callLogCallback;
};

class MonoManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(MonoManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()

public:
    enum AssemblyLoadResult
    {
        kEverythingLoaded = 0,
        kFailedLoadingScriptAssemblies = 1,
        kEngineAssemblyMissing = 2,
    };
    // Index of the engine assembly; index 1 names an assembly the player never loads.
    enum { kEngineAssembly = 0, kNeverLoadedAssembly = 1 };

    MonoManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // Loads the assemblies of the load set (GetAvailableLoadSet).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The engine assembly, and every script assembly from index 2 on whose
    // file exists in the data folder's "Managed" folder.
    DynamicBitset GetAvailableLoadSet() const;
    // An AssemblyLoadResult. Meant to run once per process; a second call is
    // reported and goes on.
    int ReloadAssembly(const DynamicBitset& loadSet);

    // The class in the named assembly: one of m_AssemblyNames, or any
    // assembly the runtime already loaded (by assembly name).
    MonoClass* GetMonoClass(const char* className, const char* nameSpace, const char* assemblyName) const;
    // -1 when absent.
    int GetAssemblyIndex(MonoImage* image) const;
    int GetAssemblyIndexByName(const std::string& name) const;
    MonoImage* GetAssemblyImage(int index) const;
    MonoImage* GetEngineImage() const { return GetAssemblyImage(kEngineAssembly); }
    // The first loaded image, in list order, that has the class.
    MonoClass* FindClassInAllImages(const char* nameSpace, const char* name) const;
    // In the engine assembly's namespace; a missing required class or method is logged.
    MonoClass* GetKestromEngineClass(const char* name, bool optional = false) const;
    MonoMethod* GetKestromEngineMethod(const char* className, const char* methodName) const;

    MonoClass* GetClassForClassID(int classID) const;
    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }

    void AddScript(const MonoScriptPPtr& script) { m_Scripts.insert(script); }
    // The script asset bound to the class, or null (MonoScript.h).
    MonoScript* FindScriptByClass(MonoClass* klass) const;
    // The script asset whose class has the name, or null.
    MonoScript* FindScriptByClassName(const std::string& className) const;
    const std::set<MonoScriptPPtr>& GetScripts() const { return m_Scripts; }
    const std::vector<std::string>& GetAssemblyNames() const { return m_AssemblyNames; }
    void SetAssemblyNames(const std::vector<std::string>& names);

protected:
    ~MonoManager() override;

private:
    // Fills m_AssemblyImages; returns the entries whose load was tried and failed.
    std::vector<size_t> LoadAssemblies(const DynamicBitset& loadSet);
    void IndexAssemblyNames();
    void IndexAssemblyImages();
    void ReleaseManagedWrappers();
    void RebuildClassIDToScriptingClass(MonoImage* engineImage);
    void SetupCommonClasses();
    void ClearCommonClasses();
    void PassProjectFolderToStackTraces();
    void RouteClassLibraryConsoleToLog();

    std::vector<MonoImage*> m_AssemblyImages;
    std::vector<std::string> m_AssemblyNames;
    // The list's first entry for each name and each image, and each loaded
    // image once in list order: a name listed many times costs one entry.
    std::unordered_map<std::string, int> m_FirstIndexOfName;
    std::unordered_map<MonoImage*, int> m_FirstIndexOfImage;
    std::vector<MonoImage*> m_DistinctImages;
    std::vector<MonoClass*> m_ClassIDToClass;
    std::vector<MonoVTable*> m_ClassIDToVTable;
    CommonScriptingClasses m_CommonClasses;
    std::set<MonoScriptPPtr> m_Scripts;
};

// The manager of context index 5 or null; the first form reports its absence.
MonoManager* GetMonoManager();
MonoManager* GetMonoManagerPtr();

// The folder, under the data folder, that holds the player's assemblies.
extern const char* const kManagedFolderName;

// Whether an m_AssemblyNames entry is a plain file name that stays inside the
// "Managed" folder: the names are data, and what they name runs as code.
bool IsSafeAssemblyFileName(const std::string& name);

// Finishes the queued asynchronous loads and stops the loading thread before
// assemblies load; false while the loading thread is still inside script
// code, which the load would run under: the assemblies are then left as they
// are. Installed by the player's start-up once a preload manager exists;
// null (nothing to drain) until then.
typedef bool (*PreloadDrainFunction)();
void SetPreloadDrain(PreloadDrainFunction drain);
