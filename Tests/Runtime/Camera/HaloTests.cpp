// Halos: the manager's handles, the batch it writes for a camera, lights
// that keep a halo, and the draw on a GL recorder.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/GfxDevice/GLRecorder.h"

#include <memory>
#include <vector>

namespace
{

// Checks halo bookkeeping, vertex output and drawing. HaloTest makes a HaloManager and registers
// it in the manager context, where a Light with a halo finds it. Vertex tests skip the manager's
// table and pass plain records to the static WriteHaloVertices through the Write helper.
// RecordedHaloTest adds a device over a GL recorder and a small material, so that DrawHalos can be
// judged by the calls it makes.
class HaloTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Manager = m_Made.Produce<HaloManager>();
        SetManagerPtrInContext(ManagerContext::kHaloManager, m_Manager);
    }
    void TearDown() override
    {
        // The context pointer is cleared first, so it does not outlive the manager that m_Made
        // destroys next.
        SetManagerPtrInContext(ManagerContext::kHaloManager, nullptr);
        m_Made.DestroySurvivors();
        CameraTest::TearDown();
    }

    // The camera looks down -z from the origin.
    static Matrix4x4f View()
    {
        Matrix4x4f view;
        view.SetIdentity();
        return view;
    }

    std::vector<HaloVertex> Write(const std::vector<HaloRecord>& halos, UInt32 mask = ~0u, int* emitted = nullptr)
    {
        // The buffer has room for every record passed in, since the number that survives the depth
        // and layer tests is known only after the call.
        std::vector<HaloVertex> vertices(halos.size() * HaloManager::kVerticesPerHalo);
        const int count = HaloManager::WriteHaloVertices(halos.data(), int(halos.size()), View(), mask, false,
                                                         vertices.data());
        if (emitted != nullptr)
            *emitted = count;
        // The returned count is in halos, not vertices. Skipped halos leave no gap, so cutting the
        // tail is enough.
        vertices.resize(count * HaloManager::kVerticesPerHalo);
        return vertices;
    }

    static HaloRecord Record(float z, float size = 1.0f, UInt32 layerMask = 1)
    {
        // The handle is left alone, as these records go straight to the vertex writer. With the
        // identity view a record at z = -5 has depth 5.
        HaloRecord record;
        record.position = Vector3f(0.0f, 0.0f, z);
        record.color = ColorRGBA32(200, 100, 50, 255);
        record.size = size;
        record.layerMask = layerMask;
        return record;
    }

    MadeObjects m_Made;
    HaloManager* m_Manager = nullptr;
};

TEST_F(HaloTest, HandlesFollowTheLastRecord)
{
    EXPECT_EQ(1, m_Manager->AddHalo());
    EXPECT_EQ(2, m_Manager->AddHalo());
    EXPECT_EQ(3, m_Manager->AddHalo());
    m_Manager->DeleteHalo(2);
    // A new handle is the last record's plus one. Handle 2 left a gap in the middle, but 3 is
    // still last, so the next is 4 and the gap is not filled.
    EXPECT_EQ(4, m_Manager->AddHalo());
    m_Manager->DeleteHalo(4);
    m_Manager->DeleteHalo(3);
    EXPECT_EQ(2, m_Manager->AddHalo()); // only 1 is left
    m_Manager->DeleteHalo(99);          // matches nothing
    m_Manager->UpdateHalo(99, Vector3f(1, 1, 1), ColorRGBA32(1, 1, 1, 1), 2.0f, 4);
    ASSERT_EQ(2u, m_Manager->GetHalos().size());
    EXPECT_EQ(1, m_Manager->GetHalos()[0].handle);
    // New records have size 1, so this also shows that the update of the unknown handle 99, with
    // size 2, changed nothing.
    EXPECT_EQ(1.0f, m_Manager->GetHalos()[0].size);
    EXPECT_EQ(255, m_Manager->GetHalos()[0].color.a);
}

TEST_F(HaloTest, DeletingTheLastHandleReusesIt)
{
    m_Manager->AddHalo();
    m_Manager->AddHalo();
    m_Manager->AddHalo();
    m_Manager->DeleteHalo(3);
    EXPECT_EQ(3, m_Manager->AddHalo());
}

