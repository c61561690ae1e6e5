// Audio filters: their parameters as the kit receives them (recording kit),
// and what they do to rendered sound (real kit).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Platform/AudioKit/AudioTestData.h"
#include "Tests/Runtime/Audio/AudioSceneTestSupport.h"

namespace
{

class AudioFilterTest : public AudioSceneTest
{
protected:
    void SetUp() override
    {
        AudioSceneTest::SetUp();
        StartManager();
    }

    // Returns a copy of what the kit has recorded for the filter's DSP. A DSP without recorded
    // parameters gives an empty map, so a filter that never pushed fails the comparison instead of
    // crashing.
    std::map<int, float> PushedTo(AudioFilter& filter) { return kit->dspParameters[filter.GetDSP().id]; }
};

TEST_F(AudioFilterTest, EachFilterPushesItsFieldsByTheKitsParameterIndexes)
{
    // The filters share one source's game object, and each is added while the table below is being
    // initialised.
    GameObject& holder = *AddAt<AudioSource>(Vector3f(0, 0, 0)).GetGameObject();
    struct Case
    {
        const char* name;
        AudioFilter& filter;
        int type;
        std::map<int, float> parameters;
    } cases[] = {
        {"low-pass", Add<AudioLowPassFilter>(holder), kAudioDSPLowPass, {{0, 5000}, {1, 1}}},
        {"high-pass", Add<AudioHighPassFilter>(holder), kAudioDSPHighPass, {{0, 5000}, {1, 1}}},
        {"echo leaves parameter 2 alone", Add<AudioEchoFilter>(holder), kAudioDSPEcho, {{0, 500}, {1, 0.5f}, {3, 1}, {4, 1}}},
        {"distortion", Add<AudioDistortionFilter>(holder), kAudioDSPDistortion, {{0, 0.5f}}},
        {"chorus",
         Add<AudioChorusFilter>(holder),
         kAudioDSPChorus,
         {{0, 0.5f}, {1, 0.5f}, {2, 0.5f}, {3, 0.5f}, {4, 40}, {5, 0.8f}, {6, 0.03f}, {7, 0}}},
        {"reverb, reflections delay at 7",
         Add<AudioReverbFilter>(holder),
         kAudioDSPSFXReverb,
         {{0, 0}, {1, 0}, {2, 0}, {3, 10}, {4, 1}, {5, 0.5f}, {6, -10000}, {7, 0}, {8, 0}, {9, 0.04f}, {10, 100},
          {11, 100}, {12, 5000}, {13, 0}, {14, 250}}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.type, kit->dspTypes[c.filter.GetDSP().id]) << c.name;
        // Whole maps are compared, so pushing an index that a row leaves out fails too. That is
        // how the echo row proves that index 2 is untouched.
        EXPECT_EQ(c.parameters, PushedTo(c.filter)) << c.name;
        EXPECT_FALSE(kit->dspBypass[c.filter.GetDSP().id]) << c.name;
    }
}

TEST_F(AudioFilterTest, ReverbFilterPresetsReplaceTheirFieldsOnEveryPushAndTheUserSettingKeepsThem)
{
    AudioReverbFilter& reverb = Add<AudioReverbFilter>(*AddAt<AudioSource>(Vector3f(0, 0, 0), "Reverb").GetGameObject());
    // Under the default setting the room level set here arrives unchanged at index 1, which shows
    // that the user setting overwrites nothing.
    reverb.m_Room = -300.0f;
    reverb.m_DryLevel = -50.0f;
    reverb.m_ReflectionsDelay = 0.2f;
    reverb.PushParameters();
    EXPECT_FLOAT_EQ(-300.0f, PushedTo(reverb)[1]);

    reverb.m_ReverbPreset = 4; // bathroom
    reverb.PushParameters();
    // Changed again after the preset was applied. Reading -1000 and not -300 below shows that the
    // preset is written over the fields at each push, not just when it is chosen.
    reverb.m_Room = -300.0f;
    reverb.PushParameters();
    std::map<int, float> pushed = PushedTo(reverb);
    EXPECT_FLOAT_EQ(-1000.0f, pushed[1]);
    EXPECT_FLOAT_EQ(-1200.0f, pushed[2]);
    EXPECT_FLOAT_EQ(1030.0f, pushed[8]);
    EXPECT_FLOAT_EQ(60.0f, pushed[11]);
    EXPECT_FLOAT_EQ(-50.0f, pushed[0]); // the dry level and the reflections delay are not the preset's
    EXPECT_FLOAT_EQ(0.2f, pushed[7]);
}

TEST_F(AudioFilterTest, ConsistencyTakesTheReverbFiltersRoomRolloffFromTenToZero)
{
    AudioReverbFilter& reverb = Add<AudioReverbFilter>(*AddAt<AudioSource>(Vector3f(0, 0, 0), "Reverb").GetGameObject());
    // The room rolloff starts at 10, the value pushed at index 3 in the first test, and the check
    // brings it to 0.
    reverb.CheckConsistency();
    EXPECT_FLOAT_EQ(0.0f, reverb.m_RoomRolloff);
    AudioEchoFilter& echo = Add<AudioEchoFilter>(*reverb.GetGameObject());
    // Both values lie outside their ranges: the delay of 1 is raised to its minimum of 10 and the
    // wet mix of 3 is cut to 1.
    echo.m_Delay = 1;
    echo.m_WetMix = 3.0f;
    echo.CheckConsistency();
    EXPECT_EQ(10u, echo.m_Delay);
    EXPECT_FLOAT_EQ(1.0f, echo.m_WetMix);
}

TEST_F(AudioFilterTest, DisablingBypassesInPlaceAndEnablingPushesTheCurrentValuesFirst)
{
    AudioSource& source = AddAt<AudioSource>(Vector3f(0, 0, 0));
    source.SetClip(Make<AudioClip>());
    // An empty channel is enough to set up the source's groups, so the filter has a group to join
    // without anything playing.
    source.SetupChannelGroups(AudioChannel());
    AudioLowPassFilter& filter = Add<AudioLowPassFilter>(*source.GetGameObject());
    const uint32_t dsp = filter.GetDSP().id;
    EXPECT_EQ(1u, kit->dspGroups.count(dsp)); // on the source's wet group at once

    // Disabling must leave the DSP in its group and only set its bypass, so that turning the
    // filter on and off does not rebuild the chain.
    filter.SetEnabled(false);
    EXPECT_TRUE(kit->dspBypass[dsp]);
    EXPECT_EQ(1u, kit->dspGroups.count(dsp));
    // Written while the filter is disabled and not pushed by hand. Finding 800 in the kit
    // afterwards shows that enabling pushes the current fields itself.
    filter.m_CutoffFrequency = 800.0f;
    filter.SetEnabled(true);
    EXPECT_FALSE(kit->dspBypass[dsp]);
    EXPECT_FLOAT_EQ(800.0f, PushedTo(filter)[0]);
}

// ---- Rendered ------------------------------------------------------------------------------------

class AudioFilterRenderTest : public AudioSceneTest
{
protected:
    void SetUp() override
    {
        AudioSceneTest::SetUp();
        // Chosen before StartManager, as the manager takes its kit there. These tests measure
        // rendered samples, which the recording kit cannot provide.
        useRealKit = true;
        StartManager();
        listener = &AddAt<AudioListener>(Vector3f(0, 0, 0), "Ear");
    }

