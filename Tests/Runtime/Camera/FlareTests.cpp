// Lens flares: the texture layouts, the elements' quads, the manager's
// per-camera fade against the viewport and a Bullet world, and a flare drawn
// with Internal-Flare on Mesa.
#include "PlatformDependent/iPhonePlayer/RegisterShellClasses.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Dynamics/RegisterPhysicsClasses.h"
#include "Runtime/Filters/Mesh/RegisterMeshClasses.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/Allocator.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Camera/MesaDeviceSupport.h"
#include "Tests/Runtime/Dynamics/PhysicsWorldTestSupport.h"

#include <array>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{

// Checks lens flares from texture rectangles up to drawn pixels. The fixtures build on one
// another: FlareTest supplies a flare, two cameras and a fixed view, OccludedFlareTest adds a
// Bullet world and a box, and MesaFlareTest adds a device, shader and material. Tests put records
// into the FlareManager singleton, advance it through Fade or RenderFlares and read brightness or
// pixels back. As the manager outlives a test, the base fixture clears it at both ends. A camera
// has to be added before its brightness can be read.
void BindFlareTestClasses()
{
    BindCameraTestClasses();
    RegisterShellClasses();
    RegisterMeshClasses();
    RegisterPhysicsClasses();
}

class FlareTest : public SceneTest
{
protected:
    void SetUp() override
    {
        EnsureSceneEngineStarted(&BindFlareTestClasses);
        SceneTest::SetUp();
        // The manager is shared by all tests of the process. A leftover record would change the
        // handles and the record count that tests compare.
        FlareManager::Get().Clear();
        m_Flare = static_cast<Flare*>(ProduceObject<Flare>(&GetKestromDefaultAllocator(), CreateNormal));
        // The flare is produced directly and not through AddComponent, so the fixture itself runs
        // Reset and AwakeFromLoad, and TearDown destroys it.
        m_Flare->Reset();
        m_Flare->AwakeFromLoad(kAwakeFromCreate);
        m_CameraA = &MakeCamera("A");
        m_CameraB = &MakeCamera("B");
        // At the origin looking down -z, 60 degrees, square, near 0.3, far 1000.
        m_View.position = Vector3f(0.0f, 0.0f, 0.0f);
        m_View.worldToCamera.SetIdentity();
        m_View.worldToClip.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
        // The clip distances repeat the last two arguments of SetPerspective above. Change them
        // together, or the far plane used for fading and the one in the matrix would differ.
        m_View.nearClip = 0.3f;
        m_View.farClip = 1000.0f;
    }
    void TearDown() override
    {
        // The records were given this flare through UpdateFlare, so they go before the flare does.
        FlareManager::Get().Clear();
        DestroySingleObject(m_Flare);
        SceneTest::TearDown();
    }

    Camera& MakeCamera(const char* name)
    {
        Transform& transform = MakeTransform(name);
        std::string error;
        Camera* camera = static_cast<Camera*>(AddComponent(*transform.GetGameObject(), ClassID(Camera), nullptr, &error));
        EXPECT_NE(nullptr, camera) << error;
        return *camera;
    }

    // A point flare on layer 0 (ignoring layers 1 and 2) at position.
    int AddPointFlare(const Vector3f& position, UInt32 layerMask = 1, UInt32 ignoreLayers = 6)
    {
        FlareManager& manager = FlareManager::Get();
        const int handle = manager.AddFlare();
        // The false marks the vector as a position; the directional test passes true and a
        // direction instead. The default ignoreLayers of 6 is 2 + 4, the bits of layers 1 and 2.
        manager.UpdateFlare(handle, m_Flare, position, false, 1.0f, ColorRGBAf(1, 1, 1, 1), layerMask, ignoreLayers);
        return handle;
    }

