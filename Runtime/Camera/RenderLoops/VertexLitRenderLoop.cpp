/*
 * Turns a queue of render objects into lit, lightmapped draw calls through the dynamic batcher.
 * Run clears the per-run buffers, then must call BuildPassEntries, SortPassEntries and
 * ExecutePasses in that order: building fills one data record per object and the pass entries,
 * sorting reorders only the entries, and executing reads both. Entries refer to objects and data
 * by index, and data refers to light blocks by byte offset, so the object vector and the light
 * buffer have to stay unchanged while entries execute. State is set when a batch begins and is
 * then relied on by the entries that join it. The pass filter and the lightmap binding test
 * lightmap use the same way, so the pass chosen and the textures bound agree.
 */
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/DynamicBatcher.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderable.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/TexEnv.h"

#include <algorithm>
#include <cstring>

// Sections: flags and filters - sort orders - batch keys - lightmaps and
// object matrices - building - executing.

namespace
{

const int kBatcherCapacity = 128;
const size_t kLightBufferBytes = 8192;
// A starting reservation, not a limit: m_Data grows past 256 objects through push_back.
const size_t kObjectDataCapacity = 256;
const int kNoLightmapIndex = 255;

// Written only by ExecutePasses. It is a plain bool without locking, which the main-thread rule of
// the render loop allows.
bool s_InsideRenderLoop = false;

int ReadOptionsMask()
{
    // Without quality settings no option is present, so a pass that requires one is filtered out.
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetCurrent().softVegetation ? ShaderKit::kPassOptionSoftVegetation : 0;
}

// This device reports no RGBM capability.
bool ReadRGBMLightmaps()
{
    return false;
}

// Folds every negative index into one value, so renderers without a lightmap compare equal in the
// batch key whichever negative number they hold.
int RendererLightmapIndex(const BaseRenderer& renderer)
{
    const int index = renderer.GetLightmapIndexInt();
    return index < 0 ? kNoLightmapIndex : index;
}

// Makes the same test as LightmapSetup, a nonzero lightmap texture. If the two differed, an object
// could be drawn with a lightmapped pass while the lightmap keyword is off.
bool IsLightmapIndexUsed(const LightmapSettings* settings, int index)
{
    return settings != nullptr && settings->GetLightmapTextures(index).lightmap != 0;
}

// ---- Sort orders ------------------------------------------------------------------------

// Everything the two orders compare, read once per entry: sorting then
// compares plain numbers instead of reaching through the render object and
// its material for every comparison. Two equal static batch indices are
// either both 0 (then the material index counts) or the same batch (then it
// does not), so the material index is kept only for entries outside a
// static batch; the material's instance ID is equal exactly when the
// material is the same one, so comparing it stands for the skipped
// comparison too.
struct SortKey
{
    SInt16 queue;
    UInt8 firstPassClear; // 0 for an object's first pass: first passes go first
    UInt8 pass;
    SInt32 staticBatchIndex;
    SInt32 materialIndex;
    SInt32 materialID;
    float sortDistance;
    // Position in the object vector. It breaks ties, since std::sort does not keep equal elements
    // in order, and it is what the sorted entry is rebuilt from.
    SInt32 index;
    // Carried along uncompared, so that the entry can be rebuilt whole after the sort.
    UInt32 flags;
};

// The object's material is dereferenced here, so every object that has a pass entry needs a
// non-null one.
SortKey MakeSortKey(const RenderObject& object, UInt32 flags, int index)
{
    SortKey key;
    key.queue = object.queue;
    key.firstPassClear = (flags & kPassEntryFirstPass) != 0 ? 0 : 1;
    key.pass = UInt8(flags & kPassEntryPassMask);
    key.staticBatchIndex = object.staticBatchIndex;
    key.materialIndex = object.staticBatchIndex == 0 ? object.materialIndex : 0;
    key.materialID = object.material->GetInstanceID();
    key.sortDistance = object.sortDistance;
    key.index = index;
    key.flags = flags;
    return key;
}

// Lexicographic on the keys' listed fields; sort distances equal as floats fall through.
#define KESTROM_SORT_BY(field)                                                                               \
    if (a.field != b.field)                                                                                  \
        return a.field < b.field;
// The larger value goes first. Sort distances are negated squares, so an object 2 units away (-4)
// comes before one 10 units away (-100), which is near to far.
#define KESTROM_SORT_BY_DESCENDING(field)                                                                    \
    if (a.field < b.field || b.field < a.field)                                                              \
        return b.field < a.field;
// The smaller value goes first: of -4 and -100, the object at -100 is drawn first, which is far to
// near.
#define KESTROM_SORT_BY_FLOAT(field)                                                                         \
    if (a.field < b.field || b.field < a.field)                                                              \
        return a.field < b.field;

// Queue; first passes; static batch; material index; material; pass; near to far.
bool OpaqueSortOrder(const SortKey& a, const SortKey& b)
{
    // State is compared before distance, so entries that can share a batch end up next to each
    // other and distance only orders entries of equal state. All first passes of a queue precede
    // its later passes, so the passes of one object need not be neighbours.
    KESTROM_SORT_BY(queue)
    KESTROM_SORT_BY(firstPassClear)
    KESTROM_SORT_BY(staticBatchIndex)
    KESTROM_SORT_BY(materialIndex)
    KESTROM_SORT_BY(materialID)
    KESTROM_SORT_BY(pass)
    KESTROM_SORT_BY_DESCENDING(sortDistance)
    return a.index < b.index;
}

// Queue; far to near; first passes; static batch; material index; material; pass.
bool TransparentSortOrder(const SortKey& a, const SortKey& b)
{
    // Distance comes directly after the queue because blending needs the farther object drawn
    // first. Material and static batch only group entries at exactly equal distance, so
    // transparent objects batch less readily than opaque ones.
    KESTROM_SORT_BY(queue)
    KESTROM_SORT_BY_FLOAT(sortDistance)
    KESTROM_SORT_BY(firstPassClear)
    KESTROM_SORT_BY(staticBatchIndex)
    KESTROM_SORT_BY(materialIndex)
    KESTROM_SORT_BY(materialID)
    KESTROM_SORT_BY(pass)
    return a.index < b.index;
}
#undef KESTROM_SORT_BY
#undef KESTROM_SORT_BY_DESCENDING
#undef KESTROM_SORT_BY_FLOAT

// ---- Batch keys ---------------------------------------------------------------------------

struct BatchKey
{
    // These defaults describe no real entry. The null light block alone makes SameLights fail, so
    // the first entry of a run always begins a batch.
    int transformType = -1;
    Material* material = nullptr;
    Shader* shader = nullptr;
    int subShaderIndex = -1;
    int passIndex = -1;
    // Points into the run's light buffer and is kept in the previous key across entries, so the
    // buffer must not grow or be cleared during execution.
    const uint8_t* lightBlock = nullptr;
    int lightmapIndex = -1;
    Vector4f tilingOffset = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
};

bool SameLights(const uint8_t* a, const uint8_t* b)
{
    // A null block matches nothing, not even another null one.
    if (a == nullptr || b == nullptr)
        return false;
    UInt32 countA, countB;
    // A block starts with a 32-bit count, and its light pointers begin at byte 8, not byte 4. Two
    // blocks with 3 lights each are equal when the 3 pointers from byte 8 on match. The comparison
    // is by order too: the same lights listed differently count as different.
    std::memcpy(&countA, a, sizeof(countA));
    std::memcpy(&countB, b, sizeof(countB));
    return countA == countB && std::memcmp(a + sizeof(uint64_t), b + sizeof(uint64_t), countA * sizeof(Light*)) == 0;
}

bool operator==(const BatchKey& a, const BatchKey& b)
{
    // Saves the field comparison for one and the same key, but also makes a key with a null light
    // block equal to itself, which the comparison below would not.
    if (&a == &b)
        return true;
    return a.transformType == b.transformType && a.material == b.material && a.shader == b.shader &&
           SameLights(a.lightBlock, b.lightBlock) && a.subShaderIndex == b.subShaderIndex &&
           a.passIndex == b.passIndex && a.lightmapIndex == b.lightmapIndex && a.tilingOffset.x == b.tilingOffset.x &&
           a.tilingOffset.y == b.tilingOffset.y && a.tilingOffset.z == b.tilingOffset.z &&
           a.tilingOffset.w == b.tilingOffset.w;
}

void SetBuiltinTextureHandle(const char* name, int handle)
{
    int row = -1;
    // A name that is not among the built-in textures is ignored.
    if (FindBuiltinTextureName(name, &row))
        GetBuiltinTexEnv(row).SetTextureHandle(handle, 1.0f, 1.0f);
}

// Rows of the built-in names the lightmap binding writes, looked up once.
struct LightmapRows
{
    LightmapRows()
    {
        // A row still at -1 makes LightmapSetup skip that value, so a missing name costs the
        // binding but does not write outside the tables.
        FindBuiltinVectorName("kestrom_LightmapST", &tilingRow);
        FindBuiltinMatrixName("kestrom_LightmapMatrix", &matrixRow);
        onKeyword = ShaderKeywordMap::Create("LIGHTMAP_ON");
        offKeyword = ShaderKeywordMap::Create("LIGHTMAP_OFF");
    }
    int tilingRow = -1;
    int matrixRow = -1;
    int onKeyword;
    int offKeyword;
};

const LightmapRows& GetLightmapRows()
{
    // Built on the first call, so the names are looked up at the first lightmap setup and not
    // during static initialization.
    static const LightmapRows s_Rows;
    return s_Rows;
}

} // namespace

