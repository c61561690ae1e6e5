/*
 * Builds type trees from small structs and checks every part of the description: names, sizes,
 * indices, flags, offsets and parent links. BuildTree runs a value through TypeTreeTransfer under
 * a root called "Base"; the tests then walk the result with Child and compare nodes with
 * ExpectNode. Indices count nodes depth first from the root's 0, so adding a field shifts the
 * index of each node after it. Sizes and some flags travel upward: a parent's size is the sum of
 * its children's, or -1 once something below it has variable length. Nodes can point into the
 * described value, which therefore has to outlive any use of those pointers.
 */
#include <gtest/gtest.h>

#include <map>

#include "Tests/Runtime/Serialize/SerializeTestUtility.h"

namespace
{
// Scalars only, so the whole has a fixed size: 4 + 4 + 4 + 2 + 1 + 1 = 16 bytes.
struct FourLeaves
{
    DECLARE_SERIALIZE(FourLeaves)
    float m_Speed = 0;
    SInt32 m_Count = 0;
    UInt32 m_Mask = 0;
    SInt16 m_Short = 0;
    UInt8 m_Byte = 0;
    bool m_Flag = false;
};
template<class TransferFunction>
void FourLeaves::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Speed);
    TRANSFER(m_Count);
    TRANSFER(m_Mask);
    TRANSFER(m_Short);
    TRANSFER(m_Byte);
    TRANSFER(m_Flag);
}

// A variable-length field between fixed ones, then a field flagged for index skipping with a plain
// one after it, so that the effect on the following index shows.
struct WithArray
{
    DECLARE_SERIALIZE(WithArray)
    float m_Before = 0;
    std::vector<SInt32> m_Values;
    SInt32 m_Hidden = 0;
    SInt32 m_After = 0;
};
template<class TransferFunction>
void WithArray::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Before);
    TRANSFER(m_Values);
    // Spelled out because the field needs a flag, which the TRANSFER lines do not pass. The name
    // string has to be kept equal to the member by hand.
    transfer.Transfer(m_Hidden, "m_Hidden", kSkipIndexMask);
    TRANSFER(m_After);
}

struct MathFields
{
    DECLARE_SERIALIZE(MathFields)
    Vector3f m_LocalPosition{1, 2, 3};
    Vector2f m_Offset{0, 0};
    Rectf m_Rect;
    AABB m_Bounds;
    ColorRGBAf m_Color{1, 1, 1, 1};
    Quaternionf m_Rotation{0, 0, 0, 1};
};
template<class TransferFunction>
void MathFields::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_LocalPosition);
    TRANSFER(m_Offset);
    TRANSFER(m_Rect);
    TRANSFER(m_Bounds);
    TRANSFER(m_Color);
    TRANSFER(m_Rotation);
}

// The address and size of the value go to the transfer so that nodes can record their offset from
// its start. The options reach the transfer unchanged; 0 numbers all nodes.
template<class T>
TypeTree BuildTree(T& value, UInt32 options = 0)
{
    TypeTree root;
    TypeTreeTransfer transfer(root, options, &value, SInt32(sizeof(T)));
    transfer.Transfer(value, "Base");
    return root;
}

// Steps through the list from its start and does not check i, which must be below the number of
// children. The reference stays valid only as long as the tree it came from.
const TypeTree& Child(const TypeTree& node, size_t i)
{
    auto it = node.children.begin();
    std::advance(it, i);
    return *it;
}

struct ExpectedNode
{
    const char* fieldName;
    const char* typeName;
    SInt32 index;
    SInt32 byteSize;
    UInt32 metaFlags;
    SInt32 isArray;
};

// The trace adds the field name to each failure, since the line number alone would not tell which
// call failed.
void ExpectNode(const TypeTree& node, const ExpectedNode& expected)
{
    SCOPED_TRACE(expected.fieldName);
    EXPECT_EQ(expected.fieldName, node.fieldName);
    EXPECT_EQ(expected.typeName, node.typeName);
    EXPECT_EQ(expected.index, node.index);
    EXPECT_EQ(expected.byteSize, node.byteSize);
    EXPECT_EQ(expected.metaFlags, node.metaFlags);
    EXPECT_EQ(expected.isArray, node.isArray);
}
}  // namespace

