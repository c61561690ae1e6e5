// The internal calls of KestromEngine.Application (levels, paths, platform
// facts, the log callback switch, URL opening, screenshots).

#include "Runtime/Export/ApplicationBindings.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <mono/metadata/appdomain.h>

#include "PlatformDependent/iPhonePlayer/OpenURL.h"
#include "PlatformDependent/iPhonePlayer/iPhoneDeviceInfo.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Export/ScriptLogDelivery.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{

// Native side of the scripts' Application class. RegisterApplicationBindings ties each
// script-visible name to one function here; scripts then enter through those functions, which
// convert Mono strings, booleans and objects at the edge and hand the work to the engine's
// managers or the platform layer. Where a manager is looked up through a pointer that may be null,
// the function falls back to doing nothing or to an empty, zero or false answer. The state held
// here is the shell call table and the platform code, both replaced through the setters at the
// end.
const char kEngineVersion[] = "3.4.0f5";

// Held by value. Until SetApplicationShellCalls runs, requestScreenshot is null, and
// Application_CaptureScreenshot takes that as its cue to refuse.
ApplicationShellCalls s_ShellCalls;
int s_ScriptPlatform = kScriptPlatformPlayer;

// ---- Quitting and levels ----------------------------------------------------------------------

void Application_Quit()
{
    // Quitting is only a flag on the input manager, so this returns to the script and the script
    // goes on running. Application_CancelQuit clears the same flag to withdraw the request.
    // Without an input manager both do nothing.
    if (InputManager* input = GetInputManagerPtr())
        input->SetQuitRequested(true);
}

void Application_CancelQuit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetQuitRequested(false);
}

MonoBoolean Application_get_isPlaying()
{
    return IsWorldPlaying();
}

int Application_get_loadedLevel()
{
    return GetLoadedLevel();
}

MonoString* Application_get_loadedLevelName()
{
    return CreateMonoString(GetLoadedLevelName());
}

int Application_get_levelCount()
{
    return GetLevelCount();
}

MonoBoolean Application_get_isLoadingLevel()
{
    return IsLoadingLevel();
}

// Resolves the level by name or index to its file paths, creates the load operation and wraps it
// in a managed AsyncOperation for the script to hold. A level that cannot be resolved gives null,
// and no operation is created for it.
MonoObject* Application_LoadLevelAsync(MonoString* levelName, int index, MonoBoolean additive,
                                       MonoBoolean mustCompleteNextFrame)
{
    std::string levelPath, assetPath;
    // Filled in by GetLevelAndAssetPath together with the two paths; none of the three is used
    // unless that call succeeds.
    int levelIndex = -1;
    if (!GetLevelAndAssetPath(MonoStringToCpp(levelName), index, levelPath, assetPath, levelIndex))
        return nullptr;
    PreloadLevelOperation* operation = CreateLevelLoadOperation(
        levelPath, assetPath, levelIndex, additive ? kLoadLevelAdditive : kLoadLevel, mustCompleteNextFrame);
    // The creator's reference passes to the managed holder.
    MonoObject* holder = CreateManagedObject(GetMonoManager()->GetCommonClasses().asyncOperation);
    // The cast to the base class comes before the store, so whoever reads the record back gets an
    // AsyncOperation pointer and need not know the concrete operation type.
    NativeRecordOfHolder(holder) = static_cast<AsyncOperation*>(operation);
    return holder;
}

MonoBoolean Application_CanStreamedLevelBeLoaded(int index)
{
    // Valid indices run from 0 to the count less one: with 5 levels, 4 passes while 5 and -1 fail.
    return index >= 0 && index < GetLevelCount();
}

MonoBoolean Application_CanStreamedLevelBeLoadedByName(MonoString* levelName)
{
    std::string name = MonoStringToCpp(levelName);
    BuildSettings* buildSettings = GetBuildSettingsPtr();
    // A name listed in the build settings is enough; -1 means it is not listed. Only then, or when
    // there are no build settings, is the general streamed level check asked.
    return (buildSettings != nullptr && buildSettings->GetLevelIndex(name) != -1) || CanStreamedLevelBeLoaded(name);
}

float Application_GetStreamProgressForLevel(int index)
{
    // The answer is all or nothing: 1 for an index in the build's range, 0 outside it, never a
    // fraction.
    return index >= 0 && index < GetLevelCount() ? 1.0f : 0.0f;
}

// Everything is on the device: every level is streamed in full.
float Application_GetStreamProgressForLevelByName(MonoString*)
{
    return 1.0f;
}

int Application_get_streamedBytes()
{
    return 0;
}

void Application_DontDestroyOnLoad(MonoObject* target)
{
    // A wrapper with no native object behind it is ignored, and no exception is raised here.
    if (Object* object = MonoObjectToObject(target))
        DontDestroyOnLoad(object);
}

// ---- Environment ------------------------------------------------------------------------------

int Application_get_platform()
{
    return s_ScriptPlatform;
}

