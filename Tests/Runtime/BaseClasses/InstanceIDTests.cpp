// Instance IDs, the registry of live objects, references and destruction.
// The sequence test must be the first to make objects in its process (ctest
// runs each case in a process of its own).

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

#include <thread>

namespace
{

// Shares one persistent-object provider among the tests but leaves it uninstalled, so each test
// chooses whether IDs of unloaded objects can reach a persistent manager. Tests that never call
// InstallProvider see the objects in memory and nothing else.
class InstanceIDTest : public ObjectModelTest
{
protected:
    // Registers the member by address. Until this runs, conversions that need a persistent manager
    // give 0, which LocalIdentifiersConvertThroughThePersistentManager checks before calling it.
    void InstallProvider() { SetPersistentObjectProvider(&m_Provider); }

    FakePersistentObjectProvider m_Provider;
};

TEST_F(InstanceIDTest, RunTimeIDsFollowTheSequenceAcrossTheCounterDrop)
{
    // Empty at load, already at its full start size.
    EXPECT_EQ(0u, Object::GetLiveObjectCount());
    // 131072 is 2 to the power 17. Together with the zero live count this shows the map is sized
    // up front and not grown by the first insertions.
    EXPECT_EQ(131072u, Object::GetInstanceIDMapBucketCount());

    std::vector<int> ids;
    // Run-time IDs step down by 2, so the first two objects get -12 and -14.
    for (int i = 0; i < 2; ++i)
        ids.push_back(Make<EditorExtension>()->GetInstanceID());
    // Moves the counter to -10000. The next object takes one more step and gets -10002, not -10000
    // itself.
    Object::LowerRuntimeInstanceIDCounter();
    ids.push_back(Make<EditorExtension>()->GetInstanceID());
    // Already below -10000: a second drop leaves the counter alone.
    Object::LowerRuntimeInstanceIDCounter();
    ids.push_back(Make<EditorExtension>()->GetInstanceID());

    EXPECT_EQ((std::vector<int>{-12, -14, -10002, -10004}), ids);
}

TEST_F(InstanceIDTest, ObjectsAreFoundByIDUntilDestroyed)
{
    // These small values must never resolve to an object; the sequence test shows run-time IDs
    // starting further down, at -12.
    for (int reserved : {0, -1, -2})
        EXPECT_EQ(nullptr, Object::IDToPointer(reserved)) << reserved;

    // The count is compared with this starting value after destruction, so the check holds
    // whatever number of objects was alive before.
    size_t liveBefore = Object::GetLiveObjectCount();
    EditorExtension* object = Make<EditorExtension>();
    int instanceID = object->GetInstanceID();
    // Run-time IDs are even, which follows from the step of 2 starting at an even number.
    EXPECT_EQ(0, instanceID % 2);
    EXPECT_EQ(object, Object::IDToPointer(instanceID));
    EXPECT_EQ(object, Object::IDToPointerLocked(instanceID));
    EXPECT_TRUE(Object::IsObjectAvailable(instanceID));

    DestroySingleObject(object);
    EXPECT_EQ(nullptr, Object::IDToPointer(instanceID));
    EXPECT_FALSE(Object::IsObjectAvailable(instanceID));
    EXPECT_EQ(liveBefore, Object::GetLiveObjectCount());
    // Destroying null is accepted and does nothing that the test could trip over, so callers need
    // no null check.
    DestroySingleObject(nullptr);
}

TEST_F(InstanceIDTest, ProducingWithAKnownIDRegistersPerCreationMode)
{
    // This creation mode stores the ID in the object but leaves it out of the registry. Lookup of
    // 1000 therefore gives null until RegisterInstanceID is called explicitly.
    Object* fromLoadingThread = Object::Produce(ClassID(EditorExtension), 1000, nullptr, CreateFromLoadingThread);
    ASSERT_NE(nullptr, fromLoadingThread);
    EXPECT_EQ(1000, fromLoadingThread->GetInstanceID());
    EXPECT_EQ(nullptr, Object::IDToPointer(1000));
    fromLoadingThread->RegisterInstanceID();
    EXPECT_EQ(fromLoadingThread, Object::IDToPointer(1000));

    // An ID already present keeps its first entry, also when the refused object is destroyed.
    Object* duplicate = Object::Produce(ClassID(EditorExtension), 1000, nullptr, CreateNormal);
    EXPECT_EQ(fromLoadingThread, Object::IDToPointer(1000));
    DestroySingleObject(duplicate);
    EXPECT_EQ(fromLoadingThread, Object::IDToPointer(1000));

    LockObjectCreation();
    // Passing 0 asks Produce to pick an ID. The caller already holds the creation lock here, and
    // the object is registered by the time Produce returns, since the lookup after unlocking finds
    // it.
    Object* underLock = Object::Produce(ClassID(EditorExtension), 0, nullptr, CreateUnderObjectLock);
    UnlockObjectCreation();
    EXPECT_EQ(underLock, Object::IDToPointer(underLock->GetInstanceID()));

    // Both objects came straight from Produce, so the test destroys them itself.
    DestroySingleObject(underLock);
    DestroySingleObject(fromLoadingThread);
    EXPECT_EQ(nullptr, Object::IDToPointer(1000));
}

TEST_F(InstanceIDTest, FindObjectsOfTypeCountsLiveObjectsOfDerivedClasses)
{
    Make<EditorExtension>();
    Make<EditorExtension>();
    // The manager matches GameManager and GlobalGameManager queries through inheritance, but not
    // EditorExtension, which is why that count below stays at 2 while Object gives 2 + 1 = 3.
    DelayedCallManager* manager = Make<DelayedCallManager>();

    std::vector<Object*> managers;
    EXPECT_EQ(1, Object::FindObjectsOfType(ClassID(GameManager), &managers));
    EXPECT_EQ((std::vector<Object*>{manager}), managers);
    // A null output vector is allowed when just the count is wanted.
    EXPECT_EQ(2, Object::FindObjectsOfType(ClassID(EditorExtension), nullptr));
    EXPECT_EQ(3, Object::FindObjectsOfType(ClassID(Object), nullptr));
    EXPECT_EQ(0, Object::FindObjectsOfType(ClassID(Component), nullptr));

    std::vector<int> ids;
    EXPECT_EQ(1, Object::FindInstanceIDsOfType(ClassID(GlobalGameManager), &ids));
    EXPECT_EQ((std::vector<int>{manager->GetInstanceID()}), ids);
}

TEST_F(InstanceIDTest, RemoveLoadedInstanceIDsClearsOnlyLiveIDs)
{
    int live = Make<EditorExtension>()->GetInstanceID();
    Object* destroyed = Make<EditorExtension>();
    int destroyedID = destroyed->GetInstanceID();
    DestroySingleObject(destroyed);

    // One entry for each case: a live ID, an ID nothing was registered under, zero, and an ID
    // whose object is gone. Only the first is overwritten with 0; the array keeps its length and
    // order, so {live, 1234, 0, destroyedID} becomes {0, 1234, 0, destroyedID}.
    int ids[] = {live, 1234, 0, destroyedID};
    Object::RemoveLoadedInstanceIDs(ids, 4);
    EXPECT_EQ(0, ids[0]);
    EXPECT_EQ(1234, ids[1]);
    EXPECT_EQ(0, ids[2]);
    EXPECT_EQ(destroyedID, ids[3]);
}

// ---- References ----------------------------------------------------------------

TEST_F(InstanceIDTest, AReferenceThatCannotBeLoadedResolvesToNull)
{
    InstallProvider();
    Object* destroyed = Make<EditorExtension>();
    // The reference survives its target because it is resolved by ID at each use. After the
    // destruction below it yields null, not a dangling pointer.
    PPtr<Object> toDestroyed(destroyed);
    DestroySingleObject(destroyed);

    EXPECT_EQ(nullptr, PPtr<Object>().Resolve());
    EXPECT_EQ(nullptr, toDestroyed.Resolve());
    EXPECT_EQ(nullptr, PPtr<Object>::FromInstanceID(2).Resolve());
    // IsNull resolves the reference too, so it triggers a second load request for ID 2. A failed
    // load is not remembered by a PPtr, hence the two entries in the list.
    EXPECT_TRUE(PPtr<EditorExtension>::FromInstanceID(2).IsNull());
    // Only the stored ID reached the persistent manager: run-time IDs and 0 never start a load.
    EXPECT_EQ((std::vector<int>{2, 2}), m_Provider.loadRequests);
}

TEST_F(InstanceIDTest, AReferenceToAStoredObjectLoadsItOnce)
{
    InstallProvider();
    m_Provider.loadable[4] = ClassID(EditorExtension);
    // Availability covers objects that could be loaded, not just live ones. Asking does not load:
    // the request list further down holds the single entry made by the dereference.
    EXPECT_TRUE(Object::IsObjectAvailable(4));
    EXPECT_FALSE(Object::IsObjectAvailable(6));

    PPtr<EditorExtension> reference = PPtr<EditorExtension>::FromInstanceID(4);
    // The implicit conversion to a pointer performs the load. The later Resolve finds the object
    // registered under 4 and makes no further request.
    EditorExtension* loaded = reference;
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(4, loaded->GetInstanceID());
    EXPECT_EQ(loaded, reference.Resolve());
    EXPECT_EQ((std::vector<int>{4}), m_Provider.loadRequests);
    DestroySingleObject(loaded);
}

TEST_F(InstanceIDTest, ATypedReferenceToAnotherClassResolvesToNull)
{
    EditorExtension* object = Make<EditorExtension>();
    DelayedCallManager* manager = Make<DelayedCallManager>();

    // The ID belongs to a live object, but the class check fails because an EditorExtension is not
    // a GameManager. A mismatch gives null, just like a missing object.
    EXPECT_EQ(nullptr, PPtr<GameManager>::FromInstanceID(object->GetInstanceID()).Resolve());
    EXPECT_EQ(manager, PPtr<GameManager>::FromInstanceID(manager->GetInstanceID()).Resolve());
    EXPECT_EQ(nullptr, dynamic_instanceID_cast<LevelGameManager>(manager->GetInstanceID()));
    EXPECT_EQ(manager, dynamic_instanceID_cast<GlobalGameManager>(manager->GetInstanceID()));
    // Converting to a reference to a base class carries the ID across unchanged.
    PPtr<Object> widened = PPtr<GameManager>(manager);
    EXPECT_EQ(manager->GetInstanceID(), widened.GetInstanceID());
    EXPECT_STREQ("PPtr<GameManager>", PPtr<GameManager>::GetTypeString());
}

TEST_F(InstanceIDTest, ImmediatePtrKeepsWhatItResolvedTo)
{
    InstallProvider();
    EditorExtension* live = Make<EditorExtension>();

    ImmediatePtr<EditorExtension> toLive;
    // Until the first Resolve the pointer holds an ID and reports itself as tagged. Resolving
    // replaces that ID with the object pointer, and GetInstanceID gives the same answer in both
    // states.
    toLive.SetInstanceID(live->GetInstanceID());
    EXPECT_TRUE(toLive.IsTagged());
    EXPECT_EQ(live->GetInstanceID(), toLive.GetInstanceID());
    EXPECT_EQ(live, toLive.Resolve());
    EXPECT_FALSE(toLive.IsTagged());
    EXPECT_EQ(live->GetInstanceID(), toLive.GetInstanceID());

    ImmediatePtr<EditorExtension> unloadable;
    // Nothing can be loaded under 8, so the first Resolve stores null and the ID is lost:
    // GetInstanceID then gives 0. The second Resolve makes no new request, unlike a PPtr, which
    // would ask again.
    unloadable.SetInstanceID(8);
    EXPECT_EQ(nullptr, unloadable.Resolve());
    EXPECT_FALSE(unloadable.IsTagged());
    EXPECT_EQ(0, unloadable.GetInstanceID());
    EXPECT_EQ(nullptr, unloadable.Resolve());
    EXPECT_EQ((std::vector<int>{8}), m_Provider.loadRequests);
}

TEST_F(InstanceIDTest, LocalIdentifiersConvertThroughThePersistentManager)
{
    // Starts at a value other than 0, so the check proves that the conversion writes its output
    // even without a persistent manager.
    int instanceID = -1;
    LocalSerializedObjectIdentifier identifier;
    identifier.localIdentifierInFile = 5;
    LocalIdentifierToInstanceID(identifier, instanceID);
    EXPECT_EQ(0, instanceID) << "no persistent manager";

    InstallProvider();
    LocalIdentifierToInstanceID(identifier, instanceID);
    EXPECT_EQ(10, instanceID);
    // A local identifier of 0 means no object and maps to instance ID 0, even with the provider
    // installed.
    identifier.localIdentifierInFile = 0;
    LocalIdentifierToInstanceID(identifier, instanceID);
    EXPECT_EQ(0, instanceID);

    // The reverse of the conversion above: 5 became 10, and 10 becomes 5 again.
    InstanceIDToLocalIdentifier(10, identifier);
    EXPECT_EQ(5, identifier.localIdentifierInFile);
    InstanceIDToLocalIdentifier(0, identifier);
    EXPECT_EQ(0, identifier.localSerializedFileIndex);
    EXPECT_EQ(0, identifier.localIdentifierInFile);
}

TEST_F(InstanceIDTest, ThreadSafeLookupLoadsOnTheCallingThread)
{
    InstallProvider();
    m_Provider.loadable[12] = ClassID(EditorExtension);
    // Makes the test thread count as the main thread, so the worker below is treated as a
    // different one.
    Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    EditorExtension* live = Make<EditorExtension>();

    Object* foundElsewhere = nullptr;
    // A non-null marker that is never dereferenced; finding null after the join proves that the
    // worker assigned the result.
    Object* loadedElsewhere = reinterpret_cast<Object*>(1);
    std::thread worker([&] {
        // A live object is returned directly from the registry. ID 12 is not live, so the next
        // call goes to the provider's threaded load path, which is recorded separately from
        // main-thread loads and yields null here.
        foundElsewhere = InstanceIDToObjectThreadSafe(live->GetInstanceID());
        loadedElsewhere = InstanceIDToObjectThreadSafe(12);
    });
    // The worker writes to locals of this function by reference, so it must be joined before they
    // are read.
    worker.join();
    EXPECT_EQ(live, foundElsewhere);
    EXPECT_EQ(nullptr, loadedElsewhere);
    EXPECT_EQ((std::vector<int>{12}), m_Provider.threadedLoadRequests);
    EXPECT_TRUE(m_Provider.loadRequests.empty());

    // The main thread loads (and wakes) through the usual dereference.
    Object* loadedHere = InstanceIDToObjectThreadSafe(12);
    ASSERT_NE(nullptr, loadedHere);
    EXPECT_EQ((std::vector<int>{12}), m_Provider.loadRequests);
    DestroySingleObject(loadedHere);
}

// ---- Destruction and the managed wrapper ------------------------------------------

// Journals its own destructor, which runs while the object is still registered.
class JournalObject : public EditorExtension
{
public:
    // The journal is kept by reference and written to in the destructor, so it must outlive the
    // object.
    JournalObject(BaseAllocator* allocator, std::vector<std::string>& journal)
        : EditorExtension(allocator, CreateNormal), m_Journal(journal)
    {
    }
    ~JournalObject() override
    {
        // Comparing with this, not merely with non-null, also rules out another object being
        // registered under the same ID.
        bool registered = Object::IDToPointer(GetInstanceID()) == this;
        m_Journal.push_back(registered ? "derived destructor (registered)" : "derived destructor (unregistered)");
    }

private:
    std::vector<std::string>& m_Journal;
};

// Makes the provider, the wrapper backend, the allocator and the object write to one journal, so
// the relative order of steps performed by different parts can be compared as a single list.
class DestructionTest : public InstanceIDTest
{
protected:
    void SetUp() override
    {
        InstanceIDTest::SetUp();
        InstallProvider();
        SetScriptingWrapperBackend(&m_Backend);
        m_Provider.journal = &m_Journal;
        m_Backend.journal = &m_Journal;
        m_Allocator.journal = &m_Journal;
    }

