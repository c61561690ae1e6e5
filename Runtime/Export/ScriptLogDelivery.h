#pragma once
// The engine log's script callback (Application.RegisterLogCallback). An
// entry of the engine's own is logged from the middle of its work (a
// collider made during an activation, a renderer's walk), where no script
// code is expected: even an entry that changes no set of objects (a
// collider's isTrigger, a mesh's vertices) could free what that work holds.
// On the main thread such an entry waits, in order, until the next point
// where scripts run: before the engine calls a script, as an engine entry a
// script called returns to it, before a script's own entry is handed over
// (so script entries keep their place among the engine's), and once a frame
// after rendering. Points inside a walk (EngineWalk.h) pass it by.
//
// At most kWaitingLogEntries wait; the entries beyond are counted, and the
// callback hears the count as a warning after the entries that waited.
// Entries logged while the callback runs are not handed to it (as the log
// routine drops entries logged inside itself), so a callback that logs does
// not call itself. On other threads (a callback registered for any thread)
// an entry is handed over at once, on that thread; there an entry of the
// engine's own runs as inside a walk. A thread the scripting runtime does
// not know (the engine's own workers, whose ends are waited for without a
// limit) runs no script code: its entries wait for the main thread as the
// main thread's own do, within the same bound.

#include <atomic>
#include <cstddef>
#include <string>

#include "Runtime/Utilities/LogAssert.h"

const size_t kWaitingLogEntries = 256;

// The engine log's script callback: SetLogCallbackDefined installs it.
void ForwardLogEntryToScripts(const std::string& message, const std::string& stackTrace, LogType type);
// Installs the script callback for the main thread only or for every thread
// (main thread). The managed method it calls is kept here: a thread other
// than the main one reaches it without the engine's managers, which the main
// thread empties at every replacing level load and takes down at quit.
void SetScriptLogCallback(bool defined, bool threaded);

extern std::atomic<bool> g_LogEntriesWaitForScripts;
void DeliverWaitingLogEntriesSlow();

// One of the points where scripts run: hands the waiting entries over when
// there are any, this is the main thread and no walk is open.
inline void DeliverWaitingLogEntries()
{
    if (g_LogEntriesWaitForScripts.load(std::memory_order_relaxed))
        DeliverWaitingLogEntriesSlow();
}

// The point before the engine calls a script on the object
// contextInstanceID names (0: none): the waiting entries are handed over as
// above. False when their callback destroyed that object: what the caller
// holds of it is freed, and it is not called.
bool DeliverWaitingLogEntriesBeforeCallSlow(int contextInstanceID);
inline bool DeliverWaitingLogEntriesBeforeCall(int contextInstanceID)
{
    return !g_LogEntriesWaitForScripts.load(std::memory_order_relaxed) ||
           DeliverWaitingLogEntriesBeforeCallSlow(contextInstanceID);
}

// The scripting host going down: the waiting entries are forgotten, and no
// entry is handed to scripts any more.
void DropWaitingLogEntries();
