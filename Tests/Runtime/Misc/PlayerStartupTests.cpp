// Start-up and shutdown of the player on data folders the data tool built.

#include "Tests/Runtime/Misc/PlayerTestSupport.h"

#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Utilities/File.h"

namespace
{

// Standard output of the call, with the console unmuted meanwhile.
template <class Call>
std::string PrintedBy(Call call)
{
    // The earlier mute state is kept and put back, so a call made while the console was already
    // unmuted leaves it unmuted.
    bool muted = IsConsoleMuted();
    SetConsoleMuted(false);
    testing::internal::CaptureStdout();
    call();
    std::string printed = testing::internal::GetCapturedStdout();
    SetConsoleMuted(muted);
    return printed;
}

// The fresh user-defaults folder serves as a data folder without "mainData". The null persistent
// manager shows that start-up gives up before making one.
TEST_F(PlayerTest, WithoutMainDataStartUpPrintsWhyAndMakesNoPersistentManager)
{
    // Starts as true so that the false expected below can only come from the call.
    bool started = true;
    std::string printed =
        PrintedBy([&] { started = PlayerInitEngineNoGraphics(m_UserDefaultsFolder, m_UserDefaultsFolder); });

    EXPECT_FALSE(started);
    EXPECT_EQ("No mainData file was found, quitting player!\n", printed);
    EXPECT_EQ(nullptr, GetPersistentManagerPtr());
}

TEST_F(PlayerTest, ASettingsManagerOfAnotherClassFailsTheFirstStage)
{
    std::string dataFolder = PlayerFixtureFolder("WrongInputManager");
    bool started = true;
    std::string printed = PrintedBy([&] { started = PlayerInitEngineNoGraphics(dataFolder, dataFolder); });

    EXPECT_FALSE(started);
    // An exact match, so it also proves that the first stage printed nothing else.
    EXPECT_EQ("PlayerInitEngineNoGraphics settings: Could not preload global game manager #1\n", printed);
    // The refused manager is not left in its slot, where the input manager's readers would cast it.
    EXPECT_EQ(nullptr, GetManagerContext().m_Managers[ManagerContext::kInputManager]);
}

TEST_F(PlayerTest, ASoundMainDataFillsEveryGlobalSlotAndRaisesTheIDCounters)
{
    ASSERT_TRUE(StartPlayer());

    ManagerContext& context = GetManagerContext();
    for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
    {
        SCOPED_TRACE(GetManagerContextClassName(index));
        // Fatal on purpose, because the next line reads through the pointer.
        ASSERT_NE(nullptr, context.m_Managers[index]);
        // Accepts a class derived from the slot's class as well as the class itself.
        EXPECT_TRUE(context.m_Managers[index]->IsDerivedFrom(context.m_ManagerClassIDs[index]));
    }
    EXPECT_EQ("Kestrom Tests", GetPlayerSettings().companyName);
    EXPECT_EQ(2, GetBuildSettings().GetLevelCount());
    EXPECT_EQ("Game", GetBuildSettings().GetLevelName(1));
    // The stored mobile default, with no preference stored.
    EXPECT_EQ(1, GetQualitySettings().GetCurrentIndex());

    // Run-time objects take negative IDs and objects in files positive ones, so each direction has
    // its own bound: at most -10002 here and at least 10002 below. The path below is one no test
    // file uses, so its ID has to be newly given out.
    GameObject* madeNow = CreateGameObject("Late", nullptr);
    EXPECT_LE(madeNow->GetInstanceID(), -10002);
    EXPECT_GE(GetPersistentManager().GetInstanceIDFromPathAndFileID("never-seen.assets", 1), 10002);
    DestroyObjectHighLevel(madeNow);
}

TEST_F(PlayerTest, AGlobalManagerOfAnotherClassFailsTheSecondStage)
{
    std::string dataFolder = PlayerFixtureFolder("WrongGlobalManager");
    // The first stage must succeed on this fixture, since the wrong manager is noticed only when
    // the second stage loads the remaining slots.
    ASSERT_TRUE(PlayerInitEngineNoGraphics(dataFolder, dataFolder));
    bool started = true;
    std::string printed = PrintedBy([&] { started = PlayerInitEngineGraphics(); });

    // The fixture's slot 4 holds a second TagManager: refused as a copy, and
    // the slot is left without its manager.
    EXPECT_FALSE(started);
    // Position 0 means the refused copy is reported before anything else. The second message is
    // only searched for, so other text may stand between the two.
    EXPECT_EQ(0u, printed.find("A file stores more than one TagManager")) << printed;
    EXPECT_NE(std::string::npos, printed.find("PlayerInitEngineGraphics: Could not load global game manager #4\n\n"))
        << printed;
}

TEST_F(PlayerTest, ManagerContextProblemsAreReportedAndTheFirstManagerServes)
{
    ASSERT_TRUE(StartPlayer());
    // Fetched while the slot is still filled, because after the validation below it reads null.
    Object* buildSettings = GetManagerPtrFromContext(ManagerContext::kBuildSettings);
    Object* notAManager = CreateGameObject("Not a manager", nullptr);
    Object* secondBuildSettings = CreateGameManager(ClassID(BuildSettings));
    // Together with the second BuildSettings above, this gives the validation one missing manager
    // and one doubled manager to report.
    DestroySingleObject(GetManagerPtrFromContext(ManagerContext::kTagManager));

    // Each problem adds its own leading space, which is why the expected text begins with one.
    EXPECT_EQ(" Missing TagManager Too many instances of BuildSettings", ValidateGlobalManagers());
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kBuildSettings));

    // The list names a plain game object, which is what brings up the "manager == NULL" report.
    // The doubled BuildSettings is reported by the same call.
    ResetManagerContextFromLoaded({notAManager->GetInstanceID()});
    EXPECT_TRUE(m_Log.Contains("manager == NULL"));
    EXPECT_TRUE(m_Log.Contains("Multiple managers are loaded of type: BuildSettings"));
    Object* chosen = GetManagerPtrFromContext(ManagerContext::kBuildSettings);
    // Either instance is accepted, so the test does not depend on the order in which the loaded
    // managers are found.
    EXPECT_TRUE(chosen == buildSettings || chosen == secondBuildSettings);
    // A missing manager is made again.
    ASSERT_NE(nullptr, GetManagerPtrFromContext(ManagerContext::kTagManager));
    // Not persistent tells a manager made in memory from one loaded out of a file.
    EXPECT_FALSE(GetManagerPtrFromContext(ManagerContext::kTagManager)->IsPersistent());
    DestroySingleObject(secondBuildSettings);
    DestroyObjectHighLevel(notAManager);
}

