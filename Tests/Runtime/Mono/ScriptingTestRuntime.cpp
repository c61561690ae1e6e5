/*
 * Builds the process-wide runtime that the scripting tests run on and gives them ways to call
 * static script methods. The first Get copies the built assemblies into a temporary bundle,
 * registers the engine's classes and starts Mono on that folder. The manager is made later, on
 * first use, and the order of its assembly names fixes the indices by which images are fetched.
 * Calls are layered: TestMethodText reads the result of CallTestMethod, which turns an exception
 * from InvokeTestMethod into a test failure, and that in turn finds its method through
 * FindTestMethod.
 */
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/ScriptLogDelivery.h"
#include "Runtime/Input/TimeManager.h"
#include "PlatformDependent/iPhonePlayer/RegisterShellClasses.h"
#include "Runtime/Misc/RegisterPersistClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/RegisterScriptingClasses.h"
#include "Runtime/Scripting/ManagedException.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptingTestAssemblies.h"
#include "Tests/Runtime/Mono/TestInternalCalls.h"

namespace
{

// Keeps the file's own name in the new folder. False if either the read or the write fails.
bool CopyInto(const std::string& source, const std::string& folder)
{
    std::string data;
    return ReadStringFromFile(&data, source) &&
           WriteBytesToFile(data.data(), data.size(), AppendPathName(folder, GetLastPathNameComponent(source)));
}

} // namespace

ScriptingTestRuntime& ScriptingTestRuntime::Get()
{
    // Constructed at the first call and destroyed at process exit, which is when the temporary
    // bundle is removed.
    static ScriptingTestRuntime s_Runtime;
    return s_Runtime;
}

ScriptingTestRuntime::ScriptingTestRuntime()
{
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/kestrom-scripting-XXXXXX";
    // On this path the bundle folder stays empty and IsStarted stays false; the destructor then
    // has nothing to remove.
    if (mkdtemp(pattern) == nullptr)
        return;
    m_BundleFolder = pattern;
    SetApplicationFolders(m_BundleFolder, m_BundleFolder, m_BundleFolder);
    // Read only after the folders are set, since the data path follows from them.
    m_DataFolder = GetDataPath();
    SetBasePath(m_DataFolder);
    std::string managed = AppendPathName(m_DataFolder, kManagedFolderName);
    CreateDirectoryRecursive(managed);
    const ScriptingTestAssemblies& assemblies = GetScriptingTestAssemblies();
    std::vector<std::string> built = {KESTROM_TEST_ENGINE_ASSEMBLY, assemblies.scriptsPath,
                                      KESTROM_TEST_FIRSTPASS_ASSEMBLY};
    if (assemblies.gamePath != nullptr)
        built.push_back(assemblies.gamePath);
    for (const std::string& assembly : built)
    {
        // The symbol file's name is the whole assembly name plus .mdb, as in
        // ScriptingTestScripts.dll.mdb. If an assembly or its symbols cannot be copied, Mono is
        // not started at all.
        if (!CopyInto(assembly, managed) || !CopyInto(assembly + ".mdb", managed))
            return;
    }
    const char corrupt[] = "MZ but no assembly follows";
    WriteBytesToFile(corrupt, sizeof(corrupt), AppendPathName(managed, "Corrupt.dll"));

    RegisterPersistClasses();
    RegisterShellClasses();
    RegisterScriptingClasses();
    InitializeEngine();
    m_Started = InitializeMono({managed}, managed);
    // The test calls are bound only to a runtime that did start.
    if (m_Started)
        RegisterTestInternalCalls();
}

ScriptingTestRuntime::~ScriptingTestRuntime()
{
    if (!m_BundleFolder.empty())
        RemoveRecursive(m_BundleFolder);
}

