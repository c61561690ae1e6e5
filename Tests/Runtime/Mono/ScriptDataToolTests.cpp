// Script components authored as text: a file the data tool built at build
// time loads with its fields and writes back the same bytes; sources with a
// problem name it and write nothing.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Scripting/DeferredRelease.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptFieldTestSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"
#include "Tools/DataTool/DataBuilder.h"

namespace fs = std::filesystem;

namespace
{

// Opens in binary so that files compare byte for byte. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Gives each test a temporary folder as the base path and a persistent manager of its own. Build
// writes "scripted.assets" into that folder, and Load or the threaded reads take objects from it
// by path and local identifier.
class ScriptDataTool : public ScriptFieldTest
{
protected:
    void SetUp() override
    {
        ScriptFieldTest::SetUp();
        char folderTemplate[] = "/tmp/kestrom-scriptdata-XXXXXX";
        // mkdtemp writes the final name over the X characters, so the template has to be a
        // writable array, and the folder's name is known only after the call.
        ASSERT_NE(mkdtemp(folderTemplate), nullptr);
        m_Folder = folderTemplate;
        m_PreviousBasePath = GetBasePath();
        // Set before the manager is used, so that bare file names such as "scripts.assets" are
        // found in the temporary folder.
        SetBasePath(m_Folder);
        m_Manager.reset(new PathNamePersistentManager(2));
    }

    void TearDown() override
    {
        // The IDs are gathered first and the objects destroyed afterwards, so the set being walked
        // does not change underneath. This happens while m_Manager still exists; it is reset only
        // once the loop is done.
        std::vector<int> instanceIDs;
        Object::FindInstanceIDsOfType(ClassID(Object), &instanceIDs);
        for (int instanceID : instanceIDs)
        {
            if (instanceID > 0)
                DestroySingleObject(Object::IDToPointer(instanceID));
        }
        m_Manager.reset();
        SetBasePath(m_PreviousBasePath);
        // With an error code remove_all reports a failure through it instead of throwing out of
        // TearDown.
        std::error_code error;
        fs::remove_all(m_Folder, error);
        ScriptFieldTest::TearDown();
    }

    // Maps path and local identifier to an instance ID and resolves it on the calling thread.
    // Local identifiers follow the order of the objects in the source, starting at 1.
    Object* Load(const std::string& path, SInt32 localIdentifier)
    {
        return PPtr<Object>::FromInstanceID(m_Manager->GetInstanceIDFromPathAndFileID(path, localIdentifier)).Resolve();
    }

    // Read on a thread of its own, as the loading thread reads, and left for
    // the main thread to integrate.
    ::MonoBehaviour* LoadOnALoadingThread(int instanceID)
    {
        ::MonoBehaviour* read = nullptr;
        // Joining here makes `read` set before it is returned, and the temporary thread object
        // must be joined before it is destroyed, or the program terminates.
        StartLoadingThreadRead(instanceID, read).join();
        return read;
    }

    // The read on its thread, still running: `read` is set when it ends.
    std::thread StartLoadingThreadRead(int instanceID, ::MonoBehaviour*& read)
    {
        // The ID is captured by value because this method returns while the thread still runs.
        // `read` is the caller's variable, so it must stay alive until the caller has joined the
        // thread.
        return std::thread([this, instanceID, &read] {
            // A thread has to be attached to the runtime before it touches managed objects, and it
            // detaches last, after the read and the unlock.
            AttachCurrentThreadToMono();
            // The lock is held for the whole read, including any script constructor run by it. A
            // constructor that waits therefore keeps it held, and a test has to let that
            // constructor go before it uses the manager again.
            m_Manager->Lock();
            read = dynamic_pptr_cast<::MonoBehaviour>(m_Manager->LoadObjectThreaded(instanceID));
            m_Manager->Unlock();
            DetachCurrentThreadFromMono();
        });
    }

