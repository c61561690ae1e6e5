#include "Classes/PlayerOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

bool Parse(std::vector<const char*> arguments, PlayerOptions& options, std::string& error)
{
    arguments.insert(arguments.begin(), "kestrom-player");
    return ParsePlayerOptions(static_cast<int>(arguments.size()), arguments.data(), options, error);
}

} // namespace

TEST(PlayerOptions, EveryOptionIsRead)
{
    PlayerOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--bundle", "/b", "--frames", "5", "--screenshot", "s.png", "--headless", "--input", "in.jsonl",
                       "--user-defaults", "/d"},
                      options, error))
        << error;
    EXPECT_EQ("/b", options.bundle);
    EXPECT_EQ(5, options.frames);
    EXPECT_EQ("s.png", options.screenshot);
    EXPECT_TRUE(options.headless);
    EXPECT_EQ("in.jsonl", options.input);
    EXPECT_EQ("/d", options.userDefaults);

    PlayerOptions defaults;
    ASSERT_TRUE(Parse({}, defaults, error));
    EXPECT_EQ(-1, defaults.frames);
    EXPECT_FALSE(defaults.headless);
}

TEST(PlayerOptions, BadOptionsAreRefusedWithAReason)
{
    const std::vector<std::vector<const char*>> bad = {
        {"--frames"}, {"--frames", "0"}, {"--frames", "-3"}, {"--frames", "5x"}, {"--frames", "99999999999"},
        {"--bundle"}, {"--bundle", ""},  {"--verbose"},      {"level1"},         {"-h"}};
    for (const auto& arguments : bad)
    {
        PlayerOptions options;
        std::string error;
        EXPECT_FALSE(Parse(arguments, options, error)) << arguments[0];
        EXPECT_FALSE(error.empty());
    }
}
