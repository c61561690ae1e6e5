// The screen fade drawn on Mesa (EGL surfaceless, 480 x 320) by a camera's
// GUI layer over a scene of one full-screen red image, pixels read back: the
// black overlay the library makes, faded in by its tween, covers the whole
// screen; faded out, it leaves the scene as it was drawn without it.

#include <vector>

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Managed/Kits/Tween/TweenTestSupport.h"
#include "Tests/Runtime/Camera/MesaDeviceSupport.h"
#include "Tests/Runtime/Camera/RenderLayers/GUILayerTestSupport.h"

namespace
{

const int kFadeWidth = 480;
const int kFadeHeight = 320;

class TweenScreenFadeMesa : public TweenTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, ProcessMesaDevice(kFadeWidth, kFadeHeight));
        StartBuiltinResourcesFirst();
        TweenTest::SetUp();
        CreateScreenManager();
        GetScreenManager().SetScreenSize(kFadeWidth, kFadeHeight);
        m_Render = static_cast<RenderManager*>(Object::Produce(ClassID(RenderManager), 0, nullptr, CreateNormal));
        SetManagerPtrInContext(ManagerContext::kRenderManager, m_Render);
        m_Render->SetWindowRect(Rectf(0.0f, 0.0f, float(kFadeWidth), float(kFadeHeight)));
        CallIn("TweenUpdateCalls", "ForgetOverlay", {});
    }

    void TearDown() override
    {
        GameObject* overlay = dynamic_cast<GameObject*>(MonoObjectToObject(CallIn("TweenUpdateCalls", "Overlay", {})));
        Texture* overlayTexture = overlay != nullptr ? overlay->QueryComponent<GUITexture>()->GetTexture() : nullptr;
        if (overlay != nullptr)
            DestroyObjectHighLevel(overlay);
        if (overlayTexture != nullptr)
            DestroySingleObject(overlayTexture);
        CallIn("TweenUpdateCalls", "ForgetOverlay", {});
        TweenTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(m_Render);
        DestroyScreenManager();
    }

    // The built-in resources start the data tool's engine, which initialises the classes; the
    // fixture's start initialises them again and makes its own behaviour managers, so the data
    // tool's are let go first.
    static void StartBuiltinResourcesFirst()
    {
        static bool s_Started = false;
        if (s_Started)
            return;
        s_Started = true;
        EnsureGUIBuiltinResources();
        DestroyBehaviourManagers();
    }

    // A camera with a GUI layer, and the scene: a red image over the whole screen.
    Camera& MakeScene()
    {
        std::string error;
        GameObject* cameraObject = MakeGameObject("Camera");
        EXPECT_NE(nullptr, AddComponentByName(*cameraObject, "Camera", &error)) << error;
        EXPECT_NE(nullptr, AddComponentByName(*cameraObject, "GUILayer", &error)) << error;
        Texture2D* red = m_Made.Produce<Texture2D>();
        red->Reset();
        red->InitTexture(4, 4, kTexFormatRGBA32, 0);
        UInt8* texels = red->GetRawImageData();
        for (int i = 0; i < 16; ++i)
        {
            texels[i * 4 + 0] = 255;
            texels[i * 4 + 1] = 0;
            texels[i * 4 + 2] = 0;
            texels[i * 4 + 3] = 255;
        }
        red->UpdateImageData();
        GameObject* scene = MakeGameObject("Scene");
        auto* image = static_cast<GUITexture*>(AddComponentByName(*scene, "GUITexture", &error));
        EXPECT_NE(nullptr, image) << error;
        TransformOf(scene).SetLocalPosition(Vector3f(0.5f, 0.5f, 0.0f));
        image->SetTexture(red);
        image->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
        return *cameraObject->QueryComponent<Camera>();
    }

    // The layer drawn on a cleared frame, read back (RGBA rows, bottom first).
    std::vector<UInt8> Draw(Camera& camera)
    {
        GfxDevice& device = ProcessMesaDevice(kFadeWidth, kFadeHeight)->Device();
        device.SetViewport(0, 0, kFadeWidth, kFadeHeight);
        device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        GUILayer::RenderForCamera(camera);
        std::vector<UInt8> pixels(size_t(kFadeWidth) * kFadeHeight * 4, 0);
        EXPECT_TRUE(device.ReadPixels(0, 0, kFadeWidth, kFadeHeight, pixels.data()));
        return pixels;
    }

    static size_t PixelsDiffering(const std::vector<UInt8>& a, const std::vector<UInt8>& b)
    {
        size_t count = 0;
        for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
            count += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
        return count;
    }

    static size_t PixelsNotBlack(const std::vector<UInt8>& pixels)
    {
        size_t count = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            count += pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != 0;
        return count;
    }

    RenderManager* m_Render = nullptr;
};

TEST_F(TweenScreenFadeMesa, AFadedInOverlayCoversTheScreenAndAFadedOutOneLeavesTheScene)
{
    Camera& camera = MakeScene();
    std::vector<UInt8> scene = Draw(camera);
    ASSERT_EQ(size_t(kFadeWidth) * kFadeHeight, PixelsNotBlack(scene)) << "the scene fills the screen";

    ASSERT_TRUE(*static_cast<MonoBoolean*>(mono_object_unbox(CallIn("TweenUpdateCalls", "AddNew", {}))));
    EXPECT_EQ(0u, PixelsDiffering(scene, Draw(camera))) << "the new overlay is clear";

    float opaque = 1.0f, clear = 0.0f, time = 0.25f;
    CallIn("TweenUpdateCalls", "FadeTo", {&opaque, &time});
    Frames(2);
    EXPECT_EQ(0u, PixelsNotBlack(Draw(camera)));

    CallIn("TweenUpdateCalls", "FadeTo", {&clear, &time});
    Frames(2);
    EXPECT_EQ(0u, PixelsDiffering(scene, Draw(camera)));
}

} // namespace
