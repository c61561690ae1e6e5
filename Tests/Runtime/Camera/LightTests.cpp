// Lights, their list and per-object selection, the render and lightmap
// settings; device records on a GL recorder.

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightSelection.h"
#include "Runtime/Camera/LightWorkBudget.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerSeams.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/GfxDevice/GLRecorder.h"

#include <cmath>
#include <memory>

namespace
{

// Checks which lights reach an object and what is sent to the device for them, along with render
// and lightmap settings. MakeLight puts lights into the global list; Select builds a one-box scene
// node, runs GetObjectLights and returns the chosen lights in order. RecordedLightTest adds a
// device over a GL recorder for tests that look at calls or need frame statistics. The capability
// record, the device pointer and the light work budget are global, so whatever a test or fixture
// sets there is put back at its end.
class LightTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // This caps how many lights a block may hold. It is set by hand because the plain fixture
        // creates no device.
        g_GraphicsCaps.maxLights = 8;
    }
    void TearDown() override
    {
        m_Made.DestroySurvivors();
        // The capabilities are global, so the defaults are restored for the tests that follow.
        g_GraphicsCaps = GraphicsCaps();
        CameraTest::TearDown();
    }

    // Settings objects a test makes, destroyed at its end.
    MadeObjects m_Made;

    Light& MakeLight(const char* name, int type, const Vector3f& position, int layer = 0)
    {
        Transform& transform = MakeTransform(name);
        transform.SetPosition(position);
        transform.GetGameObject()->SetLayer(layer);
        std::string error;
        Light* light = static_cast<Light*>(AddComponent(*transform.GetGameObject(), ClassID(Light), nullptr, &error));
        EXPECT_NE(nullptr, light) << error;
        light->SetType(type);
        return *light;
    }

    // The lights chosen for a unit box at centre (identity world matrix).
    std::vector<Light*> Select(const Vector3f& centre, bool lightmapped = false, int layer = 0)
    {
        SceneNode node(nullptr);
        VisibleNode visible = {};
        visible.worldMatrix.SetIdentity();
        // Elements 12 to 14 of the column-major matrix hold the translation.
        visible.worldMatrix[12] = centre.x;
        visible.worldMatrix[13] = centre.y;
        visible.worldMatrix[14] = centre.z;
        visible.invScale = 1.0f;
        // The same box twice: here in the object's own space around 0, below in world space around
        // centre. Both have half size 0.5 and must agree, since the matrix only translates.
        visible.bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
        node.worldAABB = AABB(centre, Vector3f(0.5f, 0.5f, 0.5f));
        node.visibleNode = &visible;
        node.layer = layer;
        const size_t offset =
            GetObjectLights(GetLightList(), node, lightmapped, m_Blocks, m_Scratch, m_SharedBlock);
        // The selection returns an offset into the buffer and not a pointer, because the buffer
        // may move when it grows. The block is looked up only once the appending is done.
        const LightBlock block = ReadLightBlock(m_Blocks, offset);
        // The selection must hand back all of its scratch space, or it would pile up from object
        // to object.
        EXPECT_EQ(0u, m_Scratch.GetUsed());
        return std::vector<Light*>(block.lights, block.lights + block.count);
    }

    LightByteBuffer m_Blocks;
    LightByteBuffer m_Scratch;
    // Lets objects past the budget find a block chosen earlier in the same pass. kNoLightBlock
    // means there is none yet, and a test that starts a new pass must set it again.
    size_t m_SharedBlock = kNoLightBlock;
};