// Deleted records wait as holes: what is found, drawn and handed out next
// is as if each had gone at once.
TEST_F(HaloTest, DeletedHalosAreNeitherFoundNorListedAndTheLastLiveOneNamesTheNextHandle)
{
    for (int i = 0; i < 10; ++i)
        m_Manager->AddHalo();
    // These three lie before the last live record, so they become holes and do not affect the next
    // handle.
    for (int handle : {1, 3, 5})
        m_Manager->DeleteHalo(handle);
    m_Manager->DeleteHalo(3); // twice changes nothing
    // Updating a deleted handle must not bring it back. The same update on the live handle 4 does
    // take effect, and the size 7 tells them apart below.
    m_Manager->UpdateHalo(3, Vector3f(1, 1, 1), ColorRGBA32(1, 1, 1, 1), 7.0f, 4);
    m_Manager->UpdateHalo(4, Vector3f(1, 1, 1), ColorRGBA32(1, 1, 1, 1), 7.0f, 4);
    m_Manager->DeleteHalo(10);
    m_Manager->DeleteHalo(9);
    EXPECT_EQ(9, m_Manager->AddHalo()) << "8 is the last live record";
    std::vector<int> handles;
    for (const HaloRecord& record : m_Manager->GetHalos())
    {
        handles.push_back(record.handle);
        EXPECT_EQ(record.handle == 4 ? 7.0f : 1.0f, record.size) << record.handle;
    }
    EXPECT_EQ((std::vector<int>{2, 4, 6, 7, 8, 9}), handles);
    for (int handle : handles)
        m_Manager->DeleteHalo(handle);
    EXPECT_TRUE(m_Manager->GetHalos().empty());
    // With no live record left the numbering starts again at 1.
    EXPECT_EQ(1, m_Manager->AddHalo());
}

TEST_F(HaloTest, NearHalosFadeAndTooNearOnesAreSkipped)
{
    struct Case
    {
        float z;
        int emitted;
        // Nearness darkens the colour: at depth 1.5 half of the red is left, 100 of 200, and from
        // depth 2 on all of it. At 0.9, or behind the camera at z = 3, the halo is not written.
        int red; // of 200
    } cases[] = {{-1.5f, 1, 100}, {-2.0f, 1, 200}, {-10.0f, 1, 200}, {-0.9f, 0, 0}, {3.0f, 0, 0}};
    for (const Case& c : cases)
    {
        int emitted = 0;
        const std::vector<HaloVertex> vertices = Write({Record(c.z)}, ~0u, &emitted);
        ASSERT_EQ(c.emitted, emitted) << "depth " << c.z;
        // For a skipped halo the vector is empty, so there is no first vertex to read.
        if (emitted != 0)
        {
            EXPECT_EQ(c.red, vertices[0].color.r) << "depth " << c.z;
        }
    }
}

TEST_F(HaloTest, TheCullingMaskHidesOtherLayers)
{
    // Starting at -1 tells a count of 0 that was really written from one that was never set.
    int emitted = -1;
    Write({Record(-5.0f, 1.0f, 1u << 8)}, ~(1u << 8), &emitted);
    EXPECT_EQ(0, emitted);
    Write({Record(-5.0f, 1.0f, 1u << 8)}, 1u << 8, &emitted);
    EXPECT_EQ(1, emitted);
}

TEST_F(HaloTest, OneHaloIsAFanOfTwentyOneVertices)
{
    HaloRecord record = Record(-10.0f, 2.0f);
    record.position = Vector3f(1.0f, 2.0f, -10.0f);
    const std::vector<HaloVertex> v = Write({record});
    ASSERT_EQ(21u, v.size());
    // The centre is pulled towards the camera by a third of the size, while the rim stays at z =
    // -10, so the halo is a shallow cone.
    const Vector3f centre(1.0f, 2.0f, -10.0f + 0.333f * 2.0f);
    // Centre indices and the rim between them.
    const int centres[] = {0, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 20};
    // The centre returns between the rim points because the fan is drawn as a triangle strip. It
    // is doubled at both ends, 0 and 1 and then 19 and 20, so that the triangles leading to the
    // next halo have no area.
    for (int i : centres)
    {
        EXPECT_EQ(centre, v[i].position) << i;
        EXPECT_EQ(0.5f, v[i].u);
        EXPECT_EQ(0.5f, v[i].v);
    }
    struct Rim
    {
        int index;
        // With size 2 around (1, 2) the rim runs from -1 to 3 in x and 0 to 4 in y. Index 18
        // repeats index 2 to close the ring.
        float x, y, u, v;
    } rims[] = {{2, -1, 2, 0, 0.5f},  {4, -1, 0, 0, 0},  {6, 1, 0, 0.5f, 0},    {8, 3, 0, 1, 0},        {10, 3, 2, 1, 0.5f},
                {12, 3, 4, 1, 1},     {14, 1, 4, 0.5f, 1}, {16, -1, 4, 0, 1}, {18, -1, 2, 0, 0.5f}};
    for (const Rim& rim : rims)
    {
        EXPECT_EQ(Vector3f(rim.x, rim.y, -10.0f), v[rim.index].position) << rim.index;
        EXPECT_EQ(rim.u, v[rim.index].u) << rim.index;
        EXPECT_EQ(rim.v, v[rim.index].v) << rim.index;
    }
    for (const HaloVertex& vertex : v)
        EXPECT_EQ(200, vertex.color.r);
}