    // The brightness after each of steps updates of timeStep seconds.
    std::vector<float> Fade(Camera& camera, int handle, int steps, float timeStep = 0.1f)
    {
        std::vector<float> values;
        for (int i = 0; i < steps; ++i)
        {
            // One update moves the brightness of all the camera's records, not just the one read
            // here, so a test can check a second handle without another step.
            FlareManager::Get().UpdateVisibility(camera, m_View, timeStep);
            // GetBrightness gives a table indexed by handle, or null for a camera that was not
            // added, so call AddCamera before Fade.
            values.push_back((*FlareManager::Get().GetBrightness(camera))[handle]);
        }
        return values;
    }

    Flare* m_Flare = nullptr;
    // The cameras tell the manager whose brightness table to use. The view comes from m_View
    // whichever camera is passed, so moving a camera's transform would not change the view these
    // tests hand over.
    Camera* m_CameraA = nullptr;
    Camera* m_CameraB = nullptr;
    FlareCameraView m_View;
};

void ExpectSteps(const std::vector<float>& expected, const std::vector<float>& actual)
{
    // A length mismatch ends the helper here, before the loop could index past the shorter vector.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-5f) << "step " << i;
}

TEST(FlareLayoutTest, ImageRectanglesFollowTheLayoutWithTheirInsets)
{
    struct Case
    {
        // In layout 0 image 0 fills the upper half, and the others follow in rows of two, each
        // half as wide and a quarter as high as the texture. Image 5 is thus in row (5 - 1) / 2 =
        // 2 and starts at y = 0.5 + 2 x 0.25 = 1.
        int layout, image;
        // Insets that pull the edges inwards. With 0.01 and 0.02, image 1 of layout 0 shrinks from
        // x 0 to 0.5 and y 0.5 to 0.75 down to 0.01 to 0.49 and 0.52 to 0.73.
        float hx, hy;
        // The order is x0, x1, y0, y1, with y counted downwards from the top of the texture.
        FlareImageRect rect;
    } cases[] = {
        {0, 0, 0, 0, {0, 1, 0, 0.5f}},
        {0, 4, 0, 0, {0.5f, 1, 0.75f, 1}},
        {0, 5, 0, 0, {0, 0.5f, 1, 1.25f}}, // past the images: below the texture
        {0, 1, 0.01f, 0.02f, {0.01f, 0.49f, 0.52f, 0.73f}},
        {1, 1, 0.01f, 0.02f, {0, 0.49f, 0.5f, 0.73f}}, // medium images keep their low edges
        {1, 2, 0, 0, {0, 0.5f, 0.75f, 1}},
        {1, 3, 0, 0, {0.5f, 0.75f, 0.5f, 0.625f}},
        {1, 10, 0, 0, {0.75f, 1, 0.875f, 1}},
        {2, 0, 0.01f, 0.01f, {0.01f, 0.99f, 0.01f, 0.99f}},
        {4, 5, 0, 0, {2.0f / 3, 1, 1.0f / 3, 2.0f / 3}},
    };
    for (const Case& c : cases)
    {
        const FlareImageRect r = Flare::GetImageRect(c.layout, c.image, c.hx, c.hy);
        const std::string label = "layout " + std::to_string(c.layout) + " image " + std::to_string(c.image);
        EXPECT_NEAR(c.rect.x0, r.x0, 1e-6f) << label;
        EXPECT_NEAR(c.rect.x1, r.x1, 1e-6f) << label;
        EXPECT_NEAR(c.rect.y0, r.y0, 1e-6f) << label;
        EXPECT_NEAR(c.rect.y1, r.y1, 1e-6f) << label;
    }
}

