/*
 * Checks the device layer in two ways: pure rules are fed made-up locales, interfaces and folder
 * variables, and live calls are made on the machine running the tests. The live checks assert only
 * what holds on differing hosts, or first point the environment at a temporary folder. The bundle
 * path and the idle timer are state kept between calls, so their tests assume nobody has set it
 * before and end by setting it again.
 */
#include "Platform/Device/Device.h"

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/ScopedEnvironmentValue.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct LocaleCase
{
    LocaleSettings settings;
    // Most preferred first. Duplicates stay: pt_BR and pt both reduce to pt, and both are
    // expected.
    std::vector<std::string> expected;
};

TEST(PreferredLanguagesFromLocale, FollowsTheMessageLocaleRules)
{
    // The first string is LANGUAGE, the second LC_ALL and the last LANG. Territory, encoding and
    // modifier are dropped, so de_AT.UTF-8@euro becomes de. In the last row LANGUAGE names only C,
    // which adds nothing, so the list falls back to the locale's ja.
    const LocaleCase cases[] = {
        {{nullptr, nullptr, nullptr, "en_US.UTF-8"}, {"en"}},
        {{nullptr, nullptr, nullptr, "de_AT.UTF-8@euro"}, {"de"}},
        {{nullptr, "fr_FR", "it_IT", "en_US"}, {"fr"}}, // LC_ALL wins
        {{nullptr, "", "it_IT", "en_US"}, {"it"}},      // empty counts as unset
        {{"pt_BR:pt:en", nullptr, nullptr, "en_US.UTF-8"}, {"pt", "pt", "en"}},
        {{"::sv", nullptr, nullptr, "en_US"}, {"sv"}},
        // A C locale names no language and silences LANGUAGE, as in gettext.
        {{"de", nullptr, nullptr, "C"}, {}},
        {{nullptr, nullptr, nullptr, "C.UTF-8"}, {}},
        {{nullptr, "POSIX", nullptr, "en_US"}, {}},
        {{nullptr, nullptr, nullptr, nullptr}, {}},
        {{"C", nullptr, nullptr, "ja_JP"}, {"ja"}},
    };
    for (const LocaleCase& item : cases)
        EXPECT_EQ(item.expected, PreferredLanguagesFromLocale(item.settings))
            << "LANGUAGE=" << (item.settings.language ? item.settings.language : "(unset)")
            << " LANG=" << (item.settings.lang ? item.settings.lang : "(unset)");
}

NetworkInterfaceFact Interface(const char* name, bool up, bool loopback, bool hasAddress)
{
    // Both state fields receive the same value, so no case here covers an interface on which they
    // differ.
    return NetworkInterfaceFact{name, up, up, loopback, hasAddress};
}

TEST(ReachabilityFlagsFromInterfaces, LoopbackOnlyIsNotReachable)
{
    EXPECT_EQ(0u, ReachabilityFlagsFromInterfaces({}));
    EXPECT_EQ(0u, ReachabilityFlagsFromInterfaces({Interface("lo", true, true, true)}));
    // Up without an address, or with an address but down, carries no traffic.
    EXPECT_EQ(0u, ReachabilityFlagsFromInterfaces({Interface("lo", true, true, true),
                                                   Interface("eth0", true, false, false),
                                                   Interface("wlan0", false, false, true)}));
}

TEST(ReachabilityFlagsFromInterfaces, LocalNetworkUnlessOnlyMobileBroadband)
{
    EXPECT_EQ(uint32_t(kReachabilityReachable),
              ReachabilityFlagsFromInterfaces(
                  {Interface("lo", true, true, true), Interface("eth0", true, false, true)}));
    // wwan0 and eth0 are described alike except for the name, so the name alone marks mobile
    // broadband. The WWAN flag goes away once another usable interface stands beside it, as the
    // next case shows.
    EXPECT_EQ(uint32_t(kReachabilityReachable | kReachabilityIsWWAN),
              ReachabilityFlagsFromInterfaces({Interface("wwan0", true, false, true)}));
    EXPECT_EQ(uint32_t(kReachabilityReachable),
              ReachabilityFlagsFromInterfaces(
                  {Interface("wwan0", true, false, true), Interface("wlp2s0", true, false, true)}));
}

