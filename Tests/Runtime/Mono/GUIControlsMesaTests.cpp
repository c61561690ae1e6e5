// Scripts' GUI controls drawn on Mesa (EGL pbuffer, 480 x 320) through a
// repaint pass of the managed GUI, pixels read back: a button of the skin
// with its image, and a label cut by the group that holds it. The program
// registers every class the demo's default resources hold, so it also
// reads the game skin from them.

// The fixture first, so that it compiles on its own: this source opens its batch.
#include "Tests/Runtime/Mono/GUIControlsMesaFixture.h"

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <stdlib.h>

#include <filesystem>

#include <string>
#include <vector>

#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/RegisterGUIClasses.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Runtime/Camera/RenderingClassesSupport.h"
#include "Tools/DataTool/DataBuilder.h"
#include "Tests/Runtime/Camera/MesaDeviceSupport.h"
#include "Tests/Runtime/Camera/RenderLayers/GUILayerTestSupport.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// The GUI's classes join the registry before the runtime's engine start;
// the built-in resources' start of the engine initialises them, once (so
// this program's fixture is not the script component tests', which would
// initialise them again).
class GUIControlsMesaEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterRenderingClasses();
        RegisterGUIClasses();
        ScriptingTestRuntime::Get().LoadedManager();
        std::string error;
        ASSERT_TRUE(OpenGUIBuiltinResources(error)) << error;
    }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new GUIControlsMesaEnvironment);

} // namespace

TEST_F(GUIControlsMesa, ASkinsButtonDrawsItsImageInItsRectangle)
{
    Repaint(false);
    EXPECT_EQ(Pixel(90, 65), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(Pixel(41, 41), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(Pixel(30, 65), (std::vector<int>{0, 0, 0})) << "left of the button";
    EXPECT_EQ(Pixel(90, 100), (std::vector<int>{0, 0, 0})) << "below the button";
}

TEST_F(GUIControlsMesa, ALabelIsCutByItsGroup)
{
    Repaint(true);
    EXPECT_EQ(Pixel(120, 120), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(Pixel(148, 148), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(Pixel(160, 120), (std::vector<int>{0, 0, 0})) << "right of the group";
    EXPECT_EQ(Pixel(120, 170), (std::vector<int>{0, 0, 0})) << "below the group";
}

TEST_F(GUIControlsMesa, ASliderAtHalfHasItsThumbMidTrough)
{
    RepaintSlider();
    // The thumb spans x 130..150: (200 - 20) x 0.5 past the trough's start.
    EXPECT_EQ(Pixel(140, 110), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(Pixel(131, 110), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(Pixel(148, 110), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(Pixel(127, 110), (std::vector<int>{0, 255, 0})) << "trough left of the thumb";
    EXPECT_EQ(Pixel(153, 110), (std::vector<int>{0, 255, 0})) << "trough right of the thumb";
    EXPECT_EQ(Pixel(140, 125), (std::vector<int>{0, 0, 0})) << "below the slider";
}

TEST_F(GUIControlsMesa, TheDefaultResourcesGameSkinReadsWithItsImages)
{
    const std::string source = std::string(KESTROM_DEMO_DIR) + "/DefaultResources.json";
    std::string text;
    ASSERT_TRUE(ReadStringFromFile(&text, source));
    char folderTemplate[] = "/tmp/kestrom-gameskin-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    // Under a path of its own: the program's built-in resources hold the usual one.
    const char* const kPath = "demo default resources";
    nlohmann::json document = nlohmann::json::parse(text);
    document["path"] = kPath;
    document["output"] = kPath;
    DataBuilder builder;
    builder.SetManagedFolder(AppendPathName(ScriptingTestRuntime::Get().DataFolder(), "Managed"));
    builder.AddSourceText(source, document.dump());
    ASSERT_TRUE(builder.Build(folderTemplate)) << ::testing::PrintToString(builder.GetErrors());
    GetPersistentManager().SetPathRemap(kPath, std::string(folderTemplate) + "/" + kPath);

    MonoBehaviour* skin = dynamic_pptr_cast<MonoBehaviour>(
        PPtr<Object>::FromInstanceID(GetPersistentManager().GetInstanceIDFromPathAndFileID(kPath, 11000)).Resolve());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(std::string(skin->GetName()), "GameSkin/GameSkin.guiskin");
    MonoObject* instance = skin->GetInstance();
    ASSERT_NE(instance, nullptr);
    MonoMethod* findStyle = mono_class_get_method_from_name(mono_object_get_class(instance), "FindStyle", 1);
    ASSERT_NE(findStyle, nullptr);
    void* name[] = {CreateMonoString("BUTTON")};
    MonoObject* exception = nullptr;
    MonoObject* button = mono_runtime_invoke(findStyle, instance, name, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(button, nullptr);
    void* pointer = nullptr;
    mono_field_get_value(button, mono_class_get_field_from_name(mono_object_get_class(button), "m_Ptr"), &pointer);
    const GUIStyle* record = static_cast<const GUIStyle*>(pointer);
    ASSERT_NE(record, nullptr);
    const Texture* background = record->states[GUIStyle::kNormal].background;
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(std::string(background->GetName()), "GameSkin/button.png");
    EXPECT_EQ(record->border.left, 4);
    DestroySingleObject(skin);
    std::error_code ignored;
    std::filesystem::remove_all(folderTemplate, ignored);
}
