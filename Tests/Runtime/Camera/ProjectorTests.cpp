// Projectors: their queue keys, their matrices, and what they draw over the
// culling scene's renderers for a camera (on a GL recorder); the stored
// forms of the effect components that no data can create.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/Allocator.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/GfxDevice/GLRecorder.h"
#include "Tests/Runtime/Serialize/SerializeTestUtility.h"

#include <memory>

namespace
{

// Runs the object's own transfer code into an empty type tree and returns the version that code
// leaves on the root. The version has to be read after TransferTypeTree, which is what fills the
// tree.
int TypeTreeVersion(Object& object)
{
    TypeTree root;
    TypeTreeTransfer transfer(root, kNoTransferInstructionFlags, nullptr, 0);
    object.TransferTypeTree(transfer);
    return root.version;
}

// Multiplies with the perspective divide, so the result is in clip space after division by w. The
// projector matrices are checked through it, while the clip and distance matrices go through
// MultiplyPoint3.
Vector3f ClipPoint(const Matrix4x4f& m, const Vector3f& p)
{
    Vector3f out;
    m.PerspectiveMultiplyPoint3(p, out);
    return out;
}

// One empty pass and no tags: a material of this shader has no queue of its own choosing and does
// not ask projectors to skip it.
const char* const kPlainShader = "Shader \"P\" { SubShader { Pass { } } }";

class ProjectorTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // Put into the recorder before GfxDevice::Create runs, so that a device that asks for the
        // number of texture units while being created already finds 2.
        m_GL.integers[GL_MAX_TEXTURE_UNITS] = 2;
        m_Device.reset(GfxDevice::Create());
        // The global only borrows the device that m_Device owns. It is set before InitShaderKit
        // and before a test makes its first shader.
        g_GfxDevice = m_Device.get();
        ShaderKit::InitShaderKit();
    }
    // Goes from users to used: the scene of the base fixture, then the made shaders and materials,
    // then the shared shader state, all while a device is still installed. The global is cleared
    // before the device is freed, so it does not dangle in between.
    void TearDown() override
    {
        CameraTest::TearDown();
        m_Made.DestroySurvivors();
        Shader::StaticCleanup();
        g_GfxDevice = nullptr;
        m_Device.reset();
    }

    // Builds a new shader from the text and a new material on it. Both belong to m_Made, which
    // destroys those still alive in TearDown, so a test may destroy the material itself earlier.
    Material& MakeMaterial(const char* shaderText)
    {
        Shader* shader = m_Made.Produce<Shader>();
        shader->SetScriptText(shaderText);
        Material* material = m_Made.Produce<Material>();
        material->SetShader(shader);
        return *material;
    }

    // On its own game object at the origin, looking along +z: orthographic,
    // size 10, aspect 1, near 0.1, far 100.
    Projector& MakeProjector(Material* material, int layer = 0)
    {
        Transform& transform = MakeTransform("projector");
        transform.GetGameObject()->SetLayer(layer);
        // Not held by m_Made: the projector is handed to the game object below.
        Projector* projector = ProduceUnlisted<Projector>();
        // Reset fills in the defaults, so it comes before the setters, whose values it would
        // otherwise overwrite.
        projector->Reset();
        projector->SetMaterial(material);
        projector->SetOrthographic(true);
        // Attached last, when material and projection are already set. The material may be null,
        // as in the matrix test, which draws nothing.
        transform.GetGameObject()->AddComponentInternal(projector);
        return *projector;
    }

    // Makes a renderer that logs each draw as "name:subset", for example "inside:0". The callback
    // keeps the name as a bare pointer, so it must outlive the renderer; the callers pass string
    // literals.
    TestRenderer& MakeCountedRenderer(const char* name, const Vector3f& position, int layer = 0)
    {
        TestRenderer& renderer = MakeRenderer(name, position, layer);
        renderer.SetMaterial(&MakeMaterial(kPlainShader), 0);
        renderer.onRender = [this, name](TestRenderer&, int subset, const ChannelAssigns&) {
            m_Drawn.push_back(std::string(name) + ":" + std::to_string(subset));
        };
        return renderer;
    }

    // A camera box around everything, every layer, no per-layer distances.
    ProjectorCameraView WideCamera(UInt32 mask = ~0u)
    {
        ProjectorCameraView view;
        view.worldToClip.SetOrtho(-1000, 1000, -1000, 1000, -1000, 1000);
        view.farClip = 1000.0f;
        view.layerCullDistances = nullptr;
        view.cullingMask = mask;
        return view;
    }

    GLRecorder m_GL;
    std::unique_ptr<GfxDevice> m_Device;
    MadeObjects m_Made;
    // Draws in the order in which they happened. Tests that render more than once clear it in
    // between.
    std::vector<std::string> m_Drawn;
};

