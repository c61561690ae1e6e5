#pragma once
// One node of the tree that describes the layout of a class's stream: a field
// with its name, type name, size and meta flags, and its children in visit
// order. Plain data: the serialized file stores and loads these trees as is.

#include <list>
#include <string>

#include "Runtime/Serialize/SerializeTypes.h"

struct TypeTree
{
    // A list, not a vector: children keep their addresses while siblings are
    // appended, so every father pointer below them stays valid.
    std::list<TypeTree> children;
    TypeTree* father;          // null at the root
    std::string typeName;      // "float", "vector", "PPtr<Material>", a class name at the root
    std::string fieldName;     // "m_Name", "Array", "size", "data", "Base" at the root
    SInt32 byteSize;           // -1 while variable (any array below) or not yet visited
    SInt32 index;              // visit order over the whole tree; -1 for skipped nodes
    SInt32 isArray;            // 1 for the "Array" node of a container
    SInt32 version;
    TransferMetaFlags metaFlags;
    SInt32 byteOffset;         // offset of the data inside the object; -1 when outside it
    void* dataPointer;         // the data during the visit; valid for that one object only

    TypeTree();
    TypeTree(const TypeTree& other);
    TypeTree(TypeTree&& other) noexcept;
    TypeTree& operator=(const TypeTree& other);
    TypeTree& operator=(TypeTree&& other) noexcept;

    // Appends a new node (the defaults above) and makes this its father.
    TypeTree& AddChild();

private:
    // Everything but the children.
    void CopyNodeFields(const TypeTree& other);
    // Children copied or moved into this node still name the old father.
    void AdoptChildren();
};

// The first child of root, then its child, and so on, whose field names are
// the '.'-separated parts of path (the root's own name is not part of it).
// Null when a part has no match.
const TypeTree* FindTypeTreeNodeByPath(const TypeTree& root, const char* path);
