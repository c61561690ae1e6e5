/*
 * Keeps a tree of field descriptions whose nodes own their children and point back to their
 * father. Those pointers hold addresses, so copying or moving a node must point its direct
 * children at the new place, which AdoptChildren does after the contents are taken over.
 */
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>

TypeTree::TypeTree()
    : father(nullptr)
    , byteSize(-1)
    , index(-1)
    , isArray(0)
    , version(1)
    , metaFlags(kNoTransferFlags)
    , byteOffset(-1)
    , dataPointer(nullptr)
{
}

TypeTree::TypeTree(const TypeTree& other) : TypeTree()
{
    children = other.children;
    CopyNodeFields(other);
    AdoptChildren();
}

TypeTree::TypeTree(TypeTree&& other) noexcept : TypeTree()
{
    *this = std::move(other);
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this != &other)
    {
        // Copying first keeps the source intact even when it lies below this node, whose children
        // the move replaces.
        TypeTree copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TypeTree& TypeTree::operator=(TypeTree&& other) noexcept
{
    if (this != &other)
    {
        children = std::move(other.children);
        CopyNodeFields(other);
        AdoptChildren();
    }
    return *this;
}

void TypeTree::CopyNodeFields(const TypeTree& other)
{
    // Taken over as it is; for a child copied along with its parent, the parent's AdoptChildren
    // then corrects it.
    father = other.father;
    typeName = other.typeName;
    fieldName = other.fieldName;
    byteSize = other.byteSize;
    index = other.index;
    isArray = other.isArray;
    version = other.version;
    metaFlags = other.metaFlags;
    byteOffset = other.byteOffset;
    dataPointer = other.dataPointer;
}

TypeTree& TypeTree::AddChild()
{
    children.emplace_back();
    TypeTree& child = children.back();
    child.father = this;
    return child;
}

void TypeTree::AdoptChildren()
{
    // Only the direct children point here; list nodes below them did not move.
    for (TypeTree& child : children)
        child.father = this;
}

// The root's own name is not part of the path: "a.b" looks for "a" among its children, then "b"
// below that. The first child of a matching name wins, without trying later ones of the same name;
// a missing part gives null.
const TypeTree* FindTypeTreeNodeByPath(const TypeTree& root, const char* path)
{
    const TypeTree* node = &root;
    const char* part = path;
    for (;;)
    {
        const char* dot = std::strchr(part, '.');
        size_t length = dot ? size_t(dot - part) : std::strlen(part);
        const TypeTree* match = nullptr;
        for (const TypeTree& child : node->children)
        {
            // Comparing lengths first keeps "ab" from matching the part "a".
            if (child.fieldName.size() == length && std::memcmp(child.fieldName.data(), part, length) == 0)
            {
                match = &child;
                break;
            }
        }
        if (match == nullptr || dot == nullptr)
            return match;
        node = match;
        part = dot + 1;
    }
}
