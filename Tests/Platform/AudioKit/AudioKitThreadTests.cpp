// The kit's mixer and stream threads running free (the no-sound output on a
// clock whose waits return at once) while this thread starts, pauses, stops
// and reads channels. Meant for the thread sanitizer as much as for itself.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>

#include "Platform/AudioKit/AudioKit.h"
#include "Tests/Platform/AudioKit/AudioTestData.h"

namespace
{

class InstantClock : public AudioKitClock
{
public:
    uint64_t NowMicroseconds() override { return m_Now.load(); }
    void WaitUntilMicroseconds(uint64_t deadline) override
    {
        uint64_t now = m_Now.load();
        while (now < deadline && !m_Now.compare_exchange_weak(now, deadline))
        {
        }
    }

private:
    std::atomic<uint64_t> m_Now{0};
};

const unsigned kBlockFrames = 256;

// A kit on the no-sound output, its mixer in blocks of kBlockFrames on the
// clock, with that many channels; null when it does not start.
std::unique_ptr<MixingAudioKit> StartSilentKit(InstantClock& clock, int channels)
{
    AudioKitOptions options;
    options.clock = &clock;
    options.blockFrames = kBlockFrames;
    std::unique_ptr<MixingAudioKit> kit = CreateAudioKit(options);
    if (kit->SetOutputNoSound() != kAudioOK || kit->Init(channels, 0, AudioDriverRecord()) != kAudioOK)
        return nullptr;
    return kit;
}

// A user stream's supply: a counter behind a mutex, as a game would feed it.
struct PCMSupply
{
    std::mutex mutex;
    int16_t next = 0;
    int reads = 0;
    static int Read(AudioSound, void* data, unsigned bytes, void* userData)
    {
        PCMSupply& supply = *static_cast<PCMSupply*>(userData);
        std::lock_guard<std::mutex> lock(supply.mutex);
        int16_t* samples = static_cast<int16_t*>(data);
        for (unsigned i = 0; i < bytes / 2; ++i)
            samples[i] = supply.next++;
        ++supply.reads;
        return kAudioOK;
    }
};

uint64_t Clock(AudioKit& kit)
{
    uint32_t high = 0, low = 0;
    kit.GetDSPClock(high, low);
    return uint64_t(high) << 32 | low;
}

TEST(AudioKitThreads, MixerAndStreamThreadsUnderStartsPausesStopsAndReads)
{
    InstantClock clock;
    std::unique_ptr<MixingAudioKit> kit = StartSilentKit(clock, 24);
    ASSERT_NE(nullptr, kit);

    const std::vector<uint8_t> wav = MakeWAV(MakeSine(2, 44100, 3000, 440, 0.5f), 2, 44100, 16);
    AudioCreateSoundInfo memory;
    memory.length = wav.size();
    AudioSound sample, stream;
    ASSERT_EQ(kAudioOK, kit->CreateSound(reinterpret_cast<const char*>(wav.data()), kAudio2D | kAudioOpenMemory, &memory, sample));
    ASSERT_EQ(kAudioOK, kit->CreateSound(reinterpret_cast<const char*>(wav.data()),
                                         kAudio3D | kAudioOpenMemory | kAudioCreateCompressedSample, &memory, stream));
    PCMSupply supply;
    AudioCreateSoundInfo user;
    user.channels = 1;
    user.frequency = 22050;
    user.format = kAudioFormatPCM16;
    user.decodeBufferSize = 2048;
    user.pcmReadCallback = &PCMSupply::Read;
    user.userData = &supply;
    AudioSound userSound;
    ASSERT_EQ(kAudioOK, kit->CreateSound(nullptr, kAudio2D | kAudioOpenUser | kAudioCreateStream, &user, userSound));
    AudioChannel userChannel;
    ASSERT_EQ(kAudioOK, kit->PlaySound(userSound, false, userChannel));

    std::mt19937 random(40);
    std::vector<AudioChannel> channels;
    const uint64_t target = 500u * kBlockFrames;
    while (Clock(*kit) < target)
    {
        const AudioSound sounds[] = {sample, stream};
        AudioChannel channel;
        if (kit->PlaySound(sounds[random() % 2], random() % 2 == 0, channel) == kAudioOK)
            channels.push_back(channel);
        for (AudioChannel& playing : channels)
        {
            bool paused = false;
            unsigned position = 0;
            int results[] = {kit->ChannelSetPaused(playing, random() % 3 == 0), kit->ChannelGetPaused(playing, paused),
                             kit->ChannelGetPosition(playing, position, kAudioTimePCMFrames),
                             random() % 7 == 0 ? kit->ChannelStop(playing) : kAudioOK};
            for (int result : results)
                ASSERT_TRUE(result == kAudioOK || result == kAudioErrInvalidHandle) << result;
        }
        if (channels.size() > 16)
            channels.erase(channels.begin(), channels.begin() + 8);
        kit->Update();
    }
    bool playing = false;
    EXPECT_EQ(kAudioOK, kit->ChannelIsPlaying(userChannel, playing));
    EXPECT_TRUE(playing);
    {
        std::lock_guard<std::mutex> lock(supply.mutex);
        EXPECT_GT(supply.reads, 0);
    }
    EXPECT_EQ(kAudioOK, kit->Close());
}

} // namespace

