// The audio manager on the recording kit.

#include <vector>
#include <gtest/gtest.h>

#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Tests/Runtime/Audio/AudioTestSupport.h"

namespace
{

// A source that plays its clip on the fake kit and notes what it was asked.
class SourceDouble : public AudioSourceInterface
{
public:
    // Without a channel the double keeps a default AudioChannel and a false flag, whatever
    // pausedByScript says. This gives the tests a listed source that has nothing on its main
    // channel.
    SourceDouble(RecordingAudioKit& kit, bool hasChannel, bool pausedByScript) : m_Kit(kit)
    {
        if (hasChannel)
        {
            kit.PlaySound(AudioSound{1}, pausedByScript, channel);
            pausedFlag = pausedByScript;
        }
    }
    void Update() override { log.push_back("Update"); }
    void FixedUpdate() override { log.push_back("FixedUpdate"); }
    AudioChannel GetMainChannel() const override { return channel; }
    bool GetPausedFlag() const override { return pausedFlag; }
    // Leaves pausedFlag alone: the flag means a pause asked for by the script, and a pause coming
    // from the manager must stay distinguishable from it.
    void Pause() override
    {
        log.push_back("Pause");
        m_Kit.ChannelSetPaused(channel, true);
    }
    // Unpauses the channel made in the constructor instead of starting a new one. The delay goes
    // only into the log text, so a resume without delay reads "Play 0".
    void Play(uint64_t delay) override
    {
        log.push_back("Play " + std::to_string(delay));
        m_Kit.ChannelSetPaused(channel, false);
    }
    void TearDownKitObjects() override { log.push_back("TearDown"); }
    float GetRolloffGain(float) override { return 1.0f; }

