/*
 * Fades lens flares per camera and draws them as view-space quads. Lights, through hooks, and
 * LensFlare components write into one table of records, and a record's index serves as its handle.
 * A camera with a flare layer has a brightness array parallel to that table, so the two have to
 * grow together. RenderFlares first moves the brightness values towards 0 or 1 by a visibility
 * test, then walks the records and lets the visible flares write their quads into the dynamic
 * vertex buffer. The material is shared by all flares; they differ in texture and vertices.
 */
#include "Runtime/Camera/Flare.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>

namespace
{

// A directional flare has no distance of its own, so its occlusion ray ends here; a collider
// farther away does not hide it.
const float kDirectionalRayLength = 10000.0f;
// Brightness per second of fading in; fading out takes twice as long.
const float kFadeRate = 3.0f;

Material* s_FlareMaterial = nullptr;

FastPropertyName FlareTextureName()
{
    FastPropertyName name;
    name.Init("_FlareTexture");
    return name;
}

ColorRGBA32 ToVertexColor(const ColorRGBAf& color, bool swapRedBlue)
{
    ColorRGBA32 bytes = ColorRGBA32::FromColorRGBAf(color);
    if (swapRedBlue)
        std::swap(bytes.r, bytes.b);
    return bytes;
}

// ---- Light hooks ------------------------------------------------------------------------------------------

bool LightFlareResolves(int flareInstanceID)
{
    return dynamic_instanceID_cast<Flare>(flareInstanceID) != nullptr;
}

int AddLightFlare()
{
    return FlareManager::Get().AddFlare();
}

void UpdateLightFlare(int handle, int flareInstanceID, const Vector3f& position, bool infinite, float brightness,
                      const ColorRGBAf& color, UInt32 layerMask, UInt32 ignoreLayers)
{
    // The light passes an instance ID, resolved here on each update. If it is not a Flare, the
    // record stores ID 0 while its slot stays taken.
    FlareManager::Get().UpdateFlare(handle, dynamic_instanceID_cast<Flare>(flareInstanceID), position, infinite,
                                    brightness, color, layerMask, ignoreLayers);
}

void RemoveLightFlare(int handle)
{
    FlareManager::Get().RemoveFlare(handle);
}

void DrawCameraFlares(Camera& camera)
{
    FlareManager::Get().RenderFlares(camera);
}

} // namespace

// ---- Flare ----------------------------------------------------------------------------------------------

template <class TransferFunction>
void FlareElement::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ImageIndex, "m_ImageIndex", 0x800);
    transfer.Transfer(m_Position, "m_Position", 0x800);
    transfer.Transfer(m_Size, "m_Size", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_UseLightColor, "m_UseLightColor");
    transfer.Transfer(m_Rotate, "m_Rotate");
    transfer.Transfer(m_Zoom, "m_Zoom");
    transfer.Transfer(m_Fade, "m_Fade");
}

// An inset of -1 means not computed yet. ComputeInset tests only m_InsetU, so both have to be
// reset together.
Flare::Flare(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode), m_TextureLayout(0), m_UseFog(true), m_InsetU(-1.0f), m_InsetV(-1.0f)
{
}

template <class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture", 0x800);
    transfer.Transfer(m_TextureLayout, "m_TextureLayout", 0x800);
    transfer.Transfer(m_Elements, "m_Elements", 0x800);
    transfer.Transfer(m_UseFog, "m_UseFog");
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(Flare)

void Flare::Reset()
{
    Super::Reset();
    // One default element rather than none: with an empty list Render returns without drawing.
    m_Elements.assign(1, FlareElement());
    m_UseFog = true;
    m_TextureLayout = 0;
}

void Flare::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading may have brought in another texture, so the cached insets are dropped and the next
    // WriteVertices computes them again.
    m_InsetU = -1.0f;
    m_InsetV = -1.0f;
}

void Flare::SetTexture(Texture* texture)
{
    m_FlareTexture = texture;
    m_InsetU = m_InsetV = -1.0f;
}

