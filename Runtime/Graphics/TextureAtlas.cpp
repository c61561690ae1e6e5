/*
 * Packs textures into one atlas in three stages: choose a format, place rectangles, copy pixels.
 * PackTextures drops nulls and repeats, passes the distinct textures to PackTexturesToAtlas, then
 * hands each input its rectangle and optionally uploads the result. PackTexturesToAtlas keeps one
 * PackSlot per texture and rebuilds the PackerNode tree on each attempt, growing the atlas or
 * shrinking the slots until PlaceAll succeeds. Only then do the slots' node pointers describe one
 * complete layout, which the UV rectangles and the two fill functions read.
 */
#include "Runtime/Graphics/TextureAtlas.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace
{

const int kMaxShrinks = 100;
const int kMinimumAtlasSize = 8;

enum CompressedMode
{
    kPackUncompressed = 0,
    kPackDXT1 = 1,
    kPackDXT5 = 2,
};

// A split starts at the width (or height) plus spacing, truncated, and
// with alignment raised to the next multiple of 4.
float SplitOffset(float size, bool alignTo4)
{
    // With alignment 31 becomes 32, while 32 stays 32. The root starts at 0 and children add only
    // these offsets, so aligned nodes lie on multiples of 4, which FillCompressed needs to address
    // whole blocks.
    int offset = static_cast<int>(size);
    if (alignTo4)
        offset = (offset + 3) & ~3;
    return static_cast<float>(offset);
}

// One texture's state during packing. The size is the one it will have in the atlas, which halving
// or shrinking can make smaller than the texture's own.
struct PackSlot
{
    Texture2D* texture;
    int width, height;
    // Points into the current tree, which owns the node; the next PlaceAll frees it.
    PackerNode* node;
};

int ChooseCompressedMode(const std::vector<PackSlot>& slots, bool* outMipMaps)
{
    // Starts from the smallest format and only moves away from it: one DXT5 input raises the atlas
    // to DXT5, and any other format forces uncompressed for good, because the DXT5 step applies
    // only while the mode is still DXT1.
    int mode = kPackDXT1;
    bool someWithMips = false, someWithout = false;
    for (const PackSlot& slot : slots)
    {
        const int format = slot.texture->GetTextureFormat();
        if (format != kTexFormatDXT1 && format != kTexFormatDXT5)
            mode = kPackUncompressed;
        else if (format == kTexFormatDXT5 && mode == kPackDXT1)
            mode = kPackDXT5;
        (slot.texture->HasMipMap() ? someWithMips : someWithout) = true;
    }
    // Blocks are copied level by level, so a mix would leave some textures without data for the
    // atlas's lower levels. Uncompressed levels can be rebuilt from level 0 instead.
    if (someWithMips && someWithout)
        mode = kPackUncompressed;
    *outMipMaps = someWithMips;
    return mode;
}

// Places every slot in order into a fresh tree; false at the first that does not fit.
bool PlaceAll(std::unique_ptr<PackerNode>& root, std::vector<PackSlot*>& sorted, int width, int height, int spacing,
              bool align)
{
    // Replacing the root frees the previous attempt's nodes. After a failure, slots later in the
    // order may still point at freed ones, so no node may be read until an attempt returns true.
    root.reset(new PackerNode(0.0f, 0.0f, float(width), float(height)));
    for (PackSlot* slot : sorted)
    {
        slot->node = root->Insert(slot->width, slot->height, spacing, align);
        if (slot->node == nullptr)
            return false;
    }
    return true;
}

void FillUncompressed(Texture2D& atlas, const std::vector<PackSlot*>& sorted)
{
    ImageReference level;
    if (!atlas.GetImageReference(&level, 0, 0))
        return;
    // Spacing and unfilled areas stay transparent black.
    level.ClearImage(ColorRGBA32(0, 0, 0, 0));
    for (const PackSlot* slot : sorted)
    {
        const ImageReference target =
            level.ClipImage(int(slot->node->x), int(slot->node->y), slot->width, slot->height);
        ImageReference source;
        if (slot->texture->GetImageReference(&source, 0, 0))
        {
            // Source and target sizes differ when the slot was halved or shrunk, so this blit also
            // scales.
            BlitImage(target, source, kImageBlitBilinear);
            continue;
        }
        // Compressed or without data: through the texture's own extraction.
        Image decoded(slot->width, slot->height, kTexFormatRGBA32);
        slot->texture->ExtractImage(&decoded);
        BlitImage(target, decoded, kImageBlitCopy);
    }
}

void FillCompressed(Texture2D& atlas, const std::vector<PackSlot*>& sorted)
{
    const int atlasFormat = atlas.GetTextureFormat();
    const int blockBytes = atlasFormat == kTexFormatDXT1 ? 8 : 16;
    uint8_t* atlasData = atlas.GetRawImageData();
    if (atlasData == nullptr)
        return;
    // Blocks that no texture covers would otherwise keep whatever the buffer held.
    std::memset(atlasData, 0, size_t(atlas.GetCompleteImageSize()));
    const int atlasLevels = atlas.CountDataMipmaps();
    for (const PackSlot* slot : sorted)
    {
        Texture2D& texture = *slot->texture;
        const uint8_t* sourceData = texture.GetRawImageData();
        if (sourceData == nullptr)
            continue;
        const int format = texture.GetTextureFormat();
        // Copying stops at the shorter chain, so neither buffer is read or written beyond its own
        // levels.
        const int levels = std::min(texture.CountDataMipmaps(), atlasLevels);
        int sourceWidth = texture.GetDataWidth(), sourceHeight = texture.GetDataHeight();
        int atlasWidth = atlas.GetDataWidth(), atlasHeight = atlas.GetDataHeight();
        int x = int(slot->node->x), y = int(slot->node->y);
        int nodeWidth = int(slot->node->width), nodeHeight = int(slot->node->height);
        for (int level = 0; level < levels; ++level)
        {
            const uint8_t* source =
                sourceData + CalculateMipMapOffset(texture.GetDataWidth(), texture.GetDataHeight(), format, level);
            uint8_t* atlasLevel =
                atlasData + CalculateMipMapOffset(atlas.GetDataWidth(), atlas.GetDataHeight(), atlasFormat, level);
            // Addresses whole blocks, not pixels: in a 256 wide DXT1 atlas, position (64, 32) is
            // block row 8 of 64 blocks plus column 16, so 528 blocks or 4224 bytes in.
            uint8_t* destination = atlasLevel + (size_t(y / 4) * (atlasWidth / 4) + size_t(x / 4)) * blockBytes;
            // ChooseCompressedMode admits only DXT1 and DXT5, and DXT5 input makes a DXT5 atlas,
            // so a mismatch here is a DXT1 source going into a DXT5 atlas.
            if (format == atlasFormat)
                BlitCompressedImage(format, source, sourceWidth, sourceHeight, destination, atlasWidth,
                                    atlasHeight - y, false);
            else
                ConvertDXT1BlocksToDXT5(source, sourceWidth, sourceHeight, destination, atlasWidth);
            // A level narrower than 4 pixels still occupies a full block, hence the floor of 4.
            sourceWidth = std::max(sourceWidth / 2, 4);
            sourceHeight = std::max(sourceHeight / 2, 4);
            atlasWidth = std::max(atlasWidth / 2, 4);
            atlasHeight = std::max(atlasHeight / 2, 4);
            x /= 2;
            y /= 2;
            nodeWidth /= 2;
            nodeHeight /= 2;
            // A lower level can be copied only while its corner falls on a block boundary. A
            // texture at x = 8 moves to 4 at level 1, but to 2 at level 2, inside a block, so its
            // copying ends there.
            if (x % 4 != 0 || y % 4 != 0 || nodeWidth < 4 || nodeHeight < 4)
                break;
        }
    }
}

} // namespace