// A plain material and a null one both give 2501, one past the opaque run, so the projector comes
// after the surfaces it draws over. A transparent material keeps its own 3000.
TEST_F(ProjectorTest, OpaqueMaterialsAreKeyedAfterTheOpaqueRun)
{
    Material& geometry = MakeMaterial(kPlainShader);
    Material& transparent = MakeMaterial("Shader \"T\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { } } }");
    EXPECT_EQ(2501, Projector::GetQueueForMaterial(&geometry));
    EXPECT_EQ(3000, Projector::GetQueueForMaterial(&transparent));
    EXPECT_EQ(2501, Projector::GetQueueForMaterial(nullptr));

    Projector& projector = MakeProjector(&transparent);
    EXPECT_EQ(3000, projector.GetRegisteredQueue());
    const auto range = GetRenderables().equal_range(3000);
    // Guards the dereference of range.first below, which would be invalid for an empty range.
    ASSERT_NE(range.first, range.second);
    EXPECT_EQ(static_cast<Renderable*>(&projector), range.first->second);
    // Disabling must take the entry out of the map as well as reset the stored queue to -1. The
    // search for 3000 finds nothing only because this projector was the sole entry under that key.
    projector.SetEnabled(false);
    EXPECT_EQ(-1, projector.GetRegisteredQueue());
    EXPECT_EQ(GetRenderables().end(), GetRenderables().find(3000));
}

// Size is half the height, so 10 with aspect 2 gives half extents of 20 by 10, and the planes at 1
// and 11 give a depth of 10. Those four numbers explain the expected values below.
TEST_F(ProjectorTest, MatricesMapTheFrustumOntoTheUnitSquareAndDepthRange)
{
    Projector& projector = MakeProjector(nullptr);
    projector.SetOrthographicSize(10.0f);
    projector.SetAspectRatio(2.0f);
    projector.SetNearClipPlane(1.0f);
    projector.SetFarClipPlane(11.0f);
    // With an identity matrix and a projector at the origin looking along +z, the points below can
    // be read directly as positions in front of the projector.
    Matrix4x4f identity;
    identity.SetIdentity();
    const ProjectorMatrices m = projector.ComputeMatrices(identity);

    // 40 x 20 across the axis.
    const Vector3f corner = ClipPoint(m.worldToClip, Vector3f(20.0f, 10.0f, 6.0f));
    EXPECT_NEAR(1.0f, corner.x, 1e-5f);
    EXPECT_NEAR(1.0f, corner.y, 1e-5f);
    // The near plane maps to -1 and the far plane to 1, the depth range of GL.
    EXPECT_NEAR(-1.0f, ClipPoint(m.worldToClip, Vector3f(0.0f, 0.0f, 1.0f)).z, 1e-5f);
    EXPECT_NEAR(1.0f, ClipPoint(m.worldToClip, Vector3f(0.0f, 0.0f, 11.0f)).z, 1e-5f);

    // The projector matrix yields texture coordinates rather than clip coordinates: the axis lands
    // on 0.5 and the corner at (-20, -10) on 0, where clip space would have 0 and -1.
    const Vector3f centre = ClipPoint(m.projector, Vector3f(0.0f, 0.0f, 6.0f));
    EXPECT_NEAR(0.5f, centre.x, 1e-5f);
    EXPECT_NEAR(0.5f, centre.y, 1e-5f);
    const Vector3f lowCorner = ClipPoint(m.projector, Vector3f(-20.0f, -10.0f, 6.0f));
    EXPECT_NEAR(0.0f, lowCorner.x, 1e-5f);
    EXPECT_NEAR(0.0f, lowCorner.y, 1e-5f);

    // The clip matrix turns depth between the planes into x: (1 - 1) / 10 = 0 at the near plane
    // and (11 - 1) / 10 = 1 at the far plane. The offsets 3 and 4 show that the position across
    // the axis has no influence.
    EXPECT_NEAR(0.0f, m.clip.MultiplyPoint3(Vector3f(3.0f, 4.0f, 1.0f)).x, 1e-5f);
    EXPECT_NEAR(1.0f, m.clip.MultiplyPoint3(Vector3f(3.0f, 4.0f, 11.0f)).x, 1e-5f);
    // Distance is measured from the projector, not from its near plane: 5.5 / 11 = 0.5, whereas
    // counting from the near plane would give 4.5 / 10 = 0.45.
    EXPECT_NEAR(0.5f, m.distance.MultiplyPoint3(Vector3f(0.0f, 0.0f, 5.5f)).x, 1e-5f);
}

