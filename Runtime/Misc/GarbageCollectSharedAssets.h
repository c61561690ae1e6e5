#pragma once
// Asset garbage collection: unloads every loaded object that nothing in use
// refers to any more (assets of scenes that were left, unreferenced prefabs
// with their components, objects a script dropped). It marks what the roots
// reach through the reference-remap visitor, lets the managed heap collect
// the wrappers of unmarked objects, keeps what scripts still hold and
// deletes the rest. Unloaded stored objects keep their instance IDs, so a
// later reference loads them again. Main thread.

#include "Runtime/Serialize/GenerateIDFunctor.h"

#include <vector>

class Object;

// Mark bits, kept in the objects' temporary flags until the next collection.
enum GarbageCollectorMark
{
    kMarkReached = 1,
    kMarkDone = 2,
    kMarkWrapperCollected = 4,
};

class GarbageCollector : public GenerateIDFunctor
{
public:
    // Marks what a reference reaches; never changes the reference.
    SInt32 GenerateInstanceID(SInt32 instanceID, TransferMetaFlags metaFlags) override;

    std::vector<Object*> m_WorkStack;
    // Reached objects that skip reference tracking, in the order reached.
    std::vector<Object*> m_UntrackedReached;
};

// An object that skips reference tracking is done at once; others wait on the stack.
void MarkObject(GarbageCollector& collector, Object& object);
// Marks the roots (with shallow scene game objects: themselves and their
// transforms, without following them), then follows the stack to its end.
void MarkAndPropagate(GarbageCollector& collector, const std::vector<Object*>& roots,
                      bool shallowSceneGameObjects);

// One collection. markObjectsReferencedFromScripts: objects whose wrappers
// scripts still hold stay loaded (level loading passes true).
void GarbageCollectSharedAssets(bool markObjectsReferencedFromScripts);