TEST(TypeTreeTransferTest, NamedObjectTreeAsStored)
{
    TestNamedObject object;
    object.m_Name = "Cube";
    TypeTree root = BuildTree(object);

    ExpectNode(root, {"Base", "NamedObject", 0, -1, 0x8000, 0});
    ASSERT_EQ(1u, root.children.size());
    const TypeTree& name = Child(root, 0);
    // The low bit set on m_Name is repeated on all nodes below it, down to "size" and "data",
    // while the root does not have it.
    ExpectNode(name, {"m_Name", "string", 1, -1, 0x8001, 0});
    EXPECT_EQ(offsetof(TestNamedObject, m_Name), size_t(name.byteOffset));
    EXPECT_EQ(&object.m_Name, name.dataPointer);
    ASSERT_EQ(1u, name.children.size());
    const TypeTree& array = Child(name, 0);
    ExpectNode(array, {"Array", "Array", 2, -1, 0x4001, 1});
    EXPECT_EQ(nullptr, array.dataPointer);
    ASSERT_EQ(2u, array.children.size());
    ExpectNode(Child(array, 0), {"size", "SInt32", 3, 4, 0x1, 0});
    ExpectNode(Child(array, 1), {"data", "char", 4, 1, 0x1, 0});
    EXPECT_EQ(-1, Child(array, 1).byteOffset);  // described from a temporary
    EXPECT_EQ(&root, name.father);
    EXPECT_EQ(&array, Child(array, 1).father);
}

// One vector is enough to turn the root's size from a sum into -1; the fixed fields beside it do
// not change that.
TEST(TypeTreeTransferTest, FixedSizeLeavesSumUpAndAnArrayMakesAncestorsVariable)
{
    FourLeaves leaves;
    TypeTree fixed = BuildTree(leaves);
    EXPECT_EQ(4 + 4 + 4 + 2 + 1 + 1, fixed.byteSize);
    const char* types[] = {"float", "SInt32", "UInt32", "SInt16", "UInt8", "bool"};
    SInt32 sizes[] = {4, 4, 4, 2, 1, 1};
    size_t i = 0;
    for (const TypeTree& child : fixed.children)
    {
        EXPECT_EQ(types[i], child.typeName);
        EXPECT_EQ(sizes[i], child.byteSize);
        ++i;
    }
    EXPECT_EQ(0, Child(fixed, 0).byteOffset);

    WithArray withArray;
    TypeTree variable = BuildTree(withArray);
    EXPECT_EQ(-1, variable.byteSize);
    const TypeTree& values = Child(variable, 1);
    ExpectNode(values, {"m_Values", "vector", 2, -1, 0, 0});
    ExpectNode(Child(values, 0), {"Array", "Array", 3, -1, 0, 1});
    // Index 5 follows from counting depth first: Base 0, m_Before 1, m_Values 2, Array 3, size 4,
    // data 5.
    ExpectNode(Child(Child(values, 0), 1), {"data", "SInt32", 5, 4, 0, 0});
}

TEST(TypeTreeTransferTest, SkipFlaggedIndicesOnlyWithOption)
{
    WithArray value;
    TypeTree plain = BuildTree(value);
    // m_Values and its three descendants use up 2 to 5, which leaves 6 for m_Hidden and 7 for
    // m_After.
    EXPECT_EQ(6, Child(plain, 2).index);
    EXPECT_EQ(7, Child(plain, 3).index);

    TypeTree skipping = BuildTree(value, kTypeTreeSkipFlaggedIndices);
    EXPECT_EQ(-1, Child(skipping, 2).index);
    EXPECT_EQ(6, Child(skipping, 3).index);  // takes the index the skipped node would have had
}

TEST(TypeTreeTransferTest, MathTypesCarryTheirFlagsAndVersions)
{
    MathFields value;
    TypeTree root = BuildTree(value);
    EXPECT_EQ(12 + 8 + 16 + 24 + 16 + 16, root.byteSize);

    const TypeTree& position = Child(root, 0);
    ExpectNode(position, {"m_LocalPosition", "Vector3f", 1, 12, kVectorLikeMask, 0});
    // The flag on the vector is handed down to its components. Index 4 comes after x at 2 and y at
    // 3, and the offset below is 8 because two floats precede z.
    ExpectNode(Child(position, 2), {"z", "float", 4, 4, kVectorLikeMask, 0});
    EXPECT_EQ(SInt32(offsetof(MathFields, m_LocalPosition) + 8), Child(position, 2).byteOffset);
    EXPECT_EQ(0u, Child(root, 1).metaFlags);  // Vector2f is not flagged
    EXPECT_EQ(2, Child(root, 2).version);     // Rectf
    EXPECT_EQ("height", Child(Child(root, 2), 3).fieldName);
    const TypeTree& bounds = Child(root, 3);
    EXPECT_EQ(0u, bounds.metaFlags);  // AABB is not flagged, its members are
    EXPECT_EQ("m_Extent", Child(bounds, 1).fieldName);
    EXPECT_EQ(kVectorLikeMask, Child(bounds, 1).metaFlags);
    EXPECT_EQ("ColorRGBA", Child(root, 4).typeName);
    EXPECT_EQ(kVectorLikeMask, Child(root, 4).metaFlags);
    EXPECT_EQ(kVectorLikeMask, Child(root, 5).metaFlags);
}

