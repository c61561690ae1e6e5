#pragma once
// Script code that a thread runs, seen from another thread. The main thread
// waits for the loading thread, which runs scripts' constructors (and a log
// callback registered for every thread) in the middle of a read; script code
// there may never return (a sleep without end, an endless loop, a wait for
// the main thread), and the main thread may not wait for it for ever. The
// loading thread is watched: the script call guard (ScriptingInvocation.h)
// tells the watch when the thread's outermost script call begins and ends,
// and the waiting thread asks how long the call it is in has run, and how
// long the thread has spent in script code since its present piece of work
// began (each of a load's constructors may return within a limit that all
// of them together pass).
//
// A script that catches an exception past native frames skips the guard's
// destructor, and with it the end of the call. The call is therefore kept
// with the guard's place on the stack (StackScopes.h): engine code of the
// thread that runs above that place (the start of each read) ends it.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

class ScriptCallWatch
{
public:
    // From now on the calling thread's outermost script calls are told to
    // `watch` (null: to none). The watch outlives the thread's calls.
    static void WatchThisThread(ScriptCallWatch* watch);
    // The calling thread's guard (`scope`, a local of its frame): its
    // outermost script call, named by `what`, begins or ends. Nothing on a
    // thread not watched.
    static void OutermostCallBegins(const char* what, const void* scope);
    static void OutermostCallEnds();
    // The calling thread begins a new piece of work: the script time spent
    // in it counts from nothing.
    static void WorkBegins();
    // The calling thread runs engine code at `here` (KESTROM_STACK_HERE):
    // a call whose guard does not enclose it was unwound, and has ended.
    static void EngineCodeRunsAt(const void* here);

    struct Call
    {
        bool running = false; // false while the thread runs no script code
        double seconds = 0;          // this call
        double secondsInWork = 0;    // every call since the work began, this one too
        std::string what;
    };
    // Any thread: the outermost script call the watched thread is in now.
    Call Current() const;
    // The calling thread is the one this watch is told about.
    bool WatchesThisThread() const;

    // Any thread (the quit, having left the watched thread in script code
    // and about to end the process under it): from now on the thread never
    // comes back from script code into the engine, whose objects and
    // managers the process's end takes down; it waits there for that end.
    void KeepFromReturning();

private:
    void Begin(const char* what, const void* scope);
    void End();
    void Restart();
    void WaitForTheProcessEndIfKept() const;
    void EndUnlessEnclosing(const void* here);

    std::atomic<bool> m_KeepFromReturning{false};
    mutable std::mutex m_Mutex;
    bool m_InCall = false;
    // The guard of the call: its address, compared only, never followed.
    const void* m_Scope = nullptr;
    std::chrono::steady_clock::time_point m_Since;
    std::chrono::steady_clock::duration m_EndedCallsInWork{};
    std::string m_What;
};
