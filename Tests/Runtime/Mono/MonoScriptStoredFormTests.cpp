// The script asset's stored form, written by the data tool and read back
// without a runtime: the script stays unbound (no class found).

#include <gtest/gtest.h>

#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

namespace
{

// Covers what a script asset stores and what its type tree declares. One test builds this source
// with the data tool and reads the values back through the script's getters; the other makes a
// script directly and compares the generated field list. The hash is above the largest signed
// 32-bit value, so it needs the unsigned type that the tree gives it.
const char* const kScriptSource = R"({
    "output": "scripts.assets",
    "objects": [
        { "name": "Mover", "class": "MonoScript", "id": 4,
          "fields": {
              "m_Name": "Mover",
              "m_ExecutionOrder": -20,
              "m_PropertiesHash": 3735928559,
              "m_ClassName": "Mover",
              "m_Namespace": "Game",
              "m_AssemblyName": "Assembly-CSharp.dll",
              "m_IsEditorScript": false } }
    ]
})";

class MonoScriptStoredForm : public DataToolTest
{
};

TEST_F(MonoScriptStoredForm, RoundTripsThroughTheDataTool)
{
    ASSERT_TRUE(Build({{"scripts.json", kScriptSource}})) << ::testing::PrintToString(m_Errors);
    MonoScript* script = LoadAs<MonoScript>("scripts.assets", 4);
    ASSERT_NE(script, nullptr);
    EXPECT_STREQ(script->GetName(), "Mover");
    EXPECT_EQ(script->GetExecutionOrder(), -20);
    // The full name joins namespace and class with a dot: Game and Mover give Game.Mover.
    EXPECT_EQ(script->GetScriptFullClassName(), "Game.Mover");
    EXPECT_EQ(script->GetAssemblyName(), "Assembly-CSharp.dll");
    EXPECT_FALSE(script->IsEditorScript());
    EXPECT_EQ(script->GetScriptType(), kScriptTypeClassNotFound) << "no runtime, so no class";
}

TEST_F(MonoScriptStoredForm, TypeTreeIsVersionFourWithTheTextLeftOut)
{
    // This test does not call Build, so the classes are set up here before one is produced by its
    // ID.
    EnsureDataToolClasses();
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript), 0, nullptr, CreateNormal));
    ASSERT_NE(script, nullptr);
    TypeTree tree;
    GenerateTypeTree(*script, tree);
    EXPECT_EQ(tree.version, 4);
    std::vector<std::string> fields;
    for (const TypeTree& child : tree.children)
        fields.push_back(child.fieldName + ":" + child.typeName + ":" + std::to_string(child.metaFlags & 0x11));
    // Order counts as well as content, and a stored text field would show up as an extra entry.
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Name:string:1", "m_ExecutionOrder:SInt32:16",
                                                "m_PropertiesHash:UInt32:16", "m_ClassName:string:16",
                                                "m_Namespace:string:16", "m_AssemblyName:string:16",
                                                "m_IsEditorScript:bool:1"}));
    // The script was produced by hand, so the test destroys it itself.
    DestroySingleObject(script);
}

} // namespace
