/*
 * Builds the geometry of terrain detail prototypes and packs their textures into one shared atlas.
 * ExtractPrototypeGeometry fills or empties each prototype, with uvs relative to its own texture,
 * and RemapUVs then moves those uvs into the prototype's rectangle of the atlas.
 * PackPreloadedAtlas may run first on the loading thread; it leaves an atlas with instance ID 0,
 * which BuildPrototypeAtlas recognises on the main thread and finishes instead of packing again.
 * Textures, rectangles and prototypes are matched by index throughout. m_Dirty decides whether
 * BuildAtlasIfDirty does any work.
 */
#include "Runtime/Terrain/DetailDatabase.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureAtlas.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainCopies.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Utilities/Allocator.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace
{

// Shared by both packing calls and by AtlasBytes, so the bytes charged to a load follow the size
// the packer may reach.
const int kAtlasMaximumSize = 2048;

// The quad of a billboard prototype: bottom corners grey and clear, top white.
void BuildBillboard(DetailPrototype& prototype)
{
    // Clockwise from the bottom left. The uvs and colours below use the same corner order, so a
    // change to one list has to be made in all of them and in the indices.
    prototype.vertices = {Vector3f(-0.5f, 0.0f, 0.0f), Vector3f(-0.5f, 1.0f, 0.0f), Vector3f(0.5f, 1.0f, 0.0f),
                          Vector3f(0.5f, 0.0f, 0.0f)};
    prototype.uvs = {Vector2f(0.0f, 0.0f), Vector2f(0.0f, 1.0f), Vector2f(1.0f, 1.0f), Vector2f(1.0f, 0.0f)};
    const ColorRGBA32 bottom(160, 160, 160, 0);
    const ColorRGBA32 top(255, 255, 255, 255);
    prototype.colors = {bottom, top, top, bottom};
    prototype.triangles = {0, 1, 2, 2, 3, 0};
}

// What a prototype keeps of a mesh of vertexCount vertices and indexCount indices.
size_t PrototypeGeometryBytes(size_t vertexCount, size_t indexCount)
{
    // Position and normal, uv and colour per vertex, then 16-bit indices. With 12-byte vectors,
    // 8-byte uvs and 4-byte colours, 100 vertices and 300 indices take 100 * 36 + 300 * 2 = 4200
    // bytes.
    return vertexCount * (2 * sizeof(Vector3f) + sizeof(Vector2f) + sizeof(ColorRGBA32)) + indexCount * sizeof(uint16_t);
}

// The atlas the textures pack into, with its mipmaps: their texels, or the
// largest atlas when they hold more (larger ones are halved to fit).
size_t AtlasBytes(const std::vector<Texture2D*>& textures)
{
    std::unordered_set<Texture2D*> distinct;
    size_t texels = 0;
    const size_t most = size_t(kAtlasMaximumSize) * size_t(kAtlasMaximumSize);
    for (Texture2D* texture : textures)
    {
        // Null slots belong to prototypes without a texture, and a texture shared by several
        // prototypes counts once.
        if (texture == nullptr || !distinct.insert(texture).second)
            continue;
        texels += size_t(std::max(texture->GetDataWidth(), 0)) * size_t(std::max(texture->GetDataHeight(), 0));
        texels = std::min(texels, most);
    }
    // Four bytes per texel and a third more for the mipmap chain, multiplied before the division
    // truncates. One 256 x 256 texture gives 65536 * 16 / 3 = 349525 bytes; at the 2048 x 2048 cap
    // the result is 22369621.
    return texels * 4 * 4 / 3;
}

// The geometry of a mesh prototype and its texture; false when a check
// fails or the load has no room for its copy.
bool BuildFromPrefab(DetailPrototype& prototype, GameObject& prefab, Texture2D*& outTexture, LoadAllowance* load,
                     const Object* owner)
{
    Renderer* renderer = prefab.QueryComponent<Renderer>();
    // A prototype has a single texture slot in the atlas, so exactly one material is accepted.
    if (renderer == nullptr || renderer->GetMaterialCount() != 1)
        return false;
    Kestrom::Material* material = renderer->GetMaterial(0).Resolve();
    MeshFilter* filter = prefab.QueryComponent<MeshFilter>();
    Mesh* mesh = filter != nullptr ? filter->GetSharedMesh().Resolve() : nullptr;
    if (material == nullptr || mesh == nullptr || mesh->GetVertexCount() == 0)
        return false;
    const size_t count = mesh->GetVertexCount();
    // Charged before the first copy, so a refused mesh is not duplicated at all.
    if (!TakeTerrainCopyBytes(load, PrototypeGeometryBytes(count, mesh->GetIndexCount()), owner))
        return false;
    prototype.vertices.assign(mesh->GetVertices().begin(), mesh->GetVertices().end());
    // Colours and normals count only with one entry per vertex; otherwise white and straight up
    // stand in for them.
    if (mesh->GetColors().size() == count)
        prototype.colors.assign(mesh->GetColors().begin(), mesh->GetColors().end());
    else
        prototype.colors.assign(count, ColorRGBA32(255, 255, 255, 255));
    if (mesh->GetNormals().size() == count)
        prototype.normals.assign(mesh->GetNormals().begin(), mesh->GetNormals().end());
    else
        prototype.normals.assign(count, Vector3f(0.0f, 1.0f, 0.0f));
    // Uvs get no substitute, because they are what is mapped into the atlas. Returning false here
    // or below leaves the prototype partly filled; ExtractPrototypeGeometry then empties it.
    if (mesh->GetUV().size() != count)
        return false;
    prototype.uvs.assign(mesh->GetUV().begin(), mesh->GetUV().end());
    dynamic_array<UInt32> triangles;
    mesh->GetTriangles(triangles);
    if (triangles.empty())
        return false;
    prototype.triangles.clear();
    for (UInt32 index : triangles)
        prototype.triangles.push_back(uint16_t(index));
    // Initialised once, by the first prototype that gets this far, and reused afterwards.
    static const FastPropertyName kMainTex = [] {
        FastPropertyName name;
        name.Init("_MainTex");
        return name;
    }();
    // A main texture of another type gives null here, yet the prototype still counts as built and
    // keeps its geometry.
    outTexture = dynamic_pptr_cast<Texture2D>(material->GetTexture(kMainTex));
    return true;
}

} // namespace

