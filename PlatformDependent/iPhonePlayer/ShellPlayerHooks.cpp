/*
 * Connects the player and its loop to the shell by filling two tables of hooks. The setters for
 * the folder and the clock only store their values; the hooks PrepareFolders and StartTime use
 * them later, so both must be set before those hooks run. Hooks that need a manager get it as an
 * argument or look it up on each call, so installing them does not require one to exist.
 */
#include "PlatformDependent/iPhonePlayer/ShellPlayerHooks.h"

#include "Platform/Device/Device.h"
#include "Platform/UserDefaults/UserDefaultsStore.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/iPhoneKeyboard.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PlayerSeams.h"

namespace
{

std::string s_UserDefaultsFolder;
std::function<double()> s_TimeClock;
// The quit flag while no input manager is loaded to keep it.
bool s_QuitRequestedWithoutInput = false;

// The hooks carry the manager as a plain Object. The cast is unchecked, so the caller must pass a
// TimeManager.
TimeManager& AsTimeManager(Object& timeManager)
{
    return static_cast<TimeManager&>(timeManager);
}

void PrepareFolders(const std::string& applicationFolder)
{
    DeviceSetMainBundlePath(applicationFolder);
    // An empty folder means no choice was made, so the store is not told anything.
    if (!s_UserDefaultsFolder.empty())
        SetUserDefaultsFolder(s_UserDefaultsFolder);
}

int GetPreferenceInt(const char* key, int defaultValue)
{
    return PlayerPrefs::GetInt(key, defaultValue);
}

void SetQuitRequested(bool requested)
{
    // The input manager keeps the flag when it is loaded; the local flag is written only when
    // there is none.
    if (InputManager* input = GetInputManagerPtr())
        input->SetQuitRequested(requested);
    else
        s_QuitRequestedWithoutInput = requested;
}

bool IsQuitRequested()
{
    // Looks in the place where SetQuitRequested would write at this moment.
    InputManager* input = GetInputManagerPtr();
    return input != nullptr ? input->GetQuitRequested() : s_QuitRequestedWithoutInput;
}

void ReleaseCursorForQuit()
{
    // Quitting can happen with no screen manager in existence, so this uses the pointer form and
    // does nothing on null.
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return;
    screen->SetShowCursor(true);
    screen->SetCursorInside(false);
    screen->SetAllowCursorLock(false);
}

void StartTime(Object& manager)
{
    // The clock goes in before the reset, so that the reset already runs on the chosen clock.
    TimeManager& time = AsTimeManager(manager);
    if (s_TimeClock)
        time.SetClock(s_TimeClock);
    time.ResetTime();
}

void InstallTimeHooks(PlayerLoopSeams::Time& time)
{
    // These lambdas capture nothing and hold no manager, so they stay valid when the time manager
    // is replaced by another.
    time.waitForTargetFrameRate = [](Object& manager, int rate) { AsTimeManager(manager).Sync(rate); };
    time.update = [](Object& manager) { AsTimeManager(manager).Update(); };
    time.stepFixedTime = [](Object& manager) { return AsTimeManager(manager).StepFixedTime(); };
    time.getTimeScale = [](Object& manager) { return AsTimeManager(manager).GetTimeScale(); };
    // The loop's render frame count is the time manager's scene update count; this hook and the
    // next must keep using the same counter.
    time.getRenderFrameCount = [](Object& manager) { return AsTimeManager(manager).GetSceneUpdateCount(); };
    time.increaseRenderFrameCount = [](Object& manager) { AsTimeManager(manager).IncreaseSceneUpdateCount(); };
    time.markClockInterrupted = [](Object& manager) { AsTimeManager(manager).MarkResetPending(); };
    time.getRealtimeSinceStartup = [](Object& manager) { return AsTimeManager(manager).GetRealtimeSinceStartup(); };
}

void InstallScreenHooks(PlayerLoopSeams::Screen& screen)
{
    // GetScreenManager dereferences the instance without a test, so these hooks may run only
    // between createScreenManager and destroyScreenManager.
    screen.setCursorInside = [](bool inside) { GetScreenManager().SetCursorInside(inside); };
    screen.getScreenWidth = []() { return GetScreenManager().GetWidth(); };
    screen.getScreenHeight = []() { return GetScreenManager().GetHeight(); };
    // The rate comes from the virtual GetCurrentResolution: 60 from the device's manager, 0 from
    // the base class.
    screen.getCurrentRefreshRate = []() { return GetScreenManager().GetCurrentResolution().refreshRate; };
    screen.allowCursorLock = [](bool allow) { GetScreenManager().SetAllowCursorLock(allow); };
    screen.applyPendingScreenChanges = []() { GetScreenManager().Update(); };
}

} // namespace

void SetPlayerUserDefaultsFolder(const std::string& folder)
{
    s_UserDefaultsFolder = folder;
}

void SetPlayerTimeClock(std::function<double()> clock)
{
    s_TimeClock = std::move(clock);
}

void InstallShellPlayerHooks()
{
    InstallInputPlayerLoopHooks();
    PlayerLoopSeams& loopSeams = GetPlayerLoopSeams();
    InstallTimeHooks(loopSeams.time);
    InstallScreenHooks(loopSeams.screen);
    // The loop gets the cheap frame-end save, while savePreferences below gets the direct one used
    // at pause and quit.
    loopSeams.preferences.saveChanged = &SaveChangedPlayerPrefs;

    PlayerSeams::Shell& shell = GetPlayerSeams().shell;
    shell.prepareFolders = &PrepareFolders;
    shell.createScreenManager = &CreateScreenManager;
    shell.destroyScreenManager = &DestroyScreenManager;
    shell.getPreferenceInt = &GetPreferenceInt;
    shell.savePreferences = &SavePlayerPrefs;
    shell.setQuitRequested = &SetQuitRequested;
    shell.isQuitRequested = &IsQuitRequested;
    shell.closeOnScreenKeyboard = &HideKeyboardIfCreated;
    shell.inputShutdown = &ShutdownTouchInput;
    shell.resetTime = &StartTime;
    shell.didFinishLoadingLevel = [](Object& manager) { AsTimeManager(manager).SetLevelLoadTime(); };
    shell.releaseCursorForQuit = &ReleaseCursorForQuit;
}
