// Transforms and the fixed-function state: matrices, normal scaling and
// winding, lights, material, fog, the current colour, and texture matrices
// with the emulated texture-coordinate generation.

#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VFPRoutines.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceState.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
bool ColorDiffers(const float cached[4], const ColorRGBAf& color)
{
    // An exact comparison, so the smallest change in any component is sent to GL.
    return cached[0] != color.r || cached[1] != color.g || cached[2] != color.b || cached[3] != color.a;
}

void StoreColor(float cached[4], const ColorRGBAf& color)
{
    cached[0] = color.r;
    cached[1] = color.g;
    cached[2] = color.b;
    cached[3] = color.a;
}

GLenum FogModeToGL(int mode)
{
    switch (mode)
    {
    case kFogExp:
        return GL_EXP;
    case kFogExp2:
        return GL_EXP2;
    default:
        return GL_LINEAR;
    }
}

bool IsValidUnit(int unit)
{
    return unit >= 0 && unit < kMaxSupportedTextureUnits;
}

// The sphere-map texture matrix: the model-view rotation (its uniform scale
// divided out) maps eye-space normals from [-1, 1] into [0, 1].
Matrix4x4f SphereMapMatrix(const Matrix4x4f& modelView)
{
    Matrix4x4f rotation = modelView;
    // Normals are directions, so the translation must go, or moving the object would shift its
    // reflection.
    rotation[12] = rotation[13] = rotation[14] = 0.0f;
    const float columnLength =
        std::sqrt(rotation[0] * rotation[0] + rotation[1] * rotation[1] + rotation[2] * rotation[2]);
    // Only the first column is measured, which is enough while the scale is uniform. With a scale
    // of 2 the factor is 0.25, so a normal component of 1 becomes 2 * 0.25 + 0.5 = 1 and one of -1
    // becomes 0. A zero column falls back to 0.5 instead of dividing by zero.
    const float scale = columnLength > 0.0f ? 0.5f / columnLength : 0.5f;
    Matrix4x4f toUnitRange = Matrix4x4f::identity;
    toUnitRange[0] = scale;
    toUnitRange[5] = scale;
    // Only s and t address the 2D sphere map, so the third coordinate is flattened to 0.
    toUnitRange[10] = 0.0f;
    toUnitRange[12] = 0.5f;
    toUnitRange[13] = 0.5f;
    Matrix4x4f result;
    // The rotation is the right-hand factor and so applies first; the scale and offset then work
    // on the eye-space normal.
    MultiplyMatrices4x4_VFP(&toUnitRange, &rotation, &result);
    return result;
}
} // namespace

// --- Matrices ---------------------------------------------------------------------

void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    g_GL->MatrixMode(GL_MODELVIEW);
    g_GL->LoadMatrixf(matrix.GetPtr());
    // A new view discards the world matrix, so SetWorldMatrix has to follow SetViewMatrix for each
    // object. With world at identity, the view alone is the model-view matrix loaded above.
    m_State->worldMatrix = Matrix4x4f::identity;
    m_State->viewMatrix = matrix;
}

void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_State->worldMatrix = matrix;
    LoadModelViewMatrix();
}

void GfxDevice::LoadModelViewMatrix()
{
    // Relies on GL_MODELVIEW being the current matrix mode. The methods here that select another
    // mode switch back before they return, and a new one must do the same.
    Matrix4x4f modelView;
    MultiplyMatrices4x4_VFP(&m_State->viewMatrix, &m_State->worldMatrix, &modelView);
    g_GL->LoadMatrixf(modelView.GetPtr());
}

void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_State->projectionMatrix = matrix;
    g_GL->MatrixMode(GL_PROJECTION);
    g_GL->LoadMatrixf(matrix.GetPtr());
    // Restores the mode that LoadModelViewMatrix expects; otherwise the next world matrix would
    // overwrite the projection.
    g_GL->MatrixMode(GL_MODELVIEW);
}

Matrix4x4f GfxDevice::GetClipFromObject() const
{
    // Built anew from the three stored matrices on each call, so it follows any change to them. A
    // column vector passes through world, then view, then projection.
    Matrix4x4f modelView;
    MultiplyMatrices4x4_VFP(&m_State->viewMatrix, &m_State->worldMatrix, &modelView);
    Matrix4x4f clipFromObject;
    MultiplyMatrices4x4_VFP(&m_State->projectionMatrix, &modelView, &clipFromObject);
    return clipFromObject;
}

