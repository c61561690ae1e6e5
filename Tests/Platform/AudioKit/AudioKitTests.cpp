// The kit on its loopback mixer with manual output: every test renders the
// frames it checks, so the DSP clock moves only when the test says.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "Platform/AudioKit/AudioEffects.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Tests/Platform/AudioKit/AudioTestData.h"

namespace
{

// Plays generated tones through a kit and judges the rendered samples by level, frequency and
// position, and the calls by their result codes. The fixture starts the kit, loads a WAV from
// memory as a sound, plays it on a channel and renders stereo floats. Most tests start the channel
// paused, set it up and then let it go, so that the settings hold from the first rendered frame.
// Tests on the base fixture run at each listed sample rate, those on the derived one at 44100
// only. The roll-off test also shares static fields with its callback.
class AudioKitTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { StartKit(GetParam()); }

    // The ASSERT leaves only this function when Init fails, but googletest skips the test body
    // after a fatal failure in SetUp, so no test runs on a kit that did not start.
    void StartKit(int sampleRate)
    {
        AudioKitOptions options;
        options.output = kAudioOutputManual;
        options.sampleRate = sampleRate;
        // Renders need not be multiples of this: the tests also ask for 64, 333 or 1000 frames,
        // which end inside a block.
        options.blockFrames = 512;
        m_Rate = sampleRate;
        m_Kit = CreateAudioKit(options);
        ASSERT_EQ(kAudioOK, m_Kit->Init(16, 0, AudioDriverRecord()));
    }

    // Most callers pass a temporary vector that dies with the calling statement, so the tests
    // count on CreateSound being done with the bytes when it returns, for streams too. EXPECT is
    // used because ASSERT cannot stand in a function that returns a value.
    AudioSound MakeSound(const std::vector<uint8_t>& bytes, uint32_t mode = kAudio2D | kAudioLoopOff)
    {
        AudioCreateSoundInfo info;
        // With kAudioOpenMemory the first argument is a bare pointer to binary data, so the size
        // has to travel here.
        info.length = bytes.size();
        AudioSound sound;
        EXPECT_EQ(kAudioOK, m_Kit->CreateSound(reinterpret_cast<const char*>(bytes.data()), mode | kAudioOpenMemory, &info, sound));
        return sound;
    }

    AudioChannel Play(AudioSound sound, bool paused = false)
    {
        AudioChannel channel;
        EXPECT_EQ(kAudioOK, m_Kit->PlaySound(sound, paused, channel));
        return channel;
    }

    std::vector<float> Render(unsigned frames)
    {
        // Two interleaved floats a frame: frame i has its left sample at 2 * i and its right one
        // at 2 * i + 1.
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_EQ(kAudioOK, m_Kit->RenderFrames(out.data(), frames));
        return out;
    }

    uint64_t Clock()
    {
        uint32_t high = 0, low = 0;
        m_Kit->GetDSPClock(high, low);
        // The cast comes before the shift because moving a 32-bit value by 32 is undefined; the
        // shift binds tighter than the OR, so low fills the bottom half.
        return uint64_t(high) << 32 | low;
    }

    // googletest builds a new fixture for each test, so channels, groups and the clock never carry
    // over from one test to the next.
    std::unique_ptr<MixingAudioKit> m_Kit;
    int m_Rate = 44100;
};

// A sine of amplitude 1 has an RMS of sqrt(1/2), about 0.707; the expected levels below are this
// times the gain.
const double kFullScaleSineRMS = std::sqrt(0.5);

