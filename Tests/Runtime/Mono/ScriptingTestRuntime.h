#pragma once
// The one runtime of a scripting test program. The runtime starts once per
// process, so every case of the program shares it: a temporary bundle whose
// Data/Managed folder holds the engine assembly, the test scripts
// (ScriptingTestScripts.dll), the game's first-pass scripts, all with their
// symbol files, and Corrupt.dll, which
// is no assembly; the engine's classes registered; the runtime started on
// that folder. Never shut down: CleanupMono has its own program.

#include <string>

#include "Runtime/Scripting/ScriptingTypes.h"

class MonoManager;

class ScriptingTestRuntime
{
public:
    static ScriptingTestRuntime& Get();

    const std::string& DataFolder() const { return m_DataFolder; }
    bool IsStarted() const { return m_Started; }

    // A manager that loaded the engine assembly (index 0), the test scripts
    // (index 2), the first-pass scripts (index 3) and, when the runtime is
    // built with them, the game's scripts (index 4), made on first use and
    // kept for the process.
    MonoManager& LoadedManager();
    // The loaded manager with the engine's graphics started and the
    // delayed-call and time managers that script components' frames need
    // (made when the context has none): a benchmark's scene starts here.
    MonoManager& LoadedManagerForFrames();
    MonoImage* TestScriptsImage();
    // "<kTestScriptsNamespace>.Class:Method" in the test scripts.
    MonoMethod* FindTestMethod(const char* className, const char* methodName);
    // Invokes a static test method; the exception, if any, lands in *exception.
    MonoObject* InvokeTestMethod(const char* className, const char* methodName, void** arguments,
                                 MonoObject** exception = nullptr);
    // The same; an exception fails the running test with its message and
    // stack and gives none.
    MonoObject* CallTestMethod(const char* className, const char* methodName, void** arguments = nullptr);
    // The text a test method answered (its failures, one a line); empty for
    // none or an answer that is no text.
    std::string TestMethodText(const char* className, const char* methodName, void** arguments = nullptr);

private:
    ScriptingTestRuntime();
    ~ScriptingTestRuntime();

    std::string m_BundleFolder;
    std::string m_DataFolder;
    bool m_Started = false;
    MonoManager* m_LoadedManager = nullptr;
};

// The test scripts' file name and namespace: the scripting tests' own unless
// the library is built over another test-scripts assembly (a kit's host).
#ifndef KESTROM_TEST_SCRIPTS_NAME
#define KESTROM_TEST_SCRIPTS_NAME "ScriptingTestScripts.dll"
#endif
#ifndef KESTROM_TEST_SCRIPTS_NAMESPACE
#define KESTROM_TEST_SCRIPTS_NAMESPACE "ScriptingTests"
#endif
const char* const kTestScriptsAssembly = KESTROM_TEST_SCRIPTS_NAME;
const char* const kTestScriptsNamespace = KESTROM_TEST_SCRIPTS_NAMESPACE;
const char* const kFirstPassAssembly = "Assembly-CSharp-firstpass.dll";
// Loaded at index 4 by a runtime built with the game's scripts.
const char* const kGameAssembly = "Assembly-CSharp.dll";
