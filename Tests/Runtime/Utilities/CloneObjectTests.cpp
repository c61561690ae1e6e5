/*
 * Tests the block-based memory stream and the object cloning, which shares its include list here.
 * The stream tests write a byte pattern, read it back and count blocks, locks and allocations. The
 * cloning tests build a small scene with the fixture, copy it, and inspect both the copies and the
 * untouched sources. CloneObject only makes, fills and remaps the copies and lists them in a table
 * of source and copy IDs; AwakeAndActivateClonedObjects then wakes what the table lists.
 * Instantiate does both and adds the name suffix. The journal shows which doubles woke and in what
 * order.
 */
#include "Runtime/Utilities/BlockMemoryCacher.h"
#include "Runtime/Utilities/CloneObject.h"

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Utilities/Allocator.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Math/MathTestUtility.h"
#include "Tests/Runtime/Utilities/CloneTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace
{

// ---- BlockMemoryCacher ------------------------------------------------------------------------

class CountingAllocator : public BaseAllocator
{
public:
    void* Allocate(size_t size) override
    {
        // Counts calls, not bytes; the tests compare this total with the number of deallocations
        // once the cacher is gone.
        ++allocations;
        return std::malloc(size);
    }
    void Deallocate(void* memory) override
    {
        ++deallocations;
        std::free(memory);
    }
    int allocations = 0;
    int deallocations = 0;
};

// Byte i is i * 7 + seed, cut to 8 bits: seed 1 gives 1, 8, 15 and so on. A different seed changes
// every byte, so data left from an earlier stream in a reused block does not pass for the new one.
std::vector<UInt8> Pattern(size_t size, int seed)
{
    std::vector<UInt8> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = UInt8(i * 7 + seed);
    return bytes;
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. Such a failure ends
// only this helper; the calling test goes on.
void WriteStream(BlockMemoryCacher& cacher, const std::vector<UInt8>& bytes)
{
    CacheWriter writer;
    writer.InitWrite(cacher);
    if (!bytes.empty())
        writer.Write(bytes.data(), bytes.size());
    ASSERT_TRUE(writer.CompleteWriting());
}

// Reads the whole stream in one call, then checks that the reader stopped exactly at the file
// length without running past it.
std::vector<UInt8> ReadStream(BlockMemoryCacher& cacher)
{
    std::vector<UInt8> bytes(cacher.GetFileLength());
    CacheReader reader;
    reader.InitRead(cacher, 0, cacher.GetFileLength());
    if (!bytes.empty())
        reader.Read(bytes.data(), bytes.size());
    EXPECT_EQ(reader.End(), cacher.GetFileLength());
    EXPECT_FALSE(reader.IsOutOfBounds());
    return bytes;
}

TEST(BlockMemoryCacherTest, StreamsOfEveryLengthReadBackThroughBlocksAndDirectly)
{
    // Lengths around block boundaries; each reuses the blocks of the one before.
    CountingAllocator allocator;
    BlockMemoryCacher cacher(allocator);
    // The order mixes growing and shrinking: 1000 is followed by 300, and 2560 by 3, so blocks
    // have to be given up as well as added.
    const UInt32 lengths[] = {0, 1, 255, 256, 257, 512, 1000, 300, 2560, 3};
    int seed = 0;
    for (UInt32 length : lengths)
    {
        SCOPED_TRACE(length);
        std::vector<UInt8> bytes = Pattern(length, ++seed);
        WriteStream(cacher, bytes);
        // The block count expected below uses integer division: 255 bytes give 1 block, 256 give
        // 2, 2560 give 11, and an empty stream still has 1.
        EXPECT_EQ(cacher.GetFileLength(), length);
        // A length on a block boundary keeps one spare block.
        EXPECT_EQ(cacher.GetBlockCount(), length / 256 + 1);
        EXPECT_EQ(ReadStream(cacher), bytes);

        std::vector<UInt8> direct(length + 10, 0xEE);
        if (length > 5)
        {
            // Starting at offset 5 puts the read inside a block, so for 257 bytes and more it also
            // has to cross a block boundary.
            cacher.DirectRead(direct.data(), 5, length - 5);
            EXPECT_TRUE(std::equal(bytes.begin() + 5, bytes.end(), direct.begin()));
        }
        // Writer, reader and direct read must each have released every block they locked.
        EXPECT_EQ(cacher.GetLockCount(), 0);
    }
}

TEST(BlockMemoryCacherTest, BlocksComeFromTheAllocatorAndAllGoBack)
{
    // Declared outside the inner scope so that it outlives the cacher, whose destructor still
    // hands memory back to it.
    CountingAllocator allocator;
    {
        BlockMemoryCacher cacher(allocator);
        EXPECT_EQ(cacher.GetPathName(), "MemoryStream");
        EXPECT_EQ(cacher.GetCacheSize(), 256u);
        EXPECT_EQ(cacher.GetBlockCapacity(), 256u);
        EXPECT_EQ(allocator.allocations, 1);  // the block table only

        // More blocks than the table holds, in one step: the table grows to fit.
        ASSERT_TRUE(cacher.SetFileLength(256 * 600));
        EXPECT_EQ(cacher.GetBlockCount(), 601u);
        EXPECT_GE(cacher.GetBlockCapacity(), 601u);
        // 256 * 600 + 17 bytes need 600 full blocks and one partial one, the same 601 blocks as
        // before.
        WriteStream(cacher, Pattern(256 * 600 + 17, 3));
        EXPECT_EQ(ReadStream(cacher), Pattern(256 * 600 + 17, 3));

        // Shrinking releases the surplus at once: 10 bytes need a single block.
        ASSERT_TRUE(cacher.SetFileLength(10));
        EXPECT_EQ(cacher.GetBlockCount(), 1u);
    }
    EXPECT_GT(allocator.allocations, 600);
    // The cacher has been destroyed here, so equal totals mean that every block and table it took
    // was returned.
    EXPECT_EQ(allocator.allocations, allocator.deallocations);
}

TEST(BlockMemoryCacherTest, BlocksBeyondTheStreamAreEmptyAndDirectReadsThereGiveZeros)
{
    CountingAllocator allocator;
    BlockMemoryCacher cacher(allocator);
    // 300 bytes fill block 0 and put the last 44 into block 1.
    WriteStream(cacher, Pattern(300, 1));

    UInt8* begin = nullptr;
    UInt8* end = nullptr;
    cacher.LockCacheBlock(1, &begin, &end);
    EXPECT_EQ(end - begin, 300 - 256);
    cacher.UnlockCacheBlock(1);
    // Indices past the end, and even a negative one, may be locked. They give an empty range and
    // still need the matching unlock, which the lock count below confirms.
    for (SInt32 block : {2, 50, -1})
    {
        cacher.LockCacheBlock(block, &begin, &end);
        EXPECT_EQ(begin, end) << block;
        cacher.UnlockCacheBlock(block);
    }
    EXPECT_EQ(cacher.GetLockCount(), 0);

    std::vector<UInt8> tail(600, 0xEE);
    // The first 256 bytes of this read fall into block 1, which is only partly filled. The check
    // starts after them, at stream offset 512, where no block exists.
    cacher.DirectRead(tail.data(), 256, tail.size());
    EXPECT_TRUE(std::all_of(tail.begin() + 256, tail.end(), [](UInt8 byte) { return byte == 0; }));
}

// ---- Cloning a hierarchy ----------------------------------------------------------------------

std::map<int, std::vector<std::string>> JournalByObject()
{
    std::map<int, std::vector<std::string>> events;
    // Keeps the order of events within one object but loses the order between objects; a test that
    // needs the latter has to walk the journal itself.
    for (const JournalEntry& entry : CloneJournal())
        events[entry.instanceID].push_back(entry.event);
    return events;
}

std::vector<std::string> ComponentClassNames(GameObject& gameObject)
{
    std::vector<std::string> names;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        names.push_back(gameObject.GetComponentPtrAtIndex(i)->GetClassName());
    return names;
}

GameObject& ChildGameObject(Transform& transform, int index)
{
    return *transform.GetChild(index)->GetGameObject();
}

// Asks the list node itself rather than the active flag, because a copy can be made and filled
// without being listed yet.
bool InActiveList(GameObject& gameObject)
{
    return gameObject.GetActiveGONode().IsInList();
}

TEST_F(CloneTest, CopiesTheHierarchyWithInternalReferencesOnTheCopiesAndOutsideOnesKept)
{
    Scene scene = BuildScene();
    InstanceIDRemapTable table;
    GameObject* copy = dynamic_pptr_cast<GameObject>(CloneObject(*scene.player, table));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, scene.player);

    // Three game objects with three components each, collected and sorted by source ID.
    ASSERT_EQ(table.size(), 12u);
    // Pairs sort by source ID first, and the binary search further down relies on that order.
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));

    // Same structure; the copied root has no father although its source has one.
    Transform& root = TransformOf(*copy);
    EXPECT_EQ(copy->GetName(), std::string("Player"));
    EXPECT_EQ(root.GetParent(), nullptr);
    ASSERT_EQ(root.GetChildrenCount(), 2);
    GameObject& left = ChildGameObject(root, 0);
    GameObject& right = ChildGameObject(root, 1);
    EXPECT_EQ(left.GetName(), std::string("Left"));
    EXPECT_EQ(right.GetName(), std::string("Right"));
    for (GameObject* member : {copy, &left, &right})
    {
        EXPECT_NE(member, scene.player);
        EXPECT_NE(member, scene.left);
        EXPECT_NE(member, scene.right);
        EXPECT_EQ(ComponentClassNames(*member), ComponentClassNames(*scene.player));
        // Each component of a copy must point back at that copy, not at the game object it was
        // cloned from.
        for (int i = 0; i < member->GetComponentCount(); ++i)
            EXPECT_EQ(member->GetComponentPtrAtIndex(i)->GetGameObject(), member);
        EXPECT_TRUE(member->IsActive());
    }
    EXPECT_EQ(TransformOf(left).GetParent(), &root);
    EXPECT_EQ(TransformOf(right).GetParent(), &root);

    // The references of the doubles, and the data beside them.
    EXPECT_EQ(ComponentOf<CloneTestComponent>(*copy).m_Target.Resolve(), &TransformOf(right));
    // Left aims at the player, which is part of the copied set, so its copy aims at the new
    // player. Right aims at World's transform, which is outside the set, so that reference stays
    // as it was.
    EXPECT_EQ(ComponentOf<CloneTestComponent>(left).m_Target.Resolve(), copy);
    EXPECT_EQ(ComponentOf<CloneTestComponent>(right).m_Target.Resolve(), &TransformOf(*scene.world));
    // BuildScene numbers player, left and right from 0, so right holds 1.5 + 2 = 3.5 and left
    // holds a speed of 10 + 1 = 11.
    EXPECT_EQ(ComponentOf<CloneTestComponent>(right).m_Value, 3.5f);
    EXPECT_EQ(ComponentOf<CloneTestScript>(left).m_Speed, 11);
    for (GameObject* member : {copy, &left, &right})
        EXPECT_EQ(ComponentOf<CloneTestComponent>(*member).m_Asset.Resolve(), scene.asset);

    // No reference of any copy, of any class, still points at a copied source.
    for (const std::pair<SInt32, SInt32>& pair : table)
    {
        for (int referenced : CollectReferencedIDs(*Object::IDToPointer(pair.second)))
        {
            // The comparison looks only at the source ID. INT32_MIN merely completes the pair and
            // has no influence on the result.
            bool isCopiedSource = std::binary_search(
                table.begin(), table.end(), std::make_pair(referenced, INT32_MIN),
                [](const std::pair<SInt32, SInt32>& a, const std::pair<SInt32, SInt32>& b) { return a.first < b.first; });
            EXPECT_FALSE(isCopiedSource) << Object::IDToPointer(pair.second)->GetClassName() << " -> " << referenced;
        }
    }

    // The sources are untouched: World still has only the source as its child.
    EXPECT_EQ(TransformOf(*scene.player).GetParent(), &TransformOf(*scene.world));
    ASSERT_EQ(TransformOf(*scene.world).GetChildrenCount(), 1);
    EXPECT_EQ(TransformOf(*scene.world).GetChild(0), &TransformOf(*scene.player));
    // Remapping works on the copies alone; the source's own reference must still lead to the
    // source's sibling.
    EXPECT_EQ(ComponentOf<CloneTestComponent>(*scene.player).m_Target.Resolve(), &TransformOf(*scene.right));
}

