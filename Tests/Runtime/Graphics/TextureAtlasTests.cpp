// Texture atlas packing: the atlas's size and format from its inputs, the
// rectangles, the pixels and blocks it copies, and a pack that gives up.
#include "Runtime/Graphics/TextureAtlas.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/Graphics/Texture2DTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// Make produces filled inputs. Pack leaves its atlas and rectangles in m_Atlas and m_Rects for the
// checks that follow, so a second Pack in the same test replaces the results of the first.
class TextureAtlasTest : public TextureDeviceTest
{
protected:
    // Every byte of the texture's data (all levels) is value.
    Texture2D* Make(int width, int height, int format, bool mipMaps = false, UInt8 value = 0)
    {
        Texture2D* texture = MakeTexture();
        EXPECT_TRUE(texture->InitTexture(width, height, format, mipMaps ? kTextureInitMipMap : 0, 1));
        std::memset(texture->GetRawImageData(), value, size_t(texture->GetCompleteImageSize()));
        return texture;
    }

    bool Pack(std::vector<Texture2D*> inputs, int maximum = 2048, int spacing = 0, bool upload = false)
    {
        // No packed place has negative values, so an entry still at -1 is one that PackTextures
        // never wrote, as opposed to one it set to zeros.
        m_Rects.assign(inputs.size(), Rectf(-1, -1, -1, -1));
        m_Atlas = MakeTexture();
        return PackTextures(*m_Atlas, maximum, int(inputs.size()), inputs.data(), m_Rects.data(), spacing, upload,
                            false);
    }

    void ExpectAtlas(int width, int height, int format)
    {
        EXPECT_EQ(width, m_Atlas->GetDataWidth());
        EXPECT_EQ(height, m_Atlas->GetDataHeight());
        EXPECT_EQ(format, m_Atlas->GetTextureFormat());
    }

    Texture2D* m_Atlas = nullptr;
    std::vector<Rectf> m_Rects;
};

TEST_F(TextureAtlasTest, FourSquaresShareASquareAtlasAndKeepTheirPixels)
{
    std::vector<Texture2D*> inputs;
    for (UInt8 i = 0; i < 4; ++i)
        inputs.push_back(Make(64, 64, kTexFormatRGBA32, false, UInt8(40 * (i + 1))));
    ASSERT_TRUE(Pack(inputs));
    // Four squares of 64 fill 128x128 exactly. The atlas is ARGB32 even though the inputs are
    // RGBA32, so the channels are reordered in the copy.
    ExpectAtlas(128, 128, kTexFormatARGB32);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(0.5f, m_Rects[i].width) << i;
        EXPECT_EQ(0.5f, m_Rects[i].height) << i;
        // Every byte of that input was 40 (i + 1): its corner pixel, in ARGB order, is the same.
        const int x = int(m_Rects[i].x * 128), y = int(m_Rects[i].y * 128);
        const UInt8* pixel = m_Atlas->GetRawImageData() + (y * 128 + x) * 4;
        EXPECT_EQ(40 * (i + 1), pixel[0]) << i;
        EXPECT_EQ(40 * (i + 1), pixel[1]) << i;
    }
}

TEST_F(TextureAtlasTest, AtlasesGrowAndHalveToTheirLimit)
{
    ASSERT_TRUE(Pack({Make(1000, 10, kTexFormatRGBA32)}));
    // The atlas is as high as it is wide although the input has just 10 rows. The input isn't
    // scaled, so it covers 1000 of the 1024 columns.
    ExpectAtlas(1024, 1024, kTexFormatARGB32);
    EXPECT_FLOAT_EQ(1000.0f / 1024.0f, m_Rects[0].width);

    // Halved to fit, so no longer kept compressed.
    ASSERT_TRUE(Pack({Make(4096, 4096, kTexFormatDXT1)}));
    // One halving takes 4096 to 2048, which is Pack's default limit, so the input fills the whole
    // width.
    ExpectAtlas(2048, 2048, kTexFormatARGB32);
    EXPECT_EQ(1.0f, m_Rects[0].width);
}

TEST_F(TextureAtlasTest, CompressedInputsPickTheAtlasFormat)
{
    // DXT1 inputs alone keep DXT1, and one DXT5 among them raises the atlas to DXT5. A compressed
    // input without mip maps beside others that have them forces ARGB32, yet the atlas still gets
    // mip maps. Mixing in an uncompressed input forces ARGB32 too.
    struct Case
    {
        std::vector<std::pair<int, bool>> inputs; // format, mip maps
        int format;
        bool mipMaps;
    } cases[] = {
        {{{kTexFormatDXT1, true}, {kTexFormatDXT1, true}}, kTexFormatDXT1, true},
        {{{kTexFormatDXT1, true}, {kTexFormatDXT1, true}, {kTexFormatDXT5, true}}, kTexFormatDXT5, true},
        {{{kTexFormatDXT1, true}, {kTexFormatDXT1, true}, {kTexFormatDXT5, true}, {kTexFormatDXT1, false}},
         kTexFormatARGB32,
         true},
        {{{kTexFormatDXT1, false}, {kTexFormatRGBA32, false}}, kTexFormatARGB32, false},
    };
    for (const Case& c : cases)
    {
        std::vector<Texture2D*> inputs;
        for (const auto& input : c.inputs)
            inputs.push_back(Make(32, 32, input.first, input.second));
        ASSERT_TRUE(Pack(inputs));
        EXPECT_EQ(c.format, m_Atlas->GetTextureFormat()) << c.inputs.size() << " inputs";
        EXPECT_EQ(c.mipMaps, m_Atlas->HasMipMap()) << c.inputs.size() << " inputs";
    }
}