TEST_F(FlareTest, ElementsSitOnTheFlareLineAndAFlareWithoutElementsWritesNothing)
{
    FlareElement element;
    // Position 0 is on the light and 1 on the screen centre, so 2 gives (3, 1) x (1 - 2) = (-3,
    // -1).
    element.m_Position = 2.0f; // mirrored through the screen centre
    element.m_Size = 10.0f;
    element.m_Zoom = false;
    element.m_Color = ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f);
    m_Flare->GetElements().assign(1, element);
    FlareRecord record;
    // White leaves the element's colour as it is, so the bytes below show the 0.5 fade: 255 x 0.5
    // = 127.5 rounds to 128, and 255 x 0.25 = 63.75 rounds to 64.
    record.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    FlareVertex v[4];
    ASSERT_EQ(4, m_Flare->WriteVertices(Vector3f(3.0f, 1.0f, -10.0f), 0.5f, record, false, v));
    // h = 10 x -10 x 0.01 = -1 around the centre (-3, -1).
    EXPECT_EQ(Vector3f(-2.0f, 0.0f, -10.0f), v[0].position);
    EXPECT_EQ(Vector3f(-4.0f, 0.0f, -10.0f), v[1].position);
    EXPECT_EQ(Vector3f(-4.0f, -2.0f, -10.0f), v[2].position);
    EXPECT_EQ(Vector3f(-2.0f, -2.0f, -10.0f), v[3].position);
    // Light colour times the fade: (1, 0.5, 0, 1) x 0.5.
    EXPECT_EQ(ColorRGBA32(128, 64, 0, 128), v[0].color);
    // No texture: no inset; image 0 of layout 0.
    EXPECT_EQ(1.0f, v[0].u);
    EXPECT_EQ(1.0f, v[0].v);
    // The vertex v runs upwards while the image rectangle runs downwards: y from 0 to 0.5 becomes
    // v from 1 down to 0.5.
    EXPECT_EQ(0.5f, v[2].v);

    m_Flare->GetElements().clear();
    EXPECT_EQ(0, m_Flare->WriteVertices(Vector3f(3.0f, 1.0f, -10.0f), 1.0f, record, false, v));
}

TEST_F(FlareTest, AVisibleFlareFadesInOverAThirdOfASecondAndOutBeyondTheFarPlane)
{
    FlareManager::Get().AddCamera(*m_CameraA);
    const int handle = AddPointFlare(Vector3f(0.0f, 0.0f, -10.0f));
    // Brightness rises by 3 a second, so 0.1 s adds 0.3. The fourth sum would be 1.2 and is held
    // at 1.
    ExpectSteps({0.3f, 0.6f, 0.9f, 1.0f}, Fade(*m_CameraA, handle, 4));

    // A camera added later starts at 0 and fades on its own.
    FlareManager::Get().AddCamera(*m_CameraB);
    EXPECT_EQ(0.0f, (*FlareManager::Get().GetBrightness(*m_CameraB))[handle]);

    FlareManager::Get().UpdateFlare(handle, m_Flare, Vector3f(0.0f, 0.0f, -2000.0f), false, 1.0f,
                                    ColorRGBAf(1, 1, 1, 1), 1, 6);
    // The flare is now 2000 away, past the far plane at 1000. Fading out runs at 1.5 a second,
    // half the speed of fading in, and starts from the brightness reached before the move: 1 -
    // 0.15 = 0.85.
    ExpectSteps({0.85f, 0.7f}, Fade(*m_CameraA, handle, 2));

    // Out of the viewport, stopped world: one step reaches 0.
    FlareManager::Get().UpdateFlare(handle, m_Flare, Vector3f(50.0f, 0.0f, -10.0f), false, 1.0f,
                                    ColorRGBAf(1, 1, 1, 1), 1, 6);
    // At depth 10 a 60 degree view reaches 10 x tan 30, about 5.8, to each side, so x = 50 is
    // outside. A full second takes 1.5 from 0.7, and the result stops at 0.
    ExpectSteps({0.0f}, Fade(*m_CameraA, handle, 1, 1.0f));
}

TEST_F(FlareTest, AFlareOnlyOnIgnoredLayersKeepsItsBrightness)
{
    FlareManager::Get().AddCamera(*m_CameraA);
    // The flare's one layer bit, 2, is contained in the ignored mask 6, so the update passes it
    // over although it is in plain view.
    const int handle = AddPointFlare(Vector3f(0.0f, 0.0f, -10.0f), 1u << 1, 6);
    ExpectSteps({0.0f, 0.0f}, Fade(*m_CameraA, handle, 2));
    EXPECT_EQ(nullptr, FlareManager::Get().GetBrightness(*m_CameraB));
}

