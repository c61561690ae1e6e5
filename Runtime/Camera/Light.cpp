/*
 * Holds the state of a light and passes it on to the three places that use it: the light list, the
 * graphics device, and the halo and flare systems behind the effect hooks. Most setters store the
 * value, mark the cached device record stale and refresh the derived state; those that change the
 * light's bounds also rewrite its list entry. The device record is rebuilt only when ApplyToDevice
 * next needs it. Joining the manager caches the transform before the list entry is made, and
 * leaving gives back the list slot and both effect handles. The list keeps raw pointers in slots
 * that do not move, so a light can hold on to its index.
 */
#include "Runtime/Camera/Light.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

// Sections: shadow settings - life cycle and stored form - queries and
// setters - device record - derived state - light list.

namespace
{

// Big enough to stand for the unlimited reach of a directional light in a list of finite boxes.
const float kDirectionalLightExtent = 1e6f;
const int kCubemapClassID = 89;
// Flares ignore the "Ignore Raycast" and "TransparentFX" layers.
const UInt32 kFlareIgnoreLayers = 6;

float Clamp(float value, float low, float high)
{
    return std::max(low, std::min(value, high));
}

} // namespace

LightEffectHooks& GetLightEffectHooks()
{
    // Created on first call, so hooks can be installed at any point of the start-up. Callers test
    // each pointer before use and work without the effects.
    static LightEffectHooks s_Hooks;
    return s_Hooks;
}

// ---- Shadow settings ------------------------------------------------------------------

template <class TransferFunction>
void ShadowSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Type, "m_Type", 0x800);
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_Strength, "m_Strength");
    transfer.Transfer(m_Bias, "m_Bias");
    transfer.Transfer(m_Softness, "m_Softness");
    transfer.Transfer(m_SoftnessFade, "m_SoftnessFade");
}

// ---- Life cycle and stored form -----------------------------------------------------------

Light::Light(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_Type(kLightPoint), m_Color(1.0f, 1.0f, 1.0f, 1.0f), m_Intensity(1.0f),
      m_Range(10.0f), m_SpotAngle(30.0f), m_CookieSize(10.0f), m_DrawHalo(false), m_ActuallyLightmapped(false),
      m_RenderMode(kLightRenderAuto), m_CullingMask(~0u), m_Lightmapping(1), m_WorldPosition(0.0f, 0.0f, 0.0f),
      m_SpotCotangent(0.0f), m_ListIndex(-1), m_HaloHandle(0), m_FlareHandle(-1), m_Params(), m_ParamsValid(false)
{
    m_WorldToLocal.SetIdentity();
    UpdateSpotCotangent();
}

Light::~Light()
{
    // The list holds a plain pointer to this light, so a slot still held here must be freed before
    // the memory goes.
    if (m_ListIndex != -1)
        GetLightList().Remove(m_ListIndex);
}

void Light::InitializeClass()
{
    REGISTER_MESSAGE(Light, kOnTransformChanged, TransformChanged, int, kMessageDataInt);
}

template <class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Type, "m_Type", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", 0x800);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", 0x800);
    transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", 0x800);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped");
    // Pads the stream after the two bools, so that the fields that follow start aligned. Adding or
    // moving a field around here changes the stored layout.
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
}

IMPLEMENT_OBJECT_SERIALIZE(Light)

void Light::Reset()
{
    Super::Reset();
    m_Type = kLightPoint;
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    m_Shadows = ShadowSettings();
    m_DrawHalo = false;
    m_ActuallyLightmapped = false;
    m_RenderMode = kLightRenderAuto;
    m_CullingMask = BitField(~0u);
    m_Lightmapping = 1;
    UpdateSpotCotangent();
}

void Light::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Covers a light already in the list whose fields were loaded again: its type or range may
    // differ, so the entry has to be rebuilt. The transform is cached first because the entry's
    // box is centred on the light's position. A light not yet listed gets all this from
    // AddToManager.
    if ((mode & kAwakeFromMainThreadLoad) == 0 && IsLive() && m_ListIndex != -1)
    {
        CacheTransform();
        GetLightList().UpdateEntry(*this, m_ListIndex);
        UpdateHalo();
        UpdateFlare();
    }
    // Any stored field may have changed, so the device record is rebuilt at its next use, whatever
    // the load mode.
    m_ParamsValid = false;
    RefreshDerivedState();
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    if (Texture* cookie = m_Cookie.Resolve())
    {
        const bool isCube = cookie->GetClassIDVirtual() == kCubemapClassID;
        // Point lights need a cube map and all other types need a texture that is not one; a
        // mismatch drops the cookie. A cookie that does not resolve is left as it is.
        if ((m_Type == kLightPoint) != isCube)
            m_Cookie = PPtr<Texture>();
        else if (m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            ErrorStringObject("Spotlight cookies must be square (width and height must be equal)", this);
            m_Cookie = PPtr<Texture>();
        }
    }
    m_Range = std::max(m_Range, 0.0f);
    // Keeps the half angle within 0.5 to 89.5 degrees, where the cotangent is finite and positive,
    // from about 114.6 down to 0.0087.
    m_SpotAngle = std::max(std::min(m_SpotAngle, 179.0f), 1.0f);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    m_Shadows.m_Bias = Clamp(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_Softness = Clamp(m_Shadows.m_Softness, 1.0f, 8.0f);
    m_Shadows.m_SoftnessFade = Clamp(m_Shadows.m_SoftnessFade, 0.1f, 5.0f);
}

