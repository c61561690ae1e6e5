/*
 * Plays the player loop's passes one by one and notes which script callbacks each of them caused.
 * Frame advances the injected clock, then hands the passes in order to Pass, which runs one and
 * drains the recorded calls into the trace. That drain is what ties a callback to its pass, so
 * calls recorded before a frame and not yet taken show up under its "start" pass.
 */
#include "Tests/Runtime/Mono/ScriptFramePasses.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/DeferredRelease.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

void RunDelayed(int mode)
{
    GetDelayedCallManager().Update(mode);
}

} // namespace

void ScriptFramePasses::SetUp()
{
    ScriptComponentTest::SetUp();
    m_PreviousClock = GetGameClock();
    SetGameClock(&m_Clock);
}

void ScriptFramePasses::TearDown()
{
    // The base class tears down while m_Clock is still installed. The previous clock must be back
    // before the fixture, which owns m_Clock, is destroyed.
    ScriptComponentTest::TearDown();
    SetGameClock(m_PreviousClock);
}

void ScriptFramePasses::Pass(std::string& trace, const char* name, const std::function<void()>& run)
{
    run();
    std::string calls = TakeCalls();
    // A pass without callbacks leaves no mark, so an idle frame gives an empty string, which
    // Frames skips.
    if (calls.empty())
        return;
    if (!trace.empty())
        trace += "; ";
    trace += std::to_string(m_Clock.frame) + " " + name + ": " + calls;
}

std::string ScriptFramePasses::Frame(const std::function<void()>& duringUpdate)
{
    // Advanced before the passes, so the first frame after a restart is frame 1 at 0.25 s.
    ++m_Clock.frame;
    m_Clock.time += 0.25;
    std::string trace;
    Pass(trace, "start", [] { RunDelayed(DelayedCallManager::kRunStartOfFrame); });
    Pass(trace, "fixed", [] {
        GetFixedBehaviourManager().Update();
        RunDelayed(DelayedCallManager::kRunFixedStep);
    });
    Pass(trace, "update", [&] {
        GetBehaviourManager().Update();
        if (duringUpdate)
            duringUpdate();
        RunDelayed(DelayedCallManager::kRunAfterScripts);
    });
    Pass(trace, "late", [] {
        GetLateBehaviourManager().Update();
        RunDelayed(DelayedCallManager::kRunAfterScripts);
    });
    Pass(trace, "end", [] {
        RunDelayed(DelayedCallManager::kRunEndOfFrame);
        ReleaseDeferredRecords();
    });
    return trace;
}

std::string ScriptFramePasses::Frames(int count)
{
    std::string trace;
    for (int i = 0; i < count; ++i)
    {
        std::string frame = Frame();
        if (!frame.empty())
            trace += (trace.empty() ? "" : "; ") + frame;
    }
    return trace;
}

// The collector scans the native stack conservatively: a dead handle's
// address left in a spent stack slot would keep it alive. Clearing the
// stack below the caller first makes collection deterministic.
__attribute__((noinline)) void ClearSpentStack()
{
    // Volatile keeps the compiler from removing writes whose values nothing reads.
    volatile char spent[64 * 1024];
    for (size_t i = 0; i < sizeof(spent); ++i)
        spent[i] = 0;
}

void ScriptFramePasses::CollectAndRelease()
{
    ClearSpentStack();
    ScriptingTestRuntime::Get().InvokeTestMethod("NullLoops", "Collect", nullptr);
    // Comes after the collection, so that records let go of by the finalizers are released in the
    // same call.
    ReleaseDeferredRecords();
}

MonoObject* MakeManagedOperation(AsyncOperation& operation)
{
    MonoObject* holder = CreateManagedObject(GetMonoManagerPtr()->GetCommonClasses().asyncOperation);
    operation.Retain();
    NativeRecordOfHolder(holder) = &operation;
    return holder;
}