TEST_P(AudioKitTest, SineAtHalfVolumeRendersAtHalfRMSAndStaysAtItsFrequency)
{
    AudioSound sound = MakeSound(MakeWAV(MakeSine(2, m_Rate, m_Rate, 1000.0f, 1.0f), 2, m_Rate, 16));
    AudioChannel channel = Play(sound, true);
    ASSERT_EQ(kAudioOK, m_Kit->ChannelSetVolume(channel, 0.5f));
    ASSERT_EQ(kAudioOK, m_Kit->ChannelSetPaused(channel, false));
    // Half of the one-second sound, so it cannot end inside the measurement.
    std::vector<float> out = Render(unsigned(m_Rate / 2));

    for (int side = 0; side < 2; ++side)
    {
        // The target is 0.5 * 0.707 = 0.354, and the tolerance is 1% of that, not of full scale.
        EXPECT_NEAR(0.5 * kFullScaleSineRMS, ChannelRMS(out, 2, side), 0.01 * 0.5 * kFullScaleSineRMS);
        EXPECT_GT(ShareOfEnergyAt(out, 2, side, m_Rate, 1000.0), 0.99);
    }
}

TEST_P(AudioKitTest, GroupVolumesMultiplyIntoTheGain)
{
    AudioSound sound = MakeSound(MakeWAV(MakeSine(2, m_Rate, m_Rate, 1000.0f, 1.0f), 2, m_Rate, 16));
    AudioChannelGroup master, group;
    ASSERT_EQ(kAudioOK, m_Kit->GetMasterChannelGroup(master));
    // This group is given no parent, yet the result below includes the master's volume: 0.5 * 0.5
    // = 0.25, an RMS of about 0.177.
    ASSERT_EQ(kAudioOK, m_Kit->CreateChannelGroup(nullptr, group));
    m_Kit->ChannelGroupSetVolume(master, 0.5f);
    m_Kit->ChannelGroupSetVolume(group, 0.5f);
    AudioChannel channel = Play(sound, true);
    m_Kit->ChannelSetChannelGroup(channel, group);
    m_Kit->ChannelSetPaused(channel, false);

    EXPECT_NEAR(0.25 * kFullScaleSineRMS, ChannelRMS(Render(unsigned(m_Rate / 4)), 2, 0), 0.01 * 0.25 * kFullScaleSineRMS);
}

INSTANTIATE_TEST_SUITE_P(Rates, AudioKitTest, ::testing::Values(22050, 44100));

// TEST_F supplies no parameter, and GetParam would abort without one, so SetUp has to be replaced
// here with a fixed rate.
class AudioKitMixTest : public AudioKitTest
{
protected:
    void SetUp() override { StartKit(44100); }
};

TEST_F(AudioKitMixTest, PanFillsOneSide)
{
    struct Case
    {
        float pan;
        // Indices into a stereo frame, 0 for left and 1 for right.
        int loud, quiet;
    } cases[] = {{-1.0f, 0, 1}, {1.0f, 1, 0}};
    AudioSound sound = MakeSound(MakeWAV(MakeSine(1, m_Rate, m_Rate / 4, 1000.0f, 1.0f), 1, m_Rate, 16));
    for (const Case& c : cases)
    {
        AudioChannel channel = Play(sound, true);
        m_Kit->ChannelSetPan(channel, c.pan);
        m_Kit->ChannelSetPaused(channel, false);
        std::vector<float> out = Render(unsigned(m_Rate / 8));
        EXPECT_GT(ChannelRMS(out, 2, c.loud), 0.5) << "pan " << c.pan;
        EXPECT_LT(ChannelRMS(out, 2, c.quiet), 0.01 * ChannelRMS(out, 2, c.loud)) << "pan " << c.pan;
        // Without the stop this channel would go on sounding on its own side during the next case
        // and spoil the quiet side.
        m_Kit->ChannelStop(channel);
    }
}