// Half a texel per axis keeps filtering at an image's edge from picking up the neighbouring image:
// a texel size of 1/256 gives about 0.00195. Without a texture both insets are 0, which counts as
// computed until SetTexture or AwakeFromLoad resets them.
void Flare::ComputeInset()
{
    if (m_InsetU != -1.0f)
        return;
    Texture* texture = m_FlareTexture.Resolve();
    m_InsetU = texture != nullptr ? 0.5f * texture->GetTexelSizeX() : 0.0f;
    m_InsetV = texture != nullptr ? 0.5f * texture->GetTexelSizeY() : 0.0f;
}

// Layouts 0 and 1 give the top half to image 0. Layout 0 fills the lower half with images 1 to 4
// in two columns; layout 1 stacks images 1 and 2 at the lower left and puts 3 to 10 at the lower
// right in two columns. Other layouts are a square grid.
FlareImageRect Flare::GetImageRect(int layout, int image, float hx, float hy)
{
    FlareImageRect rect;
    bool lowInset = true;
    if (layout == 0 || layout == 1)
    {
        const int smallStart = layout == 0 ? 1 : 3;
        if (image == 0)
            rect = {0.0f, 1.0f, 0.0f, 0.5f};
        else if (layout == 1 && image < smallStart)
            rect = {0.0f, 0.5f, 0.5f + 0.25f * (image - 1), 0.75f + 0.25f * (image - 1)};
        else
        {
            // Layout 1, image 6: c = 3 % 2 = 1 and r = 3 / 2 = 1, so x runs from 0.75 to 1 and y
            // from 0.625 to 0.75 before the insets.
            const int c = (image - smallStart) % 2;
            const int r = (image - smallStart) / 2;
            const float width = layout == 0 ? 0.5f : 0.25f;
            const float height = layout == 0 ? 0.25f : 0.125f;
            const float left = layout == 0 ? 0.0f : 0.5f;
            rect = {left + width * c, left + width * (c + 1), 0.5f + height * r, 0.5f + height * (r + 1)};
        }
        // The large and medium images of layout 1 keep their low edges.
        lowInset = !(layout == 1 && image < smallStart);
    }
    else
    {
        // Layout 4 is a 3 by 3 grid; its image 5 has c = 2 and r = 1, the right-hand cell of the
        // middle row.
        const int n = layout - 1;
        const int c = image % n;
        const int r = image / n;
        rect = {float(c) / n, float(c + 1) / n, float(r) / n, float(r + 1) / n};
    }
    if (lowInset)
    {
        rect.x0 += hx;
        rect.y0 += hy;
    }
    rect.x1 -= hx;
    rect.y1 -= hy;
    return rect;
}

int Flare::WriteVertices(const Vector3f& P, float B, const FlareRecord& record, bool swapRedBlue,
                         FlareVertex* vertices)
{
    // Has to run before GetImageRect reads the insets, which may still be -1.
    ComputeInset();
    // The unit direction from the view axis to the light, used by rotating elements. Close to the
    // axis it has no stable value, so it stays (1, 0) and the division by a tiny length is
    // avoided.
    float dx = 1.0f, dy = 0.0f;
    const float lengthSquared = P.x * P.x + P.y * P.y;
    if (lengthSquared > 0.00001f)
    {
        const float length = std::sqrt(lengthSquared);
        dx = P.x / length;
        dy = P.y / length;
    }
    FlareVertex* out = vertices;
    for (const FlareElement& element : m_Elements)
    {
        const FlareImageRect rect = GetImageRect(m_TextureLayout, int(element.m_ImageIndex), m_InsetU, m_InsetV);
        // The rectangle counts y from the top but texture v grows upwards, hence the flip: y from
        // 0.75 to 1 becomes v from 0.25 down to 0.
        const float uA = rect.x0, uB = rect.x1, vA = 1.0f - rect.y0, vB = 1.0f - rect.y1;
        // Half the quad's side. Scaling by depth cancels the perspective shrink, so the size on
        // screen does not depend on distance. View-space z is negative in front of the camera, and
        // so is h: size 50 at z = -10 without zoom gives -5. The corner table counts on that sign.
        const float h = element.m_Size * P.z * (element.m_Zoom ? B * 0.01f : 0.01f);
        // A rotating quad points a corner along the light's direction. The factor 1.4, about the
        // square root of 2, keeps its half diagonal close to that of the unrotated quad: h = -5
        // along (1, 0) puts corners at (7, 0), (0, 7), (-7, 0) and (0, -7).
        const float a = element.m_Rotate ? 1.4f * h * dx : h;
        const float b = element.m_Rotate ? 1.4f * h * dy : h;
        const float m = element.m_Position;
        // Position 0 sits on the light, 1 on the view axis and 2 mirrored on the far side: P.x = 4
        // gives 4, 0 and -4. Depth stays that of the light.
        const Vector3f C((1.0f - m) * P.x, (1.0f - m) * P.y, P.z);

        ColorRGBAf color = element.m_Color;
        // m_Fade matters only together with the light's colour. With m_Fade off such an element
        // keeps full colour until the flare's brightness reaches 0 and RenderFlares skips it; an
        // element with its own colour is always scaled by B.
        if (element.m_UseLightColor)
        {
            color = ColorRGBAf(color.r * record.color.r, color.g * record.color.g, color.b * record.color.b,
                               color.a * record.color.a);
            if (element.m_Fade)
                color = ColorRGBAf(color.r * B, color.g * B, color.b * B, color.a * B);
        }
        else
            color = ColorRGBAf(color.r * B, color.g * B, color.b * B, color.a * B);
        const ColorRGBA32 bytes = ToVertexColor(color, swapRedBlue);

        // With a negative h the first corner of an unrotated quad is its top right, so it takes uB
        // and vA; the others follow counter-clockwise.
        const float corners[4][4] = {{-a, -b, uB, vA}, {b, -a, uA, vA}, {a, b, uA, vB}, {-b, a, uB, vB}};
        for (const auto& corner : corners)
        {
            out->position = Vector3f(C.x + corner[0], C.y + corner[1], P.z);
            out->color = bytes;
            out->u = corner[2];
            out->v = corner[3];
            ++out;
        }
    }
    return int(out - vertices);
}