// The frustum reaches 10 units to each side and from 0.1 to 100 in depth. That leaves out "aside"
// at x = 50 and "behind" at z = -10, while "ignored" shares the position of "inside" and differs
// only in its layer.
TEST_F(ProjectorTest, DrawsOverRenderersInsideItsFrustumOutsideItsIgnoredLayers)
{
    Projector& projector = MakeProjector(&MakeMaterial(kPlainShader));
    // A mask with one bit for each layer; bit 3 is the layer of "ignored".
    projector.SetIgnoreLayers(1u << 3);
    MakeCountedRenderer("inside", Vector3f(0.0f, 0.0f, 10.0f));
    MakeCountedRenderer("ignored", Vector3f(0.0f, 0.0f, 10.0f), 3);
    MakeCountedRenderer("aside", Vector3f(50.0f, 0.0f, 10.0f));
    MakeCountedRenderer("behind", Vector3f(0.0f, 0.0f, -10.0f));
    // Each drawing test calls this after making its renderers and before the projector walks them.
    Renderer::UpdateAllRenderers();

    projector.RenderForCamera(WideCamera());
    EXPECT_EQ(std::vector<std::string>{"inside:0"}, m_Drawn);

    m_Drawn.clear();
    projector.SetIgnoreLayers(0);
    projector.RenderForCamera(WideCamera());
    // With no ignored layers, "inside" and "ignored" are both drawn. Only the count is checked, so
    // the order of the walk stays free.
    EXPECT_EQ(2u, m_Drawn.size());

    // A camera that does not render the projector's own layer.
    m_Drawn.clear();
    // The mask lacks bit 0, the projector's layer. "ignored" is on layer 3, which this camera does
    // render, so an empty result shows that the projector's own layer is tested and not just those
    // of the renderers.
    projector.RenderForCamera(WideCamera(~1u));
    EXPECT_TRUE(m_Drawn.empty());

    // A renderer outside the camera's frustum.
    m_Drawn.clear();
    ProjectorCameraView narrow = WideCamera();
    narrow.worldToClip.SetOrtho(-1, 1, -1, 1, -1000, -20); // sees only z from 20 to 1000
    // Both renderers sit at z = 10, nearer than the 20 where this camera's box begins, though
    // still inside the projector's frustum.
    projector.RenderForCamera(narrow);
    EXPECT_TRUE(m_Drawn.empty());
}