// Walks down to the first free leaf that fits and splits it until the piece matches. Placing 64 x
// 32 in an empty 128 x 128 node without spacing first cuts off a 128 x 32 strip, since more height
// than width is left over, then cuts that at x = 64 and marks the left piece used.
PackerNode* PackerNode::Insert(int w, int h, int spacing, bool alignTo4)
{
    // Nodes get both children together, so a non-null left means right exists too and this node is
    // no longer a leaf.
    if (left != nullptr)
    {
        PackerNode* placed = left->Insert(w, h, spacing, alignTo4);
        return placed != nullptr ? placed : right->Insert(w, h, spacing, alignTo4);
    }
    // Spacing counts even at the atlas edge: a 64 wide texture with spacing 2 needs a node at
    // least 66 wide.
    if (used || w > width - spacing || h > height - spacing)
        return nullptr;
    const float leftoverWidth = width - w, leftoverHeight = height - h;
    // A remainder this small is given to the texture instead of being split off. It also ends the
    // recursion, as a child cut to size plus spacing has only the spacing left.
    if ((leftoverWidth <= 2 * spacing && leftoverHeight <= 2 * spacing) ||
        (alignTo4 && leftoverWidth < 4 && leftoverHeight < 4))
    {
        used = true;
        return this;
    }
    // Cutting along the axis with more room left keeps the larger free area in one piece.
    if (leftoverWidth > leftoverHeight)
    {
        const float offset = SplitOffset(w + spacing, alignTo4);
        left.reset(new PackerNode(x, y, w + spacing, height));
        right.reset(new PackerNode(x + offset, y, width - offset, height));
    }
    else
    {
        const float offset = SplitOffset(h + spacing, alignTo4);
        left.reset(new PackerNode(x, y, width, h + spacing));
        right.reset(new PackerNode(x, y + offset, width, height - offset));
    }
    return left->Insert(w, h, spacing, alignTo4);
}

