// The script manager over a temporary Data folder: which assemblies load,
// what each failure reports, and the class bindings that result.

#include <algorithm>

#include <gtest/gtest.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// Runs real assembly loads through the manager and checks the result code, the log and the
// bindings together. Reload makes a manager, gives it names and loads the set available for them;
// the tests then query m_Manager by index, image, name or class ID. The position of a name
// matters: index 0 is the engine, index 1 is not loaded, and scripts are placed from index 2. The
// runtime must already be started, since SetUp only checks for it. Later tests cover the preload
// drain and the rules for names and paths.
class MonoManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(ScriptingTestRuntime::Get().IsStarted()); }
    void TearDown() override { m_Made.DestroySurvivors(); }

    // A fresh manager (an empty image list) loading the names' load set.
    int Reload(const std::vector<std::string>& names)
    {
        // Each call replaces m_Manager, and the previous manager stays alive until
        // DestroySurvivors runs.
        m_Manager = m_Made.Produce<MonoManager>();
        // The names must be set first, because the load set on the next line is worked out from
        // them.
        m_Manager->SetAssemblyNames(names);
        return m_Manager->ReloadAssembly(m_Manager->GetAvailableLoadSet());
    }

    MadeObjects m_Made;
    // Points to the manager of the latest Reload and is not reset by DestroySurvivors, so call
    // Reload again before using it after a cleanup.
    MonoManager* m_Manager = nullptr;
    LogCapture m_Log;
};

// Stops after the folder, so counting it finds a load failure for whichever file name follows.
const char* const kLoadFailed = "Loading script assembly \"Managed/";

TEST_F(MonoManagerTest, LoadsEngineAndScriptsAndBindsEveryClassToItsNearestManagedClass)
{
    // Index 1 names a file that exists and is no assembly: it is never loaded.
    ASSERT_EQ(Reload({"KestromEngine.dll", "Corrupt.dll", kTestScriptsAssembly}), MonoManager::kEverythingLoaded);
    // The same corrupt file is reported when it stands at index 2, so silence here shows that
    // index 1 is skipped and not tried.
    EXPECT_EQ(m_Log.Count(kLoadFailed), 0);
    EXPECT_EQ(m_Manager->GetAssemblyImage(1), nullptr);
    ASSERT_NE(m_Manager->GetAssemblyImage(2), nullptr);
    // Index to image and image to index must be inverses for a loaded entry.
    EXPECT_EQ(m_Manager->GetAssemblyIndex(m_Manager->GetAssemblyImage(2)), 2);
    EXPECT_EQ(m_Manager->GetAssemblyIndexByName(kTestScriptsAssembly), 2);

    MonoClass* monoBehaviour = m_Manager->GetClassForClassID(ClassID(MonoBehaviour));
    ASSERT_NE(monoBehaviour, nullptr);
    EXPECT_STREQ(mono_class_get_name(monoBehaviour), "MonoBehaviour");
    EXPECT_EQ(m_Manager->GetCommonClasses().monoBehaviour, monoBehaviour);
    EXPECT_STREQ(mono_class_get_name(m_Manager->GetClassForClassID(ClassID(Transform))), "Transform");
    // ParticleRenderer has no managed class of its own: its base's is bound.
    MonoClass* particleRenderer = m_Manager->GetClassForClassID(ClassID(ParticleRenderer));
    ASSERT_NE(particleRenderer, nullptr);
    EXPECT_STREQ(mono_class_get_name(particleRenderer), "Renderer");
    EXPECT_NE(m_Manager->GetCommonClasses().component, nullptr);
    EXPECT_NE(m_Manager->GetCommonClasses().invokeMember, nullptr);
    EXPECT_NE(m_Manager->GetCommonClasses().systemString, nullptr);

    EXPECT_NE(m_Manager->GetMonoClass("TestBehaviour", "ScriptingTests", kTestScriptsAssembly), nullptr);
    // The core library is found by its name without an extension, though it is not in the list
    // given to Reload.
    EXPECT_NE(m_Manager->GetMonoClass("String", "System", "mscorlib"), nullptr);
    EXPECT_EQ(m_Manager->GetMonoClass("TestBehaviour", "ScriptingTests", "NotLoaded"), nullptr);
    EXPECT_NE(m_Manager->FindClassInAllImages("ScriptingTests", "ArgumentTarget"), nullptr);
    // The engine assembly has every class the engine requires of it.
    EXPECT_EQ(m_Log.Count("couldn't be found! This might lead to random crashes later on!"), 0);
    EXPECT_NE(m_Manager->GetCommonClasses().particle, nullptr);
}

