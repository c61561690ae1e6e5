/*
 * Mark-and-sweep collection over the live engine objects. GarbageCollectSharedAssets gathers roots
 * (non-persistent game objects, asset bundles, managers and objects with the kept hide flag), and
 * MarkAndPropagate follows their references by running the remap visitor with the collector as its
 * ID callback. The managed heap is collected next, objects whose wrappers survived are marked on
 * request, and what is still unfinished is deleted, unloaded or reloaded. The steps share the
 * marks in the objects' temporary flags and the collector's two lists, and marking has to be
 * complete before the first deletion.
 */
#include "Runtime/Misc/GarbageCollectSharedAssets.h"

#include "Runtime/BaseClasses/EngineWalk.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/PlayerSeams.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// Bits 13 and 25 of the remap visitor's options: a collection walk.
const UInt32 kCollectionWalkOptions = 0x2002000;
// Hide flag 4: kept on every level load, a root of every collection.
const int kKeptHideFlag = 4;

// True when any bit of the mask is set, so a combined mask does not test for all of its marks.
bool HasMark(const Object& object, uint32_t mark)
{
    return (object.GetTemporaryFlags() & mark) != 0;
}

void AddMark(Object& object, uint32_t mark)
{
    object.SetTemporaryFlags(object.GetTemporaryFlags() | mark);
}

bool IsScriptComponent(const Object& object)
{
    return object.IsDerivedFrom(ClassID(MonoBehaviour));
}

// Script components the marking finished keep their wrappers as they are.
bool ShouldWeakenWrapper(const Object& object)
{
    return !(IsScriptComponent(object) && HasMark(object, kMarkDone));
}

// Finishes the game object without walking it and queues its components instead. Non-persistent
// game objects are roots themselves, so the hierarchy need not be followed from here.
void MarkSceneGameObjectShallow(GarbageCollector& collector, GameObject& gameObject)
{
    AddMark(gameObject, kMarkReached | kMarkDone);
    for (int index = 0; index < gameObject.GetComponentCount(); ++index)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(index);
        // A component may already be queued as a root of its own, for example through the kept
        // hide flag; queuing it again would walk it twice.
        if (component == nullptr || HasMark(*component, kMarkReached))
            continue;
        // Finished without entering the work stack, so nothing is reached through a Transform
        // marked here.
        if (component->GetClassIDVirtual() == ClassID(Transform))
            AddMark(*component, kMarkReached | kMarkDone);
        else
            MarkObject(collector, *component);
    }
}

// Marks what a holder that skips reference tracking refers to, but only
// objects made at run time: a stored object is read again from its file when
// the reference is followed, a run-time one would be gone for good.
class RuntimeObjectRescuer : public GenerateIDFunctor
{
public:
    explicit RuntimeObjectRescuer(GarbageCollector& collector) : m_Collector(collector) {}

    SInt32 GenerateInstanceID(SInt32 instanceID, TransferMetaFlags) override
    {
        // ID 0 is the null reference, and an ID with no live object gives null, so nothing is
        // loaded by this lookup.
        Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
        if (object != nullptr && !object->IsPersistent() && !HasMark(*object, kMarkReached))
        {
            MarkObject(m_Collector, *object);
        }
        return instanceID;
    }

private:
    GarbageCollector& m_Collector;
};

// Every reached holder that skips tracking rescues the run-time objects it
// refers to, and those are followed in turn; holders reached on the way are
// walked too. A holder's references do not change meanwhile: each is walked once.
void RescueRuntimeObjectsOfUntrackedHolders(GarbageCollector& collector)
{
    RuntimeObjectRescuer rescuer(collector);
    PPtrRemapTransfer transfer(kCollectionWalkOptions, false);
    transfer.SetGenerateIDFunctor(&rescuer);
    // Indexed, with the size read again on each pass, because the propagation below can append
    // holders and reallocate the vector.
    for (size_t next = 0; next < collector.m_UntrackedReached.size(); ++next)
    {
        // The holder's own references pass through the rescuer, but objects it rescues are
        // followed by the collector without that filter. If a holder refers to a stored texture
        // and a run-time mesh, only the mesh is marked here, and whatever the mesh refers to is
        // marked with it.
        collector.m_UntrackedReached[next]->TransferRemapPPtr(transfer);
        MarkAndPropagate(collector, std::vector<Object*>(), false);
    }
}

void DeleteGameObjectWithComponents(GameObject& gameObject)
{
    for (int index = 0; index < gameObject.GetComponentCount(); ++index)
    {
        if (Component* component = gameObject.GetComponentPtrAtIndex(index))
            DeleteObjectInternal(component);
    }
    DeleteObjectInternal(&gameObject);
}

// Instance IDs rather than pointers: deleting one entry may take others with it, and each ID is
// looked up again before use.
struct CollectionLists
{
    std::vector<SInt32> deleteList;
    std::vector<SInt32> scriptUnloadList;
    std::vector<SInt32> reloadList;
};