bool PackTexturesToAtlas(Texture2D& atlas, int maximumSize, int count, Texture2D* const* textures, Rectf* outRects,
                         int spacing, int initFlags)
{
    maximumSize = std::max(maximumSize, kMinimumAtlasSize);
    std::vector<PackSlot> slots(count);
    bool halved = false;
    for (int i = 0; i < count; ++i)
    {
        PackSlot& slot = slots[i];
        slot.texture = textures[i];
        slot.width = textures[i]->GetDataWidth();
        slot.height = textures[i]->GetDataHeight();
        slot.node = nullptr;
        // Each side is halved on its own, so the aspect ratio can change: with a maximum of 1024,
        // a width of 3000 becomes 1500, then 750.
        for (; slot.width > maximumSize && slot.width > 4; halved = true)
            slot.width /= 2;
        for (; slot.height > maximumSize && slot.height > 4; halved = true)
            slot.height /= 2;
    }
    bool mipMaps = false;
    int mode = ChooseCompressedMode(slots, &mipMaps);
    // FillCompressed copies blocks at their original size and cannot scale them.
    if (halved)
        mode = kPackUncompressed;

    std::vector<PackSlot*> sorted(count);
    for (int i = 0; i < count; ++i)
        sorted[i] = &slots[i];
    // Large textures go first, while big free areas remain; equal areas keep their input order.
    // Only the pointers are sorted, so slots still matches textures and outRects by index.
    std::stable_sort(sorted.begin(), sorted.end(), [](const PackSlot* a, const PackSlot* b) {
        return int64_t(a->width) * a->height > int64_t(b->width) * b->height;
    });

    int64_t totalArea = 0;
    for (const PackSlot& slot : slots)
        totalArea += int64_t(slot.width) * slot.height;
    // The first guess ignores spacing. Three 64 x 64 textures cover 12288 pixels: the root, 110,
    // rounds up to 128, and 12288 / 128 = 96 gives a height of 128 too.
    int width = std::min(NextPowerOfTwo(int(std::sqrt(double(totalArea)))), maximumSize);
    int height = std::min(NextPowerOfTwo(int(std::min<int64_t>(totalArea / width, 1 << 30))), maximumSize);

    std::unique_ptr<PackerNode> root;
    int shrinks = 0;
    while (!PlaceAll(root, sorted, width, height, spacing, mode != kPackUncompressed))
    {
        if (width < maximumSize)
        {
            // The shorter side doubles, and height goes first on a tie: 128 x 128, 128 x 256, 256
            // x 256.
            if (height >= maximumSize || width < height)
                width *= 2;
            else
                height *= 2;
        }
        else if (height < maximumSize)
            height *= 2;
        else
        {
            for (PackSlot& slot : slots)
            {
                // A slot with either side at 4 or less keeps its size, so neither side can reach
                // zero. Others go from 100 to 75 to 56.
                if (slot.width > 4 && slot.height > 4)
                {
                    slot.width = slot.width * 3 / 4;
                    slot.height = slot.height * 3 / 4;
                }
            }
            // Scaled textures cannot keep their blocks. The loop condition reads the mode again,
            // so the next attempt also drops the alignment.
            mode = kPackUncompressed;
            if (++shrinks >= kMaxShrinks)
                return false;
        }
    }

    for (int i = 0; i < count; ++i)
    {
        const PackSlot& slot = slots[i];
        // Uses the slot's size, not the node's, so the spacing stays outside the rectangle. A 64 x
        // 32 slot at (64, 0) in a 256 x 128 atlas gives (0.25, 0, 0.25, 0.25).
        const float x0 = slot.node->x / width, y0 = slot.node->y / height;
        outRects[i] = Rectf(x0, y0, (slot.node->x + slot.width) / width - x0, (slot.node->y + slot.height) / height - y0);
    }
    const int format = mode == kPackDXT1 ? kTexFormatDXT1 : mode == kPackDXT5 ? kTexFormatDXT5 : kTexFormatARGB32;
    if (!atlas.InitTexture(width, height, format, initFlags | (mipMaps ? kTextureInitMipMap : 0), 1))
        return false;
    if (mode == kPackUncompressed)
        FillUncompressed(atlas, sorted);
    else
        FillCompressed(atlas, sorted);
    return true;
}

