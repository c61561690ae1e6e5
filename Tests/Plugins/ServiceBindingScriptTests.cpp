// The game's ad, social, analytics and video bindings as the game uses them:
// scripts on the embedded runtime call the program's entries over the
// stand-ins, whose answers come by the main run loop on the test's clock and
// reach the scripts through the real queue; the bindings' waits run on a
// script clock the test moves.

#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "Platform/Ads/AdService.h"
#include "Platform/Analytics/AnalyticsService.h"
#include "Platform/App/ModalScreen.h"
#include "Platform/App/RunLoop.h"
#include "Platform/Social/SocialService.h"
#include "Plugins/AdBridge.h"
#include "Plugins/AnalyticsBridge.h"
#include "Plugins/GameCenterManager.h"
#include "Plugins/Json/JsonReader.h"
#include "Plugins/Json/JsonValue.h"
#include "Plugins/PluginEntryPoints.h"
#include "Plugins/SocialBridge.h"
#include "Plugins/StoreBridge.h"
#include "Platform/UserDefaults/UserDefaultsStore.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/ApplicationBindings.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Mesh/RegisterMeshClasses.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoRuntimeAdditions.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptMessageQueue.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Plugins/FileLines.h"
#include "Tests/Runtime/Mono/ScriptFramePasses.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Runs one method of the ServiceBindings script class and hands back its string. The result is
// taken as a string, so a method called here must return a string or nothing. A null result comes
// back as an empty string, so a test can't tell the two apart.
std::string Call(const char* method, void** arguments = nullptr)
{
    MonoObject* result = ScriptingTestRuntime::Get().InvokeTestMethod("ServiceBindings", method, arguments);
    return result != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : std::string();
}

// Gives an empty title when no modal screen is up, which lets a test check that nothing has
// opened.
std::string TopTitle()
{
    ModalScreen* screen = GetTopModalScreen();
    return screen != nullptr ? screen->GetTitle() : "";
}

} // namespace

class ServiceBindingScriptTest : public ScriptFramePasses
{
protected:
    void SetUp() override
    {
        // The video button's mesh filter: bound before the program's runtime
        // starts the engine, which builds the class registry.
        static const bool s_MeshClassesRegistered = (RegisterMeshClasses(), true);
        (void)s_MeshClassesRegistered;
        ScriptFramePasses::SetUp();
        // Notes the scripts that exist before the test, so that DestroyScriptsMadeSinceSetUp can
        // tell the test's own from them.
        Object::FindInstanceIDsOfType(ClassID(MonoScript), &m_ScriptsBefore);
        ASSERT_NE(ScriptingTestRuntime::Get().TestScriptsImage(), nullptr);
        char pattern[] = "/tmp/kestrom-servicebindings-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Folder = pattern;
        // Scripts find their native calls by name, so the entries are registered before the first
        // script call below.
        const PluginEntryPoint* table = GetPluginEntryPointTable();
        for (size_t i = 0; i < kPluginEntryPointCount; ++i)
            mono_dl_register_symbol(table[i].name, table[i].function);
        // The coin pack screen starts the store; none is installed here.
        const PluginEntryPoint* store = GetStoreEntryPointTable();
        for (size_t i = 0; i < kStoreEntryPointCount; ++i)
            mono_dl_register_symbol(store[i].name, store[i].function);
        // The game keeps its progress in fresh preferences of the test's own,
        // and its notices time themselves on the time manager.
        SetUserDefaultsFolder(m_Folder);
        // Made here just where there is no time manager yet. Otherwise m_MadeTimeManager stays
        // null, and TearDown leaves the manager it found in place.
        if (GetManagerPtrFromContext(ManagerContext::kTimeManager) == nullptr)
        {
            m_MadeTimeManager = Object::Produce(ClassID(TimeManager), 0, nullptr, CreateNormal);
            SetManagerPtrInContext(ManagerContext::kTimeManager, m_MadeTimeManager);
        }

        // The clock reads a member of this fixture, and so do the hooks below. TearDown must put
        // the system clock and empty hooks back before the fixture goes, or the run loop would
        // call into a dead object.
        GetMainRunLoop().SetClock([this] { return m_RunLoopTime; });
        GameCenterHooks hooks;
        hooks.pausePlayer = [this](bool pause) { m_Pauses.push_back(pause); };
        SetGameCenterHooks(hooks);
        CreateScreenManager();
        // Portrait is the starting shape. The video button tests rely on it when they expect
        // "portrait" in the offer's title.
        GetScreenManager().SetScreenSize(320, 480);

        m_Ads.Connect("dummy-integration", "dummy-secret");
        SetAdService(&m_Ads);
        m_Analytics.reset(new AnalyticsService(AnalyticsSettings(), AnalyticsLog()));
        m_Analytics->SetVideoOffersEnabled(true);
        m_Analytics->StartSession("dummy-analytics-key");
        SetAnalyticsService(m_Analytics.get());
        SocialSettings social;
        social.appId = "dummy-app-4711";
        social.apiKey = "dummy-key-0815";
        m_Social.reset(new SocialService(social, PostsPath()));
        SetSocialService(m_Social.get());

        Call("Begin");
        NewFileLines(AnalyticsLog(), m_AnalyticsRead); // the session's start
    }

