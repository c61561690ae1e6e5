/*
 * Keeps a behaviour's place in its update managers in step with its own enabled flag and the
 * active state of its game object. SetEnabled, AwakeFromLoad and Deactivate all end in
 * UpdateEnabledState, which compares the wanted state with m_IsAdded and acts only on a
 * difference. Repeated calls therefore never add or remove twice.
 */
#include "Runtime/BaseClasses/Behaviour.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"

namespace
{
// Hidden in the type tree (0x1) and marked as the script-visible switch (0x100).
const TransferMetaFlags kEnabledMetaFlags = 0x100 | kHiddenMask;
} // namespace

Behaviour::Behaviour(BaseAllocator* allocator, ObjectCreationMode mode)
    : Component(allocator, mode), m_Enabled(true), m_IsAdded(false)
{
}

Behaviour::~Behaviour()
{
}

template <class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.TransferWithTypeName(m_Enabled, "m_Enabled", "UInt8", kEnabledMetaFlags);
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(Behaviour)

void Behaviour::InitializeClass()
{
    CreateBehaviourManagers();
}

void Behaviour::CleanupClass()
{
    DestroyBehaviourManagers();
}

void Behaviour::UpdateEnabledState(bool active)
{
    bool shouldBeAdded = active && m_Enabled;
    if (shouldBeAdded == m_IsAdded)
        return;
    // The flag changes before the call, so a subclass may read it there.
    m_IsAdded = shouldBeAdded;
    if (shouldBeAdded)
        AddToManager();
    else
        RemoveFromManager();
}

void Behaviour::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    // Stored first because UpdateEnabledState reads it; on an inactive object nothing else
    // changes.
    m_Enabled = enabled;
    UpdateEnabledState(IsActive());
}

void Behaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateEnabledState(IsActive());
}

void Behaviour::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // Passing false instead of IsActive() forces the removal even if the object still reads as
    // active here.
    UpdateEnabledState(false);
}