TEST_F(FlareTest, FreedRecordsAreReusedFromZero)
{
    FlareManager::Get().AddCamera(*m_CameraA);
    const int first = AddPointFlare(Vector3f(0.0f, 0.0f, -10.0f));
    AddPointFlare(Vector3f(0.0f, 0.0f, -10.0f));
    // Four steps bring the record to full brightness, so a value left in a reused slot would show
    // as 1 below.
    Fade(*m_CameraA, first, 4);
    FlareManager::Get().RemoveFlare(first);
    EXPECT_EQ(first, AddPointFlare(Vector3f(0.0f, 0.0f, -10.0f)));
    EXPECT_EQ(0.0f, (*FlareManager::Get().GetBrightness(*m_CameraA))[first]);
    // Two records after three additions: the third took the freed slot and the table did not grow.
    EXPECT_EQ(2u, FlareManager::Get().GetRecords().size());
}

// Puts a physics world under the flare tests, so that the visibility update has colliders to find
// between camera and flare.
class OccludedFlareTest : public FlareTest
{
protected:
    void SetUp() override
    {
        FlareTest::SetUp();
        m_World.Install();
    }
    void TearDown() override
    {
        // The box goes while its world is still installed, the reverse of the set-up order. Tests
        // that add no box leave the pointer null.
        if (m_Box != nullptr)
            DestroyObjectHighLevel(m_Box->GetGameObject());
        m_World.Remove();
        FlareTest::TearDown();
    }

    // Call this at most once in a test: m_Box holds a single box, and TearDown destroys the one it
    // points to.
    void AddBox(const Vector3f& position, int layer = 0)
    {
        Transform& transform = MakeTransform("box");
        transform.SetPosition(position);
        transform.GetGameObject()->SetLayer(layer);
        m_Box = static_cast<BoxCollider*>(PhysicsWorldForTest::AddOrFail(*transform.GetGameObject(), ClassID(BoxCollider)));
    }

    PhysicsWorldForTest m_World;
    BoxCollider* m_Box = nullptr;
};

TEST_F(OccludedFlareTest, ABoxBetweenCameraAndFlareFadesItOutOverTwoThirdsOfASecond)
{
    FlareManager::Get().AddCamera(*m_CameraA);
    const int handle = AddPointFlare(Vector3f(0.0f, 0.0f, -10.0f));
    ExpectSteps({1.0f}, Fade(*m_CameraA, handle, 1, 1.0f));
    AddBox(Vector3f(0.0f, 0.0f, -5.0f));
    // The box at z = -5 is on the line from the camera at the origin to the flare at z = -10, so
    // the brightness falls by 0.15 a step, as for a flare out of view.
    ExpectSteps({0.85f, 0.7f, 0.55f}, Fade(*m_CameraA, handle, 3));
    ExpectSteps({0.0f}, Fade(*m_CameraA, handle, 1, 1.0f));
}

TEST_F(OccludedFlareTest, BoxesOnIgnoredLayersAndBehindTheFlareDoNotHideIt)
{
    FlareManager::Get().AddCamera(*m_CameraA);
    const int ignored = AddPointFlare(Vector3f(0.0f, 0.0f, -10.0f), 1, 1u << 4);
    // This flare does not ignore layer 4, so it stays visible for another reason: at z = -3 it
    // lies in front of the box.
    const int nearer = AddPointFlare(Vector3f(0.0f, 0.0f, -3.0f));
    AddBox(Vector3f(0.0f, 0.0f, -5.0f), 4);
    ExpectSteps({1.0f}, Fade(*m_CameraA, ignored, 1, 1.0f));
    EXPECT_EQ(1.0f, (*FlareManager::Get().GetBrightness(*m_CameraA))[nearer]);
}

TEST_F(OccludedFlareTest, ADirectionalFlareIsHiddenByABoxTowardsTheLight)
{
    FlareManager::Get().AddCamera(*m_CameraA);
    FlareManager& manager = FlareManager::Get();
    const int handle = manager.AddFlare();
    // The light shines along +z: it lies towards -z.
    manager.UpdateFlare(handle, m_Flare, Vector3f(0.0f, 0.0f, 1.0f), true, 1.0f, ColorRGBAf(1, 1, 1, 1), 1, 6);
    ExpectSteps({1.0f}, Fade(*m_CameraA, handle, 1, 1.0f));
    // The box is far beyond the far plane at 1000 and still hides the light: the test for a
    // directional flare is not cut off at the view's far distance.
    AddBox(Vector3f(0.0f, 0.0f, -5000.0f));
    ExpectSteps({0.0f}, Fade(*m_CameraA, handle, 1, 1.0f));
}