// Placed by its attributes, or by a whole placement (which refuses what is
// not finite, and answers 36 once the channel has ended).
TEST_F(AudioKitMixTest, ChannelOnTheListenersRightIsLouderRight)
{
    AudioSound sound = MakeSound(MakeWAV(MakeSine(1, m_Rate, m_Rate / 4, 1000.0f, 1.0f), 1, m_Rate, 16), kAudio3D);
    // The listener sits at the origin facing +z with +y up, which puts +x on the right; the
    // position (5, 0, 0) below is therefore straight to that side.
    m_Kit->Set3DListenerAttributes(0, AudioVector{}, AudioVector{}, AudioVector{0, 0, 1}, AudioVector{0, 1, 0});
    // Both ways of placing have to give the same picture, so each takes a turn with a fresh
    // channel.
    for (bool whole : {false, true})
    {
        AudioChannel channel = Play(sound, true);
        AudioChannelPlacement placement;
        placement.position = AudioVector{5, 0, 0};
        placement.fields = kAudioPlacePanLevel | kAudioPlaceSpread;
        bool paused = false;
        if (whole)
            EXPECT_EQ(kAudioOK, m_Kit->ChannelSet3DPlacement(channel, placement, paused));
        else
            m_Kit->ChannelSet3DAttributes(channel, placement.position, AudioVector{});
        m_Kit->ChannelSetPaused(channel, false);
        std::vector<float> out = Render(unsigned(m_Rate / 8));
        EXPECT_GT(ChannelRMS(out, 2, 1), 2.0 * ChannelRMS(out, 2, 0)) << whole;
        // The fields above include the pan level, so this one bad value is enough to have the
        // whole placement refused.
        placement.panLevel = NAN;
        EXPECT_EQ(kAudioErrInvalidParam, m_Kit->ChannelSet3DPlacement(channel, placement, paused));
        m_Kit->ChannelStop(channel);
        // The pan level is still NAN, so this also shows that an ended channel is reported ahead
        // of a bad value.
        EXPECT_EQ(kAudioErrInvalidHandle, m_Kit->ChannelSet3DPlacement(channel, placement, paused));
    }
}

// The frame's placement asks the paused state on the way: a paused channel
// asked to be left alone keeps its place and its filter's parameter, a
// playing one takes both in the same call.
TEST_F(AudioKitMixTest, APlacementLeavesAPausedChannelAloneWhenAskedAndCarriesAFiltersParameter)
{
    AudioSound sound = MakeSound(MakeWAV(MakeSine(1, m_Rate, m_Rate / 4, 1000.0f, 1.0f), 1, m_Rate, 16), kAudio3D);
    m_Kit->Set3DListenerAttributes(0, AudioVector{}, AudioVector{}, AudioVector{0, 0, 1}, AudioVector{0, 1, 0});
    AudioDSP lowPass;
    // The test adds this filter to no group, so its cutoff shows only through DSPGetParameter and
    // the levels below depend on the position alone.
    ASSERT_EQ(kAudioOK, m_Kit->CreateDSPByType(kAudioDSPLowPass, lowPass));
    // The default is read from the kit instead of being written here, so the comparison holds
    // whatever the filter starts with.
    float defaultCutoff = 0.0f;
    m_Kit->DSPGetParameter(lowPass, 0, defaultCutoff);
    AudioChannel channel = Play(sound, true);
    AudioChannelPlacement placement;
    placement.position = AudioVector{5, 0, 0};
    placement.fields = kAudioPlaceUnlessPaused | kAudioPlaceDSPParameter;
    placement.dsp = lowPass;
    placement.dspValue = 800.0f;
    bool paused = false;
    // Leaving the channel alone counts as success; the caller learns of it only through the paused
    // output.
    EXPECT_EQ(kAudioOK, m_Kit->ChannelSet3DPlacement(channel, placement, paused));
    EXPECT_TRUE(paused);
    float cutoff = 0.0f;
    m_Kit->DSPGetParameter(lowPass, 0, cutoff);
    EXPECT_EQ(defaultCutoff, cutoff) << "left alone";
    m_Kit->ChannelSetPaused(channel, false);
    // Equal sides show that the position was skipped as well: had x = 5 been taken, the right
    // would be louder.
    std::vector<float> centred = Render(unsigned(m_Rate / 8));
    EXPECT_NEAR(ChannelRMS(centred, 2, 1), ChannelRMS(centred, 2, 0), 0.05 * ChannelRMS(centred, 2, 0));

    EXPECT_EQ(kAudioOK, m_Kit->ChannelSet3DPlacement(channel, placement, paused));
    EXPECT_FALSE(paused);
    m_Kit->DSPGetParameter(lowPass, 0, cutoff);
    EXPECT_EQ(800.0f, cutoff);
    // Each render is 44100 / 8 = 5512 frames, so the two use 11024 of the sound's 11025. A longer
    // one would run past the end and measure silence.
    std::vector<float> right = Render(unsigned(m_Rate / 8));
    EXPECT_GT(ChannelRMS(right, 2, 1), 2.0 * ChannelRMS(right, 2, 0));
    m_Kit->ChannelStop(channel);
    EXPECT_EQ(kAudioErrInvalidHandle, m_Kit->ChannelSet3DPlacement(channel, placement, paused));
}

