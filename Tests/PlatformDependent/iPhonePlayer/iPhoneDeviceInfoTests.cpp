/*
 * Checks the device layer's small lookups and global states: language codes, reachability flags
 * and hardware models as tables of input and expected number, then the clock, the idle timer, the
 * stored screen size and the location record. The lookups are plain functions of their input, so
 * they can be tested for values this machine would never give. The other calls act on state shared
 * by the whole program, so their tests check loose bounds or depend on what earlier tests left
 * behind.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneDeviceInfo.h"

#include "Platform/Device/Device.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "Tests/Common/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
TEST(SystemLanguage, EveryCodeOfTheTableMapsToItsLanguage)
{
    // Some languages have more than one code: "he" and "iw" both give 17, "id" and "in" both 20.
    // "hr" and "sr" also share the number 31.
    const struct
    {
        const char* code;
        int language;
    } table[] = {
        {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31},
        {"cs", 7},  {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14},
        {"de", 15}, {"el", 16}, {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20},
        {"it", 21}, {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25}, {"no", 26}, {"pl", 27}, {"pt", 28},
        {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36},
        {"tr", 37}, {"uk", 38}, {"vi", 39},
    };
    for (const auto& entry : table)
        EXPECT_EQ(entry.language, SystemLanguageFromPreferredLanguages({entry.code, "en"})) << entry.code;
}

TEST(SystemLanguage, OnlyTheFirstBareTwoLetterCodeCounts)
{
    // Upper and lower case count as the same.
    EXPECT_EQ(kSystemLanguageSerboCroatian, SystemLanguageFromPreferredLanguages({"HR", "de"}));
    EXPECT_EQ(kSystemLanguageGerman, SystemLanguageFromPreferredLanguages({"De"}));
    // An entry that is not exactly two letters long gives unknown, and so does a code missing from
    // the table, such as "nb", although "no" is in it. A later valid entry does not help: {"xx",
    // "en"} stays unknown.
    const std::vector<std::string> unknown[] = {
        {},      {""},         {"e"}, {"en-US", "en"}, // a region suffix is not a bare code
        {"eng"}, {"xx", "en"},                         // only the first entry is looked at
        {"nb"},
    };
    for (const std::vector<std::string>& languages : unknown)
        EXPECT_EQ(kSystemLanguageUnknown, SystemLanguageFromPreferredLanguages(languages))
            << testing::PrintToString(languages);
}

TEST(SystemLanguage, IsDetectedOnceFromTheLocale)
{
    // The expected value is worked out from the machine's own language list, so the test holds
    // under any locale.
    int expected = SystemLanguageFromPreferredLanguages(DeviceGetPreferredLanguages());
    EXPECT_EQ(expected, DetectSystemLanguage());
    EXPECT_EQ(expected, DetectSystemLanguage());
}

TEST(InternetReachability, MapsTheFlags)
{
    const uint32_t reachable = kReachabilityReachable;
    const uint32_t required = kReachabilityConnectionRequired;
    const uint32_t carrier = kReachabilityIsWWAN;
    EXPECT_EQ(kNotReachable, InternetReachabilityFromFlags(0));
    // The carrier flag alone does not make the network reachable; the reachable flag has to be set
    // as well.
    EXPECT_EQ(kNotReachable, InternetReachabilityFromFlags(carrier | required));
    EXPECT_EQ(kReachableViaLocalAreaNetwork, InternetReachabilityFromFlags(reachable));
    EXPECT_EQ(kNotReachable,
              InternetReachabilityFromFlags(reachable | required)); // Wi-Fi needing a connection
    EXPECT_EQ(kReachableViaCarrierDataNetwork, InternetReachabilityFromFlags(reachable | carrier));
    // A connection that still has to be made rules out the local network but not the carrier, so
    // the carrier flag outweighs the required flag here.
    EXPECT_EQ(kReachableViaCarrierDataNetwork, InternetReachabilityFromFlags(reachable | carrier | required));
}

TEST(InternetReachability, ThisMachineGivesAKnownValue)
{
    int reachability = GetInternetReachability();
    // The network of the machine is not known, so only the range of the result can be checked.
    EXPECT_GE(reachability, kNotReachable);
    EXPECT_LE(reachability, kReachableViaLocalAreaNetwork);
}

TEST(DeviceGeneration, MapsTheHardwareModels)
{
    // Several models can share a generation, as the three iPad2 models share 10. The match is
    // exact and sensitive to case, so "iphone1,1" gives 0, the value for a model not in the table.
    const struct
    {
        const char* model;
        int generation;
    } table[] = {
        {"iPhone1,1", 1}, {"iPhone1,2", 2}, {"iPhone2,1", 3}, {"iPod1,1", 4},   {"iPod2,1", 5},
        {"iPod3,1", 6},   {"iPad1,1", 7},   {"iPhone3,1", 8}, {"iPhone3,2", 8}, {"iPod4,1", 9},
        {"iPad2,1", 10},  {"iPad2,2", 10},  {"iPad2,3", 10},  {"iPhone3,3", 0}, {"iphone1,1", 0},
        {"", 0},          {"x86_64", 0},
    };
    for (const auto& entry : table)
        EXPECT_EQ(entry.generation, DeviceGenerationFromHardwareModel(entry.model)) << entry.model;
}

TEST(DeviceGeneration, ThePlayerReportsTheDeviceItStandsFor)
{
    // 8 is the generation that the table above gives for iPhone3,1 and iPhone3,2.
    EXPECT_EQ(8, GetDeviceGeneration());
    EXPECT_EQ("iPhone", GetDeviceModel());
    EXPECT_GE(CountProcessors(), 1);
}

TEST(TimeSinceStartup, StartsNearZeroAndNeverGoesBack)
{
    double first = GetTimeSinceStartup();
    EXPECT_GE(first, 0.0);
    // A loose bound, which still tells a count from start-up apart from one since a distant date.
    EXPECT_LT(first, 60.0);
    double second = GetTimeSinceStartup();
    // Equal values are allowed, as both calls may fall into the same clock tick.
    EXPECT_GE(second, first);
}

TEST(IdleTimer, AnyValueButZeroEnablesIt)
{
    SetIdleTimerEnabled(2);
    EXPECT_TRUE(IsIdleTimerEnabled());
    SetIdleTimerEnabled(0);
    EXPECT_FALSE(IsIdleTimerEnabled());
    // Negative values count as on. Coming last, this also leaves the timer on for other tests.
    SetIdleTimerEnabled(-1);
    EXPECT_TRUE(IsIdleTimerEnabled());
}

TEST(StoreScreenSize, WritesTheScreenManagersSize)
{
    {
        LogCapture log;
        // Without a manager the call has nowhere to store the size, so it logs one message and
        // returns. This needs every earlier test to have destroyed its manager.
        StoreScreenSize(10, 20); // before the screen manager exists
        EXPECT_EQ(1, log.Count("the screen manager does not exist yet"));
    }
    CreateScreenManager();
    StoreScreenSize(640, 960);
    EXPECT_EQ(640, GetScreenManager().GetWidth());
    EXPECT_EQ(960, GetScreenManager().GetHeight());
    DestroyScreenManager();
    EXPECT_EQ(nullptr, GetScreenManagerPtr());
}

TEST(LocationService, TheRecordTakesTheReports)
{
    // A reference to the one shared record, so the reports below show up in it without asking
    // again. The first two checks hold only while no earlier test has sent a report.
    const LocationRecord& record = GetLocationRecord();
    EXPECT_EQ(LocationRecord::kStopped, record.status);
    EXPECT_EQ(500.0f, record.distanceFilter);

    // The fix holds doubles and the record keeps floats for all but the time. These values fit a
    // float exactly, so they can be compared for equality. The time must stay a double: at this
    // size neighbouring floats lie 128 apart, and the half second would be lost.
    LocationServiceDidUpdate(LocationFix{47.5, 8.25, 410.0, 5.0, 10.0, 1300000000.5});
    EXPECT_EQ(LocationRecord::kRunning, record.status);
    EXPECT_EQ(47.5f, record.latitude);
    EXPECT_EQ(8.25f, record.longitude);
    EXPECT_EQ(410.0f, record.altitude);
    EXPECT_EQ(5.0f, record.horizontalAccuracy);
    EXPECT_EQ(10.0f, record.verticalAccuracy);
    EXPECT_EQ(1300000000.5, record.timestamp);

    LocationServiceDidFail();
    EXPECT_EQ(LocationRecord::kFailed, record.status);
    // A failure changes the status but keeps the last known position.
    EXPECT_EQ(47.5f, record.latitude);
}
} // namespace