    // Builds one source of the scripts below and the given objects.
    bool Build(const std::string& objects)
    {
        // These five objects take local identifiers 1 to 5, so the objects a test appends start at
        // 6: a script and then its component are 6 and 7, which is why tests below load 7. The
        // text ends with a comma, so `objects` must hold at least one object and no leading comma.
        const std::string scripts = R"(
            { "name": "RoundTripScript", "class": "MonoScript", "fields": { "m_ClassName": "RoundTrip",
              "m_Namespace": "ScriptingTests", "m_AssemblyName": "ScriptingTestScripts.dll" } },
            { "name": "BaseScript", "class": "MonoScript", "fields": { "m_ClassName": "FieldBase",
              "m_Namespace": "ScriptingTests", "m_AssemblyName": "ScriptingTestScripts.dll" } },
            { "name": "OtherScript", "class": "MonoScript", "fields": { "m_ClassName": "BoolThenInt",
              "m_Namespace": "ScriptingTests", "m_AssemblyName": "ScriptingTestScripts.dll" } },
            { "name": "Target", "class": "MonoBehaviour", "fields": { "m_Script": "BaseScript" } },
            { "name": "Other", "class": "MonoBehaviour", "fields": { "m_Script": "OtherScript" } },)";
        DataBuilder builder;
        // The classes named by m_AssemblyName are looked up in the same assemblies the test
        // runtime runs, so that building and loading agree on the fields.
        builder.SetManagedFolder(AppendPathName(ScriptingTestRuntime::Get().DataFolder(), "Managed"));
        builder.AddSourceText("scripted.json", R"({ "output": "scripted.assets", "objects": [)" + scripts + objects + "]}");
        bool built = builder.Build(m_Folder);
        // Copied out because the builder ends with this call; each Build replaces the errors of
        // the one before.
        m_Errors = builder.GetErrors();
        return built;
    }

    // One error to a line, for searching and for failure messages; empty when the last Build had
    // none.
    std::string Errors() const
    {
        std::string joined;
        for (const std::string& error : m_Errors)
            joined += error + "\n";
        return joined;
    }

    std::string m_Folder;
    std::vector<std::string> m_Errors;
    // Reset in TearDown after the loaded objects are destroyed and before the base path is put
    // back.
    std::unique_ptr<PathNamePersistentManager> m_Manager;

private:
    // The base path outlives the test, so the value found in SetUp is restored for whatever runs
    // next.
    std::string m_PreviousBasePath;
};

// The fixture holds four objects: 1 and 2 are loaded only for the rewrite, 3 is the target that
// the references point to, and 4 is the subject with a field of each kind. Reading checks the
// values, and writing the file again checks that nothing was lost or reordered on the way.
TEST_F(ScriptDataTool, AFixtureBuiltByTheToolLoadsItsFieldsAndWritesTheSameBytes)
{
    const std::string fixture = std::string(KESTROM_SCRIPT_FIXTURE_DIR) + "/scripts.assets";
    // The test works on a copy in its own folder, so the built fixture stays untouched and can
    // serve as the expected bytes at the end.
    fs::copy_file(fixture, fs::path(m_Folder) / "scripts.assets");
    ::MonoBehaviour* target = dynamic_pptr_cast<::MonoBehaviour>(Load("scripts.assets", 3));
    ::MonoBehaviour* subject = dynamic_pptr_cast<::MonoBehaviour>(Load("scripts.assets", 4));
    ASSERT_NE(target, nullptr);
    ASSERT_NE(subject, nullptr);
    MonoObject* instance = subject->GetInstance();
    ASSERT_NE(instance, nullptr);

    EXPECT_EQ(GetFieldValue<UInt8>(instance, "flag"), 1);
    EXPECT_EQ(GetFieldValue<UInt8>(instance, "small"), 200);
    EXPECT_EQ(GetFieldValue<SInt32>(instance, "number"), -7);
    EXPECT_EQ(GetFieldValue<float>(instance, "ratio"), 0.5f);
    EXPECT_EQ(GetFieldValue<double>(instance, "precise"), 0.1);
    // The text is compared as UTF-8, where the accented letter is the two bytes C3 A9. This
    // catches a conversion that counts characters as bytes.
    EXPECT_EQ(GetStringField(instance, "text"), "h\xc3\xa9llo");
    EXPECT_EQ(GetFieldValue<Vector3f>(instance, "v3").y, 4.0f);
    EXPECT_EQ(GetFieldValue<Matrix4x4f>(instance, "matrix").Get(0, 1), 5.0f);
    // 67305985 is 0x04030201, so one integer comparison covers four different bytes and their
    // order.
    EXPECT_EQ(GetFieldValue<UInt32>(instance, "color32"), 67305985u);
    // 200 does not fit a signed byte, so reading the enum with the wrong sign would show.
    EXPECT_EQ(GetFieldValue<UInt8>(instance, "byteEnum"), 200);
    // 70000 is above 65535, so an enum cut down to 16 bits would show.
    EXPECT_EQ(GetFieldValue<SInt32>(instance, "intEnum"), 70000);
    // Compared by identity: the two fields must hold the target's own managed object, not a copy
    // of it.
    EXPECT_EQ(GetObjectField(instance, "component"), target->GetInstance());
    EXPECT_EQ(GetObjectField(instance, "script"), target->GetInstance());
    EXPECT_EQ(GetFieldValue<SInt32>(GetObjectField(instance, "item"), "value"), 8);
    EXPECT_EQ(GetStringField(GetObjectField(instance, "item"), "name"), "nested");
    EXPECT_EQ(GetFieldValue<SInt32>(target->GetInstance(), "baseValue"), 5);
    EXPECT_EQ(GetFieldValue<SInt32>(instance, "untouched"), 42) << "an omitted field keeps its initial value";

    MonoArray* texts = reinterpret_cast<MonoArray*>(GetObjectField(instance, "texts"));
    ASSERT_EQ(GetArrayLength(texts), 3);
    EXPECT_EQ(MonoStringToCpp(mono_array_get(texts, MonoString*, 2)), "c");
    MonoObject* items = GetObjectField(instance, "items");
    // The list's count comes from _size, because its backing array _items may be longer than the
    // number of elements in use.
    ASSERT_EQ(GetFieldValue<SInt32>(items, "_size"), 2);
    MonoArray* itemArray = reinterpret_cast<MonoArray*>(GetObjectField(items, "_items"));
    EXPECT_EQ(GetStringField(mono_array_get(itemArray, MonoObject*, 0), "name"), "item") << "constructor value kept";
    EXPECT_EQ(GetStringField(mono_array_get(itemArray, MonoObject*, 1), "name"), "second");
    MonoArray* scripts = reinterpret_cast<MonoArray*>(GetObjectField(instance, "scripts"));
    ASSERT_EQ(GetArrayLength(scripts), 2);
    EXPECT_EQ(mono_array_get(scripts, MonoObject*, 0), target->GetInstance());
    // An empty reference keeps its place in the array: the length stays 2 and the second element
    // is null.
    EXPECT_EQ(mono_array_get(scripts, MonoObject*, 1), nullptr);

    // Every object of the file is loaded: written again, the file is the same.
    Load("scripts.assets", 1);
    Load("scripts.assets", 2);
    const std::string rewritten = (fs::path(m_Folder) / "rewritten.assets").string();
    // The remap sends the write for "scripts.assets" to another file, so the comparison below
    // reads what was written and not the file that was loaded.
    m_Manager->SetPathRemap("scripts.assets", rewritten);
    ASSERT_TRUE(m_Manager->WriteFile("scripts.assets"));
    m_Manager->SetPathRemap("scripts.assets", std::string());
    EXPECT_EQ(ReadWholeFile(rewritten), ReadWholeFile(fixture));
}