    AudioChannel channel;
    bool pausedFlag = false;
    std::vector<std::string> log;

private:
    RecordingAudioKit& m_Kit;
};

// Writes into a vector owned by the test and shared with ZoneDouble, so the order of calls across
// both doubles can be compared as one list. The vector must outlive the double, which holds only a
// reference.
class ListenerDouble : public AudioListenerInterface
{
public:
    explicit ListenerDouble(std::vector<std::string>& order) : m_Order(order) {}
    void Update() override { m_Order.push_back("listener"); }
    void FixedUpdate() override { m_Order.push_back("listener fixed"); }
    // Not logged, so the reload test's expected list holds the rebuilding steps alone.
    void ReleaseFilterDSPs() override {}
    void ReattachFilters() override { m_Order.push_back("listener reattach"); }

private:
    std::vector<std::string>& m_Order;
};

// Shares the caller's order vector in the same way as ListenerDouble; ReleaseReverb is likewise
// left out of the log.
class ZoneDouble : public AudioReverbZoneInterface
{
public:
    explicit ZoneDouble(std::vector<std::string>& order) : m_Order(order) {}
    void Update() override { m_Order.push_back("zone"); }
    void ReleaseReverb() override {}
    void CreateReverbAndApplyProperties() override { m_Order.push_back("zone recreate"); }

private:
    std::vector<std::string>& m_Order;
};

// Makes one kit operation fail per row and checks the return value, the stored error, its string
// and the logged line.
TEST_F(AudioManagerTest, EachFailingInitialisationStepGivesItsTextAndFalse)
{
    // The last two columns steer set-up to the failing step: SetOutputNoSound is reached with 0
    // drivers, and SetDSPBufferSize needs a non-zero size such as 512, since 0 skips that call.
    struct Case
    {
        const char* operation;
        const char* text;
        int drivers;
        int dspBufferSize;
    } cases[] = {
        {"SetOutputNoSound", "FMOD failed to initialize nosound device... ", 0, 0},
        {"GetDriverCaps", "FMOD failed to get driver capabilities ... ", 1, 0},
        {"SetDSPBufferSize", "FMOD failed to set DSP Buffer size ... ", 1, 512},
        {"Init", "FMOD failed to initialize ... ", 1, 0},
        {"SetStreamBufferSize", "FMOD failed to initialize ... ", 1, 0},
        {"SetSystemCallback", "FMOD failed to setup system callbacks ... ", 1, 0},
        {"Set3DRolloffCallback", "FMOD failed to setup channel callbacks ... ", 1, 0},
        {"GetMasterChannelGroup", "FMOD failed to setup channel groups ... ", 1, 0},
        {"CreateChannelGroup", "FMOD failed to setup channel groups ... ", 1, 0},
    };
    for (const Case& c : cases)
    {
        AudioManager* fresh = Make<AudioManager>();
        fresh->m_DSPBufferSize = c.dspBufferSize;
        // Cleared for each row, so that the count of one failure line below belongs to this row
        // alone.
        log.Clear();
        RecordingAudioKit* failing = nullptr;
        // The factory captures this iteration's locals by reference, so it must only run within
        // the iteration; the next row installs its own.
        AudioManager::SetKitFactory([&]() -> std::unique_ptr<AudioKit> {
            failing = new RecordingAudioKit;
            failing->drivers = c.drivers;
            // Set before the kit is handed over, so the failure is already in place when
            // initialisation makes its first call.
            failing->results[c.operation] = kAudioErrOutputInit;
            return std::unique_ptr<AudioKit>(failing);
        });
        EXPECT_FALSE(fresh->InitializeAudioSystem()) << c.operation;
        EXPECT_EQ(kAudioErrOutputInit, fresh->GetLastError()) << c.operation;
        EXPECT_EQ(AudioKitResultText(kAudioErrOutputInit), fresh->GetLastErrorString()) << c.operation;
        EXPECT_TRUE(log.Contains(std::string(c.text) + AudioKitResultText(kAudioErrOutputInit))) << c.operation;
        // Exactly one line shows that initialisation stops at the first failure and does not log a
        // second one on its way out.
        EXPECT_EQ(1, log.Count("FMOD failed")) << c.operation;
    }
}

TEST_F(AudioManagerTest, SpeakerModeFailureIsAWarningAndSetUpGoesOn)
{
    AudioManager::SetKitFactory([&]() -> std::unique_ptr<AudioKit> {
        // The manager takes ownership through the unique_ptr; the fixture's raw kit pointer is
        // kept only so the test can read the recording.
        kit = new RecordingAudioKit;
        kit->results["SetSpeakerMode"] = kAudioErrInvalidParam;
        return std::unique_ptr<AudioKit>(kit);
    });
    EXPECT_TRUE(manager->InitializeAudioSystem());
    EXPECT_TRUE(log.Contains("FMOD failed to set speaker mode ... "));
    // Init comes after the speaker mode step, so reaching it proves that the failure did not end
    // set-up.
    EXPECT_EQ(1, kit->Count("Init"));
}

TEST_F(AudioManagerTest, WithoutAnOutputDriverTheSystemRunsOnTheNoSoundOutput)
{
    AudioManager::SetKitFactory([&]() -> std::unique_ptr<AudioKit> {
        kit = new RecordingAudioKit;
        // With no drivers the manager has to choose the no-sound output and still go on to Init,
        // logging the missing device once.
        kit->drivers = 0;
        return std::unique_ptr<AudioKit>(kit);
    });
    EXPECT_TRUE(manager->InitializeAudioSystem());
    EXPECT_EQ(1, kit->Count("SetOutputNoSound"));
    EXPECT_EQ(1, log.Count("No audio output device"));
    EXPECT_EQ(1, kit->Count("Init"));
}

TEST_F(AudioManagerTest, SpeakerModeFollowsTheDriverUnlessSevenIsConfigured)
{
    // Configured 5 on a driver at 2 gives 2, but configured 2 on a driver at 5 stays 2, so the
    // driver's mode does not simply win. 7 is kept even on a driver at 2.
    struct Case
    {
        int configured, driver, expected;
    } cases[] = {{5, 2, 2}, {7, 2, 7}, {2, 5, 2}, {3, 3, 3}};
    for (const Case& c : cases)
    {
        AudioManager* fresh = Make<AudioManager>();
        fresh->m_DefaultSpeakerMode = c.configured;
        RecordingAudioKit* recording = nullptr;
        AudioManager::SetKitFactory([&]() -> std::unique_ptr<AudioKit> {
            recording = new RecordingAudioKit;
            recording->driverSpeakerMode = c.driver;
            return std::unique_ptr<AudioKit>(recording);
        });
        fresh->InitializeAudioSystem();
        EXPECT_EQ(c.expected, recording->speakerMode) << c.configured << " on " << c.driver;
    }
}

TEST_F(AudioManagerTest, DSPBufferSizeZeroLeavesTheKitsSizeAlone)
{
    StartManager();
    // The fixture's manager has no buffer size configured, so the kit must not be asked to change
    // it.
    EXPECT_TRUE(kit->dspBufferSizes.empty());
    AudioManager* sized = Make<AudioManager>();
    sized->m_DSPBufferSize = 512;
    sized->InitializeAudioSystem();
    ASSERT_EQ(1u, kit->dspBufferSizes.size());
    // The configured size is passed on as given, together with a fixed second value of 4.
    EXPECT_EQ(512u, kit->dspBufferSizes[0].first);
    EXPECT_EQ(4, kit->dspBufferSizes[0].second);
}

TEST_F(AudioManagerTest, AwakeFromLoadAppliesVolumeAndReloadsOnASpeakerModeChange)
{
    // Set before StartManager, because loading is what pushes the stored volume to the kit; group
    // 1 is the recording kit's master group.
    manager->m_Volume = 0.25f;
    StartManager();
    EXPECT_FLOAT_EQ(0.25f, kit->groupVolumes[1]);
    EXPECT_EQ(1, kit->Count("Set3DSettings"));
    EXPECT_EQ(0, kit->Count("Close"));

    std::vector<std::string> order;
    ListenerDouble listener(order);
    ZoneDouble zone(order);
    manager->AddAudioListener(listener);
    manager->AddReverbZone(zone);
    // The second start finds a configured mode that differs from the active one, which forces the
    // reload. The same kit is closed once and initialised again, so its Init count of 2 covers
    // both starts.
    manager->m_DefaultSpeakerMode = kAudioSpeakerMono;
    StartManager();
    EXPECT_EQ(1, kit->Count("Close"));
    EXPECT_EQ(2, kit->Count("Init"));
    EXPECT_EQ(kAudioSpeakerMono, manager->GetActiveSpeakerMode());
    // Listeners get their filters back before the zones make their reverbs again.
    EXPECT_EQ((std::vector<std::string>{"listener reattach", "zone recreate"}), order);
}

TEST_F(AudioManagerTest, ScheduledStartsAddTheDelayToTheClockWithCarryUnderTheDSPLock)
{
    StartManager();
    SourceDouble delayed(*kit, true, false), immediate(*kit, true, false), pausedByScript(*kit, true, true);
    // The low word is 0x100 short of wrapping. Adding 0x200 gives 0x100 in the low word and
    // carries 1 into the high word, turning it from 1 into 2.
    kit->clock = uint64_t(1) << 32 | 0xFFFFFF00u;
    manager->ScheduleSource(delayed, 0x200, 0, 0);
    manager->ScheduleSource(immediate, 0, 0, 0);
    manager->ScheduleSource(pausedByScript, 0, 0, 0);
    kit->calls.clear();
    manager->Update();

    EXPECT_EQ((uint64_t(2) << 32) | 0x100u, kit->Find(delayed.channel)->delay);
    // A start without delay leaves the channel's delay untouched, which is why the call list below
    // holds a single ChannelSetDelay.
    EXPECT_EQ(0u, kit->Find(immediate.channel)->delay);
    EXPECT_FALSE(kit->Find(delayed.channel)->paused);
    EXPECT_TRUE(kit->Find(pausedByScript.channel)->paused);
    // One lock and one clock reading serve all three sources, so their starts are measured from
    // the same instant. The script-paused source gets a ChannelSetPaused too, but one that keeps
    // it paused. The lock is released before the kit's own Update.
    EXPECT_EQ((std::vector<std::string>{"LockDSP", "GetDSPClock", "ChannelSetDelay", "ChannelSetPaused", "ChannelSetPaused",
                                        "ChannelSetPaused", "UnlockDSP", "Update"}),
              kit->calls);
    // Each moved onto the playing list and got its frame update.
    EXPECT_EQ(std::vector<std::string>{"Update"}, delayed.log);
    EXPECT_EQ(std::vector<std::string>{"Update"}, pausedByScript.log);
}

TEST_F(AudioManagerTest, UpdatesGoToListenersSourcesAndZonesInOrder)
{
    StartManager();
    std::vector<std::string> order;
    ListenerDouble listener(order);
    ZoneDouble zone(order);
    SourceDouble source(*kit, true, false);
    // Registered in a different order from the one expected below, so the result comes from the
    // manager's own sequence and not from the order of adding.
    manager->AddReverbZone(zone);
    manager->AddPlayingSource(source);
    manager->AddAudioListener(listener);
    manager->Update();
    manager->FixedUpdate();
    // The zone appears once only: fixed updates go to listeners and sources, not to zones. The
    // source keeps its own log, so its place between the two is not checked here.
    EXPECT_EQ((std::vector<std::string>{"listener", "zone", "listener fixed"}), order);
    EXPECT_EQ((std::vector<std::string>{"Update", "FixedUpdate"}), source.log);
    EXPECT_EQ(&listener, manager->GetAudioListener());
}

TEST_F(AudioManagerTest, PlayerPauseResumesExactlyTheSourcesThatWerePlaying)
{
    StartManager();
    // Three cases: a running channel, a channel the script paused, and no main channel at all.
    // Only the first may be paused and later resumed by the manager.
    SourceDouble playing(*kit, true, false), pausedByScript(*kit, true, true), oneShots(*kit, false, false);
    for (SourceDouble* source : {&playing, &pausedByScript, &oneShots})
        manager->AddPlayingSource(*source);
    manager->SetPause(true);
    EXPECT_TRUE(manager->IsPaused());
    EXPECT_EQ(std::vector<std::string>{"Pause"}, playing.log);
    EXPECT_TRUE(pausedByScript.log.empty());
    EXPECT_TRUE(oneShots.log.empty());

    manager->SetPause(false);
    EXPECT_EQ((std::vector<std::string>{"Pause", "Play 0"}), playing.log);
    // Resuming must not start what the script had paused, so this channel is still paused after
    // SetPause(false).
    EXPECT_TRUE(kit->Find(pausedByScript.channel)->paused);
    EXPECT_FALSE(kit->Find(playing.channel)->paused);
    manager->Update();
    EXPECT_EQ("Update", playing.log.back()); // back on the playing list
}

TEST_F(AudioManagerTest, DeviceListChangeSelectsTheFirstDriver)
{
    StartManager();
    // A callback type other than the device list change is answered with OK and has no effect.
    EXPECT_EQ(kAudioOK, AudioManager::SystemCallback(*kit, AudioSystemCallbackType(5), nullptr));
    // With no drivers left there is nothing to select, so the callback returns OK without calling
    // SetDriver.
    kit->drivers = 0;
    EXPECT_EQ(kAudioOK, AudioManager::SystemCallback(*kit, kAudioSystemDeviceListChanged, nullptr));
    EXPECT_EQ(0, kit->Count("SetDriver"));
    kit->drivers = 2;
    kit->results["SetDriver"] = kAudioErrOutputInit;
    // A failing SetDriver is both logged and handed back to the kit as the callback's result.
    EXPECT_EQ(kAudioErrOutputInit, AudioManager::SystemCallback(*kit, kAudioSystemDeviceListChanged, nullptr));
    EXPECT_TRUE(log.Contains(std::string("FMOD failed to initialize default device...(") +
                             AudioKitResultText(kAudioErrOutputInit) + ")"));
}

TEST_F(AudioManagerTest, StreamedMPEGAsksForThePlatformDecoderAndFallsBackOnUnsupportedFormat)
{
    StartManager();
    AudioCreateSoundInfo info;
    info.suggestedSoundType = kAudioTypeMPEG;
    // Fails the first CreateSound only, so the second attempt can succeed; an entry in results, as
    // used further down, keeps failing.
    kit->resultsOnce["CreateSound"] = kAudioErrFormat;
    AudioSound sound = manager->CreateSound("clip.mp3", info, kAudioCreateStream, false);
    EXPECT_TRUE(bool(sound));
    ASSERT_EQ(2u, kit->createdInfos.size());
    // createdInfos holds one entry per attempt, in order: first the platform decoder with the
    // hardware decoder ruled out, then the caller's own MPEG type.
    EXPECT_EQ(kAudioTypePlatformDecoder, kit->createdInfos[0].suggestedSoundType);
    EXPECT_EQ(kAudioHardwareDecoderNever, kit->createdInfos[0].hardwareDecoderPolicy);
    EXPECT_EQ(kAudioTypeMPEG, kit->createdInfos[1].suggestedSoundType);
    EXPECT_EQ(uint32_t(kAudioLoopOff), kit->soundModes[sound.id]);

    // An error other than the format one, for a sound that is not streamed, gives an empty sound
    // and is kept as the last error.
    kit->results["CreateSound"] = kAudioErrFileBad;
    EXPECT_FALSE(bool(manager->CreateSound("clip.mp3", info, 0, false)));
    EXPECT_EQ(kAudioErrFileBad, manager->GetLastError());
}

TEST_F(AudioManagerTest, WithoutASystemEveryFrameStepDoesNothing)
{
    // The manager is never started here, so the double needs a kit of its own; it is built without
    // a channel and nothing is played on it.
    RecordingAudioKit unused;
    SourceDouble source(unused, false, false);
    manager->AddPlayingSource(source);
    manager->Update();
    manager->FixedUpdate();
    EXPECT_TRUE(source.log.empty());
    EXPECT_FALSE(bool(manager->PlaySound(AudioSound{1}, true)));
}

} // namespace

