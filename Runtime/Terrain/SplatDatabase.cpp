/*
 * Blends a terrain's splat textures, weighted by its alpha maps, into the base map on the CPU, and
 * creates alpha maps that are absent. After a stored read, TakeMapsFromLoad settles whether the
 * maps may be made, and CheckResolutions consults that answer before a map is sized.
 * RebuildBaseMap clears the pixels and hands them to BlendAlphaGroup once per alpha map. A load
 * with a threaded step blends there and calls ApplyBaseMap later on the main thread; other loads
 * run EnsureAlphaTextures, which sets the dirty flag, then RebuildBaseMapIfDirty.
 */
#include "Runtime/Terrain/SplatDatabase.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Serialize/LoadAllowance.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Allocator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{

const int kMaximumResolution = 10000;
// The largest map no stored pixels need to back: the default terrain's. A
// larger alpha map must be the size of an alpha texture that resolves, a
// larger base map no finer than the alpha maps or the heightmap's samples it
// stands for, so a few stored bytes cannot size hundreds of megabytes.
const int kUnbackedResolution = 512;

// An RGBA map of side resolution with its mipmaps.
size_t MapBytes(int resolution)
{
    // Such a side counts as no bytes because CheckResolutions refuses to make the map at all.
    if (resolution < 1 || resolution > kMaximumResolution)
        return 0;
    // Four bytes per texel, and the mipmaps add a third: 512 gives 512 x 512 x 16 / 3 = 1398101
    // bytes.
    return size_t(resolution) * size_t(resolution) * 16 / 3;
}

// References may be resolved on the loading thread.
Texture2D* ResolveTexture(const PPtr<Texture2D>& reference)
{
    return dynamic_pptr_cast<Texture2D>(InstanceIDToObjectThreadSafe(reference.GetInstanceID()));
}

