#pragma once
// EditorExtension: the direct base of game objects, components and named
// assets. It has no fields of its own.

#include "Runtime/BaseClasses/BaseObject.h"

class EditorExtension : public Object
{
    DECLARE_OBJECT_CLASS(EditorExtension, Object)
    DECLARE_OBJECT_SERIALIZE()

public:
    EditorExtension(BaseAllocator* allocator, ObjectCreationMode mode);

    // Game-object activation refuses prefab parents; this player has none.
    virtual bool IsPrefabParent() const { return false; }
};
