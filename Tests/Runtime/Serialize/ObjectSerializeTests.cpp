// Serializing whole engine objects: the transfer utilities, the reference
// functors and the awake-from-load queue.

#include <gtest/gtest.h>

#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Serialize/SerializeObjectFixture.h"

namespace
{
PPtr<Object> Ref(int instanceID)
{
    return PPtr<Object>::FromInstanceID(instanceID);
}
}  // namespace

TEST_F(SerializeObjectTest, WriteObjectToVectorHoldsExactlyTheStream)
{
    auto* object = Make<ClassID(Texture2D)>();
    object->m_WriteOnlyCounts = true;
    object->m_Count = 0x01020304;
    object->m_Small = -1;
    // The vector starts longer than the stream and filled with another value, so the size check
    // shows that old content is replaced, not appended to or left behind the end.
    std::vector<UInt8> data(100, 0xEE);
    WriteObjectToVector(*object, data);
    ASSERT_EQ(10u, data.size());
    // The lowest byte of m_Count, 0x04, comes first, so the stream is little-endian; the last of
    // the ten bytes belongs to m_Small, whose -1 is stored as 0xFF.
    EXPECT_EQ(0x04, data[0]);
    EXPECT_EQ(0xFF, data[9]);
}

TEST_F(SerializeObjectTest, CopySerializedCopiesStateAndWakesTheCopy)
{
    auto* source = Make<ClassID(Material)>();
    source->m_Count = 7;
    source->m_Name = "Shiny";
    // These IDs name no live objects. The copy has to carry them over as plain numbers, without
    // resolving them.
    source->m_Followed = Ref(-500);
    source->m_Children = {Ref(-502), Ref(-504)};
    auto* copy = Make<ClassID(Material)>();

    CopySerialized(*source, *copy);
    EXPECT_EQ(7, copy->m_Count);
    EXPECT_EQ("Shiny", copy->m_Name);
    EXPECT_EQ(-500, copy->m_Followed.GetInstanceID());
    EXPECT_EQ(source->m_Children, copy->m_Children);
    EXPECT_TRUE(copy->m_ClearedTransientState);
    // One entry means that the copy was woken once and that the source, which was only read, was
    // not woken at all.
    ASSERT_EQ(1u, g_WokenObjects.size());
    EXPECT_EQ(std::make_pair(copy->GetInstanceID(), int(kAwakeFromCopy)), g_WokenObjects[0]);
}

TEST_F(SerializeObjectTest, ReadObjectFromVectorStopsAtTheEndOfTheArray)
{
    auto* source = Make<ClassID(Material)>();
    source->m_Name = "A name long enough";
    std::vector<UInt8> data;
    WriteObjectToVector(*source, data);
    // The name has 18 characters, and with the fields ahead of it the stream needs more than 20
    // bytes, so the read runs out while it is taking the characters.
    data.resize(20);  // cut inside the name

    LogCapture log;
    auto* target = Make<ClassID(Material)>();
    target->m_Name = "before";
    ReadObjectFromVector(*target, data);
    EXPECT_EQ(1, log.Count("The file 'MemoryStream' is corrupted!"));
    // The name that could not be read in full ends up empty: neither the old "before" nor the part
    // that was still in the array survives.
    EXPECT_TRUE(target->m_Name.empty());
}

TEST_F(SerializeObjectTest, GenerateTypeTreeDescribesTheObjectInPlace)
{
    auto* object = Make<ClassID(Texture2D)>();
    TypeTree root;
    // A root that already holds something must be overwritten by the generation, not extended.
    root.fieldName = "left over";
    GenerateTypeTree(*object, root);
    EXPECT_EQ("Base", root.fieldName);
    EXPECT_EQ("SerializeTestObject", root.typeName);
    const TypeTree* count = FindTypeTreeNodeByPath(root, "m_Count");
    ASSERT_NE(nullptr, count);
    // For a field that is a real member, the tree records its distance in bytes from the start of
    // the object, so the expected value is taken from the two addresses.
    EXPECT_EQ(SInt32(reinterpret_cast<char*>(&object->m_Count) - reinterpret_cast<char*>(object)), count->byteOffset);
    const TypeTree* father = FindTypeTreeNodeByPath(root, "m_Father.m_PathID");
    ASSERT_NE(nullptr, father);
    EXPECT_EQ(UInt32(kClearUnmappedReferenceMask | kHiddenMask), father->metaFlags);
    // An offset of -1 marks a node without a place of its own in the object's memory: the path ID
    // exists in the stream form of a reference.
    EXPECT_EQ(-1, father->byteOffset);
}

