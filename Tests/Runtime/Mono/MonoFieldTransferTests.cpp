// A script component's managed fields through the four visitors: which
// fields take part and in which order, their type-tree nodes and stream
// bytes, the gaps every visitor fills, the depth limit and references.

#include <gtest/gtest.h>

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/CloneObject.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptFieldTestSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// Sends the managed fields of script components through type-tree generation, writing, reading and
// remapping, and checks that the visitors agree on which fields exist and in what order.
// DescribeManagedNodes gives the nodes as text and WriteFields the managed bytes alone. ReadStream
// expects a whole component, so WithBaseFields puts the component's base fields in front of the
// bytes under test. Words views a stream as 32-bit values, which makes padding and field order
// easy to compare.
class ManagedFieldSerialization : public ScriptFieldTest
{
protected:
    // Every visitor once: type tree, write, read of what was written, remap.
    void RunEveryVisitor(::MonoBehaviour& behaviour)
    {
        TypeTree root;
        GenerateTypeTree(behaviour, root);
        std::vector<UInt8> data;
        WriteObjectToVector(behaviour, data);
        ReadObjectFromVector(behaviour, data);
        std::set<SInt32> collected;
        CollectPPtrs(behaviour, collected);
    }
};

TEST_F(ManagedFieldSerialization, TheExampleScriptGivesItsTypeTreeAndBytes)
{
    ::MonoBehaviour* target = MakeScripted("FieldBase");
    ::MonoBehaviour* behaviour = MakeScripted("FieldExample");
    // A live target puts a real instance ID into the stream, so the reference is not just two zero
    // words.
    SetObjectField(behaviour->GetInstance(), "target", target->GetInstance());

    EXPECT_EQ(DescribeManagedNodes(*behaviour),
              "speed float 0x800 | "
              "target PPtr<$Component> 0x800 [m_FileID SInt32 0x801, m_PathID SInt32 0x801] | "
              "counts vector 0x800 [Array Array 0x800 [size SInt32 0x800, data int 0x800]] | "
              "active UInt8 0x900 aligned");
    // Seven words: speed, the reference as ID and 0, the element count 2, the elements 7 and 8,
    // and the bool, whose single byte is padded to a full word.
    EXPECT_EQ(WriteFields(*behaviour),
              BytesOfWords({FloatBits(1.5f), target->GetInstanceID(), 0, 2, 7, 8, 1}));
}

TEST_F(ManagedFieldSerialization, AComponentWithoutItsScriptTransfersOnlyItsBaseFields)
{
    ::MonoBehaviour* behaviour = m_Made.Produce<::MonoBehaviour>();
    TypeTree root;
    GenerateTypeTree(*behaviour, root);
    std::string names;
    for (const TypeTree& child : root.children)
        names += child.fieldName + " ";
    EXPECT_EQ(root.fieldName + " " + root.typeName, "Base MonoBehaviour");
    // The loop appends a space after each name, hence the one at the end.
    EXPECT_EQ(names, "m_GameObject m_Enabled m_Script m_Name ");
    const TypeTree* script = FindTypeTreeNodeByPath(root, "m_Script");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->metaFlags, 0x22u);
    // Only the low byte is compared; higher flag bits may change without failing this.
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "m_Name")->metaFlags & 0xff, 1u);
}

// One script class with the nodes it must describe and the stream it must write, given as 32-bit
// words.
struct SelectionCase
{
    const char* className;
    const char* nodes;
    std::vector<SInt32> words;
};

