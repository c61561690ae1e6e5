/*
 * Implements the shared start-up and the test doubles. Each double keeps its state in public
 * members that a test fills beforehand or reads afterwards, and can write to a journal; giving
 * several of them the same journal shows the order of their calls. The fixture starts the object
 * model before a test and removes the doubles after it.
 */
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/ManagerContext.h"

#include <cstdlib>

void EnsureObjectModelStarted()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    // Set before the work, so a call made during start-up returns at once instead of registering
    // the classes twice.
    s_Started = true;
    RegisterAllClasses();
    // Classes must be registered before the registry is built, and the context comes last because
    // it looks its class IDs up by name.
    BuildClassRegistry();
    ManagerContextInitializeClasses(GetManagerContext());
}

void* CountingAllocator::Allocate(size_t size)
{
    ++allocations;
    return std::malloc(size);
}

void CountingAllocator::Deallocate(void* memory)
{
    // Counts every call, a null pointer included, which std::free accepts.
    ++deallocations;
    if (journal != nullptr)
        journal->push_back("deallocate");
    std::free(memory);
}

Object* FakePersistentObjectProvider::LoadObject(int instanceID)
{
    // Noted before the lookup, so requests that find nothing are listed too.
    loadRequests.push_back(instanceID);
    std::map<int, int>::const_iterator found = loadable.find(instanceID);
    if (found == loadable.end())
        return nullptr;
    return Object::Produce(found->second, instanceID, nullptr, CreateNormal);
}

Object* FakePersistentObjectProvider::LoadObjectThreaded(int instanceID)
{
    // Only records the request; null comes back even for an ID that LoadObject could produce.
    threadedLoadRequests.push_back(instanceID);
    return nullptr;
}

void FakePersistentObjectProvider::MakeObjectUnpersistent(int instanceID, int mode)
{
    if (journal == nullptr)
        return;
    // Looking the object up at this moment shows whether it was unpersisted before or after it
    // left the ID table.
    Object* live = Object::IDToPointer(instanceID);
    journal->push_back("unpersist mode " + std::to_string(mode) + (live != nullptr ? " (live)" : " (gone)"));
}

// File-local identifiers stand for instance ID 2 * path ID in file 0.
void FakePersistentObjectProvider::LocalSerializedObjectIdentifierToInstanceID(
    const LocalSerializedObjectIdentifier& identifier, int& instanceID)
{
    instanceID = identifier.localIdentifierInFile * 2;
}

void FakePersistentObjectProvider::InstanceIDToLocalSerializedObjectIdentifier(int instanceID,
                                                                               LocalSerializedObjectIdentifier& identifier)
{
    identifier.localSerializedFileIndex = 0;
    // Undoes the mapping above for even IDs only: 10 gives 5 and returns to 10, but 11 also gives
    // 5 and returns as 10.
    identifier.localIdentifierInFile = instanceID / 2;
}

uint32_t FakeScriptingWrapperBackend::NewHandle(ScriptingObject* wrapper, bool weak)
{
    // Numbers start at 1 and are not reused after a free, so a stale handle finds nothing instead
    // of a newer wrapper.
    uint32_t handle = m_NextHandle++;
    handles[handle] = Handle{wrapper, weak};
    if (journal != nullptr)
        journal->push_back(weak ? "new weak handle" : "new pinned handle");
    return handle;
}

ScriptingObject* FakeScriptingWrapperBackend::GetHandleTarget(uint32_t handle)
{
    std::map<uint32_t, Handle>::const_iterator found = handles.find(handle);
    // A freed or unknown handle gives null, just like a weak one whose wrapper was collected.
    return found != handles.end() ? found->second.target : nullptr;
}

void FakeScriptingWrapperBackend::FreeHandle(uint32_t handle)
{
    handles.erase(handle);
    if (journal != nullptr)
        journal->push_back("free handle");
}

void FakeScriptingWrapperBackend::SetNativeObjectPointer(ScriptingObject* wrapper, Object* object)
{
    wrapper->cachedNativeObject = object;
    // Only clearing is journaled; setting a pointer leaves no entry.
    if (object == nullptr && journal != nullptr)
        journal->push_back("clear wrapper");
}

void FakeScriptingWrapperBackend::CollectWeaklyHeld()
{
    for (std::map<uint32_t, Handle>::iterator it = handles.begin(); it != handles.end(); ++it)
    {
        if (it->second.weak)
            it->second.target = nullptr;
    }
}

bool FakeScriptingWrapperBackend::IsWeak(uint32_t handle) const
{
    std::map<uint32_t, Handle>::const_iterator found = handles.find(handle);
    return found != handles.end() && found->second.weak;
}

void ObjectModelTest::SetUp()
{
    EnsureObjectModelStarted();
}

void ObjectModelTest::TearDown()
{
    // The test's objects are destroyed first, while provider, backend and clock are still
    // installed, so their destruction can reach them.
    ObjectMakingTest::TearDown();
    SetPersistentObjectProvider(nullptr);
    SetScriptingWrapperBackend(nullptr);
    SetGameClock(nullptr);
}
