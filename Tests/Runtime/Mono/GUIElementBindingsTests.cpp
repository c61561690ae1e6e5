// The GUIText and GUITexture internal calls driven from the test scripts:
// the text's own material copy, the texture's colour and texture, the
// component shortcuts, and targets destroyed under their wrappers.

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GUI/RegisterGUIClasses.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// The GUI and shader classes join the engine's before the program's runtime starts it.
class GUIClassesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RegisterShaderClasses();
        RegisterGUIClasses();
    }
    // A material reset without a shader made the default one.
    void TearDown() override { Shader::StaticCleanup(); }
};
::testing::Environment* const s_GUIClasses = ::testing::AddGlobalTestEnvironment(new GUIClassesEnvironment);

// One game object carries both components, so destroying m_Screen takes the text and the texture
// with it.
class GUIElementScript : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        ScriptingTestRuntime::Get().LoadedManager();
        m_Screen = MakeGameObject("Screen");
        m_Text = static_cast<GUIText*>(AddComponentAndLogFailure(*m_Screen, ClassID(GUIText)));
        m_Texture = static_cast<GUITexture*>(AddComponentAndLogFailure(*m_Screen, ClassID(GUITexture)));
    }
    void TearDown() override
    {
        ScriptComponentTest::TearDown();
        GUIElementRegistry::Clear();
    }

    // Passes the managed wrappers of the given objects to a method of the script class GUICalls.
    // The result is cast unchecked, so the method must return a string. A null result becomes an
    // empty string, which matches no text expected here and so fails the comparison.
    std::string Call(const char* method, std::initializer_list<Object*> arguments)
    {
        std::vector<void*> list;
        for (Object* argument : arguments)
            list.push_back(ObjectToMonoObject(argument));
        MonoObject* result = ScriptingTestRuntime::Get().InvokeTestMethod("GUICalls", method, list.data());
        return result != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : std::string();
    }

    GameObject* m_Screen = nullptr;
    GUIText* m_Text = nullptr;
    GUITexture* m_Texture = nullptr;
};

} // namespace

TEST_F(GUIElementScript, TwoReadsOfTheMaterialGiveTheTextsOneCopy)
{
    Material* shared = m_Made.Produce<Material>();
    shared->Reset();
    shared->SetName("Caption");
    m_Text->SetMaterial(shared);
    EXPECT_EQ("Caption (Instance) same:True text:True,True,True", Call("Materials", {m_Text}));
    // The script's read replaced the material the text holds: the native getter now gives the
    // copy, not the shared one set above.
    Material* copy = m_Text->GetMaterial();
    ASSERT_NE(shared, copy);
    // The owner is recorded by instance ID, here that of the text, although the getter speaks of a
    // renderer.
    EXPECT_EQ(m_Text->GetInstanceID(), copy->GetOwnerRenderer());
    // m_Made did not produce this copy, so its ID is handed over while the text still holds it.
    m_Made.Keep(copy->GetInstanceID());
    // No material anywhere (this program opens no built-in font): nothing to copy.
    m_Text->SetMaterial(nullptr);
    EXPECT_EQ("null", Call("NoMaterial", {m_Text}));
}

TEST_F(GUIElementScript, TheColourRoundTripsAndANullTextureClears)
{
    EXPECT_EQ("0.5,0.5 0.25,0.5,0.75,1 texture:True", Call("Colors", {m_Texture}));
    // The native read shows that the script's colour reached the component. Each part is a sum of
    // powers of two, which a float holds exactly, so plain equality works.
    EXPECT_EQ(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), m_Texture->GetColor());
    Texture2D* texture = m_Made.Produce<Texture2D>();
    // A real texture goes in first, so that the null read back below comes from the script's
    // clear.
    m_Texture->SetTexture(texture);
    EXPECT_EQ("cleared", Call("ClearTexture", {m_Texture}));
    EXPECT_EQ(nullptr, m_Texture->GetTexture());
}

TEST_F(GUIElementScript, ADestroyedTargetRaisesNullReference)
{
    // The wrappers must be fetched before the destruction, since m_Text and m_Texture dangle after
    // it. For the same reason the call below passes them directly instead of going through Call,
    // which takes native pointers.
    MonoObject* text = ObjectToMonoObject(m_Text);
    MonoObject* texture = ObjectToMonoObject(m_Texture);
    DestroyObjectHighLevel(m_Screen);
    void* arguments[] = {text, texture};
    MonoObject* result = ScriptingTestRuntime::Get().InvokeTestMethod("GUICalls", "Destroyed", arguments);
    ASSERT_NE(nullptr, result);
    // Four failures in a row, each as the exception's type and its quoted message, which is empty.
    EXPECT_EQ("NullReferenceException '' NullReferenceException '' NullReferenceException '' "
              "NullReferenceException ''",
              MonoStringToCpp(reinterpret_cast<MonoString*>(result)));
}
