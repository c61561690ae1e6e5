// The script manager's stored form, written by the data tool and read back
// through the persistent manager. No runtime runs here: loading the manager
// does not load assemblies then.

#include <gtest/gtest.h>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

// Checks that a script manager described in JSON survives the data tool's build and a load. Each
// test passes its sources to Build, then uses LoadAs with an output path and a local identifier to
// fetch objects and compare names and script references. Identifiers carry much of the proof,
// because scripts added during the build are looked up by the number they should have received.
// This function has nothing to bind for these tests.
void BindDataToolTestDoubles()
{
}

namespace
{

// The empty second name keeps its place in the list, so Assembly-CSharp.dll sits at index 2. The
// build gets no source for sharedassets0.assets, so its two scripts are compared by instance ID
// and not loaded.
const char* const kManagerSource = R"({
    "path": "mainData",
    "objects": [
        { "name": "Scripts", "class": "MonoManager", "id": 5,
          "fields": {
              "m_Scripts": [ { "file": "sharedassets0.assets", "id": 9 },
                             { "file": "sharedassets0.assets", "id": 4 } ],
              "m_AssemblyNames": [ "KestromEngine.dll", "", "Assembly-CSharp.dll" ] } }
    ]
})";

class MonoManagerStoredForm : public DataToolTest
{
};

TEST_F(MonoManagerStoredForm, RoundTripsThroughTheDataTool)
{
    ASSERT_TRUE(Build({{"mainData.json", kManagerSource}})) << ::testing::PrintToString(m_Errors);
    MonoManager* manager = LoadAs<MonoManager>("mainData", 5);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetAssemblyNames(),
              (std::vector<std::string>{"KestromEngine.dll", "", "Assembly-CSharp.dll"}));
    EXPECT_EQ(manager->GetAssemblyIndexByName("Assembly-CSharp.dll"), 2) << "the names read are looked up";

    // Sets make the comparison independent of order: the source lists 9 before 4, while instance
    // IDs may sort either way.
    std::set<int> scripts;
    for (const MonoScriptPPtr& script : manager->GetScripts())
        scripts.insert(script.GetInstanceID());
    EXPECT_EQ(scripts, (std::set<int>{Manager().GetInstanceIDFromPathAndFileID("sharedassets0.assets", 9),
                                      Manager().GetInstanceIDFromPathAndFileID("sharedassets0.assets", 4)}));
    // Loading the stored manager also makes it the one that global lookups return.
    EXPECT_EQ(GetMonoManagerPtr(), manager);
}

// The kits' script components are added by class name, so a bundle whose
// manager loads the first-pass scripts carries their scripts without naming them.
TEST_F(MonoManagerStoredForm, AManagerOfTheFirstPassScriptsListsTheKitsScripts)
{
    // Later has no id and takes 4, the next after the manager's 3, so the added scripts begin at
    // 5.
    const char* source = R"({ "path": "mainData", "objects": [
        { "name": "Scripts", "class": "MonoManager", "id": 3,
          "fields": { "m_AssemblyNames": [ "KestromEngine.dll", "", "Assembly-CSharp-firstpass.dll" ] } },
        { "name": "Later", "class": "TextAsset", "fields": { "m_Name": "Later" } } ] })";
    ASSERT_TRUE(Build({{"mainData.json", source}})) << ::testing::PrintToString(m_Errors);
    MonoScript* tween = LoadAs<MonoScript>("mainData", 5);
    ASSERT_NE(tween, nullptr) << "after the largest identifier, 4";
    EXPECT_EQ("Tween", tween->GetScriptClassName());
    EXPECT_EQ("Assembly-CSharp-firstpass.dll", tween->GetAssemblyName());
    MonoScript* pump = LoadAs<MonoScript>("mainData", 6);
    ASSERT_NE(pump, nullptr);
    EXPECT_EQ("SpriteAnimPump", pump->GetScriptClassName());
    MonoManager* manager = LoadAs<MonoManager>("mainData", 3);
    ASSERT_NE(manager, nullptr);
    std::set<int> scripts;
    for (const MonoScriptPPtr& script : manager->GetScripts())
        scripts.insert(script.GetInstanceID());
    // The set must match exactly, so a third script in the list would fail the test.
    EXPECT_EQ(scripts, (std::set<int>{tween->GetInstanceID(), pump->GetInstanceID()}));
}

TEST_F(MonoManagerStoredForm, AScriptTheSourceGivesIsNotAddedTwiceNorToOtherManagers)
{
    // Own already supplies Tween for the first-pass assembly. With 9 as the largest identifier,
    // the one missing kit script gets 10 and nothing is at 11.
    const char* source = R"({ "path": "mainData", "objects": [
        { "name": "Scripts", "class": "MonoManager", "id": 3,
          "fields": { "m_AssemblyNames": [ "KestromEngine.dll", "", "Assembly-CSharp-firstpass.dll" ],
                      "m_Scripts": [ "Own" ] } },
        { "name": "Own", "class": "MonoScript", "id": 9,
          "fields": { "m_Name": "Tween", "m_ClassName": "Tween", "m_AssemblyName": "Assembly-CSharp-firstpass.dll" } } ] })";
    const char* engineOnly = R"({ "path": "other", "objects": [
        { "name": "Scripts", "class": "MonoManager", "id": 1, "fields": { "m_AssemblyNames": [ "KestromEngine.dll" ] } } ] })";
    ASSERT_TRUE(Build({{"mainData.json", source}, {"other.json", engineOnly}})) << ::testing::PrintToString(m_Errors);
    MonoScript* added = LoadAs<MonoScript>("mainData", 10);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ("SpriteAnimPump", added->GetScriptClassName()) << "only the kit script the source lacks";
    EXPECT_EQ(nullptr, LoadAs<MonoScript>("mainData", 11));
    // The two entries are Own, named by the source, and the script added at 10.
    EXPECT_EQ(2u, LoadAs<MonoManager>("mainData", 3)->GetScripts().size());
    // This manager does not list the first-pass assembly, so nothing follows its own identifier 1.
    EXPECT_EQ(nullptr, LoadAs<MonoScript>("other", 2));
}

} // namespace
