#pragma once
// Starting and stopping the embedded runtime. Its embedding calls are
// process-wide: the runtime starts once per process, and nothing managed may
// run after CleanupMono.

#include <string>
#include <vector>

#include "Runtime/Scripting/ScriptingTypes.h"

// Starts the runtime with the first assembly folder searched before the
// system's class libraries, parses the system's runtime configuration,
// turns on source locations for stack traces, records the main thread,
// installs the wrapper backend and the runtime additions and registers every
// internal call. The runtime reads the system's configuration whatever
// configFolder names. False when the root domain cannot be made.
bool InitializeMono(const std::vector<std::string>& assemblyFolders, const std::string& configFolder);
bool IsMonoInitialized();
// The quit's first step, before anything the engine's entries read is torn
// down: from here an engine entry made on another thread than this one ends
// that thread when a script started it, and the threads scripts started and
// the pool's workers busy in a work item are aborted and given a grace to
// end. A thread stuck in script code is
// abandoned after the grace, logged once; false then, and the runtime is
// left up for the process to end with. The runtime's finalizer thread goes
// on: what it may call reads nothing the teardown writes. Runs again at the
// program's end. True when no runtime runs.
bool CloseRuntimeToOtherThreads();
// Closes the runtime to other threads (again: the engine's teardown may have
// started threads), uninstalls the wrapper backend and the log preprocess
// callback and shuts the runtime down.
void CleanupMono();
// Holds the finalizer thread this long after each finalizer, as a loaded
// machine's scheduler may: the quit's stop of finalizers that never return
// must not take such a pause for the end of the finalizers.
void PauseBetweenFinalizersForTesting(int milliseconds);

// A full collection of the managed heap.
void CollectManagedHeap();

// Threads other than the main thread call these around their managed work.
void AttachCurrentThreadToMono();
void DetachCurrentThreadFromMono();

// The platform-assembly test: whether the path's folder is one of the
// start-up assembly folders.
bool IsPlatformAssemblyPath(const char* path);