TEST_F(TextureAtlasTest, CompressedBlocksAreCopiedAndWidened)
{
    Texture2D* dxt1 = Make(16, 16, kTexFormatDXT1);
    Texture2D* dxt5 = Make(16, 16, kTexFormatDXT5);
    // One input counts up from 0 and the other down from 255, so each block differs from the
    // others of its input and a misplaced one shows.
    for (int i = 0; i < dxt1->GetCompleteImageSize(); ++i)
        dxt1->GetRawImageData()[i] = UInt8(i);
    for (int i = 0; i < dxt5->GetCompleteImageSize(); ++i)
        dxt5->GetRawImageData()[i] = UInt8(255 - i);
    ASSERT_TRUE(Pack({dxt1, dxt5}));
    ExpectAtlas(32, 16, kTexFormatDXT5);
    const int rowBlocks = 32 / 4;
    for (int input = 0; input < 2; ++input)
    {
        const int blockX = int(m_Rects[input].x * 32) / 4;
        const int blockY = int(m_Rects[input].y * 16) / 4;
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 4; ++column)
            {
                // Whole blocks are addressed, eight to an atlas row and 16 bytes each. For an
                // input placed at x = 0.5, blockX is 4, so its row 1, column 2 is block 14 when
                // blockY is 0.
                const UInt8* block = m_Atlas->GetRawImageData() + ((blockY + row) * rowBlocks + blockX + column) * 16;
                const int sourceBlock = row * 4 + column;
                // A DXT5 block is eight bytes of alpha followed by eight of colour, so the DXT1
                // block has to turn up unchanged in the second half.
                if (input == 0)
                {
                    EXPECT_EQ(0xFF, block[0]); // opaque alpha of a widened DXT1 block
                    EXPECT_EQ(0, std::memcmp(block + 8, dxt1->GetRawImageData() + sourceBlock * 8, 8));
                }
                else
                    EXPECT_EQ(0, std::memcmp(block, dxt5->GetRawImageData() + sourceBlock * 16, 16));
            }
        }
    }
}

TEST_F(TextureAtlasTest, RepeatsShareOnePlaceAndNullGetsNothing)
{
    Texture2D* a = Make(32, 32, kTexFormatRGBA32);
    Texture2D* b = Make(16, 16, kTexFormatRGBA32);
    ASSERT_TRUE(Pack({a, nullptr, b, a}));
    EXPECT_EQ(m_Rects[0].x, m_Rects[3].x);
    EXPECT_EQ(m_Rects[0].y, m_Rects[3].y);
    EXPECT_EQ(m_Rects[0].width, m_Rects[3].width);
    // Zeros, not the -1 that Pack filled in: a null input is given an empty rectangle.
    EXPECT_EQ(0.0f, m_Rects[1].width);
    EXPECT_EQ(0.0f, m_Rects[1].x);
    EXPECT_EQ(0.0f, m_Rects[1].height);
    EXPECT_GT(m_Rects[2].width, 0.0f);
}

TEST_F(TextureAtlasTest, APackThatNeverFitsGivesUpAndLeavesTheAtlasAlone)
{
    // Spacing wider than the largest atlas: nothing ever fits.
    EXPECT_FALSE(Pack({Make(4, 4, kTexFormatRGBA32), nullptr}, 8, 10));
    EXPECT_TRUE(m_Atlas->IsEmpty());
    // Still Pack's -1: a pack that fails writes no place for a real input.
    EXPECT_EQ(-1.0f, m_Rects[0].x);
    EXPECT_EQ(0.0f, m_Rects[1].width); // null inputs are answered before packing
}

TEST_F(TextureAtlasTest, AnUnreadableAtlasIsNeverReloadedFromAFile)
{
    Texture2D* input = Make(8, 8, kTexFormatRGBA32);
    m_Rects.assign(1, Rectf());
    m_Atlas = MakeTexture();
    // Called directly because Pack passes false for the last argument, which makes the atlas
    // unreadable once it is uploaded.
    ASSERT_TRUE(PackTextures(*m_Atlas, 64, 1, &input, m_Rects.data(), 0, true, true));
    EXPECT_FALSE(m_Atlas->IsReadable());
    EXPECT_TRUE(m_Atlas->IsReloadForbidden());
    EXPECT_TRUE(m_Atlas->IsUploaded());
}

TEST(PackerNodeTest, SplitsAlongTheLongerLeftoverAndAlignsCompressedPlaces)
{
    PackerNode root(0, 0, 64, 32);
    PackerNode* first = root.Insert(30, 30, 0, false);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(0.0f, first->x);
    EXPECT_EQ(30.0f, root.right->x); // split across x: 34 left over wide, 2 high

    PackerNode aligned(0, 0, 64, 32);
    aligned.Insert(30, 30, 0, true);
    // Without the alignment the neighbour would start at 30, in the middle of a 4x4 block.
    EXPECT_EQ(32.0f, aligned.right->x); // 30 raised to a multiple of 4

    // Spacing is added to the size asked for: 8 + 1 = 9 is too much for this node, while 7 + 1 = 8
    // fits exactly, so the node itself is returned without a split.
    PackerNode tight(0, 0, 8, 8);
    EXPECT_EQ(nullptr, tight.Insert(8, 8, 1, false)); // spacing must fit too
    EXPECT_EQ(&tight, tight.Insert(7, 7, 1, false));
    EXPECT_EQ(nullptr, tight.Insert(1, 1, 0, false)); // used
}

} // namespace