template <class TransferFunction>
void DetailPatch::Transfer(TransferFunction& transfer)
{
    TRANSFER(bounds);
    TRANSFER(layerIndices);
    TRANSFER(numberOfObjects);
}

template <class TransferFunction>
void DetailPrototype::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER(prototype);
    TRANSFER(prototypeTexture);
    TRANSFER(minWidth);
    TRANSFER(maxWidth);
    TRANSFER(minHeight);
    TRANSFER(maxHeight);
    TRANSFER(noiseSpread);
    TRANSFER(bendFactor);
    TRANSFER(healthyColor);
    TRANSFER(dryColor);
    TRANSFER(lightmapFactor);
    TRANSFER(renderMode);
    TRANSFER(usePrototypeMesh);
}

template <class TransferFunction>
void DetailDatabase::Transfer(TransferFunction& transfer)
{
    // The dirty flag, the atlas and its rectangles are not part of the record, so prototypes that
    // were just read have no geometry until BuildPrototypeAtlas runs.
    TRANSFER(m_Patches);
    TRANSFER(m_DetailPrototypes);
    TRANSFER(m_PatchCount);
    TRANSFER(m_PatchSamples);
    TRANSFER(m_RandomRotations);
    transfer.Transfer(m_WavingGrassTint, "WavingGrassTint");
    TRANSFER(m_WavingGrassStrength);
    TRANSFER(m_WavingGrassAmount);
    TRANSFER(m_WavingGrassSpeed);
    // The tree lists live in m_TreeDatabase and are transferred in place, so that pointer must be
    // valid for reading as well as writing.
    transfer.Transfer(m_TreeDatabase->GetInstances(), "m_TreeInstances");
    transfer.Transfer(m_TreeDatabase->GetTreePrototypes(), "m_TreePrototypes");
    TRANSFER(m_PreloadTextureAtlasData);
}