bool PackTextures(Texture2D& atlas, int maximumSize, int count, Texture2D* const* textures, Rectf* outRects,
                  int spacing, bool upload, bool makeNoLongerReadable)
{
    if (g_GraphicsCaps.maxTextureSize > 0)
        maximumSize = std::min(maximumSize, g_GraphicsCaps.maxTextureSize);
    // Each texture packs once, in the order first named; a map keeps a long
    // list of prototypes naming many textures linear.
    std::vector<Texture2D*> distinct;
    std::unordered_map<Texture2D*, int> slotOfTexture;
    // Maps each input to its index in distinct, with -1 for null. Inputs A, B, A give 0, 1, 0.
    std::vector<int> slotOf(count, -1);
    for (int i = 0; i < count; ++i)
    {
        if (textures[i] == nullptr)
        {
            outRects[i] = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
            continue;
        }
        // For a repeated texture emplace inserts nothing and returns the existing entry, so the
        // index of its first appearance is reused.
        const auto [seen, added] = slotOfTexture.emplace(textures[i], int(distinct.size()));
        slotOf[i] = seen->second;
        if (added)
            distinct.push_back(textures[i]);
    }
    if (!distinct.empty())
    {
        std::vector<Rectf> rects(distinct.size());
        if (!PackTexturesToAtlas(atlas, maximumSize, int(distinct.size()), distinct.data(), rects.data(), spacing,
                                 upload ? 0 : kTextureInitKeepDeviceTextures))
            return false;
        for (int i = 0; i < count; ++i)
        {
            if (slotOf[i] != -1)
                outRects[i] = rects[slotOf[i]];
        }
    }
    if (upload)
    {
        // FillUncompressed writes level 0 only, whereas FillCompressed has already copied the
        // lower levels.
        if (!IsCompressedTextureFormat(atlas.GetTextureFormat()))
            atlas.RebuildMipMap();
        if (makeNoLongerReadable)
        {
            atlas.SetIsReadable(false);
            // No asset file holds these pixels: a reload must not look for one.
            atlas.SetReloadForbidden(true);
        }
        atlas.AwakeFromLoad(kAwakeFromCreate);
    }
    return true;
}
