// PNG and JPEG into textures, on files made here with libpng and libjpeg
// directly; damaged files end in the question mark with a warning; PNG
// writing and the screenshot path's confinement.

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Graphics/ImageFileMaker.h"
#include "Tests/Runtime/Graphics/Texture2DTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <random>

#include <zlib.h>

namespace
{
class ImageDecodingTest : public TextureDeviceTest
{
protected:
    // The texture after LoadImageIntoTexture, which always reports true.
    Texture2D* Load(const std::vector<uint8_t>& bytes)
    {
        Texture2D* texture = MakeTexture();
        EXPECT_TRUE(LoadImageIntoTexture(*texture, bytes.data(), bytes.size(), false));
        return texture;
    }
};

using Bytes = std::array<int, 4>;

// The texture's pixel at (x, y) of the picture, y counted from the top.
Bytes PicturePixel(Texture2D& texture, int x, int y)
{
    ImageReference image;
    if (!texture.GetImageReference(&image, 0, 0))
        return {-1, -1, -1, -1};
    const int bytesPerPixel = GetBytesFromTextureFormat(image.GetFormat());
    const uint8_t* pixel = image.GetRowPtr(image.GetHeight() - 1 - y) + x * bytesPerPixel;
    Bytes result = {0, 0, 0, 0};
    for (int i = 0; i < bytesPerPixel && i < 4; ++i)
        result[i] = pixel[i];
    return result;
}

bool ShowsQuestionMark(Texture2D& texture)
{
    return texture.GetDataWidth() == 8 && texture.GetDataHeight() == 8 &&
           texture.GetTextureFormat() == kTexFormatRGB24 && PicturePixel(texture, 0, 0) == Bytes{255, 255, 255, 0} &&
           PicturePixel(texture, 2, 0) == Bytes{255, 0, 0, 0} && PicturePixel(texture, 3, 7) == Bytes{255, 0, 0, 0};
}

// A 5x3 picture whose pixel (x, y) is (40x, 80y, 10, 200).
std::vector<uint8_t> GradientRGBA()
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            pixels.insert(pixels.end(), {uint8_t(40 * x), uint8_t(80 * y), 10, 200});
    return pixels;
}

// That picture as an RGBA PNG.
TestPNG GradientPNG()
{
    TestPNG png;
    png.width = 5;
    png.height = 3;
    png.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    png.pixels = GradientRGBA();
    return png;
}
} // namespace

TEST_F(ImageDecodingTest, PNGKindsLoadAsARGB32TopRowLast)
{
    const TestPNG rgba = GradientPNG();
    TestPNG interlaced = rgba;
    interlaced.interlaced = true;

    TestPNG palette;
    palette.width = 2;
    palette.height = 1;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{10, 20, 30}, {40, 50, 60}};
    palette.transparency = {0};
    palette.pixels = {1, 0};

    TestPNG grey16;
    grey16.width = 1;
    grey16.height = 1;
    grey16.colorType = PNG_COLOR_TYPE_GRAY;
    grey16.bitDepth = 16;
    grey16.pixels = {0x80, 0x11};

    struct Case
    {
        const char* what;
        TestPNG png;
        int x, y;
        Bytes argb;
    };
    const Case cases[] = {
        {"RGBA", rgba, 4, 2, {200, 160, 160, 10}},
        {"interlaced RGBA", interlaced, 3, 1, {200, 120, 80, 10}},
        {"palette, opaque entry", palette, 0, 0, {255, 40, 50, 60}},
        {"palette, transparent entry", palette, 1, 0, {0, 10, 20, 30}},
        {"16-bit grey", grey16, 0, 0, {255, 0x80, 0x80, 0x80}},
    };
    for (const Case& c : cases)
    {
        Texture2D* texture = Load(EncodeTestPNG(c.png));
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32) << c.what;
        EXPECT_EQ(texture->GetDataWidth(), c.png.width) << c.what;
        EXPECT_EQ(PicturePixel(*texture, c.x, c.y), c.argb) << c.what;
    }
}

