// The one unit of a scripting test runtime compiled with its own assemblies'
// paths (kestrom_add_scripting_test_runtime): the file of its test scripts,
// their name and namespace, and whether the game's scripts load too.
#include "Tests/Runtime/Mono/ScriptingTestAssemblies.h"

#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{
#ifdef KESTROM_TEST_GAME_ASSEMBLY
const char* const kGamePath = KESTROM_TEST_GAME_ASSEMBLY;
#else
const char* const kGamePath = nullptr;
#endif
} // namespace

const ScriptingTestAssemblies& GetScriptingTestAssemblies()
{
    static const ScriptingTestAssemblies s_Assemblies = {KESTROM_TEST_SCRIPTS_ASSEMBLY, kTestScriptsAssembly,
                                                         kTestScriptsNamespace, kGamePath};
    return s_Assemblies;
}
