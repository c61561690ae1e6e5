// The game's music and sound over the real audio kit on its loopback mixer:
// every frame of the scripted clock the audio manager updates and renders
// that frame's samples, so the mix is what the scripts' settings make it.
// Each clip is a tone of its own, so the mix names the clip that sounds.

#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/AudioBindings.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Game/Host/GameAudioTest.h"
#include "Tests/Platform/AudioKit/AudioTestData.h"

namespace
{

const int kFramesPerStep = GameAudioTest::kRate / 30;
const int kRate = GameAudioTest::kRate;

class GameSound : public GameAudioTest
{
protected:
    // One frame of the game, then the audio manager's update and the
    // frame's samples; the last frames rendered are kept.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            StepFrame();
            m_Manager->Update();
            MixingAudioKit& kit = static_cast<MixingAudioKit&>(*m_Manager->GetKit());
            m_Mix.assign(size_t(kFramesPerStep) * size_t(kit.GetOutputChannels()), 0.0f);
            EXPECT_EQ(kAudioOK, kit.RenderFrames(m_Mix.data(), kFramesPerStep));
        }
    }

    double ShareAt(double frequency) const { return ShareOfEnergyAt(m_Mix, 2, 0, kRate, frequency); }
    double Loudness() const { return ChannelRMS(m_Mix, 2, 0); }

    std::string Text(const char* method)
    {
        return MonoStringToCpp(reinterpret_cast<MonoString*>(Call("AudioChecks", method)));
    }

    float Number(const char* method) { return *static_cast<float*>(mono_object_unbox(Call("AudioChecks", method))); }

    void CallWith(const char* method, int value)
    {
        void* arguments[] = {&value};
        Call("AudioChecks", method, arguments);
    }

    void PlaceMusic(const std::vector<AudioClip*>& tracks, const char* how = "PlaceMusic")
    {
        void* arguments[] = {Clips(tracks)};
        Call("AudioChecks", how, arguments);
    }

    std::vector<float> m_Mix;
};

TEST_F(GameSound, MusicFadesInToSevenTenthsOverTenFramesAndNamesItsTrack)
{
    PlaceMusic({Tone(440.0f, 12.0f), Tone(660.0f, 12.0f)});
    CallWith("PlayTrack", 1);
    std::vector<float> volumes;
    for (int frame = 0; frame < 20; ++frame)
    {
        Frames(1);
        volumes.push_back(Number("MusicVolume"));
    }
    // The fade's ten steps each wait for the end of a frame; the first two
    // fall in the frame the track starts, so the tenth frame is at full
    // volume. Before it starts the source keeps its own volume.
    size_t start = 0;
    while (start < volumes.size() && volumes[start] >= 0.7f)
        ++start;
    ASSERT_LT(start + 9, volumes.size());
    EXPECT_LT(volumes[start + 8], 0.7f);
    EXPECT_FLOAT_EQ(0.7f, volumes[start + 9]) << "the tenth frame of the fade";
    EXPECT_FLOAT_EQ(0.7f, volumes.back());
    EXPECT_EQ("playing True track 1 volume 0.7", Text("Music"));
    EXPECT_GT(ShareAt(660.0), 0.9) << "the mix is track 1";
}

TEST_F(GameSound, PlayOfTheCurrentTrackOrWithTheMusicOffDoesNothing)
{
    PlaceMusic({Tone(440.0f, 12.0f), Tone(660.0f, 12.0f)});
    CallWith("PlayTrack", 0);
    Frames(20);
    CallWith("PlayTrack", 0);
    Frames(5);
    EXPECT_EQ("playing True track 0 volume 0.7", Text("Music")) << "no fade for the current track";
    EXPECT_GT(ShareAt(440.0), 0.9);

    CallWith("StopMusic", 0);
    Frames(12);
    EXPECT_LT(Loudness(), 1e-4) << "faded out and stopped";
    CallWith("SetMusic", 0);
    CallWith("PlayTrack", 1);
    Frames(20);
    EXPECT_EQ("playing False track 0 volume 0", Text("Music"));
    EXPECT_LT(Loudness(), 1e-4);
}

TEST_F(GameSound, AnotherTrackFadesTheFirstOutAndTheSecondIn)
{
    PlaceMusic({Tone(440.0f, 12.0f), Tone(660.0f, 12.0f)});
    CallWith("PlayTrack", 0);
    Frames(20);
    CallWith("PlayTrack", 1);
    Frames(30);
    EXPECT_EQ("playing True track 1 volume 0.7", Text("Music"));
    EXPECT_GT(ShareAt(660.0), 0.9);
}

