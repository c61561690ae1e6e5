// Transforms and fixed-function state on a GL recorder.

#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/GfxTestFixtures.h"

namespace
{
// A w of 0 makes the light directional, with the position read as a direction; a w of 1 makes it
// positional. The tests pass a spotAngle of -1 for lights that are not spots. Fields not set here
// are zero.
GfxLight MakeLight(float x, float y, float z, float w, float spotAngle, float quadAtten)
{
    GfxLight light = {};
    light.position[0] = x;
    light.position[1] = y;
    light.position[2] = z;
    light.position[3] = w;
    light.spotDirection[2] = -1.0f;
    light.color[0] = light.color[1] = light.color[2] = light.color[3] = 1.0f;
    light.spotAngle = spotAngle;
    light.quadAtten = quadAtten;
    return light;
}

// Returns the float data of the latest call with this name whose second argument is pname, or an
// empty vector if there is none. The first argument, the light or the face, is not compared, so a
// call for another light can be the one found.
std::vector<float> LastFloats(const GLRecorder& recorder, const std::string& name, double pname)
{
    std::vector<float> found;
    for (const GLCall& call : recorder.Calls())
    {
        if (call.name == name && call.args.size() >= 2 && call.args[1] == pname)
            found = call.floats;
    }
    return found;
}

void ExpectMatrixNear(const std::vector<float>& actual, const Matrix4x4f& expected)
{
    // The size check comes first because a vector left empty by a call without float data would be
    // indexed out of range below. ASSERT leaves only this helper, not the calling test.
    ASSERT_EQ(actual.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "entry " << i;
}
} // namespace

using FixedFunction = RecordedDeviceTest;

TEST_F(FixedFunction, DirectionalLightsPointTowardsTheLight)
{
    // With w 0 the direction (0, -1, 0) must arrive negated as (0, 1, 0, 0), since GL takes a
    // directional light's position as the vector towards the light.
    m_Device->SetLight(0, MakeLight(0.0f, -1.0f, 0.0f, 0.0f, -1.0f, 0.0f));
    EXPECT_EQ(LastFloats(m_GL, "Lightfv", GL_POSITION), std::vector<float>({0.0f, 1.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(m_GL.Has("Enable", {GL_LIGHT0}));
    // A cutoff of 180 is GL's value for a light without a cone.
    EXPECT_TRUE(m_GL.Has("Lightf", {GL_LIGHT0, GL_SPOT_CUTOFF, 180}));
    EXPECT_EQ(m_GL.CountWith("Lightfv", {GL_LIGHT0, GL_SPOT_DIRECTION}), 0) << "not a spot light";

    // With w 1 the position is a point and goes through without negation.
    m_Device->SetLight(2, MakeLight(1.0f, 2.0f, 3.0f, 1.0f, -1.0f, 0.0f));
    EXPECT_EQ(LastFloats(m_GL, "Lightfv", GL_POSITION), std::vector<float>({1.0f, 2.0f, 3.0f, 1.0f}));
}

TEST_F(FixedFunction, SpotLightConeAndRepeatedLightData)
{
    const GfxLight spot = MakeLight(0.0f, 5.0f, 0.0f, 1.0f, 60.0f, 0.25f);
    m_Device->SetLight(1, spot);
    // spotAngle is the full cone, while GL's cutoff is measured from the axis: 60 becomes 30.
    EXPECT_TRUE(m_GL.Has("Lightf", {GL_LIGHT1, GL_SPOT_CUTOFF, 30}));
    EXPECT_TRUE(m_GL.Has("Lightf", {GL_LIGHT1, GL_SPOT_EXPONENT, 12}));
    EXPECT_TRUE(m_GL.Has("Lightf", {GL_LIGHT1, GL_QUADRATIC_ATTENUATION, 0.25}));
    m_GL.Clear();

    // GL transforms a light's position and spot direction by the model-view matrix current at the
    // call, so equal numbers can still mean another place. They are sent again, while the scalar
    // parameters, which no matrix affects, are not.
    m_Device->SetLight(1, spot);
    EXPECT_EQ(m_GL.CountWith("Lightfv", {GL_LIGHT1, GL_POSITION}), 1);
    EXPECT_EQ(m_GL.CountWith("Lightfv", {GL_LIGHT1, GL_SPOT_DIRECTION}), 1);
    EXPECT_EQ(m_GL.CountWith("Lightfv", {GL_LIGHT1, GL_DIFFUSE}), 1);
    EXPECT_EQ(m_GL.Count("Lightf"), 0) << "attenuation and cone are cached";
    EXPECT_EQ(m_GL.Count("Enable"), 0);
}

TEST_F(FixedFunction, DisableLightsSwitchesOffOnlyLightsNotAlreadyOff)
{
    m_Device->DisableLights(0);
    EXPECT_EQ(m_GL.Count("Disable"), 8) << "nothing is known to be off after a reset";
    m_Device->SetLight(3, MakeLight(0, 0, 1, 0, -1.0f, 0.0f));
    m_GL.Clear();
    // The argument is the first light to switch off. Of lights 2 to 7 only light 3 was turned on
    // since the first sweep, so the two calls are its Disable and its diffuse color set to black.
    m_Device->DisableLights(2);
    EXPECT_EQ(m_GL.Calls().size(), 2u) << m_GL.Describe();
    EXPECT_TRUE(m_GL.Has("Disable", {GL_LIGHT3}));
    EXPECT_EQ(LastFloats(m_GL, "Lightfv", GL_DIFFUSE), std::vector<float>({0, 0, 0, 0}));
}

TEST_F(FixedFunction, MaterialShininessAndCachedColors)
{
    const ColorRGBAf halfAlpha(0.2f, 0.3f, 0.4f, 0.5f);
    const ColorRGBAf opaque(0.5f, 0.5f, 0.5f, 1.0f);
    // Shininess 2 arrives as 128, the top of GL's range, and the -1 further down as 0, its bottom.
    // The ambient color is sent with its alpha replaced by 1.
    m_Device->SetMaterial(halfAlpha, opaque, opaque, opaque, 2.0f);
    EXPECT_TRUE(m_GL.Has("Materialf", {GL_FRONT_AND_BACK, GL_SHININESS, 128}));
    EXPECT_EQ(LastFloats(m_GL, "Materialfv", GL_AMBIENT), std::vector<float>({0.2f, 0.3f, 0.4f, 1.0f}));
    m_GL.Clear();

    // The cache holds ambient with alpha 1, so an ambient with alpha 0.5 is
    // sent again every time; the opaque specular and emission are not.
    m_Device->SetMaterial(halfAlpha, opaque, opaque, opaque, 2.0f);
    EXPECT_EQ(m_GL.CountWith("Materialfv", {GL_FRONT_AND_BACK, GL_AMBIENT}), 1);
    EXPECT_EQ(m_GL.CountWith("Materialfv", {GL_FRONT_AND_BACK, GL_SPECULAR}), 0);
    EXPECT_EQ(m_GL.CountWith("Materialfv", {GL_FRONT_AND_BACK, GL_EMISSION}), 0);
    EXPECT_EQ(m_GL.Count("Materialf"), 0);

    m_Device->SetMaterial(opaque, opaque, opaque, opaque, -1.0f);
    EXPECT_TRUE(m_GL.Has("Materialf", {GL_FRONT_AND_BACK, GL_SHININESS, 0}));
}

TEST_F(FixedFunction, ColorMaterialModes)
{
    LogCapture log;
    m_Device->SetLighting(true, false, kColorMatAmbientAndDiffuse);
    EXPECT_TRUE(m_GL.Has("Enable", {GL_LIGHTING}));
    EXPECT_TRUE(m_GL.Has("Enable", {GL_COLOR_MATERIAL}));
    EXPECT_EQ(log.Size(), 0u);

    // Lighting is already on here, so what this call is checked for is the logged message about
    // the mode.
    m_Device->SetLighting(true, false, kColorMatEmission);
    EXPECT_TRUE(
        log.Contains("Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!"));
    m_GL.Clear();

    m_Device->SetLighting(false, false, kColorMatDisabled);
    EXPECT_TRUE(m_GL.Has("Disable", {GL_LIGHTING}));
    EXPECT_TRUE(m_GL.Has("Disable", {GL_COLOR_MATERIAL}));
    m_GL.Clear();
    // Repeating a state that is already set must reach GL with no call at all.
    m_Device->SetLighting(false, false, kColorMatDisabled);
    EXPECT_TRUE(m_GL.Calls().empty());
}

TEST_F(FixedFunction, ViewWorldAndProjectionMatrices)
{
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.0f, 0.0f, -10.0f));
    Matrix4x4f world;
    world.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    // The world is set before the view on purpose, so that the reset to identity caused by
    // SetViewMatrix can be seen.
    m_Device->SetWorldMatrix(world);
    m_Device->SetViewMatrix(view);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m_Device->GetWorldMatrix()[i], Matrix4x4f::identity[i])
            << "setting the view resets the world";

    m_GL.Clear();
    m_Device->SetWorldMatrix(world);
    // GL keeps a single model-view matrix, so view times world is loaded as one. The world's scale
    // applies first, which leaves the view's translation at -10; the opposite order would give
    // -20.
    Matrix4x4f modelView = view;
    modelView *= world;
    ASSERT_EQ(m_GL.Count("LoadMatrixf"), 1);
    ExpectMatrixNear(m_GL.Find("LoadMatrixf")[0].floats, modelView);

    m_GL.Clear();
    Matrix4x4f projection;
    projection.SetOrtho(0, 1, 0, 1, -1, 1);
    m_Device->SetProjectionMatrix(projection);
    // The three calls are selecting the projection, loading it and selecting the model-view again.
    // Without the last one, a later LoadMatrixf meant for the model-view would overwrite the
    // projection.
    ASSERT_EQ(m_GL.Calls().size(), 3u);
    EXPECT_TRUE(m_GL.Has("MatrixMode", {GL_PROJECTION}));
    EXPECT_EQ(m_GL.Calls().back().name, "MatrixMode");
    EXPECT_EQ(m_GL.Calls().back().args[0], GL_MODELVIEW);
}

TEST_F(FixedFunction, NormalizationModesAndWinding)
{
    m_Device->SetNormalizationBackface(kNormalizationScale, false);
    EXPECT_TRUE(m_GL.Has("Disable", {GL_NORMALIZE}));
    EXPECT_TRUE(m_GL.Has("Enable", {GL_RESCALE_NORMAL}));
    m_GL.Clear();
    // Only the backface flag differs from the call before, so the normalization switches stay
    // untouched and just the winding changes: CCW with the flag, CW without.
    m_Device->SetNormalizationBackface(kNormalizationScale, true);
    EXPECT_EQ(m_GL.Count("Enable") + m_GL.Count("Disable"), 0);
    EXPECT_TRUE(m_GL.Has("FrontFace", {GL_CCW}));
    m_GL.Clear();
    m_Device->SetNormalizationBackface(kNormalizationFull, false);
    EXPECT_TRUE(m_GL.Has("Enable", {GL_NORMALIZE}));
    EXPECT_TRUE(m_GL.Has("Disable", {GL_RESCALE_NORMAL}));
    EXPECT_TRUE(m_GL.Has("FrontFace", {GL_CW}));
}

TEST_F(FixedFunction, FogReachesGLOnlyWhenItChanges)
{
    GfxFogParams fog;
    fog.mode = kFogExp2;
    fog.density = 0.5f;
    fog.color[0] = 1.0f;
    m_Device->SetFog(fog);
    EXPECT_TRUE(m_GL.Has("Fogx", {GL_FOG_MODE, GL_EXP2}));
    EXPECT_TRUE(m_GL.Has("Enable", {GL_FOG}));
    EXPECT_TRUE(m_GL.Has("Fogf", {GL_FOG_DENSITY, 0.5}));
    EXPECT_EQ(m_GL.Count("Fogfv"), 1);
    m_GL.Clear();
    m_Device->SetFog(fog);
    EXPECT_TRUE(m_GL.Calls().empty()) << m_GL.Describe();

    m_Device->DisableFog();
    // The second call finds fog already off and sends nothing, hence the count of 1.
    m_Device->DisableFog();
    EXPECT_EQ(m_GL.CountWith("Disable", {GL_FOG}), 1);
    m_GL.Clear();

    // Mode "none" switches fog off rather than turning it on as linear fog.
    m_Device->SetFog(fog);
    m_GL.Clear();
    fog.mode = kFogDisabled;
    // Fog had to be on before this step: a repeated switch-off is filtered, so from the off state
    // no Disable would be recorded.
    m_Device->SetFog(fog);
    EXPECT_TRUE(m_GL.Has("Disable", {GL_FOG}));
    EXPECT_EQ(m_GL.CountWith("Enable", {GL_FOG}), 0);
}

TEST_F(FixedFunction, SphereMapUnderAScaledModelViewMapsNormalsIntoTheUnitSquare)
{
    Matrix4x4f scaled;
    scaled.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    // Entry 12 is the x translation, there to show that it does not leak into the texture matrix.
    scaled[12] = 5.0f;
    m_Device->SetViewMatrix(scaled);
    m_Device->BindTexture(0, 1, 2);
    m_Device->SetTextureTransform(0, 2, kTexGenSphereMap, true, Matrix4x4f::identity);
    EXPECT_TRUE(m_Device->AnyTexGenFromNormals());
    EXPECT_TRUE(m_Device->UnitTexGenFromNormals(0));
    m_GL.Clear();

    m_Device->ApplyTextureMatrices();
    ASSERT_EQ(m_GL.Count("LoadMatrixf"), 1);
    // Scale 0.25 undoes the model-view's 2 and halves: a unit normal maps to
    // 0.5 +- 0.5; the translation of the model-view plays no part.
    Matrix4x4f expected = Matrix4x4f::identity;
    expected[0] = 0.5f;
    expected[5] = 0.5f;
    // The normal's z is dropped. A unit normal (1, 0, 0) ends at (1, 0.5) and (-1, 0, 0) at (0,
    // 0.5).
    expected[10] = 0.0f;
    expected[12] = 0.5f;
    expected[13] = 0.5f;
    ExpectMatrixNear(m_GL.Find("LoadMatrixf")[0].floats, expected);
    EXPECT_TRUE(m_GL.Has("MatrixMode", {GL_TEXTURE}));
    EXPECT_EQ(m_GL.Calls().back().name, "MatrixMode");
}

TEST_F(FixedFunction, IdentityTextureMatricesAreLoadedOnceAndCubeModesFallBackToIdentity)
{
    m_Device->BindTexture(0, 1, 2);
    m_Device->SetTextureTransform(0, 2, kTexGenNone, true, Matrix4x4f::identity);
    m_GL.Clear();
    m_Device->ApplyTextureMatrices();
    EXPECT_EQ(m_GL.Count("LoadIdentity"), 1);
    m_GL.Clear();
    m_Device->ApplyTextureMatrices();
    EXPECT_TRUE(m_GL.Calls().empty()) << m_GL.Describe();

    LogCapture log;
    // The unsupported mode is logged and still gives a usable matrix. It arrives through
    // LoadMatrixf rather than LoadIdentity, which is why that call is counted here.
    m_Device->SetTextureTransform(0, 2, kTexGenCubeReflect, false, Matrix4x4f::identity);
    m_Device->ApplyTextureMatrices();
    EXPECT_TRUE(log.Contains("TexGen cube modes are not supported by OpenGLES!"));
    ASSERT_EQ(m_GL.Count("LoadMatrixf"), 1);
    ExpectMatrixNear(m_GL.Find("LoadMatrixf")[0].floats, Matrix4x4f::identity);
}

TEST_F(FixedFunction, EyeLinearUsesTheUnitMatrixTimesTheModelView)
{
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    m_Device->SetViewMatrix(view);
    Matrix4x4f unitMatrix;
    unitMatrix.SetScale(Vector3f(0.5f, 0.5f, 1.0f));
    m_Device->BindTexture(1, 4, 2);
    m_Device->SetTextureTransform(1, 2, kTexGenEyeLinear, false, unitMatrix);
    EXPECT_TRUE(m_Device->UnitTexGenFromPositions(1));
    EXPECT_FALSE(m_Device->UnitTexGenFromPositions(0));
    m_GL.Clear();
    m_Device->ApplyTextureMatrices();
    // Setting the view left the world at identity, so the model-view is the view alone. The unit's
    // scale applies after the view's translation: (1, 2, 3) becomes (0.5, 1, 3).
    Matrix4x4f expected = unitMatrix;
    expected *= view;
    ASSERT_EQ(m_GL.Count("LoadMatrixf"), 1);
    ExpectMatrixNear(m_GL.Find("LoadMatrixf")[0].floats, expected);
}

TEST_F(FixedFunction, SetColorIsCached)
{
    // Nothing is cleared first, so each count of 1 covers everything in the recording, not just
    // the pair of calls above it.
    m_Device->SetColor(ColorRGBAf(1, 0, 0, 1));
    m_Device->SetColor(ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(m_GL.Count("Color4f"), 1);
    m_Device->SetAmbient(ColorRGBAf(0.1f, 0.1f, 0.1f, 1));
    m_Device->SetAmbient(ColorRGBAf(0.1f, 0.1f, 0.1f, 1));
    EXPECT_EQ(m_GL.Count("LightModelfv"), 1);
}