// Text and colour-profile chunks make no texel and are passed over
// uninflated (a file of them took seconds of inflating): the picture loads
// as without them, with no warning.
TEST_F(ImageDecodingTest, ChunksThatMakeNoTexelArePassedOver)
{
    std::vector<uint8_t> text = {'k', 0, 0};
    std::vector<uint8_t> zeros(1 << 20);
    uLongf packedSize = compressBound(uLong(zeros.size()));
    std::vector<uint8_t> packed(packedSize);
    ASSERT_EQ(compress2(packed.data(), &packedSize, zeros.data(), uLong(zeros.size()), 9), Z_OK);
    text.insert(text.end(), packed.begin(), packed.begin() + std::ptrdiff_t(packedSize));
    std::vector<uint8_t> bytes = PNGWithChunk(EncodeTestPNG(GradientPNG()), "zTXt", text);
    bytes = PNGWithChunk(bytes, "iCCP", {'p', 0, 0, 0x78, 0x9C, 1, 2, 3});
    LogCapture log;
    Texture2D* texture = Load(bytes);
    EXPECT_EQ(texture->GetDataWidth(), 5);
    EXPECT_EQ(PicturePixel(*texture, 4, 2), (Bytes{200, 160, 160, 10}));
    EXPECT_EQ(log.Size(), 0u);
}

TEST_F(ImageDecodingTest, InterlacedPNGEqualsThePlainOne)
{
    TestPNG plain;
    plain.width = 13;
    plain.height = 11;
    plain.colorType = PNG_COLOR_TYPE_RGB;
    std::mt19937 random(7);
    for (int i = 0; i < 13 * 11 * 3; ++i)
        plain.pixels.push_back(uint8_t(random()));
    TestPNG interlaced = plain;
    interlaced.interlaced = true;
    Texture2D* a = Load(EncodeTestPNG(plain));
    Texture2D* b = Load(EncodeTestPNG(interlaced));
    ASSERT_EQ(a->GetCompleteImageSize(), b->GetCompleteImageSize());
    EXPECT_EQ(std::memcmp(a->GetRawImageData(), b->GetRawImageData(), a->GetCompleteImageSize()), 0);
}

TEST_F(ImageDecodingTest, JPEGLoadsAsRGB24AndCMYKIsRefused)
{
    const std::vector<uint8_t> colour = EncodeTestJPEG(16, 8, 3, JCS_RGB, {200, 40, 40});
    Texture2D* texture = Load(colour);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_EQ(texture->GetDataWidth(), 16);
    const Bytes pixel = PicturePixel(*texture, 5, 5);
    EXPECT_NEAR(pixel[0], 200, 6);
    EXPECT_NEAR(pixel[1], 40, 6);

    Texture2D* grey = Load(EncodeTestJPEG(8, 8, 1, JCS_GRAYSCALE, {90}));
    const Bytes greyPixel = PicturePixel(*grey, 1, 1);
    EXPECT_NEAR(greyPixel[0], 90, 3);
    EXPECT_EQ(greyPixel[0], greyPixel[2]);

    LogCapture log;
    Texture2D* cmyk = Load(EncodeTestJPEG(8, 8, 4, JCS_CMYK, {0, 0, 0, 0}));
    EXPECT_TRUE(ShowsQuestionMark(*cmyk));
    EXPECT_EQ(log.CountOfType(LogType_Warning), 1);
}

TEST_F(ImageDecodingTest, LoadingTheSameSizeAndFormatKeepsTheBuffer)
{
    const std::vector<uint8_t> bytes = EncodeTestPNG(GradientPNG());
    Texture2D* texture = Load(bytes);
    texture->SetWrapMode(kTexWrapClamp);
    const uint8_t* buffer = texture->GetRawImageData();
    EXPECT_TRUE(LoadImageIntoTexture(*texture, bytes.data(), bytes.size(), true));
    EXPECT_EQ(texture->GetRawImageData(), buffer);
    EXPECT_EQ(texture->GetSettings().m_WrapMode, kTexWrapClamp);
}