void Flare::Render(const Vector3f& viewPosition, float brightness, const FlareRecord& record,
                   const ChannelAssigns& channels)
{
    float B = brightness;
    if (m_UseFog)
    {
        const RenderSettings* settings = GetRenderSettingsPtr();
        // Without render settings the fog amount counts as 0 and the brightness passes through
        // unchanged.
        B *= 1.0f - (settings != nullptr ? settings->GetFogAmount(viewPosition.z) : 0.0f);
    }
    const int n = int(m_Elements.size());
    if (n == 0)
        return;
    DynamicVBO& vbo = g_GfxDevice->GetDynamicVBO();
    void* memory = nullptr;
    // These channels match FlareVertex field for field, because the chunk's memory is cast to that
    // type and filled directly.
    const UInt32 channelMask = kVertexChannelMaskVertex | kVertexChannelMaskColor | kVertexChannelMaskUV;
    if (!vbo.GetChunk(channelMask, 4 * n, 0, DynamicVBO::kDrawQuads, &memory, nullptr))
        return;
    WriteVertices(viewPosition, B, record, g_GraphicsCaps.needsBGRAVertexColors, static_cast<FlareVertex*>(memory));
    // The count has to match what WriteVertices wrote: three elements make 12 vertices.
    vbo.ReleaseChunk(4 * n, 0);
    vbo.DrawChunk(channels, 2 * n);
}

// ---- FlareCameraView --------------------------------------------------------------------------------------

FlareCameraView FlareCameraView::FromCamera(const Camera& camera)
{
    FlareCameraView view;
    view.position = camera.GetPosition();
    view.worldToCamera = camera.GetWorldToCameraMatrix();
    view.worldToClip = camera.GetWorldToClipMatrix();
    view.nearClip = camera.GetNear();
    view.farClip = camera.GetFar();
    return view;
}

// Clip x and y from -1..1 are mapped to 0..1, so the centre is 0.5. Distance comes from the camera
// matrix, as clip depth is not linear; camera space looks down negative z, so z = -10 becomes 10.
Vector3f FlareCameraView::WorldToViewportPoint(const Vector3f& point) const
{
    Vector3f clip;
    worldToClip.PerspectiveMultiplyPoint3(point, clip);
    return Vector3f((clip.x + 1.0f) * 0.5f, (clip.y + 1.0f) * 0.5f, -worldToCamera.MultiplyPoint3(point).z);
}

// ---- FlareManager -------------------------------------------------------------------------------------------

