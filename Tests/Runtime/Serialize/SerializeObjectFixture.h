#pragma once
// Engine objects for the tests of the transfer utilities and the awake queue:
// one serializable test class, instantiated under any class ID, with the
// class registry built once per process.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Tests/Common/MadeObjects.h"

// Every AwakeFromLoad call: (instance ID, mode).
extern std::vector<std::pair<int, int>> g_WokenObjects;

class SerializeTestObject : public Object
{
public:
    static const char* GetClassStringStatic() { return "SerializeTestObject"; }
    DECLARE_OBJECT_SERIALIZE()

    SerializeTestObject(BaseAllocator* allocator, ObjectCreationMode mode) : Object(allocator, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override { g_WokenObjects.emplace_back(GetInstanceID(), int(mode)); }
    void ClearTransientState() override
    {
        Object::ClearTransientState();
        m_ClearedTransientState = true;
    }

    SInt32 m_Count = 0;
    SInt32 m_Total = 0;
    SInt16 m_Small = 0;
    std::string m_Name;
    PPtr<Object> m_Followed;   // kFollowReferenceMask
    PPtr<Object> m_Ignored;    // no flags
    PPtr<Object> m_Kept;       // kKeepReferenceMask
    PPtr<Object> m_Cleared;    // kClearReferenceMask
    PPtr<Object> m_Father;     // kClearUnmappedReferenceMask
    std::vector<PPtr<Object>> m_Children;  // kFollowReferenceMask
    bool m_ClearedTransientState = false;
    bool m_WriteOnlyCounts = false;  // the stream holds only the three numbers
};

template<int kClassID>
class TestObjectOfClass : public SerializeTestObject
{
public:
    static int GetClassIDStatic() { return kClassID; }
    TestObjectOfClass(BaseAllocator* allocator, ObjectCreationMode mode) : SerializeTestObject(allocator, mode) {}
    int GetClassIDVirtual() const override { return kClassID; }
};

// Texture2D and Material are bound to the test class, so stored (positive)
// IDs can be produced; other classes are made at run time.
class SerializeObjectTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A live object of the class with the next run-time ID.
    template<int kClassID>
    TestObjectOfClass<kClassID>* Make()
    {
        return Track(new (Memory(sizeof(TestObjectOfClass<kClassID>)))
                         TestObjectOfClass<kClassID>(Allocator(), CreateNormal));
    }
    // A live Texture2D under the given ID.
    SerializeTestObject* MakeTextureWithID(int instanceID);
    void Destroy(Object* object);

private:
    template<class T>
    T* Track(T* object)
    {
        object->AllocateAndAssignInstanceID();
        m_Made.Keep(object->GetInstanceID());
        return object;
    }
    static BaseAllocator* Allocator();
    static void* Memory(size_t size);

    MadeObjects m_Made;
};