TEST_F(CloneTest, CopiesSleepUntilWokenThenWakeWithCopyModeInQueueOrder)
{
    Scene scene = BuildScene();
    InstanceIDRemapTable table;
    GameObject* copy = static_cast<GameObject*>(CloneObject(*scene.player, table));
    ASSERT_NE(copy, nullptr);

    // Made, filled and remapped, but nothing woken or listed yet.
    EXPECT_TRUE(CloneJournal().empty());
    // Until the second step runs, the copy is reachable only through the returned pointer, the
    // table and its ID.
    EXPECT_FALSE(InActiveList(*copy));

    AwakeAndActivateClonedObjects(table);
    std::map<int, std::vector<std::string>> events = JournalByObject();
    std::vector<int> componentOrder;
    std::vector<int> scriptOrder;
    // Stays negative until the first script wakes, which lets the loop notice any other component
    // that wakes after a script.
    int firstScriptEntry = -1;
    for (size_t i = 0; i < CloneJournal().size(); ++i)
    {
        const JournalEntry& entry = CloneJournal()[i];
        if (entry.event != "awake 4")
            continue;
        // Only the doubles write to the journal and no asset is copied here, so whatever is not a
        // script is a CloneTestComponent.
        int classID = Object::IDToPointer(entry.instanceID)->GetClassIDVirtual();
        if (classID == ClassID(CloneTestScript))
        {
            scriptOrder.push_back(entry.instanceID);
            if (firstScriptEntry < 0)
                firstScriptEntry = int(i);
        }
        else
        {
            componentOrder.push_back(entry.instanceID);
            EXPECT_LT(firstScriptEntry, 0) << "scripts wake after the other components";
        }
    }
    // Table order inside a queue: the copies in the order of their sources.
    std::vector<int> expectedComponents;
    std::vector<int> expectedScripts;
    // Game objects and transforms are in the table too, but they write no journal entries and are
    // passed over.
    for (const std::pair<SInt32, SInt32>& pair : table)
    {
        int classID = Object::IDToPointer(pair.second)->GetClassIDVirtual();
        if (classID == ClassID(CloneTestComponent))
            expectedComponents.push_back(pair.second);
        else if (classID == ClassID(CloneTestScript))
            expectedScripts.push_back(pair.second);
    }
    EXPECT_EQ(componentOrder, expectedComponents);
    EXPECT_EQ(scriptOrder, expectedScripts);

    // The script records its awake entry before it calls its base class, so being added to the
    // manager comes second. Comparing the whole list also rules out a second wake.
    for (int instanceID : expectedScripts)
        EXPECT_EQ(events[instanceID], (std::vector<std::string>{"awake 4", "added"}));
    // How many transform messages a component gets is left open. Required is only that waking
    // comes first and that nothing but this message with mask 11 follows.
    for (int instanceID : expectedComponents)
    {
        std::vector<std::string>& seen = events[instanceID];
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0], "awake 4");
        for (size_t i = 1; i < seen.size(); ++i)
            EXPECT_EQ(seen[i], "OnTransformChanged 11");
    }
    // Every copied transform tells its own game object's listeners with mask
    // 11, also when it wakes before that game object (sources made at run
    // time sort their transforms first).
    Transform& root = TransformOf(*copy);
    for (GameObject* member : {copy, &ChildGameObject(root, 0), &ChildGameObject(root, 1)})
    {
        std::vector<std::string>& seen = events[ComponentOf<CloneTestComponent>(*member).GetInstanceID()];
        EXPECT_NE(std::find(seen.begin(), seen.end(), "OnTransformChanged 11"), seen.end()) << member->GetName();
    }
    // Only copies woke.
    for (const auto& entry : events)
        EXPECT_LT(entry.first, 0) << "nothing but run-time copies";
    for (const std::pair<SInt32, SInt32>& pair : table)
    {
        if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::IDToPointer(pair.second)))
        {
            EXPECT_TRUE(InActiveList(*gameObject)) << gameObject->GetName();
        }
        // Nothing from the cloning may remain in the hide flags of a finished copy.
        EXPECT_EQ(Object::IDToPointer(pair.second)->GetHideFlags(), 0);
    }
}

