#include "Runtime/Mono/MonoRuntime.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/class.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/profiler.h>
#include <mono/metadata/threads.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "Runtime/Export/EngineEntryGate.h"
#include "Runtime/Export/GUIBindings.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoMessages.h"
#include "Runtime/Mono/MonoRuntimeAdditions.h"
#include "Runtime/Mono/MonoScriptComponentServices.h"
#include "Runtime/Mono/ScriptUpdateBatch.h"
#include "Runtime/Mono/StaticConstructorWatch.h"
#include "Runtime/Scripting/DeferredRelease.h"
#include "Runtime/Scripting/ManagedException.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Threads/StackHeadroom.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/ScopedEnvironmentValue.h"

// The runtime's thread-state transitions, exported by the runtime without a
// header of their own. Each returns null when the runtime keeps no thread
// states, or when the thread is in the asked state already.
extern "C" void* mono_threads_enter_gc_unsafe_region(void** stackData);
extern "C" void mono_threads_exit_gc_unsafe_region(void* cookie, void** stackData);
extern "C" void* mono_threads_enter_gc_safe_region(void** stackData);
extern "C" void mono_threads_exit_gc_safe_region(void* cookie, void** stackData);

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

// How the runtime stops threads for a collection. The build embedded here
// collects with Boehm's collector, which stops every thread registered with
// it by a signal, wherever the thread is: the preemptive policy, the one
// that collector supports. The build's default is the hybrid policy, under
// which the runtime also tracks each thread's state (running managed code,
// or blocking in native code: the state it puts an internal call's thread
// in) and aborts the process when a collection starts on a thread in the
// blocking state ("Cannot transition thread ... from STATE_BLOCKING with
// DO_BLOCKING"): any internal call that makes a new string, array or object
// could start one. Under the preemptive policy the runtime tracks no states,
// so native code on any thread attached to the runtime may touch managed
// objects. The runtime reads its policy from the environment once, while
// it starts, and this build has no call to set it: the host sets the
// variable for the start alone, whatever the user's environment holds, and
// puts the user's value back.
const char* const kSuspendPolicyVariable = "MONO_THREADS_SUSPEND";
const char* const kSuspendPolicy = "preemptive";

// Whether the runtime tracks thread states: entering the blocking state
// from the running one answers a cookie only then.
bool RuntimeTracksThreadStates()
{
    void* stackData = nullptr;
    void* running = mono_threads_enter_gc_unsafe_region(&stackData);
    void* blocking = mono_threads_enter_gc_safe_region(&stackData);
    const bool tracked = blocking != nullptr;
    mono_threads_exit_gc_safe_region(blocking, &stackData);
    mono_threads_exit_gc_unsafe_region(running, &stackData);
    return tracked;
}

// The player starts the runtime before any thread of its own, so nothing
// reads the environment while the policy is in it.
// The runtime's legacy unhandled-exception policy: an exception no handler
// took on a thread other than the main one ends at most that thread. A
// thread-pool worker goes on with its next work item and the finalizer
// thread with its next finalizer; under the runtime's default policy either
// ends the process, or, through the hook below, leaves the pool a worker
// short for good (the pool counts the ended worker as busy, and adds one
// only every half second). This build exports no setter for the policy; its
// configuration reader sets it from this element.
const char* const kLegacyUnhandledExceptionPolicy =
    "<configuration><runtime><legacyUnhandledExceptionPolicy enabled=\"true\" /></runtime></configuration>";

MonoDomain* StartRootDomain()
{
    ScopedEnvironmentValue policy(kSuspendPolicyVariable, kSuspendPolicy);
    // The system's configuration, wherever the caller keeps its own: without
    // it, class-library code that reaches native helpers (formatting a
    // float, an exception's text) aborts.
    mono_config_parse(nullptr);
    mono_config_parse_memory(kLegacyUnhandledExceptionPolicy);
    // Under that policy the runtime drops a work item's or a finalizer's
    // exception without a word: the handlers the runtime runs as the
    // exception leaves them tell the engine (ClauseRan). Must be asked before
    // the runtime starts; it costs every `finally` about 2 ns.
    mono_profiler_enable_clauses();
    // Source files and lines in stack traces, from the assemblies' symbol files.
    mono_debug_init(MONO_DEBUG_FORMAT_MONO);
    return mono_jit_init_version("Kestrom Root Domain", "v4.0.30319");
}

// The runtime's finalizer thread, told by what it does rather than by its
// name, which any script may give its own thread: the runtime tells the
// profiler interface on that thread alone, each time it is about to run a
// batch of finalizers, so the thread is recorded before any finalizer of
// that batch can throw.
std::atomic<pthread_t> s_FinalizerThread{};
std::atomic<bool> s_FinalizerThreadKnown{false};
std::atomic<MonoThread*> s_FinalizerRuntimeThread{nullptr};

// Whether the finalizer thread is inside a batch: between two finalizers of
// one batch it runs none, yet more are queued and it goes on at once.
std::atomic<bool> s_FinalizerBatchRuns{false};

void RecordFinalizerThread(MonoProfiler*)
{
    s_FinalizerThread.store(pthread_self());
    s_FinalizerRuntimeThread.store(mono_thread_current());
    s_FinalizerThreadKnown.store(true);
    s_FinalizerBatchRuns.store(true);
}

void FinalizerBatchEnded(MonoProfiler*)
{
    s_FinalizerBatchRuns.store(false);
}

