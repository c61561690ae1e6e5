// Audio sources on the recording kit: settings, playing, pausing, routing.

#include <gtest/gtest.h>

#include "Tests/Platform/AudioKit/AudioTestData.h"
#include "Tests/Runtime/Audio/AudioSceneTestSupport.h"

namespace
{

// Gives each test a started manager on the recording kit and one source at the origin with a
// loaded clip. Nothing is playing yet: a test calls Play, or runs the delayed calls.
class AudioSourceTest : public AudioSceneTest
{
protected:
    void SetUp() override
    {
        AudioSceneTest::SetUp();
        StartManager();
        clip = Make<AudioClip>();
        clip->m_Type = kAudioTypeWAV;
        clip->SetAudioData(std::vector<uint8_t>(64, 7));
        ASSERT_TRUE(clip->LoadSound());
        source = &AddAt<AudioSource>(Vector3f(0, 0, 0));
        source->SetClip(clip);
    }

    // Looks the state up afresh each time, since a restart gives the source another channel. The
    // result is null once the channel was stopped.
    RecordingAudioKit::ChannelState* Main() { return kit->Find(source->GetMainChannel()); }

    AudioClip* clip = nullptr;
    AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, SettersWithoutAChannelClampAsStoredAndConsistencyBringsPitchIn)
{
    // The rows run in order on one source and build on each other. "max below min" first raises
    // the minimum to 4, so the maximum of 2 is stored as 4, and the last row leaves the pitch of 5
    // that the consistency check below needs.
    struct Case
    {
        const char* name;
        void (*set)(AudioSource&);
        float (*get)(AudioSource&);
        float expected;
    } cases[] = {
        {"volume above 1", [](AudioSource& s) { s.SetVolume(2.0f); }, [](AudioSource& s) { return s.GetVolume(); }, 1.0f},
        {"volume below 0", [](AudioSource& s) { s.SetVolume(-1.0f); }, [](AudioSource& s) { return s.GetVolume(); }, 0.0f},
        {"priority", [](AudioSource& s) { s.SetPriority(300); }, [](AudioSource& s) { return float(s.GetPriority()); }, 255.0f},
        {"Doppler level", [](AudioSource& s) { s.SetDopplerLevel(9.0f); }, [](AudioSource& s) { return s.GetDopplerLevel(); }, 5.0f},
        {"min distance", [](AudioSource& s) { s.SetMinDistance(-2.0f); }, [](AudioSource& s) { return s.GetMinDistance(); }, 0.0f},
        {"max below min", [](AudioSource& s) { s.SetMinDistance(4.0f); s.SetMaxDistance(2.0f); }, [](AudioSource& s) { return s.GetMaxDistance(); }, 4.0f},
        {"pan", [](AudioSource& s) { s.SetPan(-3.0f); }, [](AudioSource& s) { return s.GetPan(); }, -1.0f},
        {"pitch of an ordinary clip", [](AudioSource& s) { s.SetPitch(5.0f); }, [](AudioSource& s) { return s.GetPitch(); }, 5.0f},
    };
    for (const Case& c : cases)
    {
        c.set(*source);
        EXPECT_FLOAT_EQ(c.expected, c.get(*source)) << c.name;
    }
    // The setter let 5 through for an ordinary clip; this pass is what cuts it to 3.
    source->CheckConsistency();
    EXPECT_FLOAT_EQ(3.0f, source->GetPitch());

    // A user clip holds its pitch in 0..3 even before a consistency pass.
    AudioClip& user = *Make<AudioClip>();
    user.MakeUserStream();
    // The clip has to be set before the pitch, as the clip decides which limits the setter
    // applies.
    source->SetClip(&user);
    source->SetPitch(-2.0f);
    EXPECT_FLOAT_EQ(0.0f, source->GetPitch());
}

TEST_F(AudioSourceTest, ConsistencyGivesEmptyCurvesOneKeyAndClampsSingleKeys)
{
    // An empty curve should come back with a single key of value 1, and the lone spread key of 4
    // should be cut to 1.
    source->GetPanLevelCurve().SetKeys(nullptr, 0);
    Keyframe loud(0.0f, 4.0f);
    source->GetSpreadCurve().SetKeys(&loud, 1);
    source->CheckConsistency();
    ASSERT_EQ(1, source->GetPanLevelCurve().GetKeyCount());
    EXPECT_FLOAT_EQ(1.0f, source->GetPanLevelCurve().GetKey(0).value);
    EXPECT_FLOAT_EQ(1.0f, source->GetSpreadCurve().GetKey(0).value);
}

TEST_F(AudioSourceTest, PlaySchedulesAPausedChannelThatTheNextUpdateStarts)
{
    source->Play(0);
    ASSERT_NE(nullptr, Main());
    EXPECT_TRUE(Main()->paused);
    // The cast matters: converting to a base class may shift the address, and the user data holds
    // the base pointer as a void*.
    EXPECT_EQ(static_cast<AudioSourceInterface*>(source), Main()->userData);
    EXPECT_TRUE(source->m_ScheduledNode.IsInList());
    manager->Update();
    EXPECT_FALSE(Main()->paused);
    EXPECT_TRUE(source->IsPlaying());
}

TEST_F(AudioSourceTest, PlayResumesAPausedSourceAndRestartsAPlayingOne)
{
    source->Play(0);
    manager->Update();
    // The handle is copied so that the old channel can still be looked up after the source has
    // moved on to a new one.
    AudioChannel first = source->GetMainChannel();
    source->Pause();
    EXPECT_TRUE(kit->Find(first)->paused);
    EXPECT_FALSE(source->IsPlaying());

    source->Play(0);
    EXPECT_TRUE(first == source->GetMainChannel()); // resumed, not restarted
    EXPECT_FALSE(kit->Find(first)->paused);

    source->Play(0);
    EXPECT_FALSE(first == source->GetMainChannel());
    EXPECT_EQ(nullptr, kit->Find(first)); // the old channel was stopped
}

TEST_F(AudioSourceTest, SettingTheSameClipKeepsPlayingAndAnotherStops)
{
    source->Play(0);
    manager->Update();
    source->SetClip(clip);
    EXPECT_TRUE(bool(source->GetMainChannel()));
    AudioClip& other = *Make<AudioClip>();
    source->SetClip(&other);
    EXPECT_FALSE(bool(source->GetMainChannel()));
    EXPECT_EQ(&other, source->GetClip());
}

TEST_F(AudioSourceTest, OneShotsPlayAtOnceTaggedAndKeepPlayingThroughThePlayerPause)
{
    AudioSource& shots = AddAt<AudioSource>(Vector3f(1, 0, 0));
    shots.SetVolume(0.5f);
    shots.PlayOneShot(*clip, 0.5f);
    ASSERT_EQ(1u, shots.GetOneShots().size());
    AudioOneShot* shot = shots.GetOneShots()[0];
    RecordingAudioKit::ChannelState* state = kit->Find(shot->channel);
    ASSERT_NE(nullptr, state);
    EXPECT_FALSE(state->paused);
    // The lowest address bit marks user data as a one-shot record and not a source. It is free for
    // this because the record's alignment keeps real addresses even. The rolloff callback has to
    // take the bit off again before it can follow the record to its source.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(shot) | 1u, reinterpret_cast<uintptr_t>(state->userData));
    // Through the record to its source.
    EXPECT_FLOAT_EQ(1.0f, AudioSource::RolloffCallback(*kit, shot->channel, state->userData, 1.0f));

    manager->SetPause(true);
    EXPECT_FALSE(state->paused);
    manager->SetPause(false);

    // An ended one-shot is dropped on the next update.
    kit->channels.erase(shot->channel.generation);
    // With its state erased, the kit answers kAudioErrInvalidHandle for the channel, which the
    // source takes as the end of the sound. `state` points into the erased entry and must not be
    // used from here on.
    shots.UpdateChannels();
    EXPECT_TRUE(shots.GetOneShots().empty());
}

TEST_F(AudioSourceTest, AnEndedMainChannelIsForgottenWhileTheSourceStaysListed)
{
    source->Play(0);
    manager->Update();
    // Erasing the state stands in for a sound that ran out, as the recording kit never ends a
    // channel by itself.
    kit->channels.erase(source->GetMainChannel().generation);
    source->UpdateChannels();
    EXPECT_FALSE(bool(source->GetMainChannel()));
    // Only Stop takes the source off the manager's list; a main channel that ended does not.
    EXPECT_TRUE(source->m_Node.IsInList());
    source->Stop();
    EXPECT_FALSE(source->m_Node.IsInList());
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsAtTheFirstDelayedCallRunUnlessAlreadyPlayingOrTurnedOff)
{
    // The fixture's source was enabled with play-on-awake: its start waits for the run.
    EXPECT_FALSE(bool(source->GetMainChannel()));
    delayedCalls->Update(DelayedCallManager::kRunStartOfFrame);
    EXPECT_TRUE(bool(source->GetMainChannel()));

    AudioSource& quiet = AddAt<AudioSource>(Vector3f(0, 0, 0));
    quiet.SetClip(clip);
    // The flag is cleared after the component was added but before the delayed calls run, so it
    // has to count at the run.
    quiet.SetPlayOnAwake(false);
    delayedCalls->Update(DelayedCallManager::kRunStartOfFrame);
    EXPECT_FALSE(bool(quiet.GetMainChannel()));
}

TEST_F(AudioSourceTest, RolloffWithoutAnOwnerIsSilent)
{
    AudioChannel loose;
    // The channel gets no user data, which leaves the callback no source to ask for a gain.
    kit->PlaySound(AudioSound{1}, false, loose);
    EXPECT_FLOAT_EQ(0.0f, AudioSource::RolloffCallback(*kit, loose, nullptr, 1.0f));
}

} // namespace

