/*
 * Takes a scene's stored look to the places that use it, and draws the sky. Loading the settings
 * runs AwakeFromLoad, which copies the fog values into the built-in shader vectors and the halo
 * texture into the global property sheet, then has existing lights rebuild their halos and flares.
 * The free strength getters give lights a value even when no settings object exists. For the sky,
 * GetSkyboxMaterial picks a material and RenderSkybox replaces the device matrices, then sends one
 * or six quads through DrawSkyboxFace.
 */
#include "Runtime/Camera/RenderSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/DeviceMVPMatricesState.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/TexEnv.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{

const TransferMetaFlags kSettingsFlag = 0x800;
// Shared by the constructor, Reset and the free getters, so lights see the same strengths from
// untouched settings as from none at all.
const float kDefaultHaloStrength = 0.5f;
const float kDefaultFlareStrength = 1.0f;

// Copied byte for byte into the vertex chunk, so the field order must match the channels
// DrawSkyboxFace asks for: three floats of position, then two of UV.
struct SkyVertex
{
    float x, y, z, u, v;
};

// Four vertices per cube face; the last row is the far face alone.
const SkyVertex kSkyboxFaces[7][4] = {
    {{-1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {1, -1, 1, 1, 0}, {-1, -1, 1, 0, 0}},
    {{1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}},
    {{1, 1, 1, 0, 1}, {1, 1, -1, 1, 1}, {1, -1, -1, 1, 0}, {1, -1, 1, 0, 0}},
    {{-1, 1, -1, 0, 1}, {-1, 1, 1, 1, 1}, {-1, -1, 1, 1, 0}, {-1, -1, -1, 0, 0}},
    {{-1, 1, -1, 0, 1}, {1, 1, -1, 1, 1}, {1, 1, 1, 1, 0}, {-1, 1, 1, 0, 0}},
    {{-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1}, {1, -1, -1, 1, 0}, {-1, -1, -1, 0, 0}},
    {{1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}},
};
// Row 6 repeats row 1, the z = -1 face, which lies straight ahead of a view looking down negative
// z.
const int kSkyboxSingleFace = 6;

// The chunk is filled and released with its four vertices before the pass is set, and drawn last.
// When no chunk is given, or the pass yields no channels, the face is left out.
void DrawSkyboxFace(Material& material, Shader* shader, int face, int pass)
{
    DynamicVBO& vbo = g_GfxDevice->GetDynamicVBO();
    void* vertices = nullptr;
    if (!vbo.GetChunk(kVertexChannelMaskVertex | (1u << kVertexChannelUV), 4, 0, DynamicVBO::kDrawQuads, &vertices,
                      nullptr))
        return;
    std::memcpy(vertices, kSkyboxFaces[face], sizeof(kSkyboxFaces[face]));
    vbo.ReleaseChunk(4, 0);
    const ChannelAssigns* channels = material.SetPassWithShader(pass, shader, 0);
    if (channels != nullptr)
        vbo.DrawChunk(*channels, 2);
}

// Looks the row up by name on each call; an unknown name leaves the built-in parameters untouched.
void SetBuiltinVector(const char* name, float x, float y, float z, float w)
{
    int row = -1;
    if (!FindBuiltinVectorName(name, &row))
        return;
    float* vector = GetShaderKitBuiltinParams().vectors[row];
    vector[0] = x;
    vector[1] = y;
    vector[2] = z;
    vector[3] = w;
}

} // namespace

RenderSettings* GetRenderSettingsPtr()
{
    return dynamic_pptr_cast<RenderSettings>(GetManagerPtrFromContext(ManagerContext::kRenderSettings));
}

float GetRenderSettingsHaloStrength()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetHaloStrength() : kDefaultHaloStrength;
}

float GetRenderSettingsFlareStrength()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetFlareStrength() : kDefaultFlareStrength;
}

// ---- Life cycle and stored form -------------------------------------------------------------

