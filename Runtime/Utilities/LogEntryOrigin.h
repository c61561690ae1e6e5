#pragma once
// Where the entry the log callback is being handed comes from.

// While the callback runs on this thread: whether its entry is script code's
// own (a script's log call or its exception, logged where script code runs
// anyway) rather than the engine's, logged in the middle of its own work.
bool IsDeliveringScriptEntry();
