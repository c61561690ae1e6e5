// The stand-in's settings file: read and checked, defaults when missing or bad.

#include "Platform/GameService/GameService.h"
#include "Plugins/Json/JsonValue.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Common/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

// The valid text sets values that differ from the defaults, so a skipped member shows. The faulty
// texts hold one fault each, and the reason must match word for word because it is what the log
// tells the user of the file.
TEST(GameServiceSettings, ValuesAreReadAndCheckedAndTheFirstFaultIsNamed)
{
    GameServiceSettings settings;
    std::string reason;
    ASSERT_TRUE(ParseGameServiceSettings(
        R"({"gameService":{"present":false,"signIn":"cancelled","alias":"Zed","slowDelay":0.5,
            "modes":{"reportScore":"slow","loadPlayers":"malformed"},"malformation":"tooManyRecords",
            "fixture":{"categories":[{"identifier":"c","title":"C"}],
                       "players":[{"playerId":"G:9","alias":"Nine","isFriend":true}],
                       "scores":[{"category":"c","playerId":"G:9","value":12,"date":5}]}}})",
        settings, reason))
        << reason;
    EXPECT_FALSE(settings.present);
    EXPECT_EQ(GameServiceSignIn::kCancelled, settings.signIn);
    EXPECT_EQ("Zed", settings.alias);
    EXPECT_EQ(0.5, settings.slowDelay);
    EXPECT_EQ(GameServiceMode::kSlow, settings.ModeOf(GameServiceOperation::kReportScore));
    EXPECT_EQ(GameServiceMode::kMalformed, settings.ModeOf(GameServiceOperation::kLoadPlayers));
    // loadScores is absent from "modes", and an operation that is not listed succeeds.
    EXPECT_EQ(GameServiceMode::kSuccess, settings.ModeOf(GameServiceOperation::kLoadScores));
    EXPECT_EQ(GameServiceMalformation::kTooManyRecords, settings.malformation);
    ASSERT_EQ(1u, settings.fixture.scores.size());
    EXPECT_EQ(12, settings.fixture.scores[0].value);
    EXPECT_EQ("Nine", settings.fixture.players[0].alias);

    // The faults run from the outside in: the text, the section, its settings, then single records
    // of the fixture. The reason for "{" is the JSON reader's own, passed on unchanged.
    const struct
    {
        const char* text;
        const char* reason;
    } bad[] = {
        {"[]", "the file holds no JSON object"},
        {"{", "String/Key expected"},
        {R"({"gameService":1})", "\"gameService\" must be an object"},
        {R"({"gameService":{"signIn":"maybe"}})", "\"signIn\" has no setting \"maybe\""},
        {R"({"gameService":{"slowDelay":-1}})", "\"slowDelay\" must be a number from 0 to 3600"},
        {R"({"gameService":{"modes":{"loadScores":"fast"}}})", "\"loadScores\" has no setting \"fast\""},
        {R"({"gameService":{"fixture":{"scores":[{"value":1.5}]}}})", "\"value\" must be a whole number"},
        {R"({"gameService":{"fixture":{"players":[3]}}})", "the records of \"players\" must be objects"},
    };
    for (const auto& c : bad)
    {
        // Fresh for each text, so a reason left from the case before cannot satisfy the
        // comparison.
        std::string why;
        GameServiceSettings unchanged;
        EXPECT_FALSE(ParseGameServiceSettings(c.text, unchanged, why)) << c.text;
        EXPECT_EQ(c.reason, why) << c.text;
    }
}

// Goes through three states of the same path: no file, a file with a bad member, and a file that
// is not JSON. The return value tells whether the file could be read as JSON, not whether its
// settings are valid.
TEST(GameServiceSettings, TheFileIsReadOnceAndAMissingOrBadOneGivesEveryServiceItsDefaults)
{
    char pattern[] = "/tmp/kestrom-services-settings-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    std::string folder = pattern;
    JsonValue root;
    {
        LogCapture log;
        EXPECT_FALSE(LoadPlatformServices(folder, root));
        GameServiceSettings settings = GameServiceSettingsOf(root);
        EXPECT_TRUE(settings.present);
        EXPECT_FALSE(settings.fixture.categories.empty()) << "the built-in fixture";
        // A missing file is an ordinary case and is not logged.
        EXPECT_EQ(0u, log.Size());
    }
    {
        // The inner scope closes the stream, so the text is on disk before it is loaded. Opening
        // it again further down truncates the file and replaces this text.
        std::ofstream file(folder + "/" + kPlatformServicesFileName);
        file << R"({"gameService":{"present":"yes"}})";
    }
    {
        LogCapture log;
        ASSERT_TRUE(LoadPlatformServices(folder, root));
        GameServiceSettings settings = GameServiceSettingsOf(root);
        // The text parses, so loading succeeds; the wrong type is found when the section is read,
        // and the default, true, is used.
        EXPECT_TRUE(settings.present);
        EXPECT_TRUE(log.Contains("is not valid (\"present\" must be true or false)"));
    }
    {
        std::ofstream file(folder + "/" + kPlatformServicesFileName);
        file << R"({"gameService":)";
    }
    LogCapture log;
    EXPECT_FALSE(LoadPlatformServices(folder, root));
    // root held the bad "present" from the step before. Had the failed load left it there, this
    // call would log a second line.
    GameServiceSettingsOf(root);
    EXPECT_EQ(1u, log.Size()) << "one line for the file, none from the services that read its members";
    DeleteFileOrDirectory(folder);
}