RenderSettings::RenderSettings(BaseAllocator* allocator, ObjectCreationMode mode)
    : LevelGameManager(allocator, mode), m_Fog(false), m_FogColor(0.5f, 0.5f, 0.5f, 1.0f), m_FogMode(kFogExp2),
      m_FogDensity(0.01f), m_LinearFogStart(0.0f), m_LinearFogEnd(300.0f), m_AmbientLight(0.2f, 0.2f, 0.2f, 1.0f),
      m_HaloStrength(kDefaultHaloStrength), m_FlareStrength(kDefaultFlareStrength)
{
}

void RenderSettings::InitializeClass()
{
    InitializeBuiltinTextures();
}

template <class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Fog, "m_Fog", kSettingsFlag);
    // Pads after the single bool so the colour that follows starts aligned.
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", kSettingsFlag);
    transfer.Transfer(m_FogMode, "m_FogMode", kSettingsFlag);
    transfer.Transfer(m_FogDensity, "m_FogDensity", kSettingsFlag);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", kSettingsFlag);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", kSettingsFlag);
    transfer.Transfer(m_AmbientLight, "m_AmbientLight", kSettingsFlag);
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", kSettingsFlag);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
}

IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)

void RenderSettings::Reset()
{
    Super::Reset();
    // These repeat the constructor's values, so a changed default has to be changed in both
    // places.
    m_Fog = false;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_FogMode = kFogExp2;
    m_FogDensity = 0.01f;
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_AmbientLight = ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    m_HaloStrength = kDefaultHaloStrength;
    m_FlareStrength = kDefaultFlareStrength;
}

// A density of 1.5 becomes 1 and one of -0.2 becomes 0. Flare strength and the linear fog
// distances are left as stored.
void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_FogDensity = std::max(0.0f, std::min(m_FogDensity, 1.0f));
    m_HaloStrength = std::max(0.0f, std::min(m_HaloStrength, 1.0f));
}

// The setters only store their value, so a change made through them does not reach the shader
// vectors by itself; this is the step that copies it there.
void RenderSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The fog scalars fill all four components, so a shader reads the same number from whichever
    // one it uses.
    SetBuiltinVector("kestrom_FogStart", m_LinearFogStart, m_LinearFogStart, m_LinearFogStart, m_LinearFogStart);
    SetBuiltinVector("kestrom_FogEnd", m_LinearFogEnd, m_LinearFogEnd, m_LinearFogEnd, m_LinearFogEnd);
    SetBuiltinVector("kestrom_FogDensity", m_FogDensity, m_FogDensity, m_FogDensity, m_FogDensity);
    SetBuiltinVector("kestrom_FogColor", m_FogColor.r, m_FogColor.g, m_FogColor.b, m_FogColor.a);
    // Goes through GetSceneFogMode, not m_FogMode: with the default settings the stored mode is
    // kFogExp2, but fog is off, so kFogDisabled is sent.
    ShaderKit::SetGlobalFogMode(GetSceneFogMode());

    Texture2D* halo = m_HaloTexture.Resolve();
    if (halo == nullptr)
        halo = GetHaloFalloffTexture();
    if (ShaderKit::g_GlobalProperties != nullptr)
    {
        FastPropertyName haloFalloff;
        haloFalloff.Init("_HaloFalloff");
        ShaderKit::g_GlobalProperties->SetTexture(haloFalloff, halo);
    }

    if (g_GfxDevice != nullptr)
        g_GfxDevice->DisableLights(0);

    // A wake flagged as a main-thread load stops here. Other wakes go on to refresh the existing
    // lights, whose halos and flares depend on the strengths held here.
    if ((mode & kAwakeFromMainThreadLoad) != 0)
        return;
    std::vector<Object*> lights;
    Object::FindObjectsOfType(ClassID(Light), &lights);
    for (Object* object : lights)
    {
        Light& light = static_cast<Light&>(*object);
        light.UpdateHalo();
        light.UpdateFlare();
    }
}

// ---- Operations ---------------------------------------------------------------------------------

void RenderSettings::SetupAmbient() const
{
    if (g_GfxDevice == nullptr)
        return;
    // The default ambient of 0.2 goes out as 0.1; alpha is halved as well.
    g_GfxDevice->SetAmbient(ColorRGBAf(m_AmbientLight.r * 0.5f, m_AmbientLight.g * 0.5f, m_AmbientLight.b * 0.5f,
                                       m_AmbientLight.a * 0.5f));
}

