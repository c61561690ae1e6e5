/*
 * Defines how the test object is stored and how each test starts and ends. SetUp builds the class
 * registry on first use and empties the process-wide list of woken objects, tests then create
 * objects through the fixture, and TearDown destroys those that are left. Objects under a chosen
 * ID come from the registry's factory, so they need SetUp to have run.
 */
#include "Tests/Runtime/Serialize/SerializeObjectFixture.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Utilities/Allocator.h"

std::vector<std::pair<int, int>> g_WokenObjects;

template<class TransferFunction>
void SerializeTestObject::Transfer(TransferFunction& transfer)
{
    Object::Transfer(transfer);
    TRANSFER(m_Count);
    TRANSFER(m_Total);
    TRANSFER(m_Small);
    // With the flag set the stream ends after m_Small; a reader must set the same flag or it would
    // go on into fields that were not written.
    if (m_WriteOnlyCounts)
        return;
    transfer.Align();
    transfer.Transfer(m_Name, "m_Name", kHiddenMask);
    transfer.Transfer(m_Followed, "m_Followed", kFollowReferenceMask);
    TRANSFER(m_Ignored);
    transfer.Transfer(m_Kept, "m_Kept", kKeepReferenceMask);
    transfer.Transfer(m_Cleared, "m_Cleared", kClearReferenceMask);
    transfer.Transfer(m_Father, "m_Father", kClearUnmappedReferenceMask);
    transfer.Transfer(m_Children, "m_Children", kFollowReferenceMask);
}

IMPLEMENT_OBJECT_SERIALIZE(SerializeTestObject)

namespace
{
void EnsureClassRegistryBuilt()
{
    static bool s_Built = false;
    if (s_Built)
        return;
    s_Built = true;
    RegisterAllClasses();
    RegisterClassImplementation<TestObjectOfClass<ClassID(Texture2D)>>();
    RegisterClassImplementation<TestObjectOfClass<ClassID(Material)>>();
    BuildClassRegistry();
}
}  // namespace

BaseAllocator* SerializeObjectTest::Allocator()
{
    return &GetKestromDefaultAllocator();
}

void* SerializeObjectTest::Memory(size_t size)
{
    return Allocator()->Allocate(size);
}

void SerializeObjectTest::SetUp()
{
    EnsureClassRegistryBuilt();
    g_WokenObjects.clear();
}

void SerializeObjectTest::TearDown()
{
    m_Made.DestroySurvivors();
}

SerializeTestObject* SerializeObjectTest::MakeTextureWithID(int instanceID)
{
    Object* object = Object::Produce(ClassID(Texture2D), instanceID, Allocator(), CreateNormal);
    // The ID is recorded, not the pointer, as Destroy may come first.
    m_Made.Keep(instanceID);
    return static_cast<SerializeTestObject*>(object);
}

void SerializeObjectTest::Destroy(Object* object)
{
    DestroySingleObject(object);
}