INSTANTIATE_TEMPLATE_TRANSFER(DetailPatch)
INSTANTIATE_TEMPLATE_TRANSFER(DetailPrototype)
INSTANTIATE_TEMPLATE_TRANSFER(DetailDatabase)

DetailDatabase::DetailDatabase(TerrainData* owner, TreeDatabase* treeDatabase)
    : m_Dirty(true), m_Owner(owner), m_TreeDatabase(treeDatabase), m_PatchCount(0), m_PatchSamples(8),
      m_Atlas(nullptr), m_WavingGrassTint(0.7f, 0.6f, 0.5f, 0.0f), m_WavingGrassStrength(0.5f),
      m_WavingGrassAmount(0.5f), m_WavingGrassSpeed(0.5f)
{
}

DetailDatabase::~DetailDatabase()
{
    if (m_Atlas != nullptr)
        DestroySingleObject(m_Atlas);
}

// Emptied and freed: a prototype refused by its load keeps no copy.
void DetailDatabase::ClearPrototypeGeometry(DetailPrototype& prototype)
{
    // Assigning a new vector gives up the storage, where clear() would keep the capacity.
    prototype.vertices = std::vector<Vector3f>();
    prototype.normals = std::vector<Vector3f>();
    prototype.uvs = std::vector<Vector2f>();
    prototype.colors = std::vector<ColorRGBA32>();
    prototype.triangles = std::vector<uint16_t>();
}

void DetailDatabase::ExtractPrototypeGeometry(std::vector<Texture2D*>& outTextures, LoadAllowance* load)
{
    // Slots without a texture stay in the list as null, so an index means the same prototype here,
    // in m_DetailPrototypes and in the packed rectangles.
    outTextures.assign(m_DetailPrototypes.size(), nullptr);
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
    {
        DetailPrototype& prototype = m_DetailPrototypes[i];
        bool built = false;
        if (prototype.usePrototypeMesh == 0)
        {
            Texture2D* texture = prototype.prototypeTexture.Resolve();
            if (texture != nullptr)
            {
                // The quad has a fixed four vertices and is not charged to the load, unlike a mesh
                // copy.
                BuildBillboard(prototype);
                outTextures[i] = texture;
                built = true;
            }
        }
        else if (GameObject* prefab = prototype.prototype.Resolve())
        {
            built = BuildFromPrefab(prototype, *prefab, outTextures[i], load, m_Owner);
        }
        // Unresolved references, failed checks and refused loads all end here, which also removes
        // geometry left from an earlier build.
        if (!built)
        {
            ClearPrototypeGeometry(prototype);
            outTextures[i] = nullptr;
        }
    }
}

void DetailDatabase::RemapUVs(const std::vector<Rectf>& rectangles)
{
    for (size_t i = 0; i < m_DetailPrototypes.size() && i < rectangles.size(); ++i)
    {
        const Rectf& rect = rectangles[i];
        // Scales, then shifts: in a rectangle at (0.5, 0) of size 0.25 x 0.5, the uv (1, 1)
        // becomes (0.75, 0.5). The result overwrites its input, so a second pass without a fresh
        // extraction would map the uvs twice.
        for (Vector2f& uv : m_DetailPrototypes[i].uvs)
            uv = Vector2f(rect.x + uv.x * rect.width, rect.y + uv.y * rect.height);
    }
}