    void TearDown() override
    {
        Call("End");
        // Closing a screen can leave an answer on the run loop, so the loop runs after each press.
        // It ends when there is no screen left to press.
        while (PressDoneOnTopModalScreen())
            GetMainRunLoop().RunDue();
        ResetFacebook();
        // The services are unset before they are destroyed, so that no binding can reach a dead
        // one in between.
        SetSocialService(nullptr);
        SetAnalyticsService(nullptr);
        SetAdService(nullptr);
        m_Social.reset();
        m_Analytics.reset();
        // Runs what is still due and delivers the messages that come of it while the scripts are
        // still there. Left alone, they could turn up in the next test.
        GetMainRunLoop().RunDue();
        DeliverScriptMessages();
        DestroyScreenManager();
        SetGameCenterHooks(GameCenterHooks());
        GetMainRunLoop().SetClock(&RunLoopSystemClock);
        CloseStandardUserDefaults();
        SetUserDefaultsFolder("");
        if (m_MadeTimeManager != nullptr)
        {
            SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
            DestroySingleObject(m_MadeTimeManager);
            m_MadeTimeManager = nullptr;
        }
        DeleteFileOrDirectory(m_Folder);
        ScriptFramePasses::TearDown();
        DestroyScriptsMadeSinceSetUp();
    }

    // AddComponent(Type) makes a script for a class the manager had none for;
    // it would outlive the test.
    void DestroyScriptsMadeSinceSetUp()
    {
        std::vector<int> scripts;
        Object::FindInstanceIDsOfType(ClassID(MonoScript), &scripts);
        for (int instanceID : scripts)
        {
            if (std::find(m_ScriptsBefore.begin(), m_ScriptsBefore.end(), instanceID) == m_ScriptsBefore.end())
                DestroySingleObject(Object::IDToPointer(instanceID));
        }
    }

    std::string AnalyticsLog() const { return m_Folder + "/Analytics.log"; }
    std::string PostsPath() const { return m_Folder + "/SocialPosts.json"; }

    // The stand-ins' due answers, then the queue, then a frame for the scripts' coroutines.
    void Step()
    {
        GetMainRunLoop().RunDue();
        DeliverScriptMessages();
        Frame();
    }
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            Step();
    }
    void AdvanceScriptClock(float seconds)
    {
        // The runtime takes a value argument by its address, so the array holds a pointer to
        // seconds and not the number itself.
        void* arguments[] = {&seconds};
        Call("Advance", arguments);
    }

    std::string m_Folder;
    std::vector<int> m_ScriptsBefore;
    double m_RunLoopTime = 0.0;
    std::vector<bool> m_Pauses;
    Object* m_MadeTimeManager = nullptr;
    AdService m_Ads{AdSettings()};
    // Built in SetUp, unlike m_Ads, because both services take a path inside m_Folder, which has
    // no name until then.
    std::unique_ptr<AnalyticsService> m_Analytics;
    std::unique_ptr<SocialService> m_Social;
    // How far the analytics log has been read. NewFileLines moves it on, so each call gives just
    // the lines written since the last one.
    size_t m_AnalyticsRead = 0;
};

