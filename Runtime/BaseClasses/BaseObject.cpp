/*
 * Keeps the map from instance ID to live object, hands out run-time IDs, and manages each object's
 * link to its managed wrapper. An object enters the map under a freshly counted ID or one it
 * already carries, and its destructor takes it out again. One object lock guards the counter,
 * registration and deletion; the NoLock variants and the plain lookups leave locking to the
 * caller. Wrapper handles go through an installed scripting backend, which may be absent.
 * Destruction first detaches a persistent object from its file, then locks, runs the destructors
 * and frees the memory.
 */
#include "Runtime/BaseClasses/BaseObject.h"

#include "Runtime/BaseClasses/PersistentObjectProvider.h"
#include "Runtime/BaseClasses/ScriptingWrapperBackend.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Allocator.h"
#include "Runtime/Utilities/LogAssert.h"

#include <sparsehash/dense_hash_map>

namespace
{

// Robert Jenkins' 32-bit integer mix. Instance IDs come in steps of 2, so the
// low bits alone would crowd half the buckets.
struct InstanceIDHash
{
    size_t operator()(int instanceID) const
    {
        // Unsigned arithmetic makes the overflowing additions wrap and the right shifts fill with
        // zeros, also for negative run-time IDs.
        uint32_t a = static_cast<uint32_t>(instanceID);
        a = (a + 0x7ed55d16) + (a << 12);
        a = (a ^ 0xc761c23c) ^ (a >> 19);
        a = (a + 0x165667b1) + (a << 5);
        a = (a + 0xd3a2646c) ^ (a << 9);
        a = (a + 0xfd7046c5) + (a << 3);
        a = (a ^ 0xb55a4f09) ^ (a >> 16);
        return a;
    }
};

const int kEmptyInstanceID = -1;
const int kDeletedInstanceID = -2;
// 131072 buckets: the map holds 65536 objects before it first grows.
const size_t kInstanceIDMapExpectedObjects = 65535;

class InstanceIDMap : public google::dense_hash_map<int, Object*, InstanceIDHash>
{
public:
    InstanceIDMap() : google::dense_hash_map<int, Object*, InstanceIDHash>(kInstanceIDMapExpectedObjects)
    {
        // The hash map needs its empty key before any insert and its deleted key before any erase.
        // Neither value may ever be used as a real ID.
        set_empty_key(kEmptyInstanceID);
        set_deleted_key(kDeletedInstanceID);
    }
};

bool IsReservedKey(int instanceID)
{
    return instanceID == kEmptyInstanceID || instanceID == kDeletedInstanceID;
}

// Constructed at load, before any object exists, and never torn down while
// objects live: nothing destroys objects after main returns.
InstanceIDMap s_InstanceIDMap;
// Must be recursive: destructors run while DestroySingleObject holds it, and they may take it
// again.
Mutex s_ObjectLock;

// Run-time IDs count down from here in steps of 2: the first is -12.
const int kInitialRuntimeInstanceIDCounter = -10;
const int kLoweredRuntimeInstanceIDCounter = -10000;
int s_RuntimeInstanceIDCounter = kInitialRuntimeInstanceIDCounter;

// A flag, not a nesting count: the last call decides.
int s_DisableImmediateDestruction = 0;

ScriptingWrapperBackend* s_ScriptingWrapperBackend = nullptr;

} // namespace

void SetScriptingWrapperBackend(ScriptingWrapperBackend* backend)
{
    s_ScriptingWrapperBackend = backend;
}

ScriptingWrapperBackend* GetScriptingWrapperBackend()
{
    return s_ScriptingWrapperBackend;
}

