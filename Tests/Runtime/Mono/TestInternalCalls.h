#pragma once
// Internal calls of the test scripts (ScriptingTests.NativeCalls), written
// by the engine's binding conventions, and native functions the scripts
// import from "__Internal" through the symbol registry.

// Once per process, before the first script calls them.
void RegisterTestInternalCalls();
// How often the local of NativeCalls.RaiseWithLocal was destroyed.
int GetRaisingCallLocalDestructions();