// Runs after unreached game objects and their components are deleted, and queries the live objects
// afresh so that those no longer appear.
void SortSurvivorsOfGameObjectDeletion(CollectionLists& lists)
{
    PlayerSeams::Scripting& scripting = GetPlayerSeams().scripting;
    std::vector<Object*> objects;
    Object::FindObjectsOfType(ClassID(Object), &objects);
    for (Object* object : objects)
    {
        bool done = HasMark(*object, kMarkDone);
        if (!IsScriptComponent(*object))
        {
            if (done)
                continue;
            if (object->GetClassIDVirtual() == ClassID(GameObject))
                ErrorStringObject("Marking game object for unloading BUG", object);
            else
                lists.deleteList.push_back(object->GetInstanceID());
            continue;
        }
        Component& script = static_cast<Component&>(*object);
        // Tested before the lost wrapper: an unfinished script without a game object is unloaded
        // even if its wrapper is gone. A finished one that lost its wrapper goes to the reload
        // list.
        if (script.GetGameObject() == nullptr && !done)
        {
            lists.scriptUnloadList.push_back(object->GetInstanceID());
        }
        else if (HasMark(*object, kMarkWrapperCollected))
        {
            // The instance is rebuilt before ReloadScripts reads the stored data back into the
            // object.
            if (script.GetGameObject() != nullptr && scripting.rebuildScriptInstance != nullptr)
                scripting.rebuildScriptInstance(*object);
            lists.reloadList.push_back(object->GetInstanceID());
        }
    }
}

void UnloadScripts(const std::vector<SInt32>& scripts)
{
    PlayerSeams::Scripting& scripting = GetPlayerSeams().scripting;
    for (SInt32 instanceID : scripts)
    {
        Object* script = Object::IDToPointer(instanceID);
        if (script == nullptr)
            continue;
        // The hook can veto: when it returns false the script stays alive. With no hook installed
        // the script is deleted directly.
        if (scripting.notifyScriptUnload == nullptr || scripting.notifyScriptUnload(*script))
            DeleteObjectInternal(script);
    }
}

void ReloadScripts(const std::vector<SInt32>& scripts)
{
    for (SInt32 instanceID : scripts)
    {
        Object* script = PPtr<Object>::FromInstanceID(instanceID);
        Component* component = dynamic_pptr_cast<Component>(script);
        if (script == nullptr)
            continue;
        if (component != nullptr && component->GetGameObject() != nullptr && GetPersistentManagerPtr() != nullptr)
            GetPersistentManager().ReloadFromDisk(*script);
        else
            DeleteObjectInternal(script);
    }
}

void DeleteUnmarked(const std::vector<SInt32>& objects)
{
    for (SInt32 instanceID : objects)
    {
        Object* object = Object::IDToPointer(instanceID);
        // Mark and hide flag are checked again here, after the unload and reload steps that ran
        // since the list was filled.
        if (object != nullptr && !HasMark(*object, kMarkDone) && (object->GetHideFlags() & kKeptHideFlag) == 0)
            DeleteObjectInternal(object);
    }
}

} // namespace

// Called by the remap visitor for each reference of the object being walked. Returning the ID
// unchanged makes the remap a pure read of the references.
SInt32 GarbageCollector::GenerateInstanceID(SInt32 instanceID, TransferMetaFlags)
{
    if (instanceID == 0)
        return instanceID;
    Object* object = Object::IDToPointer(instanceID);
    if (object != nullptr && !HasMark(*object, kMarkReached))
        MarkObject(*this, *object);
    return instanceID;
}

// The caller checks kMarkReached first; this function does not, and a second call would queue the
// object twice.
void MarkObject(GarbageCollector& collector, Object& object)
{
    if (object.ShouldSkipReferenceTracking())
    {
        // Finished at once and never put on the work stack, so its references are not followed by
        // normal propagation. The list keeps it for RescueRuntimeObjectsOfUntrackedHolders.
        AddMark(object, kMarkReached | kMarkDone);
        collector.m_UntrackedReached.push_back(&object);
        return;
    }
    AddMark(object, kMarkReached);
    collector.m_WorkStack.push_back(&object);
}

// Works with an empty root list too: it then drains what MarkObject has queued since the last
// call.
void MarkAndPropagate(GarbageCollector& collector, const std::vector<Object*>& roots, bool shallowSceneGameObjects)
{
    for (Object* root : roots)
    {
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(root);
        // An object can be listed twice, such as a manager that also has the kept hide flag; the
        // mark check lets it be queued once.
        if (shallowSceneGameObjects && gameObject != nullptr && !gameObject->IsPersistent())
            MarkSceneGameObjectShallow(collector, *gameObject);
        else if (!HasMark(*root, kMarkReached))
            MarkObject(collector, *root);
    }

    PPtrRemapTransfer transfer(kCollectionWalkOptions, false);
    transfer.SetGenerateIDFunctor(&collector);
    // Cycles end because an object is marked reached when queued, not when walked. With A and B
    // referring to each other, walking A queues B, and walking B finds A already reached.
    while (!collector.m_WorkStack.empty())
    {
        Object* object = collector.m_WorkStack.back();
        collector.m_WorkStack.pop_back();
        if (object == nullptr)
            continue;
        object->TransferRemapPPtr(transfer);
        AddMark(*object, kMarkReached | kMarkDone);
    }
}