MonoManager& ScriptingTestRuntime::LoadedManager()
{
    if (m_LoadedManager == nullptr)
    {
        // Captures the log until the end of this block, so only the load is covered.
        LogCapture quiet;
        m_LoadedManager = static_cast<MonoManager*>(Object::Produce(ClassID(MonoManager), 0, nullptr, CreateNormal));
        const ScriptingTestAssemblies& assemblies = GetScriptingTestAssemblies();
        // A name's position is its assembly index. TestScriptsImage asks for index 2, so a name
        // put in or taken out before the scripts would make it return another image.
        std::vector<std::string> names = {"KestromEngine.dll", "", assemblies.scriptsName, kFirstPassAssembly};
        if (assemblies.gamePath != nullptr)
            names.push_back(kGameAssembly);
        m_LoadedManager->SetAssemblyNames(names);
        m_LoadedManager->ReloadAssembly(m_LoadedManager->GetAvailableLoadSet());
    }
    return *m_LoadedManager;
}

MonoManager& ScriptingTestRuntime::LoadedManagerForFrames()
{
    InitializeEngineGraphics();
    MonoManager& manager = LoadedManager();
    for (auto slot : {std::make_pair(ManagerContext::kDelayedCallManager, ClassID(DelayedCallManager)),
                      std::make_pair(ManagerContext::kTimeManager, ClassID(TimeManager))})
    {
        // Only empty slots are filled, so a second call, or a context that already has these
        // managers, keeps the ones in place.
        if (GetManagerPtrFromContext(slot.first) == nullptr)
            SetManagerPtrInContext(slot.first, Object::Produce(slot.second, 0, nullptr, CreateNormal));
    }
    return manager;
}

MonoImage* ScriptingTestRuntime::TestScriptsImage()
{
    return LoadedManager().GetAssemblyImage(2);
}

MonoMethod* ScriptingTestRuntime::FindTestMethod(const char* className, const char* methodName)
{
    MonoImage* image = TestScriptsImage();
    // A missing image or class falls through as null, so callers have a single null to check.
    MonoClass* klass = image != nullptr ? mono_class_from_name(image, GetScriptingTestAssemblies().scriptsNamespace, className) : nullptr;
    // -1 accepts any number of parameters, so overloads of one name cannot be told apart here.
    return klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}

MonoObject* ScriptingTestRuntime::InvokeTestMethod(const char* className, const char* methodName, void** arguments,
                                                   MonoObject** exception)
{
    MonoMethod* method = FindTestMethod(className, methodName);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function has to return one.
    EXPECT_NE(method, nullptr) << className << ":" << methodName;
    if (method == nullptr)
        return nullptr;
    // A script is called: as at the engine's own calls, the engine log
    // entries waiting for the script log callback reach it first.
    DeliverWaitingLogEntries();
    MonoObject* thrown = nullptr;
    // The null is the instance: only static methods can be called this way.
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &thrown);
    // A caller that passes exception takes over judging it; for the others a throw fails the test
    // here.
    if (exception != nullptr)
        *exception = thrown;
    else
        EXPECT_EQ(thrown, nullptr) << className << ":" << methodName << " threw";
    return result;
}

MonoObject* ScriptingTestRuntime::CallTestMethod(const char* className, const char* methodName, void** arguments)
{
    // Passing its own variable keeps InvokeTestMethod from reporting the throw, so the failure is
    // added once, with message and stack.
    MonoObject* exception = nullptr;
    MonoObject* result = InvokeTestMethod(className, methodName, arguments, &exception);
    if (exception == nullptr)
        return result;
    ManagedExceptionDescription thrown = DescribeManagedException(exception, "");
    ADD_FAILURE() << className << "." << methodName << ": " << thrown.message << "\n" << thrown.rawStack;
    return nullptr;
}

std::string ScriptingTestRuntime::TestMethodText(const char* className, const char* methodName, void** arguments)
{
    MonoObject* result = CallTestMethod(className, methodName, arguments);
    // The class is compared before the cast, since a method may return any object, or null after a
    // failed call.
    return result != nullptr && mono_object_get_class(result) == mono_get_string_class()
               ? MonoStringToCpp(reinterpret_cast<MonoString*>(result))
               : std::string();
}
