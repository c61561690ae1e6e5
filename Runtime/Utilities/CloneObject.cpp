#include "Runtime/Utilities/CloneObject.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "Runtime/BaseClasses/DeferredScriptConstruction.h"
#include "Runtime/BaseClasses/EngineWalk.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PostponedDestruction.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/Allocator.h"
#include "Runtime/Utilities/BlockMemoryCacher.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// Most hierarchies that get cloned fit without growing the list.
const size_t kReservedCloneCount = 64;
// The remap's option word: bit 0x4 clears references flagged kClearReferenceMask.
const UInt32 kCloneRemapOptions = 6;

typedef std::vector<Object*> ObjectList;

GameObject* FindGameObject(Object& object)
{
    if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(&object))
        return gameObject;
    if (Component* component = dynamic_pptr_cast<Component>(&object))
        return component->GetGameObject();
    return nullptr;
}

// The objects to copy, each once: a component listed twice, or a game object
// reached through two transforms, must not get two copies of which only one
// is referenced.
class CloneList
{
public:
    explicit CloneList(ObjectList& objects) : m_Objects(objects) {}

    void Add(Object& object)
    {
        if (m_Collected.insert(object.GetInstanceID()).second)
            m_Objects.push_back(&object);
    }
    void AddGameObjectAndComponents(GameObject& gameObject)
    {
        Add(gameObject);
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (Component* component = gameObject.GetComponentPtrAtIndex(i))
                Add(*component);
        }
    }

private:
    ObjectList& m_Objects;
    std::unordered_set<int> m_Collected;
};

// Depth first in child order, each game object followed by its components.
// An explicit stack keeps deep hierarchies off the call stack.
void CollectHierarchy(Transform& root, CloneList& objects)
{
    std::vector<Transform*> pending(1, &root);
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        GameObject* gameObject = transform->GetGameObject();
        if (gameObject == nullptr)
            continue;
        objects.AddGameObjectAndComponents(*gameObject);
        for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
        {
            if (Transform* child = transform->GetChild(i))
                pending.push_back(child);
        }
    }
}

void CollectObjectsToClone(Object& source, ObjectList& objects)
{
    GameObject* gameObject = FindGameObject(source);
    if (gameObject == nullptr)
    {
        objects.push_back(&source);
        return;
    }
    objects.reserve(kReservedCloneCount);
    CloneList list(objects);
    if (Transform* transform = gameObject->QueryComponent<Transform>())
        CollectHierarchy(*transform, list);
    else
        list.AddGameObjectAndComponents(*gameObject);
}

// Produces one copy per collected object and records the pairs. Nothing is
// copied when a class cannot be produced: a partial copy would leave copied
// game objects listing the source's components, so the copies made so far
// are destroyed and false returned.
bool ProduceCopies(Object& source, const ObjectList& objects, InstanceIDRemapTable& table)
{
    table.reserve(objects.size());
    Object* unproducible = nullptr;
    LockObjectCreation();
    for (Object* object : objects)
    {
        Object* copy = Object::Produce(object->GetClassIDVirtual(), 0, &GetKestromDefaultAllocator(),
                                       CreateUnderObjectLock);
        if (copy == nullptr)
        {
            unproducible = object;
            break;
        }
        table.push_back(std::make_pair(object->GetInstanceID(), copy->GetInstanceID()));
    }
    UnlockObjectCreation();

    if (unproducible == nullptr)
        return true;
    std::string message = FormatString("Can't clone '%s': objects of class '%s' can't be created.",
                                       source.GetName(), unproducible->GetClassName().c_str());
    LogAssertMessageString(message, 0, __FILE__, __LINE__, kLogModeError, source.GetInstanceID());
    for (const std::pair<SInt32, SInt32>& pair : table)
        DestroySingleObject(Object::IDToPointer(pair.second));
    table.clear();
    return false;
}

// A game object's stored form ends with its one-byte active flag. A copy is
// active whatever its source was: the flag is set in the stream before the
// copy reads it, because activating the copy instead would wake its
// components while their references still point at the sources.
void MarkStoredGameObjectActive(BlockMemoryCacher& cacher)
{
    UInt32 length = cacher.GetFileLength();
    if (length == 0)
        return;
    UInt32 lastByte = length - 1;
    SInt32 block = SInt32(lastByte / BlockMemoryCacher::kBlockSize);
    UInt8* begin = nullptr;
    UInt8* end = nullptr;
    cacher.LockCacheBlockForWrite(block, &begin, &end);
    begin[lastByte % BlockMemoryCacher::kBlockSize] = 1;
    cacher.UnlockCacheBlock(block);
}

// The stream always starts at position 0, so the cacher holds one object's
// data at a time and its blocks serve every object.
void WriteToCacher(Object& object, BlockMemoryCacher& cacher)
{
    BinaryWriteTransfer writer(kNoTransferInstructionFlags);
    writer.GetCacheWriter().InitWrite(cacher);
    object.TransferWrite(writer);
    writer.GetCacheWriter().CompleteWriting();
}

void ReadFromCacher(Object& object, BlockMemoryCacher& cacher)
{
    BinaryReadTransfer reader;
    reader.SetFlags(kNoTransferInstructionFlags);
    reader.GetCacheReader().InitRead(cacher, 0, cacher.GetFileLength());
    object.TransferRead(reader);
    reader.GetCacheReader().End();
}

void CopySerializedData(Object& source, Object& copy, BlockMemoryCacher& cacher)
{
    WriteToCacher(source, cacher);
    GameObject* copiedGameObject = dynamic_pptr_cast<GameObject>(&copy);
    if (copiedGameObject != nullptr)
        MarkStoredGameObjectActive(cacher);
    ReadFromCacher(copy, cacher);
    if (copiedGameObject != nullptr)
        Assert(copiedGameObject->IsActive());
}

