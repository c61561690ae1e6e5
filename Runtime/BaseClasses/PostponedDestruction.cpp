#include "Runtime/BaseClasses/PostponedDestruction.h"

#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Threads/StackScopes.h"
#include "Runtime/Threads/Thread.h"

namespace
{

// Main thread only (constructors on other threads never queue). The scopes
// are kept by stack position (StackScopes.h): a managed unwind may skip
// their destructors.
StackScopeList s_Constructors;
StackScopeList s_FlushPoints;
std::vector<int> s_Postponed;

void DestroyNow(int instanceID)
{
    if (Object* object = Object::IDToPointer(instanceID))
        RunDelayedDestruction(object);
}

// Each destruction may run scripts that queue more (OnDestroy is no
// constructor, but it may add components whose constructors destroy).
void DestroyPostponed()
{
    while (!s_Postponed.empty())
    {
        std::vector<int> due;
        due.swap(s_Postponed);
        for (int instanceID : due)
            DestroyNow(instanceID);
    }
}

// No engine work is open to wait for: the next delayed-call pass destroys them.
void HandPostponedToDelayedCalls()
{
    std::vector<int> due;
    due.swap(s_Postponed);
    for (int instanceID : due)
    {
        if (Object* object = Object::IDToPointer(instanceID))
            DestroyObjectDelayed(object, kDestroyAtNextRun);
    }
}

// A program that never recorded its main thread (a tool, a test) has only one.
bool OnMainThread()
{
    return !Thread::IsMainThreadKnown() || Thread::CurrentThreadIsMainThread();
}

// A scope a managed unwind skipped is dropped the next time the main thread
// asks from above it; what it left queued goes to the delayed calls then.
void HandOverWhatAnUnwindLeft(const void* here)
{
    if (!s_Postponed.empty() && s_Constructors.Depth(here) == 0 && s_FlushPoints.Depth(here) == 0)
        HandPostponedToDelayedCalls();
}

} // namespace

ScriptConstructorScope::ScriptConstructorScope()
{
    if (!OnMainThread())
        return;
    HandOverWhatAnUnwindLeft(this);
    s_Constructors.Open(this);
}

ScriptConstructorScope::~ScriptConstructorScope()
{
    if (!OnMainThread())
        return;
    s_Constructors.Close(this);
    if (s_Constructors.Depth(this) == 0 && s_FlushPoints.Depth(this) == 0)
        HandPostponedToDelayedCalls();
}

DestructionFlushPoint::DestructionFlushPoint()
{
    if (!OnMainThread())
        return;
    HandOverWhatAnUnwindLeft(this);
    s_FlushPoints.Open(this);
}

DestructionFlushPoint::~DestructionFlushPoint()
{
    if (!OnMainThread())
        return;
    s_FlushPoints.Close(this);
    if (s_FlushPoints.Depth(this) == 0 && s_Constructors.Depth(this) == 0)
        DestroyPostponed();
}

__attribute__((noinline)) bool PostponeImmediateDestruction(int instanceID)
{
    if (!OnMainThread())
        return false;
    const void* here = KESTROM_STACK_HERE();
    HandOverWhatAnUnwindLeft(here);
    if (s_Constructors.Depth(here) == 0)
        return false;
    s_Postponed.push_back(instanceID);
    return true;
}
