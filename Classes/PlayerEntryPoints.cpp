/*
 * Runs the player's life for the shell and supplies a few platform services to the engine.
 * InitializePlayer installs the hooks through which engine code reaches subsystems it does not
 * link, then brings up scripting, engine, device and first level in order, stopping at the first
 * step that fails. After that, each frame calls UpdateDeviceInput and StepPlayerLoop, and the
 * latter calls QuitPlayer once a quit is requested. s_PlayerInitialised ties these together: it is
 * set when start-up has finished and cleared by cleanup. URL opening and the copy buffer stand
 * apart from that state.
 */
#include "Classes/PlayerEntryPoints.h"

#include "Classes/CameraScriptHooks.h"
#include "Classes/GLView.h"
#include "Classes/Orientation.h"
#include "Classes/RegisterEngineClasses.h"
#include "Classes/ScreenshotCapture.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "PlatformDependent/iPhonePlayer/ShellPlayerHooks.h"
#include "PlatformDependent/iPhonePlayer/iPhoneWWW.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Runtime/Export/AudioBindings.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Export/ApplicationBindings.h"
#include "Runtime/Export/GameObjectBindings.h"
#include "Runtime/Filters/Mesh/PrimitiveCreation.h"
#include "Runtime/Filters/Mesh/RegisterMeshClasses.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerSeams.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Mono/AssemblyImageCheck.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingPlayerHooks.h"
#include "Runtime/GUI/RegisterGUIClasses.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>

extern char** environ;

namespace
{

// True from the end of a successful InitializePlayer until QuitPlayer has cleaned up. A start-up
// that fails part-way leaves it false.
bool s_PlayerInitialised = false;
std::string s_CopyBuffer;

void SetMasterTextureLimitAndReload(int limit)
{
    // The seam passes just a limit, so this adapter fixes the second argument at true.
    Texture::SetMasterTextureLimit(limit, true);
}

void DestroyDelayed(Object* object)
{
    DestroyObjectHighLevel(object);
}

// GameObject.SampleAnimation: the script calls do not link the animation subsystem.
void SampleClip(GameObject& gameObject, Object& clip, float time)
{
    // The script side hands over a plain Object, so the type is checked here; an object that is
    // not an AnimationClip is ignored without a message.
    if (AnimationClip* animationClip = dynamic_pptr_cast<AnimationClip>(&clip))
        SampleAnimation(gameObject, *animationClip, time);
}

// What the program fills of the seams: its class list, the subsystems'
// player hooks, texture quality and the loading thread's texture uploads
// (Texture lives in gfx, which no library below the program links together
// with the player) and high-level delayed destruction.
void InstallProgramHooks()
{
    // The seams are shared player state, filled here with function addresses. Engine code calls
    // through them, so it needs no link dependency on the program.
    PlayerSeams& seams = GetPlayerSeams();
    seams.registerEngineClasses = &RegisterEngineClasses;
    InstallShellPlayerHooks();
    InstallScriptingPlayerHooks();
    InstallAudioPlayerLoopHooks();
    SetScriptAudioCalls(&GetAudioScriptCallTable());
    InstallAnimationPlayerLoopHooks();
    SetSampleAnimationFunction(&SampleClip);
    SetCreatePrimitiveFunction(&CreatePrimitive);
    InstallShaderPlayerHooks();
    InstallGUIPlayerHooks();
    InstallCameraProgramHooks();
    seams.rendering.uploadThreadedTextures = &Texture2D::IntegratePendingTextures;
    seams.rendering.setAnisotropicFilteringMode = &Texture::SetAnisoLimit;
    seams.rendering.setMasterTextureLimit = &SetMasterTextureLimitAndReload;
    SetDelayedDestructionFunction(&DestroyDelayed);
    InstallGLViewServices();
    ApplicationShellCalls applicationCalls;
    applicationCalls.requestScreenshot = &RequestScreenshot;
    SetApplicationShellCalls(applicationCalls);
}

bool Fail(const char* message)
{
    // The message goes through "%s" so that a percent sign in it is printed, not read as a format.
    // The false result lets a caller report and leave in one statement.
    PrintfConsoleAlways("%s", message);
    return false;
}

void ApplyOrientationSettings()
{
    ScreenManager* screen = GetScreenManagerPtr();
    PlayerSettings* settings = GetPlayerSettingsPtr();
    // Either object may be missing; the screen manager then keeps the orientations it already has.
    if (screen == nullptr || settings == nullptr)
        return;
    // The first argument is a bit, not an orientation number: orientation n pairs with 1 << (n -
    // 1). Landscape right is orientation 4 in RequestedOrientationFromSetting and so bit 8 here,
    // landscape left is orientation 3 and bit 4.
    screen->SetAllowedOrientation(1, settings->allowedAutorotateToPortrait);
    screen->SetAllowedOrientation(2, settings->allowedAutorotateToPortraitUpsideDown);
    screen->SetAllowedOrientation(8, settings->allowedAutorotateToLandscapeRight);
    screen->SetAllowedOrientation(4, settings->allowedAutorotateToLandscapeLeft);
    screen->SetRequestedOrientation(RequestedOrientationFromSetting(settings->defaultScreenOrientation));
}

} // namespace

