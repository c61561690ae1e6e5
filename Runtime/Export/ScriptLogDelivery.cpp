#include "Runtime/Export/ScriptLogDelivery.h"

#include <deque>
#include <mutex>
#include <utility>

#include <mono/metadata/appdomain.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/EngineWalk.h"
#include "Runtime/BaseClasses/PostponedDestruction.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ManagedException.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogEntryOrigin.h"

std::atomic<bool> g_LogEntriesWaitForScripts{false};

namespace
{

struct WaitingLogEntry
{
    std::string message;
    std::string stackTrace;
    LogType type;
};

// Main thread only.
std::deque<WaitingLogEntry> s_Waiting;
size_t s_Dropped = 0;

// Entries of threads the scripting runtime does not know, for the main
// thread to take. Never destroyed: such threads may log at exit.
struct OtherThreadsEntries
{
    std::mutex mutex;
    std::deque<WaitingLogEntry> entries;
    size_t dropped = 0;
};

OtherThreadsEntries& FromOtherThreads()
{
    static OtherThreadsEntries* const s_Entries = new OtherThreadsEntries();
    return *s_Entries;
}

// While the callback runs on this thread, entries logged are not handed to it.
thread_local bool t_Forwarding = false;

// Application.CallLogCallback while a callback is installed, else null. Set
// on the main thread, read on every thread that logs.
std::atomic<MonoMethod*> s_CallLogCallback{nullptr};

bool LoggedOnMainThread()
{
    return !Thread::IsMainThreadKnown() || Thread::CurrentThreadIsMainThread();
}

// The method to call, or null when no script hears entries here: none is
// installed, or this is the main thread and its script manager is gone (the
// quit), after which its engine runs no more script code. Other threads
// never read the engine's managers.
MonoMethod* CallbackHeardHere()
{
    MonoMethod* method = s_CallLogCallback.load(std::memory_order_acquire);
    if (method != nullptr && LoggedOnMainThread() && GetMonoManagerPtr() == nullptr)
        return nullptr;
    return method;
}

// Whether the scripting runtime knows the calling thread (the main thread,
// the loading thread, the threads scripts start, the finalizer and the
// pool's workers). The engine's own workers (the game service's, the web's)
// are not known to it, and their ends are waited for without a limit (a
// join at quit, the runtime's own clean-up once one is attached): script
// code never runs there.
bool RuntimeKnowsThisThread()
{
    return mono_domain_get() != nullptr;
}

// Calls Application.CallLogCallback.
void InvokeLogCallback(const std::string& message, const std::string& stackTrace, LogType type)
{
    MonoMethod* method = CallbackHeardHere();
    if (method == nullptr || !RuntimeKnowsThisThread())
        return;
    t_Forwarding = true;
    int logType = type;
    void* arguments[] = {CreateMonoString(message), CreateMonoString(stackTrace), &logType};
    MonoObject* exception = nullptr;
    InvokeScriptMethod(method, nullptr, arguments, 0, &exception);
    if (exception != nullptr)
        LogManagedException(exception, 0, "");
    t_Forwarding = false;
}

// An entry of the engine's own on another thread is handed over where it is
// logged: there the callback may not change the set of objects, their
// components, hierarchy or activation, as inside a walk, and what it
// destroys at once waits until that work is done, like a constructor's.
void InvokeLogCallbackInsideEngineWork(const std::string& message, const std::string& stackTrace, LogType type)
{
    EngineWalkScope engineWork("reports an error from the middle of its work");
    ScriptConstructorScope destroyingWaits;
    InvokeLogCallback(message, stackTrace, type);
}

void Wait(const std::string& message, const std::string& stackTrace, LogType type)
{
    if (s_Waiting.size() >= kWaitingLogEntries)
        ++s_Dropped;
    else
        s_Waiting.push_back(WaitingLogEntry{message, stackTrace, type});
    g_LogEntriesWaitForScripts.store(true, std::memory_order_relaxed);
}

// An entry of a thread the runtime does not know waits for the main thread,
// within the same bound as the main thread's own.
void WaitForTheMainThread(const std::string& message, const std::string& stackTrace, LogType type)
{
    OtherThreadsEntries& others = FromOtherThreads();
    {
        std::lock_guard<std::mutex> lock(others.mutex);
        if (others.entries.size() >= kWaitingLogEntries)
            ++others.dropped;
        else
            others.entries.push_back(WaitingLogEntry{message, stackTrace, type});
    }
    g_LogEntriesWaitForScripts.store(true, std::memory_order_release);
}

void DeliverWaiting()
{
    // Cleared before the other threads' entries are taken: one they add
    // meanwhile sets it again.
    g_LogEntriesWaitForScripts.store(false, std::memory_order_relaxed);
    // Taken whole first: the callback may run code that logs or reaches
    // another point where scripts run.
    std::deque<WaitingLogEntry> waiting;
    waiting.swap(s_Waiting);
    size_t dropped = std::exchange(s_Dropped, 0);
    {
        OtherThreadsEntries& others = FromOtherThreads();
        std::lock_guard<std::mutex> lock(others.mutex);
        for (WaitingLogEntry& entry : others.entries)
            waiting.push_back(std::move(entry));
        others.entries.clear();
        dropped += std::exchange(others.dropped, 0);
    }
    for (const WaitingLogEntry& entry : waiting)
        InvokeLogCallback(entry.message, entry.stackTrace, entry.type);
    if (dropped == 0)
        return;
    const std::string note = FormatString("%zu engine log entries were not passed to the log callback: more than %zu "
                                          "came before scripts next ran.",
                                          dropped, kWaitingLogEntries);
    InvokeLogCallback(note, "", LogType_Warning);
    t_Forwarding = true;
    WarningString(note);
    t_Forwarding = false;
}

// Outside the callback, on the main thread, and outside every walk.
bool MayDeliverHere()
{
    return !t_Forwarding && LoggedOnMainThread() && CurrentEngineWalk() == nullptr;
}

} // namespace