TEST(ReachabilityFlags, ThisMachineAnswers)
{
    // Starts with every bit set, so a call that reports success without writing the flags fails
    // the mask check below.
    uint32_t flags = 0xFFFFFFFFu;
    ASSERT_TRUE(DeviceGetReachabilityFlags(&flags));
    // Whether the host is online is not known here, so both flags may be set or clear and only
    // other bits fail.
    EXPECT_EQ(0u, flags & ~uint32_t(kReachabilityReachable | kReachabilityIsWWAN));
}

TEST(ResolveXdgBaseFolder, TakesAbsoluteVariablesOnly)
{
    EXPECT_EQ("/data/home", ResolveXdgBaseFolder("/data/home", "/home/u", ".local/share"));
    EXPECT_EQ("/home/u/.local/share", ResolveXdgBaseFolder(nullptr, "/home/u", ".local/share"));
    EXPECT_EQ("/home/u/.local/share", ResolveXdgBaseFolder("", "/home/u", ".local/share"));
    // A relative value is ignored in favour of the default, and the home's trailing slash is not
    // doubled.
    EXPECT_EQ("/home/u/.cache", ResolveXdgBaseFolder("relative/cache", "/home/u/", ".cache"));
}

TEST(DeviceFolders, LiveUnderTheXdgHomesAndExist)
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char pattern[] = "/tmp/kestrom-device-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    std::string root = pattern;
    // Both variables point into the fresh root before any folder is asked for, so the expected
    // paths do not depend on the user's account.
    ScopedEnvironmentValue dataHome("XDG_DATA_HOME", (root + "/data").c_str());
    ScopedEnvironmentValue cacheHome("XDG_CACHE_HOME", (root + "/cache").c_str());

    EXPECT_EQ(root + "/data/kestrom", DeviceGetUserDataFolder());
    std::string documents = DeviceGetSearchPathDirectory(kDeviceDocumentDirectory);
    std::string caches = DeviceGetSearchPathDirectory(kDeviceCachesDirectory);
    EXPECT_EQ(root + "/data/kestrom/Documents", documents);
    EXPECT_EQ(root + "/cache/kestrom", caches);
    struct stat info;
    // Nothing in the test creates these folders, so finding them shows that asking for the path
    // also makes the directory.
    EXPECT_EQ(0, stat(documents.c_str(), &info));
    EXPECT_EQ(0, stat(caches.c_str(), &info));

    EXPECT_EQ(0, RemoveRecursive(root));
}

TEST(DeviceBundlePath, DefaultsToTheExecutableFolderUntilSet)
{
    char executable[4096];
    // readlink adds no terminator, so the returned length bounds the string built below.
    ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    ASSERT_GT(length, 0);
    std::string executablePath(executable, size_t(length));
    EXPECT_EQ(executablePath.substr(0, executablePath.rfind('/')), DeviceGetMainBundlePath());

    DeviceSetMainBundlePath("/opt/game/bundle");
    EXPECT_EQ("/opt/game/bundle", DeviceGetMainBundlePath());
    // The path outlives this test, so the made-up folder must not be left for later ones.
    DeviceSetMainBundlePath("");
}

TEST(DeviceClock, IsMonotonicNanoseconds)
{
    uint32_t numerator = 0, denominator = 0;
    DeviceGetTimebase(&numerator, &denominator);
    // A timebase of 1/1 means that ticks are already nanoseconds and need no scaling.
    EXPECT_EQ(1u, numerator);
    EXPECT_EQ(1u, denominator);
    // The first reading gets its own statement because the order in which arguments are evaluated
    // is not fixed. Equal readings are allowed.
    uint64_t first = DeviceGetMonotonicTicks();
    EXPECT_LE(first, DeviceGetMonotonicTicks());
}

TEST(DeviceIdentity, ReportsTheDeviceItStandsFor)
{
    EXPECT_EQ("iPhone3,1", DeviceGetHardwareMachine());
    EXPECT_EQ("iPhone", DeviceGetModelName());
    // Unlike the two fixed names, the count comes from the host, so only a lower bound can be
    // checked.
    EXPECT_GE(DeviceGetProcessorCount(), 1);
}

TEST(DeviceIdleTimer, KeepsItsState)
{
    EXPECT_FALSE(DeviceIsIdleTimerDisabled());
    DeviceSetIdleTimerDisabled(true);
    EXPECT_TRUE(DeviceIsIdleTimerDisabled());
    // Ends where the test began, so the first expectation also holds when the test is repeated in
    // one process.
    DeviceSetIdleTimerDisabled(false);
    EXPECT_FALSE(DeviceIsIdleTimerDisabled());
}
} // namespace
