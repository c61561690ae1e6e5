#pragma once
// The behaviour managers' buckets of script components, each run as one
// managed loop (KestromEngine.ScriptUpdateLoop): one transition into managed
// code per bucket and pass instead of one per script. The batch keeps a
// managed picture of its bucket, rebuilt when components join or leave
// through the manager, never per frame, so a steady pass allocates nothing.
// A component that leaves during a pass clears its entry at once. What the
// loop cannot honour runs through the per-call path: a bucket holding an
// engine behaviour, and each component until its Start has run.

#include "Runtime/Scripting/ScriptingTypes.h"

class MonoBehaviour;
class ScriptUpdateBatch;

// Where a script component stands in the batch of one pass.
struct ScriptBatchLink
{
    ScriptUpdateBatch* batch = nullptr;
    int index = -1;
};

// Gives the behaviour managers (or takes from them) their script batches.
void InstallScriptUpdateBatches(bool install);
// The component left its managers' lists, or is about to move within them:
// its entries drop out of the loops, also a loop in progress.
void LeaveScriptUpdateBatches(MonoBehaviour& behaviour);
// The component's instance was released or replaced while it may be in the
// managers' lists: its loops take the current one from their next pass on.
void RefreshScriptUpdateBatches(MonoBehaviour& behaviour);

// A parameterless script method returning nothing, called on instance
// through its direct call and the engine's managed guard, which takes back
// an abort of the main thread (see ScriptSteps); false, and nothing called,
// where no direct call can be made.
bool CallScriptDirectly(MonoMethod* method, MonoObject* instance, MonoObject** exception);

// The managed loop's internal calls.
// The per-call path of the pass for a component whose direct call is not set.
void CallScriptThroughEngine(MonoObject* target, int pass);
void LogScriptUpdateException(MonoObject* exception, int instanceID);