// With density 0.01, a distance of 100 gives a scaled value of 1 and a fog amount of 1 - 1/e,
// about 0.63. The linear start and end play no part.
float RenderSettings::GetFogAmount(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    const float scaled = m_FogDensity * distance;
    return 1.0f - std::exp(-(scaled * scaled));
}

Texture2D* RenderSettings::GetBuiltinTexture(const std::string& name)
{
    return GetBuiltinResource<Texture2D>(name);
}

LightList& RenderSettings::GetLightList()
{
    // The leading :: picks the free function; without it the method would call itself.
    return ::GetLightList();
}

// ---- Skybox ----------------------------------------------------------------------------------------

Skybox::Skybox(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}

template <class TransferFunction>
void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox", kSettingsFlag);
}

IMPLEMENT_OBJECT_SERIALIZE(Skybox)

Material* GetSkyboxMaterial(GameObject* cameraObject)
{
    if (cameraObject != nullptr)
    {
        Skybox* skybox = cameraObject->QueryComponent<Skybox>();
        if (skybox != nullptr && skybox->GetEnabled())
        {
            // An enabled component whose material does not resolve falls through to the scene's
            // material.
            if (Material* material = skybox->GetCustomSkybox().Resolve())
                return material;
        }
    }
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetSkyboxMaterial().Resolve() : nullptr;
}

void RenderSkybox(Material* material, const SkyboxCamera& camera)
{
    if (material == nullptr || g_GfxDevice == nullptr)
        return;
    Shader* shader = material->GetShader();
    if (shader == nullptr)
        shader = Shader::GetDefault();
    // Checked before any matrix is changed, since the subshader's pass count decides below how the
    // sky is drawn.
    ShaderKit::IntShader* kitShader = shader != nullptr ? shader->GetShaderKitShader() : nullptr;
    if (kitShader == nullptr || kitShader->GetSubShaderCount() == 0)
        return;
    // Restores the matrices when it leaves scope, which covers the early return after six faces
    // too.
    DeviceMVPMatricesState savedMatrices;

    // With clip planes of 0.3 and 1000, the near plane becomes 0.003 and the cube reaches out to
    // 10000, far past the far plane. The depth terms set below keep it from being clipped.
    const float nearPlane = camera.nearClip * 0.01f;
    const float scale = camera.farClip * 10.0f;
    Matrix4x4f projection;
    if (camera.orthographic)
        projection.SetIdentity();
    else
        projection.SetPerspective(camera.fieldOfView, camera.aspect, nearPlane, camera.farClip);
    // Every point lands at infinite distance just inside the far plane.
    projection[10] = -0.999999f;
    // Clip w becomes the distance ahead, so depth divides out to almost 1: at z = -10000 with a
    // near plane of 0.003, z is about 9999.984 and w is 10000. The orthographic case starts from
    // identity and gets the perspective divide from this same term.
    projection[11] = -1.0f;
    projection[14] = nearPlane * -1.999999f;

    Matrix4x4f world;
    world.SetScale(Vector3f(scale, scale, scale));
    // Centres the cube on the camera, so moving the camera never brings a face closer.
    world[12] = camera.position.x;
    world[13] = camera.position.y;
    world[14] = camera.position.z;
    g_GfxDevice->SetWorldMatrix(world);
    g_GfxDevice->SetProjectionMatrix(projection);

    // Face and pass share an index here, so the order of the shader's passes must follow the rows
    // of kSkyboxFaces.
    if (kitShader->GetSubShader(0).GetPassCount() == 6)
    {
        for (int face = 0; face < 6; ++face)
            DrawSkyboxFace(*material, shader, face, face);
        return;
    }
    // The single quad ignores the camera's rotation and position: the view is identity and the
    // world matrix is built again from the scale alone, so the face stays straight ahead.
    Matrix4x4f identity;
    identity.SetIdentity();
    g_GfxDevice->SetViewMatrix(identity);
    world.SetScale(Vector3f(scale, scale, scale));
    g_GfxDevice->SetWorldMatrix(world);
    DrawSkyboxFace(*material, shader, kSkyboxSingleFace, 0);
}