TEST_F(CloneTest, InactiveSourcesGiveActiveCopies)
{
    // The argument leaves player, left and right inactive; the copies must become active all the
    // same.
    Scene scene = BuildScene(false);
    ASSERT_FALSE(scene.player->IsActive());
    GameObject* copy = static_cast<GameObject*>(Instantiate(*scene.player));
    ASSERT_NE(copy, nullptr);
    GameObject& left = ChildGameObject(TransformOf(*copy), 0);
    for (GameObject* member : {copy, &left})
    {
        EXPECT_TRUE(member->IsActive());
        EXPECT_TRUE(InActiveList(*member));
        // Joining the manager depends on waking in an active game object, so this shows that
        // activation reached the scripts and not just the flag.
        EXPECT_TRUE(ComponentOf<CloneTestScript>(*member).IsAddedToManager());
    }
    // Activating the copies must not activate the object they came from.
    EXPECT_FALSE(scene.player->IsActive());
    EXPECT_FALSE(InActiveList(*scene.player));
}

TEST_F(CloneTest, InstantiateNamesOnlyTheReturnedCopyAndNamesStack)
{
    Scene scene = BuildScene();
    GameObject* copy = static_cast<GameObject*>(Instantiate(*scene.player));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), std::string("Player(Clone)"));
    EXPECT_EQ(ChildGameObject(TransformOf(*copy), 0).GetName(), std::string("Left"));
    EXPECT_EQ(scene.player->GetName(), std::string("Player"));

    // The suffix is appended to whatever name the source has, so a copy of a copy carries it
    // twice.
    GameObject* copyOfCopy = static_cast<GameObject*>(Instantiate(*copy));
    ASSERT_NE(copyOfCopy, nullptr);
    EXPECT_EQ(copyOfCopy->GetName(), std::string("Player(Clone)(Clone)"));
}

