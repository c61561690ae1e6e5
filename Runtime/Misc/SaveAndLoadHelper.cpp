/*
 * Carries out the last stage of level loads and the final teardown of all objects.
 * CompleteLoadLevel protects the survivors, destroys the old world, rebuilds the manager context,
 * integrates the loaded objects and then wakes the survivors. The main data load reuses some of
 * the same helpers, while the additive load leaves the world and the context alone. One
 * PlayerLevelState holds the current level index and the IDs given to DontDestroyOnLoad.
 * CleanupAllObjects ends it all, taking game objects first, then other objects, and the managers
 * after them.
 */
#include "Runtime/Misc/SaveAndLoadHelper.h"

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EngineWalk.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PlayerSeams.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <functional>
#include <map>
#include <unordered_set>

namespace
{

// Objects are remembered by instance ID and not by pointer, so each use looks the ID up again and
// skips it when the object is gone.
PlayerLevelState s_LevelState;

int ExpectedClassID(int index)
{
    // An answer of -1 means the slot has no manager class; every loop over the slots skips it
    // then.
    return GetManagerContext().m_ManagerClassIDs[index];
}

GameManager* ManagerAt(int index)
{
    return static_cast<GameManager*>(GetManagerPtrFromContext(index));
}

bool HasKeepMark(const Object& object)
{
    return (object.GetHideFlags() & kKeepOnLevelLoadHideFlag) != 0;
}

void SetKeepMark(Object& object, bool keep)
{
    int flags = object.GetHideFlags();
    // Changes the one bit and leaves the other hide flags as they were.
    object.SetHideFlags(keep ? flags | kKeepOnLevelLoadHideFlag : flags & ~kKeepOnLevelLoadHideFlag);
}

// Whether the game object's father belongs to a game object of the set.
bool FatherIsAmong(GameObject& gameObject, const std::unordered_set<SInt32>& gameObjectIDs)
{
    // A missing transform, father or father's game object gives false, so such a game object
    // counts as a top and goes in the first pass.
    Transform* transform = gameObject.QueryComponent<Transform>();
    Transform* father = transform != nullptr ? transform->GetParent() : nullptr;
    GameObject* fatherObject = father != nullptr ? father->GetGameObject() : nullptr;
    return fatherObject != nullptr && gameObjectIDs.count(fatherObject->GetInstanceID()) != 0;
}

// Destroys the game objects not stored in a file that doomed names, each
// hierarchy from its top doomed game object, as Destroy takes it: a child
// reached before its father would leave the father's list on its own, and a
// father of a million children would be searched and moved for each.
// Whatever that leaves goes after, one by one; destroying one may destroy
// others, so each is looked up again.
void DestroyGameObjectsFromTheirTops(const std::function<bool(const Object&)>& doomed)
{
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfType(ClassID(GameObject), &gameObjects);
    std::vector<SInt32> doomedIDs;
    for (Object* gameObject : gameObjects)
    {
        // The IDs are collected before anything is destroyed, since destroying changes the very
        // set of objects being listed.
        if (!gameObject->IsPersistent() && doomed(*gameObject))
            doomedIDs.push_back(gameObject->GetInstanceID());
    }
    const std::unordered_set<SInt32> doomedSet(doomedIDs.begin(), doomedIDs.end());
    // If A is the father of B and both are doomed, the first pass skips B and destroys A. The
    // second pass drops the father test and takes whatever is still alive, so B is destroyed then
    // if it did not go with A.
    for (bool topOnly : {true, false})
    {
        for (SInt32 instanceID : doomedIDs)
        {
            GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::IDToPointer(instanceID));
            if (gameObject != nullptr && (!topOnly || !FatherIsAmong(*gameObject, doomedSet)))
                DestroyObjectHighLevel(gameObject, false);
        }
    }
}

void DestroyLevelManagers()
{
    // The level managers' slots start where the global ones end. The slots are not rewritten here;
    // both loads that come through here call ResetManagerContextFromLoaded afterwards, which sets
    // each one anew.
    for (int index = ManagerContext::kGlobalManagerCount; index < ManagerContext::kManagerCount; ++index)
    {
        Object* manager = GetManagerPtrFromContext(index);
        if (manager != nullptr && manager->IsDerivedFrom(ClassID(LevelGameManager)))
            DestroySingleObject(manager);
    }
}

