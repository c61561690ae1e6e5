// The shell's part in the player: its hooks reach the device layer, the
// preferences, the screen manager and the time manager.

#include "PlatformDependent/iPhonePlayer/ShellPlayerHooks.h"

#include "Platform/Device/Device.h"
#include "Platform/UserDefaults/UserDefaultsStore.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PlayerSeams.h"
#include "Tests/PlatformDependent/iPhonePlayer/TemporaryUserDefaults.h"

#include <gtest/gtest.h>

namespace
{

class ShellPlayerHooksTest : public testing::Test
{
protected:
    void SetUp() override { InstallShellPlayerHooks(); }
    void TearDown() override
    {
        // The installed hooks sit in global tables, so they are reset along with the folder, or
        // later tests would run with the shell's hooks.
        ResetPlayerSeams();
        ResetPlayerLoopSeams();
        SetPlayerUserDefaultsFolder("");
    }
};

TEST_F(ShellPlayerHooksTest, StartUpSetsTheBundleAndTheUserDefaultsFolderBeforeAnyPreference)
{
    std::string previousBundle = DeviceGetMainBundlePath();
    // The store is closed before its folder changes. The new folder lies inside the test folder
    // and so is removed with it at the end of the program.
    CloseStandardUserDefaults();
    SetPlayerUserDefaultsFolder(GetTestUserDefaultsFolder() + "/player");

    // Called through the table, as the player does it, so the test also covers the installing of
    // the hook.
    GetPlayerSeams().shell.prepareFolders("/opt/game.app");

    EXPECT_EQ("/opt/game.app", DeviceGetMainBundlePath());
    EXPECT_EQ(GetTestUserDefaultsFolder() + "/player", GetUserDefaultsFolder());
    DeviceSetMainBundlePath(previousBundle);
    // Closed again before the folder is put back, so that the next use opens the store in the
    // common test folder.
    CloseStandardUserDefaults();
    SetUserDefaultsFolder(GetTestUserDefaultsFolder());
}

TEST_F(ShellPlayerHooksTest, PreferencesAndTheScreenGoThroughTheHooks)
{
    PlayerSeams::Shell& shell = GetPlayerSeams().shell;
    ASSERT_TRUE(PlayerPrefs::SetInt("KestromGraphicsQuality", 4));
    EXPECT_EQ(4, shell.getPreferenceInt("KestromGraphicsQuality", 1));
    // The fallback is 1 in both calls, so the 4 above can only have come from the stored value.
    EXPECT_EQ(1, shell.getPreferenceInt("absent", 1));
    PlayerPrefs::DeleteKey("KestromGraphicsQuality");

    shell.createScreenManager();
    ASSERT_NE(nullptr, GetScreenManagerPtr());
    PlayerLoopSeams::Screen& screen = GetPlayerLoopSeams().screen;
    EXPECT_EQ(GetScreenManager().GetWidth(), screen.getScreenWidth());
    EXPECT_EQ(GetScreenManager().GetHeight(), screen.getScreenHeight());
    // One table sets the cursor inside and the other releases it, which shows that both act on the
    // same screen manager.
    screen.setCursorInside(true);
    shell.releaseCursorForQuit();
    EXPECT_FALSE(GetScreenManager().GetCursorInside());
    EXPECT_TRUE(GetScreenManager().GetCursorVisible());
    shell.destroyScreenManager();
    EXPECT_EQ(nullptr, GetScreenManagerPtr());
    // The loop gets the save function itself and no wrapper, so comparing the addresses is enough.
    EXPECT_EQ(&SaveChangedPlayerPrefs, GetPlayerLoopSeams().preferences.saveChanged);
}

} // namespace