TEST_F(PlayerTest, AMissingNotificationManagerIsCreatedWithItsClassName)
{
    // Start-up must still succeed with this manager absent from the fixture, so the object in the
    // slot below was made by default.
    ASSERT_TRUE(StartPlayer("NoNotificationManager"));

    Object* notifications = GetManagerPtrFromContext(ManagerContext::kNotificationManager);
    ASSERT_NE(nullptr, notifications);
    EXPECT_STREQ("NotificationManager", notifications->GetName());
    EXPECT_FALSE(notifications->IsPersistent());
}

TEST_F(PlayerTest, EveryMessageIsListedAtLoadAndNumberedOnlyByStartUp)
{
    // Without this check an empty list would let the loop below pass without testing a single
    // message.
    ASSERT_FALSE(GetRegisteredMessages().empty());
    for (const MessageIdentifier* message : GetRegisteredMessages())
        EXPECT_EQ(-1, message->messageID) << message->messageName;
    EXPECT_EQ(131072u, Object::GetInstanceIDMapBucketCount());
    // Holds only because no player has been started in this process yet.
    EXPECT_EQ(0u, Object::GetLiveObjectCount());

    ASSERT_TRUE(StartPlayer());

    // These are the two messages LevelListener registers handlers for, and -1 was the value before
    // start-up.
    EXPECT_GE(kOnLevelWasLoaded.messageID, 0);
    EXPECT_GE(kOnApplicationQuit.messageID, 0);
}

TEST_F(PlayerTest, ASecondGraphicsStartDoesNothing)
{
    ASSERT_TRUE(StartPlayer());
    JobScheduler* scheduler = GetJobScheduler();

    // StartPlayer has already brought the graphics stage up. The same scheduler pointer and a
    // class initializer count still at 1 show that the repeated call rebuilt nothing.
    InitializeEngineGraphics();
    EXPECT_EQ(scheduler, GetJobScheduler());
    EXPECT_EQ(1, LevelListener::s_InitializeCount);
}