// ---- Flags and filters ------------------------------------------------------------------------

bool IsInsideRenderLoop()
{
    return s_InsideRenderLoop;
}

bool IsPassUsable(int options, int requirements, bool lightmapped, bool rgbmLightmaps)
{
    // The low 16 bits are the options the pass needs, and all of them must be set: a pass needing
    // two options is rejected when only one is present. A pass needing none gets through to the
    // light mode test.
    const int required = requirements & 0xFFFF;
    if ((required & options) != required)
        return false;
    // The light mode sits in its own byte above the options. Exactly one of the three vertex modes
    // fits a given object, while the always mode fits both lightmapped and plain ones. With
    // ReadRGBMLightmaps returning false, the RGBM mode is never chosen by this loop.
    switch ((requirements >> ShaderKit::kPassLightModeShift) & 0xFF)
    {
    case ShaderKit::kLightModeAlways: return true;
    case ShaderKit::kLightModeVertex: return !lightmapped;
    case ShaderKit::kLightModeVertexLM: return lightmapped && !rgbmLightmaps;
    case ShaderKit::kLightModeVertexLMRGBM: return lightmapped && rgbmLightmaps;
    default: return false;
    }
}

// ---- Lightmaps and object matrices -------------------------------------------------------------

bool LightmapSetup(const LightmapSettings* settings, int lightmapIndex, const Vector4f& tilingOffset, bool setMatrix)
{
    const LightmapRows& rows = GetLightmapRows();
    const LightmapTextureIDs ids =
        settings != nullptr ? settings->GetLightmapTextures(lightmapIndex) : LightmapTextureIDs();
    // The on and off keywords are switched as a pair on both paths, so one of them is enabled and
    // the other disabled after each call. Textures, tiling and matrix keep their last values here;
    // shaders have to go by the keyword.
    if (ids.lightmap == 0)
    {
        EnableShaderKeyword(rows.offKeyword);
        DisableShaderKeyword(rows.onKeyword);
        return false;
    }
    EnableShaderKeyword(rows.onKeyword);
    DisableShaderKeyword(rows.offKeyword);
    SetBuiltinTextureHandle("kestrom_Lightmap", ids.lightmap);
    // A lightmap without an indirect texture gets black, so the handle of an earlier lightmap does
    // not stay bound.
    SetBuiltinTextureHandle("kestrom_LightmapInd", ids.indirect != 0 ? ids.indirect : GetBlackTextureID());
    BuiltinShaderParams& params = GetShaderKitBuiltinParams();
    if (rows.tilingRow >= 0)
    {
        float* st = params.vectors[rows.tilingRow];
        st[0] = tilingOffset.x;
        st[1] = tilingOffset.y;
        st[2] = tilingOffset.z;
        st[3] = tilingOffset.w;
    }
    if (setMatrix && rows.matrixRow >= 0)
    {
        // Scale goes on the diagonal and offset into elements 12 and 13, the translation of a
        // column-major matrix. A tiling of (0.25, 0.25, 0.5, 0) takes the coordinate (0.5, 0.5) to
        // (0.625, 0.125).
        Matrix4x4f matrix;
        matrix.SetIdentity();
        matrix[0] = tilingOffset.x;
        matrix[5] = tilingOffset.y;
        matrix[12] = tilingOffset.z;
        matrix[13] = tilingOffset.w;
        std::copy(matrix.GetPtr(), matrix.GetPtr() + 16, params.matrices[rows.matrixRow]);
    }
    return true;
}

