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

// Replaces the native entry points with functions that write each call as text into this list,
// then runs managed test methods and compares both what they return and what was recorded. The
// fixture registers the functions by entry name before each test. The script platform decides
// whether a managed call gets as far as an entry, and TakeCalls() empties the list so that each
// check sees only the calls made since the last one.
std::vector<std::string> s_Calls;

// Null is written without quotes, so a missing text and an empty one stay apart in the record:
// null against "".
std::string Text(const char* text)
{
    return text == nullptr ? "null" : "\"" + std::string(text) + "\"";
}

void Record(const char* name, const std::string& arguments = "")
{
    s_Calls.push_back(std::string(name) + "(" + arguments + ")");
}

// Returns a malloc'd block that passes to the caller of the entry; nothing here frees it. The
// extra byte is for the terminator: the alias below is 4 bytes in UTF-8, so 5 are allocated. The
// text must not be null.
char* Copy(const char* text)
{
    char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
}

// Answers 1 where the editor's answer is False, so a result of True can only have come through
// this entry.
int32_t IsGameCenterAvailable() { Record("_gameCenterIsGameCenterAvailable"); return 1; }
void AuthenticateLocalPlayer() { Record("_gameCenterAuthenticateLocalPlayer"); }
int32_t IsPlayerAuthenticated() { Record("_gameCenterIsPlayerAuthenticated"); return 1; }
// The last letter takes two bytes in UTF-8, which shows whether the text is decoded as UTF-8 on
// its way back to managed code.
char* PlayerAlias() { Record("_gameCenterPlayerAlias"); return Copy("Zo\xC3\xAB"); }
// Null on purpose: the player has to report "id null", while the editor's answer for the same
// question is an empty text.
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
    // std::to_string has no overload for uint8_t, so the flag is promoted to int and recorded as 1
    // or 0, not as a character.
    Record("_gameCenterRetrieveScores", std::to_string(friendsOnly) + ", " + std::to_string(scope) + ", " +
                                            std::to_string(start) + ", " + std::to_string(length));
}
void RetrieveScoresForPlayerId(const char* playerId) { Record("_gameCenterRetrieveScoresForPlayerId", Text(playerId)); }
void ReportAchievement(const char* identifier, float percent)
{
    char number[32];
    // %g drops trailing zeros, so 150.0f is recorded as 150. SetVolume below uses std::to_string,
    // which always writes six decimals, so 0.5 appears there as 0.500000. The expected texts
    // depend on this difference.
    std::snprintf(number, sizeof(number), "%g", percent);
    Record("_gameCenterReportAchievement", Text(identifier) + ", " + number);
}
void GetAchievements() { Record("_gameCenterGetAchievements"); }
void ResetAchievements() { Record("_gameCenterResetAchievements"); }
void ShowAchievements() { Record("_gameCenterShowAchievements"); }
void RetrieveAchievementMetadata() { Record("_gameCenterRetrieveAchievementMetadata"); }

// Multiplayer: the entries whose arguments the twins shape.
char* SendMessageToPeers(const char* players, const char* object, const char* method, const char* parameter,
                         uint8_t reliably)
{
    // The players arrive as one text, already joined by the managed side: a list of A and B is
    // recorded as "A,B".
    Record("_gameCenterMultiplayerSendMessageToPeers", Text(players) + ", " + Text(object) + ", " + Text(method) +
                                                          ", " + Text(parameter) + ", " + std::to_string(reliably));
    return Copy("");
}
char* SendMessageToAllPeers(const char* object, const char* method, const char* parameter, uint8_t reliably)
{
    Record("_gameCenterMultiplayerSendMessageToAllPeers",
           Text(object) + ", " + Text(method) + ", " + Text(parameter) + ", " + std::to_string(reliably));
    // Not empty, unlike the answer of SendMessageToPeers, so a test can tell that the entry's own
    // text was handed back and not the editor's empty one.
    return Copy("The match is not connected.");
}
// Group and attributes are unsigned, so a value with all 32 bits set is recorded as 4294967295 and
// not as -1.
void ShowMatchmakerWithFilters(int32_t minPlayers, int32_t maxPlayers, uint32_t group, uint32_t attributes)
{
    Record("_gameCenterMultiplayerShowMatchmakerWithFilters", std::to_string(minPlayers) + ", " +
                                                                  std::to_string(maxPlayers) + ", " +
                                                                  std::to_string(group) + ", " + std::to_string(attributes));
}
void SetVolume(const char* channel, float volume)
{
    Record("_gameCenterMultiplayerSetVolume", Text(channel) + ", " + std::to_string(volume));
}
int32_t IsVOIPAllowed() { Record("_gameCenterMultiplayerIsVOIPAllowed"); return 1; }

template <class Function>
void Register(const char* name, Function* function)
{
    // The cast drops the function's type, so the compiler cannot compare it with the managed
    // import. Parameter widths and return type have to be kept in step by hand.
    mono_dl_register_symbol(name, reinterpret_cast<void*>(function));
}