TEST_F(LightTest, ANewLightIsAWhitePointLightOnEveryLayer)
{
    Light& light = MakeLight("light", kLightPoint, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(kLightPoint, light.GetType());
    EXPECT_EQ(1.0f, light.GetColor().r);
    EXPECT_EQ(1.0f, light.GetColor().a);
    EXPECT_EQ(1.0f, light.GetIntensity());
    EXPECT_EQ(10.0f, light.GetRange());
    EXPECT_EQ(30.0f, light.GetSpotAngle());
    EXPECT_EQ(~0u, light.GetCullingMask());
    EXPECT_EQ(1, light.GetLightmapping());
    EXPECT_EQ(0, light.GetHaloHandle());
    // The two handles mark "none" differently: 0 for halos, whose handles start at 1, and -1 for
    // flares, whose handles serve as table indices.
    EXPECT_EQ(-1, light.GetFlareHandle());
    EXPECT_NE(-1, light.GetListIndex());
}

TEST_F(LightTest, LoadedValuesAreClamped)
{
    struct Case
    {
        float spotAngle, range, expectedAngle, expectedRange;
    } cases[] = {{200.0f, 5.0f, 179.0f, 5.0f}, {0.5f, -3.0f, 1.0f, 0.0f}};
    for (const Case& c : cases)
    {
        Light& light = MakeLight("light", kLightSpot, Vector3f(0.0f, 0.0f, 0.0f));
        light.SetSpotAngle(c.spotAngle);
        light.SetRange(c.range);
        // After this call the angle is held between 1 and 179 and the range is no lower than 0:
        // 200 becomes 179, 0.5 becomes 1 and -3 becomes 0.
        light.CheckConsistency();
        EXPECT_EQ(c.expectedAngle, light.GetSpotAngle());
        EXPECT_EQ(c.expectedRange, light.GetRange());
    }
}

TEST_F(LightTest, FreedListEntriesAreReusedAndDirectionalBoxesCoverTheWorld)
{
    Light& a = MakeLight("a", kLightPoint, Vector3f(0.0f, 0.0f, 0.0f));
    Light& b = MakeLight("b", kLightPoint, Vector3f(0.0f, 0.0f, 0.0f));
    Light& c = MakeLight("c", kLightPoint, Vector3f(0.0f, 0.0f, 0.0f));
    const int second = b.GetListIndex();
    b.SetEnabled(false);
    // Disabling takes the light off the list. Its entry stays in place with a null light, so the
    // indices of the other lights do not shift.
    EXPECT_EQ(-1, b.GetListIndex());
    EXPECT_EQ(nullptr, GetLightList().GetEntry(second).light);
    Light& d = MakeLight("d", kLightDirectional, Vector3f(7.0f, 8.0f, 9.0f));
    EXPECT_EQ(second, d.GetListIndex());
    const AABB& box = GetLightList().GetEntry(second).box;
    // The light's position (7, 8, 9) plays no part: a directional box is centred on the origin and
    // reaches a million units along an axis.
    EXPECT_EQ(0.0f, box.m_Center.x);
    EXPECT_EQ(1e6f, box.m_Extent.y);
    EXPECT_NE(a.GetListIndex(), c.GetListIndex());
}

TEST_F(LightTest, AListHandsOutItsLowestFreeSlotAndPassesOverOneFilledAgain)
{
    Light& light = MakeLight("a", kLightPoint, Vector3f(0.0f, 0.0f, 0.0f));
    LightList list;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(i, list.Add(light));
    // The second removal of 1 must not list the slot as free twice, or two lights would later be
    // given the same index.
    for (int index : {4, 1, 3, 1})
        list.Remove(index);
    list.UpdateEntry(light, 3); // filled again while listed as free
    // Slots 1, 3 and 4 were freed and 3 has been filled again. The list therefore hands out 1,
    // then 4, and then grows to 6.
    EXPECT_EQ(1, list.Add(light));
    EXPECT_EQ(4, list.Add(light));
    EXPECT_EQ(6, list.Add(light));
}

TEST_F(LightTest, DeviceRecordsFollowTheLightType)
{
    Light& directional = MakeLight("sun", kLightDirectional, Vector3f(1.0f, 2.0f, 3.0f));
    Light& point = MakeLight("bulb", kLightPoint, Vector3f(1.0f, 2.0f, 3.0f));
    point.SetIntensity(2.0f);
    VertexLightParams params;
    directional.BuildVertexLightParams(params);
    // A w of 0 makes this a direction for GL, so the light's place is ignored; the point light
    // below has w = 1 and a real position.
    EXPECT_EQ(0.0f, params.position[3]);
    EXPECT_EQ(1.0f, params.position[2]); // local +z
    EXPECT_EQ(0.0f, params.quadAtten);
    // An angle of -1 marks a light that is not a spot.
    EXPECT_EQ(-1.0f, params.spotAngle);
    point.BuildVertexLightParams(params);
    EXPECT_EQ(1.0f, params.position[3]);
    EXPECT_EQ(2.0f, params.position[1]);
    EXPECT_EQ(-1.0f, params.spotAngle);
    // The factor is 25 / range squared, so the default range of 10 gives 25 / 100 = 0.25.
    EXPECT_FLOAT_EQ(0.25f, params.quadAtten);
    // Intensity multiplies the colour and is not clamped: white times 2 stays 2.
    EXPECT_EQ(2.0f, params.color[0]);
}

TEST_F(LightTest, ImportanceRangeBiasAndBakedModesDecideTheSelection)
{
    Light& plain = MakeLight("plain", kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f));
    Light& shadowed = MakeLight("shadowed", kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f));
    shadowed.GetShadowsForEdit().m_Type = 1;
    // The light with shadows comes first although it was made second, so the order is by
    // importance and not by list index.
    EXPECT_EQ((std::vector<Light*>{&shadowed, &plain}), Select(Vector3f(0.0f, 0.0f, 0.0f)));

    // An explicit render mode outweighs shadows, which turns the order round.
    plain.SetRenderMode(kLightRenderImportant);
    shadowed.SetRenderMode(kLightRenderNotImportant);
    EXPECT_EQ((std::vector<Light*>{&plain, &shadowed}), Select(Vector3f(0.0f, 0.0f, 0.0f)));

    // Baked lights: mode 1 spares unlightmapped objects only, mode 2 lights none.
    plain.SetActuallyLightmapped(true);
    EXPECT_EQ((std::vector<Light*>{&plain, &shadowed}), Select(Vector3f(0.0f, 0.0f, 0.0f), false));
    // The light is baked in mode 1, the default. A lightmapped object already has its
    // contribution, so only the other light is chosen.
    EXPECT_EQ((std::vector<Light*>{&shadowed}), Select(Vector3f(0.0f, 0.0f, 0.0f), true));
    plain.SetLightmapping(2);
    EXPECT_EQ((std::vector<Light*>{&shadowed}), Select(Vector3f(0.0f, 0.0f, 0.0f), false));
    // The baked mark is taken off again, since the culling mask check below needs this light to be
    // chosen.
    plain.SetActuallyLightmapped(false);

    // The culling mask excludes layer 3.
    shadowed.SetCullingMask(~(1u << 3));
    EXPECT_EQ((std::vector<Light*>{&plain}), Select(Vector3f(0.0f, 0.0f, 0.0f), false, 3));

    Light& bulb = MakeLight("bulb", kLightPoint, Vector3f(5.0f, 0.0f, 0.0f));
    bulb.SetRange(5.0f);
    // GetAttenuation takes the squared distance. At the range itself, 5 squared = 25, the factor
    // 25 / 25 = 1 gives 1 / (1 + 25).
    EXPECT_FLOAT_EQ(1.0f / 26.0f, bulb.GetAttenuation(25.0f));
}