TEST_F(ImageDecodingTest, DamagedImagesShowTheQuestionMarkWithAWarning)
{
    const std::vector<uint8_t> good = EncodeTestPNG(GradientPNG());
    std::vector<uint8_t> random(300);
    std::mt19937 generator(3);
    for (uint8_t& byte : random)
        byte = uint8_t(generator());

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"seven bytes", std::vector<uint8_t>(good.begin(), good.begin() + 7)},
        {"random bytes", random},
        {"truncated PNG", std::vector<uint8_t>(good.begin(), good.end() - 20)},
        {"PNG cut inside IHDR", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"65535 x 65535 header", PNGWithHeaderSize(good, 65535, 65535)},
        {"10000 x 10000 header", PNGWithHeaderSize(good, 10000, 10000)},
        {"bad IHDR CRC", PNGWithDamagedChunkCRC(good, "IHDR")},
        {"bad IDAT CRC", PNGWithDamagedChunkCRC(good, "IDAT")},
        {"JPEG header only", std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xD9}},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        Texture2D* texture = Load(c.bytes);
        EXPECT_TRUE(ShowsQuestionMark(*texture)) << c.what;
        EXPECT_EQ(log.CountOfType(LogType_Warning), 1) << c.what;
    }
}

// A header is only a claim: a picture its file's data cannot hold (a few
// hundred bytes announcing 9999 x 9999) is refused before any texture is sized.
TEST_F(ImageDecodingTest, APictureItsDataCannotHoldSizesNoTexture)
{
    const std::vector<uint8_t> cases[] = {
        PNGWithHeaderSize(EncodeTestPNG(GradientPNG()), 9999, 9999),
        JPEGWithFrameSize(EncodeTestJPEG(16, 16, 3, JCS_RGB, {30, 200, 30}), 9999, 9999),
    };
    for (const std::vector<uint8_t>& bytes : cases)
    {
        LogCapture log;
        Texture2D* texture = Load(bytes);
        EXPECT_TRUE(ShowsQuestionMark(*texture)) << bytes.size();
        EXPECT_TRUE(log.Contains("data is too short for a picture of its size")) << bytes.size();
    }
}

