// Scripts' GUI controls drawn on Mesa (EGL pbuffer, 480 x 320) through a
// repaint pass of the managed GUI, pixels read back: a button of the skin
// with its image, and a label cut by the group that holds it.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "Runtime/Camera/RegisterCameraClasses.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/RegisterGUIClasses.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/RegisterGfxClasses.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Tests/Runtime/Camera/MesaDeviceSupport.h"
#include "Tests/Runtime/Camera/RenderLayers/GUILayerTestSupport.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

const int kWidth = 480;
const int kHeight = 320;

// The GUI's classes join the registry before the runtime's engine start.
class GUIControlsMesaEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterGfxClasses();
        RegisterShaderClasses();
        RegisterCameraClasses();
        RegisterGUIClasses();
        ScriptingTestRuntime::Get().LoadedManager();
    }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new GUIControlsMesaEnvironment);

class GUIControlsMesa : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        std::string error;
        ASSERT_TRUE(OpenGUIBuiltinResources(error)) << error;
        ASSERT_NE(ProcessMesaDevice(kWidth, kHeight), nullptr);
        CreateScreenManager();
        GetScreenManager().SetScreenSize(kWidth, kHeight);
        GfxDevice& device = ProcessMesaDevice(kWidth, kHeight)->Device();
        device.SetViewport(0, 0, kWidth, kHeight);
        device.SetWorldMatrix(Matrix4x4f::identity);
        device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        ResetGUIDrawingState();
    }
    void TearDown() override
    {
        GetGUIClipState().EndThroughException();
        TextMeshGenerator2::Flush();
        DestroyScreenManager();
        ScriptComponentTest::TearDown();
    }

    Texture2D& Solid(UInt8 r, UInt8 g, UInt8 b)
    {
        Texture2D* texture = m_Made.Produce<Texture2D>();
        texture->Reset();
        texture->InitTexture(4, 4, kTexFormatRGBA32, 0);
        UInt8* texels = texture->GetRawImageData();
        for (int i = 0; i < 16; ++i)
        {
            texels[i * 4 + 0] = r;
            texels[i * 4 + 1] = g;
            texels[i * 4 + 2] = b;
            texels[i * 4 + 3] = 255;
        }
        texture->GetSettings().m_FilterMode = kTexFilterNearest;
        texture->GetSettings().m_WrapMode = kTexWrapClamp;
        texture->UpdateImageData();
        return *texture;
    }

    void Repaint(bool grouped)
    {
        MonoBoolean group = grouped;
        void* arguments[] = {ObjectToMonoObject(&Solid(255, 0, 0)), ObjectToMonoObject(&Solid(0, 0, 255)), &group};
        ScriptingTestRuntime::Get().InvokeTestMethod("GUIMesaScenes", "Use", arguments);
        MonoBehaviour* scenes = AddScript("GUIMesaScenes");
        InputEvent repaint;
        repaint.type = InputEvent::kRepaint;
        scenes->DoGUI(repaint, true, true, true, 0);
        m_Pixels.assign(size_t(kWidth) * kHeight * 4, 0);
        ASSERT_TRUE(ProcessMesaDevice(kWidth, kHeight)->Device().ReadPixels(0, 0, kWidth, kHeight, m_Pixels.data()));
    }

    // GUI coordinates: y down from the top of the screen.
    std::vector<int> Pixel(int x, int y) const
    {
        const UInt8* p = &m_Pixels[(size_t(kHeight - 1 - y) * kWidth + x) * 4];
        return {p[0], p[1], p[2]};
    }

    std::vector<UInt8> m_Pixels;
};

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