void DetailDatabase::PackPreloadedAtlas(LoadAllowance* load)
{
    // The stored rectangles are indexed by prototype: a list of another
    // length is ignored and the main thread packs the prototypes' textures.
    if (m_PreloadTextureAtlasData.empty() || m_PreloadTextureAtlasData.size() != m_DetailPrototypes.size())
        return;
    std::vector<Texture2D*> textures;
    for (const PPtr<Texture2D>& reference : m_PreloadTextureAtlasData)
    {
        // Looked up by ID through the thread-safe call, since this runs on the loading thread. One
        // missing texture abandons the whole list, before any bytes are charged or an atlas is
        // made.
        Texture2D* texture = dynamic_pptr_cast<Texture2D>(InstanceIDToObjectThreadSafe(reference.GetInstanceID()));
        if (texture == nullptr)
            return;
        textures.push_back(texture);
    }
    // Refused: the main thread's build is refused too, and empties the prototypes.
    if (!TakeTerrainCopyBytes(load, AtlasBytes(textures), m_Owner))
        return;
    if (m_Atlas == nullptr)
    {
        // Registered later, by BuildPrototypeAtlas on the main thread.
        m_Atlas = static_cast<Texture2D*>(ProduceObject<Texture2D>(&GetKestromDefaultAllocator(), CreateNormal));
        if (m_Atlas == nullptr)
            return;
        m_Atlas->Reset();
        m_Atlas->AwakeFromLoadThreaded();
    }
    // Kept in a member because the uvs are extracted later, on the main thread, where
    // BuildPrototypeAtlas applies these rectangles.
    m_AtlasRectangles.assign(textures.size(), Rectf());
    PackTextures(*m_Atlas, kAtlasMaximumSize, int(textures.size()), textures.data(), m_AtlasRectangles.data(), 0,
                 false, false);
}

void DetailDatabase::BuildPrototypeAtlas(LoadAllowance* load)
{
    std::vector<Texture2D*> textures;
    // Comes before both paths below, as each remaps the uvs and needs them relative to the
    // prototype's own texture again.
    ExtractPrototypeGeometry(textures, load);
    // The atlas bytes were charged in PackPreloadedAtlas, so this path takes none. Once the atlas
    // has an ID, a later rebuild goes through the packing below.
    if (m_Atlas != nullptr && m_Atlas->GetInstanceID() == 0)
    {
        // Packed on the loading thread: registered and uploaded here.
        m_Atlas->AllocateAndAssignInstanceID();
        m_Atlas->SetHideFlags(kEngineObjectHideFlags);
        m_Atlas->SetWrapMode(kTexWrapClamp);
        RemapUVs(m_AtlasRectangles);
        m_Atlas->AwakeFromLoad(kAwakeFromCreate);
        m_Dirty = false;
        return;
    }
    if (m_Atlas == nullptr)
    {
        m_Atlas = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, nullptr, CreateNormal));
        // m_Dirty stays set here, so the next BuildAtlasIfDirty tries again.
        if (m_Atlas == nullptr)
            return;
        m_Atlas->Reset();
        m_Atlas->SetHideFlags(kEngineObjectHideFlags);
        // Cleared as packing clears it: with no prototype texture to pack,
        // the atlas is uploaded as it stands.
        if (m_Atlas->InitTexture(2, 2, kTexFormatARGB32, kTextureInitMipMap, 1))
            std::memset(m_Atlas->GetRawImageData(), 0, size_t(m_Atlas->GetCompleteImageSize()));
        m_Atlas->SetWrapMode(kTexWrapClamp);
    }
    // Without room for the atlas no prototype has its texture: none is drawn.
    if (!TakeTerrainCopyBytes(load, AtlasBytes(textures), m_Owner))
    {
        for (DetailPrototype& prototype : m_DetailPrototypes)
            ClearPrototypeGeometry(prototype);
        // Clearing the flag makes the refusal last until SetDirty; the build is not repeated on
        // each BuildAtlasIfDirty.
        m_Dirty = false;
        return;
    }
    std::vector<Rectf> rectangles(textures.size(), Rectf());
    // A failed packing leaves the uvs as they were.
    if (!textures.empty() &&
        PackTextures(*m_Atlas, kAtlasMaximumSize, int(textures.size()), textures.data(), rectangles.data(), 0, true,
                     false))
        RemapUVs(rectangles);
    m_Dirty = false;
}

void DetailDatabase::BuildAtlasIfDirty(LoadAllowance* load)
{
    // Set by the constructor, so the first call builds even if nobody called SetDirty.
    if (m_Dirty)
        BuildPrototypeAtlas(load);
}