int RequestedOrientationFromSetting(int setting)
{
    // Indexed by the setting, and the two landscape values are not in numeric order: setting 2
    // gives 4, setting 3 gives 3, setting 4 gives 5. The range test keeps a value such as -1 or 7
    // from reading outside the table.
    static const int kOrientations[] = {1, 2, 4, 3, 5};
    return setting >= 0 && setting <= 4 ? kOrientations[setting] : 0;
}

bool InitializePlayer(const std::string& bundlePath)
{
    const std::string dataFolder = AppendPathName(bundlePath, "Data");
    const std::string managedFolder = AppendPathName(dataFolder, "Managed");
    // Hooks go in before any start-up step, because the engine's start-up reaches the class list
    // and the subsystems through them.
    InstallProgramHooks();

    // The runtime ends the process inside itself on an assembly whose
    // structure does not hold: the bundle's are checked before it starts.
    if (!IsDirectoryCreated(managedFolder))
    {
        // Say what is missing before the step that cannot start without it.
        const bool hasData = IsDirectoryCreated(dataFolder);
        // Names the outermost folder that is missing: with no Data folder it reports Data in the
        // bundle, otherwise Managed in Data.
        PrintfConsoleAlways("   no %s folder in '%s'\n", hasData ? "Managed" : "Data",
                            (hasData ? dataFolder : bundlePath).c_str());
        return Fail("   mono intialization failed\n");
    }
    if (!CheckAssembliesInFolder(managedFolder) || !InitializeMono({managedFolder}, managedFolder))
        return Fail("   mono intialization failed\n");
    if (!PlayerInitEngineNoGraphics(dataFolder, bundlePath))
        return Fail("   engine intialization failed\n");
    // Runs between the two engine steps: the player settings are looked up after the engine start
    // without graphics, and the requested orientation is set before the device is created.
    ApplyOrientationSettings();
    if (!CreateGfxDevice())
        return Fail("   gfx device intialization failed\n");
    if (!PlayerInitEngineGraphics())
        return Fail("   gfx intialization failed\n");
    InitTouchInput();
    PlayerLoadFirstLevel();
    g_GfxDevice->BeginFrameStats(true);
    // Both flags are raised last, so no caller sees an initialised player before the first level
    // load has been called. The first guards QuitPlayer, the second informs the engine; QuitPlayer
    // lowers them together.
    s_PlayerInitialised = true;
    SetPlayerInitialised(true);
    return true;
}

bool IsPlayerInitialised()
{
    return s_PlayerInitialised;
}

void UpdateDeviceInput()
{
    // The run loop's slice between frames: web requests hear of their
    // transfers here, paused or not.
    PumpWebRequests();
    // A paused player runs no loop, so its touch frame is left open until it runs again.
    if (GetPlayerPause() == kPlayerRunning)
        EndTouchFrame();
}

bool StepPlayerLoop()
{
    // A script's exit is neither cancelled nor put off, by a pause either.
    const bool running = GetPlayerPause() == kPlayerRunning;
    // A paused player goes on from here only for a script's exit. It then skips the loop step
    // below, but still has to pass the quit test.
    if (!running && !IsExitRequestedByScript())
        return false;
    if (running)
        PlayerLoop(false, true);
    if (!IsQuitRequested())
        return false;
    QuitPlayer();
    return true;
}

void QuitPlayer()
{
    // Makes a repeated call, or one before start-up has finished, return without running the
    // cleanup.
    if (!s_PlayerInitialised)
        return;
    PlayerCleanup(true, true);
    s_PlayerInitialised = false;
    SetPlayerInitialised(false);
}

void PausePlayer(bool pause)
{
    SetPlayerPause(pause ? kPlayerDeepPause : kPlayerRunning);
    SavePlayerPrefs();
}

bool IsGLESAPIEnabled(int api)
{
    return api == 1;
}

bool IsOpenableURL(const std::string& url)
{
    std::string lower(url);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* scheme : {"http://", "https://", "mailto:"})
    {
        const size_t length = std::char_traits<char>::length(scheme);
        if (lower.size() > length && lower.compare(0, length, scheme) == 0)
            return true;
    }
    return false;
}

bool OpenURL(const std::string& url)
{
    if (!IsOpenableURL(url))
    {
        ErrorString(FormatString("Refusing to open '%s': only http, https and mailto addresses are opened",
                                 url.c_str()));
        return false;
    }
    // The address is one argument of the opener; no shell reads it.
    char opener[] = "xdg-open";
    // The spawn call wants writable char pointers, hence local copies of both strings; the list
    // ends with a null pointer.
    std::string argument = url;
    char* arguments[] = {opener, argument.data(), nullptr};
    pid_t child = 0;
    // Finds the opener through PATH and returns an error number, with 0 for success. A true result
    // from OpenURL therefore says the opener was started, not that the address was shown.
    if (posix_spawnp(&child, opener, nullptr, nullptr, arguments, environ) != 0)
    {
        ErrorString(FormatString("Could not start xdg-open to open '%s'", url.c_str()));
        return false;
    }
    // The opener hands the address on and exits; it is not waited for
    // longer than that.
    waitpid(child, nullptr, WNOHANG);
    return true;
}

std::string GetCopyBuffer()
{
    return s_CopyBuffer;
}

void SetCopyBuffer(const std::string& text)
{
    s_CopyBuffer = text;
}

void DevicePlayer::QueryRenderingExtensions()
{
    ::QueryRenderingExtensions();
}

void DevicePlayer::ApplyPendingOrientation()
{
    GetOrientationController().ApplyPendingOrientation();
}
