// kestrom-player: plays a bundle through the device's start-up, frame driver
// and life cycle, in a window or headless.

#include "Classes/AppController.h"
#include "Classes/GLView.h"
#include "Classes/Orientation.h"
#include "Classes/PlayerEntryPoints.h"
#include "Classes/PlayerOptions.h"
#include "Classes/RegisterAotModules.h"
#include "Classes/ScreenshotCapture.h"
#include "Classes/ScriptedPlay.h"
#include "Platform/Ads/AdService.h"
#include "Platform/Analytics/AnalyticsService.h"
#include "Platform/App/ModalScreen.h"
#include "Platform/App/RunLoop.h"
#include "Platform/GameService/GameService.h"
#include "Platform/Social/SocialService.h"
#include "Platform/Store/StoreService.h"
#include "Platform/UserDefaults/UserDefaultsStore.h"
#include "Platform/Input/SDLInputSource.h"
#include "Platform/Input/ScriptedInputSource.h"
#include "PlatformDependent/iPhonePlayer/ShellInputDelegate.h"
#include "PlatformDependent/iPhonePlayer/ShellPlayerHooks.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Plugins/AdBridge.h"
#include "Plugins/AnalyticsBridge.h"
#include "Plugins/GameCenterManager.h"
#include "Plugins/GameCenterMultiplayer.h"
#include "Plugins/Json/JsonValue.h"
#include "Plugins/LaunchHook.h"
#include "Plugins/SocialBridge.h"
#include "Plugins/StoreBridge.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// The device this player stands in for reports this system version.
const char kReportedSystemVersion[] = "4.3";
// The game service stand-in's record of the player, beside the preferences.
const char kGameServiceStoreFileName[] = "GameService.json";
// The other services' stand-ins keep their records there too.
const char kAnalyticsLogFileName[] = "Analytics.log";
const char kSocialPostsFileName[] = "SocialPosts.json";

void TurnOffServiceBridges()
{
    GameCenterMultiplayer::DestroySharedManager();
    GameCenterManager::DestroySharedManager();
    SetGameService(nullptr);
    SetAnalyticsService(nullptr);
    SetAdService(nullptr);
    ResetFacebook();
    SetSocialService(nullptr);
    SetStoreService(nullptr);
}

// The game-service bridge's hooks into the player: its pause, the main
// run loop's timers, the multiplayer bridge after a sign-in and the browser.
// The services' stand-in screens draw nothing, so they close at once, in a
// window as headless: the game never stands still behind them.
void InstallGameServiceHooks()
{
    GameCenterHooks hooks;
    hooks.pausePlayer = [](bool pause) { PausePlayer(pause); };
    hooks.scheduleTimer = [](double delay, std::function<void()> work) {
        GetMainRunLoop().ScheduleTimer(delay, std::move(work));
    };
    hooks.multiplayerDidAuthenticate = [] { GameCenterMultiplayer::SharedManager(); };
    hooks.openURL = [](const std::string& url) { return OpenURL(url); };
    hooks.systemVersion = kReportedSystemVersion;
    SetGameCenterHooks(hooks);
    SetModalScreensCloseAtOnce(true);
}

// The services' settings are read before the engine's console opens with
// the player settings: what their readers say about them (a bad or missing
// "PlatformServices.json") is held and said again once the player started.
// The engine knows its main thread only once it has started, and the
// services' workers may log while the lines are held: any thread may add.
struct HeldLogLine
{
    std::string message;
    LogType type;
};
std::mutex s_HeldLogLinesMutex;
std::vector<HeldLogLine> s_HeldLogLines;

void HoldLogLine(const std::string& message, const std::string&, LogType type)
{
    std::lock_guard<std::mutex> lock(s_HeldLogLinesMutex);
    s_HeldLogLines.push_back(HeldLogLine{message, type});
}

