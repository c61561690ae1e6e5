// The asset bundle: its construction defaults, its stored form, and a bundle
// the data tool wrote, read back, written again and remapped.

#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

namespace
{

const char* const kBundleSource = R"({ "objects": [
    { "name": "First", "class": "TextAsset", "id": 1 },
    { "name": "Second", "class": "TextAsset", "id": 2 },
    { "name": "Bundle", "class": "AssetBundle", "id": 3, "fields": {
        "m_Name": "levels",
        "m_PreloadTable": [ "Second", "First" ],
        "m_Container": [
            { "first": "level", "second": { "preloadIndex": 0, "preloadSize": 1, "asset": "Second" } },
            { "first": "level", "second": { "preloadIndex": 1, "preloadSize": 1, "asset": "First" } } ],
        "m_MainAsset": { "preloadIndex": 0, "preloadSize": 2, "asset": "First" } } } ] })";

// (name, asset instance ID) of every container entry, in order.
std::vector<std::pair<std::string, int>> ContainerEntries(const AssetBundle& bundle)
{
    std::vector<std::pair<std::string, int>> entries;
    for (const auto& entry : bundle.GetContainer())
        entries.emplace_back(entry.first, entry.second.asset.GetInstanceID());
    return entries;
}

const TypeTree& Child(const TypeTree& node, size_t index)
{
    return *std::next(node.children.begin(), long(index));
}

class AssetBundleTest : public DataToolTest
{
protected:
    AssetBundle* MakeBundle()
    {
        return static_cast<AssetBundle*>(Object::Produce(ClassID(AssetBundle), 0, nullptr, CreateNormal));
    }
};

} // namespace

TEST_F(AssetBundleTest, ANewBundleIsHiddenAndEmpty)
{
    AssetBundle* bundle = MakeBundle();
    EXPECT_EQ(bundle->GetHideFlags(), 4);
    EXPECT_TRUE(bundle->GetContainer().empty());
    EXPECT_TRUE(bundle->GetPreloadTable().empty());
    EXPECT_EQ(bundle->GetMainAsset().asset.GetInstanceID(), 0);
    EXPECT_EQ(bundle->GetMainAsset().preloadIndex, 0);
    EXPECT_TRUE(bundle->ShouldSkipReferenceTracking());
    DestroySingleObject(bundle);
}

TEST_F(AssetBundleTest, StoredFormPutsThePreloadTableFirst)
{
    AssetBundle* bundle = MakeBundle();
    TypeTree tree;
    GenerateTypeTree(*bundle, tree);
    DestroySingleObject(bundle);

    EXPECT_EQ(tree.typeName, "AssetBundle");
    EXPECT_EQ(tree.version, 2);
    std::vector<std::string> fields;
    for (const TypeTree& child : tree.children)
        fields.push_back(child.fieldName + ":" + child.typeName);
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Name:string", "m_PreloadTable:vector", "m_Container:map",
                                                "m_MainAsset:AssetInfo", "m_ScriptCompatibility:vector"}));
    const TypeTree& mainAsset = Child(tree, 3);
    EXPECT_EQ(Child(mainAsset, 0).fieldName + ":" + Child(mainAsset, 0).typeName, "preloadIndex:int");
    EXPECT_EQ(Child(mainAsset, 1).fieldName + ":" + Child(mainAsset, 1).typeName, "preloadSize:int");
    EXPECT_EQ(Child(mainAsset, 2).fieldName + ":" + Child(mainAsset, 2).typeName, "asset:PPtr<Object>");
    const TypeTree& scriptInfo = Child(Child(Child(tree, 4), 0), 1);
    EXPECT_EQ(scriptInfo.typeName, "AssetBundleScriptInfo");
    EXPECT_EQ(Child(scriptInfo, 3).fieldName + ":" + Child(scriptInfo, 3).typeName, "hash:UInt32");
}

TEST_F(AssetBundleTest, DuplicateNamesSurviveReadingAndWritingInFileOrder)
{
    ASSERT_TRUE(Build({{"bundle.json", kBundleSource}})) << ::testing::PrintToString(m_Errors);
    AssetBundle* bundle = LoadAs<AssetBundle>("bundle", 3);
    ASSERT_NE(bundle, nullptr);
    int first = Manager().GetInstanceIDFromPathAndFileID("bundle", 1);
    int second = Manager().GetInstanceIDFromPathAndFileID("bundle", 2);
    std::vector<std::pair<std::string, int>> expected = {{"level", second}, {"level", first}};
    EXPECT_EQ(ContainerEntries(*bundle), expected);

    std::vector<UInt8> bytes;
    WriteObjectToVector(*bundle, bytes);
    AssetBundle* copy = MakeBundle();
    ReadObjectFromVector(*copy, bytes);
    EXPECT_EQ(ContainerEntries(*copy), expected);
    EXPECT_STREQ(copy->GetName(), "levels");
    EXPECT_EQ(copy->GetMainAsset().preloadSize, 2);
    DestroySingleObject(copy);
}

TEST_F(AssetBundleTest, RemappingRewritesTheTablesButNotTheContainer)
{
    ASSERT_TRUE(Build({{"bundle.json", kBundleSource}}));
    AssetBundle* bundle = LoadAs<AssetBundle>("bundle", 3);
    ASSERT_NE(bundle, nullptr);
    int first = Manager().GetInstanceIDFromPathAndFileID("bundle", 1);
    int second = Manager().GetInstanceIDFromPathAndFileID("bundle", 2);
    InstanceIDRemapTable table = {{std::min(first, second), 5000}, {std::max(first, second), 5002}};
    auto remapped = [&](int instanceID) { return instanceID == table[0].first ? 5000 : 5002; };

    RemapPPtrs(*bundle, table, 0);

    EXPECT_EQ(bundle->GetPreloadTable()[0].GetInstanceID(), remapped(second));
    EXPECT_EQ(bundle->GetPreloadTable()[1].GetInstanceID(), remapped(first));
    EXPECT_EQ(bundle->GetMainAsset().asset.GetInstanceID(), remapped(first));
    EXPECT_EQ(ContainerEntries(*bundle), (std::vector<std::pair<std::string, int>>{{"level", second}, {"level", first}}));
}
