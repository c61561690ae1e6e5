#include "Runtime/BaseClasses/PostponedDestruction.h"

#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Threads/Thread.h"

namespace
{

// Main thread only (constructors on other threads never queue).
int s_ConstructorDepth = 0;
int s_FlushPointDepth = 0;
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

} // namespace

ScriptConstructorScope::ScriptConstructorScope()
{
    if (OnMainThread())
        ++s_ConstructorDepth;
}

ScriptConstructorScope::~ScriptConstructorScope()
{
    if (!OnMainThread())
        return;
    if (--s_ConstructorDepth == 0 && s_FlushPointDepth == 0)
        HandPostponedToDelayedCalls();
}

DestructionFlushPoint::DestructionFlushPoint()
{
    if (OnMainThread())
        ++s_FlushPointDepth;
}

DestructionFlushPoint::~DestructionFlushPoint()
{
    if (!OnMainThread())
        return;
    if (--s_FlushPointDepth == 0 && s_ConstructorDepth == 0)
        DestroyPostponed();
}

bool PostponeImmediateDestruction(int instanceID)
{
    if (s_ConstructorDepth == 0 || !OnMainThread())
        return false;
    s_Postponed.push_back(instanceID);
    return true;
}
