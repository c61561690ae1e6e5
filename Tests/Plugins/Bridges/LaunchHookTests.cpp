// The launch hook over the stand-ins: the services start with the keys of
// the settings file, or stay off without them, and the launch always ends
// in StartKestrom; no key reaches a log line or a file.

#include "Platform/Ads/AdService.h"
#include "Platform/Analytics/AnalyticsService.h"
#include "Platform/App/ModalScreen.h"
#include "Platform/App/RunLoop.h"
#include "Platform/GameService/GameService.h"
#include "Platform/UserDefaults/AtomicFile.h"
#include "Plugins/AdBridge.h"
#include "Plugins/AnalyticsBridge.h"
#include "Plugins/Json/JsonValue.h"
#include "Plugins/LaunchHook.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Plugins/Bridges/BridgeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

// Invented keys in the forms the services accept: twenty upper-case letters and digits, and two
// GUIDs. The launch test uses a lower-case key and a non-GUID as the refused counterparts.
const char kAnalyticsKey[] = "ABCDEFGHIJ0123456789";
const char kIntegrationKey[] = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";
const char kSecretKey[] = "F9E8D7C6-B5A4-9382-7160-5F4E3D2C1B0A";

bool WriteText(const std::string& path, const std::string& text)
{
    return WriteBytesToFile(text.data(), text.size(), path);
}

// The texts go into the JSON unescaped, so arguments must hold no quote or backslash. The two
// social values are fixed; the key test reads them back and the launch test searches the logs for
// one of them.
std::string KeysFile(const char* analytics, const char* integration, const char* secret)
{
    return FormatString(R"({"keys":{"analytics":"%s","adIntegration":"%s","adSecret":"%s",)"
                        R"("socialAppId":"dummy-app","socialApiKey":"dummy-social-key"}})",
                        analytics, integration, secret);
}

} // namespace

// The fixture supplies a temporary folder that holds both the settings file and the analytics log,
// and an empty message list. The tests create the services themselves; TearDown still detaches
// both, closes a screen left up and runs queued work before the folder is deleted.
class LaunchHookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kestrom-launch-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Folder = pattern;
        g_SentMessages.clear();
    }
    void TearDown() override
    {
        SetAnalyticsService(nullptr);
        SetAdService(nullptr);
        PressDoneOnTopModalScreen();
        GetMainRunLoop().RunDue();
        DeleteFileOrDirectory(m_Folder);
    }
    std::string m_Folder;
};

TEST_F(LaunchHookTest, TheLaunchEndsInStartKestromWithOrWithoutWorkingClients)
{
    // The two clients switch on independently, and the ad client needs both of its keys: in the
    // last case the secret is empty, so analytics runs while ads stay off.
    const struct
    {
        const char* analytics;
        const char* integration;
        const char* secret;
        bool analyticsOn;
        bool adsOn;
    } cases[] = {
        {kAnalyticsKey, kIntegrationKey, kSecretKey, true, true},
        {"", "", "", false, false},
        {"abcdefghij0123456789", kIntegrationKey, "not-a-guid", false, false}, // wrong forms
        {kAnalyticsKey, kIntegrationKey, "", true, false},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(WriteText(m_Folder + "/PlatformServices.json", KeysFile(c.analytics, c.integration, c.secret)));
        JsonValue root;
        ASSERT_TRUE(LoadPlatformServices(m_Folder, root));
        ServiceKeys keys = ServiceKeysOf(root);
        // Both services are locals of this pass, so the bridges have to be detached before the
        // pass ends; TearDown would come too late for that.
        AnalyticsService analytics(AnalyticsSettings(), m_Folder + "/Analytics.log");
        AdService ads{AdSettings()};
        LogCapture log;
        bool started = false;
        std::string printedFirst;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(RunLaunchHook(keys, {&analytics, &ads},
                                   [&]
                                   {
                                       started = true;
                                       // The capture ends inside the callback, so printedFirst
                                       // holds exactly what was printed before the program was
                                       // started. A line printed later could not satisfy the
                                       // checks below.
                                       printedFirst = testing::internal::GetCapturedStdout();
                                       return false; // its answer is the launch's
                                   }));
        EXPECT_TRUE(started);
        // A client left off says so on the console, which the player's
        // settings have not opened yet; the launch line comes last.
        const std::string launchLine = "Start kestrom from costum hook!\n";
        ASSERT_GE(printedFirst.size(), launchLine.size());
        // Only the tail is compared, because lines about clients left off may stand before the
        // launch line.
        EXPECT_EQ(launchLine, printedFirst.substr(printedFirst.size() - launchLine.size()));
        // The line must appear exactly when the client is off: both sides are true for a missing
        // or malformed key, and both false for a good one.
        EXPECT_EQ(!c.analyticsOn, printedFirst.find("The analytics service has no API key") != std::string::npos);
        EXPECT_EQ(!c.adsOn, printedFirst.find("The ad network has no keys") != std::string::npos);

        g_SentMessages.clear();
        Entry<PlainFunction>("VerifyVideoAvailability")();
        // The entry answers whether or not the client started; at(0) throws instead of reading
        // past the end if no message came.
        EXPECT_EQ(std::string("FlurryClipsButton VideoAvailable ") + (c.analyticsOn ? "TRUE" : "FALSE"),
                  g_SentMessages.at(0));
        Entry<PlainFunction>("Launch_Faad_Protrait")();
        EXPECT_EQ(c.adsOn, GetTopModalScreen() != nullptr);
        // A screen left up would make the next pass see an offer even with ads off.
        PressDoneOnTopModalScreen();
        GetMainRunLoop().RunDue();
        SetAnalyticsService(nullptr);
        SetAdService(nullptr);

        std::string analyticsLog;
        ReadWholeFile(m_Folder + "/Analytics.log", analyticsLog);
        // The refused "not-a-guid" is on the list too: a complaint about a malformed key must not
        // quote it. The log has been capturing since before the launch, so its lines are covered
        // as well.
        for (const char* secret : {kAnalyticsKey, kIntegrationKey, kSecretKey, "not-a-guid", "dummy-social-key"})
        {
            EXPECT_EQ(std::string::npos, analyticsLog.find(secret));
            for (const LogCapture::Entry& entry : log.Entries())
                EXPECT_EQ(std::string::npos, entry.message.find(secret)) << entry.message;
        }
    }
}

