// PNG and JPEG decoding into a texture, and preparing the upload of a texture
// whose sides are not powers of two, each against memcpy of as many bytes as
// it produces. Bytes processed are decoded (or prepared) pixel bytes.

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/RegisterGfxClasses.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Runtime/Graphics/ImageFileMaker.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
const int kSide = 512;
const int kUploadWidth = 1000;
const int kUploadHeight = 600;

Texture2D* NewTexture()
{
    static bool s_Registered = false;
    if (!s_Registered)
    {
        s_Registered = true;
        RegisterGfxClasses();
        RegisterAllClasses();
        BuildClassRegistry();
    }
    return static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, nullptr, CreateNormal));
}

// A picture with smooth areas and some noise, as photographs and art have.
std::vector<uint8_t> Picture(int width, int height, int channels)
{
    std::mt19937 random(42);
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                pixels.push_back(uint8_t((x * (c + 1) + y * 3) / 4 + (random() & 7)));
    return pixels;
}

void Memcpy(benchmark::State& state, size_t bytes)
{
    std::vector<uint8_t> source(bytes, 7);
    std::vector<uint8_t> destination(bytes);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), bytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}

// Baselines: the decoded bytes of the 512x512 pictures (ARGB32, RGB24) and
// the prepared bytes of the 1000x600 texture (two 1024x1024 chains).
void BM_CopyDecodedPNGBytes(benchmark::State& state) { Memcpy(state, size_t(kSide) * kSide * 4); }
void BM_CopyDecodedJPEGBytes(benchmark::State& state) { Memcpy(state, size_t(kSide) * kSide * 3); }
void BM_CopyPreparedUploadBytes(benchmark::State& state)
{
    Memcpy(state, size_t(2 * CalculateImageMipMapSize(1024, 1024, kTexFormatRGBA32)));
}
BENCHMARK(BM_CopyDecodedPNGBytes);
BENCHMARK(BM_CopyDecodedJPEGBytes);
BENCHMARK(BM_CopyPreparedUploadBytes);

void Decode(benchmark::State& state, const std::vector<uint8_t>& file, int64_t decodedBytes)
{
    Texture2D* texture = NewTexture();
    for (auto _ : state)
    {
        LoadImageIntoTexture(*texture, file.data(), file.size(), false);
        benchmark::DoNotOptimize(texture->GetRawImageData());
    }
    state.SetBytesProcessed(state.iterations() * decodedBytes);
    DestroySingleObject(texture);
}

void BM_DecodePNGIntoTexture(benchmark::State& state)
{
    std::vector<uint8_t> pixels = Picture(kSide, kSide, 4);
    std::vector<uint8_t> file;
    ConvertImageToPNGBuffer(ImageReference(kSide, kSide, kSide * 4, kTexFormatRGBA32, pixels.data()), file);
    Decode(state, file, int64_t(kSide) * kSide * 4);
}
BENCHMARK(BM_DecodePNGIntoTexture);

void BM_DecodeJPEGIntoTexture(benchmark::State& state)
{
    Decode(state, EncodeTestJPEG(kSide, kSide, 3, JCS_RGB, {90, 160, 210}), int64_t(kSide) * kSide * 3);
}
BENCHMARK(BM_DecodeJPEGIntoTexture);

void BM_PrepareUpload1000x600WithMips(benchmark::State& state)
{
    Texture2D* texture = NewTexture();
    texture->InitTexture(kUploadWidth, kUploadHeight, kTexFormatRGBA32, kTextureInitMipMap, 1);
    std::vector<uint8_t> pixels = Picture(kUploadWidth, kUploadHeight, 4);
    std::memcpy(texture->GetRawImageData(), pixels.data(), pixels.size());
    texture->RebuildMipMap();
    for (auto _ : state)
    {
        TextureUploadImages images;
        texture->PrepareUploadImages(images);
        benchmark::DoNotOptimize(images.padded.get());
    }
    state.SetBytesProcessed(state.iterations() * 2 * CalculateImageMipMapSize(1024, 1024, kTexFormatRGBA32));
    DestroySingleObject(texture);
}
BENCHMARK(BM_PrepareUpload1000x600WithMips);
} // namespace