TEST_F(LightTest, EffectlessLightsAndOutOfReachPointLightsAreNeverChosen)
{
    Light& spot = MakeLight("spot", kLightSpot, Vector3f(0.0f, 0.0f, 0.0f));
    spot.SetRange(0.0005f);
    Light& point = MakeLight("zero", kLightPoint, Vector3f(0.0f, 0.0f, 0.0f));
    point.SetRange(0.0f);
    // A tiny spot range and a zero point range both rule a light out even for an object right on
    // top of it. These two lights stay in the list below and must remain unchosen.
    EXPECT_TRUE(Select(Vector3f(0.0f, 0.0f, 0.0f)).empty());

    // Range 1 at (1.4, 1.4, 1.4): the boxes overlap (centre distances 1.4 <
    // 1.5 per axis), but the sphere misses the box corner at (0.5, 0.5, 0.5).
    Light& corner = MakeLight("corner", kLightPoint, Vector3f(1.4f, 1.4f, 1.4f));
    corner.SetRange(1.0f);
    EXPECT_TRUE(Select(Vector3f(0.0f, 0.0f, 0.0f)).empty());
    // The box corner is 1.4 - 0.5 = 0.9 away on each axis, so its distance is the root of 3 x
    // 0.81, about 1.56. Range 1 falls short of it and 1.6 reaches it.
    corner.SetRange(1.6f);
    EXPECT_EQ((std::vector<Light*>{&corner}), Select(Vector3f(0.0f, 0.0f, 0.0f)));
}