// Visibility messages can run arbitrary code, so the walk must not touch a renderer after sending
// its message without finding out whether it still exists.
TEST_F(ProjectorTest, ARendererDestroyedByItsOwnOnBecameVisibleIsNotDrawnAndTheWalkGoesOn)
{
    Projector& projector = MakeProjector(&MakeMaterial(kPlainShader));
    TestRenderer& doomed = MakeCountedRenderer("doomed", Vector3f(0.0f, 0.0f, 10.0f));
    // Taken now because the reference dangles once the listener has run; the ID can still be
    // looked up afterwards.
    const int doomedID = doomed.GetGameObject()->GetInstanceID();
    AddVisibilityListener(doomed, "doomed").onBecameVisible = [](VisibilityListener& listener) {
        DestroyObjectHighLevel(listener.GetGameObject());
    };
    MakeCountedRenderer("kept", Vector3f(1.0f, 0.0f, 10.0f));
    Renderer::UpdateAllRenderers();

    // The projector is the first to see them: it makes their records, and
    // the doomed renderer's message frees it (and its scene node) mid-walk.
    projector.RenderForCamera(WideCamera());
    EXPECT_EQ(nullptr, Object::IDToPointer(doomedID));
    EXPECT_EQ(std::vector<std::string>{"kept:0"}, m_Drawn);
}

// The walk depends on the projector's material, and a message sent during the walk can free it.
// The renderers have materials of their own, so the missing draws come from the loss of the
// projector's material alone.
TEST_F(ProjectorTest, AMaterialDestroyedByAnOnBecameVisibleEndsTheProjectorsWalk)
{
    Material& material = MakeMaterial(kPlainShader);
    Projector& projector = MakeProjector(&material);
    const int materialID = material.GetInstanceID();
    // Whichever of the two the walk reaches first destroys the material.
    for (const char* name : {"first", "second"})
    {
        TestRenderer& renderer = MakeCountedRenderer(name, Vector3f(0.0f, 0.0f, 10.0f));
        AddVisibilityListener(renderer, name).onBecameVisible = [materialID](VisibilityListener&) {
            // Looked up by ID rather than captured as a pointer: if a second listener runs, it
            // finds nothing and leaves the freed material alone.
            if (Object* material = Object::IDToPointer(materialID))
                DestroySingleObject(material);
        };
    }
    Renderer::UpdateAllRenderers();

    projector.RenderForCamera(WideCamera());
    EXPECT_TRUE(m_Drawn.empty());
}

// The decision is made for each material slot, not for the whole renderer: slot 0 is plain, slot 1
// carries the IgnoreProjector tag and slot 2 has no material to ask.
TEST_F(ProjectorTest, SlotsWhoseShaderIgnoresProjectorsAreSkipped)
{
    Projector& projector = MakeProjector(&MakeMaterial(kPlainShader));
    TestRenderer& renderer = MakeCountedRenderer("three", Vector3f(0.0f, 0.0f, 10.0f));
    // Slots 1 and 2 exist only from here on, so this comes before they are filled.
    renderer.SetMaterialCount(3);
    renderer.SetMaterial(&MakeMaterial("Shader \"I\" { SubShader { Tags { \"IgnoreProjector\" = \"True\" } Pass { } } }"),
                         1);
    renderer.SetMaterial(PPtr<Material>(), 2); // unresolved: drawn
    Renderer::UpdateAllRenderers();
    projector.RenderForCamera(WideCamera());
    EXPECT_EQ((std::vector<std::string>{"three:0", "three:2"}), m_Drawn);
}

// ---- Stored forms ----------------------------------------------------------------------------------------

