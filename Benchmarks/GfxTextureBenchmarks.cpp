// Software texture decoding and pixel conversion against the plain copy of
// as many RGBA32 bytes as they write. Items are pixels written, so the
// reported rate reads as pixels per second.

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// The benchmarks fill a source once with repeatable random bytes, then time only the decode, blit
// or copy into one destination that is reused for the whole run. With a side of 512 every
// destination holds 512 * 512 * 4 = 1,048,576 bytes, the same as the baseline copies, so the rates
// compare directly. Finish turns the iteration count into pixels once the timed loop has ended.
const int kSide = 512;

std::vector<uint8_t> RandomBytes(size_t count)
{
    // The fixed seed gives the same bytes on every run, so results from two runs measure the same
    // input.
    std::mt19937 random(1234);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes)
        byte = uint8_t(random());
    return bytes;
}

void Finish(benchmark::State& state, int64_t pixels)
{
    state.SetItemsProcessed(state.iterations() * pixels);
}

// The baseline: copying the RGBA32 bytes a decode or conversion writes.
void BM_CopyRGBA32(benchmark::State& state)
{
    const int side = int(state.range(0));
    const std::vector<uint8_t> source = RandomBytes(size_t(side) * side * 4);
    std::vector<uint8_t> destination(source.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        // The copied bytes are not read afterwards; this makes the compiler treat them as
        // observed, so the memcpy cannot be dropped.
        benchmark::ClobberMemory();
    }
    Finish(state, int64_t(side) * side);
}
BENCHMARK(BM_CopyRGBA32)->Arg(kSide);

void Decode(benchmark::State& state, int format)
{
    // The source size depends on the format, while the destination below is four bytes per pixel
    // whatever the format.
    const std::vector<uint8_t> source = RandomBytes(size_t(CalculateImageSize(kSide, kSide, format)));
    std::vector<uint8_t> destination(size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        DecompressNativeTextureFormat(format, kSide, kSide, source.data(), kSide, kSide, destination.data());
        benchmark::DoNotOptimize(destination.data());
    }
    Finish(state, int64_t(kSide) * kSide);
}

void BM_DecodePVRTC4(benchmark::State& state)
{
    Decode(state, kTexFormatPVRTC_RGBA4);
}
BENCHMARK(BM_DecodePVRTC4);

void BM_DecodePVRTC2(benchmark::State& state)
{
    Decode(state, kTexFormatPVRTC_RGBA2);
}
BENCHMARK(BM_DecodePVRTC2);

void BM_DecodeETC1(benchmark::State& state)
{
    Decode(state, kTexFormatETC_RGB4);
}
BENCHMARK(BM_DecodeETC1);

void BM_ConvertToRGBA32(benchmark::State& state)
{
    const int format = int(state.range(0));
    Image source(kSide, kSide, format);
    // Sized from the image's own row bytes, so the memcpy fills whole rows for each of the
    // registered formats.
    const std::vector<uint8_t> bytes = RandomBytes(size_t(kSide) * source.GetRowBytes());
    std::memcpy(source.GetImageData(), bytes.data(), bytes.size());
    Image destination(kSide, kSide, kTexFormatRGBA32);
    for (auto _ : state)
    {
        BlitImage(destination, source, kImageBlitCopy);
        benchmark::DoNotOptimize(destination.GetImageData());
    }
    Finish(state, int64_t(kSide) * kSide);
}
BENCHMARK(BM_ConvertToRGBA32)->Arg(kTexFormatRGB24)->Arg(kTexFormatARGB32)->Arg(kTexFormatRGB565);

// A quarter-size RGBA32 image scaled up to full size.
void BM_ScaleBilinearRGBA32(benchmark::State& state)
{
    // Half of each side is 256, so 65,536 source pixels become 262,144. Finish is given the larger
    // number, the pixels written.
    Image source(kSide / 2, kSide / 2, kTexFormatRGBA32);
    const std::vector<uint8_t> bytes = RandomBytes(size_t(kSide / 2) * source.GetRowBytes());
    std::memcpy(source.GetImageData(), bytes.data(), bytes.size());
    Image destination(kSide, kSide, kTexFormatRGBA32);
    for (auto _ : state)
    {
        BlitImage(destination, source, kImageBlitBilinear);
        benchmark::DoNotOptimize(destination.GetImageData());
    }
    Finish(state, int64_t(kSide) * kSide);
}
BENCHMARK(BM_ScaleBilinearRGBA32);
} // namespace
