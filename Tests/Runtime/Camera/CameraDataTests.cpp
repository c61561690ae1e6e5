// The stored forms of lights and of the render and lightmap settings as the
// data tool writes them from JSON, read back through the persistent manager.

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

// Checks that values written in JSON survive the data tool's build and come back through the
// getters of the loaded objects. One fixture test builds a single level from an embedded source,
// then loads the render settings, the lightmap settings and a light from it by output name and id.
// The build has to succeed first, since the later loads read what it produced.
void BindDataToolTestDoubles() {}

namespace
{

// Objects refer to each other by their "name", as Lamp and LampLight do in both directions, while
// the test loads them by "id". Changing an id or "output" here means changing the matching LoadAs
// call.
const char* const kSource = R"({
  "output": "level",
  "objects": [
    { "name": "Settings", "class": "RenderSettings", "id": 1, "fields": {
        "m_Fog": true, "m_FogMode": 1, "m_FogDensity": 0.25, "m_LinearFogStart": 2, "m_LinearFogEnd": 40,
        "m_FogColor": { "r": 1, "g": 0, "b": 0, "a": 1 }, "m_AmbientLight": { "r": 0.1, "g": 0.2, "b": 0.3, "a": 1 },
        "m_HaloStrength": 0.75, "m_FlareStrength": 0.5 } },
    { "name": "Lightmaps", "class": "LightmapSettings", "id": 2, "fields": {
        "m_Lightmaps": [ { "m_Lightmap": null, "m_IndirectLightmap": null },
                         { "m_Lightmap": null, "m_IndirectLightmap": null } ],
        "m_LightmapsMode": 2, "m_UseDualLightmapsInForward": true } },
    { "name": "Lamp", "class": "GameObject", "id": 10, "fields": {
        "m_Name": "Lamp", "m_IsActive": true,
        "m_Component": [ { "first": 4, "second": "LampTransform" }, { "first": 108, "second": "LampLight" } ] } },
    { "name": "LampTransform", "class": "Transform", "id": 11, "fields": {
        "m_GameObject": "Lamp", "m_LocalRotation": { "x": 0, "y": 0, "z": 0, "w": 1 },
        "m_LocalScale": { "x": 1, "y": 1, "z": 1 } } },
    { "name": "LampLight", "class": "Light", "id": 12, "fields": {
        "m_GameObject": "Lamp", "m_Enabled": true, "m_Type": 0, "m_Color": { "r": 0.5, "g": 0.25, "b": 1, "a": 1 },
        "m_Intensity": 2, "m_Range": 7, "m_SpotAngle": 45, "m_RenderMode": 1,
        "m_Shadows": { "m_Type": 2, "m_Resolution": 1, "m_Strength": 0.5, "m_Bias": 0.1, "m_Softness": 2,
                       "m_SoftnessFade": 1.5 },
        "m_CullingMask": { "m_Bits": 5 }, "m_Lightmapping": 2, "m_ActuallyLightmapped": true } }
  ]
})";

class CameraDataTest : public DataToolTest
{
};

TEST_F(CameraDataTest, LightsAndBothSettingsReadBackWhatTheToolWrote)
{
    // A failed build ends the test here and prints the collected errors.
    ASSERT_TRUE(Build({{"level.json", kSource}})) << ::testing::PrintToString(m_Errors);

    RenderSettings* settings = LoadAs<RenderSettings>("level", 1);
    ASSERT_NE(nullptr, settings);
    EXPECT_TRUE(settings->GetFog());
    EXPECT_EQ(1, settings->GetFogMode());
    EXPECT_EQ(0.25f, settings->GetFogDensity());
    EXPECT_EQ(40.0f, settings->GetLinearFogEnd());
    // The comparison is exact although 0.3 has no exact binary form, so the stored value must be
    // the same float as the literal 0.3f.
    EXPECT_EQ(0.3f, settings->GetAmbientLight().b);
    EXPECT_EQ(0.75f, settings->GetHaloStrength());
    EXPECT_EQ(0.5f, settings->GetFlareStrength());

    LightmapSettings* lightmaps = LoadAs<LightmapSettings>("level", 2);
    ASSERT_NE(nullptr, lightmaps);
    // Both entries hold null textures, yet they still count towards the size.
    EXPECT_EQ(2u, lightmaps->GetLightmaps().size());
    EXPECT_EQ(2, lightmaps->GetLightmapsMode());
    EXPECT_TRUE(lightmaps->GetUseDualLightmapsInForward());

    Light* light = LoadAs<Light>("level", 12);
    ASSERT_NE(nullptr, light);
    EXPECT_EQ(kLightSpot, light->GetType());
    EXPECT_EQ(0.25f, light->GetColor().g);
    EXPECT_EQ(2.0f, light->GetIntensity());
    EXPECT_EQ(7.0f, light->GetRange());
    EXPECT_EQ(45.0f, light->GetSpotAngle());
    EXPECT_EQ(1, light->GetRenderMode());
    EXPECT_EQ(2, light->GetShadows().m_Type);
    EXPECT_EQ(1.5f, light->GetShadows().m_SoftnessFade);
    // The m_Bits value 5 is binary 101, which selects layers 0 and 2.
    EXPECT_EQ(5u, light->GetCullingMask());
    EXPECT_EQ(2, light->GetActualLightmapping());
    // A failed ASSERT above returns early and skips this call.
    DestroyStoredObjects();
}

} // namespace