TEST_F(SerializeObjectTest, RemapFunctorFollowsTheReferenceFlags)
{
    auto* object = Make<ClassID(Material)>();
    // The last pair has positive IDs, so the cases cover both signs. IDs such as -2 or -31 are
    // left out on purpose of the table to act as unmapped ones.
    const InstanceIDRemapTable table = {{-40, -400}, {-30, -300}, {-20, -200}, {10, 100}};
    struct Case
    {
        const char* what;
        UInt32 options;
        int followed, ignored, kept, cleared, father;
        int expectFollowed, expectIgnored, expectKept, expectCleared, expectFather;
    };
    // The expected values come in field order. In the first row m_Kept holds -30, which the table
    // maps to -300, yet it stays -30, while the other four fields take their mapped IDs. In the
    // second row nothing is mapped, and only m_Father falls to 0. In the third row the option
    // turns m_Cleared from -40 into 0 although the table offers -400; m_Father, given 10, still
    // becomes 100.
    const Case cases[] = {
        {"mapped IDs are replaced", 0, -20, 10, -30, -40, -20, -200, 100, -30, -400, -200},
        {"unmapped IDs stay unless flagged 0x80", 0, -2, -4, -6, -8, -10, -2, -4, -6, -8, 0},
        {"option 4 clears flagged references even when mapped", kRemapClearFlaggedReferences, -20, 10, -30, -40, 10,
         -200, 100, -30, 0, 100},
        {"null stays null", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        object->m_Followed = Ref(c.followed);
        object->m_Ignored = Ref(c.ignored);
        object->m_Kept = Ref(c.kept);
        object->m_Cleared = Ref(c.cleared);
        object->m_Father = Ref(c.father);
        // The children are set again for each case because the previous remap rewrote them; -30 is
        // mapped and -31 is not, whatever the options are.
        object->m_Children = {Ref(-30), Ref(-31)};
        RemapPPtrs(*object, table, c.options);
        EXPECT_EQ(c.expectFollowed, object->m_Followed.GetInstanceID());
        EXPECT_EQ(c.expectIgnored, object->m_Ignored.GetInstanceID());
        EXPECT_EQ(c.expectKept, object->m_Kept.GetInstanceID());
        EXPECT_EQ(c.expectCleared, object->m_Cleared.GetInstanceID());
        EXPECT_EQ(c.expectFather, object->m_Father.GetInstanceID());
        EXPECT_EQ(-300, object->m_Children[0].GetInstanceID());
        EXPECT_EQ(-31, object->m_Children[1].GetInstanceID());
    }
}

namespace
{
// Answers every reference with 0 and records the flags it saw.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 oldInstanceID, TransferMetaFlags metaFlags) override
    {
        // The flags arrive as the transfer combined them for this reference, so the order and
        // content of this list show how nested fields were walked.
        seen.emplace_back(oldInstanceID, metaFlags);
        return 0;
    }
    std::vector<std::pair<SInt32, TransferMetaFlags>> seen;
};

struct Holder
{
    DECLARE_SERIALIZE(Holder)
    PPtr<Object> m_Target;
    std::vector<PPtr<Object>> m_Targets;
};
// The single reference brings a flag of its own and the vector brings none, so the vector's
// elements show what is inherited from the enclosing field alone.
template<class TransferFunction>
void Holder::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Target, "m_Target", kKeepReferenceMask);
    transfer.Transfer(m_Targets, "m_Targets");
}
}  // namespace

TEST(PPtrRemapTransferTest, FlagsOfEnclosingFieldsAreCombinedAndBalanced)
{
    std::vector<Holder> holders(1);
    holders[0].m_Target = Ref(-12);
    holders[0].m_Targets = {Ref(-14)};
    std::map<PPtr<Object>, std::string> names = {{Ref(-16), "x"}};
    RecordingFunctor functor;
    // The second argument turns write-back off: the functor is asked about each reference, but its
    // answers are thrown away.
    PPtrRemapTransfer transfer(0, false);
    transfer.SetGenerateIDFunctor(&functor);
    transfer.Transfer(holders, "m_Holders", kFollowReferenceMask);
    transfer.Transfer(names, "m_Names", kClearReferenceMask);
    // Flags added on entering a field have to be taken off on leaving it; a remainder here would
    // leak into whatever is transferred next.
    EXPECT_EQ(0u, transfer.GetMetaFlags());

    ASSERT_EQ(3u, functor.seen.size());
    // The holder's field was entered with the follow flag and the reference adds the keep flag, so
    // the functor sees both combined. The next entry, without a flag of its own, has the follow
    // flag only.
    EXPECT_EQ(std::make_pair(-12, TransferMetaFlags(kFollowReferenceMask | kKeepReferenceMask)), functor.seen[0]);
    EXPECT_EQ(std::make_pair(-14, TransferMetaFlags(kFollowReferenceMask)), functor.seen[1]);
    EXPECT_EQ(std::make_pair(-16, TransferMetaFlags(kClearReferenceMask)), functor.seen[2]);
    // Without write-back nothing changes, whatever the functor answers.
    EXPECT_EQ(-12, holders[0].m_Target.GetInstanceID());
    EXPECT_EQ(1u, names.count(Ref(-16)));

    PPtrRemapTransfer writing(0, true);
    writing.SetGenerateIDFunctor(&functor);
    writing.Transfer(holders, "m_Holders");
    writing.Transfer(names, "m_Names");
    EXPECT_EQ(0, holders[0].m_Target.GetInstanceID());
    EXPECT_EQ(0, holders[0].m_Targets[0].GetInstanceID());
    // A map's keys cannot be changed in place, so an entry under 0 shows that the entry was stored
    // again under the rewritten key.
    EXPECT_EQ(1u, names.count(Ref(0)));  // keys are rewritten too
}

