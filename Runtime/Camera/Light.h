#pragma once
// Light: the component that lights the scene through the fixed-function
// device. An enabled light on an active game object holds an entry in the
// LightList of the scene's RenderSettings; per drawn object the light
// selection picks the lights that reach it and each picked light becomes one
// device light through its VertexLightParams record. Shadows and cookies are
// stored, validated and weigh in the selection, but this vertex-lit path
// never draws them. A light keeps its halo and lens flare in step through
// hooks that do nothing while no halo or flare manager is installed.
// Main thread only.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include <functional>
#include <queue>
#include <vector>

class Texture;

// The lens flare asset a light names (Flare.h); the flare hooks decide
// whether it resolves.
class Flare;

enum LightType
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
};

enum LightRenderMode
{
    kLightRenderAuto = 0,
    kLightRenderImportant = 1,
    kLightRenderNotImportant = 2,
};

struct ShadowSettings
{
    int m_Type = 0; // 0: no shadows
    int m_Resolution = -1;
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_Softness = 4.0f;
    float m_SoftnessFade = 1.0f;

    static const char* GetTypeString() { return "ShadowSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// What a light hands to the device for one light slot.
struct VertexLightParams
{
    float position[4];
    float spotDirection[4];
    float color[4]; // already times the intensity
    float range;
    float quadAtten;
    float spotAngle; // degrees; -1: not a spot light
    int type;
};

// The halo and flare managers, filled when they exist. Handles: halos 0 =
// none, flares -1 = none.
struct LightEffectHooks
{
    int (*addHalo)() = nullptr;
    void (*updateHalo)(int handle, const Vector3f& position, const ColorRGBA32& color, float size,
                       UInt32 layerMask) = nullptr;
    void (*deleteHalo)(int handle) = nullptr;
    // Only while a flare asset can be resolved.
    bool (*flareResolves)(int flareInstanceID) = nullptr;
    int (*addFlare)() = nullptr;
    void (*updateFlare)(int handle, int flareInstanceID, const Vector3f& position, bool infinite,
                        float brightness, const ColorRGBAf& color, UInt32 layerMask, UInt32 ignoreLayers) = nullptr;
    void (*deleteFlare)(int handle) = nullptr;
};
LightEffectHooks& GetLightEffectHooks();

class Light : public Behaviour
{
    DECLARE_OBJECT_CLASS(Light, Behaviour)
    DECLARE_OBJECT_SERIALIZE()

public:
    Light(BaseAllocator* allocator, ObjectCreationMode mode);

    // The transform-changed message handler.
    static void InitializeClass();

    // ---- Object and behaviour slots ----------------------------------------------------

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Drops cookies of the wrong kind (a non-square spot cookie with an
    // error) and clamps the ranges.
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- Queries --------------------------------------------------------------------------

    // 1 / (1 + 25 s / range^2) for a squared distance s.
    float GetAttenuation(float sqrDistance) const { return 1.0f / (1.0f + GetQuadraticAttenuation() * sqrDistance); }
    float GetQuadraticAttenuation() const { return 25.0f / (m_Range * m_Range); }
    // m_Lightmapping once baked, else 0 (lights everything dynamically).
    int GetActualLightmapping() const { return m_ActuallyLightmapped ? m_Lightmapping : 0; }
    bool HasEffect() const;

    int GetType() const { return m_Type; }
    void SetType(int type);
    const ColorRGBAf& GetColor() const { return m_Color; }
    // The script setter: invalidates the device record and refreshes halo and flare.
    void SetColor(const ColorRGBAf& color);
    float GetIntensity() const { return m_Intensity; }
    void SetIntensity(float intensity);
    float GetRange() const { return m_Range; }
    void SetRange(float range);
    float GetSpotAngle() const { return m_SpotAngle; }
    void SetSpotAngle(float angle);
    float GetSpotCotangent() const { return m_SpotCotangent; }
    float GetCookieSize() const { return m_CookieSize; }
    PPtr<Texture> GetCookie() const { return m_Cookie; }
    void SetCookie(PPtr<Texture> cookie) { m_Cookie = cookie; }
    bool GetDrawHalo() const { return m_DrawHalo; }
    void SetDrawHalo(bool draw);
    bool GetActuallyLightmapped() const { return m_ActuallyLightmapped; }
    void SetActuallyLightmapped(bool baked) { m_ActuallyLightmapped = baked; }
    int GetLightmapping() const { return m_Lightmapping; }
    void SetLightmapping(int mode) { m_Lightmapping = mode; }
    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    UInt32 GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(UInt32 mask) { m_CullingMask.m_Bits = mask; }
    const ShadowSettings& GetShadows() const { return m_Shadows; }
    ShadowSettings& GetShadowsForEdit() { return m_Shadows; }
    int GetFlareInstanceID() const { return m_Flare.GetInstanceID(); }

    // ---- Cached state for the selection ---------------------------------------------------

    const Matrix4x4f& GetWorldToLightMatrix() const { return m_WorldToLocal; }
    const Vector3f& GetWorldPosition() const { return m_WorldPosition; }
    int GetListIndex() const { return m_ListIndex; }
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }

    // ---- Device record --------------------------------------------------------------------

    // Rebuilds the record when stale and sends it to the device slot.
    void ApplyToDevice(int slot);
    void BuildVertexLightParams(VertexLightParams& params) const;
    const VertexLightParams& GetVertexLightParams() const { return m_Params; }
    bool IsVertexLightParamsValid() const { return m_ParamsValid; }

    // ---- Derived state ----------------------------------------------------------------------

    void RefreshDerivedState();
    void UpdateSpotCotangent();
    void UpdateHalo();
    void UpdateFlare();
    // The handler of "OnTransformChanged".
    void TransformChanged(int changeMask);

protected:
    ~Light() override;

private:
    void CacheTransform();
    bool IsLive() const;

    int m_Type;
    ColorRGBAf m_Color;
    float m_Intensity;
    float m_Range;
    float m_SpotAngle;
    float m_CookieSize;
    ShadowSettings m_Shadows;
    PPtr<Texture> m_Cookie;
    bool m_DrawHalo;
    bool m_ActuallyLightmapped;
    PPtr<Flare> m_Flare;
    int m_RenderMode;
    BitField m_CullingMask;
    int m_Lightmapping;

    Matrix4x4f m_WorldToLocal;
    Vector3f m_WorldPosition;
    float m_SpotCotangent;
    int m_ListIndex;
    int m_HaloHandle;
    int m_FlareHandle;
    VertexLightParams m_Params;
    bool m_ParamsValid;
};

// The lights that are switched on, by stable index: a light keeps its entry
// while registered; freed entries become holes that the next Add fills.
class LightList
{
public:
    struct Entry
    {
        AABB box;
        Light* light;
    };

    LightList() = default;
    LightList(const LightList&) = delete;
    LightList& operator=(const LightList&) = delete;

    int Add(Light& light);
    void Remove(int index);
    void UpdateEntry(Light& light, int index);

    int GetCount() const { return static_cast<int>(m_Entries.size()); }
    const Entry& GetEntry(int index) const { return m_Entries[index]; }
    const Entry* begin() const { return m_Entries.data(); }
    const Entry* end() const { return m_Entries.data() + m_Entries.size(); }

private:
    static Entry MakeEntry(Light& light);

    std::vector<Entry> m_Entries;
    // Slots freed by Remove, lowest first; one filled again by UpdateEntry
    // stays listed until Add passes over it.
    std::priority_queue<int, std::vector<int>, std::greater<int>> m_FreeSlots;
};

// The one light list, which RenderSettings hands out. It lives for the
// process rather than with the scene's settings object, so a light that
// registers before the level's settings load (or while none exist) keeps a
// valid index.
LightList& GetLightList();