FlareManager& FlareManager::Get()
{
    // Tried again on each call while there is no material, so a shader that could not be found at
    // first can still be picked up later.
    if (s_FlareMaterial == nullptr)
    {
        if (Shader* shader = dynamic_pptr_cast<Shader>(GetBuiltinShader("Internal-Flare.shader")))
            s_FlareMaterial = Material::CreateMaterialFromShader(shader, kEngineObjectHideFlags);
    }
    static FlareManager s_Manager;
    return s_Manager;
}

Material* FlareManager::GetFlareMaterial()
{
    return s_FlareMaterial;
}

void FlareManager::SetFlareMaterial(Material* material)
{
    // Handing in null makes the next Get build the material from the built-in shader again.
    s_FlareMaterial = material;
}

void FlareManager::InstallHooks()
{
    LightEffectHooks& hooks = GetLightEffectHooks();
    hooks.flareResolves = &LightFlareResolves;
    hooks.addFlare = &AddLightFlare;
    hooks.updateFlare = &UpdateLightFlare;
    hooks.deleteFlare = &RemoveLightFlare;
    GetCameraLayerHooks().drawLensFlares = &DrawCameraFlares;
}

// Handles given out earlier go stale: the same numbers are issued again as new flares are added.
void FlareManager::Clear()
{
    m_CameraBrightness.clear();
    m_Records.clear();
}

// Takes the lowest free slot, or appends one. With slots 0 to 2 and slot 1 free it returns 1; with
// none free it returns 3. A reused slot keeps its former owner's values until UpdateFlare, so
// callers should follow up with that.
int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Records.size(); ++i)
    {
        if (m_Records[i].inUse)
            continue;
        m_Records[i].inUse = true;
        // Zeroed for all cameras, so the new flare fades in rather than starting at the former
        // owner's brightness. The index is valid because AddCamera and the append below keep the
        // arrays as long as the table.
        for (auto& camera : m_CameraBrightness)
            camera.second[i] = 0.0f;
        return int(i);
    }
    m_Records.push_back(FlareRecord());
    for (auto& camera : m_CameraBrightness)
        camera.second.push_back(0.0f);
    return int(m_Records.size()) - 1;
}

void FlareManager::UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional,
                               float brightness, const ColorRGBAf& color, UInt32 layerMask, UInt32 ignoreLayers)
{
    if (handle < 0 || handle >= int(m_Records.size()))
        return;
    FlareRecord& record = m_Records[handle];
    // An ID is kept instead of a pointer, as the flare may be destroyed while its record lives on;
    // RenderFlares resolves it at each draw.
    record.flareInstanceID = flare != nullptr ? flare->GetInstanceID() : 0;
    record.position = position;
    record.directional = directional;
    record.brightness = brightness;
    record.color = color;
    record.layerMask = layerMask;
    record.ignoreLayers = ignoreLayers;
}

// The slot is only marked free. Erasing the record would shift those behind it and break their
// handles.
void FlareManager::RemoveFlare(int handle)
{
    if (handle >= 0 && handle < int(m_Records.size()))
        m_Records[handle].inUse = false;
}