TEST_F(CloneTest, CloningAComponentCopiesItsWholeGameObjectAndReturnsTheMatchingComponent)
{
    Scene scene = BuildScene();
    // This component sits on the root, so cloning it has to take in the root's children as well.
    CloneTestComponent& source = ComponentOf<CloneTestComponent>(*scene.player);
    CloneTestComponent* copy = dynamic_pptr_cast<CloneTestComponent>(Instantiate(source));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, &source);
    GameObject* gameObject = copy->GetGameObject();
    ASSERT_NE(gameObject, nullptr);
    EXPECT_NE(gameObject, scene.player);
    // A component's name is its game object's.
    EXPECT_EQ(gameObject->GetName(), std::string("Player(Clone)"));
    EXPECT_EQ(TransformOf(*gameObject).GetChildrenCount(), 2);
    // The returned component must be the counterpart of the one passed in, attached to the new
    // game object.
    EXPECT_EQ(&ComponentOf<CloneTestComponent>(*gameObject), copy);
}

TEST_F(CloneTest, InstantiateAtAPosePlacesTheRootInWorldSpaceAndKeepsItsScale)
{
    Scene scene = BuildScene();
    // World's offset and scale would show in the result if the copy were placed relative to the
    // source's father.
    TransformOf(*scene.world).SetLocalPosition(Vector3f(10, 0, 0));
    TransformOf(*scene.world).SetLocalScale(Vector3f(2, 2, 2));
    TransformOf(*scene.player).SetLocalPosition(Vector3f(1, 2, 3));
    TransformOf(*scene.player).SetLocalScale(Vector3f(3, 3, 3));
    // Left lies at (1, 0, 0) under a root scaled by 3, which gives the offset (3, 0, 0) that is
    // rotated in the last check.
    TransformOf(*scene.left).SetLocalPosition(Vector3f(1, 0, 0));

    Vector3f position(5, 6, 7);
    // A quaternion holds the sine and cosine of half the angle, so 0.5 here means a turn of 1
    // radian about the y axis.
    Quaternionf rotation = NormalizeSafe(Quaternionf(0.0f, std::sin(0.5f), 0.0f, std::cos(0.5f)));
    GameObject* copy = static_cast<GameObject*>(Instantiate(*scene.player, position, rotation));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), std::string("Player(Clone)"));
    Transform& root = TransformOf(*copy);
    EXPECT_EQ(root.GetParent(), nullptr);
    EXPECT_TRUE(VectorNear(root.GetPosition(), position, 1e-4f));
    Quaternionf actual = root.GetRotation();
    // A quaternion and its negation describe the same rotation, so the absolute dot product is
    // compared with 1 instead of the components.
    EXPECT_NEAR(std::fabs(Dot(actual, rotation)), 1.0f, 1e-5f);
    // The copy keeps the source's local scale of 3, not the 6 that the source has in the world
    // under its father's scale of 2.
    EXPECT_TRUE(VectorNear(root.GetLocalScale(), Vector3f(3, 3, 3), 1e-4f));
    // The child follows: rotated, scaled offset from the new root.
    EXPECT_TRUE(VectorNear(TransformOf(ChildGameObject(root, 0)).GetPosition(),
                           position + RotateVectorByQuat(rotation, Vector3f(3, 0, 0)), 1e-4f));
}