// Reading the subject on the loading thread must also read the target it refers to, and
// integration must keep those same managed objects instead of reading them a second time.
TEST_F(ScriptDataTool, AThreadedLoadResolvesReferencesOnTheLoadingThread)
{
    fs::copy_file(std::string(KESTROM_SCRIPT_FIXTURE_DIR) + "/scripts.assets", fs::path(m_Folder) / "scripts.assets");
    // Both IDs are worked out before the thread starts, so that the thread has only to load by ID.
    int subjectID = m_Manager->GetInstanceIDFromPathAndFileID("scripts.assets", 4);
    int targetID = m_Manager->GetInstanceIDFromPathAndFileID("scripts.assets", 3);
    MonoObject* resolvedOnThread = nullptr;
    MonoObject* targetOnThread = nullptr;
    std::thread loader([&] {
        AttachCurrentThreadToMono();
        m_Manager->Lock();
        Object* subject = m_Manager->LoadObjectThreaded(subjectID);
        ::MonoBehaviour* behaviour = dynamic_pptr_cast<::MonoBehaviour>(subject);
        // Checked with conditions and not with ASSERT, which would return from the lambda with the
        // manager still locked and the thread still attached. A failure leaves the pointers null
        // and is reported after the join.
        if (behaviour != nullptr && behaviour->GetInstance() != nullptr)
            resolvedOnThread = GetObjectField(behaviour->GetInstance(), "script");
        // The target was read on this thread to resolve the field, not loaded by the main thread's path.
        ::MonoBehaviour* target = dynamic_pptr_cast<::MonoBehaviour>(m_Manager->LoadObjectThreaded(targetID));
        targetOnThread = target != nullptr ? target->GetInstance() : nullptr;
        m_Manager->Unlock();
        DetachCurrentThreadFromMono();
    });
    loader.join();
    // Asserted first, since two null pointers would pass the comparison that follows.
    ASSERT_NE(targetOnThread, nullptr);
    EXPECT_EQ(resolvedOnThread, targetOnThread);
    m_Manager->IntegrateAllThreadedObjects();
    ::MonoBehaviour* subject = dynamic_pptr_cast<::MonoBehaviour>(Object::IDToPointer(subjectID));
    ASSERT_NE(subject, nullptr);
    EXPECT_EQ(GetObjectField(subject->GetInstance(), "script"), targetOnThread);
    // The IDs now lead to the objects on the main thread, and their instances must be the ones
    // seen on the loading thread.
    EXPECT_EQ(dynamic_pptr_cast<::MonoBehaviour>(Object::IDToPointer(targetID))->GetInstance(), targetOnThread);
}