TEST_F(ManagedFieldSerialization, SelectsFieldsByAccessAttributesAndClassLevel)
{
    const SelectionCase kCases[] = {
        // public, private with SerializeField; not: private, static, readonly, const, NonSerialized, protected, internal
        {"FieldSelection", "publicValue int 0x800 | serializedPrivate int 0x800", {1, 2}},
        // the base script's fields first
        {"FieldDerived", "baseValue int 0x800 | derivedValue int 0x800", {10, 11}},
        // SerializePrivateVariables is not inherited...
        {"PrivateDerived", "basePrivate int 0x800 | derivedPublic int 0x800", {12, 14}},
        // ...nor does it reach a base class
        {"PrivateOnDerived", "derivedPrivate int 0x800", {16}},
        // enums of byte and int; a short enum is left out
        {"EnumFields", "byteEnum UInt8 0x800 aligned | intEnum int 0x800", {200, 70000}},
    };
    // EnumFields logs a message about its short enum on each visit. The capture is open for that
    // output, and its count is checked in a test of its own.
    LogCapture log;
    for (const SelectionCase& test : kCases)
    {
        ::MonoBehaviour* behaviour = MakeScripted(test.className);
        EXPECT_EQ(DescribeManagedNodes(*behaviour), test.nodes) << test.className;
        // The byte enum fills a whole word because it is aligned: 200 is written as 200, 0, 0, 0
        // and reads as the word 200.
        EXPECT_EQ(Words(WriteFields(*behaviour)), test.words) << test.className;
    }
}

TEST_F(ManagedFieldSerialization, ABoolIsOneBytePaddedToFourBeforeTheNextInt)
{
    ::MonoBehaviour* behaviour = MakeScripted("BoolThenInt");
    EXPECT_EQ(DescribeManagedNodes(*behaviour), "flag UInt8 0x900 aligned | value int 0x800");
    // The int's bytes 4, 3, 2, 1 are 0x01020304 with the low byte first. Without the three padding
    // bytes it would start at offset 1.
    EXPECT_EQ(WriteFields(*behaviour), (std::vector<UInt8>{1, 0, 0, 0, 4, 3, 2, 1}));

    // A stored byte other than 0 or 1 reads as true.
    ::MonoBehaviour* copy = MakeScripted("BoolThenInt");
    ReadStream(*copy, WithBaseFields(*copy, {7, 0, 0, 0, 9, 0, 0, 0}));
    // The field is read as a raw byte, so 1 shows that the stored 7 was normalised and not copied
    // into the managed bool.
    EXPECT_EQ(GetFieldValue<UInt8>(copy->GetInstance(), "flag"), 1);
    EXPECT_EQ(GetFieldValue<SInt32>(copy->GetInstance(), "value"), 9);
}

TEST_F(ManagedFieldSerialization, AShortEnumIsReportedByEveryVisitor)
{
    ::MonoBehaviour* behaviour = MakeScripted("EnumFields");
    LogCapture log;
    RunEveryVisitor(*behaviour);
    // One message from each visitor: type tree, write, read and remap.
    EXPECT_EQ(log.Count("Unsupported enum type: shortEnum"), 4);
}

TEST_F(ManagedFieldSerialization, ALayerMaskIsStoredAsTheEnginesBitField)
{
    ::MonoBehaviour* behaviour = MakeScripted("LayerMaskField");
    std::string described = DescribeManagedNodes(*behaviour);
    // The 14 characters cover the field name, the type name and the space after it; flags and
    // child nodes are left open.
    EXPECT_EQ(described.compare(0, 14, "mask BitField "), 0) << described;
    EXPECT_EQ(Words(WriteFields(*behaviour)), std::vector<SInt32>{1 << 8});

    ::MonoBehaviour* copy = MakeScripted("LayerMaskField");
    // With all 32 bits set, a mask that lost bits on the way would not come back as -1.
    ReadStream(*copy, WithBaseFields(*copy, BytesOfWords({-1})));
    EXPECT_EQ(GetFieldValue<SInt32>(copy->GetInstance(), "mask"), -1);
}

TEST_F(ManagedFieldSerialization, KindsWithoutAStoredFormAreAbsentAndDoublesAreEightBytes)
{
    ::MonoBehaviour* behaviour = MakeScripted("SkippedKinds");
    EXPECT_EQ(DescribeManagedNodes(*behaviour), "doubleValue double 0x800");
    // These are the eight bytes of 0.25, low word first. The other fields of the class add nothing
    // to the stream.
    EXPECT_EQ(WriteFields(*behaviour), BytesOfWords({0, 0x3fd00000}));
}