void FlareManager::AddCamera(Camera& camera)
{
    // Adding a camera that is already known restarts its fades from 0.
    m_CameraBrightness[&camera].assign(m_Records.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera& camera)
{
    m_CameraBrightness.erase(&camera);
}

const std::vector<float>* FlareManager::GetBrightness(Camera& camera) const
{
    auto found = m_CameraBrightness.find(&camera);
    return found != m_CameraBrightness.end() ? &found->second : nullptr;
}

// Returns 1 when the flare is in view and nothing blocks it, else 0; the gradual change is left to
// UpdateVisibility.
float FlareManager::TargetBrightness(const FlareRecord& record, const FlareCameraView& view) const
{
    Vector3f p;
    if (record.directional)
        p = view.WorldToViewportPoint(view.position - record.position);
    else
    {
        p = view.WorldToViewportPoint(record.position);
        if (p.z >= view.farClip)
            return 0.0f;
    }
    // Behind the camera the projection mirrors the point into the view.
    if (p.z <= 0.0f || !(p.x > 0.0f && p.x < 1.0f && p.y > 0.0f && p.y < 1.0f))
        return 0.0f;
    GameManager* physics = dynamic_pptr_cast<GameManager>(GetManagerPtrFromContext(ManagerContext::kPhysicsManager));
    if (physics == nullptr)
        return 1.0f;
    // Ignored layers do not block the ray: an ignore mask of 6 lets colliders on layers 1 and 2
    // through.
    const int mask = int(~record.ignoreLayers);
    if (record.directional)
        return physics->RaycastAny(Ray(view.position, -record.position), kDirectionalRayLength, mask) ? 0.0f : 1.0f;
    const Vector3f toFlare = record.position - view.position;
    const float distance = Magnitude(toFlare);
    return physics->RaycastAny(Ray(view.position, toFlare), distance, mask) ? 0.0f : 1.0f;
}

void FlareManager::UpdateVisibility(Camera& camera, const FlareCameraView& view, float timeStep)
{
    auto found = m_CameraBrightness.find(&camera);
    if (found == m_CameraBrightness.end())
        return;
    std::vector<float>& brightness = found->second;
    // At 50 frames a second the step is 0.06, or 0.03 when fading out. A time step of 1 gives 3
    // and 1.5, and the clamps below then land on 1 or 0 at once.
    const float step = kFadeRate * timeStep;
    for (size_t i = 0; i < m_Records.size() && i < brightness.size(); ++i)
    {
        const FlareRecord& record = m_Records[i];
        // Skips a flare whose layers are all ignored and leaves its brightness as it is. With an
        // ignore mask of 6, a layer mask of 2 is skipped while 1 goes on.
        if (!record.inUse || (record.layerMask & ~record.ignoreLayers) == 0)
            continue;
        const float target = TargetBrightness(record, view);
        if (target > brightness[i])
            brightness[i] = std::min(brightness[i] + step, 1.0f);
        else if (target < brightness[i])
            brightness[i] = std::max(brightness[i] - step * 0.5f, 0.0f);
    }
}

void FlareManager::RenderFlares(Camera& camera)
{
    // A third of a second reaches either end at once while the world is stopped.
    float timeStep = 1.0f;
    if (IsWorldPlaying())
    {
        const float inverse = GetCameraInverseDeltaTime();
        // An inverse of 50 gives 0.02 seconds; an inverse of 0 holds the fade still instead of
        // dividing by zero.
        timeStep = inverse > 0.0f ? 1.0f / inverse : 0.0f;
    }
    RenderFlares(camera, FlareCameraView::FromCamera(camera), timeStep);
}

void FlareManager::RenderFlares(Camera& camera, const FlareCameraView& view, float timeStep)
{
    if (s_FlareMaterial == nullptr || g_GfxDevice == nullptr)
        return;
    Shader* shader = s_FlareMaterial->GetShader();
    if (shader == nullptr)
        return;
    // Comes before the drawing so that this frame uses the new brightness.
    UpdateVisibility(camera, view, timeStep);
    auto found = m_CameraBrightness.find(&camera);
    if (found == m_CameraBrightness.end())
        return;
    const std::vector<float>& brightness = found->second;

    const Matrix4x4f savedView = g_GfxDevice->GetViewMatrix();
    const Matrix4x4f savedWorld = g_GfxDevice->GetWorldMatrix();
    // The quads are already in camera space, so the view transform must not be applied again.
    g_GfxDevice->SetViewMatrix(Matrix4x4f().SetIdentity());
    // Directional flares are drawn at twice the near distance, which keeps them behind the near
    // plane up to 60 degrees off the axis. Their size on screen is unaffected, since it scales
    // with depth.
    const float d = 2.0f * view.nearClip;
    bool passApplied = false;
    Texture* lastTexture = nullptr;
    const ChannelAssigns* channels = nullptr;
    for (size_t i = 0; i < m_Records.size() && i < brightness.size(); ++i)
    {
        const FlareRecord& record = m_Records[i];
        Flare* flare = record.inUse && brightness[i] > 0.0f ? dynamic_instanceID_cast<Flare>(record.flareInstanceID)
                                                            : nullptr;
        if (flare == nullptr)
            continue;
        // A direction must not pick up the camera's translation, hence MultiplyVector3; a position
        // needs it.
        const Vector3f position = record.directional
                                      ? view.worldToCamera.MultiplyVector3(record.position * -d)
                                      : view.worldToCamera.MultiplyPoint3(record.position);
        Texture* texture = flare->GetTexture().Resolve();
        // Flares in a row with the same texture share one pass setup. passApplied is needed
        // because a first flare without a texture would otherwise match the initial null.
        if (!passApplied || texture != lastTexture)
        {
            // Set before the pass is applied, so that the pass finds this flare's texture.
            if (ShaderKit::g_GlobalProperties != nullptr)
                ShaderKit::g_GlobalProperties->SetTexture(FlareTextureName(), texture);
            channels = s_FlareMaterial->SetPassWithShader(0, shader, 0);
            passApplied = true;
            lastTexture = texture;
        }
        if (channels != nullptr)
            flare->Render(position, brightness[i] * record.brightness, record, *channels);
    }
    // View before world, as in DeviceMVPMatricesState; the other way round the restored world
    // matrix would be lost.
    g_GfxDevice->SetViewMatrix(savedView);
    g_GfxDevice->SetWorldMatrix(savedWorld);
}

// ---- LensFlare --------------------------------------------------------------------------------------------

LensFlare::LensFlare(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_Color(1.0f, 1.0f, 1.0f, 0.0f), m_Brightness(1.0f), m_Directional(false),
      m_Handle(-1)
{
    // Bits 1 and 2: colliders on these layers do not hide the flare, and a flare only on them does
    // not fade in.
    m_IgnoreLayers.m_Bits = 6;
}

LensFlare::~LensFlare()
{
    // A handle other than -1 means a slot is still held; it is given back here for reuse.
    if (m_Handle != -1)
        FlareManager::Get().RemoveFlare(m_Handle);
}

template <class TransferFunction>
void LensFlare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Flare, "m_Flare", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_Brightness, "m_Brightness");
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
    transfer.Transfer(m_Directional, "m_Directional");
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(LensFlare)

void LensFlare::Reset()
{
    // m_Handle is left alone, since it names a slot in the manager and is not part of the saved
    // data.
    Super::Reset();
    m_Flare = PPtr<Flare>();
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f);
    m_Brightness = 1.0f;
    m_IgnoreLayers.m_Bits = 6;
    m_Directional = false;
}