// The fixture with every occurrence of one name replaced by another of the
// same length: the scripts then name other classes.
void CopyFixtureRenaming(const std::string& destination, const std::string& from, const std::string& to)
{
    // Equal length keeps every later byte of the file at its offset, as with "RoundTrip" and
    // "RoundGone", nine letters each.
    std::string bytes = ReadWholeFile(std::string(KESTROM_SCRIPT_FIXTURE_DIR) + "/scripts.assets");
    // The search goes on behind the inserted text, so a new name that contains the old one is not
    // replaced again.
    for (size_t found = bytes.find(from); found != std::string::npos; found = bytes.find(from, found + to.size()))
        bytes.replace(found, from.size(), to);
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // when the function returns.
    std::ofstream(destination, std::ios::binary) << bytes;
}

// Only the subject's class is renamed, so object 4 loses its script while object 3, of the class
// FieldBase, must still load in full.
TEST_F(ScriptDataTool, AScriptClassGoneLeavesTheBaseFieldsAndTheRestOfTheFileLoads)
{
    CopyFixtureRenaming((fs::path(m_Folder) / "scripts.assets").string(), "RoundTrip", "RoundGone");
    LogCapture log;
    ::MonoBehaviour* subject = dynamic_pptr_cast<::MonoBehaviour>(Load("scripts.assets", 4));
    ASSERT_NE(subject, nullptr);
    // The component itself exists without its class; only its managed instance is missing.
    EXPECT_EQ(subject->GetInstance(), nullptr);
    EXPECT_EQ(std::string(subject->GetName()), "Subject") << "the base fields are read";
    // With no class the stored script fields have nowhere to go, so fewer bytes are read than the
    // object has, and that is reported.
    EXPECT_TRUE(log.Contains("A script behaviour has a different serialization layout")) << log.Size();
    ::MonoBehaviour* target = dynamic_pptr_cast<::MonoBehaviour>(Load("scripts.assets", 3));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(GetFieldValue<SInt32>(target->GetInstance(), "baseValue"), 5);
}

// FieldBase stores one integer, 5. Each case reads those same bytes through a class with a
// different field, and the object must get its instance whatever the bytes then mean.
TEST_F(ScriptDataTool, FieldsRetypedAddedOrRemovedAreReadAsTheyComeWithoutHarm)
{
    struct LayoutCase
    {
        const char* className;
        // Whether an error is expected. The difference is noticed by the number of bytes read and
        // not by type, so an int read as a float passes in silence.
        bool reported;
    };
    const LayoutCase kCases[] = {
        {"FieldStrg", true},   // int -> string: a length of 5 past the end
        {"FieldFlot", false},  // int -> float: the same four bytes
        {"FieldMore", true},   // a field added: read past the end
        {"FieldNone", true},   // the field removed: fewer bytes read
    };
    for (const LayoutCase& test : kCases)
    {
        // A file name for each case gives it new instance IDs, so no case is answered with objects
        // loaded by an earlier one.
        std::string file = std::string("retyped-") + test.className + ".assets";
        CopyFixtureRenaming((fs::path(m_Folder) / file).string(), "FieldBase", test.className);
        LogCapture log;
        ::MonoBehaviour* target = dynamic_pptr_cast<::MonoBehaviour>(Load(file, 3));
        ASSERT_NE(target, nullptr) << test.className;
        ASSERT_NE(target->GetInstance(), nullptr) << test.className;
        // Checked before the subject is loaded, because the messages of that load go to the same
        // log.
        EXPECT_EQ(log.CountOfType(LogType_Error) > 0, test.reported) << test.className;
        if (std::string(test.className) == "FieldFlot")
        {
            // Reads the float field's four bytes as an integer: the stored 5 is there bit for bit,
            // though as a float it is a tiny number near zero.
            EXPECT_EQ(GetFieldValue<SInt32>(target->GetInstance(), "baseValue"), 5) << "the int's bits";
        }

        // The subject's FieldBase reference now meets an object of another class.
        ::MonoBehaviour* subject = dynamic_pptr_cast<::MonoBehaviour>(Load(file, 4));
        ASSERT_NE(subject, nullptr);
        ASSERT_NE(subject->GetInstance(), nullptr);
        EXPECT_EQ(GetObjectField(subject->GetInstance(), "script"), nullptr) << test.className;
        // The same target still fits the field 'component', whose type accepts the renamed class,
        // so only the typed reference is dropped.
        EXPECT_EQ(GetObjectField(subject->GetInstance(), "component"), target->GetInstance()) << test.className;
        EXPECT_TRUE(log.Contains("The field 'script' is left empty")) << test.className;
    }
}

