// GameCenterBinding's twins over a recording double of the program's entry
// points: in the editor they call nothing and give the editor's answers; on
// the player every argument reaches the entry of the same name unchanged.
// A program of its own: the runtime binds each import once, to the double.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Export/ApplicationBindings.h"
#include "Runtime/Mono/MonoRuntimeAdditions.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

std::vector<std::string> s_Calls;

std::string Text(const char* text)
{
    return text == nullptr ? "null" : "\"" + std::string(text) + "\"";
}

void Record(const char* name, const std::string& arguments = "")
{
    s_Calls.push_back(std::string(name) + "(" + arguments + ")");
}

char* Copy(const char* text)
{
    char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
}

int32_t IsGameCenterAvailable() { Record("_gameCenterIsGameCenterAvailable"); return 1; }
void AuthenticateLocalPlayer() { Record("_gameCenterAuthenticateLocalPlayer"); }
int32_t IsPlayerAuthenticated() { Record("_gameCenterIsPlayerAuthenticated"); return 1; }
char* PlayerAlias() { Record("_gameCenterPlayerAlias"); return Copy("Zo\xC3\xAB"); }
char* PlayerIdentifier() { Record("_gameCenterPlayerIdentifier"); return nullptr; }
int32_t IsUnderage() { Record("_gameCenterIsUnderage"); return 0; }
void RetrieveFriends() { Record("_gameCenterRetrieveFriends"); }
void LoadLeaderboardCategoryTitles() { Record("_gameCenterLoadLeaderboardCategoryTitles"); }
void ReportScore(int32_t score, const char* category)
{
    Record("_gameCenterReportScore", std::to_string(score) + ", " + Text(category));
}
void ShowLeaderboardWithTimeScope(int32_t scope) { Record("_gameCenterShowLeaderboardWithTimeScope", std::to_string(scope)); }
void ShowLeaderboardWithTimeScopeAndCategoryId(int32_t scope, const char* category)
{
    Record("_gameCenterShowLeaderboardWithTimeScopeAndCategoryId", std::to_string(scope) + ", " + Text(category));
}
void RetrieveScores(uint8_t friendsOnly, int32_t scope, int32_t start, int32_t length)
{
    Record("_gameCenterRetrieveScores", std::to_string(friendsOnly) + ", " + std::to_string(scope) + ", " +
                                            std::to_string(start) + ", " + std::to_string(length));
}
void RetrieveScoresForPlayerId(const char* playerId) { Record("_gameCenterRetrieveScoresForPlayerId", Text(playerId)); }
void ReportAchievement(const char* identifier, float percent)
{
    char number[32];
    std::snprintf(number, sizeof(number), "%g", percent);
    Record("_gameCenterReportAchievement", Text(identifier) + ", " + number);
}
void GetAchievements() { Record("_gameCenterGetAchievements"); }
void ResetAchievements() { Record("_gameCenterResetAchievements"); }
void ShowAchievements() { Record("_gameCenterShowAchievements"); }
void RetrieveAchievementMetadata() { Record("_gameCenterRetrieveAchievementMetadata"); }

template <class Function>
void Register(const char* name, Function* function)
{
    mono_dl_register_symbol(name, reinterpret_cast<void*>(function));
}

void RegisterRecordingEntries()
{
    Register("_gameCenterIsGameCenterAvailable", &IsGameCenterAvailable);
    Register("_gameCenterAuthenticateLocalPlayer", &AuthenticateLocalPlayer);
    Register("_gameCenterIsPlayerAuthenticated", &IsPlayerAuthenticated);
    Register("_gameCenterPlayerAlias", &PlayerAlias);
    Register("_gameCenterPlayerIdentifier", &PlayerIdentifier);
    Register("_gameCenterIsUnderage", &IsUnderage);
    Register("_gameCenterRetrieveFriends", &RetrieveFriends);
    Register("_gameCenterLoadLeaderboardCategoryTitles", &LoadLeaderboardCategoryTitles);
    Register("_gameCenterReportScore", &ReportScore);
    Register("_gameCenterShowLeaderboardWithTimeScope", &ShowLeaderboardWithTimeScope);
    Register("_gameCenterShowLeaderboardWithTimeScopeAndCategoryId", &ShowLeaderboardWithTimeScopeAndCategoryId);
    Register("_gameCenterRetrieveScores", &RetrieveScores);
    Register("_gameCenterRetrieveScoresForPlayerId", &RetrieveScoresForPlayerId);
    Register("_gameCenterReportAchievement", &ReportAchievement);
    Register("_gameCenterGetAchievements", &GetAchievements);
    Register("_gameCenterResetAchievements", &ResetAchievements);
    Register("_gameCenterShowAchievements", &ShowAchievements);
    Register("_gameCenterRetrieveAchievementMetadata", &RetrieveAchievementMetadata);
}

std::string Twins(const char* method)
{
    MonoObject* result = ScriptingTestRuntime::Get().InvokeTestMethod("GameCenterTwins", method, nullptr);
    return result != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : std::string();
}

std::string TakeCalls()
{
    std::string calls;
    for (const std::string& call : s_Calls)
        calls += call + "\n";
    s_Calls.clear();
    return calls;
}

class GameCenterBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(ScriptingTestRuntime::Get().TestScriptsImage(), nullptr);
        RegisterRecordingEntries();
        s_Calls.clear();
    }
    void TearDown() override { SetScriptPlatform(kScriptPlatformPlayer); }
};

TEST_F(GameCenterBindingTest, InTheEditorNothingIsCalledAndTheEditorsAnswersCome)
{
    SetScriptPlatform(0);
    EXPECT_EQ(Twins("Ask"), "available False, authenticated False, alias \"\", id \"\", underage False");
    Twins("SendEach");
    EXPECT_EQ(TakeCalls(), "");
}

TEST_F(GameCenterBindingTest, OnThePlayerEachTwinCallsItsEntryWithItsArgumentsUnchanged)
{
    EXPECT_EQ(Twins("Ask"), "available True, authenticated True, alias \"Zo\xC3\xAB\", id null, underage False");
    EXPECT_EQ(TakeCalls(), "_gameCenterIsGameCenterAvailable()\n_gameCenterIsPlayerAuthenticated()\n"
                           "_gameCenterPlayerAlias()\n_gameCenterPlayerIdentifier()\n_gameCenterIsUnderage()\n");
    Twins("SendEach");
    EXPECT_EQ(TakeCalls(), "_gameCenterAuthenticateLocalPlayer()\n"
                           "_gameCenterRetrieveFriends()\n"
                           "_gameCenterLoadLeaderboardCategoryTitles()\n"
                           "_gameCenterReportScore(-5, null)\n"
                           "_gameCenterShowLeaderboardWithTimeScope(2)\n"
                           "_gameCenterShowLeaderboardWithTimeScopeAndCategoryId(1, \"caf\xC3\xA9\")\n"
                           "_gameCenterRetrieveScores(1, 0, 1, 25)\n"
                           "_gameCenterRetrieveScoresForPlayerId(\"G:\xC3\xA9\")\n"
                           "_gameCenterReportAchievement(\"over\", 150)\n"
                           "_gameCenterReportAchievement(\"under\", -1)\n"
                           "_gameCenterGetAchievements()\n"
                           "_gameCenterResetAchievements()\n"
                           "_gameCenterShowAchievements()\n"
                           "_gameCenterRetrieveAchievementMetadata()\n");
}

} // namespace