TEST(TypeTreeTransferTest, ContainersReferencesAndTypelessDataHaveTheirFixedShape)
{
    // A local struct cannot have member templates, so it has no Transfer of its own. The test
    // opens and closes the root field by hand instead, and the two calls must stay paired.
    struct Fields
    {
        std::map<std::string, PPtr<Object>> m_Container;
        std::vector<UInt8> m_Bytes;
        SInt32 m_ImageSize = 0;
        std::vector<UInt8> m_Image;
    } value;
    TypeTree root;
    TypeTreeTransfer transfer(root, 0, &value, sizeof(value));
    transfer.BeginField("Base", "Fields", &value, 0);
    transfer.Transfer(value.m_Container, "m_Container");
    transfer.Transfer(value.m_Bytes, "m_Bytes");
    // The size and the bytes are two calls but describe a single node, the third child of the
    // root. No data is needed to describe the bytes, hence the null pointer.
    transfer.TransferTypelessData(value.m_ImageSize, "image data", kNotEditableMask);
    transfer.TransferTypelessDataBytes(value.m_ImageSize, nullptr);
    transfer.EndField();

    const TypeTree& container = Child(root, 0);
    EXPECT_EQ("map", container.typeName);
    const TypeTree& pair = Child(Child(container, 0), 1);
    ExpectNode(pair, {"data", "pair", 4, -1, 0x8000, 0});
    ExpectNode(Child(pair, 0), {"first", "string", 5, -1, 0x8000, 0});
    const TypeTree& reference = Child(pair, 1);
    // Two four-byte IDs make the reference a fixed 8 bytes, while the pair around it is variable
    // because of its string key. The key takes indices 5 to 8, its own Array, size and data
    // included, so the reference gets 9.
    ExpectNode(reference, {"second", "PPtr<Object>", 9, 8, 0, 0});
    ExpectNode(Child(reference, 0), {"m_FileID", "SInt32", 10, 4, kHiddenMask, 0});
    ExpectNode(Child(reference, 1), {"m_PathID", "SInt32", 11, 4, kHiddenMask, 0});

    // A byte vector pads itself: its "Array" is followed by alignment.
    const TypeTree& bytes = Child(root, 1);
    ExpectNode(bytes, {"m_Bytes", "vector", 12, -1, 0x8000, 0});
    EXPECT_EQ(UInt32(kAlignBytesFlag), Child(bytes, 0).metaFlags);

    const TypeTree& typeless = Child(root, 2);
    // This node is itself the array, with no "Array" child between it and its size and data. The
    // alignment flag stays on it and is not passed down to them.
    ExpectNode(typeless, {"image data", "TypelessData", 16, -1, kNotEditableMask | kAlignBytesFlag, 1});
    ExpectNode(Child(typeless, 0), {"size", "SInt32", 17, 4, kNotEditableMask, 0});
    ExpectNode(Child(typeless, 1), {"data", "UInt8", 18, 1, kNotEditableMask, 0});
    EXPECT_EQ(UInt32(kAnyChildUsesAlignBytesFlag), root.metaFlags);
}

// A path starts below the root, so "Base" finds nothing. Names are joined by dots and must match
// in full: a shortened name gives null, and so does a path that goes on past a leaf.
TEST(TypeTreeTest, FindNodeByPathMatchesWholeNames)
{
    MathFields value;
    TypeTree root = BuildTree(value);
    const TypeTree* x = FindTypeTreeNodeByPath(root, "m_LocalPosition.x");
    ASSERT_NE(nullptr, x);
    EXPECT_EQ("x", x->fieldName);
    EXPECT_EQ(&value.m_LocalPosition.x, x->dataPointer);
    EXPECT_EQ(&Child(root, 0), FindTypeTreeNodeByPath(root, "m_LocalPosition"));
    EXPECT_EQ(nullptr, FindTypeTreeNodeByPath(root, "m_LocalPositio.x"));
    EXPECT_EQ(nullptr, FindTypeTreeNodeByPath(root, "m_LocalPosition.x.y"));
    EXPECT_EQ(nullptr, FindTypeTreeNodeByPath(root, "Base"));
}

// Children live inside their parent, so a copied or moved tree has to point its father links at
// the new nodes. Links carried over unchanged would still lead into the old tree.
TEST(TypeTreeTest, CopiesKeepTheirOwnFatherLinks)
{
    TestNamedObject object;
    TypeTree original = BuildTree(object);
    TypeTree copy = original;
    const TypeTree& name = Child(copy, 0);
    EXPECT_EQ(&copy, name.father);
    EXPECT_EQ(&name, Child(name, 0).father);
    // From here on, name refers into a moved-from tree and must not be used.
    TypeTree moved = std::move(copy);
    EXPECT_EQ(&moved, Child(moved, 0).father);
    EXPECT_EQ("char", Child(Child(Child(moved, 0), 0), 1).typeName);
}