TEST_F(LightTest, TheDeviceLightCountLimitsTheBlock)
{
    for (int i = 0; i < 10; ++i)
        MakeLight("sun", kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(8u, Select(Vector3f(0.0f, 0.0f, 0.0f)).size());
    // The limit is read at each selection, so a change applies from the next object on.
    g_GraphicsCaps.maxLights = 4;
    EXPECT_EQ(4u, Select(Vector3f(0.0f, 0.0f, 0.0f)).size());
}

TEST_F(LightTest, WithNoLightTheBlockIsEmptyAndOffsetsSurviveGrowth)
{
    EXPECT_TRUE(Select(Vector3f(0.0f, 0.0f, 0.0f)).empty());
    LightByteBuffer small(4);
    small.Append(4);
    small.Append(40);
    // The second append needs 4 + 40 = 44 bytes. The buffer grows to twice that and not to twice
    // its old size of 4.
    EXPECT_EQ(88u, small.GetCapacity());
}

class RecordedLightTest : public LightTest
{
protected:
    void SetUp() override
    {
        LightTest::SetUp();
        // The recorder is given its light and texture unit limits before the device is created
        // over it.
        m_GL.integers[GL_MAX_LIGHTS] = 8;
        m_GL.integers[GL_MAX_TEXTURE_UNITS] = 2;
        m_Device.reset(GfxDevice::Create());
        g_GfxDevice = m_Device.get();
        m_GL.Clear();
    }
    void TearDown() override
    {
        // The global pointer is cleared before the device is freed, so nothing can reach a
        // destroyed device through it.
        g_GfxDevice = nullptr;
        m_Device.reset();
        LightTest::TearDown();
    }

    GLRecorder m_GL;
    std::unique_ptr<GfxDevice> m_Device;
};

TEST_F(RecordedLightTest, ABlockOfThreeAfterFiveSwitchesTheUpperSlotsOff)
{
    std::vector<Light*> lights;
    for (int i = 0; i < 5; ++i)
        lights.push_back(&MakeLight("sun", kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f)));
    // Switches slots 0 to 4 on. The next call can then be checked for turning off just the slots
    // it no longer uses.
    ApplyObjectLights(5, lights.data());
    m_GL.Clear();
    ApplyObjectLights(3, lights.data());
    EXPECT_TRUE(m_GL.Has("Disable", {GL_LIGHT0 + 3}));
    EXPECT_TRUE(m_GL.Has("Disable", {GL_LIGHT0 + 4}));
    // Slot 2 is the last one the block of three still needs, so it guards against switching off
    // one too many.
    EXPECT_FALSE(m_GL.Has("Disable", {GL_LIGHT0 + 2}));
}

