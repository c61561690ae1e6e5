// The analytics and video-offer entries as scripts call them, through the
// program's entry table, over the stand-in's log file; the video client's
// answers go to the recording sink.

#include "Platform/Analytics/AnalyticsService.h"
#include "Platform/App/ModalScreen.h"
#include "Platform/App/RunLoop.h"
#include "Plugins/AnalyticsBridge.h"
#include "Plugins/GameCenterManager.h"
#include "Plugins/Json/JsonReader.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Plugins/Bridges/BridgeTestSupport.h"
#include "Tests/Plugins/FileLines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// The fixture runs a real AnalyticsService against a log in a fresh temporary folder and observes
// it from three sides: new log lines, messages sent to scripts, and the pauses asked of the
// player. Tests call the entries by name; what the video screen causes arrives only when the run
// loop is run. StartService may be called again within a test to swap in other settings. The
// bridge holds a plain pointer, so it is cleared before the service it points to is destroyed.
class AnalyticsBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kestrom-analytics-XXXXXX";
        // mkdtemp writes the folder's name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Folder = pattern;
        StartService(AnalyticsSettings());
        g_SentMessages.clear();
        GameCenterHooks hooks;
        hooks.pausePlayer = [this](bool pause) { m_Pauses.push_back(pause); };
        SetGameCenterHooks(hooks);
    }
    void TearDown() override
    {
        // The bridge is detached before the service dies. Work still queued then runs while the
        // pause hook, which captures this fixture, is in place; only afterwards are the hooks
        // replaced.
        SetAnalyticsService(nullptr);
        m_Service.reset();
        GetMainRunLoop().RunDue();
        SetGameCenterHooks(GameCenterHooks());
        DeleteFileOrDirectory(m_Folder);
    }
    void StartService(const AnalyticsSettings& settings)
    {
        // On a restart the bridge must not keep the old pointer while reset destroys the old
        // service. The new one reaches the bridge only once its session has started.
        SetAnalyticsService(nullptr);
        m_Service.reset(new AnalyticsService(settings, LogPath()));
        m_Service->SetVideoOffersEnabled(true);
        m_Service->StartSession("dummy-analytics-key");
        // Reading here moves the position past the session's own lines, so a test's first NewLines
        // call returns just what the test caused.
        NewLines(); // the session's start
        SetAnalyticsService(m_Service.get());
    }
    std::string LogPath() const { return m_Folder + "/Analytics.log"; }
    // The log's lines since the last call.
    std::vector<std::string> NewLines() { return NewFileLines(LogPath(), m_Read); }

    std::string m_Folder;
    std::unique_ptr<AnalyticsService> m_Service;
    // How far the log has been read. It is kept across StartService, because a restarted service
    // uses the same path.
    size_t m_Read = 0;
    std::vector<bool> m_Pauses;
};

TEST_F(AnalyticsBridgeTest, EventsGoToTheServiceByWhenWithTheirParameterMap)
{
    LogEventFunction logEvent = Entry<LogEventFunction>("LogFlurryEvent");
    ASSERT_NE(nullptr, logEvent);
    // A when of -1 logs a plain event, 0 starts a timed one and 1 ends it; 2 and -2 stand for
    // values outside that range, which send nothing.
    struct Case
    {
        int when;
        const char* names;
        const char* values;
        const char* line; // "" when nothing is sent
    } cases[] = {
        {-1, nullptr, nullptr, R"({"kind":"event","name":"Menu"})"},
        {-1, "a,b", "1,2", R"({"kind":"event","name":"Menu","parameters":{"a":"1","b":"2"}})"},
        {0, nullptr, nullptr, R"({"kind":"timedEventStart","name":"Menu"})"},
        {0, "a", "1", R"({"kind":"timedEventStart","name":"Menu","parameters":{"a":"1"}})"},
        {1, nullptr, nullptr, R"({"kind":"timedEventEnd","name":"Menu"})"},
        {1, "a,b", "1,2", R"({"kind":"timedEventEnd","name":"Menu","parameters":{"a":"1","b":"2"}})"},
        {2, "a", "1", ""},
        {-2, nullptr, nullptr, ""},
        // Either list missing: no parameters at all.
        {-1, "a,b", nullptr, R"({"kind":"event","name":"Menu"})"},
        {-1, nullptr, "1,2", R"({"kind":"event","name":"Menu"})"},
        // Unequal lists pair to the shorter; a repeated name takes the later value.
        {-1, "a,b,c", "1,2", R"({"kind":"event","name":"Menu","parameters":{"a":"1","b":"2"}})"},
        {-1, "a", "1,2,3", R"({"kind":"event","name":"Menu","parameters":{"a":"1"}})"},
        {-1, "a,b,a", "1,2,3", R"({"kind":"event","name":"Menu","parameters":{"a":"3","b":"2"}})"},
        // Empty lists are one empty name and value.
        {-1, "", "", R"({"kind":"event","name":"Menu","parameters":{"":""}})"},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        logEvent("Menu", c.when, c.names, c.values);
        std::vector<std::string> lines = NewLines();
        if (*c.line == '\0')
            EXPECT_TRUE(lines.empty()) << "when " << c.when;
        else
            EXPECT_EQ(std::vector<std::string>{c.line}, lines) << "when " << c.when;
    }
    // The call line is printed for every call, so the two cases that send nothing count as well.
    EXPECT_EQ(int(sizeof(cases) / sizeof(cases[0])), log.Count("LogFlurryEvent called with event: Menu, when "));
    // This comes from the case "a,b,c" with "1,2", the one that has three names and two values.
    EXPECT_TRUE(log.Contains("3 names and 2 values"));
}