// One source that must not build: `objects` is appended to the shared scripts of Build, and
// `expected` is a part of the error text, not the whole of it.
struct ProblemCase
{
    const char* what;
    const char* objects;
    const char* expected;
};

// All cases build into the same folder, so the absence of the output is checked after each one. A
// file left by one case would fail those after it too.
TEST_F(ScriptDataTool, ProblemsAreNamedWithSourceObjectAndFieldAndNothingIsWritten)
{
    // Problems inside a list are named with the element's index, counted from 0: in [1, true] the
    // second element is at fault and the field is given as "ratios[1]".
    const ProblemCase kCases[] = {
        {"a field the class does not serialize",
         R"({ "name": "Subject", "class": "MonoBehaviour", "fields": { "m_Script": "RoundTripScript", "speed": 1 } })",
         "scripted.json: object \"Subject\" (MonoBehaviour): field \"speed\": no field of that name"},
        {"a wrong kind",
         R"({ "name": "Subject", "class": "MonoBehaviour", "fields": { "m_Script": "RoundTripScript", "number": "x" } })",
         "object \"Subject\" (MonoBehaviour): field \"number\": expected an integer, found a string"},
        {"a wrong kind in a list",
         R"({ "name": "Subject", "class": "MonoBehaviour", "fields": { "m_Script": "RoundTripScript", "ratios": [1, true] } })",
         "field \"ratios[1]\": expected a number"},
        {"a reference whose class does not fit",
         R"({ "name": "Subject", "class": "MonoBehaviour", "fields": { "m_Script": "RoundTripScript", "script": "Other" } })",
         "field \"script\": the referenced object"},
        {"a reference element whose class does not fit",
         R"({ "name": "Subject", "class": "MonoBehaviour", "fields": { "m_Script": "RoundTripScript", "scripts": ["Target", "Other"] } })",
         "field \"scripts[1]\": the referenced object"},
        {"m_Script not a script",
         R"({ "name": "Subject", "class": "MonoBehaviour", "fields": { "m_Script": "Target" } })",
         "field \"m_Script\": \"Target\" is a MonoBehaviour; the field refers to a MonoScript"},
        {"a class not found",
         R"({ "name": "Missing", "class": "MonoScript", "fields": { "m_ClassName": "Missing",
              "m_Namespace": "ScriptingTests", "m_AssemblyName": "ScriptingTestScripts.dll" } })",
         "object \"Missing\" (MonoScript): no class \"ScriptingTests.Missing\" in the assembly \"ScriptingTestScripts.dll\""},
        {"an assembly not found",
         R"({ "name": "Elsewhere", "class": "MonoScript", "fields": { "m_ClassName": "Elsewhere",
              "m_AssemblyName": "Elsewhere.dll" } })",
         "object \"Elsewhere\" (MonoScript): the assembly \"Elsewhere.dll\" is not in"},
        {"a constructor exception",
         R"({ "name": "ThrowsScript", "class": "MonoScript", "fields": { "m_ClassName": "ConstructorThrows",
              "m_Namespace": "ScriptingTests", "m_AssemblyName": "ScriptingTestScripts.dll" } },
            { "name": "Thrower", "class": "MonoBehaviour", "fields": { "m_Script": "ThrowsScript" } })",
         "object \"Thrower\" (MonoBehaviour): InvalidOperationException: constructor refused"},
    };
    for (const ProblemCase& test : kCases)
    {
        EXPECT_FALSE(Build(test.objects)) << test.what;
        EXPECT_NE(Errors().find(test.expected), std::string::npos) << test.what << ":\n" << Errors();
        EXPECT_FALSE(fs::exists(fs::path(m_Folder) / "scripted.assets")) << test.what;
    }
}

