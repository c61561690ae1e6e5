// The manager's threads without the embedded runtime, so that the thread
// sanitizer can follow every one of them: the script message queue is
// replaced by a recording sink (this program's KestromSendMessage).

#include "Platform/GameService/GameService.h"
#include "Plugins/GameCenterManager.h"
#include "Runtime/Utilities/File.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace
{

// Guards s_Messages, since the manager's threads reach the sink while the test's own thread is
// still sending reports.
std::mutex s_SinkMutex;
std::map<std::string, int> s_Messages; // "method text" -> count

// Swapping leaves the shared map empty, so the next call gives just what arrived in between.
std::map<std::string, int> TakeMessages()
{
    std::lock_guard<std::mutex> lock(s_SinkMutex);
    std::map<std::string, int> messages;
    messages.swap(s_Messages);
    return messages;
}

class FixedClock : public GameServiceClock
{
public:
    double Now() override { return 1300000000.0; }
};

} // namespace

extern "C" void KestromSendMessage(const char* objectName, const char* methodName, const char* message)
{
    std::lock_guard<std::mutex> lock(s_SinkMutex);
    // A null message counts as an empty text, so the key of a message without text ends in a
    // space, as in "playerDidLogOut ".
    if (std::string(objectName) == "GameCenterManager")
        ++s_Messages[std::string(methodName) + " " + (message != nullptr ? message : "")];
}

TEST(GameCenterManagerThreads, TwoHundredReportsRacingALogOutAreEachAnsweredOnce)
{
    char pattern[] = "/tmp/kestrom-gameservice-race-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    FixedClock clock;
    GameServiceSettings settings;
    {
        GameService service(settings, std::string(pattern) + "/GameService.json", clock);
        SetGameService(&service);
        GameCenterManager* manager = GameCenterManager::SharedManager();
        ASSERT_NE(nullptr, manager);
        manager->AuthenticateLocalPlayer();
        service.WaitUntilIdle();
        // Throws away the messages of the sign-in, so that the counts below start from zero.
        TakeMessages();

        std::thread logOut([&service] { service.LogOut(); });
        std::thread reader([manager] {
            for (int i = 0; i < 50; ++i)
                manager->GetCachedAchievementIdentifiers();
        });
        // 200 reports share seven identifiers, race_0 to race_6, and a repeated one still needs
        // its own answer.
        for (int i = 0; i < 200; ++i)
            manager->ReportAchievement("race_" + std::to_string(i % 7), float(i % 100));
        logOut.join();
        reader.join();
        manager->JoinReportThreads();
        service.WaitUntilIdle();

        std::map<std::string, int> messages = TakeMessages();
        // How many reports beat the log-out depends on timing, so just the sum is fixed. A missing
        // key reads as 0.
        EXPECT_EQ(200, messages["reportAchievementDidFinish "] +
                           messages["reportAchievementDidFail The local player is not signed in."]);
        EXPECT_EQ(1, messages["playerDidLogOut "]);
        // Destroyed while the service is still set and alive.
        GameCenterManager::DestroySharedManager();
        SetGameService(nullptr);
    }
    DeleteFileOrDirectory(pattern);
}
