/*
 * Draws all halos of a scene in one batch and keeps the table they come from. Lights reach the
 * table through the function pointers InstallLightHooks sets, and Halo components through the same
 * three helper functions, so a scene without a manager quietly drops their calls. A caller adds a
 * halo, keeps the integer handle, pushes new values through it and forgets it once deleted. At
 * draw time the table is closed up, each record is moved into camera space, culled, faded and
 * written as a piece of one triangle strip. The material is shared by every manager through a
 * file-level pointer.
 */
#include "Runtime/Camera/HaloManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>

namespace
{

const int kHaloQueue = 3000;
// A fan of eight triangles; the doubled centre vertices at both ends only
// join neighbouring halos with degenerate triangles.
const int kTrianglesPerHalo = 19;

Material* s_HaloMaterial = nullptr;

// Rim offsets and texture coordinates, counter-clockwise from the left.
struct RimPoint
{
    float dx, dy, u, v;
};
// The ninth point repeats the first, so that the last fan triangle closes the ring.
const RimPoint kRim[9] = {
    {-1, 0, 0, 0.5f}, {-1, -1, 0, 0}, {0, -1, 0.5f, 0}, {1, -1, 1, 0}, {1, 0, 1, 0.5f},
    {1, 1, 1, 1},     {0, 1, 0.5f, 1}, {-1, 1, 0, 1},   {-1, 0, 0, 0.5f},
};

inline HaloVertex MakeVertex(float x, float y, float z, ColorRGBA32 color, float u, float v)
{
    HaloVertex vertex;
    vertex.position = Vector3f(x, y, z);
    vertex.color = color;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

// The colour of a halo within one to two sizes of the camera fades out.
ColorRGBA32 FadedColor(ColorRGBA32 color, float z, float size)
{
    // From two sizes away the colour is untouched. This also covers size 0: the caller only lets
    // through z at or below -size, so the division further down is not reached.
    if (z <= -2.0f * size)
        return color;
    // The factor runs from 0 at one size to 255 at two: for z = -1.5 * size it is floor(382.5 -
    // 255 + 0.5) = 128, and a channel of 200 becomes 200 * 128 >> 8 = 100. A z nearer than one
    // size would make it negative, so the caller has to cull those halos first.
    const int k = static_cast<int>(std::floor(-255.0f * z / size - 255.0f + 0.5f));
    return ColorRGBA32(UInt8((color.r * k) >> 8), UInt8((color.g * k) >> 8), UInt8((color.b * k) >> 8),
                       UInt8((color.a * k) >> 8));
}

int AddHaloToScene()
{
    HaloManager* manager = GetHaloManagerPtr();
    // 0 stands for no halo; AddHalo numbers from 1, so it cannot clash with a real handle.
    return manager != nullptr ? manager->AddHalo() : 0;
}

void UpdateHaloInScene(int handle, const Vector3f& position, const ColorRGBA32& color, float size, UInt32 layerMask)
{
    if (HaloManager* manager = GetHaloManagerPtr())
        manager->UpdateHalo(handle, position, color, size, layerMask);
}

void DeleteHaloFromScene(int handle)
{
    if (HaloManager* manager = GetHaloManagerPtr())
        manager->DeleteHalo(handle);
}

} // namespace

HaloManager* GetHaloManagerPtr()
{
    return dynamic_pptr_cast<HaloManager>(GetManagerPtrFromContext(ManagerContext::kHaloManager));
}

// ---- HaloManager --------------------------------------------------------------------------------------

HaloManager::HaloManager(BaseAllocator* allocator, ObjectCreationMode mode) : LevelGameManager(allocator, mode)
{
}

HaloManager::~HaloManager()
{
    // The renderables were given a reference to this object, which must not outlive it.
    if (m_Registered)
        RemoveRenderable(kHaloQueue, *this);
}

template <class TransferFunction>
void HaloManager::Transfer(TransferFunction& transfer)
{
    // Halos are not stored with the scene; their owners add them again when they join it.
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(HaloManager)

void HaloManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A manager can be awoken more than once, but must be queued only once or its halos would be
    // drawn twice.
    if (!m_Registered)
    {
        AddRenderable(kHaloQueue, *this);
        m_Registered = true;
    }
    // The first manager to awake makes the material and later ones reuse it. If the shader is not
    // found the pointer stays null, and the next awake tries again.
    if (s_HaloMaterial == nullptr)
    {
        if (Shader* shader = dynamic_pptr_cast<Shader>(GetBuiltinShader("Internal-Halo.shader")))
            s_HaloMaterial = Material::CreateMaterialFromShader(shader, kEngineObjectHideFlags);
    }
}

Material* HaloManager::GetHaloMaterial()
{
    return s_HaloMaterial;
}

void HaloManager::SetHaloMaterial(Material* material)
{
    s_HaloMaterial = material;
}

void HaloManager::InstallLightHooks()
{
    LightEffectHooks& hooks = GetLightEffectHooks();
    hooks.addHalo = &AddHaloToScene;
    hooks.updateHalo = &UpdateHaloInScene;
    hooks.deleteHalo = &DeleteHaloFromScene;
}

int HaloManager::AddHalo()
{
    HaloRecord record;
    // Counting on from the last record keeps the table sorted by handle, which FindHalo needs. A
    // number can come back: with 1, 2 and 3 in the table, deleting 3 makes the next halo 3 again,
    // so a caller must drop its handle on deletion.
    record.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(record);
    return record.handle;
}

HaloRecord* HaloManager::FindHalo(int handle)
{
    // Holes keep their handles, so the order holds and the search works across them; a hole it
    // lands on counts as not found. The returned pointer is good only until the table next grows
    // or shrinks.
    const auto at = std::lower_bound(m_Halos.begin(), m_Halos.end(), handle,
                                     [](const HaloRecord& record, int wanted) { return record.handle < wanted; });
    if (at == m_Halos.end() || at->handle != handle || at->deleted)
        return nullptr;
    return &*at;
}

void HaloManager::CloseHoles()
{
    if (m_Holes == 0)
        return;
    // The removal keeps the survivors in order, so the table stays sorted by handle.
    m_Halos.erase(std::remove_if(m_Halos.begin(), m_Halos.end(), [](const HaloRecord& record) { return record.deleted; }),
                  m_Halos.end());
    m_Holes = 0;
}

const std::vector<HaloRecord>& HaloManager::GetHalos()
{
    CloseHoles();
    return m_Halos;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size,
                             UInt32 layerMask)
{
    HaloRecord* record = FindHalo(handle);
    if (record == nullptr)
        return;
    record->position = position;
    record->color = color;
    record->size = size;
    record->layerMask = layerMask;
}

// Every light of a scene deletes its halo at the quit: an erase from the
// middle for each made that the square of the halos.
void HaloManager::DeleteHalo(int handle)
{
    // A second delete of the same handle stops here, so a hole is not counted twice.
    HaloRecord* record = FindHalo(handle);
    if (record == nullptr)
        return;
    record->deleted = true;
    ++m_Holes;
    // AddHalo reads the last record, so that one has to be live. With 1, 2, 3 and a hole at 2,
    // deleting 3 pops both, brings the hole count from 2 to 0, and the next handle is 2.
    while (!m_Halos.empty() && m_Halos.back().deleted)
    {
        m_Halos.pop_back();
        --m_Holes;
    }
    // Waiting until holes outnumber live records spreads the cost of closing up: ten records with
    // inner holes are compacted at the sixth.
    if (m_Holes * 2 > m_Halos.size())
        CloseHoles();
}

int HaloManager::WriteHaloVertices(const HaloRecord* halos, int count, const Matrix4x4f& worldToCamera,
                                   UInt32 cullingMask, bool swapRedBlue, HaloVertex* vertices)
{
    int written = 0;
    HaloVertex* out = vertices;
    for (int i = 0; i < count; ++i)
    {
        const HaloRecord& halo = halos[i];
        const Vector3f p = worldToCamera.MultiplyPoint3(halo.position);
        const float s = halo.size;
        // The camera looks down negative z, so this drops halos behind it or nearer than one size,
        // and those on layers it does not draw.
        if (p.z > -s || (halo.layerMask & cullingMask) == 0)
            continue;
        ColorRGBA32 color = FadedColor(halo.color, p.z, s);
        if (swapRedBlue)
            std::swap(color.r, color.b);
        // The centre sits a third of the size nearer the camera than the rim, making a shallow
        // cone: a halo of size 3 at z = -10 has its centre near -9.
        const HaloVertex centre = MakeVertex(p.x, p.y, p.z + 0.333f * s, color, 0.5f, 0.5f);
        *out++ = centre;
        // One leading centre, nine centre and rim pairs and two closing centres give the 21
        // vertices. Each visible triangle is a rim point, the centre and the next rim point, eight
        // in all; the others have the centre twice and cover nothing.
        for (const RimPoint& rim : kRim)
        {
            *out++ = centre;
            *out++ = MakeVertex(p.x + rim.dx * s, p.y + rim.dy * s, p.z, color, rim.u, rim.v);
        }
        *out++ = centre;
        *out++ = centre;
        ++written;
    }
    return written;
}

void HaloManager::RenderRenderable()
{
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    if (camera != nullptr)
        DrawHalos(camera->GetWorldToCameraMatrix(), camera->GetCullingMask());
}

void HaloManager::DrawHalos(const Matrix4x4f& worldToCamera, UInt32 cullingMask)
{
    // This must come before the count and the write, since WriteHaloVertices does not look at the
    // deleted flag.
    CloseHoles();
    // Without the built-in shader there is nothing to draw the batch with.
    if (m_Halos.empty() || g_GfxDevice == nullptr || s_HaloMaterial == nullptr)
        return;
    Shader* shader = s_HaloMaterial->GetShader();
    // 3120 * 21 = 65520 vertices still fit in 65535. The cap is applied before culling, so records
    // past it are left out even if earlier ones are not visible.
    const int count = std::min<int>(static_cast<int>(m_Halos.size()), kMaxHalos);

    DynamicVBO& vbo = g_GfxDevice->GetDynamicVBO();
    void* memory = nullptr;
    // The chunk is filled as an array of HaloVertex, so this mask and that struct have to change
    // together.
    const UInt32 channels = kVertexChannelMaskVertex | kVertexChannelMaskColor | kVertexChannelMaskUV;
    if (!vbo.GetChunk(channels, kVerticesPerHalo * count, 0, DynamicVBO::kDrawTriangleStrip, &memory, nullptr))
        return;
    const int emitted = WriteHaloVertices(m_Halos.data(), count, worldToCamera, cullingMask,
                                          g_GraphicsCaps.needsBGRAVertexColors, static_cast<HaloVertex*>(memory));
    // Room was taken for every record; only the vertices of halos that passed culling are handed
    // back as used.
    vbo.ReleaseChunk(kVerticesPerHalo * emitted, 0);

    const Matrix4x4f savedView = g_GfxDevice->GetViewMatrix();
    const Matrix4x4f savedWorld = g_GfxDevice->GetWorldMatrix();
    // The vertices are in camera space already.
    g_GfxDevice->SetViewMatrix(Matrix4x4f().SetIdentity());
    // A null result skips the draw but not the restoring of the matrices below.
    const ChannelAssigns* assigns = s_HaloMaterial->SetPassWithShader(0, shader, 0);
    if (assigns != nullptr)
        vbo.DrawChunk(*assigns, kTrianglesPerHalo * emitted);
    g_GfxDevice->SetViewMatrix(savedView);
    g_GfxDevice->SetWorldMatrix(savedWorld);
}

// ---- Halo ------------------------------------------------------------------------------------------------

Halo::Halo(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_Color(128, 128, 128, 255), m_Size(5.0f), m_Handle(0)
{
}

Halo::~Halo()
{
    // Covers a component destroyed while it still holds a record.
    if (m_Handle != 0)
        DeleteHaloFromScene(m_Handle);
}

template <class TransferFunction>
void Halo::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_Size, "m_Size", 0x800);
}

IMPLEMENT_OBJECT_SERIALIZE(Halo)

void Halo::Reset()
{
    Super::Reset();
    m_Color = ColorRGBA32(128, 128, 128, 255);
    m_Size = 5.0f;
}

void Halo::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Without a handle there is no record to refresh; AddToManager writes a full one later.
    if (m_Handle != 0 && (mode & kAwakeFromMainThreadLoad) == 0)
        UpdateRecord();
}

void Halo::AddToManager()
{
    // The handle is 0 if the scene has no manager, and the update after it then changes nothing.
    m_Handle = AddHaloToScene();
    UpdateRecord();
}

void Halo::RemoveFromManager()
{
    DeleteHaloFromScene(m_Handle);
    // Clearing the handle keeps the destructor from deleting again, which could hit a newer halo
    // given the same number.
    m_Handle = 0;
}

void Halo::UpdateRecord()
{
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    // The record holds a copy of the position as it is at this call; without a transform the halo
    // sits at the origin.
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    UpdateHaloInScene(m_Handle, position, m_Color, m_Size, GetLayerMask());
}

template <class TransferFunction>
void HaloLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(HaloLayer)