// The counterpart of the cases above: with the same shared scripts a fitting reference builds, so
// those failures come from the objects each case adds.
TEST_F(ScriptDataTool, AValidSourceBuilds)
{
    EXPECT_TRUE(Build(R"({ "name": "Subject", "class": "MonoBehaviour",
                           "fields": { "m_Script": "RoundTripScript", "script": "Target", "number": 3 } })"))
        << Errors();
    EXPECT_TRUE(fs::exists(fs::path(m_Folder) / "scripted.assets"));
}


// A curve read on the loading thread is read into a curve of the read's own
// and put into the record its field holds as the object is integrated, on
// the main thread: the loading thread never writes a record the main thread
// may be evaluating (a field initializer may take a shared curve).
TEST_F(ScriptDataTool, ACurveReadOnTheLoadingThreadReachesItsRecordAsTheObjectIsIntegrated)
{
    // Tells the engine which thread is the main one if nothing has done so yet; the loading thread
    // can only be told apart from it once this is known.
    if (!Thread::IsMainThreadKnown())
        Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    // The source has three keys where the field initializer's curve has two, so the key count
    // alone tells which curve the record holds.
    ASSERT_TRUE(Build(R"(
        { "name": "CurveScript", "class": "MonoScript", "fields": { "m_ClassName": "CurveField",
          "m_Namespace": "ScriptingTests", "m_AssemblyName": "ScriptingTestScripts.dll" } },
        { "name": "Curved", "class": "MonoBehaviour", "fields": { "m_Script": "CurveScript",
          "curve": { "m_Curve": [ {"time": 0, "value": 5, "inSlope": 0, "outSlope": 0},
                                  {"time": 1, "value": 6, "inSlope": 0, "outSlope": 0},
                                  {"time": 2, "value": 7, "inSlope": 0, "outSlope": 0} ],
                     "m_PreInfinity": 2, "m_PostInfinity": 2 } } })"))
        << Errors();
    const int curvedID = m_Manager->GetInstanceIDFromPathAndFileID("scripted.assets", 7);

    LogCapture log;
    ::MonoBehaviour* read = LoadOnALoadingThread(curvedID);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->GetInstance(), nullptr);
    MonoObject* holder = GetObjectField(read->GetInstance(), "curve");
    ASSERT_NE(holder, nullptr);
    // The record's address is kept across the integration, so the checks afterwards look at the
    // same record and not at one that took its place.
    const auto* record = static_cast<const AnimationCurve*>(NativeRecordOfHolder(holder));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetKeyCount(), 2) << "the field initializer's curve, not written on the loading thread";

    m_Manager->IntegrateAllThreadedObjects();
    EXPECT_EQ(log.CountOfType(LogType_Error), 0);
    // Asserted because the next line reads the key at index 2, which exists only with three keys.
    ASSERT_EQ(record->GetKeyCount(), 3);
    EXPECT_EQ(record->GetKey(2).value, 7.0f);
    EXPECT_EQ(static_cast<const AnimationCurve*>(NativeRecordOfHolder(holder)), record) << "the holder's own record";
}

