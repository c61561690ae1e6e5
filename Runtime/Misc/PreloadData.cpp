/*
 * Transfers the asset references whose instance IDs PreloadLevelOperation loads ahead of the
 * level's objects.
 */
#include "Runtime/Misc/PreloadData.h"

#include "Runtime/BaseClasses/ObjectSerialize.h"

PreloadData::PreloadData(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode)
{
}

PreloadData::~PreloadData() = default;

template <class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    // The base's fields go through the transfer before the list.
    Super::Transfer(transfer);
    TRANSFER(m_Assets);
}

IMPLEMENT_OBJECT_SERIALIZE(PreloadData)
