#pragma once
// The one rule every engine entry a script calls passes, decided here for
// all of them rather than in each binding:
// - off the main thread, only the entries marked safe for threads run (pure
//   math, logging, object comparison, the records that finalizers release);
//   every other entry is refused with one error;
// - while the engine walks objects on this thread (EngineWalk.h), the
//   entries that create, add, copy, destroy, re-parent, load or find objects
//   are refused with one error naming the walk.
// A refused entry returns its type's zero (null, false, 0) and changes
// nothing. The kind of an entry follows from its managed name alone
// (ClassifyEngineEntry), so an entry cannot be registered without one.
//
// Every table entry written with KESTROM_CALL goes through EngineEntry's
// trampoline, which asks MayEnterEngine first and, as the entry returns,
// hands the script log callback what the entry's work logged.
//
// At quit (CloseEngineToOtherThreads), every entry made on another thread
// than the quitting one is handed to the quit's callback first, which may
// raise an exception into that thread there or refuse the entry.

#include <atomic>
#include <cstdint>

#include "Runtime/Export/ScriptLogDelivery.h"

enum class EngineEntryKind : uint8_t
{
    kMainThread,   // main thread only; runs during walks
    kChangesWorld, // main thread only; refused during walks
    kAnyThread,    // runs anywhere
};

// The managed name ("KestromEngine.GameObject::Find") decides.
EngineEntryKind ClassifyEngineEntry(const char* fullName);

// Filled once as the entry is registered.
struct EngineEntryGate
{
    const char* fullName = nullptr;
    EngineEntryKind kind = EngineEntryKind::kChangesWorld;
};

// Logs the refusal and returns false when the entry may not run here and now.
bool MayEnterEngineSlow(const EngineEntryGate& gate);
// True on the main thread outside every walk, the common case, at the cost
// of a thread-local read.
bool IsOpenForEveryEngineEntry();

// From the call on, an entry made on any thread but this one runs
// atOtherThread first (which may not return, and refuses the entry by
// returning false) and then the usual rule; nullptr opens the engine again.
void CloseEngineToOtherThreads(bool (*atOtherThread)());
extern std::atomic<bool> g_EngineClosedToOtherThreads;
// Runs the quit's callback off the quitting thread: false refuses the entry.
bool EnterEngineAtQuit();

inline bool MayEnterEngine(const EngineEntryGate& gate)
{
    if (g_EngineClosedToOtherThreads.load(std::memory_order_acquire) && !EnterEngineAtQuit())
        return false;
    return gate.kind == EngineEntryKind::kAnyThread || IsOpenForEveryEngineEntry() || MayEnterEngineSlow(gate);
}

// The same rule for an entry that changes the world on one path only.
bool MayChangeWorld(const char* fullName);
// And for a main-thread entry that is listed for every thread because it
// does its work off the main thread in another way on one path.
bool MayEnterMainThreadEntry(const char* fullName);

// Returning from an engine entry, the calling script runs again: the engine
// log entries its work logged reach the script log callback then.
struct ReturnToScript
{
    ~ReturnToScript() { DeliverWaitingLogEntries(); }
};

template <auto kFunction>
struct EngineEntry;

template <typename Result, typename... Arguments, Result (*kFunction)(Arguments...)>
struct EngineEntry<kFunction>
{
    static EngineEntryGate s_Gate;

    static Result Call(Arguments... arguments)
    {
        if (!MayEnterEngine(s_Gate))
            return Result();
        ReturnToScript returning;
        return kFunction(arguments...);
    }
};

template <typename Result, typename... Arguments, Result (*kFunction)(Arguments...)>
EngineEntryGate EngineEntry<kFunction>::s_Gate;
