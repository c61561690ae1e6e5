// The 48 plug-in entry points as scripts call them: a script assembly that
// declares each under its name ("__Internal") calls every one; the
// game-service entries are no-ops while the service is unavailable.

#include "Tests/Plugins/GameServiceBridgeTest.h"

#include "Platform/App/ModalScreen.h"
#include "Plugins/GameCenterMultiplayer.h"
#include "Plugins/PluginEntryPoints.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{

// Calls the plug-in entries from managed code and reads the results back as one line of text. The
// same calls are made with no service, with a service on too old a system version, and with a
// usable one, so what a test expects depends on whether it has called StartService and
// SetSystemVersion. Answers then gathers the messages the calls gave rise to.
std::string CallManaged(const char* method)
{
    MonoObject* exception = nullptr;
    MonoObject* result =
        ScriptingTestRuntime::Get().InvokeTestMethod("PluginCalls", method, nullptr, &exception);
    EXPECT_EQ(nullptr, exception);
    return result != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : "";
}

// Fills in only the version and leaves the other hooks at their defaults, so a test that needs
// more hooks cannot set them before calling this.
void SetSystemVersion(const char* version)
{
    GameCenterHooks hooks;
    hooks.systemVersion = version;
    SetGameCenterHooks(hooks);
}

// What AskGameService reports without a usable service; CallEach starts its longer line with the
// same words.
const char kUnavailable[] = "available False, authenticated False, alias null, id null, underage False";

} // namespace

class PluginEntryPointTest : public GameServiceBridgeTest
{
};

TEST_F(PluginEntryPointTest, TheTableHoldsTheFortyEightNamesInOrderEachWithItsOwnFunction)
{
    // Five names are checked at fixed places, 47 being the last of 48, so an entry added, removed
    // or moved ahead of one of them shows up.
    const PluginEntryPoint* table = GetPluginEntryPointTable();
    EXPECT_STREQ("Launch_Faad_Landscape", table[0].name);
    EXPECT_STREQ("LaunchFlurryClips", table[11].name);
    EXPECT_STREQ("_gameCenterIsGameCenterAvailable", table[12].name);
    EXPECT_STREQ("_gameCenterRetrieveAchievementMetadata", table[29].name);
    EXPECT_STREQ("_gameCenterMultiplayerFindAllActivity", table[47].name);
    // Sets drop duplicates, so a name listed twice, or two names sharing one function, makes a
    // size fall short of 48.
    std::set<std::string> names;
    std::set<void*> functions;
    for (size_t i = 0; i < kPluginEntryPointCount; ++i)
    {
        names.insert(table[i].name);
        functions.insert(table[i].function);
    }
    EXPECT_EQ(kPluginEntryPointCount, names.size());
    EXPECT_EQ(kPluginEntryPointCount, functions.size());
}

TEST_F(PluginEntryPointTest, WithoutTheServiceOrBeforeVersion41EveryEntryIsANoOp)
{
    LogCapture log;
    EXPECT_EQ(std::string(kUnavailable) + "; social 0 0; send null null; voip False",
              CallManaged("CallEach"));
    EXPECT_EQ("", Answers());
    EXPECT_EQ(nullptr, GameCenterManager::SharedManager());

    // Now the service exists and only the system version stands in the way, so this covers the
    // second reason for doing nothing.
    StartService(DefaultSettings());
    SetSystemVersion("4.0.2");
    CallManaged("CallEach");
    EXPECT_EQ("", Answers());
    EXPECT_EQ(nullptr, GameCenterManager::SharedManager()) << "no manager is ever made";
    EXPECT_EQ(nullptr, GetTopModalScreen());

    // 4.1 is the lowest version accepted. 10.0 is there because it sorts before 4.1 as text, so
    // the comparison has to be made number by number.
    for (const char* version : {"4.1", "10.0"})
    {
        SetSystemVersion(version);
        EXPECT_EQ("available True, authenticated False, alias null, id null, underage False",
                  CallManaged("AskGameService"))
            << version;
    }
}

TEST_F(PluginEntryPointTest, TheGameServiceEntriesReachTheManagerAndTextsComeBackAsCopies)
{
    StartService(DefaultSettings());
    LogCapture log;
    CallManaged("CallEach");
    // Taken before the questions below, because signing in is answered later and the player's name
    // and identifier are known only then.
    std::string answers = Answers();
    EXPECT_NE(std::string::npos, answers.find("playerDidAuthenticate Local Player"));
    EXPECT_NE(std::string::npos, answers.find("categoriesDidLoad {"));
    EXPECT_EQ(
        "available True, authenticated True, alias \"Local Player\", id \"G:1000000001\", underage False",
        CallManaged("AskGameService"));
    // The multiplayer entries made their bridge; without a match the sends answer "".
    EXPECT_TRUE(log.Contains("GameCenterMultiplayer invite handler setup"));
    EXPECT_NE(nullptr, GameCenterMultiplayer::SharedManager());
}

TEST_F(PluginEntryPointTest, EntryTextsAreCheckedAndANullCategoryIsTheEmptyOne)
{
    StartService(DefaultSettings());
    Manager().AuthenticateLocalPlayer();
    Answers();
    LogCapture log;
    // Strings a script passes reach the entry as UTF-8; one past 4 KiB is refused.
    MonoString* tooLong = CreateMonoString(std::string(4097, 'x').c_str());
    // A value such as the float is passed by address, while the string goes in as the object
    // itself.
    float percent = 10.0f;
    void* arguments[] = {tooLong, &percent};
    ScriptingTestRuntime::Get().InvokeTestMethod("PluginCalls", "ReportAchievement", arguments);
    EXPECT_EQ("", Answers());
    EXPECT_TRUE(log.Contains("a text of more than 4096 bytes was refused"));
    // The text was 4097 bytes, one too many, and the whole report is refused: the manager has not
    // even cached the achievement.
    EXPECT_TRUE(Manager().GetCachedAchievementIdentifiers().empty());

    int score = -7;
    // The null stands for the category string. The entry takes it as an empty text, and the score
    // is still reported.
    void* scoreArguments[] = {&score, nullptr};
    ScriptingTestRuntime::Get().InvokeTestMethod("PluginCalls", "ReportScore", scoreArguments);
    EXPECT_EQ("reportScoreDidFinish ", Answers());
    // The score went to the empty category, not the default leaderboard's.
    Manager().RetrieveScoresForPlayerId("G:1000000001");
    EXPECT_EQ("retrieveScoresForPlayerIdDidLoad []", Answers());
}
