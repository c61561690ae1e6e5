/*
 * Draws one scripted GUI scene per test and keeps the screen's pixels for the test to look at.
 * SetUp puts the process-wide device into a known state; a repaint method then hands
 * solid-coloured textures to the scene's script class, adds that script to a new game object,
 * sends it a single repaint event and copies the screen into m_Pixels. Pixel reads from that copy,
 * so a repaint has to come first. TearDown undoes the shared GUI state and destroys what the test
 * made.
 */
#pragma once
// A fixture for scripts' GUI drawn on Mesa (EGL pbuffer, 480 x 320) through
// the managed GUI, pixels read back. The program's environment opens the
// GUI's built-in resources once; each test gets a cleared screen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Runtime/Camera/MesaDeviceSupport.h"
#include "Tests/Runtime/Camera/RenderLayers/GUILayerTestSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

const int kGUIMesaWidth = 480;
const int kGUIMesaHeight = 320;

class GUIControlsMesa : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(ProcessMesaDevice(kGUIMesaWidth, kGUIMesaHeight), nullptr);
        CreateScreenManager();
        GetScreenManager().SetScreenSize(kGUIMesaWidth, kGUIMesaHeight);
        GfxDevice& device = ProcessMesaDevice(kGUIMesaWidth, kGUIMesaHeight)->Device();
        device.SetViewport(0, 0, kGUIMesaWidth, kGUIMesaHeight);
        device.SetWorldMatrix(Matrix4x4f::identity);
        // Black is the colour of everything left undrawn, which is what tests compare with to show
        // that nothing was drawn at a place.
        device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        ResetGUIDrawingState();
    }
    void TearDown() override
    {
        // Drops clips that a scene left open, so they cannot cut the next test's drawing.
        GetGUIClipState().EndThroughException();
        TextMeshGenerator2::Flush();
        DestroyScreenManager();
        // The component goes before the script and textures it uses, which m_Made holds.
        if (m_GameObject != nullptr)
            DestroyObjectHighLevel(m_GameObject);
        m_Made.DestroySurvivors();
    }

    // The scenes' script component on a new game object.
    MonoBehaviour* AddScenes(const char* className = "GUIMesaScenes")
    {
        // The script gets its name and class before it awakes, and is known to the manager before
        // a component is made from it. Call this once in a test: m_GameObject keeps only the last
        // object for TearDown.
        MonoScript* script = m_Made.Produce<MonoScript>();
        script->SetName(className);
        script->SetClass(className, kTestScriptsNamespace, kTestScriptsAssembly);
        script->AwakeFromLoad(kAwakeFromCreate);
        GetMonoManagerPtr()->AddScript(MonoScriptPPtr::FromInstanceID(script->GetInstanceID()));
        m_GameObject = CreateGameObject("Scenes", "Transform", nullptr);
        std::string error;
        Component* component = AddComponent(*m_GameObject, ClassID(MonoBehaviour), script, &error);
        EXPECT_NE(component, nullptr) << error;
        return static_cast<MonoBehaviour*>(component);
    }

    // Makes a 4 x 4 opaque texture, 16 texels of 4 bytes, owned by m_Made. Nearest filtering and
    // clamping keep the exact colour up to the edges when it is stretched.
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
        RepaintScene("GUIMesaScenes");
    }

    void RepaintSlider()
    {
        void* arguments[] = {ObjectToMonoObject(&Solid(0, 255, 0)), ObjectToMonoObject(&Solid(255, 0, 0))};
        ScriptingTestRuntime::Get().InvokeTestMethod("GUISliderMesaScene", "Use", arguments);
        RepaintScene("GUISliderMesaScene");
    }

    void RepaintScene(const char* className)
    {
        MonoBehaviour* scenes = AddScenes(className);
        // Leaves only this method, with m_Pixels still empty.
        ASSERT_NE(scenes, nullptr);
        InputEvent repaint;
        repaint.type = InputEvent::kRepaint;
        scenes->DoGUI(repaint, true, true, true, 0);
        ReadBack();
    }

    void ReadBack()
    {
        // Sizes the buffer for 480 x 320 x 4 = 614400 bytes and clears it, so a failed read cannot
        // leave an older picture.
        m_Pixels.assign(size_t(kGUIMesaWidth) * kGUIMesaHeight * 4, 0);
        ASSERT_TRUE(ProcessMesaDevice(kGUIMesaWidth, kGUIMesaHeight)
                        ->Device()
                        .ReadPixels(0, 0, kGUIMesaWidth, kGUIMesaHeight, m_Pixels.data()));
    }

    // GUI coordinates: y down from the top of the screen.
    std::vector<int> Pixel(int x, int y) const
    {
        // Rows are stored from the bottom up, so y is turned over: for (90, 65) the row is 319 -
        // 65 = 254 and the byte index (254 x 480 + 90) x 4 = 488040. The coordinates are not
        // checked and must lie on the screen.
        const UInt8* p = &m_Pixels[(size_t(kGUIMesaHeight - 1 - y) * kGUIMesaWidth + x) * 4];
        return {p[0], p[1], p[2]};
    }

    std::vector<UInt8> m_Pixels;
    MadeObjects m_Made;
    GameObject* m_GameObject = nullptr;
};