void SetupObjectMatrix(const Matrix4x4f& worldMatrix, int transformType)
{
    if (g_GfxDevice == nullptr)
        return;
    g_GfxDevice->SetWorldMatrix(worldMatrix);
    int normalization = kNormalizationDisabled;
    // The non-uniform bit wins over the uniform one. Type 10 (2 + 8) gives scale normalization
    // with mirrored winding, type 12 (4 + 8) full normalization with mirrored winding.
    if (transformType & 4)
        normalization = kNormalizationFull;
    else if (transformType & 2)
        normalization = kNormalizationScale;
    g_GfxDevice->SetNormalizationBackface(normalization, (transformType & 8) != 0);
}

// ---- Building ------------------------------------------------------------------------------------

VertexLitRenderLoop::VertexLitRenderLoop()
    : m_Loop(nullptr), m_Objects(nullptr), m_LightBlocks(kLightBufferBytes), m_Scratch(kLightBufferBytes),
      m_Batcher(CreateDynamicBatcher(kBatcherCapacity))
{
    m_Data.reserve(kObjectDataCapacity);
}

// Defaulted here and not in the header, because the unique_ptr needs the complete DynamicBatcher
// type to delete it and the header only declares the class.
VertexLitRenderLoop::~VertexLitRenderLoop() = default;

