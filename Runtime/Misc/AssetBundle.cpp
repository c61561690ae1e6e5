/*
 * Streams a bundle's contents through one Transfer template per type, so a single field list
 * serves whichever transfer object is passed in. AssetBundle's list reaches AssetInfo through the
 * container and the main asset, and AssetBundleScriptInfo through the compatibility list. The
 * order of the calls is the order of the stored data, so it must not be rearranged.
 */
#include "Runtime/Misc/AssetBundle.h"

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Serialize/SerializeMultimap.h"

namespace
{
// Bundles are kept out of the hierarchy and out of saving.
const int kAssetBundleHideFlags = 4;
} // namespace

template<class TransferFunction>
void AssetInfo::Transfer(TransferFunction& transfer)
{
    transfer.TransferWithTypeName(preloadIndex, "preloadIndex", kIntTypeName);
    transfer.TransferWithTypeName(preloadSize, "preloadSize", kIntTypeName);
    TRANSFER(asset);
}

template<class TransferFunction>
void AssetBundleScriptInfo::Transfer(TransferFunction& transfer)
{
    TRANSFER(className);
    TRANSFER(nameSpace);
    TRANSFER(assemblyName);
    TRANSFER(hash);
}

AssetBundle::AssetBundle(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode)
{
    // Applied on construction, so a bundle carries the flags before any data is read into it.
    SetHideFlags(kAssetBundleHideFlags);
}

AssetBundle::~AssetBundle() = default;

// The stored order differs from the declaration order.
template<class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Super::Transfer(transfer);
    TRANSFER(m_PreloadTable);
    TransferAssociativeKeepingEntries(m_Container, "m_Container", transfer);
    TRANSFER(m_MainAsset);
    TRANSFER(m_ScriptCompatibility);
}

IMPLEMENT_OBJECT_SERIALIZE(AssetBundle)