TEST_F(RecordedLightTest, SpotCutoffAndExponentComeFromTheAngle)
{
    Light& spot = MakeLight("spot", kLightSpot, Vector3f(0.0f, 0.0f, 0.0f));
    spot.SetSpotAngle(40.0f);
    Light* lights[] = {&spot};
    ApplyObjectLights(1, lights);
    // GL measures the cutoff from the axis to the edge of the cone, so the full angle of 40
    // becomes 20.
    EXPECT_TRUE(m_GL.Has("Lightf", {GL_LIGHT0, GL_SPOT_CUTOFF, 20.0}));
    EXPECT_TRUE(m_GL.Has("Lightf", {GL_LIGHT0, GL_SPOT_EXPONENT, 14.0}));
}

TEST_F(RecordedLightTest, AnUnsupportedTypeLogsAndSwitchesItsSlotOff)
{
    Light& odd = MakeLight("odd", kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f));
    Light* lights[] = {&odd};
    // Applied once with a valid type, so that slot 0 is on and the Disable below has something to
    // undo.
    ApplyObjectLights(1, lights);
    m_GL.Clear();
    odd.SetType(7);
    LogCapture log;
    odd.ApplyToDevice(0);
    EXPECT_TRUE(log.Contains("Unsupported light type"));
    EXPECT_TRUE(m_GL.Has("Disable", {GL_LIGHT0}));
    // Taking the diffuse calls from all Lightfv calls leaves 0, so no position or other vector is
    // sent for the unsupported type.
    EXPECT_EQ(0, m_GL.Count("Lightfv") - m_GL.CountWith("Lightfv", {GL_LIGHT0, GL_DIFFUSE}));
}

// Three objects a frame over two lights, with room for one object's
// weighing: the others share the lights it was given that their layer takes.
TEST_F(RecordedLightTest, PastTheFrameLightBudgetObjectsShareTheLightsAlreadyChosen)
{
    // The budget is global. The whole record is copied here and put back at the end, so its
    // counters and limit do not leak into other tests.
    const LightWorkBudget saved = GetLightWorkBudget();
    GetLightWorkBudget() = LightWorkBudget();
    // Weighing one object against two lights costs two evaluations, so the first object of a frame
    // uses up the limit.
    GetLightWorkBudget().SetLimit(2);
    Light& sun = MakeLight("sun", kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f));
    sun.SetCullingMask(~(1u << 3));
    Light& bulb = MakeLight("bulb", kLightPoint, Vector3f(0.0f, 0.0f, 0.0f));
    // Range 2 reaches the box at the origin but not the one at x = 10, and the raised intensity
    // puts the bulb ahead of the sun where both apply.
    bulb.SetRange(2.0f);
    bulb.SetIntensity(8.0f);
    const Vector3f far(10.0f, 0.0f, 0.0f), near(0.0f, 0.0f, 0.0f);
    const std::vector<Light*> none, sunOnly{&sun}, both{&bulb, &sun};
    LogCapture log;

    // Outside a frame nothing is metered.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(both, Select(near));
    EXPECT_EQ(0, GetLightWorkBudget().GetPeakEvaluations());

    struct Case
    {
        Vector3f first;
        Vector3f later;
        int laterLayer;
        std::vector<Light*> firstLights;
        std::vector<Light*> laterLights;
    };
    const Case cases[] = {
        {far, near, 0, sunOnly, sunOnly}, // the bulb reaches the later object, which is not weighed
        {near, far, 0, both, both},       // and the first one's bulb reaches the later
        {near, near, 3, both, {&bulb}},   // the sun does not light layer 3
    };
    int frame = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(++frame);
        // Metering starts with the frame, and the count of evaluations begins again at 0.
        m_Device->BeginFrameStats(true);
        // Each frame counts as a new pass here. Without this the first object past the budget
        // could be handed a block from the frame before.
        m_SharedBlock = kNoLightBlock;
        EXPECT_EQ(c.firstLights, Select(c.first));
        EXPECT_EQ(c.laterLights, Select(c.later, false, c.laterLayer));
        // Asked twice, to show that a refused object neither uses up nor changes the shared block.
        EXPECT_EQ(c.laterLights, Select(c.later, false, c.laterLayer));
        // Still 2 after three objects: the refused ones take the shared lights without being
        // weighed, and just their layer is checked.
        EXPECT_EQ(2, GetLightWorkBudget().GetFrameEvaluations());
    }
    // A pass that weighed nothing yet has no lights to share.
    m_SharedBlock = kNoLightBlock;
    // The third frame is still running with its budget spent, so this object is refused too and
    // finds no block to fall back on.
    EXPECT_EQ(none, Select(near));

    // One error, a count at the second refusing frame, refusals counted.
    EXPECT_EQ(1, log.Count("Light budget of a frame exceeded"));
    // The message comes at the first refusal of the second frame: two objects from the first frame
    // plus this one make 3.
    EXPECT_EQ(1, log.Count("Frames over the light budget so far: 2, 3 objects"));
    // Two refusals in each of three frames, plus the one without a shared block, make 7. That last
    // one fell in the third frame, so the frame count stays 3.
    EXPECT_EQ(7, GetLightWorkBudget().GetRefusedObjects());
    EXPECT_EQ(3, GetLightWorkBudget().GetRefusingFrames());
    GetLightWorkBudget() = saved;
}