TEST_F(AnalyticsBridgeTest, TheCallLinePrintsNullForAbsentTextsAndNonASCIIEventsAreRefused)
{
    LogEventFunction logEvent = Entry<LogEventFunction>("LogFlurryEvent");
    ASSERT_NE(nullptr, logEvent);
    LogCapture log;
    // With a when of 2 nothing would be sent anyway, so this call exercises just the printed line
    // and its null texts.
    logEvent(nullptr, 2, "a", nullptr);
    EXPECT_TRUE(
        log.Contains("LogFlurryEvent called with event: (null), when 2, paramNames: a and paramValues: (null) "));

    log.Clear();
    // Three ways to be refused: a non-ASCII event name, a non-ASCII parameter value, and bytes
    // that are not UTF-8. Each must log one error, which gives the 3 below.
    logEvent("Menü", -1, nullptr, nullptr);
    logEvent("Menu", -1, "name", "Zoë");
    logEvent("Menu", -1, "\xff", "1"); // not UTF-8: refused at the entry
    EXPECT_TRUE(NewLines().empty());
    EXPECT_EQ(3, log.CountOfType(LogType_Error));
}

TEST_F(AnalyticsBridgeTest, QuotesAndBackslashesInTextsStayValidJSON)
{
    const char value[] = "say \"hi\" \\ and } ,";
    Entry<LogEventFunction>("LogFlurryEvent")("Quote\"d\\", -1, "text", value);
    Entry<TextFunction>("LogFlurryUserID")("user \"1\"\\");
    std::vector<std::string> lines = NewLines();
    ASSERT_EQ(2u, lines.size());
    JsonValue event, user;
    // The lines are parsed back instead of compared as text, so the check is that the texts
    // survive a round trip, however they are escaped.
    ASSERT_EQ(JsonReadResult::kValue, ObjectWithJSON(lines[0], event));
    ASSERT_EQ(JsonReadResult::kValue, ObjectWithJSON(lines[1], user));
    EXPECT_EQ("Quote\"d\\", event.Find("name")->GetString());
    // The value was cut at its comma: the list is comma-separated.
    EXPECT_EQ("say \"hi\" \\ and } ", event.Find("parameters")->Find("text")->GetString());
    EXPECT_EQ("user \"1\"\\", user.Find("userId")->GetString());
}

TEST_F(AnalyticsBridgeTest, VideoAvailabilityIsAnsweredAtOnceAndFalseWithoutAClient)
{
    PlainFunction verify = Entry<PlainFunction>("VerifyVideoAvailability");
    ASSERT_NE(nullptr, verify);
    verify();
    AnalyticsSettings noVideo;
    noVideo.videoAvailable = false;
    StartService(noVideo);
    // The run loop is not run between these calls: each answer must already be in g_SentMessages
    // when the entry returns.
    verify();
    SetAnalyticsService(nullptr);
    verify();
    Entry<LogEventFunction>("LogFlurryEvent")("Dropped", -1, nullptr, nullptr);
    EXPECT_EQ((std::vector<std::string>{"FlurryClipsButton VideoAvailable TRUE",
                                        "FlurryClipsButton VideoAvailable FALSE",
                                        "FlurryClipsButton VideoAvailable FALSE"}),
              g_SentMessages);
    // The restart's session lines were consumed by StartService, so anything found here would be
    // the event logged with no service set.
    EXPECT_TRUE(NewLines().empty());
}