// Clears the pointer stored two pointer sizes into the handle's target, if the target still
// exists, then frees the handle. Zeroing the caller's variable makes a second call do nothing.
// Without a backend the handle is left as it was.
void ReleaseTrackedReference(uint32_t& handle)
{
    if (handle == 0 || s_ScriptingWrapperBackend == nullptr)
        return;
    if (ScriptingObject* holder = s_ScriptingWrapperBackend->GetHandleTarget(handle))
        *reinterpret_cast<void**>(reinterpret_cast<char*>(holder) + 2 * sizeof(void*)) = nullptr;
    s_ScriptingWrapperBackend->FreeHandle(handle);
    handle = 0;
}

// ---- Construction, flags ------------------------------------------------------

Object::Object(BaseAllocator* allocator, ObjectCreationMode mode)
    : m_Allocator(allocator), m_InstanceID(0), m_Flags(0), m_ScriptingGCHandle(0), m_CachedScriptingObject(nullptr)
{
}

Object::~Object()
{
    // Only its own entry: an object that was refused registration because its
    // ID was taken must not unregister the object that holds the ID.
    if (m_InstanceID != 0 && !IsReservedKey(m_InstanceID))
    {
        InstanceIDMap::iterator entry = s_InstanceIDMap.find(m_InstanceID);
        if (entry != s_InstanceIDMap.end() && entry->second == this)
            s_InstanceIDMap.erase(entry);
    }
    // Drops a strong wrapper and zeroes the handle. With only a weak handle the cached pointer is
    // null, so this call returns early and the handle is still set below.
    if (m_ScriptingGCHandle != 0)
        SetCachedScriptingObject(nullptr);
    // Destroyed while the asset garbage collector holds only a weak handle:
    // there is no wrapper to clear, but the handle must not leak.
    ScriptingWrapperBackend* backend = GetScriptingWrapperBackend();
    if (m_ScriptingGCHandle != 0 && backend != nullptr)
        backend->FreeHandle(m_ScriptingGCHandle);
    m_ScriptingGCHandle = 0;
    m_InstanceID = 0;
}

void Object::SetIsPersistent(bool persistent)
{
    if (persistent)
        m_Flags |= kPersistentFlag;
    else
        m_Flags &= ~kPersistentFlag;
}

void Object::SetTemporaryFlags(uint32_t flags)
{
    // The mark sits in bits 5 to 12. A value of 0x1FF is cut to 0xFF, so excess bits can't spill
    // into the rest of the word.
    m_Flags = static_cast<uint16_t>((m_Flags & ~kTemporaryFlagsMask) | ((flags << kTemporaryFlagsShift) & kTemporaryFlagsMask));
}

void Object::SetHideFlags(int flags)
{
    // Hide flags sit in bits 1 to 4, above the persistent bit. For example 13 is stored as 26, and
    // 17 is cut to 1.
    m_Flags = static_cast<uint16_t>((m_Flags & ~kHideFlagsMask) | ((flags << kHideFlagsShift) & kHideFlagsMask));
}

void Object::ClearTransientState()
{
    m_Flags &= ~kHideFlagsMask;
}

// ---- Instance IDs ---------------------------------------------------------------

void Object::InsertIntoRegistry()
{
    // The caller holds the object lock. Zero means no ID, and the two reserved keys would break
    // the hash map.
    if (IsReservedKey(m_InstanceID) || m_InstanceID == 0)
    {
        ErrorString(FormatString("Instance ID %d can not be registered", m_InstanceID));
        return;
    }
    // Insert never overwrites: on a duplicate ID this object stays unregistered and lookups keep
    // finding the first holder.
    s_InstanceIDMap.insert(std::make_pair(m_InstanceID, this));
}

Object* Object::AllocateAndAssignInstanceID()
{
    Mutex::AutoLock lock(s_ObjectLock);
    return AllocateAndAssignInstanceIDNoLock();
}

Object* Object::AllocateAndAssignInstanceIDNoLock()
{
    // Stepping before use makes the first ID -12, so the counter never yields the reserved -1 or
    // -2. The old ID is simply overwritten, so the object must not be registered yet.
    s_RuntimeInstanceIDCounter -= 2;
    m_InstanceID = s_RuntimeInstanceIDCounter;
    InsertIntoRegistry();
    return this;
}