    // Builds the object in memory from m_Allocator and hands it the same allocator, through which
    // destruction later releases the memory. Construction alone gives no ID;
    // AllocateAndAssignInstanceID assigns and registers one. The caller must destroy the result
    // with DestroySingleObject.
    JournalObject* MakeJournalObject()
    {
        void* memory = m_Allocator.Allocate(sizeof(JournalObject));
        JournalObject* object = new (memory) JournalObject(&m_Allocator, m_Journal);
        object->AllocateAndAssignInstanceID();
        return object;
    }

    std::vector<std::string> m_Journal;
    CountingAllocator m_Allocator;
    FakeScriptingWrapperBackend m_Backend;
};

TEST_F(DestructionTest, ObjectsAreDestroyedInTheFixedOrder)
{
    JournalObject* object = MakeJournalObject();
    int instanceID = object->GetInstanceID();
    // Being persistent is what adds the unpersist step to destruction; the next test leaves the
    // flag unset and sees no such entry.
    object->SetIsPersistent(true);
    ScriptingObject wrapper;
    // The link runs both ways: wrapper to object here, object to wrapper on the next line.
    // Destruction must cut this side, or scripts would keep a pointer to freed memory.
    wrapper.cachedNativeObject = object;
    object->SetCachedScriptingObject(&wrapper);
    // Drops whatever the setup logged, leaving destruction steps alone to be compared.
    m_Journal.clear();

    DestroySingleObject(object);

    // Unpersisting comes first, while the object is still whole. The wrapper is cleared before its
    // handle is freed, because the handle is what keeps the wrapper reachable, and the memory goes
    // last since every earlier step still uses the object.
    std::vector<std::string> expected = {"unpersist mode 1 (live)", "derived destructor (registered)",
                                         "clear wrapper", "free handle", "deallocate"};
    EXPECT_EQ(expected, m_Journal);
    EXPECT_EQ(nullptr, Object::IDToPointer(instanceID));
    EXPECT_EQ(nullptr, wrapper.cachedNativeObject);
    EXPECT_TRUE(m_Backend.handles.empty());
    EXPECT_EQ(1, m_Allocator.deallocations);
}

TEST_F(DestructionTest, ARunTimeObjectIsNotUnhookedFromAnyFile)
{
    DestroySingleObject(MakeJournalObject());
    EXPECT_EQ((std::vector<std::string>{"derived destructor (registered)", "deallocate"}), m_Journal);
}

TEST_F(DestructionTest, WrapperSurvivesTheGarbageCollectorOnlyWhileScriptsHoldIt)
{
    JournalObject* object = MakeJournalObject();
    ScriptingObject wrapper;
    wrapper.cachedNativeObject = object;
    object->SetCachedScriptingObject(&wrapper);
    // Caching a wrapper takes a strong handle, so the collector cannot remove the wrapper while
    // the object is in this state.
    uint32_t pinned = object->GetScriptingGCHandle();
    EXPECT_NE(0u, pinned);
    EXPECT_FALSE(m_Backend.IsWeak(pinned));

    // Survived: strong again, same wrapper.
    object->MakeScriptingReferenceWeak();
    // While the handle is weak the cached pointer reads as null, since the wrapper may vanish at
    // any collection. Making the reference strong fetches the wrapper back through the handle.
    EXPECT_EQ(nullptr, object->GetCachedScriptingObject());
    EXPECT_TRUE(m_Backend.IsWeak(object->GetScriptingGCHandle()));
    EXPECT_TRUE(object->MakeScriptingReferenceStrong());
    EXPECT_EQ(&wrapper, object->GetCachedScriptingObject());
    EXPECT_FALSE(m_Backend.IsWeak(object->GetScriptingGCHandle()));

    // Collected: no handle and no wrapper remain.
    object->MakeScriptingReferenceWeak();
    m_Backend.CollectWeaklyHeld();
    EXPECT_FALSE(object->MakeScriptingReferenceStrong());
    EXPECT_EQ(0u, object->GetScriptingGCHandle());
    EXPECT_EQ(nullptr, object->GetCachedScriptingObject());
    // Calling it again with no handle left is harmless and reports false once more.
    EXPECT_FALSE(object->MakeScriptingReferenceStrong());
    EXPECT_TRUE(m_Backend.handles.empty());
    DestroySingleObject(object);
}

TEST_F(DestructionTest, DestroyingAnObjectHeldWeaklyFreesItsHandle)
{
    JournalObject* object = MakeJournalObject();
    ScriptingObject wrapper;
    object->SetCachedScriptingObject(&wrapper);
    // The cached pointer is null from here on, so destruction has to find the wrapper's handle by
    // the handle itself and not by that pointer.
    object->MakeScriptingReferenceWeak();
    // Confirms that a handle exists, without which the empty list at the end would prove nothing.
    ASSERT_EQ(1u, m_Backend.handles.size());

    DestroySingleObject(object);
    EXPECT_TRUE(m_Backend.handles.empty());
}

TEST_F(InstanceIDTest, FlagWordFieldsStayApart)
{
    EditorExtension* object = Make<EditorExtension>();
    // Set before the oversized values below, so bits spilling out of either field could show up as
    // a change in a neighbour.
    object->SetIsPersistent(true);
    // 0x1FF has nine bits set; dropping the ninth leaves 0xFF.
    object->SetTemporaryFlags(0x1FF);  // only 8 bits are kept
    // 0x13 is binary 1 0011; keeping the low four bits leaves 0x3.
    object->SetHideFlags(0x13);        // only the low 4 bits are kept
    EXPECT_TRUE(object->IsPersistent());
    EXPECT_EQ(0xFFu, object->GetTemporaryFlags());
    EXPECT_EQ(0x3, object->GetHideFlags());

    // Resets the hide flags but leaves the temporary flags and persistence as they were.
    object->ClearTransientState();
    EXPECT_EQ(0, object->GetHideFlags());
    EXPECT_EQ(0xFFu, object->GetTemporaryFlags());
    object->SetTemporaryFlags(0);
    EXPECT_TRUE(object->IsPersistent());
    // Keeps the later destruction of the object out of the unpersist step, as this test installs
    // no provider.
    object->SetIsPersistent(false);
}

TEST_F(InstanceIDTest, ImmediateDestructionCanBeDisabled)
{
    EXPECT_FALSE(GetDisableImmediateDestruction());
    SetDisableImmediateDestruction(true);
    EXPECT_TRUE(GetDisableImmediateDestruction());
    // The switch is global state, so it is put back to its default of false.
    SetDisableImmediateDestruction(false);
    EXPECT_FALSE(GetDisableImmediateDestruction());
}

} // namespace
