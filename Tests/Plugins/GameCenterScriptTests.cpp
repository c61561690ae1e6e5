// The scripts' side of the game service: GameCenterManager turns queued
// answers into its static events (records built by the script codec), and
// the binding's twins reach the stand-in through the program's entries.

#include "Tests/Plugins/GameServiceBridgeTest.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Scripting/ScriptMessageQueue.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

// The result is read as a string, so the method must return a string or nothing. A null result
// becomes an empty string, which lets calls made for their effect use the same helper.
std::string Invoke(const char* className, const char* method, void** arguments = nullptr)
{
    MonoObject* result = ScriptingTestRuntime::Get().InvokeTestMethod(className, method, arguments);
    return result != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : std::string();
}

// 1970-01-01 in DateTime ticks, and ticks per second.
const int64_t kEpochTicks = 621355968000000000LL;
// A service date in seconds since 1970 becomes kEpochTicks plus the seconds times this: 1.5 gives
// 621355968015000000.
const int64_t kTicksPerSecond = 10000000LL;

} // namespace

// Puts the scripts' own manager where the base fixture has its recorder. A test either queues an
// answer with Send and reads the events with Heard, or calls a twin and reads them with
// HeardFromService, which waits for the service first. Events are compared as text.
class GameCenterScriptTest : public GameServiceBridgeTest
{
protected:
    void SetUp() override
    {
        GameServiceBridgeTest::SetUp();
        // The bridge's recorder steps aside: the scripts' manager takes the name.
        Transform* recorder = FindActiveTransformWithPath("GameCenterManager");
        ASSERT_NE(recorder, nullptr);
        // Messages are addressed by object name, so the recorder must give up the name before the
        // manager is added; otherwise two objects would answer to it.
        recorder->GetGameObject()->SetName("GameCenterRecorder");
        // Starts under another name because the manager script renames its own object, which the
        // first test checks.
        m_ManagerObject = MakeGameObject("New Game Object");
        std::string error;
        m_Manager = AddComponent(*m_ManagerObject, ClassID(MonoBehaviour), MakeFirstPassScript("GameCenterManager"),
                                 &error);
        ASSERT_NE(m_Manager, nullptr) << error;
        Invoke("GameCenterEvents", "Listen");
    }

    void TearDown() override
    {
        // The events are static and keep their handlers until these are removed, so this comes
        // before the base fixture is taken down.
        Invoke("GameCenterEvents", "StopListening");
        GameServiceBridgeTest::TearDown();
    }

    void Send(const char* method, const char* text) { KestromSendMessage("GameCenterManager", method, text); }
    // Delivers the queue; what the events raised since the last call.
    std::string Heard()
    {
        DeliverScriptMessages();
        return Invoke("GameCenterEvents", "Take");
    }
    // Waits for the service, then delivers.
    std::string HeardFromService()
    {
        // Called for its waiting and delivering. The text it returns is the recorder's and is
        // dropped, since the renamed recorder no longer gets these messages.
        Answers();
        return Invoke("GameCenterEvents", "Take");
    }
    void Twin(const char* method, void** arguments = nullptr) { Invoke("GameCenterTwins", method, arguments); }

    GameObject* m_ManagerObject = nullptr;
    Component* m_Manager = nullptr;
};

TEST_F(GameCenterScriptTest, TheManagerTakesItsNameAndStaysAcrossLevelLoads)
{
    EXPECT_STREQ(m_ManagerObject->GetName(), "GameCenterManager");
    EXPECT_EQ(GetPlayerLevelState().dontDestroyOnLoad.count(m_Manager->GetInstanceID()), 1u);
}

TEST_F(GameCenterScriptTest, AQueuedAnswerRaisesItsEventOnTheMainThreadWhenTheQueueIsDelivered)
{
    std::thread service([] {
        KestromSendMessage("GameCenterManager", "achievementsDidLoad",
                           "[{\"identifier\":\"a\",\"hidden\":true,\"completed\":true,\"percentComplete\":100,"
                           "\"lastReportedDate\":1.5}]");
    });
    // Joining makes sure the message is queued before Take looks, so the empty answer shows that
    // the sending thread raised nothing by itself.
    service.join();
    EXPECT_EQ(Invoke("GameCenterEvents", "Take"), "") << "nothing before the queue is delivered";
    EXPECT_EQ(Heard(), "achievements 1\n  a True True 100 " + std::to_string(kEpochTicks + kTicksPerSecond * 3 / 2));

    Send("categoriesDidLoad", "{}");
    Send("reportScoreDidFinish", "");
    EXPECT_EQ(Heard(), "categories 0\nscore reported");
}

TEST_F(GameCenterScriptTest, AMalformedAnswerIsLoggedOnceAndRaisesNothingWhileTheNextOneRaises)
{
    LogCapture log;
    // The failure ends this one message and not the delivery of later ones: the empty array sent
    // next still raises its event, with a count of 0.
    Send("achievementsDidLoad", "not json");
    EXPECT_EQ(Heard(), "");
    EXPECT_EQ(log.Size(), 1u);
    EXPECT_TRUE(log.Contains("NullReferenceException"));
    Send("achievementsDidLoad", "[]");
    EXPECT_EQ(Heard(), "achievements 0");
}

