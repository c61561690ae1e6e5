/*
 * Builds, resets and serializes two components, one holding a box with its flags and resolution,
 * the other only what its base class stores. The order of the Transfer calls is the stored layout.
 */
#include "Runtime/Camera/OcclusionArea.h"

#include "Runtime/BaseClasses/ObjectSerialize.h"

OcclusionArea::OcclusionArea(BaseAllocator* allocator, ObjectCreationMode mode)
    : Component(allocator, mode), m_Size(1.0f, 1.0f, 1.0f), m_Center(0.0f, 0.0f, 0.0f), m_TargetResolution(0),
      m_IsViewVolume(true), m_IsTargetVolume(true)
{
}

template <class TransferFunction>
void OcclusionArea::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_IsViewVolume, "m_IsViewVolume");
    transfer.Transfer(m_IsTargetVolume, "m_IsTargetVolume");
    // Pads the stream after the two bools so that the int below starts aligned; without it that
    // int would be read from the wrong place.
    transfer.Align();
    transfer.Transfer(m_TargetResolution, "m_TargetResolution");
}

IMPLEMENT_OBJECT_SERIALIZE(OcclusionArea)

void OcclusionArea::Reset()
{
    Super::Reset();
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_IsViewVolume = true;
    m_IsTargetVolume = true;
    m_TargetResolution = 0;
}

template <class TransferFunction>
void Pipeline::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(Pipeline)
