// The menu buttons and the social unlock on the host: the screen each button
// asks for, first play and the launcher fallback, the pause button by the
// run's state, the ad offer's re-arm, the music toggles, links through a
// recording opener, the video reward's feedback, and the like flow over the
// social stand-in (liked, not liked, a cancelled login, silence, a second
// press while waiting, an old device).

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/App/RunLoop.h"
#include "Platform/Social/SocialService.h"
#include "Platform/UserDefaults/UserDefaultsStore.h"
#include "PlatformDependent/iPhonePlayer/OpenURL.h"
#include "Plugins/SocialBridge.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Export/iPhoneBindings.h"
#include "Runtime/Scripting/ScriptMessageQueue.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Game/Host/GameAudioTest.h"
#include "Tests/Managed/Game/Host/GameTestHost.h"

namespace
{

std::vector<std::string> s_MenuOpenedURLs;

bool RecordMenuURL(const std::string& url)
{
    s_MenuOpenedURLs.push_back(url);
    return true;
}

class MenuActionButtons : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        UseOwnButtonMaterial("MenuButtonChecks");
        s_MenuOpenedURLs.clear();
        SetURLOpener(&RecordMenuURL);
        GetMainRunLoop().SetClock([] { return 0.0; });
        SocialSettings settings;
        settings.appId = "dummy-app-4711";
        settings.apiKey = "dummy-key-0815";
        m_Social.reset(new SocialService(settings, AppendPathName(GetUserDefaultsFolder(), "Posts.json")));
        SetSocialService(m_Social.get());
    }

    void TearDown() override
    {
        Run("MenuButtonChecks", "Forget");
        ResetFacebook();
        SetSocialService(nullptr);
        m_Social.reset();
        GetMainRunLoop().RunDue();
        DeliverScriptMessages();
        GetMainRunLoop().SetClock(&RunLoopSystemClock);
        SetURLOpener(nullptr);
        SetScriptDeviceGeneration(-1);
        GameTest::TearDown();
        // A tinted copy of a material starts from the engine's default
        // shader, made once on demand: it goes with the test that made it.
        DestroySingleObject(Shader::GetDefault());
    }

    std::string Text(const char* method) { return Run("MenuButtonChecks", method); }

    std::string Text(const char* method, bool first, bool second)
    {
        void* arguments[] = {&first, &second};
        return Run("MenuButtonChecks", method, arguments);
    }

    void With(const char* method, bool value)
    {
        void* arguments[] = {&value};
        Run("MenuButtonChecks", method, arguments);
    }

    // The stand-ins' answers reach the scripts in the frame, as the player delivers them.
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            GetMainRunLoop().RunDue();
            DeliverScriptMessages();
            StepFrame();
        }
    }

    std::unique_ptr<SocialService> m_Social;
};

TEST_F(MenuActionButtons, EachSceneButtonAsksForItsScreen)
{
    EXPECT_EQ("SceneAButton: level Scene A\n"
              "OptionButton: level Scene B\n"
              "ResumeToSceneCButton: level Scene C\n"
              "SceneDButton: level Scene D\n"
              "SceneDButton2: level Scene D\n"
              "ResumeToSceneEButton: level Scene E\n"
              "SceneEButton: level Scene E\n"
              "ResumeToSceneFButton: level Scene F\n"
              "SceneFButton: level Scene F\n"
              "SceneFButton2: level Scene F\n"
              "SceneGButton: level Scene G\n"
              "SceneHButton: level Scene H\n"
              "SceneHButton2: level Scene H\n"
              "SavedLevelButton: world 3\n"
              "SavedLevelButton2: world 3\n"
              "ResumeToSavedLevelButton: world 3",
              Text("SceneButtons"));
}

TEST_F(MenuActionButtons, TheFirstPlayGoesToTheSavedWorldAndSetsTheMarkerThenPlayGoesToTheLaunchers)
{
    EXPECT_EQ("level Scene E, world 1, marker set, level Scene G, level Scene D", Text("FirstPlay"));
    EXPECT_EQ("launcher 0, saved 0", Text("PlayFallsBackToTheFirstLauncher"));
}

TEST_F(MenuActionButtons, ThePauseButtonPausesUntilTheRunHasEnded)
{
    EXPECT_EQ("paused", Text("PauseButtonPress", false, false)) << "before the launch";
    EXPECT_EQ("paused", Text("PauseButtonPress", true, false));
    EXPECT_EQ("running", Text("PauseButtonPress", true, true)) << "after the end";
}

TEST_F(MenuActionButtons, TheAdOfferIsPressableAgainOnlyASecondLater)
{
    Text("PressTheAdOffer");
    StepFrames(15);
    EXPECT_TRUE(*static_cast<bool*>(mono_object_unbox(Call("MenuButtonChecks", "AdOfferLatched"))));
    StepFrames(16);
    EXPECT_FALSE(*static_cast<bool*>(mono_object_unbox(Call("MenuButtonChecks", "AdOfferLatched"))));
}

// The toggles over the real audio kit on its loopback mixer.
class MusicToggles : public MenuActionButtons
{
protected:
    void SetUp() override
    {
        MenuActionButtons::SetUp();
        ASSERT_TRUE(m_Audio.Install());
        m_Manager = m_Audio.Manager();
    }

    void TearDown() override
    {
        MenuActionButtons::TearDown();
        m_Audio.Remove();
    }