// A float-to-integer step that cannot overflow: NaN gives 0, the rest is
// clamped to the int range (a tile size of 0 or an empty terrain give
// infinities here).
int SaturatingInt(double value)
{
    if (!(value == value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

// One splat's texture read at its mip level and walked in 16.16 fixed point;
// positions wrap with the masks (unsigned, so wrapping is defined).
struct SplatSampler
{
    std::vector<uint32_t> pixels;
    uint32_t width = 1;
    uint32_t xMask = 0, yMask = 0;
    uint32_t xStep = 0, yStep = 0;
    uint32_t xStart = 0, yPosition = 0;
    uint32_t xPosition = 0, rowOffset = 0;
};

// Picks the mip level whose texels come closest to one base map pixel, rounding towards the finer
// one. A terrain 600 wide with tiles of 15 has 40 tiles, so at resolution 512 a tile covers 12
// pixels; a 1024 x 1024 texture then has 1048576 / 144 = 7281 texels per pixel, half of whose log2
// is 6.4, hence level 6, 16 texels wide.
void SetUpSampler(const SplatPrototype& splat, Texture2D& texture, int resolution, float terrainX, float terrainZ,
                  const TerrainData* owner, SplatSampler& sampler)
{
    const int width = texture.GetDataWidth();
    const int height = texture.GetDataHeight();
    const double tilesX = double(terrainX) / double(splat.tileSize.x);
    const double tilesZ = double(terrainZ) / double(splat.tileSize.y);
    // At least 1, so the division below is never by zero when a tile is smaller than a pixel. With
    // both at the int maximum the product still fits 64 bits.
    const int64_t across = std::max(1, SaturatingInt(resolution / tilesX));
    const int64_t down = std::max(1, SaturatingInt(resolution / tilesZ));
    const int64_t texelsPerPixel = (int64_t(width) * height) / (across * down);
    int level = texelsPerPixel > 0 ? SaturatingInt(0.5 * std::log2(float(texelsPerPixel))) : 0;
    level = std::max(0, std::min(level, texture.CountDataMipmaps() - 1));
    const uint32_t levelWidth = uint32_t(std::max(width >> level, 1));
    const uint32_t levelHeight = uint32_t(std::max(height >> level, 1));
    sampler.pixels.assign(size_t(levelWidth) * levelHeight, 0u);
    if (!texture.GetPixels32Decompressed(level, reinterpret_cast<uint8_t*>(sampler.pixels.data())))
    {
        ErrorStringObject("Failed to get pixels of splat texture", owner);
        // The failed read may have written part of the buffer. Zeroed texels make this splat add
        // black.
        std::fill(sampler.pixels.begin(), sampler.pixels.end(), 0u);
    }
    sampler.width = levelWidth;
    // A masked position cannot exceed the mask, so its whole part stays below the level's side.
    // The wrap is seamless for sides that are powers of two.
    sampler.xMask = levelWidth * 65536u - 1u;
    sampler.yMask = levelHeight * 65536u - 1u;
    // Texels per pixel in 16.16: 16 texels x 40 tiles / 512 pixels = 1.25, stored as 81920.
    sampler.xStep = uint32_t(SaturatingInt(levelWidth * tilesX / resolution * 65536.0));
    sampler.yStep = uint32_t(SaturatingInt(levelHeight * tilesZ / resolution * 65536.0));
    // The terrain size cancels out, leaving offset / tile size in texels: an offset of 7.5 on a
    // tile of 15 starts 8 texels into a 16 texel level. A negative offset wraps through the
    // unsigned cast and the mask, so -1 texel becomes 15.
    sampler.xStart = uint32_t(SaturatingInt(splat.tileOffset.x / terrainX * tilesX * levelWidth * 65536.0));
    sampler.yPosition =
        (uint32_t(SaturatingInt(splat.tileOffset.y / terrainZ * tilesZ * levelHeight * 65536.0)) + sampler.yStep / 2) &
        sampler.yMask;
}

// A splat without a texture: one white texel that never moves.
void SetUpWhiteSampler(SplatSampler& sampler)
{
    // The reset matters: masks and steps of 0 hold both positions at 0, so the single texel is the
    // one read for each pixel.
    sampler = SplatSampler();
    sampler.pixels.assign(1, 0xFFFFFFFFu);
}

// Red and blue in one multiply, green (with alpha, dropped) in another.
inline uint32_t Weigh(uint32_t texel, uint32_t weight)
{
    // Each product is at most 255 x 255 = 65025, which fits its 16-bit lane, so the two channels
    // do not disturb each other. A channel of 200 at weight 128 gives 25600 >> 8 = 100. Weights
    // adding up to at most 255 over all splats also keep the summed channels from carrying.
    const uint32_t redBlue = (((texel & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    const uint32_t green = (((texel >> 8) & 0x00FF00FFu) * weight) & 0x0000FF00u;
    return redBlue + green;
}

} // namespace

template <class TransferFunction>
void SplatPrototype::Transfer(TransferFunction& transfer)
{
    TRANSFER(texture);
    TRANSFER(tileSize);
    TRANSFER(tileOffset);
}

// The base map and its flags are not stored: the map is derived from these fields, and
// TakeMapsFromLoad decides the allowance afresh.
template <class TransferFunction>
void SplatDatabase::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Splats, "m_Splats");
    TRANSFER(m_AlphaTextures);
    TRANSFER(m_AlphamapResolution);
    TRANSFER(m_BaseMapResolution);
}

INSTANTIATE_TEMPLATE_TRANSFER(SplatPrototype)
INSTANTIATE_TEMPLATE_TRANSFER(SplatDatabase)

SplatDatabase::SplatDatabase(TerrainData* owner)
    : m_BaseMap(nullptr), m_Owner(owner), m_AlphamapResolution(512), m_BaseMapResolution(512), m_BaseMapDirty(true),
      m_MapsAllowed(true)
{
}

SplatDatabase::~SplatDatabase()
{
    // Still null when no rebuild got past CheckResolutions.
    if (m_BaseMap != nullptr)
        DestroySingleObject(m_BaseMap);
}

// Must predict what EnsureAlphaTextures creates, since the load pays by this count. Nine splats
// need three maps; with none stored the answer is 2, not 3, because maps 1 and 2 share a texture.
// The loop can therefore stop at the first gap past map 0.
int SplatDatabase::CountAlphaTexturesToCreate() const
{
    bool firstMissing = false;
    bool laterMissing = false;
    const int count = GetAlphaTextureCount();
    for (int i = 0; i < count && !laterMissing; ++i)
    {
        if (size_t(i) < m_AlphaTextures.size() && m_AlphaTextures[i].GetInstanceID() != 0)
            continue;
        (i == 0 ? firstMissing : laterMissing) = true;
    }
    return int(firstMissing) + int(laterMissing);
}

size_t SplatDatabase::GetUnbackedMapBytes() const
{
    // The heightmap's own samples back a base map no finer than they are.
    const int heightmapSide = m_Owner != nullptr ? m_Owner->GetHeightmap().GetHeldSide() : 0;
    // A base map of 1024 over a heightmap side of 513 counts in full, 5592405 bytes; at 513 or
    // below it would cost nothing.
    const size_t baseMap = m_BaseMapResolution > heightmapSide ? MapBytes(m_BaseMapResolution) : 0;
    return baseMap + size_t(CountAlphaTexturesToCreate()) * MapBytes(m_AlphamapResolution);
}

// Needs the splats, the resolutions and the heightmap already read, so TerrainData::Transfer calls
// it after all of them. It must also precede the load steps, which make maps according to the flag
// set here.
void SplatDatabase::TakeMapsFromLoad(LoadAllowance& load)
{
    m_MapsAllowed = load.TakeBytes(GetUnbackedMapBytes());
    if (m_MapsAllowed || !load.IsFirstRefusal())
        return;
    char message[200];
    std::snprintf(message, sizeof(message),
                  "Terrain maps of one load may take %zu bytes that no stored data holds; the terrains past it "
                  "get no base map or alpha maps.",
                  kLoadByteAllowance);
    ErrorStringObject(message, m_Owner);
}

bool SplatDatabase::CheckResolutions() const
{
    if (!m_MapsAllowed)
        return false; // the load has said so once
    // The range comes first: the later tests and the buffers sized after this call rely on it.
    if (m_AlphamapResolution < 1 || m_AlphamapResolution > kMaximumResolution || m_BaseMapResolution < 1 ||
        m_BaseMapResolution > kMaximumResolution)
    {
        ErrorStringObject("Terrain alpha map and base map resolutions must lie between 1 and 10000.", m_Owner);
        return false;
    }
    char message[160];
    // Resolving the textures is left to maps above the limit; smaller ones need no backing.
    if (m_AlphamapResolution > kUnbackedResolution && !HasAlphaTextureOfResolution())
    {
        std::snprintf(message, sizeof(message),
                      "Terrain alpha map resolution %d is above %d and no alpha texture holds that many texels.",
                      m_AlphamapResolution, kUnbackedResolution);
        ErrorStringObject(message, m_Owner);
        return false;
    }
    const int heightmapSide = m_Owner != nullptr ? m_Owner->GetHeightmap().GetHeldSide() : 0;
    // Any one of the three is enough. An alpha map of 256 with a heightmap side of 2049 allows a
    // base map up to 2049.
    const int finestBacked = std::max(std::max(kUnbackedResolution, m_AlphamapResolution), heightmapSide);
    if (m_BaseMapResolution > finestBacked)
    {
        std::snprintf(message, sizeof(message),
                      "Terrain base map resolution %d is finer than its alpha maps and heightmap (at most %d).",
                      m_BaseMapResolution, finestBacked);
        ErrorStringObject(message, m_Owner);
        return false;
    }
    return true;
}

// One texture with both sides equal to the resolution is enough here; ReadAlphaPixels still checks
// the size of each map it reads.
bool SplatDatabase::HasAlphaTextureOfResolution() const
{
    for (const PPtr<Texture2D>& reference : m_AlphaTextures)
    {
        const Texture2D* texture = ResolveTexture(reference);
        if (texture != nullptr && texture->GetDataWidth() == m_AlphamapResolution &&
            texture->GetDataHeight() == m_AlphamapResolution)
            return true;
    }
    return false;
}

void SplatDatabase::EnsureAlphaTextures(int loadMode)
{
    // This bit means the threaded step ran and has already attempted the base map, so nothing is
    // created or marked dirty.
    if ((loadMode & 2) != 0)
        return;
    const int count = GetAlphaTextureCount();
    // Only grows the list, so entries beyond the splats' need keep their references.
    if (int(m_AlphaTextures.size()) < count)
        m_AlphaTextures.resize(count);
    // Every missing map past the first holds no weight: they share one clear
    // texture, so a long list of splats makes at most two textures.
    Texture2D* clear = nullptr;
    for (int i = 0; i < count; ++i)
    {
        if (m_AlphaTextures[i].Resolve() != nullptr)
            continue;
        Texture2D* texture = nullptr;
        // Red is channel 0, the weight of splat 0, so the ground shows that splat alone until it
        // is painted.
        if (i == 0)
            texture = CreateAlphaTexture(ColorRGBAf(1.0f, 0.0f, 0.0f, 0.0f));
        else
            texture = clear != nullptr ? clear : (clear = CreateAlphaTexture(ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f)));
        m_AlphaTextures[i] = PPtr<Texture2D>(texture);
    }
    m_BaseMapDirty = true;
}

Texture2D* SplatDatabase::CreateAlphaTexture(const ColorRGBAf& color)
{
    // Null here, or from a failed creation, leaves the list entry unset; its splats then read as
    // weight 0.
    if (!CheckResolutions())
        return nullptr;
    Texture2D* texture =
        Texture2D::CreateForScript(m_AlphamapResolution, m_AlphamapResolution, kTexFormatARGB32, true);
    if (texture == nullptr)
        return nullptr;
    // Clamping keeps filtering at one edge of the terrain from picking up weights of the opposite
    // edge.
    texture->SetWrapMode(kTexWrapClamp);
    FillTextureWithColor(*texture, color);
    char name[32];
    // The number is the length of the list at this moment, not the map's index.
    std::snprintf(name, sizeof(name), "SplatAlpha %u", unsigned(m_AlphaTextures.size()));
    texture->SetName(name);
    return texture;
}

void FillTextureWithColor(Texture2D& texture, const ColorRGBAf& color)
{
    ImageReference image;
    // The fill writes four bytes per pixel, so a format of another size would be overrun or
    // garbled.
    if (!texture.GetImageReference(&image, 0, 0) || GetBytesFromTextureFormat(image.GetFormat()) != 4)
    {
        ErrorString("Unable to retrieve image reference");
        return;
    }
    // Clamps and rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    auto channel = [](float value) { return uint8_t(std::min(std::max(value, 0.0f), 1.0f) * 255.0f + 0.5f); };
    const uint8_t argb[4] = {channel(color.a), channel(color.r), channel(color.g), channel(color.b)};
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x)
            std::memcpy(row + 4 * x, argb, 4);
    }
    // Mipmaps derive from the pixels just written, so they are rebuilt before the upload.
    if (texture.HasMipMap())
        texture.RebuildMipMap();
    texture.UpdateImageData();
}