// A picture makes what the flattest valid picture of its coded bytes can be
// (at its stored depth for PNG), and no more: neither padding that is no
// picture data nor the decoder's whole-picture arrays get past it.
TEST_F(ImageDecodingTest, APictureMakesNoMoreThanItsCodedBytesAllow)
{
    const std::vector<uint8_t> tinyJPEG = EncodeTestJPEG(16, 16, 3, JCS_RGB, {30, 200, 30});
    const std::vector<uint8_t> progressive = EncodeTestJPEG(16, 16, 3, JCS_RGB, {30, 200, 30}, true);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const Case cases[] = {
        {"JPEG claiming 9999 x 9999 behind 196 KB of comments",
         JPEGWithComments(JPEGWithFrameSize(tinyJPEG, 9999, 9999), 196000), "too short for a picture"},
        // Three components of 65,536 blocks each need 24 KB at a bit a block.
        {"progressive 4:4:4 JPEG claiming 2048 x 2048 over 8 KB of scan",
         JPEGWithLongerFirstScan(JPEGWithFrameSize(progressive, 2048, 2048), 8200), "too short for a picture"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        Texture2D* texture = Load(c.bytes);
        EXPECT_TRUE(ShowsQuestionMark(*texture)) << c.what << ": " << texture->GetDataWidth();
        EXPECT_EQ(log.CountOfType(LogType_Warning), 1) << c.what;
        EXPECT_TRUE(log.Contains(c.message)) << c.what << ": " << (log.Size() > 0 ? log.Entries()[0].message : "");
    }
}

// Flat and low-depth pictures above 2048 x 2048 are valid pictures of their
// coded bytes and load at their sizes.
TEST_F(ImageDecodingTest, FlatPicturesLoadAtTheirSizes)
{
    const auto disc = [](int x, int y, int side) {
        const int dx = x - side / 2, dy = y - side / 2;
        return dx * dx + dy * dy < side * side / 5;
    };
    TestPNG greyDisc;
    greyDisc.width = greyDisc.height = 4096;
    greyDisc.colorType = PNG_COLOR_TYPE_GRAY;
    TestPNG oneBitDisc = greyDisc;
    oneBitDisc.bitDepth = 1;
    TestPNG ramp = greyDisc;
    for (int y = 0; y < 4096; ++y)
        for (int x = 0; x < 4096; ++x)
        {
            greyDisc.pixels.push_back(disc(x, y, 4096) ? 255 : 0);
            ramp.pixels.push_back(uint8_t(x * 255 / 4095));
        }
    oneBitDisc.pixels.assign(size_t(4096 / 8) * 4096, 0);
    for (int y = 0; y < 4096; ++y)
        for (int x = 0; x < 4096; ++x)
            if (disc(x, y, 4096))
                oneBitDisc.pixels[size_t(y) * 512 + x / 8] |= uint8_t(0x80 >> (x % 8));
    TestPNG oneColour;
    oneColour.width = oneColour.height = 2896;
    oneColour.pixels.assign(size_t(2896) * 2896 * 3, 0);
    for (size_t i = 0; i < oneColour.pixels.size(); i += 3)
        oneColour.pixels[i] = 200;

    for (const TestPNG* picture : {&greyDisc, &oneColour, &oneBitDisc, &ramp})
    {
        const std::vector<uint8_t> bytes = EncodeTestPNG(*picture);
        Texture2D* texture = MakeTexture();
        ImageDecodeMessage message;
        EXPECT_TRUE(LoadPNGIntoTexture(*texture, bytes.data(), bytes.size(), false, nullptr, &message))
            << bytes.size() << " bytes: " << message.text;
        EXPECT_EQ(picture->width, texture->GetDataWidth());
        EXPECT_EQ(picture->height, texture->GetDataHeight());
        DestroySingleObject(texture);
    }
}

// A valid flat picture larger than the whole graphics-memory budget is
// refused before it is decoded: a one-bit PNG of 10000 x 10000 is a few
// kilobytes and 400 MB of texels, which the device would refuse to upload.
TEST_F(ImageDecodingTest, APictureLargerThanTheGraphicsBudgetIsNotDecoded)
{
    TestPNG flat;
    flat.width = flat.height = 10000;
    flat.colorType = PNG_COLOR_TYPE_GRAY;
    flat.bitDepth = 1;
    flat.pixels.assign(size_t(10000 / 8) * 10000, 0);
    const std::vector<uint8_t> bytes = EncodeTestPNG(flat);
    ASSERT_LT(bytes.size(), 64000u);
    Texture2D* texture = MakeTexture();
    ImageDecodeMessage message;
    EXPECT_FALSE(LoadPNGIntoTexture(*texture, bytes.data(), bytes.size(), false, nullptr, &message));
    EXPECT_NE(std::string(message.text).find("whole graphics-memory budget"), std::string::npos) << message.text;
    EXPECT_EQ(message.work, 0u);
    DestroySingleObject(texture);
}

// A valid progressive JPEG that repeats one empty scan would cost scans x
// blocks (30,000 scans over 2048 x 2048 took 44 s): the decoder stops at
// what its coded bytes pay for, while an honest photograph of 60 scans
// decodes. A block visit costs about 20 ns here: 2e7 visits are under 1 s.
TEST_F(ImageDecodingTest, JPEGDecodingWorkIsBoundedByItsCodedBytes)
{
    const std::vector<uint8_t> repeated =
        JPEGWithLastScanRepeated(EncodeTestJPEG(2048, 2048, 1, JCS_GRAYSCALE, {128}, true), 30000);
    ASSERT_GT(CountJPEGScans(repeated), 30000);
    Texture2D* texture = MakeTexture();
    ImageDecodeMessage message;
    EXPECT_FALSE(LoadJPEGIntoTexture(*texture, repeated.data(), repeated.size(), false, nullptr, &message));
    EXPECT_LT(message.work, 20000000u);
    EXPECT_NE(nullptr, std::strstr(message.text, "block visits")) << message.text;

    const std::vector<uint8_t> photo = EncodeTestPhotoJPEG(640, 480, 60);
    ASSERT_EQ(60, CountJPEGScans(photo));
    ImageDecodeMessage honest;
    EXPECT_TRUE(LoadJPEGIntoTexture(*texture, photo.data(), photo.size(), false, nullptr, &honest)) << honest.text;
    EXPECT_EQ(640, texture->GetDataWidth());
    EXPECT_STREQ("", honest.text);
    EXPECT_GT(honest.work, 0u);
}

// A flat picture codes a block in a quarter of a byte, so its standard
// progression (6 visits a block in grey, 4.7 in colour) lives on the free
// passes; the same picture with its last scan sent again 40 times codes
// nothing more and is refused, where 64 free passes took it whole.
TEST_F(ImageDecodingTest, FlatProgressivePicturesDecodeButRepeatedScansPastTheirBytesAreRefused)
{
    struct Case { int components; J_COLOR_SPACE space; std::vector<uint8_t> colour; };
    for (const Case& c : {Case{1, JCS_GRAYSCALE, {128}}, Case{3, JCS_RGB, {128, 64, 32}}})
    {
        const std::vector<uint8_t> flat = EncodeTestJPEG(1024, 1024, c.components, c.space, c.colour, true);
        Texture2D* texture = MakeTexture();
        ImageDecodeMessage honest;
        EXPECT_TRUE(LoadJPEGIntoTexture(*texture, flat.data(), flat.size(), false, nullptr, &honest)) << honest.text;
        EXPECT_EQ(1024, texture->GetDataWidth());
        const std::vector<uint8_t> repeated = JPEGWithLastScanRepeated(flat, 40);
        ImageDecodeMessage message;
        EXPECT_FALSE(LoadJPEGIntoTexture(*texture, repeated.data(), repeated.size(), false, nullptr, &message))
            << c.components << " components";
        EXPECT_NE(nullptr, std::strstr(message.text, "block visits")) << message.text;
        DestroySingleObject(texture);
    }
}

TEST_F(ImageDecodingTest, TruncatedJPEGShowsWhatItHadWithAWarning)
{
    const std::vector<uint8_t> whole = EncodeTestJPEG(256, 256, 3, JCS_RGB, {30, 200, 30});
    // Cut halfway through the entropy-coded data behind the start-of-scan marker.
    const uint8_t startOfScan[2] = {0xFF, 0xDA};
    const size_t scan = size_t(std::search(whole.begin(), whole.end(), startOfScan, startOfScan + 2) - whole.begin());
    ASSERT_LT(scan, whole.size());
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + (scan + whole.size()) / 2);
    LogCapture log;
    Texture2D* texture = Load(cut);
    EXPECT_EQ(texture->GetDataWidth(), 256) << "the partial picture, not the question mark";
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_NEAR(PicturePixel(*texture, 1, 1)[1], 200, 6) << "the top rows decoded";
    EXPECT_EQ(log.CountOfType(LogType_Warning), 1);
}