TEST(ServiceKeys, KeysAreReadFromTheirObjectAndAnUnreadableFileGivesNone)
{
    ServiceKeys keys;
    std::string reason;
    ASSERT_TRUE(ParseServiceKeys(KeysFile(kAnalyticsKey, kIntegrationKey, kSecretKey), keys, reason));
    EXPECT_EQ(kAnalyticsKey, keys.analyticsKey);
    EXPECT_EQ(kSecretKey, keys.adSecretKey);
    EXPECT_EQ("dummy-app", keys.socialAppId);
    EXPECT_EQ("dummy-social-key", keys.socialApiKey);
    // A root that is not an object and a "keys" that is not an object are both refused, while a
    // missing "keys" is accepted and simply gives empty keys.
    EXPECT_FALSE(ParseServiceKeys("[1]", keys, reason));
    EXPECT_FALSE(ParseServiceKeys(R"({"keys":[]})", keys, reason));
    EXPECT_TRUE(ParseServiceKeys("{}", keys, reason));
    // The same object was filled by the first parse, so this also shows that earlier values do not
    // survive.
    EXPECT_EQ("", keys.analyticsKey);

    LogCapture log;
    char pattern[] = "/tmp/kestrom-keys-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    JsonValue root;
    EXPECT_FALSE(LoadPlatformServices(pattern, root));
    // root stays usable after a failed load: reading keys from it gives empty ones, so a caller
    // can go on with its clients off.
    EXPECT_EQ("", ServiceKeysOf(root).analyticsKey) << "no file";
    // The JSON is cut off after the colon, so the file exists but cannot be parsed.
    ASSERT_TRUE(WriteText(std::string(pattern) + "/PlatformServices.json", "{\"keys\":"));
    EXPECT_FALSE(LoadPlatformServices(pattern, root));
    EXPECT_EQ("", ServiceKeysOf(root).analyticsKey);
    EXPECT_TRUE(log.Contains("is not valid"));
    ASSERT_TRUE(WriteText(std::string(pattern) + "/PlatformServices.json", "{\"keys\":[]}"));
    // This file is well-formed JSON, so loading succeeds; the wrong type of "keys" costs only the
    // keys, with a log line saying why.
    ASSERT_TRUE(LoadPlatformServices(pattern, root));
    EXPECT_EQ("", ServiceKeysOf(root).analyticsKey);
    EXPECT_TRUE(log.Contains("\"keys\" must be an object"));
    DeleteFileOrDirectory(pattern);
}
