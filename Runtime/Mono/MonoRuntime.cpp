#include "Runtime/Mono/MonoRuntime.h"

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include "Runtime/Export/GUIBindings.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoMessages.h"
#include "Runtime/Mono/MonoRuntimeAdditions.h"
#include "Runtime/Mono/MonoScriptComponentServices.h"
#include "Runtime/Mono/ScriptUpdateBatch.h"
#include "Runtime/Scripting/DeferredRelease.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{

MonoDomain* s_RootDomain = nullptr;
std::vector<std::string> s_AssemblyFolders;

std::string JoinFolders(const std::vector<std::string>& folders)
{
    std::string joined;
    for (const std::string& folder : folders)
    {
        if (!joined.empty())
            joined += ':';
        joined += folder;
    }
    return joined;
}

} // namespace

bool InitializeMono(const std::vector<std::string>& assemblyFolders, const std::string& configFolder)
{
    if (s_RootDomain != nullptr)
        return true;
    for (size_t i = 0; i < assemblyFolders.size(); ++i)
        PrintfConsole("Mono path[%d] = '%s'\n", static_cast<int>(i), assemblyFolders[i].c_str());

    // The assemblies path only puts these folders first; the runtime still
    // finds the system's class libraries where it was installed, which
    // setting its folders would lose.
    mono_set_assemblies_path(JoinFolders(assemblyFolders).c_str());
    s_AssemblyFolders = assemblyFolders;
    // The system's configuration, wherever the caller keeps its own: without
    // it, class-library code that reaches native helpers (formatting a
    // float, an exception's text) aborts.
    mono_config_parse(nullptr);
    // Source files and lines in stack traces, from the assemblies' symbol files.
    mono_debug_init(MONO_DEBUG_FORMAT_MONO);

    s_RootDomain = mono_jit_init_version("Kestrom Root Domain", "v4.0.30319");
    if (s_RootDomain == nullptr)
        return false;
    mono_thread_set_main(mono_thread_current());

    InstallScriptingWrapperBackend(true);
    InstallRuntimeAdditions();
    InstallMonoScriptComponentServices(true);
    InstallScriptGUIHandler(true);
    InstallScriptUpdateBatches(true);
    InstallScriptLoopHooks(true);
    RegisterInternalCalls();
    return true;
}

bool IsMonoInitialized()
{
    return s_RootDomain != nullptr;
}

void CleanupMono()
{
    if (s_RootDomain == nullptr)
        return;
    SetLogPreprocessCallback(nullptr);
    InstallScriptUpdateBatches(false);
    InstallScriptLoopHooks(false);
    InstallScriptGUIHandler(false);
    ReleaseGlobalGUIIDList();
    InstallMonoScriptComponentServices(false);
    InstallScriptingWrapperBackend(false);
    mono_runtime_set_shutting_down();
    mono_jit_cleanup(s_RootDomain);
    s_RootDomain = nullptr;
    // The finalizers that ran as the runtime went down.
    ReleaseDeferredRecords();
    Coroutine::FreeRecordsNoFinalizerWillRelease();
    FreeGUIStyleRecordsNoFinalizerWillRelease();
}

void CollectManagedHeap()
{
    if (s_RootDomain == nullptr)
        return;
    // Through the class library: the embedding call for this leaves the
    // thread in the state native code runs in, in which the collector
    // cannot stop the world.
    static MonoMethod* s_Collect =
        mono_class_get_method_from_name(mono_class_from_name(mono_get_corlib(), "System", "GC"), "Collect", 0);
    MonoObject* exception = nullptr;
    mono_runtime_invoke(s_Collect, nullptr, nullptr, &exception);
}

// The thread's runtime record while this thread is attached through here.
thread_local MonoThread* t_AttachedThread = nullptr;

void AttachCurrentThreadToMono()
{
    if (s_RootDomain != nullptr && t_AttachedThread == nullptr)
        t_AttachedThread = mono_thread_attach(s_RootDomain);
}

void DetachCurrentThreadFromMono()
{
    if (t_AttachedThread == nullptr)
        return;
    mono_thread_detach(t_AttachedThread);
    t_AttachedThread = nullptr;
}

bool IsPlatformAssemblyPath(const char* path)
{
    std::string folder = path != nullptr ? path : "";
    ConvertBackslashesToSlashes(folder);
    size_t lastSlash = folder.rfind('/');
    folder = lastSlash == std::string::npos ? std::string() : folder.substr(0, lastSlash);
    for (const std::string& assemblyFolder : s_AssemblyFolders)
    {
        if (assemblyFolder == folder)
        {
            PrintfConsole("Platform assembly: %s (this message is harmless)\n", path);
            return true;
        }
    }
    PrintfConsole("Non platform assembly: %s (this message is harmless)\n", path);
    return false;
}