void DoVertexLitRenderLoop(VertexLitRenderLoop& state, RenderLoop& loop, std::vector<RenderObject>& objects,
                           bool opaque)
{
    state.Run(loop, objects, opaque);
}

void VertexLitRenderLoop::Run(RenderLoop& loop, std::vector<RenderObject>& objects, bool opaque)
{
    if (g_GfxDevice != nullptr)
        g_GfxDevice->InvalidateTexEnvCache();
    // Borrowed from the caller for this run and replaced by the next one. ExecutePasses reads
    // both, so it relies on a run having set them.
    m_Loop = &loop;
    m_Objects = &objects;
    m_Data.clear();
    m_Entries.clear();
    m_LightBlocks.Clear();
    m_Scratch.Clear();
    // Reset together with the light buffer: an offset from the last run would point into blocks
    // that are no longer there.
    m_SharedLightBlock = kNoLightBlock;
    BuildPassEntries();
    SortPassEntries(opaque);
    ExecutePasses();
}

void VertexLitRenderLoop::SortPassEntries(bool opaque)
{
    // Filled and emptied before any entry runs (no callback can reach it
    // meanwhile), so one buffer serves every loop; it keeps its storage.
    static std::vector<SortKey> s_Keys;
    const std::vector<RenderObject>& objects = *m_Objects;
    s_Keys.clear();
    for (const RenderPassEntry& entry : m_Entries)
        s_Keys.push_back(MakeSortKey(objects[size_t(entry.objectIndex)], entry.flags, entry.objectIndex));
    if (opaque)
        std::sort(s_Keys.begin(), s_Keys.end(),
                  [](const SortKey& a, const SortKey& b) { return OpaqueSortOrder(a, b); });
    else
        std::sort(s_Keys.begin(), s_Keys.end(),
                  [](const SortKey& a, const SortKey& b) { return TransparentSortOrder(a, b); });
    // Each entry gave one key, so the sorted keys overwrite the entries in place without a resize.
    for (size_t i = 0; i < s_Keys.size(); ++i)
        m_Entries[i] = RenderPassEntry{s_Keys[i].index, s_Keys[i].flags};
    s_Keys.clear();
}