namespace
{

// The real kit on its loopback mixer: a listener at the origin facing +z and
// a looping 1 kHz source on its right, close enough for full gain.
class AudioSourceRenderTest : public AudioSceneTest
{
protected:
    void SetUp() override
    {
        AudioSceneTest::SetUp();
        // The kit factory reads this flag when it is called, so it must be set before
        // StartManager.
        useRealKit = true;
        StartManager();
        AddAt<AudioListener>(Vector3f(0, 0, 0), "Ear");
        source = &AddAt<AudioSource>(Vector3f(3, 0, 0), "Voice");
        source->SetClip(&MakeSineClip(1000.0f, 0.5f));
        source->SetLoop(true);
        // At distance 3 the source is well inside the minimum distance of 10, so falloff does not
        // disturb the levels.
        source->SetMinDistance(10.0f);
        source->Play(0);
    }

    // Right over left, in decibels, once the update has settled.
    double SideGap()
    {
        // Frame passes the current settings on to the kit. The first 2048 frames are thrown away,
        // so that only the 4096 after the change are measured. In the interleaved output channel 1
        // is right and channel 0 is left.
        Frame();
        Render(2048);
        std::vector<float> out = Render(4096);
        return DecibelsOf(ChannelRMS(out, 2, 1), ChannelRMS(out, 2, 0));
    }