TEST_F(ServiceBindingScriptTest, TheAdOfferTakesTheShapeOfTheScreenSquareBeingPortrait)
{
    // The last row pins the tie: with 400 by 400 neither side is longer, and the offer is
    // portrait.
    const struct
    {
        int width, height;
        const char* title;
    } cases[] = {
        {480, 320, "ad offer (landscape, no status bar)"},
        {320, 480, "ad offer (portrait, no status bar)"},
        {400, 400, "ad offer (portrait, no status bar)"},
    };
    for (const auto& c : cases)
    {
        GetScreenManager().SetScreenSize(c.width, c.height);
        Call("ShowAd");
        EXPECT_EQ(c.title, TopTitle()) << c.width << "x" << c.height;
        // Closed before the next size is tried, since TopTitle looks at the topmost screen and an
        // offer left open could answer for the next row.
        PressDoneOnTopModalScreen();
        GetMainRunLoop().RunDue();
    }
}

TEST_F(ServiceBindingScriptTest, EventsJoinTheirParameterArrayIntoTheServicesMaps)
{
    // The joined texts keep null apart from empty: the second line has null for names and values,
    // the third has two empty strings. Names and values pair up by position, so "n1,n2" and
    // "v1,v2" stand for n1=v1 and n2=v2.
    EXPECT_EQ(Call("Joins"), "\"n1,n2\" \"v1,v2\"\n"
                             "null null\n"
                             "\"\" \"\"\n"
                             "\"n1\" \"v1\"\n");
    Call("LogEvents");
    // The lines must match in this order. An event without parameters has no parameters member
    // instead of an empty one, and the end of a timed event carries just its name.
    EXPECT_EQ(NewFileLines(AnalyticsLog(), m_AnalyticsRead),
              (std::vector<std::string>{
                  R"({"kind":"event","name":"Menu","parameters":{"n1":"v1","n2":"v2"}})",
                  R"({"kind":"event","name":"Menu"})",
                  R"({"kind":"timedEventStart","name":"Run","parameters":{"world":"2"}})",
                  R"({"kind":"timedEventEnd","name":"Run"})",
                  R"({"kind":"event","name":"Odd","parameters":{"a":"1"}})",
                  R"({"kind":"event","name":"Level","parameters":{"world":"Canyon"}})",
                  R"({"kind":"event","name":"ModelRun","parameters":{"selected":"Meadow"}})",
                  R"({"kind":"event","name":"VideoOfferTap","parameters":{"source":"CoinShop"}})",
              }));
}

TEST_F(ServiceBindingScriptTest, TheVideoOfferTakesItsOrientationFromTheScreenAndTheKeepersSide)
{
    // On a landscape screen the side decides: 1 gives landscapeRight and -1 gives landscapeLeft.
    // NaN is neither above nor below zero, and the last row pins that it still ends in a real
    // orientation, landscapeLeft.
    const struct
    {
        int width, height;
        float side;
        const char* orientation;
    } cases[] = {
        {320, 480, -1.0f, "portrait"},
        {480, 320, 1.0f, "landscapeRight"},
        {480, 320, -1.0f, "landscapeLeft"},
        {480, 320, std::nanf(""), "landscapeLeft"},
    };
    for (const auto& c : cases)
    {
        GetScreenManager().SetScreenSize(c.width, c.height);
        float side = c.side;
        void* arguments[] = {&side};
        Call("LaunchClips", arguments);
        EXPECT_EQ(std::string("video offer (") + c.orientation + ", \"Coins +10\")", TopTitle());
        PressDoneOnTopModalScreen();
        GetMainRunLoop().RunDue();
    }
}