TEST_F(CloneTest, ALoneAssetIsCopiedAloneAndWokenAsAnAsset)
{
    Scene scene = BuildScene();
    scene.asset->m_Shininess = 0.25f;
    InstanceIDRemapTable table;
    Object* copy = CloneObject(*scene.asset, table);
    // The asset belongs to no game object, so nothing else is drawn into the copy.
    ASSERT_EQ(table.size(), 1u);
    CloneTestAsset* asset = dynamic_pptr_cast<CloneTestAsset>(copy);
    ASSERT_NE(asset, nullptr);
    EXPECT_NE(asset, scene.asset);
    EXPECT_EQ(asset->m_Shininess, 0.25f);
    EXPECT_EQ(asset->GetName(), std::string("Wood"));
    AwakeAndActivateClonedObjects(table);
    // Exactly one entry: an asset wakes once and receives no component messages.
    EXPECT_EQ(JournalByObject()[asset->GetInstanceID()], std::vector<std::string>{"awake 4"});

    Object* named = Instantiate(*asset);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->GetName(), std::string("Wood(Clone)"));
    EXPECT_EQ(Instantiate(*named)->GetName(), std::string("Wood(Clone)(Clone)"));
}

TEST_F(CloneTest, AGameObjectWithoutTransformCopiesItselfAndItsComponents)
{
    GameObject* source = MakeGameObject("Loose", false);
    // The component refers to its own game object, so the copy's reference must end at the copy.
    AddNew<CloneTestComponent>(*source)->m_Target = source;
    InstanceIDRemapTable table;
    GameObject* copy = static_cast<GameObject*>(CloneObject(*source, table));
    ASSERT_NE(copy, nullptr);
    // One row for the game object and one for its only component.
    EXPECT_EQ(table.size(), 2u);
    ASSERT_EQ(copy->GetComponentCount(), 1);
    EXPECT_EQ(ComponentOf<CloneTestComponent>(*copy).m_Target.Resolve(), copy);
}