TEST_F(GameSound, ATrackFadesOutTwoSecondsBeforeItsEnd)
{
    PlaceMusic({Tone(440.0f, 3.0f)});
    CallWith("PlayTrack", 0);
    Frames(30); // 0.2 s of waits, then 0.8 s of the track
    EXPECT_EQ("playing True track 0 volume 0.7", Text("Music"));
    Frames(6); // past 1 s of the 3 s track
    EXPECT_EQ("False", Text("Music").substr(8, 5));
    Frames(12);
    EXPECT_EQ("playing False track 0 volume 0", Text("Music"));
    EXPECT_LT(Loudness(), 1e-4);
}

// The mends: a track it does not have, or no source, plays nothing, and the
// music stays free for the next request.
TEST_F(GameSound, AMissingTrackOrSourceIsLoggedAndLeavesTheMusicFree)
{
    PlaceMusic({Tone(440.0f, 12.0f)});
    LogCapture log;
    CallWith("PlayTrack", 5);
    EXPECT_EQ(1, log.Count("no track 5"));
    EXPECT_EQ("playing False track 0", Text("Music").substr(0, 21));
    CallWith("PlayTrack", 0);
    Frames(20);
    EXPECT_EQ("playing True track 0 volume 0.7", Text("Music"));
}

TEST_F(GameSound, AManagerMadeOnDemandHasNoSourceAndPlaysNothing)
{
    LogCapture log;
    PlaceMusic({Tone(440.0f, 12.0f)}, "MakeMusicOnDemand");
    CallWith("PlayTrack", 0);
    CallWith("StopMusic", 0);
    Frames(12);
    EXPECT_EQ(1, log.Count("no audio source"));
    EXPECT_EQ("playing False track 0 volume -1", Text("Music"));
}

TEST_F(GameSound, AOneShotSoundsAndItsObjectGoesAfterItsClip)
{
    PlaceMusic({Tone(440.0f, 12.0f)});
    float volume = 1.0f;
    void* arguments[] = {ObjectToMonoObject(Tone(880.0f, 0.5f)), &volume};
    Call("AudioChecks", "PlayOneShot", arguments);
    Frames(1);
    EXPECT_GT(ShareAt(880.0), 0.9);
    Frames(13);
    EXPECT_EQ(1, *static_cast<int*>(mono_object_unbox(Call("AudioChecks", "OneShotCount")))) << "at 0.47 s";
    Frames(3);
    EXPECT_EQ(0, *static_cast<int*>(mono_object_unbox(Call("AudioChecks", "OneShotCount")))) << "at 0.57 s";
}

class GameSoundCues : public GameSound
{
protected:
    void PlaceCues(AudioClip* loop)
    {
        AudioClip* slot = Tone(500.0f, 0.3f);
        void* arguments[] = {ObjectToMonoObject(slot), Clips({Tone(520.0f, 0.3f), Tone(540.0f, 0.3f)}),
                             ObjectToMonoObject(loop)};
        Call("AudioChecks", "PlaceCues", arguments);
    }

    std::string Semitones(int cue, int count)
    {
        void* arguments[] = {&cue, &count};
        return MonoStringToCpp(reinterpret_cast<MonoString*>(Call("AudioChecks", "SemitonesOf", arguments)));
    }
};

TEST_F(GameSoundCues, TheSixthCueHasSoundsForKindsOneAndSevenOnly)
{
    PlaceCues(Tone(300.0f, 1.0f));
    for (int kind : {0, 3, 8})
    {
        void* arguments[] = {&kind};
        EXPECT_EQ(0, *static_cast<int*>(mono_object_unbox(Call("AudioChecks", "PlayCue06", arguments))))
            << "kind " << kind;
    }
    int kind = 7;
    void* arguments[] = {&kind};
    EXPECT_EQ(1, *static_cast<int*>(mono_object_unbox(Call("AudioChecks", "PlayCue06", arguments))));
}

TEST_F(GameSoundCues, RandomPitchesAreWholeSemitonesInTheirRanges)
{
    PlaceCues(Tone(300.0f, 1.0f));
    EXPECT_EQ("-3 -2 -1 0 1 2 ", Semitones(5, 120));
    EXPECT_EQ("-3 -2 -1 0 1 ", Semitones(19, 100));
}