TEST_F(ServiceBindingScriptTest, ACancelledLoginAnswersTheLikeCheckFalseAtOnceAndPostsAreRefused)
{
    m_Social->SetLoginOutcome(SocialLoginOutcome::kCancelled);
    Call("ListenForLikes");
    Call("CheckLike");
    Steps(3);
    // Heard gives what the script's listeners noted since it was last asked. Asking empties it, so
    // each check sees just the events of its own step.
    EXPECT_EQ(Call("Heard"), "like False");
    EXPECT_EQ(Call("Social"), "logged in False, likes False");

    LogCapture log;
    // The temporary vector lives until the end of the whole statement, so the pointer from data()
    // holds for as long as Call needs it.
    Call("PostStory", std::vector<void*>{CreateMonoString("m"), CreateMonoString("d")}.data());
    Steps(3);
    EXPECT_TRUE(log.Contains("Could not upload stream, user not logged in..."));
    // The refusal has to come before anything is stored, so there is not even an empty posts file.
    EXPECT_FALSE(IsFileCreated(PostsPath()));
}

TEST_F(ServiceBindingScriptTest, TheLikeCheckLogsInOnceAndAnswersFromTheReadableAnswers)
{
    Call("ListenForLikes");
    m_Social->SetLikesFixture(R"({"data":[{"name":"Someone Else"}]})");
    Call("CheckLike");
    Steps(3);
    EXPECT_EQ(Call("Heard"), "like False");
    EXPECT_EQ(Call("Social"), "logged in True, likes False");

    // Answers of the wrong shape say nothing.
    std::string deep(100000, '[');
    // In turn: a list at the top, an object where the list belongs, a text that breaks off, and
    // 100000 nested brackets. The last one has to be turned down without using up the stack.
    for (const std::string& fixture : {std::string("[]"), std::string(R"({"data":{}})"), std::string("{\"data\":"), deep})
    {
        LogCapture log;
        m_Social->SetLikesFixture(fixture);
        Call("CheckLike");
        Steps(2);
        // Not even a "like False" may be heard. The message shows the first 20 characters of the
        // fixture, which keeps the deep one from flooding the output.
        EXPECT_EQ(Call("Heard"), "") << fixture.substr(0, 20);
    }

    // The wanted name stands second, so the search has to go on past the first entry.
    m_Social->SetLikesFixture(R"({"data":[{"name":"Someone Else"},{"name":"Quillmoor"}]})");
    Call("CheckLike");
    Steps(2);
    EXPECT_EQ(Call("Heard"), "like True");
    Call("CheckLike"); // liked: nothing happens, no event
    Steps(2);
    EXPECT_EQ(Call("Heard"), "");

    // The social object stays sure once it found the page.
    Call("ForgetLike");
    // The list is now empty, so the "like True" below can't come from this fixture.
    m_Social->SetLikesFixture(R"({"data":[]})");
    Call("CheckLike");
    Steps(2);
    EXPECT_EQ(Call("Heard"), "like True");

    Call("Answer", std::vector<void*>{CreateMonoString("true")}.data());
    EXPECT_EQ(Call("Heard"), "like False");
    EXPECT_EQ(Call("Social"), "logged in True, likes False");
}

TEST_F(ServiceBindingScriptTest, ALoginThatNeverAnswersIsTakenAsCancelledAfterAMinute)
{
    Call("ListenForLikes");
    Call("CheckLike");
    // The stand-in's answer stays on the main run loop, which does not run.
    Frames(3);
    // These are Frames and not Steps, since a step would run the loop and let the login answer.
    // After 59 seconds the script still waits and nothing is heard; 59 + 1 = 60 ends the wait.
    AdvanceScriptClock(59.0f);
    Frames(3);
    EXPECT_EQ(Call("Heard"), "");
    AdvanceScriptClock(1.0f);
    Frames(3);
    EXPECT_EQ(Call("Heard"), "like False");
    EXPECT_EQ(Call("Social"), "logged in False, likes False");
}