void CopyAllSerializedData(const InstanceIDRemapTable& table)
{
    // Blocks come from the per-frame scratch memory and go back with its reset.
    TemporaryAllocator allocator(GetTemporaryBlockAllocator());
    BlockMemoryCacher cacher(allocator);
    for (const std::pair<SInt32, SInt32>& pair : table)
    {
        Object* source = ResolveInstanceID(pair.first);
        Object* copy = ResolveInstanceID(pair.second);
        if (source != nullptr && copy != nullptr)
            CopySerializedData(*source, *copy, cacher);
    }
}

Object* FindCopy(const InstanceIDRemapTable& table, SInt32 sourceID)
{
    SInt32 copyID;
    return FindInSortedTable(table, sourceID, copyID) ? ResolveInstanceID(copyID) : nullptr;
}

// Every copy made, filled and remapped; false when none could be made. The
// copies' scripts are listed unconstructed.
bool CopyObjects(Object& source, InstanceIDRemapTable& table, std::vector<DeferredScriptConstruction>& scripts)
{
    EngineWalkScope walk("copies objects");
    ScriptConstructionDeferral constructLater(scripts);
    table.clear();
    ObjectList objects;
    CollectObjectsToClone(source, objects);
    if (!ProduceCopies(source, objects, table))
        return false;
    std::sort(table.begin(), table.end(),
              [](const std::pair<SInt32, SInt32>& a, const std::pair<SInt32, SInt32>& b) { return a.first < b.first; });

    CopyAllSerializedData(table);
    for (const std::pair<SInt32, SInt32>& pair : table)
    {
        if (Object* copy = ResolveInstanceID(pair.second))
            RemapPPtrs(*copy, table, kCloneRemapOptions);
    }
    // A child that was not copied (a bare transform) still has its father:
    // the copy must not list it too.
    for (const std::pair<SInt32, SInt32>& pair : table)
    {
        if (Transform* copy = dynamic_pptr_cast<Transform>(ResolveInstanceID(pair.second)))
            copy->DropChildrenOfOtherFathers();
    }
    return true;
}

// Each copied script's constructor runs on its instance now that its game
// object is the copy's, as after any read: the copied values (remapped) are
// kept aside and read into the instance again afterwards. A constructor may
// add, copy or re-parent here, the copies being whole; what it destroys waits.
void ConstructCopiedScripts(const std::vector<DeferredScriptConstruction>& scripts)
{
    if (scripts.empty())
        return;
    TemporaryAllocator allocator(GetTemporaryBlockAllocator());
    BlockMemoryCacher cacher(allocator);
    for (const DeferredScriptConstruction& script : scripts)
    {
        Object* copy = Object::IDToPointer(script.instanceID);
        if (copy == nullptr)
            continue;
        {
            EngineWalkScope walk("copies objects");
            WriteToCacher(*copy, cacher);
        }
        script.construct(*copy);
        copy = Object::IDToPointer(script.instanceID);
        if (copy == nullptr)
            continue;
        EngineWalkScope walk("copies objects");
        ReadFromCacher(*copy, cacher);
    }
}

} // namespace

Object* CloneObject(Object& source, InstanceIDRemapTable& table)
{
    const int sourceID = source.GetInstanceID();
    {
        // What the copies' constructors destroy goes once they all ran, and
        // the copy is then found by its ID.
        DestructionFlushPoint constructorsDestroyAfter;
        std::vector<DeferredScriptConstruction> scripts;
        if (!CopyObjects(source, table, scripts))
            return nullptr;
        ConstructCopiedScripts(scripts);
    }
    return FindCopy(table, sourceID);
}

void AwakeAndActivateClonedObjects(const InstanceIDRemapTable& table)
{
    AwakeFromLoadQueue queue;
    queue.Reserve(table.size());
    for (const std::pair<SInt32, SInt32>& pair : table)
    {
        Object* copy = ResolveInstanceID(pair.second);
        if (copy == nullptr)
            continue;
        copy->SetHideFlags(0);
        queue.Add(*copy);
    }
    queue.AwakeFromLoadInQueueOrder(kAwakeFromCopy);
}

Object* AwakeClonedObjectsAndFindCopy(const InstanceIDRemapTable& table, Object* copy)
{
    const int copyID = copy != nullptr ? copy->GetInstanceID() : 0;
    AwakeAndActivateClonedObjects(table);
    return copyID != 0 ? Object::IDToPointer(copyID) : nullptr;
}

void SetCloneName(Object& copy)
{
    std::string name = std::string(copy.GetName()) + "(Clone)";
    copy.SetName(name.c_str());
}

Object* Instantiate(Object& source)
{
    InstanceIDRemapTable table;
    Object* copy = CloneObject(source, table);
    if (copy != nullptr)
        SetCloneName(*copy);
    return AwakeClonedObjectsAndFindCopy(table, copy);
}

Object* Instantiate(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    InstanceIDRemapTable table;
    Object* copy = InstantiateObject(source, position, rotation, table);
    return AwakeClonedObjectsAndFindCopy(table, copy);
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation,
                          InstanceIDRemapTable& table)
{
    Object* copy = CloneObject(source, table);
    if (copy == nullptr)
        return nullptr;
    GameObject* gameObject = FindGameObject(*copy);
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    SetCloneName(*copy);
    if (transform != nullptr)
    {
        transform->SetPosition(position);
        transform->SetRotation(rotation);
    }
    return copy;
}