TEST_F(GameSoundCues, TheBanksFifthSoundIsSoundSix)
{
    AudioClip* sound5 = Tone(1000.0f, 0.5f);
    AudioClip* sound6 = Tone(1500.0f, 0.5f);
    void* arguments[] = {ObjectToMonoObject(sound5), ObjectToMonoObject(sound6)};
    Call("AudioChecks", "PlaceBank", arguments);
    CallWith("PlaySound", 5);
    Frames(2);
    EXPECT_GT(ShareAt(1500.0), 0.9);
    EXPECT_LT(ShareAt(1000.0), 0.01);
}

// The loop rises by 0.1 a second from 1 to 1.25; a pause silences it until
// the next start; a stop fades it from full volume over 0.2 s.
TEST_F(GameSoundCues, TheLoopRisesIsSilencedByAPauseAndFadesOnStop)
{
    PlaceCues(Tone(300.0f, 1.0f));
    Call("AudioChecks", "StartLoop");
    Frames(45);
    EXPECT_EQ("pitch 1.15 volume 1", Text("Loop"));
    Frames(30);
    EXPECT_EQ("pitch 1.25 volume 1", Text("Loop")) << "at 2.5 s";
    EXPECT_GT(ShareAt(375.0), 0.9) << "the loop at 1.25 times its pitch";

    bool paused = true;
    void* pause[] = {&paused};
    Call("AudioChecks", "PauseGame", pause);
    Frames(1);
    paused = false;
    Call("AudioChecks", "PauseGame", pause);
    Frames(10);
    EXPECT_EQ("pitch 1.25 volume 0", Text("Loop")) << "silent after the pause";
    EXPECT_LT(Loudness(), 1e-4);

    Call("AudioChecks", "StartLoop");
    Frames(1);
    EXPECT_EQ("pitch 1.003 volume 1", Text("Loop")) << "started again";
    Call("AudioChecks", "StopLoop");
    Frames(3);
    EXPECT_EQ("pitch 1.003 volume 0.5", Text("Loop")) << "half way through the fade";
    Frames(8); // and the stop cue's own 0.3 s sound is over
    EXPECT_LT(Loudness(), 1e-4) << "stopped";
}

// With the sound switched off the loop is silent, its stop fade too.
TEST_F(GameSoundCues, WithTheSoundOffTheLoopAndItsStopFadeAreSilent)
{
    PlaceCues(Tone(300.0f, 1.0f));
    CallWith("SetSound", 0);
    Call("AudioChecks", "StartLoop");
    Frames(10);
    EXPECT_EQ("pitch 1.033 volume 0", Text("Loop"));
    EXPECT_LT(Loudness(), 1e-4);
    Call("AudioChecks", "StopLoop");
    for (int frame = 0; frame < 8; ++frame)
    {
        Frames(1);
        EXPECT_LT(Loudness(), 1e-4) << "frame " << frame;
    }
}

// The alternator starts on its own track and cross-fades to the other after
// its stay (the shortest here, 30 s), each fade 0.2 s out and 0.2 s in.
TEST_F(GameSound, TheAlternatorCrossFadesBetweenItsTracksAfterEachStay)
{
    void* arguments[] = {ObjectToMonoObject(Tone(350.0f, 40.0f)), ObjectToMonoObject(Tone(550.0f, 40.0f))};
    Call("AudioChecks", "PlaceAlternator", arguments);
    Frames(15);
    EXPECT_GT(ShareAt(350.0), 0.9) << "its own track";
    Frames(30 * 30 - 15);
    EXPECT_GT(ShareAt(350.0), 0.9) << "still its own track just before the stay ends";
    Frames(30);
    EXPECT_GT(ShareAt(550.0), 0.9) << "the other track";
}

// The level's own source waits for the music to stop, then rises to the
// sound switch times its fade volume over 2 s.
TEST_F(GameSound, AMusicTriggerFadesItsSourceInOnceTheMusicStops)
{
    PlaceMusic({Tone(440.0f, 12.0f), Tone(660.0f, 12.0f)});
    CallWith("PlaceTrigger", 1);
    Frames(20);
    EXPECT_EQ("playing True track 1 volume 0.7", Text("Music"));
    EXPECT_FLOAT_EQ(0.0f, Number("TriggerVolume"));
    CallWith("StopMusic", 0);
    Frames(4 + 30);
    EXPECT_NEAR(0.25f, Number("TriggerVolume"), 0.03f) << "half way";
    Frames(31);
    EXPECT_FLOAT_EQ(0.5f, Number("TriggerVolume"));
}

} // namespace
