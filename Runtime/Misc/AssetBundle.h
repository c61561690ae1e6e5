#pragma once
// AssetBundle: the asset that lists the objects of a bundle file: a preload
// table, the bundle's assets by name, its main asset and the script classes
// it was built against.

#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeUtility.h"

// One asset of a bundle and the run of the preload table that belongs with it.
struct AssetInfo
{
    DECLARE_SERIALIZE(AssetInfo)

    SInt32 preloadIndex = 0;
    SInt32 preloadSize = 0;
    PPtr<Object> asset;
};

struct AssetBundleScriptInfo
{
    DECLARE_SERIALIZE(AssetBundleScriptInfo)

    std::string className;
    std::string nameSpace;
    std::string assemblyName;
    UInt32 hash = 0;
};

class AssetBundle : public NamedObject
{
    DECLARE_OBJECT_CLASS(AssetBundle, NamedObject)
    DECLARE_OBJECT_SERIALIZE()

public:
    // Names compared as byte strings; equal names keep their stored order.
    typedef std::multimap<std::string, AssetInfo> Container;

    AssetBundle(BaseAllocator* allocator, ObjectCreationMode mode);

    // The asset garbage collector keeps every loaded bundle without following its references.
    bool ShouldSkipReferenceTracking() const override { return true; }

    const std::vector<AssetBundleScriptInfo>& GetScriptCompatibility() const { return m_ScriptCompatibility; }
    const std::vector<PPtr<Object>>& GetPreloadTable() const { return m_PreloadTable; }
    const AssetInfo& GetMainAsset() const { return m_MainAsset; }
    const Container& GetContainer() const { return m_Container; }

protected:
    ~AssetBundle() override;

private:
    std::vector<AssetBundleScriptInfo> m_ScriptCompatibility;
    std::vector<PPtr<Object>> m_PreloadTable;
    AssetInfo m_MainAsset;
    Container m_Container;
};
