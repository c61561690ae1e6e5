#pragma once
// The assemblies a scripting test runtime is made over, beside the engine's
// and the first-pass scripts (the same for every program). One small unit
// per runtime (ScriptingTestAssemblies.cpp, compiled with that runtime's
// paths by kestrom_add_scripting_test_runtime) defines them, so the rest of
// the runtime compiles once for every program; only the runtime's own units
// read them.

struct ScriptingTestAssemblies
{
    const char* scriptsPath;      // the built test scripts, whose symbols lie beside them
    const char* scriptsName;      // its file name in the bundle
    const char* scriptsNamespace; // where the test classes are
    const char* gamePath;         // the game's scripts, or nullptr for a runtime without them
};

const ScriptingTestAssemblies& GetScriptingTestAssemblies();