void ForwardLogEntryToScripts(const std::string& message, const std::string& stackTrace, LogType type)
{
    if (t_Forwarding || CallbackHeardHere() == nullptr)
        return;
    const bool scriptEntry = IsDeliveringScriptEntry();
    if (!LoggedOnMainThread())
    {
        if (!RuntimeKnowsThisThread())
            WaitForTheMainThread(message, stackTrace, type);
        else if (scriptEntry)
            InvokeLogCallback(message, stackTrace, type);
        else
            InvokeLogCallbackInsideEngineWork(message, stackTrace, type);
        return;
    }
    if (!scriptEntry)
    {
        Wait(message, stackTrace, type);
        return;
    }
    // Script code runs here: what waited is heard first.
    DeliverWaiting();
    InvokeLogCallback(message, stackTrace, type);
}

void DeliverWaitingLogEntriesSlow()
{
    if (MayDeliverHere())
        DeliverWaiting();
}

bool DeliverWaitingLogEntriesBeforeCallSlow(int contextInstanceID)
{
    if (!MayDeliverHere())
        return true;
    // Main thread only: the registry is read without its lock.
    const bool contextLived = Object::IDToPointer(contextInstanceID) != nullptr;
    DeliverWaiting();
    return !contextLived || Object::IDToPointer(contextInstanceID) != nullptr;
}

void SetScriptLogCallback(bool defined, bool threaded)
{
    MonoManager* manager = defined ? GetMonoManagerPtr() : nullptr;
    MonoMethod* method = manager != nullptr ? manager->GetCommonClasses().callLogCallback : nullptr;
    s_CallLogCallback.store(method, std::memory_order_release);
    SetLogCallback(method != nullptr ? &ForwardLogEntryToScripts : nullptr, threaded);
}

void DropWaitingLogEntries()
{
    s_CallLogCallback.store(nullptr, std::memory_order_release);
    s_Waiting.clear();
    s_Dropped = 0;
    {
        OtherThreadsEntries& others = FromOtherThreads();
        std::lock_guard<std::mutex> lock(others.mutex);
        others.entries.clear();
        others.dropped = 0;
    }
    g_LogEntriesWaitForScripts.store(false, std::memory_order_relaxed);
}