bool IsRuntimeFinalizerThread()
{
    return s_FinalizerThreadKnown.load() && pthread_equal(s_FinalizerThread.load(), pthread_self()) != 0;
}

// When the finalizer running now began (steady-clock milliseconds), 0 while
// none runs. The runtime's clean-up waits 40 s for its finalizer thread, so
// a finalizer that never returns (a wait, a loop) would hold the quit that
// long: the clean-up stops such finalizers first.
std::atomic<long long> s_FinalizerBusySince{0};
// How long the first finalizer may still run at quit; once one had to be
// stopped, how long each later one may (ample for one that releases what
// its object held); and the quit's whole share for finalizers, after which
// the runtime's own clean-up takes over.
const long long kFirstFinalizerGraceMs = 1000;
const long long kLaterFinalizerGraceMs = 50;
const long long kFinalizersAtQuitMs = 4000;

long long SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The text of an exception for a log line, read from the object without
// running managed code (the runtime may be in the middle of unwinding).
std::string ExceptionText(MonoObject* exception)
{
    std::string text = mono_class_get_name(mono_object_get_class(exception));
    static MonoClassField* s_Message = mono_class_get_field_from_name(mono_get_exception_class(), "_message");
    MonoString* message = nullptr;
    if (s_Message != nullptr)
        mono_field_get_value(exception, s_Message, &message);
    if (message != nullptr)
        text += ": " + MonoStringToCpp(message);
    return text;
}

// The boundary through which the runtime calls managed code from its own
// native code and catches what it throws.
bool IsRuntimeInvokeWrapper(MonoMethod* method)
{
    return std::strncmp(mono_method_get_name(method), "runtime_invoke_", 15) == 0 &&
           mono_class_get_image(mono_method_get_class(method)) == mono_get_corlib();
}

// The pool's loop over queued work items: a work item's exception that
// leaves it runs its `finally` on the way out, and nothing in the pool
// catches it.
MonoMethod* s_PoolDispatch = nullptr;

void FindPoolDispatch()
{
    MonoClass* queue = mono_class_from_name(mono_get_corlib(), "System.Threading", "ThreadPoolWorkQueue");
    s_PoolDispatch = queue != nullptr ? mono_class_get_method_from_name(queue, "Dispatch", 0) : nullptr;
}

// On the finalizer thread while a finalizer runs: the exception the
// runtime's boundary caught at the last handler that ran, null when a later
// handler ran since (then the finalizer itself handled what it caught).
thread_local bool t_RunningFinalizer = false;
thread_local MonoObject* t_CaughtAtTheBoundary = nullptr;

void FinalizerStarted(MonoProfiler*, MonoObject*)
{
    t_RunningFinalizer = true;
    t_CaughtAtTheBoundary = nullptr;
    s_FinalizerBusySince.store(SteadyMilliseconds());
}

std::atomic<int> s_PauseBetweenFinalizersMs{0};

