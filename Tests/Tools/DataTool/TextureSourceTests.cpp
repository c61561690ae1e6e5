// Textures the data tool writes: pixels from a PNG file beside the source,
// and a texture that drops its pixels at upload coming back from its file.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Tools/DataTool/TextureToolTest.h"

#include <memory>

void BindDataToolTestDoubles()
{
}

namespace
{
class TextureSourceTest : public TextureToolTest
{
protected:
    void SetUp() override
    {
        TextureToolTest::SetUp();
        // A 6x4 picture: pixel (x, y) is (40x, 60y, 200, 255).
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                m_Pixels.insert(m_Pixels.end(), {uint8_t(40 * x), uint8_t(60 * y), 200, 255});
        std::vector<uint8_t> png;
        ASSERT_TRUE(ConvertImageToPNGBuffer(ImageReference(6, 4, 24, kTexFormatRGBA32, m_Pixels.data()), png));
        ASSERT_TRUE(WriteBytesToFile(png.data(), png.size(), Folder() + "/Stone.png"));
    }
    std::string Source(const std::string& objectText) const
    {
        return R"({ "output": "textures.assets", "objects": [ )" + objectText + " ] }";
    }
    bool BuildOne(const std::string& objectText) { return Build({{Folder() + "/textures.json", Source(objectText)}}); }

    std::vector<uint8_t> m_Pixels;
};
} // namespace

TEST_F(TextureSourceTest, PNGPixelsAreConvertedToTheNamedFormatWithMipLevels)
{
    ASSERT_TRUE(BuildOne(R"({ "name": "Stone", "class": "Texture2D", "image": "Stone.png",
                             "fields": { "m_Name": "Stone", "m_TextureFormat": 3, "m_MipMap": true } })"))
        << ::testing::PrintToString(m_Errors);
    Texture2D* texture = LoadAs<Texture2D>("textures.assets", 1);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_EQ(texture->GetDataWidth(), 6);
    EXPECT_EQ(texture->CountDataMipmaps(), 3);
    ImageReference level0;
    ASSERT_TRUE(texture->GetImageReference(&level0, 0, 0));
    // Rows stay in the order of the image the file was written from.
    EXPECT_EQ(level0.GetRowPtr(3)[5 * 3 + 0], 200);
    EXPECT_EQ(level0.GetRowPtr(3)[5 * 3 + 1], 180);
    EXPECT_EQ(level0.GetRowPtr(0)[5 * 3 + 1], 0);
    ImageReference level1;
    ASSERT_TRUE(texture->GetImageReference(&level1, 0, 1));
    EXPECT_EQ(level1.GetRowPtr(0)[2], 200) << "the levels were rebuilt from the picture";
}

TEST_F(TextureSourceTest, AnUnreadableTextureComesBackFromItsFile)
{
    ASSERT_TRUE(BuildOne(R"({ "name": "Stone", "class": "Texture2D", "image": "Stone.png",
                             "fields": { "m_Name": "Stone", "m_TextureFormat": 4, "m_IsReadable": false } })"))
        << ::testing::PrintToString(m_Errors);
    Texture2D* texture = LoadAs<Texture2D>("textures.assets", 1);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_EQ(texture->GetRawImageData(), nullptr) << "dropped at upload";
    texture->GetSettings().m_FilterMode = kTexFilterNearest;
    m_GL.Clear();
    texture->ReloadToGfxDevice();
    ASSERT_EQ(m_GL.Count("TexImage2D"), 2) << "scaled and padded to 8x4";
    EXPECT_EQ(m_GL.Find("TexImage2D")[0].bytes.size(), 8u * 4 * 4);
    EXPECT_EQ(texture->GetSettings().m_FilterMode, kTexFilterNearest) << "settings made since loading are kept";
}

TEST_F(TextureSourceTest, ImageProblemsAreReported)
{
    struct Case
    {
        const char* object;
        const char* problem;
    };
    const Case cases[] = {
        {R"({ "name": "Text", "class": "TextAsset", "image": "Stone.png" })", "\"image\" is only for textures"},
        {R"({ "name": "Gone", "class": "Texture2D", "image": "Missing.png" })", "cannot read the image"},
        {R"({ "name": "Source", "class": "Texture2D", "image": "textures.json" })", "is not a PNG file"},
        {R"({ "name": "Packed", "class": "Texture2D", "image": "Stone.png", "fields": { "m_TextureFormat": 10 } })",
         "a compressed texture cannot be made from an image"},
        {R"({ "name": "Empty", "class": "Texture2D", "image": "" })", "\"image\" must name an image file"},
    };
    ASSERT_TRUE(WriteBytesToFile("{}", 2, Folder() + "/textures.json"));
    for (const Case& c : cases)
    {
        EXPECT_FALSE(BuildOne(c.object)) << c.object;
        EXPECT_TRUE(ErrorsContain(c.problem)) << ::testing::PrintToString(m_Errors);
    }
}

// An atlas of solid cells: rows counted from the top, later cells over
// earlier ones, no cell transparent black.
TEST_F(TextureSourceTest, AnAtlasIsPaintedFromItsCells)
{
    ASSERT_TRUE(BuildOne(R"({ "name": "Atlas", "class": "Texture2D",
                             "fields": { "m_Name": "Atlas", "m_TextureFormat": 4, "m_MipMap": false },
                             "build": { "width": 8, "height": 4, "cells": [
                               { "x": 0, "y": 0, "width": 4, "height": 4, "color": { "r": 1, "g": 0, "b": 0, "a": 1 } },
                               { "x": 2, "y": 0, "width": 2, "height": 1, "color": { "r": 0, "g": 0, "b": 1, "a": 0.5 } } ] } })"))
        << ::testing::PrintToString(m_Errors);
    Texture2D* texture = LoadAs<Texture2D>("textures.assets", 1);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->GetDataWidth(), 8);
    ASSERT_EQ(texture->GetDataHeight(), 4);
    std::vector<uint8_t> pixels(8 * 4 * 4);
    ASSERT_TRUE(texture->GetPixels32Decompressed(0, pixels.data()));
    auto pixel = [&](int x, int row) {
        const uint8_t* p = &pixels[size_t((row * 8 + x) * 4)];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ((std::vector<int>{255, 0, 0, 255}), pixel(0, 0)) << "the red cell, bottom row";
    EXPECT_EQ((std::vector<int>{0, 0, 255, 128}), pixel(3, 3)) << "the blue cell is the top row";
    EXPECT_EQ((std::vector<int>{255, 0, 0, 255}), pixel(3, 2)) << "under it the red cell";
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), pixel(6, 1)) << "no cell";
}

TEST_F(TextureSourceTest, AtlasCellsOutsideTheTextureAreRefused)
{
    struct Case
    {
        const char* build;
        const char* problem;
    };
    const Case cases[] = {
        {R"({ "width": 0, "height": 4 })", "\"width\" and \"height\" must be from 1 to 4096"},
        {R"({ "width": 4, "height": 4, "cells": [ { "x": 2, "y": 0, "width": 3, "height": 1 } ] })",
         "cell 0 does not lie inside the texture"},
        {R"({ "width": 4, "height": 4, "cells": [ { "x": 0, "y": -1, "width": 1, "height": 1 } ] })",
         "cell 0 does not lie inside the texture"},
    };
    for (const Case& c : cases)
    {
        m_Errors.clear();
        EXPECT_FALSE(BuildOne(std::string(R"({ "name": "Atlas", "class": "Texture2D", "build": )") + c.build + " }"))
            << c.build;
        EXPECT_TRUE(ErrorsContain(c.problem)) << ::testing::PrintToString(m_Errors);
    }
}