TEST_F(ServiceBindingScriptTest, AStoryPostWithQuotesAndBackslashesStaysValidJson)
{
    const char message[] = "say \"hi\" \\ {now}";
    Call("PostStory", std::vector<void*>{CreateMonoString(message), CreateMonoString("a\\b")}.data());
    Steps(3);
    size_t read = 0;
    std::vector<std::string> lines = NewFileLines(PostsPath(), read);
    ASSERT_EQ(1u, lines.size());
    JsonValue post;
    ASSERT_EQ(JsonReadResult::kValue, ObjectWithJSON(lines[0], post));
    // SetUp gave the service this key and the application id below; neither may show up in a
    // stored post.
    EXPECT_EQ(std::string::npos, lines[0].find("dummy-key-0815"));
    EXPECT_EQ(std::string::npos, lines[0].find("dummy-app-4711"));
    const JsonValue* parameters = post.Find("parameters");
    ASSERT_NE(nullptr, parameters);
    const JsonValue* attachment = parameters->Find("attachment");
    ASSERT_NE(nullptr, attachment);
    JsonValue attached;
    // The attachment is a string that itself holds JSON, so the message was escaped twice. It
    // takes a second read to get it back, and a slip at either level shows in the comparison
    // below.
    ASSERT_EQ(JsonReadResult::kValue, ObjectWithJSON(attachment->GetString(), attached));
    ASSERT_NE(nullptr, attached.Find("name"));
    EXPECT_EQ(message, attached.Find("name")->GetString());
}

// Adds the steps that the video button tests share. They read the button as a text from the
// script: state 1 while it waits for the service's answer, state 0 once the answer has come or the
// wait is over, and the coins paid so far.
class VideoButtonTest : public ServiceBindingScriptTest
{
protected:
    // Leaves a started button that has seen one frame, ready to be pressed. inShop chooses between
    // the coin shop's button and the main menu's, which give their feedback in different ways.
    void MakeButton(bool inShop)
    {
        void* arguments[] = {&inShop};
        Call("MakeButton", arguments);
        Call("StartButton");
        Frame();
    }
    // Opens the offer with the service's answers, and watches it to the end.
    void WatchAVideo()
    {
        Call("Press");
        Steps(2);
        // Lets the offer's opening be answered before the screen is closed. The pause test makes
        // the same calls and finds the pause hook called with true at this point.
        GetMainRunLoop().RunDue();
        PressDoneOnTopModalScreen();
        // Closing the screen does not pay by itself: the finish still has to pass through the run
        // loop and the message queue to the button.
        Steps(1);
    }
};

TEST_F(VideoButtonTest, InAnotherLanguageTheButtonShowsItsOtherMesh)
{
    Mesh* own = m_Made.Produce<Mesh>();
    Mesh* other = m_Made.Produce<Mesh>();
    for (int language : {0, 1})
    {
        // The two arguments travel differently: the int by its address, the mesh as the object
        // pointer itself.
        void* arguments[] = {&language, ObjectToMonoObject(other)};
        Call("MakeButtonWithMesh", arguments);
        Transform* button = FindActiveTransformWithPath("FlurryClipsButton");
        ASSERT_NE(nullptr, button);
        MeshFilter* filter = button->GetGameObject()->QueryComponent<MeshFilter>();
        ASSERT_NE(nullptr, filter);
        // Set before StartButton, because that is where the button settles on its mesh. Language 0
        // keeps own, and language 1 puts other in its place.
        filter->SetSharedMesh(own);
        Call("StartButton");
        EXPECT_EQ(language == 0 ? own : other, filter->GetSharedMesh()) << "language " << language;
        // Clears away this round's button, so that the search by path in the next round finds the
        // new one.
        Call("End");
    }
}

TEST_F(VideoButtonTest, NoVideoGivesTheNoticeAndALaterPressAsksAgain)
{
    MakeButton(false);
    m_Analytics->SetVideoAvailable(false);
    LogCapture log;
    Call("Press");
    Call("Press"); // one request
    // The button is still waiting after both presses, since no step has run and no answer can have
    // come.
    EXPECT_EQ(Call("Button"), "state 1, coins 0");
    Steps(2);
    EXPECT_EQ(Call("Button"), "state 0, coins 0");
    EXPECT_EQ(Call("Heard"), "notice No video today\nreward flag");
    // A second request would bring a second answer after the first had ended the wait, and it
    // would be logged here.
    EXPECT_EQ(0, log.Count("came after the wait"));
    EXPECT_EQ("", TopTitle());

    m_Analytics->SetVideoAvailable(true);
    // The refusal put the button back to state 0, so this press sends a new request and the offer
    // opens.
    Call("Press");
    Steps(2);
    EXPECT_EQ("video offer (portrait, \"Coins +10\")", TopTitle());
}

