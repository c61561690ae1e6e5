// Fuzzing of the audio kit's decoders. Each input is one encoded sound: it is
// opened as every sound type (and detected), decoded whole within a frame
// budget, and sought back to its start, as a clip's untrusted bytes are.
//
// Built two ways from this one source, like the serialized-file fuzzer:
//  - AudioDecoderFuzzer (clang only): the libFuzzer program;
//  - AudioDecoderFuzzReplay (KESTROM_FUZZ_REPLAY_MAIN): replays the files
//    given, or with no arguments the seeds (a WAV, an AIFF, an Ogg Vorbis
//    stream and an MP3 made here) and seeded mutations of them: the ctest
//    smoke run. "--write-seeds <folder>" writes the seeds as a corpus.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Platform/AudioKit/AudioDecoder.h"

namespace
{
// Enough for every seed; a hostile length header must not make more.
const uint64_t kMaxFramesPerInput = 1 << 18;
const int kTypes[] = {kAudioTypeUnknown, kAudioTypeWAV, kAudioTypeAIFF, kAudioTypeOggVorbis, kAudioTypeMPEG,
                      kAudioTypeRaw};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
    AudioRawFormat raw;
    raw.channels = 2;
    raw.sampleRate = 22050;
    raw.sampleFormat = kAudioFormatPCM16;
    for (int type : kTypes)
    {
        std::unique_ptr<AudioDecoder> decoder;
        if (OpenAudioDecoder(MakeMemoryByteSource(bytes), type, raw, decoder) != kAudioOK)
            continue;
        std::vector<int16_t> samples;
        DecodeAll(*decoder, samples, kMaxFramesPerInput);
        if (decoder->SeekToFrame(0) == kAudioOK)
        {
            int16_t frames[64];
            unsigned got = 0;
            decoder->Read(frames, 64 / unsigned(decoder->GetChannels()), got);
        }
    }
    return 0;
}

#if KESTROM_FUZZ_REPLAY_MAIN

#include "Tests/Fuzz/FuzzCost.h"
#include "Tests/Platform/AudioKit/AudioTestData.h"

namespace
{

std::vector<std::vector<uint8_t>> MakeSeeds()
{
    const std::vector<float> mono = MakeSine(1, 8000, 1200, 440, 0.5f);
    const std::vector<float> stereo = MakeSine(2, 22050, 2400, 440, 0.5f);
    return {MakeWAV(mono, 1, 8000, 8), MakeWAV(stereo, 2, 22050, 16), MakeAIFF(stereo, 2, 22050),
            MakeVorbis(stereo, 2, 22050), MakeMP3(mono, 1, 22050),
            // Setup headers whose books ask for far more than their bytes.
            MakeVorbisOfLargeBooks(256, (1u << 23) - 1, 0), MakeVorbisOfLargeBooks(64, 1u << 16, 2),
            // Streams begun and never continued.
            MakeVorbisOfBegunStreams(64)};
}

// Header fields draw most of the damage: the first 64 bytes take half the hits.
void Damage(std::vector<uint8_t>& input, std::mt19937& random)
{
    const int hits = 1 + int(random() % 4);
    for (int hit = 0; hit < hits && !input.empty(); ++hit)
    {
        size_t at = (random() & 1) ? random() % std::min<size_t>(64, input.size()) : random() % input.size();
        switch (random() % 4)
        {
        case 0: input[at] ^= uint8_t(1u << (random() % 8)); break;
        case 1: input[at] = uint8_t(random()); break;
        case 2: input.resize(at); break;
        default: input.insert(input.begin() + long(at), size_t(random() % 16), uint8_t(random())); break;
        }
    }
}

int s_CostFindings = 0;

void Replay(const std::vector<uint8_t>& input)
{
    if (!RunWithinFuzzCost(&LLVMFuzzerTestOneInput, input.data(), input.size()))
        ++s_CostFindings;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::vector<uint8_t>> seeds = MakeSeeds();
    if (argc == 3 && std::string(argv[1]) == "--write-seeds")
    {
        // The folder is made as the other targets' replay programs make it.
        std::filesystem::create_directories(argv[2]);
        for (size_t i = 0; i < seeds.size(); ++i)
        {
            std::ofstream file(std::string(argv[2]) + "/seed" + std::to_string(i), std::ios::binary);
            if (!file.write(reinterpret_cast<const char*>(seeds[i].data()), std::streamsize(seeds[i].size())))
            {
                std::fprintf(stderr, "Could not write the seeds into %s\n", argv[2]);
                return 1;
            }
        }
        std::printf("%zu seeds written\n", seeds.size());
        return 0;
    }
    int count = 0;
    for (int i = 1; i < argc; ++i, ++count)
    {
        std::ifstream file(argv[i], std::ios::binary);
        Replay(std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    }
    if (argc == 1)
    {
        const int kMutantsPerSeed = 1000;
        std::mt19937 random(40);
        for (const std::vector<uint8_t>& seed : seeds)
        {
            Replay(seed);
            for (int i = 0; i < kMutantsPerSeed; ++i, ++count)
            {
                std::vector<uint8_t> mutant = seed;
                Damage(mutant, random);
                Replay(mutant);
            }
        }
    }
    std::printf("%d inputs replayed, %d cost findings\n", count, s_CostFindings);
    return s_CostFindings > 0 ? 1 : 0;
}

#endif