// Callers must have checked the resolution's range, since it sizes the buffer. On false they treat
// the group's weights as 0 and do not use the pixels.
bool SplatDatabase::ReadAlphaPixels(size_t index, std::vector<uint8_t>& pixels) const
{
    const size_t resolution = size_t(m_AlphamapResolution);
    Texture2D* texture = index < m_AlphaTextures.size() ? ResolveTexture(m_AlphaTextures[index]) : nullptr;
    char message[96];
    if (texture == nullptr)
    {
        std::snprintf(message, sizeof(message), "splatdatabase alphamap %d is null", int(index));
        ErrorStringObject(message, m_Owner);
        return false;
    }
    // A texture of another size would overrun the pixel buffer.
    if (size_t(texture->GetDataWidth()) != resolution || size_t(texture->GetDataHeight()) != resolution)
    {
        std::snprintf(message, sizeof(message), "splatdatabase alphamap %d is not %d x %d texels", int(index),
                      m_AlphamapResolution, m_AlphamapResolution);
        ErrorStringObject(message, m_Owner);
        return false;
    }
    pixels.assign(resolution * resolution * 4, 0);
    return texture->GetPixels32Decompressed(0, pixels.data());
}

void SplatDatabase::ReadAlphaWeights(std::vector<uint8_t>& out) const
{
    out.clear();
    if (m_AlphamapResolution < 1 || m_AlphamapResolution > kMaximumResolution)
        return;
    const size_t splats = m_Splats.size();
    const size_t texels = size_t(m_AlphamapResolution) * size_t(m_AlphamapResolution);
    // Zeroed first, so splats whose alpha map cannot be read report weight 0.
    out.assign(texels * splats, 0);
    std::vector<uint8_t> pixels;
    for (size_t i = 0; i * 4 < splats; ++i)
    {
        if (!ReadAlphaPixels(i, pixels))
            continue;
        // The last map may be partly used: with 5 splats, map 1 supplies one channel, and splat 4
        // at texel 2 lands at 2 x 5 + 4 = 14.
        const size_t channels = std::min<size_t>(4, splats - 4 * i);
        for (size_t t = 0; t < texels; ++t)
            for (size_t c = 0; c < channels; ++c)
                out[t * splats + 4 * i + c] = pixels[t * 4 + c];
    }
}