TEST_F(VideoButtonTest, AWatchedVideoPausesThePlayerAndPaysOncePerOffer)
{
    MakeButton(false);
    Call("Press");
    Steps(2);
    EXPECT_EQ("video offer (portrait, \"Coins +10\")", TopTitle());
    // An open offer has paid nothing yet, and the button no longer waits. The coins come with the
    // finish.
    EXPECT_EQ(Call("Button"), "state 0, coins 0");
    EXPECT_EQ(NewFileLines(AnalyticsLog(), m_AnalyticsRead),
              std::vector<std::string>{R"({"kind":"event","name":"VideoOfferTap","parameters":{"source":"MainMenu"}})"});
    GetMainRunLoop().RunDue();
    EXPECT_EQ(std::vector<bool>{true}, m_Pauses);
    PressDoneOnTopModalScreen();
    Steps(1);
    // The player is paused once while the offer is up and let go once when it closes, in that
    // order.
    EXPECT_EQ((std::vector<bool>{true, false}), m_Pauses);
    EXPECT_EQ(Call("Button"), "state 0, coins 10");
    EXPECT_EQ(Call("Heard"), "coins 10");

    WatchAVideo();
    // The second video pays 20, since the reward grows by ten each time: 10 + 20 = 30.
    EXPECT_EQ(Call("Button"), "state 0, coins 30");
    // Empties what was heard, so that the check after the stray finish starts from nothing.
    Call("Heard");

    // A finish without an opened offer pays nothing.
    LogCapture log;
    KestromSendMessage("FlurryClipsButton", "VideoFinished", "");
    DeliverScriptMessages();
    EXPECT_EQ(Call("Button"), "state 0, coins 30");
    EXPECT_EQ(Call("Heard"), "");
    EXPECT_TRUE(log.Contains("pays nothing"));
}

TEST_F(VideoButtonTest, InTheShopTheScreenGivesTheFeedbackAndALeftVideoPaysNothing)
{
    MakeButton(true);
    // The offer opens and closes as usual but ends as left, so no coins are added. In the shop the
    // answer is a dialog, where the main menu's button gives a notice.
    m_Analytics->SetVideoOutcome(VideoOfferOutcome::kLeft);
    WatchAVideo();
    EXPECT_EQ(Call("Button"), "state 0, coins 0");
    EXPECT_EQ(Call("Heard"), "dialog No video right now");
    Call("CloseDialog"); // its slide would take game time

    m_Analytics->SetVideoOutcome(VideoOfferOutcome::kWatched);
    WatchAVideo();
    // The video that was left did not raise the reward: the first one watched still pays 10 and
    // not 20.
    EXPECT_EQ(Call("Button"), "state 0, coins 10");
    EXPECT_EQ(Call("Heard"), "coins 10\ndialog Coins for your video!");
}

// On the coin shop screen the day's reward grows by ten with each watched
// video and starts again at ten once a day has passed since the last.
TEST_F(VideoButtonTest, OnTheShopScreenWatchedVideosPayTenThenTwentyAndADayLaterTenAgain)
{
    int year = 2026, month = 6, day = 15;
    void* date[] = {&year, &month, &day};
    // Gives the scripts a date of the test's choosing, so that the day's reward does not hang on
    // when the test runs.
    Call("UseDate", date);
    MakeButton(true);
    // The seconds that pass before each video, and below them the running totals. The first pays
    // 10. A minute later the second pays 20, which makes 30. 86401 seconds are one more than a
    // day, so the third pays 10 again, which makes 40.
    const double kAfter[] = {0.0, 60.0, 86400.0 + 1.0};
    const char* const kPaid[] = {"coins 10", "coins 30", "coins 40"};
    for (int video = 0; video < 3; ++video)
    {
        double seconds = kAfter[video];
        void* later[] = {&seconds};
        Call("LaterBySeconds", later);
        WatchAVideo();
        EXPECT_EQ(kPaid[video] + std::string("\ndialog Coins for your video!"), Call("Heard")) << "video " << video;
        Call("CloseDialog");
    }
}