namespace
{

TEST_F(AudioManagerTest, PlayerLoopHooksReachTheManager)
{
    StartManager();
    // Starts from cleared seams, so the calls below can only go through the hooks installed next.
    // The reset at the end keeps them from reaching later tests.
    ResetPlayerLoopSeams();
    InstallAudioPlayerLoopHooks();
    const PlayerLoopSeams::Audio& audio = GetPlayerLoopSeams().audio;
    audio.setPause(*manager, true);
    EXPECT_TRUE(manager->IsPaused());
    audio.setPause(*manager, false);
    EXPECT_FALSE(manager->IsPaused());
    kit->calls.clear();
    audio.update(*manager);
    audio.fixedUpdate(*manager);
    // Both hooks have run, yet the kit's Update is counted once: the fixed step does not update
    // the kit.
    EXPECT_EQ(1, kit->Count("Update"));
    ResetPlayerLoopSeams();
}

} // namespace

namespace
{

TEST_F(AudioManagerTest, VelocityUpdateIsFixedUnderARigidbodyAndDynamicElsewhere)
{
    GameObject* body = CreateGameObject("Body", "Transform", "Rigidbody", nullptr);
    GameObject* child = CreateGameObject("Child", "Transform", nullptr);
    GameObject* loose = CreateGameObject("Loose", "Transform", nullptr);
    // The child has no Rigidbody itself, so its answer of 1 must come from looking up through its
    // parents.
    child->QueryComponent<Transform>()->SetParent(body->QueryComponent<Transform>(), kLocalPoseStays);
    EXPECT_EQ(1, AudioManager::GetVelocityUpdateMode(*body));
    EXPECT_EQ(1, AudioManager::GetVelocityUpdateMode(*child));
    EXPECT_EQ(2, AudioManager::GetVelocityUpdateMode(*loose));
    // Only the two roots are destroyed by name; the child hangs under the body.
    DestroyObjectHighLevel(body);
    DestroyObjectHighLevel(loose);
}

// Within one memo a chain decides by what walks below already found; a new
// memo sees the hierarchy as it stands.
TEST_F(AudioManagerTest, AVelocityModeMemoAnswersForTheChainAndEndsWithItsPass)
{
    GameObject* body = CreateGameObject("Body", "Transform", "Rigidbody", nullptr);
    std::vector<GameObject*> chain;
    Transform* father = nullptr;
    // Builds a line of five in which each link is the parent of the next: chain[0] is the top and
    // chain[4] the leaf.
    for (int level = 0; level < 5; ++level)
    {
        chain.push_back(CreateGameObject("Link", "Transform", nullptr));
        if (father != nullptr)
            chain.back()->QueryComponent<Transform>()->SetParent(father, kLocalPoseStays);
        father = chain.back()->QueryComponent<Transform>();
    }
    {
        AudioManager::VelocityModeMemo memo;
        // Goes from the leaf upwards, with no Rigidbody anywhere above, so every link answers 2.
        for (auto link = chain.rbegin(); link != chain.rend(); ++link)
            EXPECT_EQ(2, AudioManager::GetVelocityUpdateMode(**link));
    }
    // Moved after the first memo has ended. Had its answers of 2 survived, the checks in the next
    // block would fail.
    chain[0]->QueryComponent<Transform>()->SetParent(body->QueryComponent<Transform>(), kLocalPoseStays);
    {
        AudioManager::VelocityModeMemo memo;
        // The leaf has to walk past all the links to the body; the loop then asks links that this
        // walk has already passed.
        EXPECT_EQ(1, AudioManager::GetVelocityUpdateMode(*chain[4])) << "the leaf first";
        for (GameObject* link : chain)
            EXPECT_EQ(1, AudioManager::GetVelocityUpdateMode(*link));
    }
    // Cuts the line in two: chain[0] and chain[1] stay under the body, while chain[2] to chain[4]
    // become loose.
    chain[2]->QueryComponent<Transform>()->SetParent(nullptr, kLocalPoseStays);
    AudioManager::VelocityModeMemo memo;
    // Asking a link under the body first puts a 1 in the memo, which must not spill over to the
    // loose half asked next.
    EXPECT_EQ(1, AudioManager::GetVelocityUpdateMode(*chain[1]));
    EXPECT_EQ(2, AudioManager::GetVelocityUpdateMode(*chain[4]));
    EXPECT_EQ(2, AudioManager::GetVelocityUpdateMode(*chain[2]));
    DestroyObjectHighLevel(body);
    // After the cut chain[2] is a root of its own and has to be destroyed separately from the
    // body.
    DestroyObjectHighLevel(chain[2]);
}

} // namespace