// A roll-off callback that answers a fixed gain and notes where it ran and
// with which user data.
struct RolloffRecord
{
    // The callback is handed over as a plain function pointer and cannot capture, so the answer
    // and the notes go through statics. They outlive a test; a second user has to set s_Gain
    // first.
    static float s_Gain;
    static float s_Distance;
    static void* s_UserData;
    static std::thread::id s_Thread;
    // Writes without a lock, which holds only while the kit calls it on the test's own thread, as
    // the test checks.
    static float Callback(AudioKit&, AudioChannel, void* userData, float distance)
    {
        s_Distance = distance;
        s_UserData = userData;
        s_Thread = std::this_thread::get_id();
        return s_Gain;
    }
};
float RolloffRecord::s_Gain, RolloffRecord::s_Distance;
void* RolloffRecord::s_UserData;
std::thread::id RolloffRecord::s_Thread;

TEST_F(AudioKitMixTest, RolloffGainComesFromTheCallbackWithTheChannelsUserDataOnTheCallersThreadClamped)
{
    std::vector<float> tone = MakeSine(1, m_Rate, m_Rate, 1000.0f, 1.0f);
    AudioSound sound = MakeSound(MakeWAV(tone, 1, m_Rate, 16), kAudio3D | kAudio3DCustomRolloff);
    m_Kit->Set3DRolloffCallback(&RolloffRecord::Callback);
    AudioChannel channel = Play(sound);
    // Only the address of this local matters: it has to come back unchanged as the callback's user
    // data.
    int owner = 0;
    m_Kit->ChannelSetUserData(channel, &owner);
    m_Kit->ChannelSet3DAttributes(channel, AudioVector{0, 0, 4}, AudioVector{});
    Render(256);

    // Sets the callback's next answer, lets Update ask for it, and returns the sum of both sides'
    // RMS over 4410 frames, 100 whole periods of the tone. The five calls and the first render
    // take 22626 of the sound's 44100 frames.
    auto levelAfterUpdate = [this](float answer) {
        RolloffRecord::s_Gain = answer;
        EXPECT_EQ(kAudioOK, m_Kit->Update());
        Render(64); // the gain change settles
        std::vector<float> out = Render(4410);
        return ChannelRMS(out, 2, 0) + ChannelRMS(out, 2, 1);
    };
    // The level at gain 1 is the yardstick for the cases, so the share the panning gives each side
    // drops out of the comparison.
    const double full = levelAfterUpdate(1.0f);
    EXPECT_FLOAT_EQ(4.0f, RolloffRecord::s_Distance);
    EXPECT_EQ(&owner, RolloffRecord::s_UserData);
    EXPECT_EQ(std::this_thread::get_id(), RolloffRecord::s_Thread);

    struct Case
    {
        float answer, applied;
    } cases[] = {{0.25f, 0.25f}, {3.0f, 1.0f}, {-1.0f, 0.0f}, {NAN, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(c.applied * full, levelAfterUpdate(c.answer), 0.01 * full) << "callback answered " << c.answer;
}

// A level that a delayed start shows plainly: its first frame is not zero.
std::vector<float> Constant(int frames, float value) { return std::vector<float>(size_t(frames), value); }

TEST_F(AudioKitMixTest, DelayedChannelStartsOnItsExactFrame)
{
    AudioSound sound = MakeSound(MakeWAV(Constant(8000, 0.5f), 1, m_Rate, 16));
    // Moves the clock off zero and off a block boundary, so a start counted from either would land
    // on the wrong frame.
    Render(333);
    AudioChannel channel = Play(sound, true);
    // A delay is an absolute clock value. Where a mixer thread runs, the clock could move between
    // reading it and setting the delay; the lock keeps both on the same frame.
    m_Kit->LockDSP();
    uint64_t clock = Clock();
    // The 64-bit target goes in as two halves: here 333 + 1000 = 1333, so high is 0 and low is
    // 1333.
    m_Kit->ChannelSetDelay(channel, uint32_t((clock + 1000) >> 32), uint32_t(clock + 1000));
    m_Kit->ChannelSetPaused(channel, false);
    m_Kit->UnlockDSP();
    std::vector<float> out = Render(2048);

    size_t first = 0;
    while (first < 2048 && out[first * 2] == 0.0f)
        ++first;
    // The render began at clock 333, so the target 1333 is its frame 1000, which lies inside a
    // block and not at the start of one.
    EXPECT_EQ(1000u, first);
    EXPECT_EQ(333u + 2048u, Clock());
}

TEST_F(AudioKitMixTest, PauseHoldsThePosition)
{
    AudioSound sound = MakeSound(MakeWAV(MakeSine(2, m_Rate, m_Rate, 1000.0f, 1.0f), 2, m_Rate, 16));
    AudioChannel channel = Play(sound);
    Render(1000);
    m_Kit->ChannelSetPaused(channel, true);
    unsigned held = 0, later = 0;
    m_Kit->ChannelGetPosition(channel, held, kAudioTimePCMFrames);
    std::vector<float> silent = Render(1000);
    m_Kit->ChannelGetPosition(channel, later, kAudioTimePCMFrames);
    EXPECT_EQ(1000u, held);
    EXPECT_EQ(held, later);
    EXPECT_LT(ChannelRMS(silent, 2, 0, 64), 1e-6);

    m_Kit->ChannelSetPaused(channel, false);
    Render(500);
    m_Kit->ChannelGetPosition(channel, later, kAudioTimePCMFrames);
    // 1000 + 500: the 1000 frames rendered during the pause took nothing from the sound. Sound and
    // kit share one rate, so a rendered frame is one frame of position.
    EXPECT_EQ(1500u, later);
}

TEST_F(AudioKitMixTest, EndedChannelsAnswerInvalidHandleAlsoAfterTheirSlotIsReused)
{
    AudioSound shortSound = MakeSound(MakeWAV(Constant(100, 0.5f), 1, m_Rate, 16));
    AudioChannel ended = Play(shortSound);
    Render(1024);
    // Starts as true so that the check below proves the failing call still wrote its output.
    bool playing = true;
    EXPECT_EQ(kAudioErrInvalidHandle, m_Kit->ChannelIsPlaying(ended, playing));
    EXPECT_FALSE(playing);

    AudioChannel reused = Play(shortSound, true);
    // The stale handle is only put to the test if the new channel took the same slot, hence the
    // ASSERT.
    ASSERT_EQ(ended.slot, reused.slot);
    EXPECT_EQ(kAudioErrInvalidHandle, m_Kit->ChannelSetVolume(ended, 0.5f));
    EXPECT_EQ(kAudioErrInvalidHandle, m_Kit->ChannelStop(ended));
    EXPECT_EQ(kAudioOK, m_Kit->ChannelIsPlaying(reused, playing));
    // A paused channel still counts as playing, and this also shows that the stop through the old
    // handle did not reach the slot's new owner.
    EXPECT_TRUE(playing);

    ASSERT_EQ(kAudioOK, m_Kit->ChannelStop(reused));
    EXPECT_EQ(kAudioErrInvalidHandle, m_Kit->ChannelSetPaused(reused, false));
}

TEST_F(AudioKitMixTest, NonFiniteParametersAreRefusedAndChangeNothing)
{
    AudioSound sound = MakeSound(MakeWAV(MakeSine(2, m_Rate, m_Rate, 1000.0f, 1.0f), 2, m_Rate, 16));
    AudioChannel channel = Play(sound);
    AudioChannelGroup master;
    m_Kit->GetMasterChannelGroup(master);
    AudioReverb reverb;
    ASSERT_EQ(kAudioOK, m_Kit->CreateReverb(reverb));
    const float kBad[] = {NAN, INFINITY, -INFINITY};
    for (float bad : kBad)
    {
        AudioReverbProperties properties;
        properties.decayTime = bad;
        EXPECT_EQ(kAudioErrInvalidParam, m_Kit->ReverbSetProperties(reverb, properties));
        EXPECT_EQ(kAudioErrInvalidParam, m_Kit->ChannelSetVolume(channel, bad));
        EXPECT_EQ(kAudioErrInvalidParam, m_Kit->ChannelSetPan(channel, bad));
        EXPECT_EQ(kAudioErrInvalidParam, m_Kit->ChannelSetFrequency(channel, bad));
        EXPECT_EQ(kAudioErrInvalidParam, m_Kit->ChannelGroupSetVolume(master, bad));
        EXPECT_EQ(kAudioErrInvalidParam, m_Kit->ChannelSet3DAttributes(channel, AudioVector{bad, 0, 0}, AudioVector{}));
        EXPECT_EQ(kAudioErrInvalidParam, m_Kit->Set3DSettings(bad, 1, 1));
    }
    // Had any refused value stuck, the volume, pan or master gain would show here as a level other
    // than 0.707.
    EXPECT_NEAR(kFullScaleSineRMS, ChannelRMS(Render(4410), 2, 0), 0.01 * kFullScaleSineRMS);
    EXPECT_EQ(kAudioOK, m_Kit->ReleaseReverb(reverb));
}

// A DSP's change reaches the channels routed through its group, each time,
// and leaves the others alone: one channel on each side, a low-pass on the
// left one's group.
TEST_F(AudioKitMixTest, ADSPChangeReachesTheChannelsOfItsGroupOnly)
{
    // At 8000 Hz the tone lies under the 22000 cutoff and 40 times above the 200 one, so it passes
    // in one setting and is mostly removed in the other.
    AudioSound sound = MakeSound(MakeWAV(MakeSine(1, m_Rate, m_Rate / 2, 8000.0f, 1.0f), 1, m_Rate, 16),
                                 kAudio2D | kAudioLoopNormal);
    AudioChannelGroup filtered, plain;
    ASSERT_EQ(kAudioOK, m_Kit->CreateChannelGroup("Filtered", filtered));
    ASSERT_EQ(kAudioOK, m_Kit->CreateChannelGroup("Plain", plain));
    AudioDSP lowPass;
    ASSERT_EQ(kAudioOK, m_Kit->CreateDSPByType(kAudioDSPLowPass, lowPass));
    ASSERT_EQ(kAudioOK, m_Kit->ChannelGroupAddDSP(filtered, lowPass));
    AudioChannel left = Play(sound, true), right = Play(sound, true);
    // Hard left and hard right keep the channels apart in the output, so one render measures both
    // groups.
    m_Kit->ChannelSetPan(left, -1.0f);
    m_Kit->ChannelSetPan(right, 1.0f);
    m_Kit->ChannelSetChannelGroup(left, filtered);
    m_Kit->ChannelSetChannelGroup(right, plain);
    m_Kit->ChannelSetPaused(left, false);
    m_Kit->ChannelSetPaused(right, false);
    auto levels = [&](float cutoff) {
        m_Kit->DSPSetParameter(lowPass, 0, cutoff);
        Render(2048); // the filter settles
        const std::vector<float> out = Render(4096);
        return std::make_pair(ChannelRMS(out, 2, 0), ChannelRMS(out, 2, 1));
    };
    // Declarators in one statement are evaluated from left to right, so the filter really goes
    // open, shut, open. The last step catches a change that is taken only once.
    const auto open = levels(22000.0f), shut = levels(200.0f), reopened = levels(22000.0f);
    EXPECT_LT(shut.first, 0.1 * open.first) << "the filtered side";
    EXPECT_NEAR(open.second, shut.second, 0.01 * open.second) << "the other side";
    EXPECT_NEAR(open.first, reopened.first, 0.05 * open.first) << "changed again";
}

// Levels of the SFX reverb are millibels the kit converts to whole numbers:
// one of 1e30 saturates instead of overflowing the conversion.
TEST_F(AudioKitMixTest, AHugeReverbLevelSaturates)
{
    AudioDSP dsp;
    ASSERT_EQ(kAudioOK, m_Kit->CreateDSPByType(kAudioDSPSFXReverb, dsp));
    AudioChannelGroup master;
    m_Kit->GetMasterChannelGroup(master);
    ASSERT_EQ(kAudioOK, m_Kit->ChannelGroupAddDSP(master, dsp));
    for (int index : {1, 2, 6, 8, 13})
    {
        EXPECT_EQ(kAudioOK, m_Kit->DSPSetParameter(dsp, index, 1e30f)) << index;
        EXPECT_EQ(kAudioOK, m_Kit->DSPSetParameter(dsp, index, -1e30f)) << index;
    }
    // The vector is a temporary that lives until the end of this statement, long enough for the
    // call to read its 15 values.
    const AudioReverbProperties properties =
        audiokit::ReverbPropertiesFromSFXParameters(std::vector<float>(15, 1e30f).data());
    EXPECT_EQ(10000, properties.room);
    EXPECT_EQ(10000, properties.roomLF);
    // The DSP is still in the master group, and releasing it in that state has to succeed.
    EXPECT_EQ(kAudioOK, m_Kit->ReleaseDSP(dsp));
}

TEST_F(AudioKitMixTest, ThreeSecondStreamPlaysGapless)
{
    std::vector<float> tone = MakeSine(2, m_Rate, 3 * m_Rate, 1000.0f, 0.8f);
    AudioSound sound = MakeSound(MakeWAV(tone, 2, m_Rate, 16), kAudio2D | kAudioCreateStream);
    AudioChannel channel = Play(sound);
    // The 4096 extra frames run past the end of the sound, so the silence after it and the ended
    // handle can be checked.
    std::vector<float> out = Render(unsigned(3 * m_Rate + 4096));

    double worst = 0;
    for (size_t i = 0; i < tone.size(); ++i)
        worst = std::max(worst, std::fabs(double(out[i]) - tone[i]));
    // A lost or repeated frame shifts all that follows: at 1000 Hz and amplitude 0.8 neighbouring
    // samples differ by up to 0.11, over a hundred times this limit, while a 16-bit step is only
    // about 0.00003.
    EXPECT_LT(worst, 1e-3);
    EXPECT_LT(ChannelRMS(out, 2, 0, size_t(3 * m_Rate) + 16), 1e-6);
    bool playing = true;
    EXPECT_EQ(kAudioErrInvalidHandle, m_Kit->ChannelIsPlaying(channel, playing));
}

// Does without the fixture, which would already have called Init.
TEST(AudioKitSetup, CallsBeforeInitAndBadArgumentsAnswerTheirCodes)
{
    AudioKitOptions options;
    options.output = kAudioOutputManual;
    std::unique_ptr<MixingAudioKit> kit = CreateAudioKit(options);
    AudioChannelGroup group;
    float out[4];
    EXPECT_EQ(kAudioErrUninitialized, kit->GetMasterChannelGroup(group));
    EXPECT_EQ(kAudioErrUninitialized, kit->RenderFrames(out, 2));
    EXPECT_EQ(kAudioErrInvalidParam, kit->SetDSPBufferSize(0, 4));
    EXPECT_EQ(kAudioErrInvalidParam, kit->Init(0, 0, AudioDriverRecord()));
    // Succeeds right after the refused Init, so a bad channel count must leave the kit
    // uninitialized and not half started.
    ASSERT_EQ(kAudioOK, kit->Init(8, 0, AudioDriverRecord()));
    EXPECT_EQ(kAudioErrAlreadyInitialized, kit->Init(8, 0, AudioDriverRecord()));
    EXPECT_EQ(kAudioOK, kit->Close());
    // Close has to return the kit to a state from which Init works again.
    EXPECT_EQ(kAudioOK, kit->Init(8, 0, AudioDriverRecord()));
    for (int code : {0, 20, 22, 25, 36, 37, 56, 12345})
        EXPECT_STRNE("", AudioKitResultText(code));
}

} // namespace

namespace
{

TEST_F(AudioKitMixTest, ApproachingRaisesThePitchByItsDopplerLevel)
{
    const double speedOfSound = 343.3, speed = 50.0;
    m_Kit->Set3DSettings(1.0f, 1.0f, 1.0f);
    AudioSound sound = MakeSound(MakeWAV(MakeSine(1, m_Rate, m_Rate, 1000.0f, 1.0f), 1, m_Rate, 16), kAudio3D | kAudioLoopNormal);
    struct Case
    {
        // The source nears at 50 of 343.3, so level 1 gives 1000 * 343.3 / 293.3, about 1170 Hz,
        // and level 0 leaves the tone at 1000 Hz.
        float level;
        double frequency;
    } cases[] = {{1.0f, 1000.0 * speedOfSound / (speedOfSound - speed)}, {0.0f, 1000.0}};
    for (const Case& c : cases)
    {
        AudioChannel channel = Play(sound, true);
        // The velocity points from z = 10 back towards the listener. It alone drives the pitch;
        // the test never moves the position to match.
        m_Kit->ChannelSet3DAttributes(channel, AudioVector{0, 0, 10}, AudioVector{0, 0, -float(speed)});
        m_Kit->ChannelSet3DDopplerLevel(channel, c.level);
        m_Kit->ChannelSetPaused(channel, false);
        // Discarded, so that the measured frames hold the shifted pitch and not the change towards
        // it.
        Render(1024);
        EXPECT_GT(ShareOfEnergyAt(Render(8192), 2, 0, m_Rate, c.frequency), 0.8) << "level " << c.level;
        m_Kit->ChannelStop(channel);
    }
}

} // namespace

namespace
{

TEST_F(AudioKitMixTest, AReversedRateHoldsTheChannelSilentUntilItRunsForwardsAgain)
{
    AudioSound sound = MakeSound(MakeWAV(MakeSine(1, m_Rate, m_Rate, 1000.0f, 1.0f), 1, m_Rate, 16), kAudio2D | kAudioLoopNormal);
    AudioChannel channel = Play(sound, false);
    // A negative rate is finite and so not refused like NAN; the channel has to fall silent and
    // yet stay alive.
    m_Kit->ChannelSetFrequency(channel, -float(m_Rate));
    Render(1024);
    EXPECT_LT(ChannelRMS(Render(4096), 2, 0), 1e-4);
    m_Kit->ChannelSetFrequency(channel, float(m_Rate));
    Render(1024);
    // Sound on the same handle shows that the channel was held and not ended.
    EXPECT_GT(ChannelRMS(Render(4096), 2, 0), 0.3);
}

} // namespace