    // A looping source whose gain does not change with distance.
    AudioSource& LoopingSource(AudioClip& clip, const Vector3f& position)
    {
        AudioSource& source = AddAt<AudioSource>(position, "Voice");
        source.SetClip(&clip);
        source.SetLoop(true);
        source.SetRolloffMode(AudioSource::kRolloffCustom);
        // A single key makes the curve flat at 1, so a change in level between two positions comes
        // from the filter and not from the rolloff.
        Keyframe full(0.0f, 1.0f);
        source.GetRolloffCurve().SetKeys(&full, 1);
        source.Play(0);
        return source;
    }

    // Runs a frame so that moved objects and changed fields reach the kit, throws away 2048
    // rendered frames while the sound settles, then measures the RMS of one channel over the next
    // 4096 stereo frames.
    double Level(int channel = 0)
    {
        Frame();
        Render(2048);
        return ChannelRMS(Render(4096), 2, channel);
    }

    AudioListener* listener = nullptr;
};

TEST_F(AudioFilterRenderTest, LowPassByDistanceCutsHighTonesFarAwayAndKeepsLowOnes)
{
    // The allowed drop in decibels when the source moves from distance 1 to 10: at least 20 for
    // the 10 kHz tone, and within 1 either way for the 200 Hz tone.
    struct Case
    {
        float frequency;
        double minimumDrop, maximumDrop;
    } cases[] = {{10000.0f, 20.0, 200.0}, {200.0f, -1.0, 1.0}};
    for (const Case& c : cases)
    {
        AudioSource& source = LoopingSource(MakeSineClip(c.frequency, 0.5f), Vector3f(0, 0, 1));
        AudioLowPassFilter& filter = Add<AudioLowPassFilter>(*source.GetGameObject());
        // Key times are distances and values are filter levels. Distance 1 gives level 0, which
        // becomes a cutoff of 22000; distance 10 gives level 1, which becomes 10.
        Keyframe keys[] = {Keyframe(1.0f, 0.0f), Keyframe(10.0f, 1.0f)};
        filter.m_LowpassLevelCustomCurve.SetKeys(keys, 2);
        const double nearLevel = Level();
        EXPECT_FLOAT_EQ(22000.0f, filter.m_CutoffFrequency);
        MoveTo(source, Vector3f(0, 0, 10));
        const double farLevel = Level();
        EXPECT_FLOAT_EQ(10.0f, filter.m_CutoffFrequency);
        // Guards the ratio below: with a silent near level, a drop in decibels would mean nothing.
        ASSERT_GT(nearLevel, 0.1) << c.frequency;
        // Negated so that a quieter far level counts as a positive drop; a tenth of the amplitude
        // is 20.
        const double drop = -DecibelsOf(farLevel, nearLevel);
        EXPECT_GE(drop, c.minimumDrop) << c.frequency;
        EXPECT_LE(drop, c.maximumDrop) << c.frequency;
        // Stopped so that the next tone is measured alone, as both sources would be heard by the
        // same listener.
        source.Stop();
    }
}

// The source keeps the filter it drives between frames: each change of its
// game object's components must reach it before the next frame reads it
// (under ASan, a read of a destroyed filter fails here).
TEST_F(AudioFilterRenderTest, ALowPassFilterAddedRemovedOrDestroyedBetweenFramesIsFollowedAtTheNextFrame)
{
    // Placed at distance 10, where the curve drives the cutoff to 10. The default of 5000 then
    // tells a filter that the source has not touched from one that it drives.
    AudioSource& source = LoopingSource(MakeSineClip(200.0f, 0.5f), Vector3f(0, 0, 10));
    GameObject& holder = *source.GetGameObject();
    auto addDrivenFilter = [&] {
        AudioLowPassFilter& filter = Add<AudioLowPassFilter>(holder);
        Keyframe keys[] = {Keyframe(1.0f, 0.0f), Keyframe(10.0f, 1.0f)};
        filter.m_LowpassLevelCustomCurve.SetKeys(keys, 2);
        return &filter;
    };
    AudioLowPassFilter* filter = addDrivenFilter();
    Frame();
    EXPECT_FLOAT_EQ(10.0f, filter->m_CutoffFrequency);

    DestroyObjectHighLevel(filter);
    // A frame with no filter on the object, so that the source has to let go of the destroyed one
    // before another is added.
    Frame();
    filter = addDrivenFilter();
    // Adding the filter does not drive it. The default stays until the next frame, when the source
    // picks up the new component.
    EXPECT_FLOAT_EQ(5000.0f, filter->m_CutoffFrequency);
    Frame();
    EXPECT_FLOAT_EQ(10.0f, filter->m_CutoffFrequency);

    // Taken off the game object but alive: no longer the source's to drive.
    holder.RemoveComponentAtIndex(holder.GetComponentIndex(filter));
    // Set back to 5000 by hand as a marker: if the source still drove the removed filter, the
    // frame would turn it into 10.
    filter->m_CutoffFrequency = 5000.0f;
    Frame();
    EXPECT_FLOAT_EQ(5000.0f, filter->m_CutoffFrequency);
    DestroyObjectHighLevel(filter);
    Frame();

    filter = addDrivenFilter();
    Frame();
    EXPECT_FLOAT_EQ(10.0f, filter->m_CutoffFrequency);
    // Now the source goes and the filter stays on the object. With nothing left to drive it, the
    // marker of 5000 must survive the frame.
    DestroyObjectHighLevel(&source);
    filter->m_CutoffFrequency = 5000.0f;
    Frame();
    EXPECT_FLOAT_EQ(5000.0f, filter->m_CutoffFrequency);
}

TEST_F(AudioFilterRenderTest, AFilterAddedToAPlayingSourceActsAtOnceAndBypassSkipsIt)
{
    AudioSource& source = LoopingSource(MakeSineClip(10000.0f, 0.5f), Vector3f(0, 0, 1));
    // The level without a filter, against which the later levels are compared.
    const double open = Level();
    AudioLowPassFilter& filter = Add<AudioLowPassFilter>(*source.GetGameObject());
    filter.m_CutoffFrequency = 10.0f;
    // A field written directly does not reach the kit by itself, so the new cutoff is pushed by
    // hand while the source plays.
    filter.PushParameters();
    EXPECT_LT(DecibelsOf(Level(), open), -20.0);

    // Bypassing the effects moves the channel to the dry group: the position runs on.
    const float before = source.GetTime();
    source.SetBypassEffects(true);
    // Within one decibel of the unfiltered level, so the filter is really skipped and not just
    // weakened.
    EXPECT_NEAR(0.0, DecibelsOf(Level(), open), 1.0);
    EXPECT_GT(source.GetTime(), before);
    source.SetBypassEffects(false);
    EXPECT_LT(DecibelsOf(Level(), open), -20.0);
}

// First frame at or after `from` whose magnitude passes `threshold`.
size_t FirstAbove(const std::vector<float>& out, size_t from, float threshold)
{
    // The output is interleaved stereo, so it holds half as many frames as samples, and out[frame
    // * 2] is the first channel's sample.
    for (size_t frame = from; frame < out.size() / 2; ++frame)
    {
        if (std::fabs(out[frame * 2]) > threshold)
            return frame;
    }
    // If nothing passes the threshold, the result is the frame count. The caller's upper bound on
    // the dry frame therefore also catches silence.
    return out.size() / 2;
}

// Largest magnitude in the first channel over the frames from first up to but not including last,
// cut off at the end of the output. An empty range gives 0.
float PeakBetween(const std::vector<float>& out, size_t first, size_t last)
{
    float peak = 0.0f;
    for (size_t frame = first; frame < std::min(last, out.size() / 2); ++frame)
        peak = std::max(peak, std::fabs(out[frame * 2]));
    return peak;
}

TEST_F(AudioFilterRenderTest, AnImpulseThroughAnEchoRepeatsAtItsDelay)
{
    // One loud sample followed by silence, so whatever is heard later in the output comes from the
    // echo and not from the clip.
    std::vector<float> impulse(22050, 0.0f);
    impulse[0] = 0.9f;
    AudioSource& source = AddAt<AudioSource>(Vector3f(0, 0, 0), "Clap");
    source.SetClip(&MakeClip(impulse, 44100, false));
    AudioEchoFilter& echo = Add<AudioEchoFilter>(*source.GetGameObject());
    echo.m_Delay = 100;
    echo.m_DecayRatio = 0.0f;
    echo.PushParameters();
    source.Play(0);
    Frame();
    std::vector<float> out = Render(22050);
    // The onset is searched for rather than taken as frame 0, because the kit may start the sound
    // a little late. The echo is then measured from this frame.
    const size_t dry = FirstAbove(out, 0, 0.05f);
    ASSERT_LT(dry, 1000u);
    const float dryPeak = PeakBetween(out, dry, dry + 16);
    // The echo's delay of 100 milliseconds at 44100 Hz is 0.1 * 44100 = 4410 frames.
    const size_t delay = 4410;
    // Margins of 64 frames keep the dry sound and the echo out of the gap between them. With dry
    // at 0, frames 64 to 4345 must be nearly silent, and the repeat must show in 4346 to 4473.
    EXPECT_LT(PeakBetween(out, dry + 64, dry + delay - 64), 0.05f * dryPeak);
    EXPECT_GT(PeakBetween(out, dry + delay - 64, dry + delay + 64), 0.2f * dryPeak);
}

TEST_F(AudioFilterRenderTest, AReverbZoneGivesATailInsideItsMinimumAndNoneBeyondItsMaximum)
{
    AudioReverbZone& zone = AddAt<AudioReverbZone>(Vector3f(0, 0, 0), "Hall");
    zone.m_MinDistance = 5.0f;
    zone.m_MaxDistance = 10.0f;
    zone.m_ReverbPreset = 7; // auditorium
    // Called after the distances and the preset are set, so that the zone hands the kit the values
    // used in this test.
    zone.ApplyProperties();
    // 2205 frames at 44100 Hz make a burst of 50 milliseconds, short enough for a tail to stand
    // out after it.
    std::vector<float> burst = MakeSine(1, 44100, 2205, 1000.0f, 0.8f);
    AudioClip& clip = MakeClip(burst, 44100, false);
    AudioSource& source = AddAt<AudioSource>(Vector3f(0, 0, 0), "Clap");
    source.SetClip(&clip);

    struct Case
    {
        float listenerDistance;
        bool tail;
    } cases[] = {{1.0f, true}, {20.0f, false}};
    // A listener at 1 is inside the minimum distance of 5 and should hear a tail; one at 20 is
    // beyond the maximum of 10 and should not.
    for (const Case& c : cases)
    {
        MoveTo(*listener, Vector3f(c.listenerDistance, 0, 0));
        // A frame before Play lets the zone take in the listener's new distance before the burst
        // starts.
        Frame();
        source.Play(0);
        Frame();
        std::vector<float> out = Render(2205 + 8820);
        // Skips the 2205 frames of the burst and 441 more, 10 milliseconds, for a late start. That
        // is 2646 frames, doubled because the samples are interleaved stereo. Of the 11025 frames
        // rendered, 8379 remain to be measured.
        const double tail = ChannelRMS(std::vector<float>(out.begin() + 2 * (2205 + 441), out.end()), 2, 0);
        if (c.tail)
            EXPECT_GT(tail, 0.005) << c.listenerDistance;
        else
            EXPECT_LT(tail, 0.0005) << c.listenerDistance;
        // Renders one more second so that the tail of this case dies away and is not counted in
        // the next, which expects near silence.
        Render(44100);
    }
}

} // namespace