void SplatDatabase::RebuildBaseMap(bool apply)
{
    // A refusal keeps any earlier base map and leaves the dirty flag as it was.
    if (!CheckResolutions())
        return;
    const int resolution = m_BaseMapResolution;
    if (m_BaseMap == nullptr)
    {
        // Registered later, by ApplyBaseMap on the main thread.
        m_BaseMap = static_cast<Texture2D*>(ProduceObject<Texture2D>(&GetKestromDefaultAllocator(), CreateNormal));
        m_BaseMap->Reset();
        m_BaseMap->InitTexture(resolution, resolution, kTexFormatRGBA32, kTextureInitMipMap, 1);
    }
    else if (m_BaseMap->GetDataWidth() != resolution || m_BaseMap->GetDataHeight() != resolution ||
             m_BaseMap->GetTextureFormat() != kTexFormatRGBA32 || !m_BaseMap->HasMipMap())
    {
        m_BaseMap->Resize(resolution, resolution, kTexFormatRGBA32, true);
    }
    ImageReference image;
    if (!m_BaseMap->GetImageReference(&image, 0, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", m_Owner);
        return;
    }
    // With no splats every byte is 255; otherwise the splats' contributions
    // add up from 0.
    for (int y = 0; y < resolution; ++y)
        std::memset(image.GetRowPtr(y), m_Splats.empty() ? 255 : 0, size_t(resolution) * 4);
    for (size_t first = 0; first < m_Splats.size(); first += 4)
        BlendAlphaGroup(first / 4, image);
    // Only after the last group, because the mipmaps average finished pixels.
    m_BaseMap->RebuildMipMap();
    if (apply)
        ApplyBaseMap();
    // Cleared even without apply; that caller must still run ApplyBaseMap to register and upload
    // the map.
    m_BaseMapDirty = false;
}

void SplatDatabase::BlendAlphaGroup(size_t alphaIndex, ImageReference& image) const
{
    // One alpha texture's splats at a time: the memory is one alpha map and
    // four splat textures, however many splats the terrain lists. Pixels are
    // plain 32-bit sums, so the groups' order does not change them.
    const int resolution = m_BaseMapResolution;
    const Vector3f size = m_Owner != nullptr ? m_Owner->GetHeightmap().GetSize() : Vector3f(0.0f, 0.0f, 0.0f);
    const size_t first = alphaIndex * 4;
    const size_t count = std::min<size_t>(4, m_Splats.size() - first);
    SplatSampler samplers[4];
    for (size_t c = 0; c < count; ++c)
    {
        const size_t s = first + c;
        Texture2D* texture = ResolveTexture(m_Splats[s].texture);
        if (texture != nullptr && !texture->IsEmpty())
        {
            SetUpSampler(m_Splats[s], *texture, resolution, size.x, size.z, m_Owner, samplers[c]);
            continue;
        }
        char message[48];
        std::snprintf(message, sizeof(message), "Terrain splat %d is null.", int(s));
        ErrorStringObject(message, m_Owner);
        SetUpWhiteSampler(samplers[c]);
    }
    std::vector<uint8_t> alpha;
    if (!ReadAlphaPixels(alphaIndex, alpha))
        return; // zero weights: these splats add nothing
    const size_t alphaRowBytes = size_t(m_AlphamapResolution) * 4;
    // Alpha texels per pixel in 16.16: 512 over 1024 pixels is 32768, half a texel. Rounding down
    // keeps the last pixel inside the alpha map, which is read at the nearest lower texel without
    // filtering.
    const uint64_t alphaStep = (uint64_t(m_AlphamapResolution) * 65536u) / uint64_t(resolution);
    uint64_t alphaRow = 0;
    for (int y = 0; y < resolution; ++y)
    {
        for (size_t c = 0; c < count; ++c)
        {
            // Each row restarts from the tile offset, half a step in, so texels are taken at pixel
            // centres. SetUpSampler gave yPosition the same half step once.
            samplers[c].xPosition = (samplers[c].xStart + samplers[c].xStep / 2) & samplers[c].xMask;
            samplers[c].rowOffset = samplers[c].width * (samplers[c].yPosition >> 16);
        }
        const uint8_t* alphaLine = alpha.data() + (alphaRow >> 16) * alphaRowBytes;
        uint8_t* row = image.GetRowPtr(y);
        uint64_t alphaColumn = 0;
        for (int x = 0; x < resolution; ++x)
        {
            const uint8_t* weight = alphaLine + (alphaColumn >> 16) * 4;
            uint32_t pixel;
            // Copying through memcpy avoids alignment and aliasing trouble with the byte row.
            std::memcpy(&pixel, row + 4 * x, 4);
            for (size_t c = 0; c < count; ++c)
            {
                SplatSampler& sampler = samplers[c];
                pixel += Weigh(sampler.pixels[(sampler.xPosition >> 16) + sampler.rowOffset], weight[c]);
                sampler.xPosition = (sampler.xPosition + sampler.xStep) & sampler.xMask;
            }
            std::memcpy(row + 4 * x, &pixel, 4);
            alphaColumn += alphaStep;
        }
        for (size_t c = 0; c < count; ++c)
            samplers[c].yPosition = (samplers[c].yPosition + samplers[c].yStep) & samplers[c].yMask;
        alphaRow += alphaStep;
    }
}

// True means a rebuild was attempted, not that it succeeded: after a refusal the flag stays set
// and the next call tries again.
bool SplatDatabase::RebuildBaseMapIfDirty()
{
    if (!m_BaseMapDirty)
        return false;
    RebuildBaseMap(true);
    return true;
}

void SplatDatabase::ApplyBaseMap()
{
    if (m_BaseMap == nullptr)
        return;
    // Registration happens once, on the first apply; later calls only run the awake step for the
    // new pixels.
    if (m_BaseMap->GetInstanceID() == 0)
    {
        m_BaseMap->AllocateAndAssignInstanceID();
        m_BaseMap->SetHideFlags(kEngineObjectHideFlags);
        m_BaseMap->SetWrapMode(kTexWrapClamp);
    }
    m_BaseMap->AwakeFromLoad(kAwakeFromCreate);
}
