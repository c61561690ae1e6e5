// The native game-service manager over the stand-in: sign-in, achievements,
// scores and leaderboards, players, hostile answers and the service screens,
// each answer read where scripts read it.

#include "Tests/Plugins/GameServiceBridgeTest.h"

#include "Platform/App/ModalScreen.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace
{

// Makes requests of the native manager and compares the messages that come back, which Answers()
// returns as text with one message name and its parameter per line. The fixture's service can be
// made slow, failing, malformed or held for each case, and its clock moves only when a test moves
// it. Most tests begin with SignIn(), which also takes the sign-in messages out of the way. The
// last ones watch the modal screen on top and m_Pauses, the record of each pause and resume.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

class GameCenterManagerTest : public GameServiceBridgeTest
{
protected:
    void SignIn()
    {
        // Expects a service with no stored achievements. A failed ASSERT here leaves only this
        // helper, and the calling test goes on with its next line.
        StartService(DefaultSettings());
        Manager().AuthenticateLocalPlayer();
        ASSERT_EQ("playerDidAuthenticate Local Player\nachievementsDidLoad []", Answers());
    }
};

TEST_F(GameCenterManagerTest, SignInAnswersTheAliasThenTheAchievementsAndLogOutEmptiesTheMap)
{
    GameServiceSettings settings = DefaultSettings();
    StartService(settings);
    EXPECT_FALSE(Manager().IsPlayerAuthenticated());
    std::string alias;
    // Without a signed-in player the call reports false and has no alias to give.
    EXPECT_FALSE(Manager().GetPlayerAlias(alias));
    Manager().RetrieveFriends();
    EXPECT_EQ("", Answers()) << "no friends are asked for before sign-in";

    Manager().AuthenticateLocalPlayer();
    // One request gives two messages: the manager loads the achievements by itself once the
    // sign-in has succeeded.
    EXPECT_EQ("playerDidAuthenticate Local Player\nachievementsDidLoad []", Answers());
    EXPECT_TRUE(Manager().IsPlayerAuthenticated());

    Manager().ReportAchievement("first_flight", 50.0f);
    // The space at the end belongs to the format, a message name, a space and then a parameter,
    // which is empty here.
    EXPECT_EQ("reportAchievementDidFinish ", Answers());
    // The log-out starts in the service, not in the manager, so this shows that the manager hears
    // of it and empties its own map.
    m_Service->LogOut();
    EXPECT_EQ("playerDidLogOut ", Answers());
    EXPECT_TRUE(Manager().GetCachedAchievementIdentifiers().empty());

    // Signing in again loads what the service kept.
    Manager().AuthenticateLocalPlayer();
    // The report was made before the log-out, yet it comes back with its 50 percent and a real
    // date, so it was read from the service and not from the emptied map.
    EXPECT_EQ("playerDidAuthenticate Local Player\n"
              "achievementsDidLoad [{\"identifier\":\"first_flight\",\"completed\":false,\"hidden\":false,"
              "\"lastReportedDate\":1300000000.000000,\"percentComplete\":50}]",
              Answers());
}

TEST_F(GameCenterManagerTest, AFailedOrCancelledSignInAnswersItsText)
{
    const struct
    {
        GameServiceSignIn signIn;
        const char* answer;
    } cases[] = {
        {GameServiceSignIn::kFails, "playerAuthenticationFailed The player could not be signed in."},
        {GameServiceSignIn::kCancelled,
         "playerAuthenticationFailed The requested operation has been cancelled."},
    };
    for (const auto& c : cases)
    {
        GameServiceSettings settings = DefaultSettings();
        settings.signIn = c.signIn;
        // A new service for each case, since the sign-in outcome is part of the settings it is
        // started with.
        StartService(settings);
        Manager().AuthenticateLocalPlayer();
        EXPECT_EQ(c.answer, Answers());
        EXPECT_FALSE(Manager().IsPlayerAuthenticated());
    }
}

TEST_F(GameCenterManagerTest, FriendsArePlayerEntriesOrAnEmptyList)
{
    SignIn();
    Manager().RetrieveFriends();
    // The player G:2 exists in the default data but is not a friend, so only G:1 and G:3 are
    // listed.
    EXPECT_EQ("loadPlayerDataDidLoad [{\"alias\":\"Ada\",\"isFriend\":true,\"playerId\":\"G:1\"},"
              "{\"alias\":\"Cyd\",\"isFriend\":true,\"playerId\":\"G:3\"}]",
              Answers());

    GameServiceSettings lonely = DefaultSettings();
    // The only player left is not a friend. The answer is then an empty list in the success
    // message, not a failure.
    lonely.fixture.players = {{std::string("G:2"), std::string("Brook"), false}};
    StartService(lonely);
    Manager().AuthenticateLocalPlayer();
    Answers();
    Manager().RetrieveFriends();
    EXPECT_EQ("loadPlayerDataDidLoad []", Answers());
}

TEST_F(GameCenterManagerTest, AReportAnswersFromTheServiceOnlyOnceTheSlowClockHasPassed)
{
    SignIn();
    m_Service->SetMode(GameServiceOperation::kReportScore, GameServiceMode::kSlow);
    Manager().ReportScore(-5, "highscores");
    EXPECT_EQ("", Answers());
    // Steps add up: 1.9 s is still too early, and 0.2 s more brings the total to 2.1 s, past the
    // delay.
    AdvanceClock(1.9);
    EXPECT_EQ("", Answers());
    AdvanceClock(0.2);
    EXPECT_EQ("reportScoreDidFinish ", Answers());

    // Modes are set per operation, so this changes score reports and leaves the other requests as
    // they were.
    m_Service->SetMode(GameServiceOperation::kReportScore, GameServiceMode::kFailure);
    Manager().ReportScore(7, "highscores");
    EXPECT_EQ("reportScoreDidFail The requested operation could not be completed.", Answers());
}

// A scripted play holds the answers during frames and asks for them at each
// frame's start, so they reach the scripts in a frame the worker cannot move.
TEST_F(GameCenterManagerTest, HeldAnswersWaitForTheFrameBoundaryThenComeAllAtOnce)
{
    SignIn();
    m_Service->HoldAnswers();
    Manager().ReportScore(5, "highscores");
    Manager().LoadLeaderboardCategoryTitles();
    // Waits until the report's thread is done, so that the report has been handed over and the
    // empty result below is not just a matter of timing.
    GameCenterManager::JoinSharedReportThreads();
    // Time the worker would need to answer, were it free to.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Delivers and reads by hand what has already been sent. An empty text shows that neither
    // request was answered while the answers were held.
    DeliverScriptMessages();
    MonoObject* early = ScriptingTestRuntime::Get().InvokeTestMethod("GameCenterAnswers", "Take", nullptr);
    EXPECT_EQ("", MonoStringToCpp(reinterpret_cast<MonoString*>(early)));

    m_Service->AnswerDue();
    // Both answers must be in one reading. They are searched for and not compared as a whole, so
    // either may come first.
    const std::string answers = Answers();
    EXPECT_NE(std::string::npos, answers.find("reportScoreDidFinish ")) << answers;
    EXPECT_NE(std::string::npos, answers.find("categoriesDidLoad")) << answers;
}

TEST_F(GameCenterManagerTest, RequestsInATightLoopFailPastTheWaitingBoundAndTheRestAreAnswered)
{
    SignIn();
    m_Service->HoldAnswers();
    // Held answers keep every request waiting. The 200 scores and 50 achievements take 250 places,
    // and of the 50 title requests only 6 still fit, which makes 256 waiting in all and leaves 44
    // refused.
    for (int i = 0; i < 200; ++i)
        Manager().ReportScore(i, "highscores");
    for (int i = 0; i < 50; ++i)
        Manager().ReportAchievement("race_" + std::to_string(i % 7), 50.0f);
    for (int i = 0; i < 50; ++i)
        Manager().LoadLeaderboardCategoryTitles();
    GameCenterManager::JoinSharedReportThreads();
    m_Service->AnswerDue();
    // Answered reports free their places.
    Manager().ReportScore(1, "highscores");
    GameCenterManager::JoinSharedReportThreads();
    m_Service->AnswerDue();
    int finished = 0, loaded = 0, refused = 0;
    std::istringstream lines(Answers());
    for (std::string line; std::getline(lines, line);)
    {
        // Each comparison adds 1 or 0. The titles message is matched by its start alone, because
        // its JSON follows on the same line.
        finished += line == "reportScoreDidFinish " || line == "reportAchievementDidFinish ";
        loaded += line.rfind("categoriesDidLoad", 0) == 0 ? 1 : 0;
        refused += line == "loadCategoryTitlesDidFail Too many requests are waiting for the game service.";
    }
    // The one extra is the score sent after the first AnswerDue(), which found a free place
    // because the earlier requests had been answered.
    EXPECT_EQ(250 + 1, finished);
    EXPECT_EQ(6, loaded);
    EXPECT_EQ(44, refused);
}

TEST_F(GameCenterManagerTest, AnUnknownAchievementEntersTheMapBeforeItsReportGoesOut)
{
    SignIn();
    // With a slow service no answer can have come yet, so an entry found in the map was put there
    // by the report call itself.
    m_Service->SetMode(GameServiceOperation::kReportAchievement, GameServiceMode::kSlow);
    Manager().ReportAchievement("secret", 12.9f);
    EXPECT_EQ(std::vector<std::string>{"secret"}, Manager().GetCachedAchievementIdentifiers());
    Manager().GetAchievements();
    // Every member is written, an absent date as 0.
    EXPECT_EQ("achievementsDidLoad [{\"identifier\":\"secret\",\"completed\":false,\"hidden\":false,"
              "\"lastReportedDate\":0.000000,\"percentComplete\":12}]",
              Answers());
}

TEST_F(GameCenterManagerTest, TheStoreSurvivesAnAbandonedSaveAndADamagedOneIsSetAside)
{
    SignIn();
    Manager().ReportScore(1500, "highscores");
    EXPECT_EQ("reportScoreDidFinish ", Answers());
    // A snapshot of the file after a good save, compared again after the abandoned one.
    std::string stored = ReadFile(m_Service->GetStorePath());
    EXPECT_NE(std::string::npos, stored.find("1500"));

    // Returning false stops the save before the file is replaced. The report then has to fail, and
    // the file must still be the old one, without the 9000.
    m_Service->SetBeforeStoreReplaceHook([] { return false; });
    Manager().ReportScore(9000, "highscores");
    EXPECT_EQ("reportScoreDidFail The service could not keep the report.", Answers());
    EXPECT_EQ(stored, ReadFile(m_Service->GetStorePath()));

    // The path is copied and the service stopped before the file is overwritten, so the damaged
    // text is not written beneath a running service.
    std::string path = m_Service->GetStorePath();
    StopService();
    {
        std::ofstream damaged(path);
        // Valid JSON with an identifier that is a number, so the content has to be checked and not
        // only the syntax. The block closes the stream before the service starts.
        damaged << "{\"achievements\":[{\"identifier\":3}],\"scores\":[]}";
    }
    LogCapture log;
    StartService(DefaultSettings());
    EXPECT_TRUE(log.Contains("is damaged"));
    EXPECT_TRUE(IsFileCreated(path + ".corrupt"));
    Manager().AuthenticateLocalPlayer();
    EXPECT_EQ("playerDidAuthenticate Local Player\nachievementsDidLoad []", Answers());
}

TEST_F(GameCenterManagerTest, TwoHundredReportsRacingALogOutAreEachAnsweredOnce)
{
    SignIn();
    std::thread logOut([this] { m_Service->LogOut(); });
    for (int i = 0; i < 200; ++i)
        Manager().ReportAchievement("race_" + std::to_string(i % 7), float(i % 100));
    // Joined before the answers are read, so the log-out has certainly happened and its message
    // can be expected.
    logOut.join();
    std::string answers = Answers();
    int finished = 0, failed = 0, logOuts = 0;
    std::istringstream lines(answers);
    for (std::string line; std::getline(lines, line);)
    {
        finished += line == "reportAchievementDidFinish ";
        failed += line == "reportAchievementDidFail The local player is not signed in.";
        logOuts += line == "playerDidLogOut ";
    }
    // How many reports succeed depends on when the log-out lands, so only the sum is fixed: 200
    // reports, each with one outcome, none lost and none answered twice.
    EXPECT_EQ(200, finished + failed);
    EXPECT_EQ(1, logOuts);
}

TEST_F(GameCenterManagerTest, LeaderboardPagesAreRankedBestFirstWithinTheirScopes)
{
    SignIn();
    Manager().RetrieveScores(false, 2, 1, 10);
    // The top value is 5000000000, beyond what 32 bits can hold, so a narrowing anywhere on the
    // way would show up in both the value and the order.
    EXPECT_EQ("retrieveScoresDidLoad ["
              "{\"category\":\"highscores\",\"date\":1299740800.000000,\"formattedValue\":\"5000000000\","
              "\"playerId\":\"G:2\",\"rank\":1,\"value\":5000000000,\"alias\":\"Brook\",\"isFriend\":false},"
              "{\"category\":\"highscores\",\"date\":1299996400.000000,\"formattedValue\":\"1,200 points\","
              "\"playerId\":\"G:1\",\"rank\":2,\"value\":1200,\"alias\":\"Ada\",\"isFriend\":true},"
              "{\"category\":\"highscores\",\"date\":1297408000.000000,\"formattedValue\":\"450\","
              "\"playerId\":\"G:3\",\"rank\":3,\"value\":450,\"alias\":\"Cyd\",\"isFriend\":true}]",
              Answers());

    const struct
    {
        bool friendsOnly;
        int timeScope, start, length;
        const char* players; // in rank order
    } pages[] = {
        {false, 0, 1, 10, "G:1"}, {false, 1, 1, 10, "G:2 G:1"}, {true, 2, 1, 10, "G:1 G:3"},
        {false, 2, 2, 1, "G:1"},  {false, 2, 4, 10, ""},
    };
    for (const auto& page : pages)
    {
        Manager().RetrieveScores(page.friendsOnly, page.timeScope, page.start, page.length);
        std::string answer = Answers();
        std::string players;
        for (size_t at = answer.find("\"playerId\":\""); at != std::string::npos;
             at = answer.find("\"playerId\":\"", at + 1))
        {
            // The searched key, with its quotes, colon and the opening quote of the value, is 12
            // characters long, so the identifier starts there and runs to the next quote.
            size_t begin = at + 12;
            players += (players.empty() ? "" : " ") + answer.substr(begin, answer.find('"', begin) - begin);
        }
        EXPECT_EQ(page.players, players) << page.timeScope << " " << page.start;
    }

    // A start below 1, a length of 0, a length of 101 and a negative start: each is refused
    // outright and not trimmed to a valid range.
    const int badRanges[][2] = {{0, 10}, {1, 0}, {1, 101}, {-3, 5}};
    for (const auto& range : badRanges)
    {
        Manager().RetrieveScores(false, 2, range[0], range[1]);
        EXPECT_EQ("retrieveScoresDidFail The leaderboard range or scope is not valid.", Answers());
    }
}

TEST_F(GameCenterManagerTest, AFailedPlayerLookupFailsThenStillSendsTheScoresWithoutAliases)
{
    SignIn();
    m_Service->SetMode(GameServiceOperation::kLoadPlayers, GameServiceMode::kFailure);
    Manager().RetrieveScores(false, 0, 1, 10);
    // One request gives two messages, first the failure and then the scores. G:1 is a friend, but
    // with the lookup failed the entry has a null alias and isFriend false.
    EXPECT_EQ("retrieveScoresDidFail The requested operation could not be completed.\n"
              "retrieveScoresDidLoad [{\"category\":\"highscores\",\"date\":1299996400.000000,"
              "\"formattedValue\":\"1,200 points\",\"playerId\":\"G:1\",\"rank\":1,\"value\":1200,"
              "\"alias\":null,\"isFriend\":false}]",
              Answers());
}

TEST_F(GameCenterManagerTest, OnePlayersScoresCarryTheLocalAliasAndFullValues)
{
    SignIn();
    Manager().ReportScore(int64_t(-5), "highscores");
    Answers();
    Manager().RetrieveScoresForPlayerId("G:1000000001");
    // For a single player the alias is written as "playerAlias", where the leaderboard pages above
    // use "alias". A script that reads both has to know both names.
    EXPECT_EQ("retrieveScoresForPlayerIdDidLoad [{\"category\":\"highscores\",\"date\":1300000000.000000,"
              "\"formattedValue\":\"-5\",\"playerId\":\"G:1000000001\",\"rank\":1,\"value\":-5,"
              "\"playerAlias\":\"Local Player\",\"isFriend\":true}]",
              Answers());
    Manager().LoadLeaderboardCategoryTitles();
    // The titles are the keys and the category identifiers are the values.
    EXPECT_EQ("categoriesDidLoad {\"High Scores\":\"highscores\",\"Longest Flight\":\"distance\"}",
              Answers());
    Manager().RetrieveAchievementMetadata();
    EXPECT_EQ(
        "achievementMetadataDidLoad [{\"achievedDescription\":\"Done.\",\"identifier\":\"first_flight\","
        "\"hidden\":false,\"maximumPoints\":10,\"title\":\"First Flight\",\"unachievedDescription\":"
        "\"Take off.\"}]",
        Answers());
}

TEST_F(GameCenterManagerTest, MalformedAnswersGiveTheFailureMessageOnly)
{
    SignIn();
    const struct
    {
        GameServiceOperation operation;
        GameServiceMalformation malformation;
        // The lambdas in the table capture nothing, so they convert to plain function pointers and
        // the manager is passed in when a case runs.
        void (*ask)(GameCenterManager&);
        const char* failure;
    } cases[] = {
        {GameServiceOperation::kLoadPlayers, GameServiceMalformation::kBadUTF8,
         [](GameCenterManager& m) { m.RetrieveFriends(); }, "loadPlayerDataDidFail"},
        {GameServiceOperation::kLoadPlayers, GameServiceMalformation::kHugeText,
         [](GameCenterManager& m) { m.RetrieveFriends(); }, "loadPlayerDataDidFail"},
        {GameServiceOperation::kLoadScores, GameServiceMalformation::kTooManyRecords,
         [](GameCenterManager& m) { m.RetrieveScores(false, 2, 1, 10); }, "retrieveScoresDidFail"},
        {GameServiceOperation::kLoadAchievements, GameServiceMalformation::kNonFiniteNumber,
         [](GameCenterManager& m) { m.LoadAchievements(); }, "loadAchievementsDidFail"},
        {GameServiceOperation::kLoadAchievements, GameServiceMalformation::kNoIdentifier,
         [](GameCenterManager& m) { m.LoadAchievements(); }, "loadAchievementsDidFail"},
        {GameServiceOperation::kLoadAchievementDescriptions, GameServiceMalformation::kNoIdentifier,
         [](GameCenterManager& m) { m.RetrieveAchievementMetadata(); },
         "retrieveAchievementsMetaDataDidFail"},
        {GameServiceOperation::kLoadCategories, GameServiceMalformation::kHugeText,
         [](GameCenterManager& m) { m.LoadLeaderboardCategoryTitles(); }, "loadCategoryTitlesDidFail"},
    };
    for (const auto& c : cases)
    {
        m_Service->SetMode(c.operation, GameServiceMode::kMalformed);
        m_Service->SetMalformation(c.malformation);
        c.ask(Manager());
        // Comparing the whole text shows that the failure is the only message: no part of a
        // malformed answer reaches the scripts next to it.
        EXPECT_EQ(std::string(c.failure) + " " + kGameCenterMalformedAnswer, Answers()) << c.failure;
        // Put back so that the next case has only its own operation answering badly.
        m_Service->SetMode(c.operation, GameServiceMode::kSuccess);
    }
}

TEST_F(GameCenterManagerTest, ServiceScreensPauseReplaceEachOtherAndResumeOnDone)
{
    SignIn();
    LogCapture log;
    Manager().DismissWrappedController();
    EXPECT_FALSE(Manager().HasWrapper());
    EXPECT_TRUE(m_Pauses.empty()) << "dismissing nothing changes nothing";

    Manager().ShowAchievements();
    EXPECT_EQ(std::vector<bool>{true}, m_Pauses);
    ASSERT_NE(nullptr, GetTopModalScreen());
    EXPECT_EQ("achievements", GetTopModalScreen()->GetTitle());

    std::string category = "highscores";
    Manager().ShowLeaderboard(1, &category);
    // The second screen replaces the first without a resume in between; a false in this list would
    // mean the game ran for a moment between the screens.
    EXPECT_EQ((std::vector<bool>{true, true}), m_Pauses) << "still paused";
    ASSERT_NE(nullptr, GetTopModalScreen());
    EXPECT_EQ("leaderboard (time scope 1, category \"highscores\")", GetTopModalScreen()->GetTitle());

    ASSERT_TRUE(PressDoneOnTopModalScreen());
    EXPECT_EQ(2u, m_Pauses.size()) << "done reaches the manager through the run loop";
    // Pressing done only queues the news. This run hands it to the manager, which ends the pause.
    GetMainRunLoop().RunDue();
    EXPECT_EQ((std::vector<bool>{true, true, false}), m_Pauses);
    EXPECT_EQ(nullptr, GetTopModalScreen());
    EXPECT_TRUE(Manager().HasWrapper());
    // The wrapper outlives its screen: 0.4 s after done it is still there, and 0.1 s more reaches
    // the 0.5 s at which it is released.
    AdvanceClock(0.4);
    RunLoopStep();
    EXPECT_TRUE(Manager().HasWrapper());
    AdvanceClock(0.1);
    RunLoopStep();
    EXPECT_FALSE(Manager().HasWrapper()) << "the wrapper goes 0.5 s after done";
    // With no screen left there is nothing to press, so the call reports false.
    EXPECT_FALSE(PressDoneOnTopModalScreen());
}

TEST_F(GameCenterManagerTest, AScreenShownBeforeTheReleaseKeepsItsWrapper)
{
    SignIn();
    Manager().ShowAchievements();
    ASSERT_TRUE(PressDoneOnTopModalScreen());
    GetMainRunLoop().RunDue();
    // Shown inside the 0.5 s wait that the first screen's done has started. When that time is up,
    // the release must not take away the wrapper of the screen now on top.
    Manager().ShowAchievements();
    AdvanceClock(0.5);
    RunLoopStep();
    EXPECT_TRUE(Manager().HasWrapper());
    EXPECT_NE(nullptr, GetTopModalScreen());
}

// The player's stand-in screens draw nothing: the run loop's next run, which
// comes before the next frame's step, closes the screen and ends the pause,
// so no frame is held back. A screen replaced before that run stays unheard.
TEST_F(GameCenterManagerTest, AStandInScreenClosesAtTheRunLoopsNextRun)
{
    SignIn();
    // A setting outside the fixture, so the test turns it off again at its end; left on, it would
    // close the screens of later tests by itself.
    SetModalScreensCloseAtOnce(true);
    Manager().ShowAchievements();
    EXPECT_EQ(std::vector<bool>{true}, m_Pauses);
    ASSERT_NE(nullptr, GetTopModalScreen());
    GetMainRunLoop().RunDue();
    EXPECT_EQ((std::vector<bool>{true, false}), m_Pauses) << "without waiting for any time";
    EXPECT_EQ(nullptr, GetTopModalScreen());

    Manager().ShowAchievements();
    Manager().ShowLeaderboard(2, nullptr);
    GetMainRunLoop().RunDue();
    // The two shows add two pauses and the run adds a single resume. A done from the replaced
    // leaderboard's predecessor would have added a second false.
    EXPECT_EQ((std::vector<bool>{true, false, true, true, false}), m_Pauses) << "one done for the screen on top";
    EXPECT_EQ(nullptr, GetTopModalScreen());
    SetModalScreensCloseAtOnce(false);
}