const Matrix4x4f& GfxDevice::GetViewMatrix() const
{
    return m_State->viewMatrix;
}

const Matrix4x4f& GfxDevice::GetWorldMatrix() const
{
    return m_State->worldMatrix;
}

const Matrix4x4f& GfxDevice::GetProjectionMatrix() const
{
    return m_State->projectionMatrix;
}

// --- Winding and normals -------------------------------------------------------

void GfxDevice::SetNormalizationBackface(int mode, bool backface)
{
    GfxDeviceState& state = *m_State;
    // The mode is compared with the cached one, so repeated calls cost no GL work. Each case sets
    // both switches, because the previous mode may have left either of them on.
    if (mode != state.normalization)
    {
        switch (mode)
        {
        case kNormalizationDisabled:
            g_GL->Disable(GL_NORMALIZE);
            g_GL->Disable(GL_RESCALE_NORMAL);
            break;
        case kNormalizationScale:
            g_GL->Disable(GL_NORMALIZE);
            // Rescaling multiplies normals by one factor taken from the model-view matrix, which
            // is enough for unit normals under uniform scale. GL_NORMALIZE, used for the remaining
            // modes, computes each normal's length and also copes with non-uniform scale.
            g_GL->Enable(GL_RESCALE_NORMAL);
            break;
        default:
            g_GL->Enable(GL_NORMALIZE);
            g_GL->Disable(GL_RESCALE_NORMAL);
            break;
        }
        state.normalization = mode;
    }
    if (backface != state.backface)
    {
        // Stored before the call because ApplyFrontFace takes no argument.
        state.backface = backface;
        ApplyFrontFace();
    }
}

// --- Lighting and material -----------------------------------------------------

void GfxDevice::SetLighting(bool on, bool separateSpecular, int colorMaterial)
{
    GfxDeviceState& state = *m_State;
    // Kept as an int to match the cached field, which is compared as a number.
    const int lighting = on ? 1 : 0;
    if (lighting != state.lighting)
    {
        if (on)
            g_GL->Enable(GL_LIGHTING);
        else
            g_GL->Disable(GL_LIGHTING);
        state.lighting = lighting;
    }
    if (colorMaterial == state.colorMaterial)
        return;
    if (colorMaterial != kColorMatDisabled && colorMaterial != kColorMatAmbientAndDiffuse)
        AssertString("Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!");
    if (colorMaterial != kColorMatDisabled)
    {
        // OpenGL ES has no call to choose the tracked colours: this switch makes ambient and
        // diffuse follow the vertex colour, whichever mode was asked for.
        g_GL->Enable(GL_COLOR_MATERIAL);
    }
    else
    {
        g_GL->Disable(GL_COLOR_MATERIAL);
        // GL took ambient and diffuse from vertex colours until now.
        InvalidateColor(state.matAmbient);
        // After the switch goes off, GL keeps the last tracked colour as its material. Dropping
        // both cached values makes the next SetMaterial send its own.
        InvalidateColor(state.matDiffuse);
    }
    state.colorMaterial = colorMaterial;
}

// Ambient, specular and emission are kept and sent with alpha 1.
void GfxDevice::SetMaterialColor(float cached[4], const ColorRGBAf& color, bool forceOpaque,
                                 unsigned int glName)
{
    if (!ColorDiffers(cached, color))
        return;
    StoreColor(cached, color);
    if (forceOpaque)
        cached[3] = 1.0f;
    // Sends the cached copy rather than the argument, so GL receives the forced alpha.
    g_GL->Materialfv(GL_FRONT_AND_BACK, glName, cached);
}

void GfxDevice::SetMaterial(const ColorRGBAf& ambient, const ColorRGBAf& diffuse, const ColorRGBAf& specular,
                            const ColorRGBAf& emission, float shininess)
{
    GfxDeviceState& state = *m_State;
    SetMaterialColor(state.matAmbient, ambient, true, GL_AMBIENT);
    SetMaterialColor(state.matDiffuse, diffuse, false, GL_DIFFUSE);
    SetMaterialColor(state.matSpecular, specular, true, GL_SPECULAR);
    SetMaterialColor(state.matEmissive, emission, true, GL_EMISSION);
    if (shininess != state.shininess)
    {
        state.shininess = shininess;
        // GL accepts exponents from 0 to 128, so the input is clamped to 0..1 and scaled: 0.5
        // gives 64. The cache holds the unclamped input, which is what the next call is compared
        // with.
        g_GL->Materialf(GL_FRONT_AND_BACK, GL_SHININESS, std::min(std::max(shininess, 0.0f), 1.0f) * 128.0f);
    }
    // With colour material on, GL overwrites the tracked colours from the
    // vertex colours, so the cache cannot vouch for them.
    if (state.colorMaterial == kColorMatEmission)
    {
        InvalidateColor(state.matEmissive);
    }
    else if (state.colorMaterial == kColorMatDisabled || state.colorMaterial == kColorMatAmbientAndDiffuse)
    {
        InvalidateColor(state.matAmbient);
        InvalidateColor(state.matDiffuse);
    }
}