void Light::AddToManager()
{
    // The order matters: Add builds the entry's box from the light's position, so a stale one
    // would place the box wrongly.
    CacheTransform();
    m_ListIndex = GetLightList().Add(*this);
    UpdateHalo();
    UpdateFlare();
}

void Light::RemoveFromManager()
{
    if (m_ListIndex != -1)
    {
        GetLightList().Remove(m_ListIndex);
        m_ListIndex = -1;
    }
    // Each handle is reset even when its hook is missing, so that nothing is released twice and a
    // later enable starts afresh. Note the two different values for none: 0 for a halo, -1 for a
    // flare.
    LightEffectHooks& hooks = GetLightEffectHooks();
    if (m_HaloHandle != 0)
    {
        if (hooks.deleteHalo != nullptr)
            hooks.deleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        if (hooks.deleteFlare != nullptr)
            hooks.deleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

void Light::TransformChanged(int)
{
    // A light outside the manager has no entry or effects to move, and AddToManager caches the
    // transform when it joins.
    if (IsAddedToManager())
    {
        CacheTransform();
        if (m_ListIndex != -1)
            GetLightList().UpdateEntry(*this, m_ListIndex);
        RefreshDerivedState();
    }
    // Done for every light, added or not, because the record contains the position and direction.
    m_ParamsValid = false;
}

void Light::CacheTransform()
{
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    // Without a transform the last cached matrix and position stay in use.
    if (transform == nullptr)
        return;
    m_WorldToLocal = transform->GetWorldToLocalMatrixNoScale();
    m_WorldPosition = transform->GetPosition();
}

bool Light::IsLive() const
{
    return GetEnabled() && IsActive();
}

// ---- Queries and setters ------------------------------------------------------------------

bool Light::HasEffect() const
{
    // A spot needs both reach and a cone, and its range limit is far coarser than a point light's:
    // a range of 0.0005 rules out a spot but not a point light. Other types have no range to test.
    if (m_Type == kLightSpot)
        return m_Range >= 0.001f && m_SpotAngle >= 0.001f;
    if (m_Type == kLightPoint)
        return m_Range >= 1e-8f;
    return true;
}

void Light::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    m_ParamsValid = false;
    // The list entry needs no update here: its box depends on type, position and range, not on
    // colour.
    RefreshDerivedState();
}

void Light::SetType(int type)
{
    m_Type = type;
    m_ParamsValid = false;
    // A directional light has a box of its own kind, so changing to or from that type changes the
    // entry.
    if (m_ListIndex != -1)
        GetLightList().UpdateEntry(*this, m_ListIndex);
    RefreshDerivedState();
}

void Light::SetIntensity(float intensity)
{
    m_Intensity = intensity;
    m_ParamsValid = false;
    RefreshDerivedState();
}

void Light::SetRange(float range)
{
    m_Range = range;
    m_ParamsValid = false;
    // The range is the half size of the entry's box, so the entry must follow it.
    if (m_ListIndex != -1)
        GetLightList().UpdateEntry(*this, m_ListIndex);
    RefreshDerivedState();
}

void Light::SetSpotAngle(float angle)
{
    m_SpotAngle = angle;
    m_ParamsValid = false;
    // Also recomputes the cotangent, which is derived from this angle.
    RefreshDerivedState();
}

void Light::SetDrawHalo(bool draw)
{
    m_DrawHalo = draw;
    // The device record knows nothing of halos, so it stays valid.
    UpdateHalo();
}

// ---- Device record ------------------------------------------------------------------------

void Light::BuildVertexLightParams(VertexLightParams& params) const
{
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    // The transform is read afresh and the cached position is only the fallback, so the record
    // does not depend on CacheTransform having run.
    const Vector3f position = transform != nullptr ? transform->GetPosition() : m_WorldPosition;
    const Vector3f forward =
        transform != nullptr ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : Vector3f(0.0f, 0.0f, 1.0f);
    params.type = m_Type;
    switch (m_Type)
    {
    case kLightPoint:
    case kLightSpot:
        params.position[0] = position.x;
        params.position[1] = position.y;
        params.position[2] = position.z;
        // The fourth component tells the kinds apart: 1 for a place in space, 0 for the direction
        // a directional light stores in the same array.
        params.position[3] = 1.0f;
        params.quadAtten = GetQuadraticAttenuation();
        if (m_Type == kLightSpot)
        {
            params.spotDirection[0] = forward.x;
            params.spotDirection[1] = forward.y;
            params.spotDirection[2] = forward.z;
            params.spotDirection[3] = 0.0f;
            params.spotAngle = m_SpotAngle;
        }
        else
        {
            // Lights without a cone get a fixed direction and an angle of -1, which lies outside
            // the 1 to 179 degrees that CheckConsistency allows a spot.
            params.spotDirection[0] = 1.0f;
            params.spotDirection[1] = params.spotDirection[2] = params.spotDirection[3] = 0.0f;
            params.spotAngle = -1.0f;
        }
        break;
    case kLightDirectional:
        params.position[0] = forward.x;
        params.position[1] = forward.y;
        params.position[2] = forward.z;
        params.position[3] = 0.0f;
        params.spotDirection[0] = 1.0f;
        params.spotDirection[1] = params.spotDirection[2] = params.spotDirection[3] = 0.0f;
        params.spotAngle = -1.0f;
        params.quadAtten = 0.0f;
        break;
    default:
        // Position, direction and attenuation keep their earlier values here; ApplyToDevice looks
        // at the type and does not send such a record.
        ErrorStringObject("Unsupported light type", this);
        break;
    }
    // Intensity scales alpha as well and nothing is clamped: a channel of 0.8 at intensity 2 is
    // stored as 1.6.
    params.color[0] = m_Color.r * m_Intensity;
    params.color[1] = m_Color.g * m_Intensity;
    params.color[2] = m_Color.b * m_Intensity;
    params.color[3] = m_Color.a * m_Intensity;
    params.range = m_Range;
}

void Light::ApplyToDevice(int slot)
{
    // Built at most once between changes, so every new setter that touches a field of the record
    // has to clear the flag.
    if (!m_ParamsValid)
    {
        BuildVertexLightParams(m_Params);
        m_ParamsValid = true;
    }
    if (g_GfxDevice == nullptr)
        return;
    // A type the device cannot express lights nothing, rather than sending
    // whatever the record last held.
    if (m_Params.type < kLightSpot || m_Params.type > kLightPoint)
    {
        g_GfxDevice->DisableLight(slot);
        return;
    }
    GfxLight light;
    std::copy(m_Params.position, m_Params.position + 4, light.position);
    std::copy(m_Params.spotDirection, m_Params.spotDirection + 4, light.spotDirection);
    std::copy(m_Params.color, m_Params.color + 4, light.color);
    // The range itself is not passed on; the falloff with distance travels as the quadratic
    // attenuation.
    light.quadAtten = m_Params.quadAtten;
    light.spotAngle = m_Params.spotAngle;
    g_GfxDevice->SetLight(slot, light);
}

// ---- Derived state --------------------------------------------------------------------------

void Light::RefreshDerivedState()
{
    // Can be repeated freely: the halo and flare updates reuse a handle they already have, and
    // release it when the light is no longer live.
    UpdateSpotCotangent();
    UpdateHalo();
    UpdateFlare();
}

void Light::UpdateSpotCotangent()
{
    // Half the cone in radians: the default 30 degrees gives 15 degrees, or 0.2618, and a
    // cotangent of about 3.73.
    const float halfAngle = m_SpotAngle * 0.5f * static_cast<float>(M_PI) / 180.0f;
    m_SpotCotangent = 1.0f / std::tan(halfAngle);
}

void Light::UpdateHalo()
{
    LightEffectHooks& hooks = GetLightEffectHooks();
    // Creates, refreshes or removes the halo, depending on the present state, so callers need not
    // know whether one exists. A light that is switched off falls through to the removal below.
    if (m_DrawHalo && IsLive() && hooks.addHalo != nullptr)
    {
        const float strength = GetRenderSettingsHaloStrength();
        // The hook returns 0 when the scene has no halo manager; the handle then still reads as
        // none, and the next update asks again.
        if (m_HaloHandle == 0)
            m_HaloHandle = hooks.addHalo();
        // Alpha enters the scale and is then multiplied in once more for the alpha channel. With
        // strength 0.5, intensity 1 and alpha 0.5 the scale is 0.25, so a red of 1 becomes 0.25
        // and the alpha 0.125.
        const float scale = strength * m_Intensity * m_Color.a;
        const ColorRGBAf color(m_Color.r * scale, m_Color.g * scale, m_Color.b * scale, m_Color.a * scale);
        GameObject* gameObject = GetGameObject();
        Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
        const Vector3f position = transform != nullptr ? transform->GetPosition() : m_WorldPosition;
        if (hooks.updateHalo != nullptr)
            hooks.updateHalo(m_HaloHandle, position, ColorRGBA32::FromColorRGBAf(color), strength * m_Range,
                             GetLayerMask());
        return;
    }
    if (m_HaloHandle != 0)
    {
        if (hooks.deleteHalo != nullptr)
            hooks.deleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
}

void Light::UpdateFlare()
{
    LightEffectHooks& hooks = GetLightEffectHooks();
    const int flare = m_Flare.GetInstanceID();
    // The flare must be set and also be found by the hook; if it stops resolving, the next update
    // removes the flare from the scene.
    const bool resolves = flare != 0 && hooks.flareResolves != nullptr && hooks.flareResolves(flare);
    if (resolves && IsLive() && hooks.addFlare != nullptr)
    {
        GameObject* gameObject = GetGameObject();
        Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
        const bool infinite = m_Type == kLightDirectional;
        // For a directional light this variable carries the forward direction instead of a place,
        // and the infinite flag passed with it says which.
        Vector3f position = m_WorldPosition;
        if (transform != nullptr)
            position = infinite ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : transform->GetPosition();
        if (m_FlareHandle == -1)
            m_FlareHandle = hooks.addFlare();
        // Unlike the halo's colour, this one leaves out the strength, which goes to the hook as a
        // separate argument.
        const ColorRGBAf color(m_Color.r * m_Intensity, m_Color.g * m_Intensity, m_Color.b * m_Intensity,
                               m_Color.a * m_Intensity);
        if (hooks.updateFlare != nullptr)
            hooks.updateFlare(m_FlareHandle, flare, position, infinite, GetRenderSettingsFlareStrength(), color,
                              GetLayerMask(), kFlareIgnoreLayers);
        return;
    }
    if (m_FlareHandle != -1)
    {
        if (hooks.deleteFlare != nullptr)
            hooks.deleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

// ---- Light list -----------------------------------------------------------------------------

LightList& GetLightList()
{
    static LightList s_List;
    return s_List;
}

LightList::Entry LightList::MakeEntry(Light& light)
{
    Entry entry;
    if (light.GetType() == kLightDirectional)
        entry.box = AABB(Vector3f(0.0f, 0.0f, 0.0f),
                         Vector3f(kDirectionalLightExtent, kDirectionalLightExtent, kDirectionalLightExtent));
    else
    {
        // A spot gets the same cube as a point light, whatever its cone: a range of 10 gives a box
        // 20 wide around the light.
        const float range = light.GetRange();
        entry.box = AABB(light.GetWorldPosition(), Vector3f(range, range, range));
    }
    entry.light = &light;
    return entry;
}

// The lowest free slot, as a scan from the start finds it, without the scan:
// a level of N lights registers in N log N, not N^2.
int LightList::Add(Light& light)
{
    // With slots 0 to 4 and 1 and 3 free, the next lights get 1, then 3, then a new slot 5.
    while (!m_FreeSlots.empty())
    {
        const int index = m_FreeSlots.top();
        m_FreeSlots.pop();
        // UpdateEntry can fill a slot that is still listed as free, so an index found occupied is
        // dropped and the next one tried.
        if (m_Entries[index].light == nullptr)
        {
            m_Entries[index] = MakeEntry(light);
            return index;
        }
    }
    m_Entries.push_back(MakeEntry(light));
    return static_cast<int>(m_Entries.size()) - 1;
}

void LightList::Remove(int index)
{
    // The test for a null light makes a second removal harmless; otherwise the index would be
    // listed as free twice.
    if (index >= 0 && index < GetCount() && m_Entries[index].light != nullptr)
    {
        // The slot stays in place so that the other lights' indices hold, and its box keeps old
        // values: whoever walks the entries must skip null lights.
        m_Entries[index].light = nullptr;
        m_FreeSlots.push(index);
    }
}

void LightList::UpdateEntry(Light& light, int index)
{
    // Only the range of the index is checked, not who owns the slot, so a light must pass the
    // index that Add gave it.
    if (index >= 0 && index < GetCount())
        m_Entries[index] = MakeEntry(light);
}