// The context is made after the engine started, so the texture the flare
// shows is made here too: the built-in ones have no device texture.
class MesaFlareTest : public OccludedFlareTest
{
protected:
    void SetUp() override
    {
        OccludedFlareTest::SetUp();
        std::string error;
        ASSERT_TRUE(m_Mesa.Create(kSize, error)) << error;
        GfxDevice& device = m_Mesa.Device();
        device.SetViewport(0, 0, kSize, kSize);
        // The device draws with the same projection that the manager gets in m_View, so what
        // counts as in view also lands inside the viewport.
        device.SetProjectionMatrix(m_View.worldToClip);
        device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);

        std::ifstream in(std::string(KESTROM_DEMO_SHADERS_DIR) + "/Internal-Flare.shader");
        m_Shader = m_Made.Produce<Shader>();
        m_Shader->SetScriptText(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        m_Material = m_Made.Produce<Material>();
        m_Material->SetShader(m_Shader);
        FlareManager::SetFlareMaterial(m_Material);
        // Opaque white texels leave the vertex colour unchanged, so the pixels read back show the
        // faded element colour.
        m_White = CreateBuiltinTexture(4, 4, kTexFormatRGBA32, [](uint8_t* pixel, int, int, int, int) {
            pixel[0] = pixel[1] = pixel[2] = pixel[3] = 255;
        }, false);
        m_Flare->SetTexture(m_White);
        // Drawing finds the flare by its instance ID.
        m_Flare->AllocateAndAssignInstanceID();
    }
    void TearDown() override
    {
        // The manager's material is a static that outlives the fixture, so it is unset before the
        // material is destroyed. Texture, material and shader then go while the Mesa device still
        // exists.
        FlareManager::SetFlareMaterial(nullptr);
        DestroySingleObject(m_White);
        m_Made.DestroySurvivors();
        Shader::StaticCleanup();
        m_Mesa.Destroy();
        OccludedFlareTest::TearDown();
    }

    std::array<int, 3> Pixel(int x, int y)
    {
        uint8_t rgba[4] = {};
        m_Mesa.Device().ReadPixels(x, y, 1, 1, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    static const int kSize = 32;
    MesaDevice m_Mesa;
    MadeObjects m_Made;
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    Texture2D* m_White = nullptr;
};

TEST_F(MesaFlareTest, AFlareShowsThenVanishesBehindACollider)
{
    // One white element on the light, a fifth of the view wide.
    FlareElement element;
    element.m_Position = 0.0f;
    element.m_Size = 20.0f;
    element.m_Zoom = false;
    element.m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Flare->GetElements().assign(1, element);
    FlareManager::Get().AddCamera(*m_CameraA);
    AddPointFlare(Vector3f(0.0f, 0.0f, -10.0f));

    FlareManager::Get().RenderFlares(*m_CameraA, m_View, 1.0f);
    EXPECT_EQ((std::array<int, 3>{255, 255, 255}), Pixel(kSize / 2, kSize / 2));
    // This pixel near the corner stays black, which shows that the quad is bounded and does not
    // fill the view.
    EXPECT_EQ((std::array<int, 3>{0, 0, 0}), Pixel(1, 1));

    AddBox(Vector3f(0.0f, 0.0f, -5.0f));
    // Without this clear the white of the first frame would still be in the buffer and the last
    // check would read it.
    m_Mesa.Device().Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    FlareManager::Get().RenderFlares(*m_CameraA, m_View, 1.0f); // past the fade out
    EXPECT_EQ((std::array<int, 3>{0, 0, 0}), Pixel(kSize / 2, kSize / 2));
}

} // namespace