void VertexLitRenderLoop::BuildPassEntries()
{
    const int options = ReadOptionsMask();
    const bool rgbm = ReadRGBMLightmaps();
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const LightList& lights = GetLightList();
    std::vector<RenderObject>& objects = *m_Objects;
    for (size_t n = 0; n < objects.size(); ++n)
    {
        const RenderObject& object = objects[n];
        // Pushed before any early exit, so m_Data stays parallel to the objects. An object skipped
        // below keeps this placeholder, which is never read because it gets no entry.
        m_Data.push_back(RenderObjectData{0, -1});
        SceneNode& node = *object.visibleNode->sceneNode;
        const bool lightmapped = IsLightmapIndexUsed(lightmaps, RendererLightmapIndex(*node.renderer));
        ShaderKit::IntShader* shader = object.shader->GetShaderKitShader();
        if (shader == nullptr)
            continue;
        // A shader chooses its subshader separately for lightmapped and plain objects, so two
        // objects with the same shader may use different ones. That is why the index is kept per
        // object.
        const int subShaderIndex =
            shader->chosenSubShader[lightmapped ? ShaderKit::kRenderPathVertexLitLightmapped : ShaderKit::kRenderPathVertexLit];
        if (subShaderIndex < 0 || subShaderIndex >= shader->GetSubShaderCount())
            continue;
        RenderObjectData& data = m_Data.back();
        // Lights are gathered once per object, after the checks above, so skipped objects cost no
        // light work and all passes of an object share one block.
        data.lightBlockOffset = static_cast<UInt32>(
            GetObjectLights(lights, node, lightmapped, m_LightBlocks, m_Scratch, m_SharedLightBlock));
        data.subShaderIndex = subShaderIndex;

        const ShaderKit::SubShader& subShader = shader->GetSubShader(subShaderIndex);
        const int passCount = subShader.GetPassCount();
        int usable = 0;
        // Only "one" or "more than one" matters, so counting stops at the second usable pass. It
        // has to be known before the first entry is written, as that entry carries the flag too.
        for (int k = 0; k < passCount && usable < 2; ++k)
            usable += IsPassUsable(options, subShader.GetPass(k)->GetRequirements(), lightmapped, rgbm) ? 1 : 0;
        const UInt32 multiPass = usable >= 2 ? kPassEntryMultiPass : 0;
        bool first = true;
        for (int k = 0; k < passCount; ++k)
        {
            if (!IsPassUsable(options, subShader.GetPass(k)->GetRequirements(), lightmapped, rgbm))
                continue;
            // The pass index takes the low byte, the flags the bits above it. With passes 0 and 2
            // of three usable, the entries carry 0x30000 and 0x20002; with only pass 1 usable, the
            // single entry carries 0x10001.
            m_Entries.push_back(
                RenderPassEntry{static_cast<int>(n), multiPass | (first ? UInt32(kPassEntryFirstPass) : 0u) | UInt32(k)});
            first = false;
        }
    }
}

// ---- Executing -------------------------------------------------------------------------------------