namespace
{

// Notes every deadline the no-sound output waits for, and returns at once.
class DeadlineRecorder : public AudioKitClock
{
public:
    uint64_t NowMicroseconds() override { return 1000; }
    void WaitUntilMicroseconds(uint64_t deadline) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Deadlines.push_back(deadline);
    }
    std::vector<uint64_t> Deadlines()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Deadlines;
    }

private:
    std::mutex m_Mutex;
    std::vector<uint64_t> m_Deadlines;
};

// A call batch holds the mixer still through every call inside it, nested
// batches and DSP locks included, and lets it go at its end (were a hold
// left behind, the mixer would never advance again and the wait would not end).
TEST(AudioKitThreads, ACallBatchHoldsTheMixerUntilItsEnd)
{
    InstantClock clock;
    std::unique_ptr<MixingAudioKit> kit = StartSilentKit(clock, 4);
    ASSERT_NE(nullptr, kit);
    while (Clock(*kit) == 0)
        kit->Update();

    kit->BeginCallBatch();
    const uint64_t held = Clock(*kit);
    kit->BeginCallBatch();
    EXPECT_EQ(kAudioOK, kit->LockDSP());
    EXPECT_EQ(kAudioOK, kit->Update());
    EXPECT_EQ(kAudioOK, kit->UnlockDSP());
    kit->EndCallBatch();
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(kAudioOK, kit->Update());
    EXPECT_EQ(held, Clock(*kit));
    kit->EndCallBatch();

    while (Clock(*kit) == held)
        kit->Update();
    EXPECT_EQ(kAudioErrInvalidParam, kit->UnlockDSP()) << "an unlock without its lock";
    kit->Close();
}

// A DSP lock belongs to the thread that took it: another thread's unlock is
// refused and leaves it held; its own thread's unlock lets the mixer go on.
TEST(AudioKitThreads, OnlyTheThreadThatLockedTheDSPUnlocksIt)
{
    InstantClock clock;
    std::unique_ptr<MixingAudioKit> kit = StartSilentKit(clock, 4);
    ASSERT_NE(nullptr, kit);

    ASSERT_EQ(kAudioOK, kit->LockDSP());
    const uint64_t held = Clock(*kit);
    int otherUnlock = kAudioOK;
    std::thread other([&] { otherUnlock = kit->UnlockDSP(); });
    other.join();
    EXPECT_EQ(kAudioErrInvalidParam, otherUnlock) << "that thread holds nothing";
    for (int i = 0; i < 100; ++i)
        kit->Update();
    EXPECT_EQ(held, Clock(*kit)) << "still held by this thread";
    ASSERT_EQ(kAudioOK, kit->UnlockDSP());
    while (Clock(*kit) == held)
        kit->Update();
    kit->Close();
}

TEST(AudioKitThreads, NoSoundOutputDiscardsEachBlockAtItsRealTimeDeadline)
{
    DeadlineRecorder clock;
    AudioKitOptions options;
    options.clock = &clock;
    options.sampleRate = 32000;
    options.blockFrames = 320; // 10 ms
    std::unique_ptr<MixingAudioKit> kit = CreateAudioKit(options);
    ASSERT_EQ(kAudioOK, kit->SetOutputNoSound());
    ASSERT_EQ(kAudioOK, kit->Init(4, 0, AudioDriverRecord()));
    while (clock.Deadlines().size() < 20)
        kit->Update();
    kit->Close();
    const std::vector<uint64_t> deadlines = clock.Deadlines();
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(1000u + 10000u * (i + 1), deadlines[i]) << i;
}

} // namespace
