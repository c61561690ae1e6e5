// Fuzzing of what trusts a stored texture once it is awake: each input is
// one Texture2D's stored form, read and woken on FuzzGLDevice's device (which
// uploads it: as it is, or as a scaled and a padded copy when its sides are
// not powers of two, decoded in software where the GL lacks the format);
// then every level is read decompressed, the texture is resampled into
// images of other sizes and uploaded again. Every byte of every upload is
// read, and a compressed upload must have the size the GL takes.
//
// Built like the other fuzz targets: TextureUploadFuzzer (libFuzzer, clang
// only) and TextureUploadFuzzReplay (KESTROM_FUZZ_REPLAY_MAIN), whose smoke
// run over the seeds and seeded mutations is a ctest test; see FuzzReplay.h.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RegisterGfxClasses.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Fuzz/FuzzGLDevice.h"
#include "Tests/Fuzz/StoredTextures.h"

namespace
{
void StartTextureUploads()
{
    SetConsoleMuted(true);
    RegisterGfxClasses();
    RegisterAllClasses();
    BuildClassRegistry();
    FuzzGLDevice::Get();
}

void EnsureTextureUploads()
{
    static const bool s_Started = (StartTextureUploads(), true);
    (void)s_Started;
}

void ReadEveryLevel(const Texture2D& texture)
{
    for (int level = 0; level < texture.CountDataMipmaps(); ++level)
    {
        const int width = std::max(texture.GetDataWidth() >> level, 1);
        const int height = std::max(texture.GetDataHeight() >> level, 1);
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        texture.GetPixels32Decompressed(level, pixels.data());
    }
}

void Resample(const Texture2D& texture)
{
    for (int side : {1, 7, 16})
    {
        Image image(side, side + 1, kTexFormatRGBA32);
        ImageReference reference = image.ClipImage(0, 0, side, side + 1);
        texture.ExtractImage(&reference);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureTextureUploads();
    Texture2D* texture = ReadStoredTexture(data, size);
    texture->AwakeFromLoad(kAwakeFromMainThreadLoad);
    if (texture->GetRawImageData() != nullptr)
    {
        ReadEveryLevel(*texture);
        Resample(*texture);
        texture->ReloadToGfxDevice();
    }
    DestroySingleObject(texture);
    FuzzGLDevice::Get().ForgetCalls();
    return 0;
}

#if KESTROM_FUZZ_REPLAY_MAIN

#include "Tests/Fuzz/FuzzReplay.h"

namespace
{
// Every upload path: plain, converted, scaled and padded, compressed as it
// is, decoded in software, and magenta where no decoder exists.
std::vector<FuzzInput> MakeSeeds()
{
    EnsureTextureUploads();
    const struct
    {
        int width, height, format, flags;
    } textures[] = {
        {5, 3, kTexFormatRGB24, kTextureInitMipMap},     {64, 32, kTexFormatRGBA32, kTextureInitMipMap},
        {3, 3, kTexFormatARGB4444, 0},                    {2, 2, kTexFormatFloat128, 0},
        {7, 1, kTexFormatAlpha16, 0},                     {6, 6, kTexFormatETC_RGB4, 0},
        {12, 12, kTexFormatETC_RGB4, kTextureInitMipMap}, {16, 16, kTexFormatPVRTC_RGBA4, kTextureInitMipMap},
        {32, 8, kTexFormatPVRTC_RGB2, 0},                 {10, 6, kTexFormatDXT1, kTextureInitMipMap},
        {8, 8, kTexFormatDXT5, 0},                        {5, 4, kTexFormatATC_RGBA8, 0},
    };
    std::vector<FuzzInput> seeds;
    for (const auto& t : textures)
        seeds.push_back(StoredTextureBytes(t.width, t.height, t.format, t.flags));
    // A side of 0 over several rows; a PVRTC image whose sides are not powers of two.
    AppendKeptInputs(seeds, KESTROM_FUZZ_SEED_DIR);
    return seeds;
}
} // namespace

int main(int argc, char** argv)
{
    FuzzTarget target = {&LLVMFuzzerTestOneInput, &MakeSeeds, 60, 20261215};
    return RunFuzzReplay(target, argc, argv);
}

#endif
