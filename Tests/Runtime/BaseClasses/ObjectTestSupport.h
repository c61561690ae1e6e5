#pragma once
// Shared fixture and test doubles of the object-model tests: the class
// registry built once per process, an allocator that counts, a persistent
// manager that loads only what a test gives it, a scripting host that keeps
// handles in a table, and a clock the test moves by hand.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/PersistentObjectProvider.h"
#include "Runtime/BaseClasses/ScriptingWrapperBackend.h"
#include "Runtime/Utilities/Allocator.h"
#include "Tests/Common/MadeObjects.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// A managed wrapper as the engine sees it: only its cached native pointer.
struct ScriptingObject
{
    Object* cachedNativeObject = nullptr;
};

// Registers the start-up class list, builds the registry and fills the
// manager context's class IDs, once per process.
void EnsureObjectModelStarted();

class CountingAllocator : public BaseAllocator
{
public:
    void* Allocate(size_t size) override;
    void Deallocate(void* memory) override;

    int allocations = 0;
    int deallocations = 0;
    std::vector<std::string>* journal = nullptr;
};

class FakePersistentObjectProvider : public PersistentObjectProvider
{
public:
    Object* LoadObject(int instanceID) override;
    Object* LoadObjectThreaded(int instanceID) override;
    bool IsObjectAvailable(int instanceID) override { return loadable.count(instanceID) != 0; }
    void MakeObjectUnpersistent(int instanceID, int mode) override;
    void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier,
                                                     int& instanceID) override;
    void InstanceIDToLocalSerializedObjectIdentifier(int instanceID,
                                                     LocalSerializedObjectIdentifier& identifier) override;

    // Instance ID -> class ID of what LoadObject produces for it.
    std::map<int, int> loadable;
    std::vector<int> loadRequests;
    std::vector<int> threadedLoadRequests;
    std::vector<std::string>* journal = nullptr;
};

class FakeScriptingWrapperBackend : public ScriptingWrapperBackend
{
public:
    uint32_t NewPinnedHandle(ScriptingObject* wrapper) override { return NewHandle(wrapper, false); }
    uint32_t NewWeakHandle(ScriptingObject* wrapper) override { return NewHandle(wrapper, true); }
    ScriptingObject* GetHandleTarget(uint32_t handle) override;
    void FreeHandle(uint32_t handle) override;
    void SetNativeObjectPointer(ScriptingObject* wrapper, Object* object) override;

    // A collection: every wrapper held only weakly is gone.
    void CollectWeaklyHeld();
    bool IsWeak(uint32_t handle) const;

    struct Handle
    {
        ScriptingObject* target;
        bool weak;
    };
    std::map<uint32_t, Handle> handles;
    std::vector<std::string>* journal = nullptr;

private:
    uint32_t NewHandle(ScriptingObject* wrapper, bool weak);
    uint32_t m_NextHandle = 1;
};

class ManualGameClock : public GameClock
{
public:
    double GetCurTime() const override { return time; }
    int GetFrameCount() const override { return frame; }

    double time = 0.0;
    int frame = 0;
};

// Starts the object model, installs no doubles, and destroys at the end every
// object the test made with Make.
class ObjectModelTest : public ObjectMakingTest
{
protected:
    void SetUp() override;
    void TearDown() override;
};