    AudioClip* Track() { return m_Audio.Tone(440.0f, 20.0f); }

    // The music object's source, as the player hears it.
    std::string MusicObject()
    {
        Transform* music = FindActiveTransformWithPath("Music");
        AudioSource* source = music != nullptr ? music->GetGameObject()->QueryComponent<AudioSource>() : nullptr;
        return source == nullptr ? "none" : source->IsPlaying() ? "playing" : "stopped";
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Step();
            m_Manager->Update();
        }
    }

    GameAudioSupport m_Audio{m_Made};
    AudioManager* m_Manager = nullptr;
};

TEST_F(MusicToggles, OffStopsTheMusicObjectAndTheManagerAndOnStartsTheCurrentTrackAgain)
{
    void* arguments[] = {ObjectToMonoObject(Track())};
    Run("MenuButtonChecks", "PlaceMusicToggles", arguments);
    Run("MenuButtonChecks", "PlayTheMusicObject");
    Frames(2);
    EXPECT_EQ("music 1, shown on, source found, manager playing True", Text("Toggles"));
    EXPECT_EQ("playing", MusicObject());
    With("PressToggle", false); // the "off" picture takes no press
    Frames(1);
    EXPECT_EQ("music 1, shown on, source found, manager playing True", Text("Toggles"));
    With("PressToggle", true);
    Frames(1);
    EXPECT_EQ("music 0, shown off, source found, manager playing False", Text("Toggles"));
    EXPECT_EQ("stopped", MusicObject());
    With("PressToggle", true);
    Frames(1);
    EXPECT_EQ("music 1, shown on, source found, manager playing True", Text("Toggles"));
    EXPECT_EQ("playing", MusicObject());
}

TEST_F(MenuActionButtons, LinksReachTheOpener)
{
    Text("PressLinks");
    EXPECT_EQ((std::vector<std::string>{"https://games.quillmoor.example/zentrelvantor/en/more",
                                        "https://games.quillmoor.example/zentrelvantor/en/support",
                                        "https://games.quillmoor.example/zentrelvantor/en/privacy"}),
              s_MenuOpenedURLs);
}

TEST_F(MenuActionButtons, TheVideoRewardBurstsAndPopsItsAmountBesideIt)
{
    EXPECT_EQ("", Text("RewardFeedbackPops"));
}

TEST_F(MenuActionButtons, ALikedPageUnlocksTheThirdLauncher)
{
    m_Social->SetLikesFixture(R"({"data":[{"name":"Quillmoor"}]})");
    Text("PlaceSocialUnlock");
    Step();
    EXPECT_EQ("mode 0, locked True, owned False, launcher 2, marker False", Text("SocialUnlock"));
    Text("PressSocialUnlock");
    Step(3);
    EXPECT_EQ("mode 2, locked True, owned False, launcher 2, marker False", Text("SocialUnlock"));
    Step(40); // the login is polled every half second
    EXPECT_EQ("mode 2, locked False, owned True, launcher 2, marker False", Text("SocialUnlock"));
}

TEST_F(MenuActionButtons, ANotLikedPageAsksForALikeAndACancelledLoginFallsBackToTheFirstLauncher)
{
    Text("PlaceSocialUnlock");
    Step();
    Text("PressSocialUnlock");
    Step(40);
    EXPECT_EQ("mode 1, locked True, owned False, launcher 2, marker False", Text("SocialUnlock"));
    Run("MenuButtonChecks", "Forget");
    ResetFacebook();

    m_Social->SetLoginOutcome(SocialLoginOutcome::kCancelled);
    Text("PlaceSocialUnlock");
    Step();
    Text("PressSocialUnlock");
    Step(40);
    EXPECT_EQ("mode 0, locked True, owned False, launcher 0, marker False", Text("SocialUnlock"));
}

TEST_F(MenuActionButtons, WithoutAnAnswerTheFlowGoesOnAfter45SecondsAndASecondPressStartsNoOther)
{
    SetSocialService(nullptr); // the login never answers
    Text("PlaceSocialUnlock");
    Step();
    Text("PressSocialUnlock");
    StepFrames(30 * 20);
    Text("PressSocialUnlock"); // while waiting
    StepFrames(30 * 24);
    EXPECT_EQ("mode 2, locked True, owned False, launcher 2, marker False", Text("SocialUnlock"));
    StepFrames(30 * 1 + 10);
    EXPECT_EQ("mode 0, locked True, owned False, launcher 0, marker False", Text("SocialUnlock"))
        << "45 s after the first press";
    Text("ListenAfterTheFlow"); // the flow has stopped listening
}

TEST_F(MenuActionButtons, AnOldDeviceOpensThePageThenUnlocksOnTheNextPress)
{
    SetScriptDeviceGeneration(2);
    Text("PlaceSocialUnlock");
    Step();
    Text("PressSocialUnlock");
    EXPECT_EQ("mode 0, locked True, owned False, launcher 2, marker True", Text("SocialUnlock"));
    EXPECT_EQ(std::vector<std::string>{"https://games.quillmoor.example/zentrelvantor/en/like"}, s_MenuOpenedURLs);
    Text("PressSocialUnlock");
    EXPECT_EQ("mode 0, locked False, owned True, launcher 2, marker True", Text("SocialUnlock"));
}

} // namespace
