// Fuzzing of the texture inputs that come from outside: image bytes given to
// LoadImageIntoTexture, and the stored form of a Texture2D read from a file.
// The first byte of an input picks the path (even: image, odd: stored
// texture); the rest is the data. The pictures go to the recording device
// of FuzzGLDevice.h with the player's graphics-memory budget, so what the
// player refuses is refused here; what an input made is counted for the
// cost oracle (FuzzCost.h).
//
// Built two ways from this one source, as SerializedFileFuzzer.cpp is:
//  - TextureFuzzer (clang only): the libFuzzer program, e.g.
//      CC=clang CXX=clang++ cmake -B build-fuzz -DKESTROM_SANITIZE=address
//        -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
//      cmake --build build-fuzz --target TextureFuzzer TextureFuzzReplay
//      build-fuzz/Tests/Fuzz/TextureFuzzReplay --write-seeds corpus
//      build-fuzz/Tests/Fuzz/TextureFuzzer corpus -max_total_time=300
//  - TextureFuzzReplay (any compiler, KESTROM_FUZZ_REPLAY_MAIN): the replay
//    program of FuzzReplay.h over this target's seeds.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/RegisterGfxClasses.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Fuzz/FuzzCost.h"
#include "Tests/Fuzz/FuzzGLDevice.h"
#include "Tests/Fuzz/StoredTextures.h"

namespace
{
void StartTextureClasses()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    SetConsoleMuted(true);
    RegisterGfxClasses();
    RegisterAllClasses();
    BuildClassRegistry();
    FuzzGLDevice::Get();
}

void CountTexelsOf(const Texture2D& texture)
{
    CountFuzzTexelsMade(uint64_t(texture.GetDataWidth()) * uint64_t(texture.GetDataHeight()));
}

void ReadAndWakeStoredTexture(const uint8_t* data, size_t size)
{
    Texture2D* texture = ReadStoredTexture(data, size);
    // Whatever was accepted must be usable.
    texture->AwakeFromLoad(kAwakeFromMainThreadLoad);
    texture->RebuildMipMap();
    CountTexelsOf(*texture);
    DestroySingleObject(texture);
}

void LoadImage(const uint8_t* data, size_t size)
{
    Texture2D* texture = NewTexture();
    LoadImageIntoTexture(*texture, data, size, false);
    CountTexelsOf(*texture);
    DestroySingleObject(texture);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartTextureClasses();
    if (size == 0)
        return 0;
    if (data[0] & 1)
        ReadAndWakeStoredTexture(data + 1, size - 1);
    else
        LoadImage(data + 1, size - 1);
    FuzzGLDevice::Get().ForgetCalls();
    return 0;
}

#if KESTROM_FUZZ_REPLAY_MAIN

#include "Runtime/Graphics/Image.h"
#include "Tests/Fuzz/FuzzReplay.h"
#include "Tests/Runtime/Graphics/ImageFileMaker.h"

namespace
{
std::vector<uint8_t> Tagged(uint8_t tag, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> input(1, tag);
    input.insert(input.end(), bytes.begin(), bytes.end());
    return input;
}

std::vector<uint8_t> StoredTextureSeed(int width, int height, int format, int flags)
{
    StartTextureClasses();
    return Tagged(1, StoredTextureBytes(width, height, format, flags));
}

std::vector<FuzzInput> MakeSeeds()
{
    std::vector<FuzzInput> seeds;
    TestPNG png;
    png.width = 6;
    png.height = 5;
    png.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (int i = 0; i < 6 * 5 * 4; ++i)
        png.pixels.push_back(uint8_t(i * 13));
    seeds.push_back(Tagged(0, EncodeTestPNG(png)));
    png.interlaced = true;
    seeds.push_back(Tagged(0, EncodeTestPNG(png)));

    TestPNG palette;
    palette.width = 4;
    palette.height = 2;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.bitDepth = 4;
    palette.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    palette.transparency = {0, 128};
    palette.pixels = {0x01, 0x2F, 0x10, 0x22};
    seeds.push_back(Tagged(0, EncodeTestPNG(palette)));

    seeds.push_back(Tagged(0, EncodeTestJPEG(24, 16, 3, JCS_RGB, {200, 100, 50})));
    seeds.push_back(Tagged(0, EncodeTestJPEG(8, 8, 1, JCS_GRAYSCALE, {77})));
    // Headers that claim what their data cannot hold.
    seeds.push_back(Tagged(0, PNGWithHeaderSize(EncodeTestPNG(png), 9999, 9999)));
    seeds.push_back(Tagged(0, JPEGWithFrameSize(EncodeTestJPEG(16, 16, 3, JCS_RGB, {30, 200, 30}), 9999, 9999)));

    seeds.push_back(StoredTextureSeed(5, 3, kTexFormatRGB24, kTextureInitMipMap));
    seeds.push_back(StoredTextureSeed(8, 8, kTexFormatETC_RGB4, 0));
    seeds.push_back(StoredTextureSeed(16, 16, kTexFormatPVRTC_RGBA4, kTextureInitMipMap));
    // The shape of a decoder's work past its bytes: one empty scan sent
    // again 2,000 times, 2,000 passes over 65,536 blocks without the meter.
    seeds.push_back(Tagged(0, JPEGWithLastScanRepeated(EncodeTestJPEG(2048, 2048, 1, JCS_GRAYSCALE, {128}, true), 2000)));
    return seeds;
}

// Valid flat pictures whose decoding follows the texels they make, not
// their few bytes: a one-bit PNG and a progressive JPEG of 4096 x 4096.
std::vector<FuzzInput> MakeFlatPictureSeeds()
{
    TestPNG flat;
    flat.width = flat.height = 4096;
    flat.colorType = PNG_COLOR_TYPE_GRAY;
    flat.bitDepth = 1;
    flat.pixels.assign(size_t(4096 / 8) * 4096, 0);
    return {Tagged(0, EncodeTestPNG(flat)),
            Tagged(0, EncodeTestJPEG(4096, 4096, 3, JCS_RGB, {128, 64, 32}, true))};
}
} // namespace

int main(int argc, char** argv)
{
    FuzzTarget target = {&LLVMFuzzerTestOneInput, &MakeSeeds, 300, 20261213, &MakeFlatPictureSeeds};
    return RunFuzzReplay(target, argc, argv);
}

#endif
