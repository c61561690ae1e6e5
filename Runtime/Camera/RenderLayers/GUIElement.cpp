/*
 * Keeps the set of enabled GUI elements and changes it in two steps. Elements append add and
 * remove records, and ApplyPendingChanges later plays them into the set, which
 * GUILayer::RenderGUILayer does before it reads GetRegistered. Both hold instance IDs, not
 * pointers, so whoever walks the set must resolve each ID and expect some to fail.
 */
#include "Runtime/Camera/RenderLayers/GUIElement.h"

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Graphics/Transform.h"

namespace
{

struct PendingRecord
{
    bool add;
    int instanceID;
};

struct Registry
{
    // The pool first, so that it outlives the set at exit.
    Registry() : pool(GetMemPoolAlloc()) {}

    MemoryPool& pool;
    MemPoolIntSet registered;
    std::vector<PendingRecord> pending;
};

Registry& GetRegistry()
{
    static Registry s_Registry;
    return s_Registry;
}

} // namespace

GUIElement::GUIElement(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode)
{
}

GUIElement::~GUIElement()
{
}

template <class TransferFunction> void GUIElement::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(GUIElement)

Transform* GUIElement::GetElementTransform() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

void GUIElement::AddToManager()
{
    GetRegistry().pending.push_back({true, GetInstanceID()});
}

void GUIElement::RemoveFromManager()
{
    GetRegistry().pending.push_back({false, GetInstanceID()});
}

namespace GUIElementRegistry
{

void ApplyPendingChanges()
{
    Registry& registry = GetRegistry();
    // Order decides the result: add 7, remove 7 leaves 7 out, while remove 7, add 7 leaves it in.
    for (const PendingRecord& record : registry.pending)
    {
        if (record.add)
            registry.registered.insert(record.instanceID);
        else
            registry.registered.erase(record.instanceID);
    }
    registry.pending.clear();
}

const MemPoolIntSet& GetRegistered()
{
    // This is the live set, not a snapshot: applying records or clearing during a walk would
    // change it underfoot.
    return GetRegistry().registered;
}

size_t GetPendingCount()
{
    return GetRegistry().pending.size();
}

void Clear()
{
    Registry& registry = GetRegistry();
    registry.registered.clear();
    // Records left waiting would put their IDs back at the next apply.
    registry.pending.clear();
}

} // namespace GUIElementRegistry