TEST_F(AnalyticsBridgeTest, AVideoOfferPausesThePlayerWhileUpAndSendsItsOutcome)
{
    LaunchFunction launch = Entry<LaunchFunction>("LaunchFlurryClips");
    ASSERT_NE(nullptr, launch);
    // Each outcome maps to the messages scripts get after the screen closes; kNoAnswer sends none,
    // yet the player must still be resumed.
    const struct
    {
        VideoOfferOutcome outcome;
        std::vector<std::string> messages;
    } cases[] = {
        {VideoOfferOutcome::kWatched, {"FlurryClipsButton VideoFinished "}},
        {VideoOfferOutcome::kLeft, {"FlurryClipsButton VideoNotFinished "}},
        {VideoOfferOutcome::kNoAnswer, {}},
    };
    for (const auto& c : cases)
    {
        m_Service->SetVideoOutcome(c.outcome);
        g_SentMessages.clear();
        m_Pauses.clear();
        launch(kVideoOfferHookName, "landscape", "Coins: 10");
        launch(kVideoOfferHookName, "landscape", "Coins: 10"); // ignored while the first is up
        ASSERT_NE(nullptr, GetTopModalScreen());
        EXPECT_EQ("video offer (landscape, \"Coins: 10\")", GetTopModalScreen()->GetTitle());
        EXPECT_TRUE(m_Pauses.empty()) << "the show comes by the run loop";
        // The screen is already up, but the pause waits for this run. A single true in the list
        // also shows that the second launch added no pause of its own.
        GetMainRunLoop().RunDue();
        EXPECT_EQ(std::vector<bool>{true}, m_Pauses);
        EXPECT_TRUE(g_SentMessages.empty());

        EXPECT_TRUE(PressDoneOnTopModalScreen());
        // Closing is reported through the run loop too: this run delivers both the outcome and the
        // resume, which makes the pauses true, then false.
        GetMainRunLoop().RunDue();
        EXPECT_EQ(c.messages, g_SentMessages);
        EXPECT_EQ((std::vector<bool>{true, false}), m_Pauses);
        EXPECT_EQ(nullptr, GetTopModalScreen());
    }
}

TEST_F(AnalyticsBridgeTest, NoOfferOpensWithoutAVideoAndAClosedServiceSaysNothingMore)
{
    LaunchFunction launch = Entry<LaunchFunction>("LaunchFlurryClips");
    m_Service->SetVideoAvailable(false);
    launch(kVideoOfferHookName, "portrait", "Coins: 10");
    GetMainRunLoop().RunDue();
    EXPECT_EQ(nullptr, GetTopModalScreen());
    EXPECT_TRUE(m_Pauses.empty());

    m_Service->SetVideoAvailable(true);
    launch(kVideoOfferHookName, "portrait", "Coins: 10");
    ASSERT_NE(nullptr, GetTopModalScreen());
    // The screen is closed and the service destroyed before the run loop has had a turn, so both
    // the show and the close are still undelivered. Running it afterwards must neither pause the
    // player nor send a message.
    PressDoneOnTopModalScreen();
    SetAnalyticsService(nullptr);
    m_Service.reset();
    GetMainRunLoop().RunDue();
    EXPECT_TRUE(m_Pauses.empty());
    EXPECT_TRUE(g_SentMessages.empty());
    EXPECT_EQ(nullptr, GetTopModalScreen());
}

TEST(AnalyticsService, ALogThatCannotBeOpenedIsReportedAndEventsAreDropped)
{
    LogCapture log;
    AnalyticsService service(AnalyticsSettings(), "/nonexistent-folder/Analytics.log");
    service.LogEvent(AnalyticsEventKind::kPlain, "Menu", nullptr);
    // One error in total: the failed open is reported, and the event dropped after it adds no
    // second one.
    EXPECT_EQ(1, log.CountOfType(LogType_Error));
}
