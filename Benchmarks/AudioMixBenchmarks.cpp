// Mixing 64 channels through the kit's loopback mixer against a plain loop
// that sums the same samples with the same gains: what the mixer costs over
// the least work a mix can be. Both make 1024 stereo frames per iteration.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Tests/Platform/AudioKit/AudioTestData.h"

namespace
{

const int kChannels = 64;
const unsigned kFrames = 1024;
const int kRate = 44100;
const int kSoundFrames = kRate; // one second, looped

// Over the 64 channels gains run from 0.2 to 0.83 and tones from 110 to 1370 Hz, so each channel
// has its own data and its own gain.
float GainOf(int channel) { return 0.2f + 0.01f * float(channel); }
float FrequencyOf(int channel) { return 110.0f + 20.0f * float(channel); }

void BM_LoopbackMix64Channels(benchmark::State& state)
{
    AudioKitOptions options;
    options.output = kAudioOutputManual;
    options.sampleRate = kRate;
    std::unique_ptr<MixingAudioKit> kit = CreateAudioKit(options);
    kit->Init(100, 0, AudioDriverRecord());
    for (int channel = 0; channel < kChannels; ++channel)
    {
        std::vector<uint8_t> wav = MakeWAV(MakeSine(2, kRate, kSoundFrames, FrequencyOf(channel), 0.5f), 2, kRate, 16);
        AudioCreateSoundInfo info;
        info.length = wav.size();
        AudioSound sound;
        AudioChannel playing;
        kit->CreateSound(reinterpret_cast<const char*>(wav.data()), kAudio2D | kAudioLoopNormal | kAudioOpenMemory, &info, sound);
        // Started paused, so that the gain is in place before the channel can be mixed.
        kit->PlaySound(sound, true, playing);
        kit->ChannelSetVolume(playing, GainOf(channel));
        kit->ChannelSetPaused(playing, false);
    }
    std::vector<float> out(size_t(kFrames) * 2);
    for (auto _ : state)
    {
        kit->RenderFrames(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts stereo frames, not channel samples: 1024 per iteration however many channels are
    // summed. The baseline counts the same way, so the two rates compare directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_LoopbackMix64Channels);

// The baseline: the same 16-bit samples, converted and summed with the same gains.
void BM_PlainLoopSum64Channels(benchmark::State& state)
{
    std::vector<std::vector<int16_t>> sounds(kChannels);
    for (int channel = 0; channel < kChannels; ++channel)
    {
        std::vector<float> tone = MakeSine(2, kRate, kSoundFrames, FrequencyOf(channel), 0.5f);
        // At amplitude 0.5 the peak is about 16384, well inside the 16-bit range.
        for (float sample : tone)
            sounds[size_t(channel)].push_back(int16_t(std::lrint(sample * 32767.0f)));
    }
    std::vector<float> out(size_t(kFrames) * 2);
    // One position serves all the sounds because they have the same length and start together.
    size_t position = 0;
    for (auto _ : state)
    {
        // The channels add into this buffer, so the previous block has to be cleared first.
        std::fill(out.begin(), out.end(), 0.0f);
        for (int channel = 0; channel < kChannels; ++channel)
        {
            // Folds the conversion from 16 bits into the gain, leaving one multiplication per
            // sample: 16384 on channel 0 becomes 0.5 * 0.2 = 0.1.
            const float gain = GainOf(channel) / 32768.0f;
            const std::vector<int16_t>& sound = sounds[size_t(channel)];
            for (unsigned frame = 0; frame < kFrames; ++frame)
            {
                // Wraps per frame because a block can straddle the loop point: from position
                // 44032, frame 67 reads the last stereo pair, at 88198, and frame 68 reads index
                // 0.
                size_t at = ((position + frame) % kSoundFrames) * 2;
                out[frame * 2] += float(sound[at]) * gain;
                out[frame * 2 + 1] += float(sound[at + 1]) * gain;
            }
        }
        // Carries the wrapped remainder into the next block: 44032 + 1024 continues at 956.
        position = (position + kFrames) % kSoundFrames;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_PlainLoopSum64Channels);

} // namespace