TEST_F(SerializeObjectTest, CollectPPtrsFollowsOnlyFlaggedReferencesOnce)
{
    auto* a = Make<ClassID(Material)>();
    auto* b = Make<ClassID(Material)>();
    auto* c = Make<ClassID(Material)>();
    auto* notFollowed = Make<ClassID(Material)>();
    a->m_Followed = b;
    // b refers back to a, which makes a cycle: the walk ends only because an object already
    // collected is not followed again. The last ID belongs to no object and must not appear in the
    // result.
    b->m_Children = {Ref(a->GetInstanceID()), Ref(c->GetInstanceID()), Ref(-999998)};
    a->m_Ignored = notFollowed;
    c->m_Father = notFollowed;  // flags without kFollowReferenceMask

    std::set<SInt32> collected;
    CollectPPtrs(*a, collected);
    EXPECT_EQ((std::set<SInt32>{a->GetInstanceID(), b->GetInstanceID(), c->GetInstanceID()}), collected);
}

// ---- Awake-from-load queue -------------------------------------------------------

TEST_F(SerializeObjectTest, BatchesWakeInClassOrderWhateverTheOrderOfAdding)
{
    auto* script = Make<ClassID(MonoBehaviour)>();
    auto* gameObject = Make<ClassID(GameObject)>();
    auto* body = Make<ClassID(Rigidbody)>();
    auto* texture = Make<ClassID(Texture2D)>();
    auto* terrain = Make<156>();
    auto* transform = Make<ClassID(Transform)>();
    auto* collider = Make<ClassID(BoxCollider)>();

    AwakeFromLoadQueue queue;
    queue.Reserve(7);
    // The objects are added in a mixed order on purpose; the expected list below depends on their
    // classes, not on this sequence.
    for (Object* object : std::vector<Object*>{script, collider, gameObject, terrain, body, transform, texture})
        queue.Add(*object);
    queue.AwakeFromLoadInQueueOrder(kAwakeFromCopy);

    std::vector<std::pair<int, int>> expected;
    for (Object* object : std::vector<Object*>{texture, body, collider, gameObject, transform, terrain, script})
        expected.emplace_back(object->GetInstanceID(), int(kAwakeFromCopy));
    EXPECT_EQ(expected, g_WokenObjects);
}

TEST_F(SerializeObjectTest, OnlyTheSortedVariantOrdersByInstanceID)
{
    // A positive ID stands for a stored object. It is added ahead of the one with a negative ID,
    // so the order of adding and the order of IDs disagree.
    SerializeTestObject* stored = MakeTextureWithID(10);
    ASSERT_NE(nullptr, stored);
    auto* runtime = Make<ClassID(Material)>();  // a negative ID

    AwakeFromLoadQueue inOrder;
    inOrder.Add(*stored);
    inOrder.Add(*runtime);
    inOrder.AwakeFromLoadInQueueOrder(kAwakeFromCopy);
    ASSERT_EQ(2u, g_WokenObjects.size());
    EXPECT_EQ(10, g_WokenObjects[0].first);

    // The record of woken objects is shared by both queues, so it is emptied before the second one
    // runs.
    g_WokenObjects.clear();
    AwakeFromLoadQueue sorted;
    sorted.Add(*stored);
    sorted.Add(*runtime);
    sorted.PersistentManagerAwakeFromLoad(kAwakeFromThreadedLoad);
    ASSERT_EQ(2u, g_WokenObjects.size());
    // Sorted by ID, the negative one comes before 10, the reverse of the order in which the two
    // were added.
    EXPECT_EQ(runtime->GetInstanceID(), g_WokenObjects[0].first);
    EXPECT_EQ(int(kAwakeFromThreadedLoad), g_WokenObjects[1].second);
}

TEST_F(SerializeObjectTest, ObjectsDestroyedBeforeWakingAreSkipped)
{
    auto* kept = Make<ClassID(Material)>();
    auto* gone = Make<ClassID(Material)>();
    AwakeFromLoadQueue queue;
    queue.Add(*gone);
    queue.Add(*kept);
    // The object is destroyed while it is still queued, and it was queued first, so waking must
    // step over the dead entry and go on to the next.
    Destroy(gone);
    queue.AwakeFromLoadInQueueOrder(kAwakeFromCopy);
    ASSERT_EQ(1u, g_WokenObjects.size());
    EXPECT_EQ(kept->GetInstanceID(), g_WokenObjects[0].first);
}