void CloseLevelFileUnlessInMemory(const std::string& levelPath)
{
    PersistentManager& persistentManager = GetPersistentManager();
    // A stream held in memory stays open: CanStreamedLevelBeLoaded looks for exactly that stream,
    // so closing it would keep the level from being loaded again.
    if (!persistentManager.IsLoadedFromMemory(levelPath))
        persistentManager.UnloadStream(levelPath);
}

// The physics manager re-applies its settings after a load.
void AwakePhysicsManager()
{
    if (GameManager* physics = ManagerAt(ManagerContext::kPhysicsManager))
        physics->AwakeFromLoad(kAwakeFromCreate);
}

void RunAfterLoadDelayedCalls()
{
    if (GetManagerPtrFromContext(ManagerContext::kDelayedCallManager) != nullptr)
        GetDelayedCallManager().Update(DelayedCallManager::kRunAfterLevelLoad);
}

void ApplyQualitySettings()
{
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplySettings();
}

// The after-load clean-up of every replacing level load.
void CleanUpAfterLoad()
{
    // Rendering caches are released and the device state is reset before particle systems and
    // renderers are updated, so the updates start from fresh state. The delayed calls run last and
    // find the physics settings already applied.
    PlayerSeams& seams = GetPlayerSeams();
    CallHook(seams.rendering.flushTextMeshes);
    CallHook(seams.rendering.releaseAllRenderTextures);
    CallHook(seams.rendering.resetDeviceState);
    CallHook(seams.scripting.collectManagedHeap);
    CallHook(seams.rendering.updateParticleSystems);
    CallHook(seams.rendering.updateAllRenderers);
    AwakePhysicsManager();
    RunAfterLoadDelayedCalls();
}

void IntegrateLoadedLevel(const std::string& levelPath, const std::vector<SInt32>& managers)
{
    // The slots are bound to the new managers before the loaded objects are integrated, and the
    // file is closed only after that integration. The garbage collection follows the destruction
    // of the old world, when its assets have lost their users. Quality settings come last.
    ResetManagerContextFromLoaded(managers);
    GetPersistentManager().IntegrateAllThreadedObjects();
    CloseLevelFileUnlessInMemory(levelPath);
    ValidateGlobalManagers();
    GarbageCollectSharedAssets(true);
    CleanUpAfterLoad();
    ApplyQualitySettings();
}

// What DontDestroyOnLoad keeps, with everything it refers to; the parents of
// a kept child are not among them (the child goes with an unkept parent).
std::set<SInt32> CollectSurvivors()
{
    std::set<SInt32> survivors;
    for (SInt32 instanceID : s_LevelState.dontDestroyOnLoad)
    {
        Object* object = PPtr<Object>::FromInstanceID(instanceID);
        // An ID that yields no object is passed over. The result is a set, so an asset shared by
        // two kept objects is listed once.
        if (object != nullptr)
            CollectPPtrsExceptOwners(*object, survivors);
    }
    return survivors;
}

// A kept game object whose root is not kept is destroyed with that root.
void WarnAboutKeptChildrenOfUnkeptParents(const std::set<SInt32>& survivors)
{
    for (SInt32 instanceID : s_LevelState.dontDestroyOnLoad)
    {
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::IDToPointer(instanceID));
        if (gameObject == nullptr)
            continue;
        Transform* transform = gameObject->QueryComponent<Transform>();
        Transform* root = transform != nullptr ? transform->GetRoot() : nullptr;
        GameObject* rootObject = root != nullptr ? root->GetGameObject() : nullptr;
        // Suppose Gun hangs under Player and only Gun was kept: Player is not a survivor, so the
        // warning names both. If Player is kept too, or Gun is itself a root, nothing is logged.
        // Only the root is tested, not the fathers in between.
        if (rootObject != nullptr && root != transform && survivors.count(rootObject->GetInstanceID()) == 0)
            WarningStringObject(FormatString("DontDestroyOnLoad only works for root objects: '%s' is destroyed with "
                                             "its parent '%s'.",
                                             gameObject->GetName(), rootObject->GetName()),
                                gameObject);
    }
}

std::string FormatManagerProblem(const char* problem, int index)
{
    return std::string(problem) + GetManagerContextClassName(index);
}

} // namespace

PlayerLevelState& GetPlayerLevelState()
{
    return s_LevelState;
}

// ---- Global managers -----------------------------------------------------------------------------