TEST_F(VideoButtonTest, ALostAnswerCountsAsNoVideoAfterFifteenSecondsAndALateOneIsDropped)
{
    MakeButton(false);
    Call("Press");
    // The answer waits in the queue, undelivered.
    AdvanceScriptClock(14.5f);
    // Frames move the script's wait on but leave the queue alone. 14.5 seconds are still inside
    // the wait, and 14.5 + 0.5 is exactly 15 even in floats, so the second check falls right on
    // the limit.
    Frames(2);
    EXPECT_EQ(Call("Button"), "state 1, coins 0");
    AdvanceScriptClock(0.5f);
    Frames(1);
    EXPECT_EQ(Call("Button"), "state 0, coins 0");
    EXPECT_EQ(Call("Heard"), "notice No video today\nreward flag");

    LogCapture log;
    // The answer now finds a button that waits no longer. It is logged and dropped, since the
    // notice has already answered that press.
    DeliverScriptMessages();
    EXPECT_TRUE(log.Contains("came after the wait"));
    EXPECT_EQ(Call("Button"), "state 0, coins 0");
}

namespace
{

// Kept outside the fixture because RecordScreenshot is a plain function and has no fixture at
// hand. The test clears it before its first frame.
std::vector<std::string> s_Screenshots;

bool RecordScreenshot(const std::string& fileName)
{
    s_Screenshots.push_back(fileName);
    return true;
}

} // namespace

TEST_F(ServiceBindingScriptTest, TheScreenshotKeySavesOneFileAFrameWhileSIsHeld)
{
    std::vector<std::pair<int, Object*>> made;
    for (auto slot : {std::make_pair(int(ManagerContext::kInputManager), int(ClassID(InputManager)))})
    {
        // A manager that is already there is used as it is. made lists just what this test put in,
        // so the clean-up neither unsets nor destroys anything else.
        if (GetManagerPtrFromContext(slot.first) != nullptr)
            continue;
        made.emplace_back(slot.first, Object::Produce(slot.second, 0, nullptr, CreateNormal));
        SetManagerPtrInContext(slot.first, made.back().second);
    }
    ApplicationShellCalls calls;
    calls.requestScreenshot = &RecordScreenshot;
    SetApplicationShellCalls(calls);
    s_Screenshots.clear();
    GameObject* owner = MakeGameObject("Developer");
    std::string error;
    ASSERT_NE(nullptr, AddComponent(*owner, ClassID(MonoBehaviour), MakeFirstPassScript("ScreenshotKey"), &error))
        << error;

    const int kSKey = 115;
    for (int frame = 0; frame < 5; ++frame)
    {
        // The key is down in frames 1, 2 and 3 out of 0 to 4, so three files are due. Frames 0 and
        // 4 show that nothing is saved before the press or after the release.
        GetInputManager().SetKeyState(kSKey, frame >= 1 && frame <= 3);
        // The order matters: the key and the time are set before the scripts run, and the input
        // closes its frame after them, so that each pass sees the state of its own frame.
        GetTimeManager().Update();
        Frame();
        GetInputManager().EndFrame();
    }
    // The key, the shell calls and the managers are put back before the checks, so that a failed
    // one below can't leave them behind for the next test.
    GetInputManager().SetKeyState(kSKey, false);
    SetApplicationShellCalls(ApplicationShellCalls());
    for (auto& slot : made)
    {
        SetManagerPtrInContext(slot.first, nullptr);
        DestroySingleObject(slot.second);
    }

    ASSERT_EQ(3u, s_Screenshots.size());
    // The number of the first frame depends on what ran before, so it is read from the first name
    // and the others must follow it one by one. The 6 skips "frame-", and stoi stops at the next
    // hyphen: "000012-for" gives 12.
    const int first = std::stoi(s_Screenshots[0].substr(s_Screenshots[0].find("frame-") + 6));
    for (int i = 0; i < 3; ++i)
    {
        char expected[96];
        std::snprintf(expected, sizeof(expected), "Screenshots/screenshot-of-frame-%06d-for-the-S-key.png", first + i);
        EXPECT_EQ(expected, s_Screenshots[i]);
    }
}