void GfxDevice::SetAmbient(const ColorRGBAf& color)
{
    // This is the light model's global ambient, separate from the per-light ambient that SetLight
    // sets to zero.
    float* cached = m_State->ambientLight;
    if (!ColorDiffers(cached, color))
        return;
    StoreColor(cached, color);
    g_GL->LightModelfv(GL_LIGHT_MODEL_AMBIENT, cached);
}

void GfxDevice::SetLight(int index, const GfxLight& light)
{
    if (index < 0 || index >= kMaxSupportedVertexLights)
    {
        ErrorString(
            FormatString("Light index %d is out of range 0..%d", index, kMaxSupportedVertexLights - 1));
        return;
    }
    VertexLightStateGLES& cached = m_State->lights[index];
    const GLenum glLight = GL_LIGHT0 + index;
    // Tests for exactly 1 here and for exactly 0 in DisableLight, so any other cached value makes
    // both of them call GL.
    if (cached.enabled != 1)
    {
        g_GL->Enable(glLight);
        cached.enabled = 1;
    }

    // GL transforms the position and the spot direction by the model-view matrix current at this
    // call. They are therefore sent every time instead of cached, and the caller must have the
    // matching matrix loaded. A w of 0 marks a directional light.
    if (light.position[3] != 0.0f)
    {
        g_GL->Lightfv(glLight, GL_POSITION, light.position);
    }
    else
    {
        // GL's directional position points towards the light.
        const GLfloat towardsLight[4] = {-light.position[0], -light.position[1], -light.position[2], 0.0f};
        g_GL->Lightfv(glLight, GL_POSITION, towardsLight);
    }
    // A spotAngle of -1 means the light is not a spot, so it has no direction to send.
    if (light.spotAngle != -1.0f)
        g_GL->Lightfv(glLight, GL_SPOT_DIRECTION, light.spotDirection);

    static const GLfloat kNoAmbient[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    g_GL->Lightfv(glLight, GL_DIFFUSE, light.color);
    g_GL->Lightfv(glLight, GL_SPECULAR, light.color);
    g_GL->Lightfv(glLight, GL_AMBIENT, kNoAmbient);

    // With GL's default linear term of 0, the attenuation is 1 / (1 + quadAtten * d * d): a
    // quadAtten of 0.25 halves the light at distance 2.
    if (light.quadAtten != cached.attenQuad)
    {
        g_GL->Lightf(glLight, GL_CONSTANT_ATTENUATION, 1.0f);
        g_GL->Lightf(glLight, GL_QUADRATIC_ATTENUATION, light.quadAtten);
        cached.attenQuad = light.quadAtten;
    }
    if (light.spotAngle != cached.spotAngle)
    {
        if (light.spotAngle == -1.0f)
        {
            // 180 is GL's special cutoff for a light that shines in all directions; the spot
            // exponent then has no effect and can stay as it was.
            g_GL->Lightf(glLight, GL_SPOT_CUTOFF, 180.0f);
        }
        else
        {
            // GL measures the cutoff from the axis, so the full cone angle is halved. An angle of
            // 60 gives a cutoff of 30 and an exponent of 12. Wider cones get a softer falloff,
            // down to an exponent of 0 at 180, the widest angle for which both values stay within
            // GL's range.
            g_GL->Lightf(glLight, GL_SPOT_CUTOFF, light.spotAngle * 0.5f);
            g_GL->Lightf(glLight, GL_SPOT_EXPONENT, 18.0f - light.spotAngle * 0.1f);
        }
        cached.spotAngle = light.spotAngle;
    }
}

void GfxDevice::DisableLights(int firstIndex)
{
    // Bounded by both the device's light count and the size of the cached array. A firstIndex of 3
    // with 8 lights turns off 3 to 7, and a negative one starts at 0.
    const int lightCount = std::min<int>(g_GraphicsCaps.maxLights, kMaxSupportedVertexLights);
    for (int index = std::max(firstIndex, 0); index < lightCount; ++index)
        DisableLight(index);
}

void GfxDevice::DisableLight(int index)
{
    static const GLfloat kBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (index < 0 || index >= kMaxSupportedVertexLights)
        return;
    VertexLightStateGLES& cached = m_State->lights[index];
    // A light already off costs no GL call, so DisableLights can sweep the whole range cheaply.
    if (cached.enabled == 0)
        return;
    g_GL->Lightfv(GL_LIGHT0 + index, GL_DIFFUSE, kBlack);
    g_GL->Disable(GL_LIGHT0 + index);
    cached.enabled = 0;
}

void GfxDevice::SetColor(const ColorRGBAf& color)
{
    float* cached = m_State->color;
    if (ColorDiffers(cached, color))
    {
        g_GL->Color4f(color.r, color.g, color.b, color.a);
        StoreColor(cached, color);
    }
    // Runs even when the cached colour matches, since the immediate-mode colour is passed on
    // separately from GL's current colour.
    ImmediateColor(color.r, color.g, color.b, color.a);
}

// --- Fog ---------------------------------------------------------------------------

void GfxDevice::SetFog(const GfxFogParams& fog)
{
    // Mode "none" must not reach GL as linear fog.
    if (fog.mode <= kFogDisabled)
    {
        DisableFog();
        return;
    }
    // DisableFog resets m_FogMode, so turning fog back on always passes through here and enables
    // GL_FOG again, even with the same mode as before.
    if (fog.mode != m_FogMode)
    {
        // OpenGL ES 1.x has no integer glFogi. The fixed-point call takes the mode's enum value as
        // it is, without scaling it to 16.16.
        g_GL->Fogx(GL_FOG_MODE, static_cast<GLfixed>(FogModeToGL(fog.mode)));
        g_GL->Enable(GL_FOG);
        m_FogMode = fog.mode;
    }
    if (fog.start != m_FogStart)
    {
        g_GL->Fogf(GL_FOG_START, fog.start);
        m_FogStart = fog.start;
    }
    if (fog.end != m_FogEnd)
    {
        g_GL->Fogf(GL_FOG_END, fog.end);
        m_FogEnd = fog.end;
    }
    if (fog.density != m_FogDensity)
    {
        g_GL->Fogf(GL_FOG_DENSITY, fog.density);
        m_FogDensity = fog.density;
    }
    const ColorRGBAf color(fog.color[0], fog.color[1], fog.color[2], fog.color[3]);
    if (color != m_FogColor)
    {
        g_GL->Fogfv(GL_FOG_COLOR, fog.color);
        m_FogColor = color;
    }
}

void GfxDevice::DisableFog()
{
    if (m_FogMode == kFogDisabled)
        return;
    g_GL->Fogf(GL_FOG_DENSITY, 0.0f);
    g_GL->Disable(GL_FOG);
    m_FogMode = kFogDisabled;
    // Matches the zero just sent, so the next SetFog with a non-zero density sends it again.
    // Start, end and colour are unchanged in GL, and their cached values stay valid.
    m_FogDensity = 0.0f;
}

// --- Texture transforms ----------------------------------------------------------

void GfxDevice::SetTextureTransform(int unit, int dimension, int texGen, bool identity,
                                    const Matrix4x4f& matrix)
{
    if (!IsValidUnit(unit))
        return;
    TextureUnitStateGLES& unitState = m_State->textures[unit];
    // Only the cached state changes here; the matrix reaches GL in ApplyTextureMatrices at draw
    // time. identityLoaded is left alone because it records what GL holds, not what is wanted.
    unitState.texGen = texGen;
    unitState.texGenFromPositions = texGen == kTexGenObject || texGen == kTexGenEyeLinear;
    unitState.texGenFromNormals = texGen == kTexGenSphereMap;
    unitState.matrix = identity ? Matrix4x4f::identity : matrix;
    unitState.identityMatrix = identity;
    UpdateTexGenUnitBits(unit);
}

void GfxDevice::UpdateTexGenUnitBits(int unit)
{
    // Mirrors the unit's two flags into one bit per unit, so unit 2 owns bit 4 in both masks. Bits
    // are cleared as well as set, so changing the generation mode leaves no stale entry. The unit
    // is not checked here, so callers must pass a valid one.
    GfxDeviceState& state = *m_State;
    const TextureUnitStateGLES& unitState = state.textures[unit];
    const uint32_t bit = 1u << unit;
    state.texGenPositionUnits = unitState.texGenFromPositions ? (state.texGenPositionUnits | bit)
                                                              : (state.texGenPositionUnits & ~bit);
    state.texGenNormalUnits =
        unitState.texGenFromNormals ? (state.texGenNormalUnits | bit) : (state.texGenNormalUnits & ~bit);
}

void GfxDevice::ApplyTextureMatrices()
{
    GfxDeviceState& state = *m_State;
    // The matrix mode is switched at most once, and not at all when no unit needs a load.
    bool textureMatrixSelected = false;
    auto selectTextureMatrix = [&]
    {
        if (!textureMatrixSelected)
            g_GL->MatrixMode(GL_TEXTURE);
        textureMatrixSelected = true;
    };

    for (int unit = 0; unit < g_GraphicsCaps.maxTexUnits; ++unit)
    {
        TextureUnitStateGLES& unitState = state.textures[unit];
        if (!unitState.enabled)
            continue;
        // Matrix loads in GL_TEXTURE mode go to the active unit, so the unit must be selected
        // before anything is loaded.
        ActivateTextureUnit(unit);
        const int texGen = unitState.texGen;
        if (texGen == kTexGenSphereMap || texGen == kTexGenEyeLinear || texGen == kTexGenCubeReflect ||
            texGen == kTexGenCubeNormal)
        {
            // The matrix loaded below replaces whatever the unit held, so a later identity has to
            // be loaded again.
            unitState.identityLoaded = false;
            selectTextureMatrix();
            Matrix4x4f modelView;
            MultiplyMatrices4x4_VFP(&state.viewMatrix, &state.worldMatrix, &modelView);
            Matrix4x4f loaded;
            if (texGen == kTexGenEyeLinear)
            {
                // The coordinates are object-space positions: the model-view matrix takes them to
                // eye space before the unit's own matrix applies. These modes depend on the
                // current view and world, so they are rebuilt on every call.
                MultiplyMatrices4x4_VFP(&unitState.matrix, &modelView, &loaded);
            }
            else if (texGen == kTexGenSphereMap)
            {
                const Matrix4x4f sphereMap = SphereMapMatrix(modelView);
                MultiplyMatrices4x4_VFP(&unitState.matrix, &sphereMap, &loaded);
            }
            else
            {
                AssertString("TexGen cube modes are not supported by OpenGLES!");
                loaded = Matrix4x4f::identity;
            }
            g_GL->LoadMatrixf(loaded.GetPtr());
            continue;
        }
        // Mesh coordinates and object-linear generation use the unit's own
        // matrix; an identity already in GL is not loaded again.
        if (unitState.identityMatrix && unitState.identityLoaded)
            continue;
        selectTextureMatrix();
        if (unitState.identityMatrix)
            g_GL->LoadIdentity();
        else
            g_GL->LoadMatrixf(unitState.matrix.GetPtr());
        // Remembers whether GL now holds the identity. Other matrices are not compared and are
        // loaded again on each call.
        unitState.identityLoaded = unitState.identityMatrix;
    }
    // Puts back the mode that SetWorldMatrix relies on.
    if (textureMatrixSelected)
        g_GL->MatrixMode(GL_MODELVIEW);
}

bool GfxDevice::UnitTexGenFromNormals(int unit) const
{
    // The range check comes first and short-circuits, so an invalid unit gives false without
    // indexing the array.
    return IsValidUnit(unit) && m_State->textures[unit].enabled &&
           m_State->textures[unit].texGen == kTexGenSphereMap;
}

bool GfxDevice::UnitTexGenFromPositions(int unit) const
{
    if (!IsValidUnit(unit) || !m_State->textures[unit].enabled)
        return false;
    const int texGen = m_State->textures[unit].texGen;
    return texGen == kTexGenObject || texGen == kTexGenEyeLinear;
}

bool GfxDevice::AnyTexGenFromPositions() const
{
    // Reads the mask that UpdateTexGenUnitBits maintains, which avoids a loop over the units.
    return m_State->texGenPositionUnits != 0;
}

bool GfxDevice::AnyTexGenFromNormals() const
{
    return m_State->texGenNormalUnits != 0;
}