TEST_F(ManagedFieldSerialization, MathTypesAreStoredAsTheEngineTypes)
{
    ::MonoBehaviour* behaviour = MakeScripted("MathFields");
    EXPECT_EQ(DescribeManagedNodes(*behaviour),
              "v2 Vector2f 0x800 [x float 0x800, y float 0x800] | "
              "v3 Vector3f 0x2800 [x float 0x2800, y float 0x2800, z float 0x2800] | "
              "v4 Vector4f 0x800 [x float 0x800, y float 0x800, z float 0x800, w float 0x800] | "
              "rect Rectf 0x800 [x float 0x800, y float 0x800, width float 0x800, height float 0x800] | "
              "rotation Quaternionf 0x2800 [x float 0x2800, y float 0x2800, z float 0x2800, w float 0x2800] | "
              "matrix Matrix4x4f 0x800 [e00 float 0x800, e01 float 0x800, e02 float 0x800, e03 float 0x800, "
              "e10 float 0x800, e11 float 0x800, e12 float 0x800, e13 float 0x800, e20 float 0x800, e21 float 0x800, "
              "e22 float 0x800, e23 float 0x800, e30 float 0x800, e31 float 0x800, e32 float 0x800, e33 float 0x800] | "
              "color ColorRGBA 0x2800 [r float 0x2800, g float 0x2800, b float 0x2800, a float 0x2800] | "
              "color32 ColorRGBA 0x2800 [rgba UInt32 0x2800]");
    std::vector<SInt32> words = Words(WriteFields(*behaviour));
    // The terms are the words of each field in order, 38 in all. Color32 packs its four channels
    // into the single last word.
    ASSERT_EQ(words.size(), 2u + 3 + 4 + 4 + 4 + 16 + 4 + 1);
    EXPECT_EQ(words[0], FloatBits(1));
    EXPECT_EQ(words[2 + 3 + 4], FloatBits(10)) << "Rect x";
    // The matrix's stream is row by row: m01 is its second float.
    const size_t matrix = 2 + 3 + 4 + 4 + 4;
    // The matrix starts at word 17, so this is word 18, and the next check reads word 21, the
    // start of the second row. A stream written column by column would swap the two values.
    EXPECT_EQ(words[matrix + 1], FloatBits(5));
    EXPECT_EQ(words[matrix + 4], 0);
    // The lowest byte comes first in the stream, so r is 1, g is 2, b is 3 and a is 4.
    EXPECT_EQ(words.back(), 0x04030201) << "Color32 r, g, b, a";

    ::MonoBehaviour* copy = MakeScripted("MathFields");
    // A fresh copy already equals the source. Clearing the first float of v2 makes them differ, so
    // the final comparison can only hold if the read wrote the fields.
    SetFieldValue<float>(copy->GetInstance(), "v2", 0);
    ReadStream(*copy, WithBaseFields(*copy, WriteFields(*behaviour)));
    EXPECT_EQ(WriteFields(*copy), WriteFields(*behaviour));
}

// Curves are stored as the engine's curve: its keys and the two wrap codes.
TEST_F(ManagedFieldSerialization, CurveFieldsRoundTripAsTheEnginesCurve)
{
    ::MonoBehaviour* behaviour = MakeScripted("CurveField");
    // The 24 characters end inside the flags, so the remaining flags and the layout of the keys
    // are not fixed here.
    EXPECT_EQ(DescribeManagedNodes(*behaviour).substr(0, 24), "curve AnimationCurve 0x8");
    ::MonoBehaviour* copy = MakeScripted("CurveField");
    ReadStream(*copy, WithBaseFields(*copy, WriteFields(*behaviour)));
    MonoObject* instance = copy->GetInstance();
    // Mono takes a reference argument as the object pointer itself, so the address of this one
    // variable serves as an argument array with one element.
    MonoObject* text = ScriptingTestRuntime::Get().InvokeTestMethod("CurveField", "Describe", (void**)&instance);
    EXPECT_EQ(MonoStringToCpp(reinterpret_cast<MonoString*>(text)), "[0:1:0:1 2:3:1:0 8/8][8/8]");
}

