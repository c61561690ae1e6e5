// The script manager's stored form, written by the data tool and read back
// through the persistent manager. No runtime runs here: loading the manager
// does not load assemblies then.

#include <gtest/gtest.h>

#include "Runtime/Mono/MonoManager.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

void BindDataToolTestDoubles()
{
}

namespace
{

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

    std::set<int> scripts;
    for (const MonoScriptPPtr& script : manager->GetScripts())
        scripts.insert(script.GetInstanceID());
    EXPECT_EQ(scripts, (std::set<int>{Manager().GetInstanceIDFromPathAndFileID("sharedassets0.assets", 9),
                                      Manager().GetInstanceIDFromPathAndFileID("sharedassets0.assets", 4)}));
    EXPECT_EQ(GetMonoManagerPtr(), manager);
}

} // namespace