TEST_F(PlayerTest, TheFirstLevelWakesMainDataObjectsAndKeepsTheGlobalManagers)
{
    StartPlayerWithFirstLevel();
    Object* settings = GetManagerPtrFromContext(ManagerContext::kPlayerSettings);

    GameObject* main = FindGameObject("Main");
    ASSERT_NE(nullptr, main);
    EXPECT_TRUE(main->IsActive());
    // The object came from a data file, yet once its level is loaded it counts as an ordinary
    // scene object and no longer as a persistent one.
    EXPECT_FALSE(main->IsPersistent());
    EXPECT_EQ(0, GetLoadedLevel());
    EXPECT_EQ(settings, GetManagerPtrFromContext(ManagerContext::kPlayerSettings));
    EXPECT_FALSE(IsLoadingLevel());
}

// The name becomes the suffix of the generated test name, so it may hold only letters, digits and
// underscores and must differ between cases.
struct QuitCase
{
    const char* name;
    bool forceQuit;
    bool expectCleanedUp;
};

class PlayerQuitTest : public PlayerTest, public testing::WithParamInterface<QuitCase>
{
};

// PlayerCleanup sends the quit message, and the listener answers by clearing the quit request on
// the input manager. Unforced, the cleanup then returns false and the player keeps running.
// Forced, it goes through in spite of the listener.
TEST_P(PlayerQuitTest, AScriptCancellingQuitStopsOnlyAnUnforcedCleanup)
{
    StartPlayerWithFirstLevel();
    LevelListener* listener = nullptr;
    MakeListeningGameObject("Quitter", &listener);
    listener->cancelQuit = true;

    bool cleanedUp = PlayerCleanup(true, GetParam().forceQuit);
    // Tells TearDown whether the engine is gone. After a cancelled quit this stays false, and
    // TearDown then runs the forced cleanup.
    m_CleanedUp = cleanedUp;

    EXPECT_EQ(GetParam().expectCleanedUp, cleanedUp);
    // The listener may be read only in this branch, since a completed cleanup has destroyed it
    // along with every other object.
    if (!cleanedUp)
    {
        EXPECT_EQ(1, listener->quitMessages);
        EXPECT_TRUE(listener->quitRequestedOnInput);
        EXPECT_EQ(kPlayerRunning, GetPlayerPause());
        EXPECT_NE(nullptr, GetPersistentManagerPtr());
    }
    else
    {
        EXPECT_EQ(nullptr, GetPersistentManagerPtr());
        EXPECT_EQ(0u, Object::GetLiveObjectCount());
    }
}

INSTANTIATE_TEST_SUITE_P(Quit, PlayerQuitTest,
                         testing::Values(QuitCase{"Unforced", false, false}, QuitCase{"Forced", true, true}),
                         [](const testing::TestParamInfo<QuitCase>& info) { return info.param.name; });

TEST_F(PlayerTest, CleanupWritesThePreferencesFile)
{
    StartPlayerWithFirstLevel();
    PlayerPrefs::SetInt("score", 42);

    ASSERT_TRUE(PlayerCleanup(true, true));
    // Keeps TearDown from cleaning up a second time.
    m_CleanedUp = true;

    // Has to be checked inside the test, because TearDown deletes the folder. Only the file's
    // existence is tested, not the stored score.
    EXPECT_TRUE(IsFileCreated(m_UserDefaultsFolder + "/UserDefaults.txt"));
}

// A leak check over the whole life of the player: an object still alive after loading, three
// frames and a forced cleanup makes the count differ from zero.
TEST_F(PlayerTest, StartFirstLevelThreeFramesAndCleanupLeaveNoObject)
{
    StartPlayerWithFirstLevel();
    for (int frame = 0; frame < 3; ++frame)
        PlayerLoop();

    ASSERT_TRUE(PlayerCleanup(true, true));
    m_CleanedUp = true;
    EXPECT_EQ(0u, Object::GetLiveObjectCount());
}

} // namespace
