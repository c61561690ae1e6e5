// Leaderboards and achievements over the game-service stand-in on an
// injected clock: reports wait in the preferences while the player is
// signed out, keeping the best, and go to the service once when it signs
// the player in; guarded achievements report once per manager.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/App/ModalScreen.h"
#include "Platform/App/RunLoop.h"
#include "Platform/GameService/GameService.h"
#include "Plugins/GameCenterManager.h"
#include "Runtime/Scripting/ScriptMessageQueue.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Managed/Game/Host/GameTestHost.h"
#include "Tests/Plugins/GameServiceBridgeTest.h"

namespace
{

class Achievements : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        char pattern[] = "/tmp/kestrom-game-service-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Folder = pattern;
        m_RunLoop.reset(new RunLoop([] { return 0.0; }));
        GameCenterHooks hooks;
        hooks.pausePlayer = [this](bool pause) { m_Pauses.push_back(pause); };
        hooks.scheduleTimer = [this](double delay, std::function<void()> work)
        { m_RunLoop->ScheduleTimer(delay, std::move(work)); };
        SetGameCenterHooks(hooks);
    }

    void TearDown() override
    {
        Call("AchievementChecks", "StopListening");
        StopService();
        SetGameCenterHooks(GameCenterHooks());
        DeleteFileOrDirectory(m_Folder);
        GameTest::TearDown();
    }

    // The stand-in, signed out, whose default leaderboard is the coins board.
    void StartService()
    {
        GameServiceSettings settings;
        settings.fixture.categories = {{"board.coins", "Coins"}, {"board.distance", "Distance"}};
        m_Service.reset(new GameService(settings, m_Folder + "/GameService.json", m_Clock));
        SetGameService(m_Service.get());
        m_PlayerId = settings.playerId;
    }

    void StopService()
    {
        if (GameCenterManager* manager = GameCenterManager::SharedManager())
            manager->JoinReportThreads();
        GameCenterManager::DestroySharedManager();
        SetGameService(nullptr);
        m_Service.reset();
    }

    // The service's answers so far reach the scripts; what they heard.
    std::string Answers()
    {
        for (int round = 0; round < 2; ++round)
        {
            if (GameCenterManager* manager = GameCenterManager::SharedManager())
                manager->JoinReportThreads();
            if (m_Service)
                m_Service->WaitUntilIdle();
            DeliverScriptMessages();
        }
        MonoObject* heard = Call("AchievementChecks", "Heard");
        return MonoStringToCpp(reinterpret_cast<MonoString*>(heard));
    }

    // Each report is answered on a thread of its own: their order is not fixed.
    std::string AnswersInAnyOrder()
    {
        std::istringstream words(Answers());
        std::vector<std::string> sorted{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
        std::sort(sorted.begin(), sorted.end());
        std::string joined;
        for (const std::string& word : sorted)
            joined += word + " ";
        return joined;
    }

    bool SignedIn() { return *static_cast<bool*>(mono_object_unbox(Call("AchievementChecks", "SignedIn"))); }

    // The local player's scores on the coins board, as the service keeps them.
    std::vector<int64_t> CoinScores()
    {
        GameServiceScoreQuery query;
        query.playerIds = {m_PlayerId};
        auto scores = std::make_shared<std::vector<int64_t>>();
        m_Service->LoadScores(query, [scores](const std::vector<GameServiceScore>* list, const GameServiceError&) {
            if (list != nullptr)
                for (const GameServiceScore& score : *list)
                    scores->push_back(score.value);
        });
        m_Service->WaitUntilIdle();
        return *scores;
    }

    std::string m_Folder;
    ManualServiceClock m_Clock;
    std::unique_ptr<GameService> m_Service;
    std::unique_ptr<RunLoop> m_RunLoop;
    std::vector<bool> m_Pauses;
    std::string m_PlayerId;
};

TEST_F(Achievements, SignedOutReportsKeepTheBestAndSignInSendsThemOnce)
{
    StartService();
    Call("AchievementChecks", "Place");
    StepFrame(); // the manager's Start listens for the sign-in
    EXPECT_EQ("", Run("AchievementChecks", "SignedOutReportsKeepTheBest"));
    Call("AchievementChecks", "SignIn");
    EXPECT_EQ("achievement score ", AnswersInAnyOrder());
    EXPECT_TRUE(SignedIn());
    EXPECT_EQ("", Run("AchievementChecks", "KeptReportsAreGone"));
    EXPECT_EQ(std::vector<int64_t>{500}, CoinScores());

    // Signed in, a report goes straight to the service.
    int32_t coins = 700;
    void* arguments[] = {&coins};
    Run("ProgressChecks", "SetCoins", arguments);
    EXPECT_EQ("score ", Answers());
    EXPECT_EQ(std::vector<int64_t>{700}, CoinScores());
    EXPECT_EQ("", Run("AchievementChecks", "KeptReportsAreGone"));
}

TEST_F(Achievements, ShowingTheLeaderboardsSignedOutStartsSignInAndShowsNothing)
{
    StartService();
    Call("AchievementChecks", "Place");
    StepFrame();
    Call("AchievementChecks", "ShowLeaderboards");
    Answers();
    m_RunLoop->RunDue();
    EXPECT_TRUE(SignedIn());
    EXPECT_EQ(nullptr, GetTopModalScreen());
    EXPECT_TRUE(m_Pauses.empty()) << "a screen paused the player";
}

TEST_F(Achievements, AGuardedTriggerReportsOncePerManager)
{
    EXPECT_EQ("", Run("AchievementChecks", "AGuardedTriggerKeepsOnePerManager"));
}

TEST_F(Achievements, AManagerMadeAfterAnotherFindsTheReceiverThereIs)
{
    EXPECT_EQ("", Run("AchievementChecks", "OneReceiverWhateverTheManagers"));
}

} // namespace
