// Sprites seen through cameras: pixel-perfect sizing against a real camera
// in both projections, and an own-mesh sprite drawn on Mesa (a 64 x 64
// pbuffer, orthographic over [-1, 1]^2) with a vertex-coloured, blended,
// unlit material, both built by the data tool (Fixtures/sprites.json): its
// texel times its colour, its fill and its clip edge.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Managed/Kits/Host/UIKitHost.h"
#include "Tests/Runtime/Camera/FrontTestCamera.h"
#include "Tests/Runtime/Camera/MesaDeviceSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

const int kSize = 64;

class SpriteCamera : public UIKitTest
{
protected:
    Camera& MakeCamera(bool orthographic)
    {
        GameObject* owner = MakeGameObject("Camera");
        std::string error;
        Component* added = AddComponent(*owner, ClassID(Camera), nullptr, &error);
        EXPECT_NE(nullptr, added) << error;
        Camera& camera = *static_cast<Camera*>(added);
        camera.SetOrthographic(orthographic);
        camera.SetOrthographicSize(5.0f);
        return camera;
    }
};

TEST_F(SpriteCamera, APixelPerfectFrameSpansItsTexelsOnScreenInBothProjections)
{
    for (bool orthographic : {true, false})
    {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        void* camera[] = {ObjectToMonoObject(&MakeCamera(orthographic))};
        ASSERT_EQ("", Run("SpriteDrawChecks", "SetUpPixelPerfect", camera));
        RunFrame();
        EXPECT_EQ("", Run("SpriteDrawChecks", "PixelPerfectFrameSpans64Pixels", camera));
        Run("Check", "DestroyMade");
    }
}

class SpriteMesa : public UIKitTest
{
protected:
    void SetUp() override
    {
        UIKitTest::SetUp();
        std::string error;
        ASSERT_TRUE(m_Mesa.Create(kSize, error)) << error;
        m_Mesa.UseFrontOrthographicView();
        m_Settings = m_Made.Produce<RenderSettings>();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, m_Settings);
        // The fixture file in a folder of the test's own, read by a persistent manager.
        char folder[] = "/tmp/kestrom-uikit-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Folder = folder;
        std::filesystem::copy_file(std::string(KESTROM_UIKIT_FIXTURE_DIR) + "/sprites.assets", m_Folder + "/sprites.assets");
        m_PreviousBasePath = GetBasePath();
        SetBasePath(m_Folder);
        m_Persistent.reset(new PathNamePersistentManager(2));
    }
    void TearDown() override
    {
        UIKitTest::TearDown();
        for (int fileID = 1; fileID <= 5; ++fileID)
        {
            if (Object* loaded = Object::IDToPointer(InstanceID(fileID)))
                DestroySingleObject(loaded);
        }
        m_Persistent.reset();
        SetBasePath(m_PreviousBasePath);
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        Shader::StaticCleanup();
        m_Mesa.Destroy();
    }

    // The fixture's atlas (1), shader (2) and material (3), and the
    // four-cell strip (4) with its material (5).
    int InstanceID(int fileID) { return m_Persistent->GetInstanceIDFromPathAndFileID("sprites.assets", fileID); }
    Object* Load(int fileID) { return PPtr<Object>::FromInstanceID(InstanceID(fileID)).Resolve(); }

    // One frame of the renderer of the sprite that the checks' DrawnObject
    // names, through the render loop, read back.
    void Draw(const char* checks = "SpriteDrawChecks")
    {
        MonoObject* id = ScriptingTestRuntime::Get().InvokeTestMethod(checks, "DrawnObject", nullptr);
        ASSERT_NE(nullptr, id);
        auto* owner = dynamic_cast<GameObject*>(Object::IDToPointer(*static_cast<int*>(mono_object_unbox(id))));
        ASSERT_NE(nullptr, owner);
        m_Pixels = DrawOneRendererFromFront(m_Mesa.Device(), *owner->QueryComponent<MeshRenderer>(), kSize);
    }

    // The pixel at the column, on the middle row.
    std::vector<int> Pixel(int column, int row = kSize / 2) const
    {
        const UInt8* p = &m_Pixels[size_t((row * kSize + column) * 4)];
        return {p[0], p[1], p[2]};
    }

    MesaDevice m_Mesa;
    Object* m_Settings = nullptr;
    std::string m_Folder;
    std::string m_PreviousBasePath;
    std::unique_ptr<PathNamePersistentManager> m_Persistent;
    std::vector<UInt8> m_Pixels;
};

void ExpectNear(const std::vector<int>& expected, const std::vector<int>& actual, const char* what)
{
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(expected[size_t(channel)], actual[size_t(channel)], 2) << what << ", channel " << channel;
}

// The quad spans x -0.5..0.5: columns 16 to 47. Filled halfway from the
// left it ends at column 31; clipped at x = -0.25 it begins at column 24.
TEST_F(SpriteMesa, TheCellTimesTheTintThenAHalfFillThenAClip)
{
    Material* material = dynamic_cast<Material*>(Load(3));
    ASSERT_NE(nullptr, material);
    // The right cell is (0.8, 0.4, 1) in the fixture.
    ColorRGBAf tint(0.5f, 1.0f, 0.75f, 1);
    void* arguments[] = {ObjectToMonoObject(material), &tint};
    ASSERT_EQ("", Run("SpriteDrawChecks", "SetUpDrawn", arguments));
    RunFrame();

    const std::vector<int> shown = {int(0.8f * 0.5f * 255 + 0.5f), int(0.4f * 255 + 0.5f), int(0.75f * 255 + 0.5f)};
    const std::vector<int> clear = {0, 0, 0};
    Draw();
    ExpectNear(shown, Pixel(kSize / 2), "centre");
    ExpectNear(shown, Pixel(17), "just inside the left edge");
    EXPECT_EQ(clear, Pixel(14)) << "just outside the left edge";
    EXPECT_EQ(clear, Pixel(kSize / 2, 50)) << "just above the top edge";

    Run("SpriteDrawChecks", "FillHalfFromLeft");
    Draw();
    ExpectNear(shown, Pixel(30), "inside the filled half");
    EXPECT_EQ(clear, Pixel(33)) << "past the fill edge";

    Run("SpriteDrawChecks", "ClipLeftQuarter");
    Draw();
    EXPECT_EQ(clear, Pixel(22)) << "left of the clip edge";
    ExpectNear(shown, Pixel(26), "right of the clip edge");
    ExpectNear(shown, Pixel(46), "the right edge unclipped");
}

// Cells red, green, blue, white at 8 fps, the clock stepping 1/8 s a frame:
// the sprite's centre shows cell k in frame k, round and round.
TEST_F(SpriteMesa, AnAnimatedStripShowsCellKInFrameK)
{
    Material* material = dynamic_cast<Material*>(Load(5));
    ASSERT_NE(nullptr, material);
    void* arguments[] = {ObjectToMonoObject(material)};
    ASSERT_EQ("", Run("SpriteAnimChecks", "SetUpStrip", arguments));
    const std::vector<int> cells[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int frame = 0; frame < 7; ++frame)
    {
        if (frame > 0)
            StepFrame(0.125);
        Draw("SpriteAnimChecks");
        ExpectNear(cells[frame % 4], Pixel(kSize / 2), ("frame " + std::to_string(frame)).c_str());
    }
}

} // namespace