Object* CreateGameManager(int classID)
{
    Object* manager = Object::Produce(classID, 0, nullptr, CreateNormal);
    if (manager == nullptr)
    {
        ErrorString(FormatString("Could not create a manager of class %d: the class has no factory", classID));
        return nullptr;
    }
    // There is no file data behind a manager made here, so Reset must supply the defaults before
    // it awakes. QualitySettings, for one, applies its current level on waking.
    manager->Reset();
    manager->AwakeFromLoad(kAwakeFromCreate);
    manager->SetName(Object::ClassIDToString(classID).c_str());
    return manager;
}

std::string PlayerLoadGlobalManagers(const char* path)
{
    // Returns an empty string on success and a message otherwise. The first manager that cannot be
    // loaded ends the loop, and slots filled before it stay filled.
    PersistentManager& persistentManager = GetPersistentManager();
    for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
    {
        // Slot n is stored as object n + 1 of the file: the quality settings in slot 13 are object
        // 14.
        int storedClassID = persistentManager.GetSerializedClassID(path, index + 1);
        int expectedClassID = ExpectedClassID(index);
        if (expectedClassID == -1)
            continue;
        Object* manager;
        // Two cases are kept apart: when the file has no global manager at this place, a default
        // one is created, but one that is stored and cannot be loaded as the expected class ends
        // the whole load with a message.
        if (storedClassID != -1 && Object::IsDerivedFromClassID(storedClassID, ClassID(GlobalGameManager)))
        {
            manager = PPtr<Object>::FromInstanceID(persistentManager.GetInstanceIDFromPathAndFileID(path, index + 1));
            if (manager == nullptr || !manager->IsDerivedFrom(expectedClassID))
                return FormatString("Could not load global game manager #%i\n", index);
        }
        else
        {
            manager = CreateGameManager(expectedClassID);
        }
        SetManagerPtrInContext(index, manager);
    }

    // Runs once all slots are set, and looks at the live managers instead of the file, so it also
    // reports duplicates.
    std::string problems = ValidateGlobalManagers();
    if (!problems.empty())
        return FormatString("PlayerLoadGlobalManagers: %s\n", problems.c_str());
    persistentManager.RaiseInstanceIDCounters();
    return std::string();
}

std::string ValidateGlobalManagers()
{
    std::vector<Object*> managers;
    Object::FindObjectsOfType(ClassID(GameManager), &managers);
    std::string problems;
    for (int index = 0; index < ManagerContext::kManagerCount; ++index)
    {
        int expectedClassID = ExpectedClassID(index);
        if (expectedClassID == -1)
            continue;
        // Cleared first, so that a slot whose manager is gone or ambiguous does not keep its old
        // pointer.
        SetManagerPtrInContext(index, nullptr);
        Object* found = nullptr;
        int count = 0;
        for (Object* manager : managers)
        {
            // A derived class counts as a match here, whereas ResetManagerContextFromLoaded groups
            // managers by their exact class.
            if (manager->IsDerivedFrom(expectedClassID))
            {
                found = manager;
                ++count;
            }
        }
        // Exactly one match fills the slot. With none or several it stays null, and the returned
        // text mentions that only for the global slots; a level manager may be absent without
        // complaint.
        if (count == 1)
            SetManagerPtrInContext(index, found);
        else if (index < ManagerContext::kGlobalManagerCount)
            problems += FormatManagerProblem(count == 0 ? " Missing " : " Too many instances of ", index);
    }
    return problems;
}

void ResetManagerContextFromLoaded(const std::vector<SInt32>& managers)
{
    // The list serves only to report IDs that do not resolve to a manager. The binding below works
    // from every live manager, whether listed or not.
    for (SInt32 instanceID : managers)
    {
        if (dynamic_pptr_cast<GameManager>(PPtr<Object>::FromInstanceID(instanceID)) == nullptr)
            ErrorString("manager == NULL");
    }
    std::vector<Object*> liveManagers;
    Object::FindObjectsOfType(ClassID(GameManager), &liveManagers);
    std::map<int, std::vector<Object*>> byClass;
    for (Object* manager : liveManagers)
        byClass[manager->GetClassIDVirtual()].push_back(manager);

    for (int index = 0; index < ManagerContext::kManagerCount; ++index)
    {
        SetManagerPtrInContext(index, nullptr);
        int expectedClassID = ExpectedClassID(index);
        if (expectedClassID == -1)
            continue;
        std::map<int, std::vector<Object*>>::iterator group = byClass.find(expectedClassID);
        if (group == byClass.end())
        {
            // No live manager has this class, so the slot gets a freshly created one with default
            // settings; it is null only if the class cannot be produced.
            SetManagerPtrInContext(index, CreateGameManager(expectedClassID));
            continue;
        }
        // Duplicates are logged but do not stop the load: the first one found takes the slot.
        if (group->second.size() > 1)
            ErrorString(FormatManagerProblem("Multiple managers are loaded of type: ", index));
        SetManagerPtrInContext(index, group->second.front());
    }
}