// With markObjectsReferencedFromScripts false, a wrapper still held by a script does not keep its
// object: if nothing else reaches the object, it is deleted.
void GarbageCollectSharedAssets(bool markObjectsReferencedFromScripts)
{
    // The persistent manager's lock is taken before anything is marked or a
    // wrapper weakened: while a stuck loading thread holds it the collection
    // is not begun, rather than left half done.
    PersistentManager* persistentManager = GetPersistentManagerPtr();
    if (persistentManager != nullptr && !persistentManager->Lock())
        return;
    // Script instances rebuilt below run their constructors.
    EngineWalkScope walk("collects unused assets");
    size_t countBefore = Object::GetLiveObjectCount();

    std::vector<Object*> objects;
    Object::FindObjectsOfType(ClassID(Object), &objects);
    std::vector<Object*> roots;
    std::vector<Object*> withWrappers;
    std::vector<SInt32> gameObjects;
    for (Object* object : objects)
    {
        // Clears the marks left by an earlier collection, which would otherwise make unreached
        // objects look finished.
        object->SetTemporaryFlags(0);
        if (object->GetCachedScriptingObject() != nullptr)
            withWrappers.push_back(object);
        bool isGameObject = object->GetClassIDVirtual() == ClassID(GameObject);
        if (isGameObject)
            gameObjects.push_back(object->GetInstanceID());
        // Persistent game objects are not roots; they stay only if something reaches them.
        if ((isGameObject && !object->IsPersistent()) || object->GetClassIDVirtual() == ClassID(AssetBundle) ||
            (object->GetHideFlags() & kKeptHideFlag) != 0)
            roots.push_back(object);
    }
    for (int index = 0; index < ManagerContext::kManagerCount; ++index)
    {
        if (Object* manager = GetManagerPtrFromContext(index))
            roots.push_back(manager);
    }

    GarbageCollector collector;
    MarkAndPropagate(collector, roots, true);

    // Wrappers of unmarked objects survive the managed collection only when scripts hold them.
    for (Object* object : withWrappers)
    {
        // Marked objects are weakened too unless they are finished script components, so an unheld
        // wrapper can go while its object stays.
        if (ShouldWeakenWrapper(*object))
            object->MakeScriptingReferenceWeak();
    }
    if (GetPlayerSeams().scripting.collectManagedHeap != nullptr)
        GetPlayerSeams().scripting.collectManagedHeap();
    // Makes the same choice as the weakening loop, since no propagation runs between them.
    // Propagating inside this loop could finish a later script component, which would then be
    // skipped and left with a weak reference.
    for (Object* object : withWrappers)
    {
        if (!ShouldWeakenWrapper(*object))
            continue;
        bool survived = object->MakeScriptingReferenceStrong();
        if (survived && markObjectsReferencedFromScripts && !HasMark(*object, kMarkReached))
            MarkObject(collector, *object);
        // Remembered because propagation may still reach the script, which then needs a new
        // instance.
        if (!survived && IsScriptComponent(*object))
            AddMark(*object, kMarkWrapperCollected);
    }
    MarkAndPropagate(collector, std::vector<Object*>(), false);
    RescueRuntimeObjectsOfUntrackedHolders(collector);

    // Deletion and reloading under the object lock, the persistent manager's
    // lock taken first as everywhere.
    LockObjectCreation();
    // Game objects go first, together with their components; one still unfinished when the
    // survivors are sorted is reported as an error.
    for (SInt32 instanceID : gameObjects)
    {
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::IDToPointer(instanceID));
        if (gameObject != nullptr && !HasMark(*gameObject, kMarkDone))
            DeleteGameObjectWithComponents(*gameObject);
    }
    CollectionLists lists;
    SortSurvivorsOfGameObjectDeletion(lists);
    UnloadScripts(lists.scriptUnloadList);
    ReloadScripts(lists.reloadList);
    DeleteUnmarked(lists.deleteList);

    size_t countAfter = Object::GetLiveObjectCount();
    // With 1200 objects before and 950 after, this reports 250 unloaded and 950 loaded.
    PrintfConsole("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                  static_cast<int>(countBefore - countAfter), static_cast<int>(countAfter));
    // Comes after ReloadScripts, which still reads from disk, and while the manager's lock is
    // held.
    if (persistentManager != nullptr)
        persistentManager->UnloadNonDirtyStreams();
    // Released in the reverse of the order in which the locks were taken.
    UnlockObjectCreation();
    if (persistentManager != nullptr)
        persistentManager->Unlock();
}