void LensFlare::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Without a slot there is no record to refresh; AddToManager writes the values once it has
    // one.
    if ((mode & kAwakeFromMainThreadLoad) == 0 && m_Handle != -1)
        UpdateFlare();
}

void LensFlare::SetFlare(Flare* flare)
{
    m_Flare = flare;
    // SetDirectional and SetIgnoreLayers do not push their change like this, so it waits for the
    // next UpdateFlare.
    if (m_Handle != -1)
        UpdateFlare();
}

void LensFlare::UpdateFlare()
{
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    Vector3f position(0.0f, 0.0f, 0.0f);
    // A directional flare stores its forward axis in place of a position. Without a transform the
    // zero vector is sent.
    if (transform != nullptr)
        position = m_Directional ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : transform->GetPosition();
    FlareManager::Get().UpdateFlare(m_Handle, m_Flare.Resolve(), position, m_Directional, m_Brightness, m_Color,
                                    GetLayerMask(), m_IgnoreLayers.m_Bits);
}

void LensFlare::AddToManager()
{
    // The slot has to be taken first, because UpdateFlare writes through m_Handle.
    m_Handle = FlareManager::Get().AddFlare();
    UpdateFlare();
}

void LensFlare::RemoveFromManager()
{
    FlareManager::Get().RemoveFlare(m_Handle);
    // Otherwise the destructor would free the slot again, perhaps after another flare had taken
    // it.
    m_Handle = -1;
}

// ---- FlareLayer -----------------------------------------------------------------------------------------------

template <class TransferFunction>
void FlareLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(FlareLayer)

FlareLayer::~FlareLayer() = default;

void FlareLayer::AddToManager()
{
    GameObject* gameObject = GetGameObject();
    // The layer works only beside a Camera on the same game object; without one nothing is
    // registered.
    if (Camera* camera = gameObject != nullptr ? gameObject->QueryComponent<Camera>() : nullptr)
        FlareManager::Get().AddCamera(*camera);
}

void FlareLayer::RemoveFromManager()
{
    GameObject* gameObject = GetGameObject();
    // Drops the camera's brightness values, so enabling the layer again fades its flares in from
    // 0.
    if (Camera* camera = gameObject != nullptr ? gameObject->QueryComponent<Camera>() : nullptr)
        FlareManager::Get().RemoveCamera(*camera);
}
