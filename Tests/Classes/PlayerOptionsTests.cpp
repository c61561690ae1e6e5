/*
 * Checks the player's command line parser with accepted and refused argument lists, then the
 * start-up code that sets the runtime switches, fills the plugin entry point table and maps the
 * orientation setting. The parser tests go through Parse, which builds an argument vector the way
 * main would receive it.
 */
#include "Classes/PlayerOptions.h"

#include "Classes/PlayerEntryPoints.h"
#include "Classes/RegisterAotModules.h"
#include "Runtime/Mono/MonoRuntimeAdditions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

bool Parse(std::vector<const char*> arguments, PlayerOptions& options, std::string& error)
{
    // The parser takes its first argument as the program's name: a bare word such as "level1" is
    // refused in a later place but not here.
    arguments.insert(arguments.begin(), "kestrom-player");
    return ParsePlayerOptions(static_cast<int>(arguments.size()), arguments.data(), options, error);
}

} // namespace

TEST(PlayerOptions, EveryOptionIsRead)
{
    PlayerOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--bundle", "/b", "--frames", "5", "--screenshot", "s.png", "--headless", "--input", "in.jsonl",
                       "--user-defaults", "/d", "--loading-script-limit", "3"},
                      options, error))
        << error;
    EXPECT_EQ("/b", options.bundle);
    EXPECT_EQ(5, options.frames);
    EXPECT_EQ("s.png", options.screenshot);
    EXPECT_TRUE(options.headless);
    EXPECT_EQ("in.jsonl", options.input);
    EXPECT_EQ("/d", options.userDefaults);
    EXPECT_EQ(3, options.loadingScriptLimit);

    PlayerOptions defaults;
    ASSERT_TRUE(Parse({}, defaults, error));
    // -1 marks an option that was not given. It cannot be mistaken for a user's value, since zero
    // and negative counts are refused.
    EXPECT_EQ(-1, defaults.frames);
    EXPECT_EQ(-1, defaults.loadingScriptLimit);
    EXPECT_FALSE(defaults.headless);
    EXPECT_FALSE(defaults.help);

    PlayerOptions help;
    ASSERT_TRUE(Parse({"--frames", "2", "--help"}, help, error)) << error;
    EXPECT_TRUE(help.help);
}

TEST(PlayerOptions, BadOptionsAreRefusedWithAReason)
{
    // Covers a missing value, zero, a negative, trailing characters, a number too large for int,
    // an empty path, unknown options and a bare word.
    const std::vector<std::vector<const char*>> bad = {
        {"--frames"}, {"--frames", "0"}, {"--frames", "-3"}, {"--frames", "5x"}, {"--frames", "99999999999"},
        {"--bundle"}, {"--bundle", ""},  {"--verbose"},      {"level1"},         {"-h"},
        {"--loading-script-limit", "0"}, {"--loading-script-limit", "2.5"}};
    for (const auto& arguments : bad)
    {
        PlayerOptions options;
        std::string error;
        EXPECT_FALSE(Parse(arguments, options, error)) << arguments[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(PlayerStartUp, TheSwitchesAreSetAndEveryEntryPointResolvesToItsOwnFunction)
{
    // Comes first because the switches read below are the ones it sets.
    RegisterAotModules();
    EXPECT_FALSE(g_MonoAotOnly);
    EXPECT_TRUE(g_ScriptDirectCalls);
    EXPECT_FALSE(g_StartMotionUpdates);
    ASSERT_EQ(48u, GetPluginEntryPointCount());
    EXPECT_STREQ("Launch_Faad_Landscape", GetPluginEntryPointName(0));
    EXPECT_STREQ("_gameCenterMultiplayerFindAllActivity", GetPluginEntryPointName(47));
    // With 48 entries the last index is 47; one past the end gives null rather than a name.
    EXPECT_EQ(nullptr, GetPluginEntryPointName(48));
    std::vector<void*> addresses;
    for (size_t i = 0; i < GetPluginEntryPointCount(); ++i)
    {
        void* address = LookUpInternalSymbol(GetPluginEntryPointName(i), nullptr);
        EXPECT_NE(nullptr, address) << GetPluginEntryPointName(i);
        // Two names bound to one function by a slip in the table would fail here. So would a
        // linker that folds functions with identical bodies into one address.
        EXPECT_EQ(addresses.end(), std::find(addresses.begin(), addresses.end(), address));
        addresses.push_back(address);
    }
    std::string error;
    EXPECT_EQ(nullptr, LookUpInternalSymbol("_gameCenterNotInTheTable", &error));
}

TEST(PlayerStartUp, TheOrientationSettingBecomesTheRequestedOrientation)
{
    // Pairs of setting and requested orientation. Settings 2 and 3 cross over, giving 4 and 3; 4
    // becomes 5, the autorotation request; values outside 0 to 4 give 0.
    const int expected[][2] = {{0, 1}, {1, 2}, {2, 4}, {3, 3}, {4, 5}, {5, 0}, {-1, 0}};
    for (const auto& c : expected)
        EXPECT_EQ(c[1], RequestedOrientationFromSetting(c[0])) << c[0];
}