    AudioSource* source = nullptr;
};

TEST_F(AudioSourceRenderTest, PanLevelZeroCentresASourceOnTheListenersRight)
{
    // 10 dB means the right side has more than three times the amplitude of the left.
    EXPECT_GT(SideGap(), 10.0);
    Keyframe flat(0.0f, 0.0f);
    source->GetPanLevelCurve().SetKeys(&flat, 1);
    EXPECT_NEAR(0.0, SideGap(), 1.0);
}

TEST_F(AudioSourceRenderTest, SpreadNarrowsTheGapBetweenTheSides)
{
    const double point = SideGap();
    Keyframe half(0.0f, 0.5f);
    source->GetSpreadCurve().SetKeys(&half, 1);
    const double spread = SideGap();
    // Half spread must take at least 3 dB off the gap, yet the right side has to stay the louder
    // one.
    EXPECT_LT(spread, point - 3.0);
    EXPECT_GT(spread, 0.0);
}

TEST_F(AudioSourceRenderTest, BypassSwitchesGroupsMidPlayWithoutARestart)
{
    Frame();
    Render(4410);
    const float before = source->GetTime();
    source->SetBypassEffects(true);
    Render(4410);
    // A restart would begin at 0 again and, after the same 4410 frames, could get no further than
    // `before`. A strictly later time therefore shows that the sound carried on.
    EXPECT_GT(source->GetTime(), before);
    EXPECT_TRUE(source->IsPlaying());
}

} // namespace