void FinalizerEnded(MonoProfiler*, MonoObject*)
{
    s_FinalizerBusySince.store(0);
    if (const int pause = s_PauseBetweenFinalizersMs.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    t_RunningFinalizer = false;
    MonoObject* exception = t_CaughtAtTheBoundary;
    t_CaughtAtTheBoundary = nullptr;
    // Still held by the runtime, which drops it just after this call. An
    // abort is the quit's, of a finalizer that did not return.
    if (exception != nullptr && !IsThreadAbort(exception))
        ErrorString(FormatString("A finalizer left an exception unhandled (%s): the finalizer thread goes on with the "
                                 "next one.",
                                 ExceptionText(exception).c_str()));
}

// Every exception handler the runtime runs (a `finally` on the normal path
// too, with no exception): one error per work item or finalizer whose
// exception nobody handled.
void ClauseRan(MonoProfiler*, MonoMethod* method, uint32_t, MonoExceptionEnum type, MonoObject* exception)
{
    if (t_RunningFinalizer)
    {
        const bool caught = type == MONO_EXCEPTION_CLAUSE_NONE || type == MONO_EXCEPTION_CLAUSE_FILTER;
        t_CaughtAtTheBoundary = exception != nullptr && caught && IsRuntimeInvokeWrapper(method) ? exception : nullptr;
        return;
    }
    if (exception == nullptr || method != s_PoolDispatch || IsThreadAbort(exception))
        return;
    ErrorString(FormatString("A thread-pool work item left an exception unhandled (%s): the pool goes on with the "
                             "next one.",
                             ExceptionText(exception).c_str()));
}

// Set once the quit left the runtime up for the process to end with (a
// thread it stopped did not end, or the finalizer thread still had work
// when its share ran out): from then on the finalizer thread ends at its
// next engine entry, since nothing waits for it any more and the engine
// goes away under it.
std::atomic<bool> s_RuntimeLeftUp{false};

bool FinalizerThreadHasWork()
{
    return s_FinalizerRuntimeThread.load() != nullptr &&
           (s_FinalizerBusySince.load() != 0 || s_FinalizerBatchRuns.load() || mono_gc_pending_finalizers());
}

// At quit: a finalizer that runs past its grace is aborted (the runtime
// takes the abort back on its finalizer thread and goes on to the next
// finalizer), until the finalizer thread is idle with none queued, or the
// quit's share for finalizers is spent. Between two finalizers of a batch,
// and between a batch and the next one queued meanwhile, the thread runs
// none for a moment (longer on a loaded machine): the batch and the queue,
// not the finalizer alone, tell when it is done, or the next finalizer that
// does not return would hold the runtime's own wait. Logged once, with the
// count at the end. Returns whether the thread ran out of work: the
// runtime's clean-up waits 40 s more for one that did not (a finalizer that
// takes every abort back, or finalizers that keep making more), so the
// quit then leaves the runtime up instead, logged once.
bool StopFinalizersThatDoNotReturn()
{
    const long long deadline = SteadyMilliseconds() + kFinalizersAtQuitMs;
    long long lastStopped = 0;
    int stopped = 0;
    bool hasWork = FinalizerThreadHasWork();
    while (hasWork && SteadyMilliseconds() < deadline)
    {
        const long long since = s_FinalizerBusySince.load();
        const long long grace = stopped == 0 ? kFirstFinalizerGraceMs : kLaterFinalizerGraceMs;
        if (since != 0 && since != lastStopped && SteadyMilliseconds() - since >= grace)
        {
            if (stopped == 0)
                ErrorString(FormatString("A finalizer has not returned for %lld ms at quit: it is aborted, and so is "
                                         "every later one that does not return at once, so that the quit does not "
                                         "wait for them.",
                                         SteadyMilliseconds() - since));
            lastStopped = since;
            ++stopped;
            mono_thread_stop(s_FinalizerRuntimeThread.load());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(stopped == 0 ? 10 : 1));
        hasWork = FinalizerThreadHasWork();
    }
    if (stopped > 1)
        ErrorString(FormatString("%d finalizers were aborted at quit.", stopped));
    if (hasWork)
        ErrorString(FormatString("The finalizer thread was still busy when the quit's %lld ms for finalizers ran "
                                 "out: the runtime is left up for the process to end with, and a finalizer that "
                                 "calls the engine from now on ends its thread there.",
                                 kFinalizersAtQuitMs));
    return !hasWork;
}

// The runtime's clean-up waits, without a limit, for every thread that is
// not a background one: a thread a script starts is one unless the script
// says otherwise, and one that never ends (a loop, a blocking read) would
// hold the player at quit for good. The engine ends and detaches its own
// threads before the clean-up, so no thread the runtime starts from here
// on holds it.
mono_bool NeverWaitedForAtQuit(MonoThread*)
{
    return false;
}

// The threads the runtime started since it came up (those of scripts and
// the pool's workers), each by its runtime record, kept alive by a handle:
// recorded as each starts, dropped as it ends. A thread the engine attaches
// is its own (AttachCurrentThreadToMono forgets it). A pool worker is marked
// while it runs the pool's dispatch of work items (PoolDispatchEntered), and
// not while it waits for work.
struct RuntimeThreadRecord
{
    uint32_t handle = 0;
    bool inPoolDispatch = false;
};
// A thread the runtime starts may start or end while the program's exit
// handlers run (a runtime thread starting another as the process ends, after
// the statics' destructors): the record is never destroyed.
struct RuntimeThreads
{
    std::mutex mutex;
    std::unordered_map<uintptr_t, RuntimeThreadRecord> byId;
};
RuntimeThreads& TheRuntimeThreads()
{
    static RuntimeThreads* const s_Threads = new RuntimeThreads;
    return *s_Threads;
}

void ForgetRuntimeThread(uintptr_t id)
{
    std::lock_guard<std::mutex> lock(TheRuntimeThreads().mutex);
    auto found = TheRuntimeThreads().byId.find(id);
    if (found == TheRuntimeThreads().byId.end())
        return;
    mono_gchandle_free(found->second.handle);
    TheRuntimeThreads().byId.erase(found);
}

void RuntimeThreadStarted(MonoProfiler*, uintptr_t id)
{
    // Raised on the new thread itself, before any of its managed code runs.
    MonoThread* thread = mono_thread_current();
    mono_thread_set_manage_callback(thread, &NeverWaitedForAtQuit);
    std::lock_guard<std::mutex> lock(TheRuntimeThreads().mutex);
    if (TheRuntimeThreads().byId.count(id) == 0)
        TheRuntimeThreads().byId[id].handle = mono_gchandle_new(reinterpret_cast<MonoObject*>(thread), false);
}

void MarkCallerInPoolDispatch(bool inDispatch)
{
    std::lock_guard<std::mutex> lock(TheRuntimeThreads().mutex);
    auto found = TheRuntimeThreads().byId.find(static_cast<uintptr_t>(pthread_self()));
    if (found != TheRuntimeThreads().byId.end())
        found->second.inPoolDispatch = inDispatch;
}

// The runtime takes back the quit's abort of a background thread in a work
// item that resets it or holds in a `finally`, and then waits for it without
// a limit in its clean-up: the quit must know which workers are in a work
// item. The dispatch alone is instrumented, once for each of its calls
// rather than each work item.
MonoProfilerCallInstrumentationFlags InstrumentPoolDispatch(MonoProfiler*, MonoMethod* method)
{
    if (s_PoolDispatch == nullptr || method != s_PoolDispatch)
        return MONO_PROFILER_CALL_INSTRUMENTATION_NONE;
    return static_cast<MonoProfilerCallInstrumentationFlags>(MONO_PROFILER_CALL_INSTRUMENTATION_ENTER |
                                                             MONO_PROFILER_CALL_INSTRUMENTATION_LEAVE |
                                                             MONO_PROFILER_CALL_INSTRUMENTATION_EXCEPTION_LEAVE);
}

void PoolDispatchEntered(MonoProfiler*, MonoMethod* method, MonoProfilerCallContext*)
{
    if (method == s_PoolDispatch)
        MarkCallerInPoolDispatch(true);
}

void PoolDispatchLeft(MonoProfiler*, MonoMethod* method, MonoProfilerCallContext*)
{
    if (method == s_PoolDispatch)
        MarkCallerInPoolDispatch(false);
}

void PoolDispatchLeftByException(MonoProfiler*, MonoMethod* method, MonoObject*)
{
    if (method == s_PoolDispatch)
        MarkCallerInPoolDispatch(false);
}

// A field of one of the runtime's own thread classes (System.Threading's
// Thread or InternalThread), or null if the class or field is missing.
MonoClassField* RuntimeThreadField(const char* className, const char* fieldName)
{
    MonoClass* found = mono_class_from_name(mono_get_corlib(), "System.Threading", className);
    return found != nullptr ? mono_class_get_field_from_name(found, fieldName) : nullptr;
}

// Whether a thread of the runtime was started by a script: from managed
// code, with a delegate to run (the pool's workers, the finalizer thread and
// the runtime's other threads of its own have none).
bool IsAScriptThread(MonoObject* thread)
{
    static MonoClassField* s_StartDelegate = RuntimeThreadField("Thread", "m_Delegate");
    MonoObject* start = nullptr;
    if (thread != nullptr && s_StartDelegate != nullptr)
        mono_field_get_value(thread, s_StartDelegate, &start);
    return start != nullptr;
}

// The recorded threads the quit stops, but the calling one: those scripts
// started that still run, and pool workers in a work item. A script's thread
// may end the program (the exit runs the quit's close on it), and never
// waits for itself.
struct ThreadsToStop
{
    std::vector<MonoThread*> threads;
    int poolWorkers = 0;

    // For the quit's log line, e.g. "1 thread(s) a script started".
    std::string Describe() const
    {
        const int scriptThreads = static_cast<int>(threads.size()) - poolWorkers;
        std::string text;
        if (scriptThreads > 0)
            text = FormatString("%d thread(s) a script started", scriptThreads);
        if (poolWorkers > 0)
            text += FormatString("%s%d pool worker(s) in a work item", text.empty() ? "" : " and ", poolWorkers);
        return text;
    }
};

ThreadsToStop ThreadsTheQuitStops()
{
    ThreadsToStop busy;
    const uintptr_t caller = static_cast<uintptr_t>(pthread_self());
    std::lock_guard<std::mutex> lock(TheRuntimeThreads().mutex);
    for (const auto& entry : TheRuntimeThreads().byId)
    {
        if (entry.first == caller)
            continue;
        MonoObject* thread = mono_gchandle_get_target(entry.second.handle);
        if (IsAScriptThread(thread))
            busy.threads.push_back(reinterpret_cast<MonoThread*>(thread));
        else if (entry.second.inPoolDispatch)
        {
            busy.threads.push_back(reinterpret_cast<MonoThread*>(thread));
            ++busy.poolWorkers;
        }
    }
    return busy;
}

// Whether the calling thread is one the runtime started (a script's own, a
// pool worker, the timers' thread) rather than one the engine attached.
bool OnARuntimeThread()
{
    std::lock_guard<std::mutex> lock(TheRuntimeThreads().mutex);
    return TheRuntimeThreads().byId.count(static_cast<uintptr_t>(pthread_self())) != 0;
}

// The runtime's record of a thread (its InternalThread), which Thread.Abort
// hands the runtime; null if the runtime's classes lack it.
MonoObject* InternalRecordOf(MonoThread* thread)
{
    static MonoClassField* s_Internal = RuntimeThreadField("Thread", "internal_thread");
    MonoObject* internal = nullptr;
    if (thread != nullptr && s_Internal != nullptr)
        mono_field_get_value(reinterpret_cast<MonoObject*>(thread), s_Internal, &internal);
    return internal;
}

// The abort requested of the thread whose exception is already raised, or
// null: read from the runtime's record of the thread, without running
// managed code.
MonoException* RaisedAbort(MonoThread* thread)
{
    const int kAbortRequested = 128;
    static MonoClassField* s_State = RuntimeThreadField("InternalThread", "state");
    static MonoClassField* s_AbortException = RuntimeThreadField("InternalThread", "abort_exc");
    if (s_State == nullptr || s_AbortException == nullptr)
        return nullptr;
    MonoObject* internal = InternalRecordOf(thread);
    if (internal == nullptr)
        return nullptr;
    int32_t state = 0;
    MonoObject* exception = nullptr;
    mono_field_get_value(internal, s_State, &state);
    mono_field_get_value(internal, s_AbortException, &exception);
    return (state & kAbortRequested) != 0 ? reinterpret_cast<MonoException*>(exception) : nullptr;
}

// Raises on the calling thread the abort already raised on it, else a new
// one (a self-abort is raised inside a `finally` too). Returns only when an
// abort is requested and held back: the runtime holds one back while the
// thread runs a `finally` or a handler of an unhandled exception.
void RaiseAbortOfThisThread()
{
    MonoThread* self = mono_thread_current();
    if (MonoException* raised = RaisedAbort(self))
        mono_raise_exception(raised);
    mono_thread_stop(self);
}

// Thread.Abort's internal call as the runtime implements it: the handles of
// the thread's record and of the state (each the address of a slot holding
// the object), and the error the runtime makes the caller's pending
// exception (a thread's abort of itself, raised as the call returns).
typedef void (*RuntimeAbortCall)(MonoObject** thread, MonoObject** state, MonoError* error);
RuntimeAbortCall s_RuntimeAbort = nullptr;
std::atomic<bool> s_LoggedMainThreadAbortRefused{false};

// Thread.Abort as scripts reach it: another thread's abort of the main
// thread is refused, logged once. The runtime raises such an abort wherever
// the main thread's managed code is, the engine's own included, and one
// that reaches the boundary of a call the engine made into managed code
// ends the main thread there, which the runtime does by ending the process
// in the middle of the frame or of the teardown. A thread's abort of
// itself, and of any thread but the main one, is the runtime's.
void AbortUnlessTheMainThread(MonoObject* thread, MonoObject* state)
{
    MonoThread* main = mono_thread_get_main();
    if (thread != nullptr && thread == InternalRecordOf(main) && mono_thread_current() != main)
    {
        if (!s_LoggedMainThreadAbortRefused.exchange(true))
            ErrorString("A script asked from another thread to abort the main thread: refused (logged once), the "
                        "main thread runs the engine's own work.");
        return;
    }
    MonoError error;
    mono_error_init(&error);
    s_RuntimeAbort(&thread, &state, &error);
}

// Puts AbortUnlessTheMainThread before the runtime's own call: a call the
// host registers is found before the runtime's table.
void GuardTheMainThreadFromAborts()
{
    MonoClass* threadClass = mono_class_from_name(mono_get_corlib(), "System.Threading", "Thread");
    MonoMethod* abort = threadClass != nullptr ? mono_class_get_method_from_name(threadClass, "Abort_internal", 2)
                                               : nullptr;
    s_RuntimeAbort = abort != nullptr ? reinterpret_cast<RuntimeAbortCall>(mono_lookup_internal_call(abort))
                                      : nullptr;
    if (s_RuntimeAbort == nullptr)
    {
        ErrorString("The runtime has no Thread.Abort call to guard: a script's abort of the main thread may end "
                    "the player.");
        return;
    }
    AddInternalCall("System.Threading.Thread::Abort_internal(System.Threading.InternalThread,object)",
                    reinterpret_cast<const void*>(&AbortUnlessTheMainThread));
}

std::atomic<bool> s_LoggedThreadAbortedAtEntry{false};

// The thread's runtime record while the engine has attached this thread of
// its own (the loading thread) through AttachCurrentThreadToMono.
thread_local MonoThread* t_AttachedThread = nullptr;

// How long from the quit's close a thread whose abort is held back may still
// enter the engine, and when that ends (steady-clock milliseconds): within
// the threads' whole share at quit (kThreadsAtQuitMs).
const long long kHeldBackAbortGraceMs = 1000;
std::atomic<long long> s_AbortOnlyUntil{0};

std::atomic<bool> s_LoggedEntryInFinallyRefused{false};

void EndThisThreadPastTheGrace()
{
    if (SteadyMilliseconds() >= s_AbortOnlyUntil.load())
        mono_thread_exit();
}

// Whether the IL offset lies in a `finally` or fault handler of the method.
bool IsInAFinally(MonoMethod* method, int32_t ilOffset)
{
    MonoMethodHeader* header = mono_method_get_header(method);
    if (header == nullptr)
        return false;
    bool inside = false;
    void* iterator = nullptr;
    MonoExceptionClause clause;
    while (!inside && mono_method_header_get_clauses(header, method, &iterator, &clause))
    {
        const bool finallyOrFault =
            clause.flags == MONO_EXCEPTION_CLAUSE_FINALLY || clause.flags == MONO_EXCEPTION_CLAUSE_FAULT;
        inside = finallyOrFault && static_cast<uint32_t>(ilOffset) >= clause.handler_offset &&
                 static_cast<uint32_t>(ilOffset) - clause.handler_offset < clause.handler_len;
    }
    mono_metadata_free_mh(header);
    return inside;
}

mono_bool StopAtAFrameInAFinally(MonoMethod* method, int32_t, int32_t ilOffset, mono_bool managed, void* found)
{
    if (!managed || method == nullptr || ilOffset < 0 || !IsInAFinally(method, ilOffset))
        return false;
    *static_cast<bool*>(found) = true;
    return true;
}

// Whether script code below the entry runs a `finally` (or calls from one).
bool CalledFromAFinally()
{
    bool found = false;
    mono_stack_walk(&StopAtAFrameInAFinally, &found);
    return found;
}

// Once the quit began, a thread the runtime started that enters the engine
// (a script's own, a pool worker running a work item, a task or a timer's
// callback) is aborted there, before the entry does anything: its `finally`
// blocks run as it unwinds (a lock it holds is released for the script's
// OnDestroy), and an abort that a handler or an invoke boundary below the
// entry took back (a log callback's managed code) is raised again at each
// entry until the thread ends. Ending the thread outright instead would skip
// every `finally`; leaving it in the engine would let it start a collection
// while the runtime's clean-up is part way, which then waits for good for
// the threads to answer its stop of the world. A raise from inside a
// `finally` as the abort unwinds nests the runtime's unwinding on the
// thread's stack (the `finally` ends there, and those further out still
// run), so in a deep recursion whose every `finally` calls the engine each
// level nests once more: once the stack is nearly full, such an entry is
// refused instead (returns false), the `finally` runs on, and the abort
// already on its way carries the unwind on as it ends. The pool takes the
// abort of a work item back and goes on with its next one. The finalizer thread has its own stop
// (StopFinalizersThatDoNotReturn), and ends at an entry only once the
// runtime is left up. Past the grace the thread ends at its entry.
bool AbortThreadAtQuit()
{
    if (IsRuntimeFinalizerThread())
    {
        if (s_RuntimeLeftUp.load())
            mono_thread_exit();
        return true;
    }
    if (!OnARuntimeThread())
        return true;
    if (!s_LoggedThreadAbortedAtEntry.exchange(true))
        ErrorString("Script code on a thread the engine did not start called the engine during the quit: that "
                    "thread is aborted at each such call until it ends.");
    if (RaisedAbort(mono_thread_current()) != nullptr && IsThreadStackNearlyFull(kRuntimeStackGuard) &&
        CalledFromAFinally())
    {
        EndThisThreadPastTheGrace();
        if (!s_LoggedEntryInFinallyRefused.exchange(true))
            ErrorString("A script's finally called the engine while its thread's abort at the quit unwound, with the "
                        "thread's stack nearly full: such calls are refused (logged once) and the abort goes on.");
        return false;
    }
    // The entry runs when no abort could be raised, so that the handler can
    // finish.
    RaiseAbortOfThisThread();
    EndThisThreadPastTheGrace();
    return true;
}

// A script's Environment.Exit, in place of the runtime's own, which suspends
// every other thread attached to the runtime until each stops itself in
// managed code (the engine's loading thread, waiting for work in native
// code, and a main thread inside the engine never do: the player hung for
// good) and then ends the process without the engine's quit. Here the exit
// asks the quit, which no script cancels, with its status, and the calling
// thread leaves the script's code as the quit's stop of threads makes it
// leave: by an abort, raised at once, not by waiting in the call, so that its
// `finally` blocks free what it holds (a lock OnApplicationQuit or OnDestroy
// takes, a finalizer that GC.WaitForPendingFinalizers waits for) before the
// quit needs it. On the main thread the engine takes the abort back at its
// boundary and the frame, or the quit under way, goes on to the quit's end;
// a thread the runtime started ends, or is stopped at the quit as any other;
// the finalizer thread goes on with the next finalizer. The engine's loading
// thread, in a constructor, cannot take an abort (it would end in native
// code): it stays in the call, which the quit abandons as it does a script
// call that never returns. Never returns to the script.
void ExitAsAScriptAsks(int32_t status)
{
    if (RequestExitFromScript(status))
        LogString(FormatString("A script called Environment.Exit(%d): the player quits and ends with that status.",
                               static_cast<int>(status)));
    if (t_AttachedThread != nullptr)
    {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    RaiseAbortOfThisThread();
    // An abort requested of the thread and held back (in a `finally`): the
    // runtime raises it at the end of each handler the new one reaches.
    mono_raise_exception(mono_get_exception_thread_abort());
}

// How long the threads the quit stops have to end.
const long long kThreadsAtQuitMs = 2000;

// Aborts each thread `list` names, again every few milliseconds (a thread
// may take an abort back), until it names none or the quit's share for
// threads ran out; returns those it still names.
ThreadsToStop StopUntilEnded(ThreadsToStop (*list)())
{
    ThreadsToStop running = list();
    const long long deadline = SteadyMilliseconds() + kThreadsAtQuitMs;
    while (!running.threads.empty() && SteadyMilliseconds() < deadline)
    {
        for (MonoThread* thread : running.threads)
            mono_thread_stop(thread);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        running = list();
    }
    return running;
}

// At quit, before anything is torn down: a thread a script started that
// still runs, and a pool worker in a work item, is aborted where it runs,
// and ends at its next engine entry in any case. A worker waiting for work
// is left until the runtime shuts down (EndPoolThreadsBeforeCleanup).
// Returns whether every one ended within the grace; logged once.
bool StopThreadsAtQuit()
{
    const ThreadsToStop atFirst = ThreadsTheQuitStops();
    if (atFirst.threads.empty())
        return true;
    const std::string found = atFirst.Describe();
    const ThreadsToStop running = StopUntilEnded(&ThreadsTheQuitStops);
    if (running.threads.empty())
    {
        ErrorString(FormatString("%s still ran at quit: they were ended.", found.c_str()));
        return true;
    }
    ErrorString(FormatString("%s still ran at quit and did not end: the runtime is left up for the process to end "
                             "with.",
                             running.Describe().c_str()));
    return false;
}

// Whether the runtime started the thread for its pool: a worker, the
// pool's monitor or its wait for sockets.
bool IsAPoolThread(MonoThread* thread)
{
    static MonoClassField* s_PoolFlag = RuntimeThreadField("InternalThread", "threadpool_thread");
    MonoObject* internal = InternalRecordOf(thread);
    MonoBoolean inPool = 0;
    if (internal != nullptr && s_PoolFlag != nullptr)
        mono_field_get_value(internal, s_PoolFlag, &inPool);
    return inPool != 0;
}

// The pool's threads still recorded, but the calling one.
ThreadsToStop PoolThreadsStillUp()
{
    ThreadsToStop up;
    const uintptr_t caller = static_cast<uintptr_t>(pthread_self());
    std::lock_guard<std::mutex> lock(TheRuntimeThreads().mutex);
    for (const auto& entry : TheRuntimeThreads().byId)
    {
        MonoThread* thread = reinterpret_cast<MonoThread*>(mono_gchandle_get_target(entry.second.handle));
        if (entry.first != caller && IsAPoolThread(thread))
            up.threads.push_back(thread);
    }
    up.poolWorkers = static_cast<int>(up.threads.size());
    return up;
}

// Once the runtime is marked as shutting down, before its clean-up: the
// pool's threads, those waiting for work included, are aborted here and
// must end within the quit's share for threads. The runtime's clean-up
// aborts them itself and then waits for each without a limit, yet a worker
// whose abort was requested before it began waiting for work (seen while
// the pool still grew workers at the quit) is not woken by a later abort
// and waits out its own pause of up to a minute. Returns whether every one ended; logged once if not.
bool EndPoolThreadsBeforeCleanup()
{
    const ThreadsToStop left = StopUntilEnded(&PoolThreadsStillUp);
    if (left.threads.empty())
        return true;
    ErrorString(FormatString("%d of the thread pool's threads did not end as the runtime shut down: the runtime is "
                             "left up for the process to end with.",
                             static_cast<int>(left.threads.size())));
    return false;
}

// Set once the quit found threads a script started, or pool workers in a
// work item, that would not end: the runtime is then left up for the process to end with, and no later close
// waits for them again.
std::atomic<bool> s_ThreadsLeftRunning{false};

// The program's end (leaving main, or std::exit on any thread) runs the
// destructors of the engine's statics: the threads scripts started end
// before, whatever quit path the program took.
void CloseToOtherThreadsAtExit()
{
    CloseRuntimeToOtherThreads();
}

void LogExceptionThatEndsAScriptThread(MonoObject* exception)
{
    ErrorString(FormatString("An exception (%s) was not handled on a thread a script started: that thread ends, the "
                             "player goes on.",
                             ExceptionText(exception).c_str()));
}

// An exception no handler took on a thread a script started: the runtime
// raises the application domain's UnhandledException event on that thread
// (the engine assembly's handler calls RecordExceptionEndingAScriptThread)
// where the exception was thrown, for endless recursion at the very end of
// the thread's stack, so the thread only keeps it there and logs it as it
// ends (RuntimeThreadEnded).
thread_local uint32_t t_ExceptionEndingTheThread = 0;

void RecordExceptionEndingAScriptThread(MonoObject* exception)
{
    if (exception != nullptr && t_ExceptionEndingTheThread == 0)
        t_ExceptionEndingTheThread = mono_gchandle_new(exception, false);
}

void RuntimeThreadEnded(MonoProfiler*, uintptr_t id)
{
    ForgetRuntimeThread(id);
    if (t_ExceptionEndingTheThread == 0)
        return;
    LogExceptionThatEndsAScriptThread(mono_gchandle_get_target(t_ExceptionEndingTheThread));
    mono_gchandle_free(t_ExceptionEndingTheThread);
    t_ExceptionEndingTheThread = 0;
}

#if defined(__SANITIZE_ADDRESS__)
// The runtime unwinds to a handler by setting the registers, as a longjmp
// does, over whatever native frames lie between (an abort raised from an
// engine entry, an exception a native caller of managed code did not take):
// the address sanitizer is told, as its own longjmp tells it, or the marks
// of those frames' locals stay on a stack the thread goes on using and the
// runtime's own later writes there are reported.
void ThrowMayLeaveNativeFrames(MonoProfiler*, MonoObject*)
{
    __asan_handle_no_return();
}
#endif

void WatchRuntimeThreads()
{
    static MonoProfilerHandle s_Watcher = nullptr;
    if (s_Watcher != nullptr)
        return;
    s_Watcher = mono_profiler_create(nullptr);
    mono_profiler_set_gc_finalizing_callback(s_Watcher, &RecordFinalizerThread);
    mono_profiler_set_gc_finalized_callback(s_Watcher, &FinalizerBatchEnded);
    mono_profiler_set_gc_finalizing_object_callback(s_Watcher, &FinalizerStarted);
    mono_profiler_set_gc_finalized_object_callback(s_Watcher, &FinalizerEnded);
    mono_profiler_set_thread_started_callback(s_Watcher, &RuntimeThreadStarted);
    mono_profiler_set_thread_stopped_callback(s_Watcher, &RuntimeThreadEnded);
    FindPoolDispatch();
    mono_profiler_set_exception_clause_callback(s_Watcher, &ClauseRan);
    mono_profiler_set_call_instrumentation_filter_callback(s_Watcher, &InstrumentPoolDispatch);
    mono_profiler_set_method_enter_callback(s_Watcher, &PoolDispatchEntered);
    mono_profiler_set_method_leave_callback(s_Watcher, &PoolDispatchLeft);
    mono_profiler_set_method_exception_leave_callback(s_Watcher, &PoolDispatchLeftByException);
#if defined(__SANITIZE_ADDRESS__)
    mono_profiler_set_exception_throw_callback(s_Watcher, &ThrowMayLeaveNativeFrames);
#endif
    WatchStaticConstructors(s_Watcher);
}

// The runtime's last resort for an exception no handler took, which under
// the legacy policy no thread it runs for scripts reaches: if one does, only
// that thread ends, logged once.
void EndOnlyTheThread(MonoObject* exception, void*)
{
    if (IsRuntimeFinalizerThread())
    {
        // Ending the finalizer thread would stop every later finalizer and
        // leave whoever waits for them waiting for good, and the runtime
        // offers no way back into its finalizer loop.
        ErrorString(FormatString("A finalizer left an exception (%s) unhandled: the player ends.",
                                 ExceptionText(exception).c_str()));
        std::exit(255);
    }
    LogExceptionThatEndsAScriptThread(exception);
    mono_thread_exit();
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

    MonoDomain* domain = StartRootDomain();
    if (domain == nullptr)
        return false;
    if (RuntimeTracksThreadStates())
    {
        ErrorString(FormatString("The runtime did not take the %s thread-suspend policy its collector needs: a "
                                 "collection started from native code would end the process.",
                                 kSuspendPolicy));
        return false;
    }
    s_RootDomain = domain;
    mono_thread_set_main(mono_thread_current());
    WatchRuntimeThreads();
    mono_install_unhandled_exception_hook(&EndOnlyTheThread, nullptr);
    GuardTheMainThreadFromAborts();
    std::atexit(&CloseToOtherThreadsAtExit);
    AddInternalCall("KestromEngine.ClassLibraryInitializer::RecordExceptionEndingAScriptThread",
                    reinterpret_cast<const void*>(&RecordExceptionEndingAScriptThread));
    // The runtime looks the engine's table up before its own, at the first call.
    AddInternalCall("System.Environment::Exit", reinterpret_cast<const void*>(&ExitAsAScriptAsks));

    InstallScriptingWrapperBackend(true);
    InstallRuntimeAdditions();
    InstallMonoScriptComponentServices(true);
    InstallScriptGUIHandler(true);
    InstallScriptUpdateBatches(true);
    InstallScriptLoopHooks(true);
    RegisterInternalCalls();
    return true;
}

void PauseBetweenFinalizersForTesting(int milliseconds)
{
    s_PauseBetweenFinalizersMs.store(milliseconds);
}

bool IsMonoInitialized()
{
    return s_RootDomain != nullptr;
}

bool CloseRuntimeToOtherThreads()
{
    if (s_RootDomain == nullptr)
        return true;
    long long unset = 0;
    s_AbortOnlyUntil.compare_exchange_strong(unset, SteadyMilliseconds() + kHeldBackAbortGraceMs);
    CloseEngineToOtherThreads(&AbortThreadAtQuit);
    if (!s_ThreadsLeftRunning.load() && !StopThreadsAtQuit())
        s_ThreadsLeftRunning.store(true);
    return !s_ThreadsLeftRunning.load();
}

void CleanupMono()
{
    if (s_RootDomain == nullptr)
        return;
    // Again after the engine's teardown, whose scripts (OnDisable, OnDestroy)
    // may have started threads of their own.
    const bool threadsEnded = CloseRuntimeToOtherThreads();
    SetLogPreprocessCallback(nullptr);
    InstallScriptUpdateBatches(false);
    InstallScriptLoopHooks(false);
    InstallScriptGUIHandler(false);
    ReleaseGlobalGUIIDList();
    InstallMonoScriptComponentServices(false);
    InstallScriptingWrapperBackend(false);
    const bool finalizersDone = StopFinalizersThatDoNotReturn();
    mono_runtime_set_shutting_down();
    if (!threadsEnded || !finalizersDone || !EndPoolThreadsBeforeCleanup())
    {
        // A collection that such a thread starts while the runtime's
        // clean-up is part way waits for good for threads to answer its
        // stop of the world, and the clean-up waits for it: the quit would
        // never end. A finalizer thread with work left holds the clean-up
        // 40 s. The process is ending; the runtime and what its finalizers
        // may still release go with it.
        s_RuntimeLeftUp.store(true);
        s_RootDomain = nullptr;
        return;
    }
    // Spends two seconds and logs "Waiting on threads to park on joinable
    // thread list timed out." in the Boehm build embedded here, whatever the
    // host did: the finalizer thread leaves the runtime's count of threads
    // still detaching raised as it exits (the collector's thread-detach
    // callback of that build parks it without lowering the count; the
    // compacting collector's build lowers it), and the runtime's thread
    // clean-up waits out its fixed timeout for that count to reach zero. No
    // embedding call lowers it; the clean-up itself still runs in full.
    mono_jit_cleanup(s_RootDomain);
    s_RootDomain = nullptr;
    CloseEngineToOtherThreads(nullptr);
    // The finalizers that ran as the runtime went down.
    ReleaseDeferredRecords();
    Coroutine::FreeRecordsNoFinalizerWillRelease();
    FreeGUIStyleRecordsNoFinalizerWillRelease();
}

void CollectManagedHeap()
{
    if (s_RootDomain != nullptr)
        mono_gc_collect(mono_gc_max_generation());
}

void AttachCurrentThreadToMono()
{
    if (s_RootDomain == nullptr || t_AttachedThread != nullptr)
        return;
    t_AttachedThread = mono_thread_attach(s_RootDomain);
    ForgetRuntimeThread(static_cast<uintptr_t>(pthread_self()));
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