// ---- Levels -------------------------------------------------------------------------------------------

bool CanStreamedLevelBeLoaded(const std::string& name)
{
    // Streamed levels are recognised by the name of their stream: a level called Intro counts as
    // loadable when BuildPlayer-Intro is in memory.
    PersistentManager* persistentManager = GetPersistentManagerPtr();
    return persistentManager != nullptr &&
           persistentManager->IsLoadedFromMemory(FormatString("BuildPlayer-%s", name.c_str()));
}

bool GetLevelAndAssetPath(const std::string& name, int index, std::string& levelPath, std::string& assetPath,
                          int& outIndex)
{
    levelPath.clear();
    assetPath.clear();
    outIndex = -1;
    BuildSettings* buildSettings = GetBuildSettingsPtr();
    // An index of -1 asks for a search by name, and a streamed level wins over one of the same
    // name in the build settings. It has no build index, so outIndex stays -1 although the call
    // succeeds; judge success by the return value.
    if (index == -1)
    {
        if (CanStreamedLevelBeLoaded(name))
        {
            levelPath = FormatString("BuildPlayer-%s", name.c_str());
            assetPath = FormatString("BuildPlayer-%s.sharedAssets", name.c_str());
            return true;
        }
        index = buildSettings != nullptr ? buildSettings->GetLevelIndex(name) : -1;
    }
    if (buildSettings != nullptr)
        levelPath = buildSettings->GetLevelPathName(index);

    // The path must be known and the file must exist. A name that was not found, or missing build
    // settings, leaves the path empty and ends here too.
    if (levelPath.empty() || !IsFileCreated(PathToAbsolutePath(levelPath)))
    {
        levelPath.clear();
        ErrorString(FormatString("Level '%s' (%d) couldn't be loaded because it has not been added to the build "
                                 "settings.\nTo add a level to the build settings use the menu File->Build "
                                 "Settings...",
                                 name.c_str(), index));
        return false;
    }
    outIndex = index;
    // Level 2 goes with sharedassets2.assets.
    assetPath = FormatString("sharedassets%d.assets", index);
    return true;
}

void DestroyWorld()
{
    // Done while the game objects still exist, before the first of them is destroyed.
    CallHook(GetPlayerSeams().rendering.flushCullers);
    // The keep mark alone decides who lives, so CompleteLoadLevel has to set it on the survivors
    // before calling this.
    DestroyGameObjectsFromTheirTops([](const Object& gameObject) { return !HasKeepMark(gameObject); });
    DestroyLevelManagers();
    // The physics manager is told only after the game objects and level managers are gone.
    if (GameManager* physics = ManagerAt(ManagerContext::kPhysicsManager))
        physics->WorldDestroyed();
}

void CompleteLoadLevel(int index, const std::string& levelPath, const std::vector<SInt32>& managers)
{
    CallHook(GetPlayerSeams().shell.closeOnScreenKeyboard);

    // Must come before DestroyWorld, while the references of the kept objects can still be
    // followed.
    std::set<SInt32> survivors = CollectSurvivors();
    WarnAboutKeptChildrenOfUnkeptParents(survivors);
    // These lists record only what this load changes. An object that already had the keep mark
    // retains it afterwards, and one that was inactive before the load is not woken by it.
    std::vector<SInt32> markedHere;
    std::vector<SInt32> deactivatedHere;
    for (SInt32 instanceID : survivors)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object == nullptr)
            continue;
        if (!HasKeepMark(*object))
        {
            SetKeepMark(*object, true);
            markedHere.push_back(instanceID);
        }
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(object);
        if (gameObject != nullptr && gameObject->IsActive())
        {
            // Survivors sit out the change of worlds inactive, so they are not running while the
            // objects around them are destroyed and replaced.
            gameObject->Deactivate(kLevelLoadDeactivate);
            deactivatedHere.push_back(instanceID);
        }
    }

    DestroyWorld();
    // The marks were needed for DestroyWorld alone. Left in place, they would protect these
    // objects in later loads as well, even once nothing kept refers to them.
    for (SInt32 instanceID : markedHere)
    {
        if (Object* object = Object::IDToPointer(instanceID))
            SetKeepMark(*object, false);
    }
    // Set before the integration, so that anything running during it, such as the delayed calls,
    // already gets the new index from GetLoadedLevel.
    s_LevelState.loadedLevel = index;
    IntegrateLoadedLevel(levelPath, managers);

    // Survivors wake only now, with the new managers and objects in place. The ID is looked up
    // again because the object may be gone, and one that is already active is left alone.
    for (SInt32 instanceID : deactivatedHere)
    {
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::IDToPointer(instanceID));
        if (gameObject != nullptr && !gameObject->IsActive())
            gameObject->Activate();
    }
    // Sent after the reactivation, since the message goes to active game objects only and the
    // survivors would otherwise miss it.
    MessageData levelIndex(index, kMessageDataInt);
    SendMessageToEveryActiveGameObject(kOnLevelWasLoaded, levelIndex);
    // The particle classes' random states start again from fixed seeds.
    CallHook(GetPlayerSeams().rendering.seedParticleRandoms, 2u, 3u, 4u, 5u);
    if (Object* timeManager = GetManagerPtrFromContext(ManagerContext::kTimeManager))
        CallHook(GetPlayerSeams().shell.didFinishLoadingLevel, *timeManager);
}