// A misspelt name still compiles, since the names are plain strings. Each one has to equal the
// entry name that the managed import asks for, and the recording function writes that same name
// again.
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
    Register("_gameCenterMultiplayerSendMessageToPeers", &SendMessageToPeers);
    Register("_gameCenterMultiplayerSendMessageToAllPeers", &SendMessageToAllPeers);
    Register("_gameCenterMultiplayerShowMatchmakerWithFilters", &ShowMatchmakerWithFilters);
    Register("_gameCenterMultiplayerSetVolume", &SetVolume);
    Register("_gameCenterMultiplayerIsVOIPAllowed", &IsVOIPAllowed);
}

// The cast is valid only for a method that returns a string or null. Null becomes an empty string,
// so a comparison with expected text fails instead of crashing.
std::string MultiplayerTwins(const char* method)
{
    MonoObject* result = ScriptingTestRuntime::Get().InvokeTestMethod("MultiplayerTwins", method, nullptr);
    return result != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : std::string();
}

std::string Twins(const char* method)
{
    MonoObject* result = ScriptingTestRuntime::Get().InvokeTestMethod("GameCenterTwins", method, nullptr);
    return result != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : std::string();
}

// Ends every call with a line break, so two calls give "a()\nb()\n" and none gives "". Because the
// list is cleared, a second call straight away gives "".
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
        // Checked first because the test methods live in this image. A fatal failure in SetUp
        // makes the framework skip the test body.
        ASSERT_NE(ScriptingTestRuntime::Get().TestScriptsImage(), nullptr);
        RegisterRecordingEntries();
        s_Calls.clear();
    }
    // The platform is shared by all tests in the process. The player test below does not set it
    // and counts on finding the player here after an editor test.
    void TearDown() override { SetScriptPlatform(kScriptPlatformPlayer); }
};

TEST_F(GameCenterBindingTest, InTheEditorNothingIsCalledAndTheEditorsAnswersCome)
{
    SetScriptPlatform(0);
    // The recording entries would have answered True and an alias, so these values can only come
    // from the managed side.
    EXPECT_EQ(Twins("Ask"), "available False, authenticated False, alias \"\", id \"\", underage False");
    Twins("SendEach");
    EXPECT_EQ(TakeCalls(), "");
}

TEST_F(GameCenterBindingTest, OnThePlayerEachTwinCallsItsEntryWithItsArgumentsUnchanged)
{
    // Shows each kind of answer crossing back: 1 as True, 0 as False, a UTF-8 text intact, and a
    // null pointer as null and not as an empty string.
    EXPECT_EQ(Twins("Ask"), "available True, authenticated True, alias \"Zo\xC3\xAB\", id null, underage False");
    EXPECT_EQ(TakeCalls(), "_gameCenterIsGameCenterAvailable()\n_gameCenterIsPlayerAuthenticated()\n"
                           "_gameCenterPlayerAlias()\n_gameCenterPlayerIdentifier()\n_gameCenterIsUnderage()\n");
    Twins("SendEach");
    // The values are picked to show that nothing is adjusted on the way: a negative score, a null
    // category, percentages of 150 and -1 that are not clamped, and a true flag that arrives as 1.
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

TEST_F(GameCenterBindingTest, TheMultiplayerTwinsJoinThePlayersAndAnswerTheEmptyTextInTheEditor)
{
    SetScriptPlatform(0);
    // Four quoted answers for four sends, three to chosen players and one to all. The last is
    // empty here, though its entry would have answered with a sentence.
    EXPECT_EQ(MultiplayerTwins("SendEach"), "\"\" \"\" \"\" \"\", voip False");
    EXPECT_EQ(TakeCalls(), "") << "in the editor both sends answer what a send that went out answers";
    SetScriptPlatform(kScriptPlatformPlayer);

    // The first three sends return the entry's empty text, so only the fourth answer and the voice
    // flag differ from the editor's line.
    EXPECT_EQ(MultiplayerTwins("SendEach"), "\"\" \"\" \"\" \"The match is not connected.\", voip True") << "player";
    // Two players are joined with a comma, one has no comma, and an empty list becomes an empty
    // text, not null. The null object in the third send goes through as null.
    EXPECT_EQ(TakeCalls(), "_gameCenterMultiplayerSendMessageToPeers(\"A,B\", \"Board\", \"move\", \"x\", 1)\n"
                           "_gameCenterMultiplayerSendMessageToPeers(\"A\", \"Board\", \"move\", \"x\", 0)\n"
                           "_gameCenterMultiplayerSendMessageToPeers(\"\", null, \"m\", \"p\", 1)\n"
                           "_gameCenterMultiplayerSendMessageToAllPeers(\"Board\", \"move\", \"y\", 0)\n"
                           "_gameCenterMultiplayerShowMatchmakerWithFilters(2, 4, 1, 4294967295)\n"
                           "_gameCenterMultiplayerSetVolume(\"team\", 0.500000)\n"
                           "_gameCenterMultiplayerIsVOIPAllowed()\n");
    // The managed method hands back the name of the exception. A null list is thus treated
    // differently from an empty one, which did reach the entry above.
    EXPECT_EQ(MultiplayerTwins("SendToNoPlayers"), "ArgumentNullException");
    EXPECT_EQ(TakeCalls(), "") << "a null list stops before the entry";
}

} // namespace