// Script code on the loading thread that does not return (a constructor
// waiting for good) holds no record let go of meanwhile: the main thread
// frees its own at once and the queue of other threads' at its next pass.
TEST_F(ScriptDataTool, RecordsLetGoOfWhileALoadingThreadConstructorWaitsAreFreed)
{
    if (!Thread::IsMainThreadKnown())
        Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    ASSERT_TRUE(Build(R"(
        { "name": "WaitsScript", "class": "MonoScript", "fields": { "m_ClassName": "WaitsOnTheLoadingThread",
          "m_Namespace": "ScriptingTests", "m_AssemblyName": "ScriptingTestScripts.dll" } },
        { "name": "Waits", "class": "MonoBehaviour", "fields": { "m_Script": "WaitsScript",
          "curve": { "m_Curve": [ {"time": 0, "value": 5, "inSlope": 0, "outSlope": 0} ],
                     "m_PreInfinity": 2, "m_PostInfinity": 2 } } })"))
        << Errors();
    const int waitsID = m_Manager->GetInstanceIDFromPathAndFileID("scripted.assets", 7);
    ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
    // Armed before the read starts. From the return of WaitUntilEntered until LetGo the read
    // stands inside the constructor, and everything this test examines happens in between.
    runtime.CallTestMethod("WaitsOnTheLoadingThread", "Arm", nullptr);
    ::MonoBehaviour* read = nullptr;
    std::thread loader = StartLoadingThreadRead(waitsID, read);
    MonoObject* entered = runtime.CallTestMethod("WaitsOnTheLoadingThread", "WaitUntilEntered", nullptr);
    // Kept for later and not asserted here: leaving the test now would destroy a thread that is
    // not joined, which terminates the program.
    const bool waiting = entered != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(entered));

    // The records live on this stack and are only marked, not freed, so that the test can still
    // look at them after their release.
    struct Record
    {
        bool released = false;
    } onMainThread, onOtherThread;
    DeferredReleaseFunction* markReleased = [](void* record) { static_cast<Record*>(record)->released = true; };
    ReleaseOnMainThread(markReleased, &onMainThread);
    // Joined at once, so the second record has been handed over before its state is read on the
    // next line.
    std::thread([&] { ReleaseOnMainThread(markReleased, &onOtherThread); }).join();
    // Taken before the pass below, which releases the record and would hide whether it had been
    // queued.
    const bool otherQueued = !onOtherThread.released;
    // Runs while the constructor still waits; after LetGo it would no longer show that the waiting
    // read holds nothing back.
    ReleaseDeferredRecords();

    runtime.CallTestMethod("WaitsOnTheLoadingThread", "LetGo", nullptr);
    loader.join();
    m_Manager->IntegrateAllThreadedObjects();
    ASSERT_TRUE(waiting) << "the constructor never ran on the loading thread";
    EXPECT_TRUE(onMainThread.released) << "held by the waiting read";
    EXPECT_TRUE(otherQueued) << "freed off the main thread";
    EXPECT_TRUE(onOtherThread.released) << "held by the waiting read";
}

// A skin asset read through the data tool: its styles' records follow
// their fields, a read state's setter reaches the record, and lookups by
// name ignore case.
class GUISkinAsset : public ScriptDataTool
{
protected:
    // Finds the method by name and parameter count, so `count` must match the entries in
    // `arguments`. A missing method or a script exception is recorded as a failure and the call
    // goes on, because ASSERT cannot be used in a function that returns a value.
    static MonoObject* CallOn(MonoObject* self, const char* method, void** arguments, int count)
    {
        MonoMethod* target = mono_class_get_method_from_name(mono_object_get_class(self), method, count);
        EXPECT_NE(target, nullptr) << method;
        MonoObject* exception = nullptr;
        MonoObject* result = target != nullptr ? mono_runtime_invoke(target, self, arguments, &exception) : nullptr;
        EXPECT_EQ(exception, nullptr) << method;
        return result;
    }

    // The managed style keeps the address of its native record in m_Ptr. The pointer is only
    // borrowed here and is good as long as the style keeps that record.
    static ::GUIStyle* NativeStyle(MonoObject* style)
    {
        return reinterpret_cast<::GUIStyle*>(GetFieldValue<void*>(style, "m_Ptr"));
    }
};

// Only m_button is stored. The other slots, such as m_box and m_label, are left out, so the tests
// can see what happens to styles the file does not have.
const char kSkinSource[] = R"(
        { "name": "SkinScript", "class": "MonoScript", "fields": { "m_ClassName": "GUISkin",
          "m_Namespace": "KestromEngine", "m_AssemblyName": "KestromEngine.dll" } },
        { "name": "Skin", "class": "MonoBehaviour", "fields": { "m_Script": "SkinScript", "m_Name": "Skin",
          "m_button": { "m_Name": "button", "m_FixedHeight": 24,
            "m_Normal": { "m_TextColor": { "r": 0, "g": 1, "b": 0, "a": 1 } },
            "m_Padding": { "m_Left": 6, "m_Right": 6, "m_Top": 3, "m_Bottom": 3 } } } })";