TEST_F(HaloTest, ALightWithAHaloKeepsARecordSizedByStrengthAndRange)
{
    Transform& transform = MakeTransform("lamp");
    transform.SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    transform.GetGameObject()->SetLayer(4);
    std::string error;
    Light* light = static_cast<Light*>(AddComponent(*transform.GetGameObject(), ClassID(Light), nullptr, &error));
    ASSERT_NE(nullptr, light) << error;
    light->SetDrawHalo(true); // no render settings: strength 0.5; range 10
    ASSERT_EQ(1u, m_Manager->GetHalos().size());
    const HaloRecord& record = m_Manager->GetHalos()[0];
    // Strength 0.5 times range 10 gives 5.
    EXPECT_EQ(5.0f, record.size);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), record.position);
    EXPECT_EQ(1u << 4, record.layerMask);
    EXPECT_EQ(light->GetHaloHandle(), record.handle);
    light->SetDrawHalo(false);
    EXPECT_TRUE(m_Manager->GetHalos().empty());
    // Handles start at 1, so 0 can stand for a light without a halo.
    EXPECT_EQ(0, light->GetHaloHandle());
}

class RecordedHaloTest : public HaloTest
{
protected:
    void SetUp() override
    {
        HaloTest::SetUp();
        // The recorder is given its limits before the device is created over it.
        m_GL.integers[GL_MAX_TEXTURE_UNITS] = 2;
        m_Device.reset(GfxDevice::Create());
        g_GfxDevice = m_Device.get();
        ShaderKit::InitShaderKit();
        Shader* shader = m_Made.Produce<Shader>();
        shader->SetScriptText("Shader \"H\" { SubShader { Pass { BindChannels { Bind \"Vertex\", vertex "
                              "Bind \"Color\", color } } } }");
        HaloManager::SetHaloMaterial(Material::CreateMaterialFromShader(shader, 13));
        // Set-up calls are dropped here, so the tests see just what DrawHalos issues.
        m_GL.Clear();
    }
    void TearDown() override
    {
        DestroySingleObject(HaloManager::GetHaloMaterial());
        HaloManager::SetHaloMaterial(nullptr);
        // The shader is destroyed here and not left to the base fixture, because the device goes a
        // few lines further down.
        m_Made.DestroySurvivors();
        Shader::StaticCleanup();
        g_GfxDevice = nullptr;
        m_Device.reset();
        HaloTest::TearDown();
    }

    GLRecorder m_GL;
    std::unique_ptr<GfxDevice> m_Device;
};

TEST_F(RecordedHaloTest, AnEmptyTableTouchesNoState)
{
    m_Manager->DrawHalos(View(), ~0u);
    // No GL call at all is allowed: the empty table has to be noticed before the material is
    // applied.
    EXPECT_TRUE(m_GL.Calls().empty()) << m_GL.Describe();
}

TEST_F(RecordedHaloTest, OneBatchHoldsAtMost3120Halos)
{
    // One halo more than fits is added, all of them visible, so the last must be left out and not
    // start a second batch.
    for (int i = 0; i < HaloManager::kMaxHalos + 1; ++i)
    {
        const int handle = m_Manager->AddHalo();
        m_Manager->UpdateHalo(handle, Vector3f(0.0f, 0.0f, -10.0f), ColorRGBA32(255, 255, 255, 255), 1.0f, 1);
    }
    m_Manager->DrawHalos(View(), ~0u);
    const std::vector<GLCall> draws = m_GL.Find("DrawArrays");
    ASSERT_EQ(1u, draws.size()) << m_GL.Describe();
    EXPECT_EQ(GL_TRIANGLE_STRIP, draws[0].args[0]);
    // The third argument of DrawArrays is the vertex count: 21 x 3120 = 65520.
    EXPECT_EQ(21.0 * 3120, draws[0].args[2]);
}

} // namespace