// One constant answer bound under three names: get_isEditor, get_isWebPlayer and
// get_webSecurityEnabled. Changing it changes all three. It does not look at s_ScriptPlatform, so
// isEditor stays false even when a test sets the editor's platform code.
MonoBoolean Application_get_false()
{
    return false;
}

MonoString* Application_get_kestromVersion()
{
    return CreateMonoString(kEngineVersion);
}

int Application_GetBuildKestromVersion()
{
    BuildSettings* buildSettings = GetBuildSettingsPtr();
    // Zero stands for "no build settings loaded".
    return buildSettings != nullptr ? buildSettings->m_IntVersion : 0;
}

int Application_GetNumericKestromVersion(MonoString* version)
{
    return static_cast<int>(ParseNumericVersion(MonoStringToCpp(version)));
}

MonoString* Application_get_dataPath()
{
    // Only composes the path inside the bundle; unlike the two folder getters below, it neither
    // checks nor creates anything.
    return CreateMonoString(AppendPathName(GetBundlePath(), "Data"));
}

// The folder, made when missing; empty when there is none or it cannot be made.
MonoString* ExistingFolder(const std::string& folder)
{
    // The order matters: an empty path is rejected before it reaches the file calls, and creation
    // is tried only when the folder is not there yet.
    if (folder.empty() || (!IsDirectoryCreated(folder) && !CreateDirectoryRecursive(folder)))
        return CreateMonoString("");
    return CreateMonoString(folder);
}

// Reading this property can create the folder on disk, so a script may write into a non-empty
// result straight away. The temporary cache path works the same way.
MonoString* Application_get_persistentDataPath()
{
    return ExistingFolder(GetDocumentsDirectory());
}

MonoString* Application_get_temporaryCachePath()
{
    return ExistingFolder(GetCachesDirectory());
}

int Application_get_systemLanguage()
{
    return DetectSystemLanguage();
}

int Application_get_internetReachability()
{
    return GetInternetReachability();
}

MonoString* Application_get_absoluteURL()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return CreateMonoString(settings != nullptr ? settings->absoluteURL : std::string());
}

MonoString* Application_get_srcValue()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return CreateMonoString(settings != nullptr ? settings->srcValue : std::string());
}

MonoString* Application_get_webSecurityHostUrl()
{
    return CreateMonoString("");
}

MonoBoolean Application_get_runInBackground()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->runInBackground;
}

void Application_set_runInBackground(MonoBoolean value)
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    // The incoming value is reduced to true or false before comparing, since a MonoBoolean is a
    // number and need not be exactly 1. An unchanged value stops here, so setting true twice does
    // not set the player running a second time.
    if (settings == nullptr || settings->runInBackground == (value != 0))
        return;
    settings->runInBackground = value != 0;
    // Turning the setting on also puts the player in the running state, which ends a pause in
    // force. Turning it off leaves the pause state as it is.
    if (value)
        SetPlayerPause(kPlayerRunning);
}

int Application_get_targetFrameRate()
{
    return GetTargetFrameRate();
}

void Application_set_targetFrameRate(int frameRate)
{
    SetTargetFrameRate(frameRate);
}

int Application_get_backgroundLoadingPriority()
{
    return GetPreloadManager().GetThreadPriority();
}

void Application_set_backgroundLoadingPriority(int priority)
{
    GetPreloadManager().SetThreadPriority(priority);
}

// ---- Actions ----------------------------------------------------------------------------------

void Application_OpenURL(MonoString* url)
{
    OpenURL(MonoStringToCpp(url));
}

void Application_CaptureScreenshot(MonoString* fileName)
{
    std::string name = MonoStringToCpp(fileName);
    // The shell call is optional, so it is tested on each request. The refusal is logged with the
    // file name, and the script sees no exception from here.
    if (s_ShellCalls.requestScreenshot == nullptr)
    {
        ErrorString(FormatString("Refusing the screen shot '%s': this program takes none", name.c_str()));
        return;
    }
    // The bool result is dropped: the managed method returns nothing, and the shell logs its own
    // refusals.
    s_ShellCalls.requestScreenshot(name);
}

// There is no hosting page on the device: the call is only logged.
void Application_Internal_ExternalCall(MonoString* script)
{
    LogString(FormatString("External Call: %s", MonoStringToCpp(script).c_str()));
}

void Application_SetLogCallbackDefined(MonoBoolean defined, MonoBoolean threaded)
{
    SetScriptLogCallback(defined != 0, threaded != 0);
}

// Ends the process abnormally at once: the runtime's crash report is not
// wanted for a death the script asked for.
[[noreturn]] void AbortProcess()
{
    // abort() is not bound to flush open streams, so buffered output, such as the line printed for
    // mode 0, is written out first.
    std::fflush(nullptr);
    // Puts back the default action for SIGABRT, so that the abort below ends the process without
    // entering a handler installed earlier.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

// Mode 0 prints its line and aborts instead of dereferencing null.
void Application_CommitSuicide(int mode)
{
    // Modes 0 and 2 end the process through AbortProcess, which does not return, so those cases
    // need no break. Mode 1 goes through the assertion log in fatal mode instead. Any other value
    // does nothing.
    switch (mode)
    {
    case 0:
        PrintfConsoleAlways("Committing suicide -- Intentionally Dereferencing NULL pointer\n");
        AbortProcess();
    case 1:
        LogAssertMessage("Intentionally caused fatal error", 0, __FILE__, __LINE__, kLogModeFatal);
        break;
    case 2:
        AbortProcess();
    default:
        break;
    }
}

} // namespace