TEST_F(ManagedFieldSerialization, NullStringsAreWrittenEmptyAndReadBackEmpty)
{
    ::MonoBehaviour* behaviour = MakeScripted("NullString");
    EXPECT_EQ(DescribeManagedNodes(*behaviour),
              "text string 0x800 [Array Array 0x801 aligned [size SInt32 0x801, data char 0x801]]");
    // The stream is just a length of zero, the same as for an empty string. That is why the read
    // below yields an empty string and not null.
    EXPECT_EQ(WriteFields(*behaviour), BytesOfWords({0}));
    ReadStream(*behaviour, WithBaseFields(*behaviour, BytesOfWords({0})));
    EXPECT_EQ(GetStringField(behaviour->GetInstance(), "text"), "");
    // UTF-8 through and back, padded to 4.
    ReadStream(*behaviour, WithBaseFields(*behaviour, {2, 0, 0, 0, 0xc3, 0xa9, 0, 0}));
    // The stored length counts bytes, not characters: this single character has length 2, followed
    // by two bytes of padding.
    EXPECT_EQ(GetStringField(behaviour->GetInstance(), "text"), "\xc3\xa9");
}

// The remap (the collection's marking, a copy's remap) makes nothing: a null
// field holds no reference, and a constructor run there would make objects
// the walk never listed.
TEST_F(ManagedFieldSerialization, EveryVisitorButTheRemapFillsANullSerializableObject)
{
    // Each round needs a component of its own, since a visitor that fills the null field would
    // hide what the next one does.
    for (int visitor = 0; visitor < 4; ++visitor)
    {
        ::MonoBehaviour* behaviour = MakeScripted("NullNested");
        MonoObject* instance = behaviour->GetInstance();
        ASSERT_EQ(GetObjectField(instance, "item"), nullptr);
        TypeTree root;
        std::vector<UInt8> data;
        std::set<SInt32> collected;
        switch (visitor)
        {
        case 0: GenerateTypeTree(*behaviour, root); break;
        case 1: WriteObjectToVector(*behaviour, data); break;
        // The bytes are the item's value 5, then a name of length 1, 'x', padded to four.
        case 2: ReadObjectFromVector(*behaviour, WithBaseFields(*behaviour, {5, 0, 0, 0, 1, 0, 0, 0, 'x', 0, 0, 0})); break;
        case 3: CollectPPtrs(*behaviour, collected); break;
        }
        MonoObject* item = GetObjectField(instance, "item");
        if (visitor == 3)
        {
            EXPECT_EQ(item, nullptr) << "the remap made it";
            continue;
        }
        ASSERT_NE(item, nullptr) << visitor;
        // The constructor sets 3, which is still there after the type tree and the write; only the
        // read replaces it, with 5.
        EXPECT_EQ(GetFieldValue<SInt32>(item, "value"), visitor == 2 ? 5 : 3) << "its constructor ran";
        EXPECT_EQ(GetObjectField(instance, "plain"), nullptr) << "a class that is not Serializable is left alone";
    }
    EXPECT_EQ(DescribeManagedNodes(*MakeScripted("NullNested")),
              "item Item 0x800 [value int 0x800, name string 0x800 [Array Array 0x801 aligned [size SInt32 0x801, "
              "data char 0x801]]]");
}

TEST_F(ManagedFieldSerialization, AFieldOfTheClassBeingVisitedIsSkipped)
{
    // SelfHolder also has a field of its own class. Following it would lead into the same class
    // again at each further level, so only the int remains.
    EXPECT_EQ(DescribeManagedNodes(*MakeScripted("HoldsSelf")), "holder SelfHolder 0x800 [value int 0x800]");
}

// The node names of the nested chain, flattened: "next.next.before" and so on.
void CollectLeafPaths(const TypeTree& node, const std::string& path, std::vector<std::string>& paths)
{
    // Only nodes without children are listed, and children are taken in order, so the paths follow
    // the order of the stream.
    if (node.children.empty())
        paths.push_back(path);
    for (const TypeTree& child : node.children)
        CollectLeafPaths(child, path.empty() ? child.fieldName : path + "." + child.fieldName, paths);
}