TEST_F(ProjectorTest, OcclusionAreaAndPipelineKeepTheirBytes)
{
    Component* bare = m_Made.Produce<Component>();
    // Size of what a component stores by itself. Offsets below are counted from it, so changes to
    // the base class data do not disturb them.
    const size_t componentSize = WriteObjectToBytes(*bare).size();

    OcclusionArea* area = ProduceUnlisted<OcclusionArea>();
    area->Reset();
    area->SetTargetResolution(77);
    std::vector<UInt8> bytes = WriteObjectToBytes(*area);
    // Two vectors of 12 bytes, two one-byte flags, 2 bytes of padding that align the next field,
    // and a 4-byte integer: 32 bytes after the component's own.
    ASSERT_EQ(componentSize + 12 + 12 + 1 + 1 + 2 + 4, bytes.size());
    EXPECT_EQ(1, bytes[componentSize + 24]); // view volume
    EXPECT_EQ(0, bytes[componentSize + 26]); // padding
    // Offset 28 is 24 + 1 + 1 + 2, just after the padding. The value fits in one byte, and finding
    // it in the first of the four shows that the low byte is stored first.
    EXPECT_EQ(77, bytes[componentSize + 28]);
    EXPECT_EQ(2, TypeTreeVersion(*area));
    OcclusionArea* read = ProduceUnlisted<OcclusionArea>();
    ReadObjectFromBytes(bytes, *read);
    EXPECT_EQ(77, read->GetTargetResolution());
    // Not set by the test: this is the default from Reset, carried through the bytes.
    EXPECT_EQ(Vector3f(1.0f, 1.0f, 1.0f), read->GetSize());
    EXPECT_TRUE(read->IsTargetVolume());

    Pipeline* pipeline = ProduceUnlisted<Pipeline>();
    // Equal bytes for a bare component and a pipeline show that the pipeline stores no fields of
    // its own.
    EXPECT_EQ(WriteObjectToBytes(*bare), WriteObjectToBytes(*pipeline));
    EXPECT_EQ(1, TypeTreeVersion(*pipeline));
    // Objects from ProduceUnlisted are freed by hand here, whereas the bare component is left to
    // m_Made.
    for (Object* object : std::initializer_list<Object*>{area, read, pipeline})
        DestroySingleObject(object);
}

// Two kinds of check are used. Projector and lens flare are written again and compared byte for
// byte, which covers stored fields without naming them; halo and flare are compared through their
// getters with known values.
TEST_F(ProjectorTest, EffectComponentsRoundTrip)
{
    Projector* projector = ProduceUnlisted<Projector>();
    projector->Reset();
    projector->SetFarClipPlane(42.0f);
    projector->SetIgnoreLayers(5);
    EXPECT_EQ(2, TypeTreeVersion(*projector));
    std::vector<UInt8> bytes = WriteObjectToBytes(*projector);
    Projector* projectorRead = ProduceUnlisted<Projector>();
    ReadObjectFromBytes(bytes, *projectorRead);
    EXPECT_EQ(bytes, WriteObjectToBytes(*projectorRead));

    Halo* halo = ProduceUnlisted<Halo>();
    halo->Reset();
    bytes = WriteObjectToBytes(*halo);
    Halo* haloRead = ProduceUnlisted<Halo>();
    ReadObjectFromBytes(bytes, *haloRead);
    // Colour and size are the defaults that Reset gave the first halo.
    EXPECT_EQ(ColorRGBA32(128, 128, 128, 255), haloRead->GetColor());
    EXPECT_EQ(5.0f, haloRead->GetSize());

    Flare* flare = ProduceUnlisted<Flare>();
    flare->Reset();
    flare->GetElements()[0].m_Position = 2.0f;
    bytes = WriteObjectToBytes(*flare);
    Flare* flareRead = ProduceUnlisted<Flare>();
    ReadObjectFromBytes(bytes, *flareRead);
    // Checked with ASSERT because the lines below index element 0.
    ASSERT_EQ(1u, flareRead->GetElements().size());
    EXPECT_EQ(2.0f, flareRead->GetElements()[0].m_Position);
    // Only the position was changed above, so the size still has its default.
    EXPECT_EQ(0.5f, flareRead->GetElements()[0].m_Size);

    LensFlare* lensFlare = ProduceUnlisted<LensFlare>();
    lensFlare->Reset();
    bytes = WriteObjectToBytes(*lensFlare);
    LensFlare* lensFlareRead = ProduceUnlisted<LensFlare>();
    ReadObjectFromBytes(bytes, *lensFlareRead);
    EXPECT_EQ(bytes, WriteObjectToBytes(*lensFlareRead));
    // The flare was read but is on no game object, so it holds -1 in place of a handle.
    EXPECT_EQ(-1, lensFlareRead->GetHandle());

    for (Object* object : std::initializer_list<Object*>{projector, projectorRead, halo, haloRead, flare, flareRead,
                                                          lensFlare, lensFlareRead})
        DestroySingleObject(object);
}

} // namespace