void CompleteLoadLevelAdditive(const std::string& levelPath, const std::vector<SInt32>& loadedObjects)
{
    // An additive load keeps the world and the managers, so the lightmaps are the one thing to
    // merge. The first live LightmapSettings among the loaded objects is handled and the loop
    // ends; without one, just the file is closed.
    for (SInt32 instanceID : loadedObjects)
    {
        Object* lightmaps = Object::IDToPointer(instanceID);
        if (lightmaps == nullptr || lightmaps->GetClassIDVirtual() != ClassID(LightmapSettings))
            continue;
        CallHook(GetPlayerSeams().rendering.mergeLightmaps, *lightmaps, loadedObjects.data(),
                 static_cast<int>(loadedObjects.size()));
        // The current level keeps its own: a second LightmapSettings never stays.
        DestroySingleObject(lightmaps);
        break;
    }
    CloseLevelFileUnlessInMemory(levelPath);
}

void CompleteLoadMainData(const std::vector<SInt32>& managers)
{
    // The old level managers go before the context is rebuilt, or ResetManagerContextFromLoaded
    // could find two of a class and report them. Game objects and shared assets are not touched
    // here, unlike in a level load.
    DestroyLevelManagers();
    ResetManagerContextFromLoaded(managers);
    GetPersistentManager().IntegrateAllThreadedObjects();
    CloseLevelFileUnlessInMemory("mainData");
    AwakePhysicsManager();
    RunAfterLoadDelayedCalls();
    ApplyQualitySettings();
}

void DontDestroyOnLoad(Object* object)
{
    // A null object is recorded as ID 0; the loops that read the set skip IDs that give no object.
    // The set removes repeated calls for the same object.
    s_LevelState.dontDestroyOnLoad.insert(object != nullptr ? object->GetInstanceID() : 0);
}

int GetLoadedLevel()
{
    return s_LevelState.loadedLevel;
}

std::string GetLoadedLevelName()
{
    BuildSettings* buildSettings = GetBuildSettingsPtr();
    // Gives an empty name when there are no build settings, just as GetLevelCount gives 0.
    return buildSettings != nullptr ? buildSettings->GetLevelName(s_LevelState.loadedLevel) : std::string();
}

int GetLevelCount()
{
    BuildSettings* buildSettings = GetBuildSettingsPtr();
    return buildSettings != nullptr ? buildSettings->GetLevelCount() : 0;
}

bool IsLoadingLevel()
{
    PreloadManager* preloadManager = GetPreloadManagerPtr();
    // Also true while a load is merely waiting in the queue.
    return preloadManager != nullptr && preloadManager->IsLoadingOrQueued();
}

// ---- Shutdown -----------------------------------------------------------------------------------------