TEST_F(ManagedFieldSerialization, NineNestedLevelsAreCutAtDepthEightAlikeInEveryVisitor)
{
    ::MonoBehaviour* behaviour = MakeScripted("DeepNesting");
    TypeTree root;
    GenerateTypeTree(*behaviour, root);
    std::vector<std::string> paths;
    CollectLeafPaths(*FindTypeTreeNodeByPath(root, "next"), "next", paths);
    std::string deepest = "next.next.next.next.next.next.next.next";
    // Depth 8 keeps the field before its nested one and loses the rest.
    ASSERT_GE(paths.size(), 8u);
    // Each level lists its own field before going deeper, so index 0 has one "next" and index 7
    // has eight.
    EXPECT_EQ(paths[7], deepest + ".before");
    // The path right after the deepest one belongs to the seventh level: the eighth loses both its
    // nested object and the field behind it.
    EXPECT_EQ(paths[8], "next.next.next.next.next.next.next.after");
    EXPECT_EQ(root.children.back().fieldName, "last");

    // before of eight levels, the deepest level's before only, after of seven, last.
    std::vector<SInt32> words = Words(WriteFields(*behaviour));
    // That makes 8 + 7 + 1 = 16 words. The missing second 8 is the cut field of the deepest level.
    EXPECT_EQ(words, (std::vector<SInt32>{1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1, 10}));
    // Every word gets a value the component does not hold yet. A read that went deeper or stopped
    // earlier than the write would shift all words after the eighth, and the rewritten stream
    // would differ.
    std::vector<SInt32> changed = words;
    for (SInt32& word : changed)
        word += 100;
    ReadStream(*behaviour, WithBaseFields(*behaviour, BytesOfWords(changed)));
    EXPECT_EQ(Words(WriteFields(*behaviour)), changed);
}

TEST_F(ManagedFieldSerialization, ReferencesRoundTripAndAnObjectOfAnotherClassIsRefused)
{
    ::MonoBehaviour* target = MakeScripted("FieldBase");
    ::MonoBehaviour* other = MakeScripted("BoolThenInt");
    ::MonoBehaviour* behaviour = MakeScripted("ReferenceHolder");
    EXPECT_EQ(DescribeManagedNodes(*behaviour),
              "component PPtr<$Component> 0x800 [m_FileID SInt32 0x801, m_PathID SInt32 0x801] | "
              "script PPtr<$FieldBase> 0x800 [m_FileID SInt32 0x801, m_PathID SInt32 0x801]");

    // Each reference takes two words, the instance ID and a 0, in field order: first "component",
    // then "script".
    ReadStream(*behaviour, WithBaseFields(*behaviour, BytesOfWords({other->GetInstanceID(), 0,
                                                                     target->GetInstanceID(), 0})));
    MonoObject* instance = behaviour->GetInstance();
    EXPECT_EQ(GetObjectField(instance, "component"), other->GetInstance());
    EXPECT_EQ(GetObjectField(instance, "script"), target->GetInstance());

    LogCapture log;
    // The same two objects with their places swapped. The field of type Component takes either
    // script, while "script" takes only a FieldBase.
    ReadStream(*behaviour, WithBaseFields(*behaviour, BytesOfWords({target->GetInstanceID(), 0,
                                                                     other->GetInstanceID(), 0})));
    EXPECT_EQ(GetObjectField(instance, "component"), target->GetInstance());
    // The field held the target before this read, so null shows that a refused reference clears
    // the old value.
    EXPECT_EQ(GetObjectField(instance, "script"), nullptr) << "a BoolThenInt is no FieldBase";
    EXPECT_TRUE(log.Contains("The field 'script' is left empty")) << log.Size();

    // The ID of a destroyed object reads back as null.
    int staleID = target->GetInstanceID();
    DestroySingleObject(target);
    ReadStream(*behaviour, WithBaseFields(*behaviour, BytesOfWords({0, 0, staleID, 0})));
    EXPECT_EQ(GetObjectField(instance, "script"), nullptr);
}

TEST_F(ManagedFieldSerialization, AReferenceTypeNameIsCutToItsBufferAndStaysClosed)
{
    // The class name has 52 characters followed by 78 times X, which makes 130.
    std::string name(130, 'X');
    name.replace(0, 52, "ReferencedScriptWithANameLongerThanTheTypeNameBuffer");
    TypeTree root;
    GenerateTypeTree(*MakeScripted("LongNameHolder"), root);
    const TypeTree* other = FindTypeTreeNodeByPath(root, "other");
    ASSERT_NE(other, nullptr);
    // The name loses its last 10 characters but the closing bracket stays: 6 + 120 + 1 gives 127
    // characters.
    EXPECT_EQ(other->typeName, "PPtr<$" + name.substr(0, 120) + ">");
}

