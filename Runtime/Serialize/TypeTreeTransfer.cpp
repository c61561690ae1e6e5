/*
 * Builds the tree while a class's transfer runs over an object. BeginField opens a node below the
 * current one, nested transfers fill it, and EndField folds its size and padding mark into its
 * father and steps back up. The calls must therefore nest in pairs, with m_Current as the shared
 * cursor. The first field uses the root node itself, and an array is a field holding a count and
 * one sample element.
 */
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <cstdint>

TypeTreeTransfer::TypeTreeTransfer(TypeTree& root, UInt32 options, void* objectStart, SInt32 objectSize)
    : m_Root(&root)
    , m_Current(nullptr)
    , m_Options(options)
    , m_ObjectStart(static_cast<const UInt8*>(objectStart))
    , m_ObjectSize(objectSize)
    , m_NextIndex(0)
{
}

void TypeTreeTransfer::BeginField(const char* name, const char* typeName, void* data, TransferMetaFlags metaFlags)
{
    TypeTree* node;
    if (m_Current == nullptr)
    {
        node = m_Root;
        node->father = nullptr;
        node->metaFlags = metaFlags;
    }
    else
    {
        node = &m_Current->AddChild();
        // Flags reach everything inside a field, except the mark that some
        // child is padded, which only travels upwards.
        node->metaFlags = (metaFlags | m_Current->metaFlags) & ~TransferMetaFlags(kAnyChildUsesAlignBytesFlag);
    }
    node->typeName = typeName;
    node->fieldName = name;
    node->byteSize = 0;

    if ((node->metaFlags & kSkipIndexMask) && (m_Options & kTypeTreeSkipFlaggedIndices))
        node->index = -1;
    else
        node->index = m_NextIndex++;
    m_Current = node;

    if (m_ObjectStart != nullptr && data != nullptr)
    {
        // Compared as integers: the data usually lies outside the object.
        uintptr_t address = reinterpret_cast<uintptr_t>(data);
        uintptr_t start = reinterpret_cast<uintptr_t>(m_ObjectStart);
        // The subtraction runs only when address is not below start, so it cannot wrap. A field 16
        // bytes into a 64-byte object gets 16; data at 64 or beyond gets no offset.
        if (address >= start && address - start < uintptr_t(m_ObjectSize))
            node->byteOffset = SInt32(address - start);
    }
    node->dataPointer = data;
}

void TypeTreeTransfer::EndField()
{
    TypeTree* child = m_Current;
    m_Current = child->father;
    if (m_Current == nullptr)
        return;
    // A size of -1 sticks: children of 4 and 4 bytes add up to 8, but one variable child makes the
    // father -1 whatever follows.
    if (child->byteSize == -1 || m_Current->byteSize == -1)
        m_Current->byteSize = -1;
    else
        m_Current->byteSize += child->byteSize;
    if (child->metaFlags & kAnyChildUsesAlignBytesFlag)
        m_Current->metaFlags |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeTransfer::BeginArray(const char* name, const char* typeName, void* countAddress,
                                  TransferMetaFlags metaFlags)
{
    BeginField(name, typeName, nullptr, metaFlags);
    m_Current->isArray = 1;
    BeginField("size", "SInt32", countAddress, kNoTransferFlags);
    m_Current->byteSize = sizeof(SInt32);
    EndField();
}

void TypeTreeTransfer::EndArray()
{
    // Replaces the sum of the count and one element, which is not the array's real length;
    // EndField then passes -1 up.
    m_Current->byteSize = -1;
    EndField();
}

void TypeTreeTransfer::Align()
{
    if (m_Current == nullptr || m_Current->children.empty())
        return;
    m_Current->children.back().metaFlags |= kAlignBytesFlag;
    m_Current->metaFlags |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeTransfer::TransferTypelessData(SInt32& size, const char* name, TransferMetaFlags metaFlags)
{
    BeginArray(name, "TypelessData", &size, metaFlags);
    UInt8 element = 0;
    Transfer(element, "data", metaFlags);
    EndArray();
    // Must follow EndArray, so that the last child of the current node is the whole array and not
    // its element.
    Align();
}
