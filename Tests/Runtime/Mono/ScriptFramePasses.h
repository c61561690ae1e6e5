#pragma once
// Script components over frames of the player loop's delayed-call passes on
// an injected clock (0.25 s a frame), tracing which pass of which frame each
// script callback ran in, and asynchronous operations that scripts yield.

#include <functional>
#include <string>

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"

class FrameClock : public GameClock
{
public:
    double GetCurTime() const override { return time; }
    int GetFrameCount() const override { return frame; }

    double time = 0.0;
    int frame = 0;
};

class ScriptFramePasses : public ScriptComponentTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame: start-of-frame calls, one fixed step, Update and its calls
    // (duringUpdate runs after the scripts' Update), LateUpdate and its
    // calls, end-of-frame calls, then the finalized records. The trace names
    // the frame and pass of every script callback: "1 update: A.x B.y; 2 end: ...".
    std::string Frame(const std::function<void()>& duringUpdate = nullptr);
    std::string Frames(int count);
    // Back to frame 0 at time 0, for the next case of a table.
    void RestartClock()
    {
        m_Clock.frame = 0;
        m_Clock.time = 0.0;
    }
    // Collects the managed heap, runs its finalizers and releases what they let go of.
    void CollectAndRelease();

    FrameClock m_Clock;

private:
    void Pass(std::string& trace, const char* name, const std::function<void()>& run);
    const GameClock* m_PreviousClock = nullptr;
};

// An operation whose completion the test decides.
class TestOperation : public AsyncOperation
{
public:
    bool IsDone() const override { return done; }
    bool done = false;
};

// A managed AsyncOperation holding the operation; the holder takes one new reference.
MonoObject* MakeManagedOperation(AsyncOperation& operation);