// ---- Settings -----------------------------------------------------------------------------------

TEST_F(RecordedLightTest, RenderSettingsDefaultsClampsFogAndAmbient)
{
    MadeObjects& made = m_Made;
    auto* settings = made.Produce<RenderSettings>();
    EXPECT_FALSE(settings->GetFog());
    EXPECT_EQ(3, settings->GetFogMode());
    EXPECT_FLOAT_EQ(0.01f, settings->GetFogDensity());
    EXPECT_EQ(300.0f, settings->GetLinearFogEnd());
    EXPECT_EQ(0.5f, settings->GetHaloStrength());
    EXPECT_EQ(1.0f, settings->GetFlareStrength());
    // With fog off the amount is 0 and the scene mode reads 0, even though a mode and a density
    // are set.
    EXPECT_EQ(0.0f, settings->GetFogAmount(100.0f));
    EXPECT_EQ(0, settings->GetSceneFogMode());

    settings->SetFog(true);
    // Density 0.01 over a distance of 100 gives an exponent of 1.
    EXPECT_FLOAT_EQ(1.0f - std::exp(-1.0f), settings->GetFogAmount(100.0f));
    settings->SetFogMode(1);
    settings->AwakeFromLoad(kAwakeFromCreate);
    EXPECT_EQ(1, ShaderKit::GetGlobalFogMode());
    // AwakeFromLoad wrote the mode to a global of ShaderKit, so it is set back before other tests
    // depend on it.
    ShaderKit::SetGlobalFogMode(0);

    settings->SetHaloStrength(3.0f);
    settings->SetFogDensity(-1.0f);
    // Brings halo strength down from 3 to 1 and fog density up from -1 to 0.
    settings->CheckConsistency();
    EXPECT_EQ(1.0f, settings->GetHaloStrength());
    EXPECT_EQ(0.0f, settings->GetFogDensity());

    settings->SetupAmbient();
    const std::vector<GLCall> ambient = m_GL.Find("LightModelfv");
    ASSERT_FALSE(ambient.empty());
    EXPECT_EQ((std::vector<float>{0.1f, 0.1f, 0.1f, 0.5f}), ambient.back().floats);
}