// One source object gets one copy, however often it is reached: a second,
// unlisted copy would leak and be touched after the first is destroyed.
TEST_F(CloneTest, AComponentListedTwiceIsCopiedOnce)
{
    GameObject* source = MakeGameObject("Twice", false);
    CloneTestComponent* component = AddNew<CloneTestComponent>(*source);
    // Enters the same component a second time, so the source lists one object in two slots.
    source->AddComponentInternal(component);
    ASSERT_EQ(source->GetComponentCount(), 2);

    InstanceIDRemapTable table;
    GameObject* copy = static_cast<GameObject*>(CloneObject(*source, table));
    ASSERT_NE(copy, nullptr);
    // The table has a row per object, not per slot: the game object and the one component.
    EXPECT_EQ(table.size(), 2u);
    ASSERT_EQ(copy->GetComponentCount(), 2);
    // Both slots of the copy must lead to the same new component, as they do in the source.
    EXPECT_EQ(copy->GetComponentPtrAtIndex(0), copy->GetComponentPtrAtIndex(1));
    EXPECT_NE(copy->GetComponentPtrAtIndex(0), component);
}

// A bare transform under the source is not copied and keeps its father: the
// copy does not list it, or destroying it would leave the copy a freed child.
TEST_F(CloneTest, ABareChildTransformIsNeitherCopiedNorListedByTheCopy)
{
    GameObject* source = MakeGameObject("Holder");
    // Produced directly and never added to a game object, which is what makes it bare.
    Transform* bare = static_cast<Transform*>(Object::Produce(ClassID(Transform), 0, nullptr, CreateNormal));
    bare->Reset();
    bare->SetParent(&TransformOf(*source));

    InstanceIDRemapTable table;
    GameObject* copy = static_cast<GameObject*>(CloneObject(*source, table));
    ASSERT_NE(copy, nullptr);
    // Only the holder and its own transform are copied.
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(TransformOf(*copy).GetChildrenCount(), 0);
    EXPECT_EQ(TransformOf(*source).GetChildrenCount(), 1);
    EXPECT_EQ(bare->GetParent(), &TransformOf(*source));
    // Leaves its father before it is destroyed, so that the source does not keep a child that no
    // longer exists.
    bare->SetParent(nullptr);
    DestroySingleObject(bare);
}

