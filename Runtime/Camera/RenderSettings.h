#pragma once
// RenderSettings: the scene's look. Fog and the halo texture reach the
// device and the global property sheet when the settings load; the ambient
// colour is sent for every pass the vertex-lit loop executes; cameras that
// clear with the skybox get their material here. It hands out the light
// list (Light.h). Its class start-up makes the built-in textures.
//
// Skybox: the component that gives one camera its own skybox material. It is
// built but never registered, so no data can create one.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/Material.h"

#include <string>

class LightList;
class Texture2D;

constexpr int ClassID_Skybox = 45;

class RenderSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE()

public:
    RenderSettings(BaseAllocator* allocator, ObjectCreationMode mode);

    // Makes the built-in textures and binds them to their names.
    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Fog density and halo strength into [0, 1].
    void CheckConsistency() override;
    // Every default but the references.
    void Reset() override;

    // The device's ambient: the ambient colour times 0.5.
    void SetupAmbient() const;
    // 1 - e^-(density x distance)^2 whatever the mode; 0 with fog off.
    float GetFogAmount(float distance) const;
    // "m_FogMode" with fog on, else 0.
    int GetSceneFogMode() const { return m_Fog ? m_FogMode : kFogDisabled; }

    bool GetFog() const { return m_Fog; }
    void SetFog(bool fog) { m_Fog = fog; }
    int GetFogMode() const { return m_FogMode; }
    void SetFogMode(int mode) { m_FogMode = mode; }
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    void SetFogColor(const ColorRGBAf& color) { m_FogColor = color; }
    float GetFogDensity() const { return m_FogDensity; }
    void SetFogDensity(float density) { m_FogDensity = density; }
    float GetLinearFogStart() const { return m_LinearFogStart; }
    void SetLinearFogStart(float start) { m_LinearFogStart = start; }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    void SetLinearFogEnd(float end) { m_LinearFogEnd = end; }
    const ColorRGBAf& GetAmbientLight() const { return m_AmbientLight; }
    void SetAmbientLight(const ColorRGBAf& color) { m_AmbientLight = color; }
    PPtr<Material> GetSkyboxMaterial() const { return m_SkyboxMaterial; }
    void SetSkyboxMaterial(PPtr<Material> material) { m_SkyboxMaterial = material; }
    float GetHaloStrength() const { return m_HaloStrength; }
    void SetHaloStrength(float strength) { m_HaloStrength = strength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    void SetFlareStrength(float strength) { m_FlareStrength = strength; }
    PPtr<Texture2D> GetHaloTexture() const { return m_HaloTexture; }
    void SetHaloTexture(PPtr<Texture2D> texture) { m_HaloTexture = texture; }

    LightList& GetLightList();

    // The built-in Texture2D resource of that name, or null.
    static Texture2D* GetBuiltinTexture(const std::string& name);

private:
    bool m_Fog;
    ColorRGBAf m_FogColor;
    int m_FogMode;
    float m_FogDensity;
    float m_LinearFogStart;
    float m_LinearFogEnd;
    ColorRGBAf m_AmbientLight;
    PPtr<Material> m_SkyboxMaterial;
    float m_HaloStrength;
    float m_FlareStrength;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Texture2D> m_SpotCookie;
};

// The loaded level's render settings (manager 18), or null.
RenderSettings* GetRenderSettingsPtr();
// The strengths lights read; the defaults without render settings.
float GetRenderSettingsHaloStrength();
float GetRenderSettingsFlareStrength();

class Skybox : public Behaviour
{
    DECLARE_OBJECT_CLASS(Skybox, Behaviour)
    DECLARE_OBJECT_SERIALIZE()

public:
    Skybox(BaseAllocator* allocator, ObjectCreationMode mode);

    void AddToManager() override {}
    void RemoveFromManager() override {}

    PPtr<Material> GetCustomSkybox() const { return m_CustomSkybox; }
    void SetCustomSkybox(PPtr<Material> material) { m_CustomSkybox = material; }

protected:
    ~Skybox() override = default;

private:
    PPtr<Material> m_CustomSkybox;
};

// The camera's game object's enabled Skybox with a material, else the render
// settings' material, else null.
Material* GetSkyboxMaterial(GameObject* cameraObject);

// What the skybox needs of a camera.
struct SkyboxCamera
{
    Vector3f position;
    float nearClip;
    float farClip;
    float fieldOfView; // degrees
    float aspect;
    bool orthographic;
};

// Draws the skybox around the camera: six quads, one per pass, when the
// shader's first subshader has six passes, else the far face with pass 0.
// Nothing without a material; the device matrices are restored.
void RenderSkybox(Material* material, const SkyboxCamera& camera);