void ReportHeldLogLines()
{
    std::vector<HeldLogLine> lines;
    {
        std::lock_guard<std::mutex> lock(s_HeldLogLinesMutex);
        lines.swap(s_HeldLogLines);
    }
    for (const HeldLogLine& line : lines)
    {
        const int mode = line.type == LogType_Log       ? kLogInfo
                         : line.type == LogType_Warning ? kLogScriptingWarning
                                                        : kLogModeError;
        LogAssertMessageString(line.message, 0, __FILE__, __LINE__, mode);
    }
}

std::string AbsoluteFromWorkingFolder(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    char folder[4096];
    return getcwd(folder, sizeof(folder)) != nullptr ? std::string(folder) + "/" + path : path;
}

struct EventServer
{
    SDLInputSource* sdl = nullptr;
    ScriptedInputSource* scripted = nullptr;
    InputDelegate* scriptedDelegate = nullptr;
    int nextScriptedFrame = 0;
    int deviceOrientation = 1;

    void Serve(int frame)
    {
        if (sdl != nullptr)
            sdl->PumpEvents(GetSystemFrameClock().Now());
        // Screens and timers of the platform's services, also while paused.
        GetMainRunLoop().RunDue();
        // Frames the start-up ran without serving events get theirs now.
        for (; scripted != nullptr && nextScriptedFrame <= frame; ++nextScriptedFrame)
            scripted->FeedFrame(nextScriptedFrame, *scriptedDelegate);
        int orientation = GetDeviceOrientation();
        if (orientation >= 1 && orientation <= 4 && orientation != deviceOrientation)
        {
            deviceOrientation = orientation;
            GetOrientationController().DeviceOrientationChanged(orientation);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    // One line at a time, so the life-cycle lines and the engine's prints
    // keep their order in a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    PlayerOptions options;
    std::string error;
    if (!ParsePlayerOptions(argc, argv, options, error))
    {
        std::fprintf(stderr, "kestrom-player: %s\n%s", error.c_str(), GetPlayerUsage());
        return 2;
    }
    if (options.help)
    {
        std::fputs(GetPlayerUsage(), stdout);
        return 0;
    }
    if (options.bundle.empty())
        options.bundle = KESTROM_DEFAULT_BUNDLE_DIR;
    // Paths on the command line are the caller's, relative to where it runs;
    // the engine resolves relative paths against the data folder, so a
    // relative bundle would be looked for inside itself.
    for (std::string* path : {&options.bundle, &options.screenshot, &options.input, &options.userDefaults})
        *path = AbsoluteFromWorkingFolder(*path);
    if (!IsDirectoryCreated(options.bundle))
    {
        std::printf("   no bundle at '%s'\n", options.bundle.c_str());
        return 1;
    }
    if (options.loadingScriptLimit > 0)
        SetLoadingScriptWaitLimit(options.loadingScriptLimit);
    const char* display = std::getenv("DISPLAY");
    const bool headless = options.headless || display == nullptr || display[0] == '\0';

    // A script that cannot be played as written stops the player before it starts.
    ScriptedInputSource scripted;
    const ScriptedScreenshots screenshots =
        options.screenshot.empty() ? ScriptedScreenshots::kRefused : ScriptedScreenshots::kAllowed;
    if (!options.input.empty() && !scripted.LoadFile(options.input, error, screenshots))
    {
        std::fprintf(stderr, "kestrom-player: %s\n", error.c_str());
        return 2;
    }
    ScriptedPlay play(scripted, DeleteLastPathNameComponent(options.screenshot));
    if (!options.input.empty())
        play.Install();
    EventServer events;

    RegisterAotModules();
    std::printf("-> registered mono modules %p\n", static_cast<const void*>(kReportedSystemVersion));
    // The services' stand-ins keep their records beside the preferences, so
    // the folder is the store's from here on, and made when it is missing.
    if (!options.userDefaults.empty())
    {
        SetPlayerUserDefaultsFolder(options.userDefaults);
        SetUserDefaultsFolder(options.userDefaults);
    }
    SetGLViewHeadless(headless);
    std::string serviceFolder = GetUserDefaultsFolder();
    CreateDirectoryRecursive(serviceFolder);
    // One read of the services' settings file; each takes its own member.
    SetLogCallback(&HoldLogLine, true);
    JsonValue serviceSettings;
    if (!IsFileCreated(AppendPathName(serviceFolder, kPlatformServicesFileName)))
        HoldLogLine(std::string("No ") + kPlatformServicesFileName + " in " + serviceFolder +
                        ": the services run with their defaults.",
                    std::string(), LogType_Log);
    LoadPlatformServices(serviceFolder, serviceSettings);
    GameService gameService(GameServiceSettingsOf(serviceSettings),
                            AppendPathName(serviceFolder, kGameServiceStoreFileName),
                            options.input.empty() ? GetSystemGameServiceClock() : play.GetGameServiceClock());
    SetGameService(&gameService);
    if (!options.input.empty())
        gameService.HoldAnswers();
    InstallGameServiceHooks();
    SetMultiplayerSettings(MultiplayerSettingsOf(serviceSettings));
    const ServiceKeys keys = ServiceKeysOf(serviceSettings);
    AnalyticsService analytics(AnalyticsSettings(), AppendPathName(serviceFolder, kAnalyticsLogFileName));
    AdService ads{AdSettings()};
    SocialSettings socialSettings;
    socialSettings.appId = keys.socialAppId;
    socialSettings.apiKey = keys.socialApiKey;
    SocialService social(socialSettings, AppendPathName(serviceFolder, kSocialPostsFileName));
    SetSocialService(&social);
    StoreService store(StoreSettingsOf(serviceSettings), AppendPathName(serviceFolder, kStoreTransactionsFileName));
    SetStoreService(&store);
    SetLogCallback(nullptr, false);

    ShellInputDelegate input;
    SDLInputSource sdl(input, 320.0f, 480.0f);
    sdl.SetEscapeHandler([] { PressDoneOnTopModalScreen(); });
    DevicePlayer devicePlayer(options.bundle);
    ScriptedShellPlayer scriptedPlayer(devicePlayer, play);
    ShellPlayer& player = options.input.empty() ? static_cast<ShellPlayer&>(devicePlayer) : scriptedPlayer;
    AppController controller(player, sdl.GetAccelerometer(), input);
    input.lifeCycle = [&controller](LifeCycleEvent event) { controller.HandleLifeCycle(event); };
    controller.SetLaunchHook([&](const std::function<bool()>& startKestrom)
                             { return RunLaunchHook(keys, {&analytics, &ads}, startKestrom); });

    if (!controller.ApplicationDidFinishLaunching(kReportedSystemVersion, headless))
    {
        TurnOffServiceBridges();
        return 1;
    }
    ReportHeldLogLines();

    // The window is drawn at the content scale; the mouse reaches the view in points.
    sdl.SetWindowScale(GetContentScale());
    events.sdl = &sdl;
    events.scripted = options.input.empty() ? nullptr : &scripted;
    events.scriptedDelegate = &controller.GetAccelerometerDelegate();
    const int framesPlayed = controller.RunFrames(GetSystemFrameClock(), options.frames,
                                                  [&events](int frame) { events.Serve(frame); });

    // A screenshot asked for and missing fails the play, by its frame.
    std::vector<std::string> missingShots;
    if (!controller.HasQuit() && !controller.IsTerminated())
    {
        if (!options.screenshot.empty())
        {
            RequestScreenshotAtPath(options.screenshot);
            if (!CaptureScreenshotOfSurface())
                missingShots.push_back("frame " + std::to_string(framesPlayed - 1) +
                                       " (the last): the screenshot " + options.screenshot +
                                       " could not be written");
        }
        controller.ApplicationWillTerminate();
    }
    if (!options.input.empty())
    {
        const std::vector<std::string> scripted = play.FinishScreenshots(framesPlayed);
        missingShots.insert(missingShots.begin(), scripted.begin(), scripted.end());
    }
    for (const std::string& missing : missingShots)
        std::fprintf(stderr, "kestrom-player: %s\n", missing.c_str());
    TurnOffServiceBridges();
    DestroyGfxDevice();
    DestroyGLView();
    // A script's Environment.Exit names the status.
    return missingShots.empty() ? GetExitStatusRequestedByScript(0) : 1;
}