TEST_F(LightTest, LightmapLookupAndAppendingPastTheLimit)
{
    MadeObjects& made = m_Made;
    auto* settings = made.Produce<LightmapSettings>();
    EXPECT_TRUE(settings->GetLightmaps().empty());
    EXPECT_EQ(1, settings->GetLightmapsMode());
    EXPECT_FALSE(settings->GetUseDualLightmapsInForward());

    settings->SetLightmaps(std::vector<LightmapData>(3));
    EXPECT_EQ(0, settings->GetLightmapTextures(2).lightmap);
    // Index 3 is one past the three entries. It and 255 give texture 0, just like the existing but
    // empty entry 2.
    EXPECT_EQ(0, settings->GetLightmapTextures(3).lightmap);
    EXPECT_EQ(0, settings->GetLightmapTextures(255).indirect);

    struct Case
    {
        // At most 254 entries are filled: with 250 present, 254 - 250 = 4 of the 10 are copied.
        // With 300 already there the room does not go negative, and 0 are copied.
        int present, given, expectedCopied;
    } cases[] = {{250, 10, 4}, {254, 3, 0}, {300, 2, 0}};
    for (const Case& c : cases)
    {
        settings->SetLightmaps(std::vector<LightmapData>(c.present));
        std::vector<LightmapData> given(c.given);
        for (int i = 0; i < c.given; ++i)
            given[i].m_Lightmap.SetInstanceID(1000 + i);
        LogCapture log;
        settings->AppendLightmaps(given);
        EXPECT_TRUE(log.Contains(FormatString("Can't append %i lightmaps, since that would exceed the 254 lightmaps "
                                              "limit. Appending only %i lightmaps.",
                                              c.given, c.expectedCopied)));
        // The array grows by the full number given even past the limit. Entries that were not
        // copied stay blank with ID 0, which the loop below checks.
        ASSERT_EQ(size_t(c.present + c.given), settings->GetLightmaps().size());
        for (int i = 0; i < c.given; ++i)
            EXPECT_EQ(i < c.expectedCopied ? 1000 + i : 0,
                      settings->GetLightmaps()[c.present + i].m_Lightmap.GetInstanceID());
    }
}

TEST_F(LightTest, AnAdditiveLoadShiftsItsRenderersAndAppendsItsLightmaps)
{
    auto* current = m_Made.Produce<LightmapSettings>();
    auto* loaded = m_Made.Produce<LightmapSettings>();
    current->SetLightmaps(std::vector<LightmapData>(2));
    std::vector<LightmapData> incoming(3);
    incoming[2].m_Lightmap.SetInstanceID(4242);
    loaded->SetLightmaps(incoming);
    TestRenderer& baked = MakeRenderer("baked", Vector3f(0.0f, 0.0f, 0.0f));
    baked.SetLightmapIndexInt(2);
    TestRenderer& plain = MakeRenderer("plain", Vector3f(0.0f, 0.0f, 0.0f));
    // The list names the loaded settings object next to the renderers, so the hook has to cope
    // with an ID that is not a renderer.
    const int ids[] = {loaded->GetInstanceID(), baked.GetInstanceID(), plain.GetInstanceID()};

    // The hook the level loader calls, as the camera classes install it.
    ASSERT_NE(nullptr, GetPlayerSeams().rendering.mergeLightmaps);
    // The settings in the context are the ones merged into. The pointer is cleared straight after,
    // as the fixture destroys the object.
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, current);
    GetPlayerSeams().rendering.mergeLightmaps(*loaded, ids, 3);
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);

    // Two lightmaps were there before, so index 2 moves to 2 + 2 = 4, the entry where the loaded
    // lightmap 2 now is. The renderer without a lightmap keeps -1 and is not shifted.
    EXPECT_EQ(4, baked.GetLightmapIndexInt());
    EXPECT_EQ(-1, plain.GetLightmapIndexInt());
    ASSERT_EQ(5u, current->GetLightmaps().size());
    EXPECT_EQ(4242, current->GetLightmaps()[4].m_Lightmap.GetInstanceID());
}

} // namespace