void Object::RegisterInstanceID()
{
    Mutex::AutoLock lock(s_ObjectLock);
    RegisterInstanceIDNoLock();
}

void Object::RegisterInstanceIDNoLock()
{
    InsertIntoRegistry();
}

Object* Object::IDToPointer(int instanceID)
{
    // Reserved keys are filtered out first because the hash map must not be searched for them.
    if (instanceID == 0 || IsReservedKey(instanceID))
        return nullptr;
    InstanceIDMap::const_iterator found = s_InstanceIDMap.find(instanceID);
    return found != s_InstanceIDMap.end() ? found->second : nullptr;
}

Object* Object::IDToPointerLocked(int instanceID)
{
    // The lock covers the lookup only; it does not keep the returned object alive afterwards.
    Mutex::AutoLock lock(s_ObjectLock);
    return IDToPointer(instanceID);
}

bool Object::IsObjectAvailable(int instanceID)
{
    if (IDToPointer(instanceID) != nullptr)
        return true;
    PersistentObjectProvider* provider = GetPersistentObjectProvider();
    // Only positive IDs are put to the provider, since run-time IDs are negative and have no file
    // behind them. Nothing is loaded here.
    return provider != nullptr && instanceID > 0 && provider->IsObjectAvailable(instanceID);
}

