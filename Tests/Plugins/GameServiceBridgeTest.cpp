/*
 * Builds a game service with fixed records for each test and collects the answers that scripts
 * receive from it. SetUp registers the native entries, installs the hooks and adds the recording
 * script; StartService then creates the service and makes it the current one. Answers run from the
 * service through the script queue to the recorder, and Answers() waits, delivers and takes them.
 * The service and the run loops read separate clocks, which AdvanceClock moves together.
 */
#include "Tests/Plugins/GameServiceBridgeTest.h"

#include "Plugins/GameCenterMultiplayer.h"
#include "Plugins/PluginEntryPoints.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoRuntimeAdditions.h"
#include "Runtime/Scripting/ScriptMessageQueue.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

#include <gtest/gtest.h>

#include <cstdlib>

void GameServiceBridgeTest::SetUp()
{
    ScriptComponentTest::SetUp();
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/kestrom-gameservice-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    m_Folder = pattern;

    const PluginEntryPoint* table = GetPluginEntryPointTable();
    // Scripts find native functions by name, so the symbols are registered before any test calls
    // one.
    for (size_t i = 0; i < kPluginEntryPointCount; ++i)
        mono_dl_register_symbol(table[i].name, table[i].function);

    m_RunLoop.reset(new RunLoop([this] { return m_RunLoopTime; }));
    GameCenterHooks hooks;
    hooks.pausePlayer = [this](bool pause) { m_Pauses.push_back(pause); };
    hooks.scheduleTimer = [this](double delay, std::function<void()> work)
    { m_RunLoop->ScheduleTimer(delay, std::move(work)); };
    hooks.systemVersion = "4.3";
    SetGameCenterHooks(hooks);
    // The screens hand "done" to the main run loop; it runs on the test's clock.
    GetMainRunLoop().SetClock([this] { return m_RunLoopTime; });

    GameObject* receiver = MakeGameObject("GameCenterManager");
    std::string error;
    ASSERT_NE(nullptr,
              AddComponent(*receiver, ClassID(MonoBehaviour), MakeScript("GameCenterRecorder"), &error))
        << error;
    // Empties the queue and the recorder, so a test's first Answers() holds nothing from the
    // setup.
    DeliverScriptMessages();
    Answers();
}

void GameServiceBridgeTest::TearDown()
{
    // The order matters: the service and managers go while their hooks still work, then due work
    // runs on the test's clock, and the clock that captures this fixture is replaced before the
    // fixture dies.
    StopService();
    SetGameCenterHooks(GameCenterHooks());
    GetMainRunLoop().RunDue();
    GetMainRunLoop().SetClock(&RunLoopSystemClock);
    DeleteFileOrDirectory(m_Folder);
    ScriptComponentTest::TearDown();
}

GameServiceSettings GameServiceBridgeTest::DefaultSettings() const
{
    GameServiceSettings settings;
    GameServiceFixture& fixture = settings.fixture;
    fixture.categories = {{"highscores", "High Scores"}, {"distance", "Longest Flight"}};
    fixture.descriptions = {{std::string("first_flight"), std::string("First Flight"), std::string("Done."),
                             std::string("Take off."), 10, false}};
    fixture.players = {{std::string("G:1"), std::string("Ada"), true},
                       {std::string("G:2"), std::string("Brook"), false},
                       {std::string("G:3"), std::string("Cyd"), true}};
    const double now = 1300000000.0;
    // The ages count back from the start of m_Clock: an hour, a minute, 3 days and 30 days. A
    // one-day window thus holds G:1's high scores, a week adds G:2's, and a longer one is needed
    // for G:3's. 5000000000 needs more than 32 bits.
    fixture.scores = {
        {std::string("highscores"), std::string("G:1"), std::string("1,200 points"), 1200, 0, now - 3600},
        {std::string("highscores"), std::string("G:1"), std::nullopt, 800, 0, now - 60},
        {std::string("highscores"), std::string("G:2"), std::nullopt, 5000000000LL, 0, now - 3 * 86400.0},
        {std::string("highscores"), std::string("G:3"), std::nullopt, 450, 0, now - 30 * 86400.0},
        {std::string("distance"), std::string("G:3"), std::nullopt, 99999, 0, now},
    };
    return settings;
}

void GameServiceBridgeTest::StartService(const GameServiceSettings& settings)
{
    StopService();
    m_Service.reset(new GameService(settings, m_Folder + "/GameService.json", m_Clock));
    SetGameService(m_Service.get());
}

void GameServiceBridgeTest::StopService()
{
    // Report threads are joined before their manager is destroyed, and the global pointer is
    // cleared before the service it points to is freed.
    if (GameCenterManager* manager = GameCenterManager::SharedManager())
        manager->JoinReportThreads();
    GameCenterMultiplayer::DestroySharedManager();
    GameCenterManager::DestroySharedManager();
    SetGameService(nullptr);
    m_Service.reset();
}

GameCenterManager& GameServiceBridgeTest::Manager()
{
    GameCenterManager* manager = GameCenterManager::SharedManager();
    EXPECT_NE(nullptr, manager);
    return *manager;
}

std::string GameServiceBridgeTest::Answers()
{
    if (m_Service)
    {
        // Reports are joined first, since a running report thread could still hand work to a
        // service that already looked idle.
        if (GameCenterManager* manager = GameCenterManager::SharedManager())
            manager->JoinReportThreads();
        m_Service->WaitUntilIdle();
    }
    DeliverScriptMessages();
    MonoObject* answers = ScriptingTestRuntime::Get().InvokeTestMethod("GameCenterAnswers", "Take", nullptr);
    return MonoStringToCpp(reinterpret_cast<MonoString*>(answers));
}

void GameServiceBridgeTest::AdvanceClock(double seconds)
{
    m_Clock.now = m_Clock.now.load() + seconds;
    m_RunLoopTime += seconds;
    if (m_Service)
        m_Service->ClockChanged();
}