TEST_F(ImageDecodingTest, PaletteIndicesPastThePaletteReadNothingOutsideIt)
{
    TestPNG png;
    png.width = 2;
    png.height = 1;
    png.colorType = PNG_COLOR_TYPE_PALETTE;
    png.palette = {{10, 20, 30}, {40, 50, 60}};
    png.pixels = {1, 200};
    LogCapture log;
    Texture2D* texture = Load(EncodeTestPNG(png));
    ASSERT_EQ(texture->GetDataWidth(), 2) << "libpng takes the index as a benign fault";
    EXPECT_EQ(PicturePixel(*texture, 0, 0), (Bytes{255, 40, 50, 60}));
    EXPECT_EQ(PicturePixel(*texture, 1, 0), (Bytes{255, 0, 0, 0}));
}

TEST_F(ImageDecodingTest, PNGWritingRoundTrips)
{
    std::vector<uint8_t> rgba = GradientRGBA();
    ImageReference image(5, 3, 20, kTexFormatRGBA32, rgba.data());
    std::vector<uint8_t> encoded;
    ASSERT_TRUE(ConvertImageToPNGBuffer(image, encoded));
    Texture2D* texture = Load(encoded);
    ASSERT_EQ(texture->GetDataWidth(), 5);
    ImageReference loaded;
    ASSERT_TRUE(texture->GetImageReference(&loaded, 0, 0));
    Image back(5, 3, kTexFormatRGBA32);
    BlitImage(back, loaded, kImageBlitCopy);
    EXPECT_EQ(std::memcmp(back.GetImageData(), rgba.data(), rgba.size()), 0);

    // RGB565 is written as RGB, the top row (the last in memory) first.
    uint16_t pixels565[4] = {0x001F, 0x001F, 0xF800, 0x07E0};
    ImageReference small(2, 2, 4, kTexFormatRGB565, pixels565);
    ASSERT_TRUE(ConvertImageToPNGBuffer(small, encoded));
    const TestPNGInfo info = ReadTestPNG(encoded);
    EXPECT_EQ(info.colorType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(std::vector<uint8_t>(info.rows[0].begin(), info.rows[0].begin() + 6),
              (std::vector<uint8_t>{255, 0, 0, 0, 255, 0}));

    float floats[4] = {1, 0, 0, 1};
    EXPECT_FALSE(ConvertImageToPNGBuffer(ImageReference(1, 1, 16, kTexFormatFloat128, floats), encoded))
        << "float pixels are refused, not written unconverted";
}

TEST_F(ImageDecodingTest, ScreenshotsStayInsideTheDataFolder)
{
    char folderTemplate[] = "/tmp/kestrom-png-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    SetApplicationFolders(folder, folder, folder);
    std::vector<uint8_t> rgba = GradientRGBA();
    ImageReference image(5, 3, 20, kTexFormatRGBA32, rgba.data());

    for (const char* path : {"/tmp/outside.png", "../outside.png", "shots/../../outside.png"})
    {
        LogCapture log;
        EXPECT_FALSE(SaveImageToPNGFile(image, path)) << path;
        EXPECT_TRUE(log.Contains("must stay inside the data folder")) << path;
    }
    ASSERT_TRUE(SaveImageToPNGFile(image, "shot.png"));
    std::string written;
    ASSERT_TRUE(ReadStringFromFile(&written, folder + "/shot.png"));
    EXPECT_EQ(written.compare(1, 3, "PNG"), 0);
    EXPECT_FALSE(IsFileCreated(folder + "/shot.png.tmp"));
    DeleteFileOrDirectory(folder);
    SetApplicationFolders("", "", "");
}

// One-colour pictures of every stored depth above 2048 x 2048 are valid
// pictures of their coded bytes at that depth and load.
TEST_F(ImageDecodingTest, FlatPicturesOfEveryStoredDepthLoad)
{
    struct Case
    {
        int side;
        int colorType;
        int bitDepth;
    };
    const Case cases[] = {
        {4096, PNG_COLOR_TYPE_GRAY, 1}, {4096, PNG_COLOR_TYPE_GRAY, 2}, {4096, PNG_COLOR_TYPE_GRAY, 4},
        {4096, PNG_COLOR_TYPE_GRAY, 8}, {4096, PNG_COLOR_TYPE_PALETTE, 1}, {4096, PNG_COLOR_TYPE_PALETTE, 8},
        {3000, PNG_COLOR_TYPE_GRAY, 1}, {2100, PNG_COLOR_TYPE_GRAY, 1}, {4096, PNG_COLOR_TYPE_GRAY_ALPHA, 8},
    };
    for (const Case& c : cases)
    {
        TestPNG png;
        png.width = png.height = c.side;
        png.colorType = c.colorType;
        png.bitDepth = c.bitDepth;
        if (c.colorType == PNG_COLOR_TYPE_PALETTE)
            png.palette = {{10, 20, 30}, {200, 100, 50}};
        const int channels = c.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
        const size_t rowBytes = (size_t(c.side) * c.bitDepth * channels + 7) / 8;
        png.pixels.assign(rowBytes * c.side, 0);
        const std::vector<uint8_t> bytes = EncodeTestPNG(png);
        Texture2D* texture = MakeTexture();
        ImageDecodeMessage message;
        EXPECT_TRUE(LoadPNGIntoTexture(*texture, bytes.data(), bytes.size(), false, nullptr, &message))
            << c.side << " type " << c.colorType << " depth " << c.bitDepth << ": " << bytes.size()
            << " bytes: " << message.text;
        DestroySingleObject(texture);
    }
}