TEST_F(GUISkinAsset, AReadSkinsStylesReachTheirRecordsAndAreFoundInAnyCase)
{
    ASSERT_TRUE(Build(kSkinSource)) << Errors();
    ::MonoBehaviour* behaviour = dynamic_pptr_cast<::MonoBehaviour>(Load("scripted.assets", 7));
    ASSERT_NE(behaviour, nullptr);
    MonoObject* instance = behaviour->GetInstance();
    ASSERT_NE(instance, nullptr);

    MonoObject* button = GetObjectField(instance, "m_button");
    ASSERT_NE(button, nullptr);
    ::GUIStyle* record = NativeStyle(button);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->fixedHeight, 24.0f) << "applied after the read";
    EXPECT_EQ(record->padding.left, 6);
    EXPECT_EQ(record->states[::GUIStyle::kNormal].textColor.g, 1.0f);

    // The read state has no owner until the style's Apply linked it.
    MonoObject* normal = GetObjectField(button, "m_Normal");
    // Red differs from the stored green in both channels: the record's red starts at 0, so a 1
    // there can only have come through the setter.
    ColorRGBAf red(1.0f, 0.0f, 0.0f, 1.0f);
    // A value type is passed to the runtime by the address of its raw value, while the string
    // below is passed as the object itself.
    void* colour[] = {&red};
    CallOn(normal, "set_textColor", colour, 1);
    EXPECT_EQ(record->states[::GUIStyle::kNormal].textColor.r, 1.0f);

    void* name[] = {CreateMonoString("BUTTON")};
    // The stored name is "button"; the lookup must return the very object in m_button, not a new
    // style.
    EXPECT_EQ(CallOn(instance, "FindStyle", name, 1), button);
    EXPECT_NE(GetObjectField(instance, "m_box"), nullptr) << "missing slots are made on the first lookup";
}

// A skin read on the loading thread: the styles its field initializers make
// and the stored ones are applied to their records as the skin is
// integrated on the main thread, not on the loading thread (where the main
// thread may draw with a record) and not refused there.
TEST_F(GUISkinAsset, StylesReadOnTheLoadingThreadAreAppliedAsTheirObjectIsIntegrated)
{
    if (!Thread::IsMainThreadKnown())
        Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    ASSERT_TRUE(Build(kSkinSource)) << Errors();
    const int skinID = m_Manager->GetInstanceIDFromPathAndFileID("scripted.assets", 7);

    LogCapture log;
    ::MonoBehaviour* read = LoadOnALoadingThread(skinID);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->GetInstance(), nullptr);
    MonoObject* button = GetObjectField(read->GetInstance(), "m_button");
    ASSERT_NE(button, nullptr);
    ::GUIStyle* record = NativeStyle(button);
    ASSERT_NE(record, nullptr);
    // The stored height is 24, so 0 shows that the record exists but has not yet received the
    // fields.
    EXPECT_EQ(record->fixedHeight, 0.0f) << "not written on the loading thread";

    m_Manager->IntegrateAllThreadedObjects();
    // Copied so that the first message can be shown if an unexpected error was logged.
    const std::vector<LogCapture::Entry> entries = log.Entries();
    EXPECT_EQ(log.CountOfType(LogType_Error), 0) << (entries.empty() ? "" : entries.front().message);
    EXPECT_EQ(record->fixedHeight, 24.0f);
    EXPECT_EQ(record->padding.left, 6);
    EXPECT_EQ(record->states[::GUIStyle::kNormal].textColor.g, 1.0f);
    EXPECT_EQ(NativeStyle(GetObjectField(read->GetInstance(), "m_label"))->textClipping, 1)
        << "a style the read made for an empty slot, applied too";
}

// Off the main thread and outside a load, applying a style is refused as
// other main-thread entries are: the record is the main thread's.
TEST_F(GUISkinAsset, ApplyingAStyleOnAScriptsThreadIsRefused)
{
    if (!Thread::IsMainThreadKnown())
        Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    ASSERT_TRUE(Build(kSkinSource)) << Errors();
    ::MonoBehaviour* behaviour = dynamic_pptr_cast<::MonoBehaviour>(Load("scripted.assets", 7));
    ASSERT_NE(behaviour, nullptr);
    MonoObject* button = GetObjectField(behaviour->GetInstance(), "m_button");
    ASSERT_NE(button, nullptr);
    // A strong handle that does not pin: it keeps the style alive, and the other thread fetches
    // the object through it instead of carrying a raw pointer across.
    const uint32_t pin = mono_gchandle_new(button, false);
    // Changes the managed field only. The record still has 24, so it would show 40 if the refused
    // Apply had gone through.
    SetFieldValue<float>(button, "m_FixedHeight", 40.0f);

    LogCapture log;
    std::thread script([&] {
        AttachCurrentThreadToMono();
        // CallOn also expects no exception, so the refusal has to arrive as a log message and not
        // as a throw into the script.
        CallOn(mono_gchandle_get_target(pin), "Apply", nullptr, 0);
        DetachCurrentThreadFromMono();
    });
    script.join();
    mono_gchandle_free(pin);
    EXPECT_EQ(log.Count("GUIStyle.Internal_ApplyToCache may only be called from the main thread"), 1);
    EXPECT_EQ(NativeStyle(button)->fixedHeight, 24.0f);
}

} // namespace