void VertexLitRenderLoop::ExecutePasses()
{
    RenderLoop& loop = *m_Loop;
    std::vector<RenderObject>& objects = *m_Objects;
    RenderableMap& renderables = GetRenderables();
    const RenderSettings* settings = GetRenderSettingsPtr();
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();

    int currentQueue = loop.GetQueueLowerBound();
    // The map is ordered by queue number, so one cursor moving forward is enough to call each
    // Renderable at its place between the objects.
    RenderableMap::iterator cursor = renderables.lower_bound(currentQueue);
    if (g_GfxDevice != nullptr)
        g_GfxDevice->SetViewMatrix(loop.GetWorldToCameraMatrix());
    BatchKey previous;
    int batchCount = 0;
    const ChannelAssigns* channels = nullptr;
    s_InsideRenderLoop = true;

    Matrix4x4f identity;
    identity.SetIdentity();
    for (const RenderPassEntry& entry : m_Entries)
    {
        RenderObject& object = objects[entry.objectIndex];
        const RenderObjectData& data = m_Data[entry.objectIndex];
        BaseRenderer& renderer = *object.visibleNode->sceneNode->renderer;

        if (object.queue > currentQueue)
        {
            // Geometry still waiting in the batcher belongs to the lower queue and must be drawn
            // before the Renderables.
            m_Batcher->Flush();
            s_InsideRenderLoop = false;
            // With objects in queues 1000 and 2000, a Renderable at 1500 is called between them.
            // One at 2000 is called before the objects of 2000, because the comparison includes
            // the queue being entered.
            for (; cursor != renderables.end() && cursor->first <= object.queue; ++cursor)
                cursor->second->RenderRenderable();
            s_InsideRenderLoop = true;
            currentQueue = object.queue;
            batchCount = 0;
        }

        BatchKey key;
        key.transformType = object.visibleNode->transformType;
        key.material = object.material;
        key.shader = object.shader;
        key.subShaderIndex = data.subShaderIndex;
        key.passIndex = int(entry.flags & kPassEntryPassMask);
        // The pointer is formed only now, when all blocks have been added; building recorded just
        // the offset.
        key.lightBlock = m_LightBlocks.GetData() + data.lightBlockOffset;
        key.lightmapIndex = RendererLightmapIndex(renderer);
        // Objects in a static batch use identity tiling, so differing offsets of their renderers
        // cannot split the batch.
        key.tilingOffset = object.staticBatchIndex != 0 ? Vector4f(1.0f, 1.0f, 0.0f, 0.0f)
                                                        : renderer.GetLightmapTilingOffset();

        // The previous key starts with index -1 and a real index is at least 0, so the first entry
        // invalidates the cache as well.
        if (previous.lightmapIndex != key.lightmapIndex && g_GfxDevice != nullptr)
            g_GfxDevice->InvalidateTexEnvCache();

        // Outside a static batch, an object with several usable passes never joins the batch
        // before it, even when the keys are equal.
        const bool alwaysNewBatch = (entry.flags & kPassEntryMultiPass) != 0 && object.staticBatchIndex == 0;
        if (!alwaysNewBatch && key == previous)
            ++batchCount;
        else
        {
            m_Batcher->Flush();
            previous = key;
            batchCount = 0;
        }

        if (g_GfxDevice != nullptr)
            g_GfxDevice->SetWorldMatrix(identity);
        if (settings != nullptr)
            settings->SetupAmbient();

        const bool custom = renderer.ApplyCustomProperties(object.materialIndex);
        if (custom)
        {
            m_Batcher->Flush();
            // A real key has a material, so a null one here cannot match the next entry. This
            // keeps an object with custom properties from sharing its batch with the one after it.
            previous.material = nullptr;
            batchCount = 0;
        }
        // A pass that can change nothing on the target (a quad faded out to
        // alpha 0) is not drawn. Its entry has begun a batch of its own (its
        // material differs from any drawn neighbour's); the next entry begins
        // another, so the objects around it batch as they did.
        else if (renderer.RenderOnlyDraws() &&
                 object.material->PassDrawsNothing(key.passIndex, object.shader, data.subShaderIndex))
        {
            previous.material = nullptr;
            batchCount = 0;
            continue;
        }
        // Entries that join a batch skip this block and use the keywords, lights and pass its
        // first entry set. A custom entry always goes through it.
        if (custom || batchCount == 0)
        {
            LightmapSetup(lightmaps, key.lightmapIndex, key.tilingOffset, true);
            // Lights and lightmap are applied before the pass is set, and they come from the same
            // data the batch key was compared on.
            const LightBlock block = ReadLightBlock(m_LightBlocks, data.lightBlockOffset);
            ApplyObjectLights(block.count, block.lights);
            channels = object.material->SetPassWithShader(key.passIndex, object.shader, data.subShaderIndex);
        }
        // The channels come from the entry that began the batch. When setting its pass returned
        // none, the whole batch adds nothing.
        if (channels != nullptr)
            m_Batcher->AddObject(renderer, object.subsetIndex, *channels, *object.visibleNode, key.transformType);
    }

    // The last batch has no following entry to flush it, and it must be drawn while the flag still
    // says objects are being drawn.
    m_Batcher->Flush();
    s_InsideRenderLoop = false;
    if (g_GfxDevice != nullptr)
        g_GfxDevice->SetViewMatrix(loop.GetWorldToCameraMatrix());
    while (cursor != renderables.end() && cursor->first < loop.GetQueueLowerBound())
        ++cursor;
    // Calls the Renderables above the last object's queue, with the upper bound itself excluded.
    // With no entries at all, every Renderable in the range is called here.
    for (; cursor != renderables.end() && cursor->first < loop.GetQueueUpperBound(); ++cursor)
        cursor->second->RenderRenderable();
}