namespace
{

// By ID: deleting one object may take others with it. Components go before
// every game object: what a component's going reads of its game object (a
// script's release tells it its messages changed) must still be there.
void DeleteObjects(bool sparingManagers, bool sparingKept)
{
    std::vector<SInt32> objects;
    Object::FindInstanceIDsOfType(ClassID(Object), &objects);
    for (bool components : {true, false})
    {
        for (SInt32 instanceID : objects)
        {
            Object* object = Object::IDToPointer(instanceID);
            // The first pass takes only components and the second everything else. The two flags
            // then hold back managers and objects with the keep mark, for a later call to take.
            if (object == nullptr || object->IsDerivedFrom(ClassID(Component)) != components ||
                (sparingManagers && object->IsDerivedFrom(ClassID(GameManager))) ||
                (sparingKept && HasKeepMark(*object)))
                continue;
            DeleteObjectInternal(object);
        }
    }
}

size_t CountUnstoredGameObjects()
{
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfType(ClassID(GameObject), &gameObjects);
    size_t count = 0;
    for (Object* gameObject : gameObjects)
        count += gameObject->IsPersistent() ? 0 : 1;
    return count;
}

// Scripts' OnDisable and OnDestroy run as the game objects go and may make
// new ones, which may make more as they go. A few more rounds take what
// scripts make on their way out while fewer are left each round; once a
// round leaves as many as the one before (a script making without end) or
// the rounds are spent, whatever a script still makes is refused, while what
// it destroys goes with the rest.
const int kFreeTeardownRounds = 3;

void DestroyEveryUnstoredGameObject()
{
    // With 10 game objects at first and 4 left after the first destruction, another round runs
    // because 4 is less than 10. If that leaves 4 again, the loop stops, since no progress was
    // made.
    size_t previous = CountUnstoredGameObjects();
    DestroyUnstoredGameObjects(false);
    for (int round = 0; round < kFreeTeardownRounds; ++round)
    {
        const size_t left = CountUnstoredGameObjects();
        if (left == 0 || left >= previous)
            break;
        DestroyUnstoredGameObjects(false);
        previous = left;
    }
    // Whatever a round still cannot destroy is left to the low-level pass.
    EngineWalkScope teardown("shuts down", EngineWalkRefuses::kMaking);
    // The scope above lasts to the end of the function, so these rounds run with creation refused.
    // They stop as soon as none is left, and after three at the latest.
    for (int round = 0; round < kFreeTeardownRounds && CountUnstoredGameObjects() != 0; ++round)
        DestroyUnstoredGameObjects(false);
}

} // namespace

void DestroyUnstoredGameObjects(bool sparingKept)
{
    // With sparingKept false the test holds for every game object, so the keep mark no longer
    // protects anything.
    DestroyGameObjectsFromTheirTops([sparingKept](const Object& gameObject)
                                    { return !(sparingKept && HasKeepMark(gameObject)); });
}

void CleanupAllObjects()
{
    // Scripts may still run in these two calls, so they come before the locks are taken. Kept game
    // objects outlast the others and go in the second call.
    DestroyUnstoredGameObjects(true);
    DestroyEveryUnstoredGameObject();
    PlayerSeams& seams = GetPlayerSeams();
    CallHook(seams.rendering.destroySharedRendererTransform);

    // The persistent manager's lock comes before the object lock, always. A
    // loading thread stuck in script code that holds it still reads into
    // the objects: they are left to the process's end.
    PersistentManager* persistentManager = GetPersistentManagerPtr();
    if (persistentManager != nullptr && !persistentManager->Lock())
        return;
    LockObjectCreation();
    CallHook(seams.rendering.flushTextMeshes);
    CallHook(seams.rendering.releaseTemporaryRenderTextures);
    // Ordinary objects go while the managers still exist, and those with the keep mark go after
    // the rest.
    DeleteObjects(true, true);
    DeleteObjects(true, false);
    // Goes from the highest slot down to 1. A manager in slot 0 is not handled here but falls to
    // the final DeleteObjects call.
    for (int index = ManagerContext::kManagerCount - 1; index >= 1; --index)
    {
        Object* manager = GetManagerPtrFromContext(index);
        if (manager == nullptr)
            continue;
        // The manager is detached from its file before it is deleted.
        if (persistentManager != nullptr)
            persistentManager->MakeObjectUnpersistent(manager->GetInstanceID(), 0);
        // Emptied before the deletion, so that code running during it cannot reach the dying
        // manager through the context.
        SetManagerPtrInContext(index, nullptr);
        DeleteObjectInternal(manager);
    }
    // Nothing is spared now: this takes whatever the earlier passes held back or left behind.
    DeleteObjects(false, false);
    CallHook(seams.rendering.releaseMaterialPropertySheets);
    // The locks are released in the opposite order to the one in which they were taken.
    UnlockObjectCreation();
    if (persistentManager != nullptr)
        persistentManager->Unlock();
}