void Object::RemoveLoadedInstanceIDs(int* instanceIDs, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // Entries are zeroed in place, so the array keeps its length and order.
        if (IDToPointer(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
    }
}

// Walks the registry in its own order; no lock (main thread).
template <class Output>
static int CollectLiveObjectsOfType(int classID, Output output)
{
    int count = 0;
    // The output callback must not create or destroy objects, as changing the map would invalidate
    // the iterator.
    for (InstanceIDMap::const_iterator it = s_InstanceIDMap.begin(); it != s_InstanceIDMap.end(); ++it)
    {
        if (!it->second->IsDerivedFrom(classID))
            continue;
        ++count;
        output(*it);
    }
    return count;
}

int Object::FindObjectsOfType(int classID, std::vector<Object*>* result)
{
    // Matches are appended without clearing the list; a null list turns the call into a plain
    // count.
    return CollectLiveObjectsOfType(classID, [result](const std::pair<const int, Object*>& entry) {
        if (result != nullptr)
            result->push_back(entry.second);
    });
}

int Object::FindInstanceIDsOfType(int classID, std::vector<int>* result)
{
    return CollectLiveObjectsOfType(classID, [result](const std::pair<const int, Object*>& entry) {
        if (result != nullptr)
            result->push_back(entry.first);
    });
}

void Object::LowerRuntimeInstanceIDCounter()
{
    Mutex::AutoLock lock(s_ObjectLock);
    // Only ever lowers the counter: from -50 it jumps to -10000, but from -10500 it stays, so no
    // ID is handed out twice.
    if (s_RuntimeInstanceIDCounter > kLoweredRuntimeInstanceIDCounter)
        s_RuntimeInstanceIDCounter = kLoweredRuntimeInstanceIDCounter;
}

size_t Object::GetLiveObjectCount()
{
    return s_InstanceIDMap.size();
}

size_t Object::GetInstanceIDMapBucketCount()
{
    return s_InstanceIDMap.bucket_count();
}

// ---- The managed wrapper ----------------------------------------------------------

void Object::SetCachedScriptingObject(ScriptingObject* wrapper)
{
    ScriptingWrapperBackend* backend = GetScriptingWrapperBackend();
    if (wrapper == nullptr)
    {
        if (m_CachedScriptingObject == nullptr)
            return;
        if (backend != nullptr)
        {
            // Done while the handle still pins the wrapper; once the handle is freed, the
            // collector may reclaim it.
            backend->SetNativeObjectPointer(m_CachedScriptingObject, nullptr);
            backend->FreeHandle(m_ScriptingGCHandle);
        }
        m_ScriptingGCHandle = 0;
        m_CachedScriptingObject = nullptr;
        return;
    }

    if (wrapper == m_CachedScriptingObject)
        return;
    if (backend == nullptr)
    {
        ErrorString("A managed wrapper can not be kept without the scripting host");
        return;
    }
    // A handle held before (strong or weak) is given back, so none leaks.
    if (m_ScriptingGCHandle != 0)
        backend->FreeHandle(m_ScriptingGCHandle);
    // Pinning keeps the wrapper alive and at a fixed address, which is what makes the raw cached
    // pointer below valid.
    m_ScriptingGCHandle = backend->NewPinnedHandle(wrapper);
    m_CachedScriptingObject = wrapper;
    // Also when a weakened wrapper turns strong again: weakening cleared it.
    backend->SetNativeObjectPointer(wrapper, this);
}

void Object::MakeScriptingReferenceWeak()
{
    ScriptingWrapperBackend* backend = GetScriptingWrapperBackend();
    if (m_ScriptingGCHandle == 0 || backend == nullptr)
        return;
    ScriptingObject* target = backend->GetHandleTarget(m_ScriptingGCHandle);
    // Taken while the strong handle still protects the target. Storing it has to wait until after
    // the next call, which frees the strong handle and zeroes the field.
    uint32_t weakHandle = backend->NewWeakHandle(target);
    SetCachedScriptingObject(nullptr);
    m_ScriptingGCHandle = weakHandle;
}

bool Object::MakeScriptingReferenceStrong()
{
    ScriptingWrapperBackend* backend = GetScriptingWrapperBackend();
    if (m_ScriptingGCHandle == 0 || backend == nullptr)
        return false;
    // The target must be read before the weak handle is freed. Null means the wrapper was
    // collected, and the object is then left with neither handle nor wrapper.
    ScriptingObject* target = backend->GetHandleTarget(m_ScriptingGCHandle);
    backend->FreeHandle(m_ScriptingGCHandle);
    m_ScriptingGCHandle = 0;
    if (target == nullptr)
        return false;
    // Takes a new pinned handle and restores the wrapper's pointer to this object.
    SetCachedScriptingObject(target);
    return true;
}

// ---- The object lock and destruction ------------------------------------------------

void LockObjectCreation()
{
    // Each call must be matched by one UnlockObjectCreation on the same thread.
    s_ObjectLock.Lock();
}

void UnlockObjectCreation()
{
    s_ObjectLock.Unlock();
}

void DeleteObjectInternal(Object* object)
{
    // Read before the destructors run: the memory goes back to this allocator.
    BaseAllocator* allocator = object->GetAllocator();
    // The destructor is virtual, so the most derived class is torn down first and the registry
    // entry goes last, in Object's own destructor.
    object->~Object();
    allocator->Deallocate(object);
}

void DestroySingleObject(Object* object)
{
    if (object == nullptr)
        return;
    // Before the object lock: the persistent manager's lock comes first.
    if (object->IsPersistent())
    {
        // Needs the instance ID, which the destructor resets to 0, so the file has to be told
        // before deletion.
        PersistentObjectProvider* provider = GetPersistentObjectProvider();
        if (provider != nullptr)
            provider->MakeObjectUnpersistent(object->GetInstanceID(), kMarkDestroyedInFile);
        object->SetIsPersistent(false);
    }
    Mutex::AutoLock lock(s_ObjectLock);
    DeleteObjectInternal(object);
}

void SetDisableImmediateDestruction(bool disable)
{
    // Merely records the state; DestroySingleObject does not consult it, so the check belongs to
    // whoever requests the destruction.
    s_DisableImmediateDestruction = disable ? 1 : 0;
}

bool GetDisableImmediateDestruction()
{
    return s_DisableImmediateDestruction != 0;
}