TEST_F(GameCenterScriptTest, ARenamedManagerNoLongerHearsTheService)
{
    // The first send proves that the route works, so the silence after the rename cannot come from
    // the setup.
    Send("reportScoreDidFinish", "");
    EXPECT_EQ(Heard(), "score reported");
    m_ManagerObject->SetName("Renamed");
    Send("reportScoreDidFinish", "");
    EXPECT_EQ(Heard(), "");
}

TEST_F(GameCenterScriptTest, SignInThroughTheTwinsRaisesTheSignInThenTheStoredAchievements)
{
    StartService(DefaultSettings());
    EXPECT_EQ(Invoke("GameCenterTwins", "Ask"),
              "available True, authenticated False, alias null, id null, underage False");
    Twin("SignIn");
    EXPECT_EQ(HeardFromService(), "authenticated\nachievements 0");

    MonoString* identifier = CreateMonoString("first_flight");
    float percent = 50.0f;
    // The runtime takes a string argument as the object itself and a value type as the address of
    // its value.
    void* arguments[] = {identifier, &percent};
    Twin("ReportAchievement", arguments);
    // The report's and the logout's events are taken here and below, so the last comparison sees
    // the second sign-in alone.
    HeardFromService();
    m_Service->LogOut();
    HeardFromService();
    Twin("SignIn");
    // The date is the injected clock's unmoved start, 1300000000 s, which makes 634355968000000000
    // ticks.
    EXPECT_EQ(HeardFromService(), "authenticated\nachievements 1\n  first_flight False False 50 " +
                                      std::to_string(kEpochTicks + 1300000000LL * kTicksPerSecond));
}

TEST_F(GameCenterScriptTest, AScoreReportRaisesFinishedOrTheServicesFailure)
{
    StartService(DefaultSettings());
    Twin("SignIn");
    HeardFromService();
    int32_t score = 1200;
    void* arguments[] = {&score, CreateMonoString("highscores")};
    Twin("ReportScore", arguments);
    EXPECT_EQ(HeardFromService(), "score reported");
    m_Service->SetMode(GameServiceOperation::kReportScore, GameServiceMode::kFailure);
    Twin("ReportScore", arguments);
    EXPECT_EQ(HeardFromService(), "score failed: The requested operation could not be completed.");
}

// What the native writer sends reads back as the same values.
TEST_F(GameCenterScriptTest, TheNativeWritersScoresAndPlayersReadBackUnchanged)
{
    GameServiceSettings settings = DefaultSettings();
    const double now = 1300000000.0;
    settings.fixture.players.push_back({std::string("G:4"), std::string("Zo\xC3\xAB \"Z\"/1"), true});
    // 2^40 does not fit in 32 bits and a quarter second is exact in a double, so narrowing or
    // rounding on the way would show. The expected date is 634355968002500000 ticks.
    settings.fixture.scores.push_back(
        {std::string("highscores"), std::string("G:4"), std::string("huge"), int64_t(1) << 40, 0, now + 0.25});
    StartService(settings);
    Twin("SignIn");
    HeardFromService();
    Twin("RetrieveAllTimeScores");
    std::string heard = HeardFromService();
    EXPECT_NE(heard.find("  highscores huge 1099511627776 G:4 1 True Zo\xC3\xAB \"Z\"/1 " +
                         std::to_string(kEpochTicks + 1300000000LL * kTicksPerSecond + kTicksPerSecond / 4)),
              std::string::npos)
        << heard;
}

TEST_F(GameCenterScriptTest, TheListenerLogsEachRecordInOrderWhileEnabled)
{
    std::string error;
    Component* listener = AddComponent(*m_ManagerObject, ClassID(MonoBehaviour),
                                       MakeFirstPassScript("GameCenterEventListener"), &error);
    ASSERT_NE(listener, nullptr) << error;
    LogCapture log;
    Send("loadPlayerDataDidLoad", "[{\"playerId\":\"G:1\",\"alias\":\"Ada\",\"isFriend\":true},"
                                  "{\"playerId\":\"G:2\",\"alias\":\"Brook\",\"isFriend\":false}]");
    Send("playerDidLogOut", "");
    Send("reportScoreDidFail", "no network");
    Heard();
    std::vector<LogCapture::Entry> entries = log.Entries();
    // The two players make a heading and two lines, the later messages one line each: 3 + 1 + 1 =
    // 5. This also keeps the loop below within the five expected texts.
    ASSERT_EQ(entries.size(), 5u);
    const char* expected[] = {"loadPlayerDataDidLoad: 2 records", "playerId: G:1, alias: Ada, isFriend: True",
                              "playerId: G:2, alias: Brook, isFriend: False", "playerDidLogOut",
                              "reportScoreDidFail: no network"};
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_NE(entries[i].message.find(expected[i]), std::string::npos) << entries[i].message;

    // The message below is still delivered, but a disabled listener adds no sixth line.
    static_cast<Behaviour*>(listener)->SetEnabled(false);
    Send("playerDidLogOut", "");
    Heard();
    EXPECT_EQ(log.Size(), 5u);
}