TEST_F(ManagedFieldSerialization, RemappingWritesReferencesBackAndCloningCopiesFields)
{
    ::MonoBehaviour* first = MakeScripted("FieldBase");
    ::MonoBehaviour* second = MakeScripted("FieldBase");
    ::MonoBehaviour* behaviour = MakeScripted("ReferenceHolder");
    SetObjectField(behaviour->GetInstance(), "script", first->GetInstance());
    std::set<SInt32> collected;
    CollectPPtrs(*behaviour, collected);
    EXPECT_EQ(collected.count(first->GetInstanceID()), 0u) << "script fields carry no follow flag";
    std::set<SInt32> reachable;
    // This collection does find the reference, so its absence above comes from the missing flag
    // and not from a field that was never visited.
    CollectPPtrsExceptOwners(*behaviour, reachable);
    EXPECT_EQ(reachable.count(first->GetInstanceID()), 1u);

    InstanceIDRemapTable table = {{first->GetInstanceID(), second->GetInstanceID()}};
    // The remap changes the managed field itself: it held the first script's instance and now
    // holds the second's.
    RemapPPtrs(*behaviour, table, 0);
    EXPECT_EQ(GetObjectField(behaviour->GetInstance(), "script"), second->GetInstance());

    ::MonoBehaviour* copy = m_Made.Produce<::MonoBehaviour>();
    // A value set after construction can reach the copy only through the serialized fields.
    SetFieldValue<SInt32>(first->GetInstance(), "baseValue", 77);
    // The copy starts without a script. The transfer brings the script reference along with the
    // fields, and the copy gets a managed instance of its own from it.
    CopySerialized(*first, *copy);
    ASSERT_NE(copy->GetInstance(), nullptr);
    EXPECT_NE(copy->GetInstance(), first->GetInstance());
    EXPECT_EQ(GetFieldValue<SInt32>(copy->GetInstance(), "baseValue"), 77);
}

TEST_F(ManagedFieldSerialization, CloningAScriptedObjectPointsAReferenceToAChildAtTheCopysChild)
{
    GameObject* parent = nullptr;
    GameObject* child = nullptr;
    ::MonoBehaviour* holder = AddScript("ReferenceHolder", &parent);
    ::MonoBehaviour* childScript = AddScript("FieldBase", &child);
    // The child has to hang below the parent before the cloning, so that the copy includes it and
    // the holder's reference stays inside the copied hierarchy.
    child->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
    SetObjectField(holder->GetInstance(), "script", childScript->GetInstance());
    SetFieldValue<SInt32>(childScript->GetInstance(), "baseValue", 33);

    GameObject* copy = dynamic_pptr_cast<GameObject>(Instantiate(*parent));
    ASSERT_NE(copy, nullptr);
    m_Made.Keep(copy->GetInstanceID());
    ::MonoBehaviour* copiedHolder = copy->QueryComponent<::MonoBehaviour>();
    // The parent was given one child, so index 0 is that child's copy.
    Transform* copiedChild = copy->QueryComponent<Transform>()->GetChild(0);
    ASSERT_NE(copiedHolder, nullptr);
    ASSERT_NE(copiedChild, nullptr);
    ::MonoBehaviour* copiedChildScript = copiedChild->GetGameObject()->QueryComponent<::MonoBehaviour>();
    ASSERT_NE(copiedChildScript, nullptr);
    EXPECT_NE(copiedChildScript, childScript);
    // Comparing with the copied child's instance rules out a reference that still leads to the
    // original child, which is alive at this point.
    EXPECT_EQ(GetObjectField(copiedHolder->GetInstance(), "script"), copiedChildScript->GetInstance());
    EXPECT_EQ(GetFieldValue<SInt32>(copiedChildScript->GetInstance(), "baseValue"), 33);
    DestroyObjectHighLevel(copy);
}

} // namespace