TEST_F(CloneTest, DataAcrossAndOnBlockBoundariesReadsBackIdentically)
{
    GameObject* source = MakeGameObject("Data");
    CloneTestComponent* component = AddNew<CloneTestComponent>(*source);
    std::vector<UInt8> empty;
    WriteObjectToVector(*component, empty);
    // The length of the component's stream with an empty payload. Subtracting it from a wanted
    // stream length gives the payload size that reaches it.
    size_t baseLength = empty.size();
    // Streams of exactly one and two blocks, and ones that spill over.
    for (size_t streamLength : {size_t(256), size_t(512), size_t(260), size_t(1500)})
    {
        SCOPED_TRACE(streamLength);
        component->m_Payload = Pattern(streamLength - baseLength, int(streamLength));
        std::vector<UInt8> written;
        WriteObjectToVector(*component, written);
        // Transfer ends with an alignment step, so a length that needed padding would miss its
        // target. Stopping here keeps the test from silently missing the block boundary.
        ASSERT_EQ(written.size(), streamLength);

        GameObject* copy = static_cast<GameObject*>(Instantiate(*source));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(ComponentOf<CloneTestComponent>(*copy).m_Payload, component->m_Payload);
    }
}

TEST_F(CloneTest, AClassThatCannotBeProducedFailsTheCloneAndLeavesNothingBehind)
{
    Scene scene = BuildScene();
    // The failing component sits on a child, so the error arises below the object that is being
    // cloned.
    AddUnproducible(*scene.left);
    // Taken after the scene is complete, so any later difference comes from the cloning.
    size_t liveBefore = Object::GetLiveObjectCount();

    LogCapture log;
    InstanceIDRemapTable table;
    EXPECT_EQ(CloneObject(*scene.player, table), nullptr);
    EXPECT_TRUE(table.empty());
    // The message names the object handed to CloneObject, not the child holding the component. It
    // is counted before the second attempt below can log again.
    EXPECT_EQ(log.Count("Can't clone 'Player': objects of class 'ParticleAnimator' can't be created."), 1);
    // Copies made before the failure was noticed must be gone again, not just missing from the
    // table.
    EXPECT_EQ(Object::GetLiveObjectCount(), liveBefore);

    // The variant with a pose has to pass the failure on instead of placing or naming a null copy.
    EXPECT_EQ(Instantiate(*scene.player, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1)), nullptr);
    EXPECT_EQ(Object::GetLiveObjectCount(), liveBefore);
    EXPECT_TRUE(CloneJournal().empty());
    EXPECT_EQ(scene.player->GetName(), std::string("Player"));
}

} // namespace