// An empty list is an ordinary failure: the reload returns a code, and later lookups give null
// instead of relying on an engine image.
TEST_F(MonoManagerTest, WithoutNamesNothingLoadsAndEveryLookupIsNull)
{
    EXPECT_EQ(Reload({}), MonoManager::kEngineAssemblyMissing);
    EXPECT_EQ(m_Manager->GetEngineImage(), nullptr);
    EXPECT_EQ(m_Manager->GetClassForClassID(ClassID(MonoBehaviour)), nullptr);
    EXPECT_EQ(m_Manager->GetCommonClasses().component, nullptr);
    EXPECT_EQ(m_Manager->GetKestromEngineClass("Object", true), nullptr);
    EXPECT_EQ(InstantiateWrapperForClassID(ClassID(Transform)), nullptr);
}

TEST_F(MonoManagerTest, WithoutTheEngineAssemblyAnEngineRefusalIsAPlainException)
{
    ASSERT_EQ(Reload({}), MonoManager::kEngineAssemblyMissing);
    MonoAssemblyName* name = mono_assembly_name_new("ScriptingTestScripts");
    // Loaded straight through Mono, because the manager has no names and so loads no scripts in
    // this test.
    MonoAssembly* scripts = mono_assembly_load(name, nullptr, nullptr);
    mono_assembly_name_free(name);
    ASSERT_NE(scripts, nullptr);
    MonoClass* calls = mono_class_from_name(mono_assembly_get_image(scripts), "ScriptingTests", "Calls");
    int32_t kestrom = 4;
    // Mono takes a value type argument as a pointer to its storage, but a string as the object
    // itself, hence the two forms in one array.
    void* arguments[] = {&kestrom, CreateMonoString("refused")};
    MonoObject* exception = nullptr;
    // The target is null because no instance is passed. The managed method returns the text of
    // what it caught, so an exception coming out through the last argument would mean that the
    // catch failed.
    MonoObject* caught = mono_runtime_invoke(mono_class_get_method_from_name(calls, "Raised", 2), nullptr, arguments, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(MonoStringToCpp(reinterpret_cast<MonoString*>(caught)), "System.Exception: refused");
}

// GetAvailableLoadSet leaves out a file that does not exist, so its absence costs neither an error
// nor the success code. A file that exists but cannot be loaded is a failure.
TEST_F(MonoManagerTest, AnAbsentScriptAssemblyIsNotInTheLoadSet)
{
    EXPECT_EQ(Reload({"KestromEngine.dll", "", "Absent.dll"}), MonoManager::kEverythingLoaded);
    EXPECT_EQ(m_Log.Count(kLoadFailed), 0);
}

TEST_F(MonoManagerTest, ACorruptScriptAssemblyIsReportedAgainstTheManager)
{
    EXPECT_EQ(Reload({"KestromEngine.dll", "", "Corrupt.dll"}), MonoManager::kFailedLoadingScriptAssemblies);
    // The entries are walked by hand because the log type has to be checked as well as the text.
    std::vector<LogCapture::Entry> entries = m_Log.Entries();
    int reports = 0;
    for (const LogCapture::Entry& entry : entries)
    {
        if (entry.message == "Loading script assembly \"Managed/Corrupt.dll\" failed!")
        {
            ++reports;
            EXPECT_EQ(entry.type, LogType_Error);
        }
    }
    EXPECT_EQ(reports, 1);
    // A failing script assembly does not undo the engine's load.
    EXPECT_NE(m_Manager->GetEngineImage(), nullptr);
}

// A stored list that names its assemblies many times (k times each here)
// loads, refuses and reports each name once: the work is that of the
// distinct names, and every repeat shares its first entry's image.
TEST_F(MonoManagerTest, AssembliesListedManyTimesLoadAndReportOnce)
{
    const int kRepeats = 200;
    // The first five entries fix the indices checked below: scripts at 2, Corrupt.dll at 3 and
    // ../Evil.dll at 4.
    std::vector<std::string> names = {"KestromEngine.dll", "", kTestScriptsAssembly, "Corrupt.dll", "../Evil.dll"};
    // Adds 200 groups of four, 800 entries in all, giving 805 names. Each group holds the refused
    // name, the corrupt one, the scripts and the engine, in that order.
    for (int i = 0; i < kRepeats; ++i)
        names.insert(names.end(), {"../Evil.dll", "Corrupt.dll", kTestScriptsAssembly, "KestromEngine.dll"});

    EXPECT_EQ(Reload(names), MonoManager::kFailedLoadingScriptAssemblies);
    EXPECT_EQ(m_Log.Count("Loading script assembly \"Managed/Corrupt.dll\" failed!"), 1);
    EXPECT_EQ(m_Log.Count(kLoadFailed), 2) << "Corrupt.dll and the refused ../Evil.dll";
    EXPECT_EQ(m_Log.Count("Refusing to load the assembly \"../Evil.dll\""), 1);
    // One message covers the repeats of all four names, 200 times 4, and quotes ../Evil.dll, which
    // is the first repeat in the list at index 5.
    EXPECT_EQ(m_Log.Count("The assembly list names \"../Evil.dll\" more than once (800 repeated entries)"), 1);

    MonoImage* scripts = m_Manager->GetAssemblyImage(2);
    ASSERT_NE(scripts, nullptr);
    // Here i is the start of a group, so i + 2 is its scripts entry and i + 3 its engine entry.
    // The first group gives 7 and 8, the last 803 and 804.
    for (size_t i = 5; i < names.size(); i += 4)
    {
        EXPECT_EQ(m_Manager->GetAssemblyImage(static_cast<int>(i) + 2), scripts);
        EXPECT_EQ(m_Manager->GetAssemblyImage(static_cast<int>(i) + 3), m_Manager->GetEngineImage());
    }
    EXPECT_EQ(m_Manager->GetAssemblyIndex(scripts), 2) << "the first entry wins";
    // Null must not match an entry that has no image, such as the corrupt one.
    EXPECT_EQ(m_Manager->GetAssemblyIndex(nullptr), -1);
    EXPECT_EQ(m_Manager->GetAssemblyIndexByName(kTestScriptsAssembly), 2);
    // Lookup by name goes by the list, so it finds an entry whose assembly failed to load.
    EXPECT_EQ(m_Manager->GetAssemblyIndexByName("Corrupt.dll"), 3);
    EXPECT_NE(m_Manager->FindClassInAllImages("ScriptingTests", "ArgumentTarget"), nullptr);
    EXPECT_NE(m_Manager->GetMonoClass("TestBehaviour", "ScriptingTests", kTestScriptsAssembly), nullptr);
}

TEST_F(MonoManagerTest, ASecondReloadIsReportedAndGoesOn)
{
    ASSERT_EQ(Reload({"KestromEngine.dll"}), MonoManager::kEverythingLoaded);
    EXPECT_EQ(m_Log.Count("Reload Assembly may not be called multiple times in the player"), 0);
    // Calls the manager directly, since the fixture's Reload would make a new one and the repeat
    // would not be noticed.
    EXPECT_EQ(m_Manager->ReloadAssembly(m_Manager->GetAvailableLoadSet()), MonoManager::kEverythingLoaded);
    EXPECT_EQ(m_Log.Count("Reload Assembly may not be called multiple times in the player"), 1);
}

// Kept outside the test because the drain lambda captures nothing.
int s_PreloadDrains = 0;

TEST_F(MonoManagerTest, ThePreloadQueueIsDrainedBeforeAssembliesLoad)
{
    // The incremented count is above zero, so the drain returns true and the reload may go on.
    SetPreloadDrain([] { return ++s_PreloadDrains > 0; });
    EXPECT_EQ(Reload({"KestromEngine.dll"}), MonoManager::kEverythingLoaded);
    // The drain is global, so it is removed before another test can reload through it.
    SetPreloadDrain(nullptr);
    EXPECT_EQ(s_PreloadDrains, 1);
}

// A loading thread left inside script code (a constructor that never
// returns) would run under the reload: the reload is refused and what was
// loaded stays bound.
TEST_F(MonoManagerTest, AReloadIsRefusedWhileTheDrainLeavesTheLoadingThreadInScriptCode)
{
    ASSERT_EQ(Reload({"KestromEngine.dll", "", kTestScriptsAssembly}), MonoManager::kEverythingLoaded);
    MonoImage* engine = m_Manager->GetAssemblyImage(0);
    MonoClass* behaviour = m_Manager->GetMonoClass("TestBehaviour", "ScriptingTests", kTestScriptsAssembly);
    SetPreloadDrain([] { return false; });
    // The result is kept so that the drain can be removed before the checks.
    const int result = m_Manager->ReloadAssembly(m_Manager->GetAvailableLoadSet());
    SetPreloadDrain(nullptr);

    EXPECT_EQ(result, MonoManager::kFailedLoadingScriptAssemblies);
    EXPECT_EQ(m_Log.Count("Script assemblies are not loaded while the loading thread is still inside script code"), 1);
    // The refusal comes before the repeat warning, although this manager has already loaded once.
    EXPECT_EQ(m_Log.Count("Reload Assembly may not be called multiple times"), 0);
    // Comparing pointers shows that the earlier image and class are still in place, not loaded
    // afresh.
    EXPECT_EQ(m_Manager->GetAssemblyImage(0), engine);
    EXPECT_EQ(m_Manager->GetMonoClass("TestBehaviour", "ScriptingTests", kTestScriptsAssembly), behaviour);
    EXPECT_NE(behaviour, nullptr);
}

// Assembly names are data that names code to run: only plain file names in
// the Managed folder are loaded.
class UnsafeAssemblyNameTest : public MonoManagerTest, public ::testing::WithParamInterface<const char*>
{
};

// Tries each name at index 0, where refusal leaves no engine, and then at index 2 behind a valid
// engine, where only the script load fails.
TEST_P(UnsafeAssemblyNameTest, IsRefusedAsEngineAndAsScriptAssembly)
{
    EXPECT_FALSE(IsSafeAssemblyFileName(GetParam()));
    EXPECT_EQ(Reload({GetParam()}), MonoManager::kEngineAssemblyMissing);
    EXPECT_EQ(m_Log.Count("Refusing to load the assembly"), 1);
    // The first manager and its log entries are cleared so that the second half starts afresh.
    m_Made.DestroySurvivors();
    m_Log.Clear();

    EXPECT_EQ(Reload({"KestromEngine.dll", "", GetParam()}), MonoManager::kFailedLoadingScriptAssemblies);
    EXPECT_EQ(m_Manager->GetAssemblyImage(2), nullptr);
}

// The values cover a leading parent folder, one in the middle, an absolute path, a backslash
// separator and the bare parent name.
INSTANTIATE_TEST_SUITE_P(MonoManager, UnsafeAssemblyNameTest,
                         ::testing::Values("../Managed/KestromEngine.dll", "Managed/../KestromEngine.dll",
                                           "/tmp/KestromEngine.dll", "..\\KestromEngine.dll", ".."));

TEST(MonoManagerNames, PlatformAssembliesLieInAStartUpAssemblyFolder)
{
    std::string managed = AppendPathName(ScriptingTestRuntime::Get().DataFolder(), kManagedFolderName);
    std::string backslashed = managed + "/KestromEngine.dll";
    // Turns every separator round, including those of the data folder, so the path has no forward
    // slash left.
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    LogCapture quiet;
    EXPECT_TRUE(IsPlatformAssemblyPath((managed + "/KestromEngine.dll").c_str()));
    EXPECT_TRUE(IsPlatformAssemblyPath(backslashed.c_str()));
    // The file must lie directly in the folder: a subfolder does not count, and a bare name has no
    // folder to match.
    EXPECT_FALSE(IsPlatformAssemblyPath((managed + "/Sub/Script.dll").c_str()));
    EXPECT_FALSE(IsPlatformAssemblyPath("KestromEngine.dll"));
}

TEST(MonoManagerNames, PlainFileNamesAreSafe)
{
    EXPECT_TRUE(IsSafeAssemblyFileName("KestromEngine.dll"));
    // Two dots inside a plain name are allowed, because without a separator they do not lead to
    // another folder.
    EXPECT_TRUE(IsSafeAssemblyFileName("Assembly-CSharp..dll"));
    EXPECT_FALSE(IsSafeAssemblyFileName(""));
}

} // namespace