// Copies the whole table, so the caller's struct may go away afterwards. Passing a
// default-constructed one brings back the refusal of screenshots.
void SetApplicationShellCalls(const ApplicationShellCalls& calls)
{
    s_ShellCalls = calls;
}

// The value is stored unchecked and is what Application.platform returns from the next read on.
void SetScriptPlatform(int platform)
{
    s_ScriptPlatform = platform;
}

void RegisterApplicationBindings()
{
    // Each entry pairs a managed class and method name with its native function. The names must
    // match the managed declarations, and so must the parameter and return types. The table is
    // static, so its entries stay valid after this function returns.
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Application", "Quit", Application_Quit),
        KESTROM_CALL("Application", "CancelQuit", Application_CancelQuit),
        KESTROM_CALL("Application", "get_isPlaying", Application_get_isPlaying),
        KESTROM_CALL("Application", "get_loadedLevel", Application_get_loadedLevel),
        KESTROM_CALL("Application", "get_loadedLevelName", Application_get_loadedLevelName),
        KESTROM_CALL("Application", "get_levelCount", Application_get_levelCount),
        KESTROM_CALL("Application", "get_isLoadingLevel", Application_get_isLoadingLevel),
        KESTROM_CALL("Application", "LoadLevelAsync", Application_LoadLevelAsync),
        KESTROM_CALL("Application", "CanStreamedLevelBeLoaded", Application_CanStreamedLevelBeLoaded),
        KESTROM_CALL("Application", "CanStreamedLevelBeLoadedByName", Application_CanStreamedLevelBeLoadedByName),
        KESTROM_CALL("Application", "GetStreamProgressForLevel", Application_GetStreamProgressForLevel),
        KESTROM_CALL("Application", "GetStreamProgressForLevelByName", Application_GetStreamProgressForLevelByName),
        KESTROM_CALL("Application", "get_streamedBytes", Application_get_streamedBytes),
        KESTROM_CALL("Application", "DontDestroyOnLoad", Application_DontDestroyOnLoad),
        KESTROM_CALL("Application", "get_platform", Application_get_platform),
        KESTROM_CALL("Application", "get_isEditor", Application_get_false),
        KESTROM_CALL("Application", "get_isWebPlayer", Application_get_false),
        KESTROM_CALL("Application", "get_kestromVersion", Application_get_kestromVersion),
        KESTROM_CALL("Application", "GetBuildKestromVersion", Application_GetBuildKestromVersion),
        KESTROM_CALL("Application", "GetNumericKestromVersion", Application_GetNumericKestromVersion),
        KESTROM_CALL("Application", "get_dataPath", Application_get_dataPath),
        KESTROM_CALL("Application", "get_persistentDataPath", Application_get_persistentDataPath),
        KESTROM_CALL("Application", "get_temporaryCachePath", Application_get_temporaryCachePath),
        KESTROM_CALL("Application", "get_systemLanguage", Application_get_systemLanguage),
        KESTROM_CALL("Application", "get_internetReachability", Application_get_internetReachability),
        KESTROM_CALL("Application", "get_absoluteURL", Application_get_absoluteURL),
        KESTROM_CALL("Application", "get_srcValue", Application_get_srcValue),
        KESTROM_CALL("Application", "get_webSecurityEnabled", Application_get_false),
        KESTROM_CALL("Application", "get_webSecurityHostUrl", Application_get_webSecurityHostUrl),
        KESTROM_CALL("Application", "get_runInBackground", Application_get_runInBackground),
        KESTROM_CALL("Application", "set_runInBackground", Application_set_runInBackground),
        KESTROM_CALL("Application", "get_targetFrameRate", Application_get_targetFrameRate),
        KESTROM_CALL("Application", "set_targetFrameRate", Application_set_targetFrameRate),
        KESTROM_CALL("Application", "get_backgroundLoadingPriority", Application_get_backgroundLoadingPriority),
        KESTROM_CALL("Application", "set_backgroundLoadingPriority", Application_set_backgroundLoadingPriority),
        KESTROM_CALL("Application", "OpenURL", Application_OpenURL),
        KESTROM_CALL("Application", "CaptureScreenshot", Application_CaptureScreenshot),
        KESTROM_CALL("Application", "Internal_ExternalCall", Application_Internal_ExternalCall),
        KESTROM_CALL("Application", "SetLogCallbackDefined", Application_SetLogCallbackDefined),
        KESTROM_CALL("Application", "CommitSuicide", Application_CommitSuicide),
    };
    RegisterInternalCallTable(kCalls);
}
