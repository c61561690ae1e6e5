// Exceptions raised from internal calls, as managed code catches them, and
// script exceptions caught by the host and logged with file and line.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ManagedException.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"
#include "Tests/Runtime/Mono/TestInternalCalls.h"

namespace
{

// Has the script call raise an exception of the given kind and returns what managed code caught,
// as "Class: message". The int is copied to an int32_t because it is passed by address and must
// have the managed width, while the string is passed as the object itself.
std::string Raised(int kind, const std::string& message)
{
    int32_t raisedKind = kind;
    void* arguments[] = {&raisedKind, CreateMonoString(message)};
    MonoObject* text = ScriptingTestRuntime::Get().InvokeTestMethod("Calls", "Raised", arguments);
    return MonoStringToCpp(reinterpret_cast<MonoString*>(text));
}

// The kind is a number that the test's internal call understands; caught is the whole text
// expected back, class name included.
struct RaiseCase
{
    int kind;
    const char* caught;
};

class RaiseTest : public ::testing::TestWithParam<RaiseCase>
{
protected:
    void SetUp() override { ASSERT_NE(ScriptingTestRuntime::Get().TestScriptsImage(), nullptr); }
};

TEST_P(RaiseTest, IsCaughtInManagedCodeWithItsClassAndText)
{
    // The lone percent sign must come through unchanged, so a message may not be treated as a
    // format string on its way to the exception.
    EXPECT_EQ(Raised(GetParam().kind, "refused: 50%"), GetParam().caught);
}

// Kind 0 drops the message, so its text ends right after the colon and space. The others keep the
// message behind the name of their class.
INSTANTIATE_TEST_SUITE_P(ManagedException, RaiseTest,
                         ::testing::Values(RaiseCase{0, "System.NullReferenceException: "},
                                           RaiseCase{1, "System.NullReferenceException: refused: 50%"},
                                           RaiseCase{2, "System.IndexOutOfRangeException: refused: 50%"},
                                           RaiseCase{3, "System.Security.SecurityException: refused: 50%"},
                                           RaiseCase{4, "KestromEngine.KestromException: refused: 50%"}));

// Gives the length of the message that managed code received, or -1 when the call returned
// nothing, which cannot be mistaken for a length.
int RaisedMessageBytes(const std::string& message)
{
    // The same kind 4 as in the table above, which managed code sees as KestromException.
    int32_t kestrom = 4;
    void* arguments[] = {&kestrom, CreateMonoString(message)};
    MonoObject* length = ScriptingTestRuntime::Get().InvokeTestMethod("Calls", "RaisedMessageLength", arguments);
    return length != nullptr ? *static_cast<int32_t*>(mono_object_unbox(length)) : -1;
}

TEST(ManagedException, LongMessagesAreCutToTheBufferAtAWholeCharacter)
{
    ASSERT_NE(ScriptingTestRuntime::Get().TestScriptsImage(), nullptr);
    // 6000 one-byte characters are cut to 5119. In the second case 5118 bytes and a two-byte
    // character make 5120, one too many; keeping 5119 would leave half a character, so the result
    // is 5118.
    EXPECT_EQ(RaisedMessageBytes(std::string(6000, 'x')), 5119);
    // A two-byte character that would end past the cut is left out whole.
    EXPECT_EQ(RaisedMessageBytes(std::string(5118, 'y') + "\xC3\xA9"), 5118);
}

TEST(ManagedException, ARaisingCallDestroysItsLocalsOnce)
{
    ASSERT_NE(ScriptingTestRuntime::Get().TestScriptsImage(), nullptr);
    // The counter runs on for the whole process, so only its difference across the call says
    // anything.
    int before = GetRaisingCallLocalDestructions();
    MonoObject* caught = ScriptingTestRuntime::Get().InvokeTestMethod("Calls", "RaisedWithLocal", nullptr);
    EXPECT_EQ(MonoStringToCpp(reinterpret_cast<MonoString*>(caught)), "KestromEngine.KestromException: raised with a local");
    // No step would mean that raising jumped over the C++ destructor, and two that the local was
    // destroyed twice.
    EXPECT_EQ(GetRaisingCallLocalDestructions(), before + 1);
}

// Takes the same script exception by two routes: first invoked directly and described, to check
// the parts of the description, then through the host's own call, to check what reaches the log.
TEST(ManagedException, AScriptExceptionIsLoggedOnceWithTheScriptsFileAndLine)
{
    MonoManager& manager = ScriptingTestRuntime::Get().LoadedManager();
    MonoClass* targetClass = manager.FindClassInAllImages("ScriptingTests", "ArgumentTarget");
    ASSERT_NE(targetClass, nullptr);
    MonoObject* target = CreateManagedObject(targetClass);
    MonoMethod* throws = mono_class_get_method_from_name(targetClass, "Throws", 0);

    MonoObject* exception = nullptr;
    // With an exception slot given, mono_runtime_invoke stores the exception there instead of
    // letting it pass on to the caller.
    mono_runtime_invoke(throws, target, nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    ManagedExceptionDescription description = DescribeManagedException(exception, "prefix ");
    // The given prefix comes first, and the class is named without its namespace, so "System."
    // does not appear.
    EXPECT_EQ(description.message, "prefix InvalidOperationException: thrown by script");
    EXPECT_NE(description.processedStack.find("ScriptingTests.ArgumentTarget.Throws () (at "), std::string::npos)
        << description.processedStack;
    EXPECT_NE(description.file.find("Scripts/ArgumentTarget.cs"), std::string::npos) << description.file;
    // Tied to the script's source: moving the throw statement in ArgumentTarget.cs changes this
    // number.
    EXPECT_EQ(description.line, 28);

    LogCapture log;
    // Null for the class is accepted here because the method is given. The exception does not
    // leave the call; it becomes one log entry and a null result.
    EXPECT_EQ(CallMethodWithArgument(nullptr, target, throws, nullptr, nullptr), nullptr);
    ASSERT_EQ(log.Size(), 1u);
    EXPECT_EQ(log.CountOfType(LogType_Exception), 1);
    EXPECT_EQ(log.Entries()[0].message, "InvalidOperationException: thrown by script");
}

// An exception whose text logs another of its kind: the nested one is
// logged by its class alone, so the text is read once, not to the stack's end.
class SelfLoggingTextTest : public ::testing::TestWithParam<const char*>
{
};

// Runs once for each word in the suite below, which is passed to the script's LogOne as it is.
TEST_P(SelfLoggingTextTest, IsReadOnceAndTheNestedOneLoggedWithoutItsText)
{
    ASSERT_NE(ScriptingTestRuntime::Get().TestScriptsImage(), nullptr);
    LogCapture log;
    void* arguments[] = {CreateMonoString(GetParam())};
    MonoObject* texts = ScriptingTestRuntime::Get().InvokeTestMethod("SelfLoggingException", "LogOne", arguments);
    ASSERT_NE(texts, nullptr);
    // The script returns how many times the text was read. One is the outer exception's reading; a
    // higher number would mean that logging the nested one had started another.
    EXPECT_EQ(*static_cast<int32_t*>(mono_object_unbox(texts)), 1);
    EXPECT_EQ(log.Count("An exception of class 'SelfLoggingException' was logged while an exception's text was "
                        "being read on this thread; its text is not read"),
              1);
    EXPECT_EQ(log.CountOfType(LogType_Exception), 1);
    // The notice about the nested exception and the entry for the outer one make up the two.
    EXPECT_EQ(log.Size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(ManagedException, SelfLoggingTextTest, ::testing::Values("message", "stack"));

// A circular chain of inner exceptions is read to a bound, and logged once.
TEST(ManagedException, ACircularInnerExceptionChainIsLoggedOnce)
{
    ASSERT_NE(ScriptingTestRuntime::Get().TestScriptsImage(), nullptr);
    LogCapture log;
    ScriptingTestRuntime::Get().InvokeTestMethod("SelfLoggingException", "LogCircular", nullptr);
    // Fatal on purpose, since the entry is indexed below.
    ASSERT_EQ(log.Size(), 1u);
    EXPECT_EQ(log.CountOfType(LogType_Exception), 1);
    EXPECT_EQ(log.Entries()[0].message, "InvalidOperationException: circular");
}

// One stack text and the place expected from it. An empty file with line -1 stands for a stack in
// which no entry names a place.
struct FileAndLineCase
{
    const char* name;
    const char* stack;
    const char* file;
    int line;
};

class FileAndLineTest : public ::testing::TestWithParam<FileAndLineCase>
{
};

TEST_P(FileAndLineTest, ComeFromTheFirstUsefulEntry)
{
    std::string file;
    // Starts at 0, a value that no case expects, so a line left unwritten fails the test, also
    // where -1 is the answer.
    int line = 0;
    ExtractFileAndLine(GetParam().stack, "/game/Data", &file, &line);
    EXPECT_EQ(file, GetParam().file);
    EXPECT_EQ(line, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    ManagedException, FileAndLineTest,
    ::testing::Values(
        FileAndLineCase{"NoEntry", "Game.Player:Update()\n", "", -1},
        FileAndLineCase{"Relative", "Game.Player:Update() (at Assets/Player.cs:12)\n", "Assets/Player.cs", 12},
        FileAndLineCase{"InsideData", "A:B() (at /game/Data/Player.cs:7)\nC:D() (at Assets/X.cs:1)\n",
                        "/game/Data/Player.cs", 7},
        FileAndLineCase{"AbsoluteThenRelative", "A:B() (at /engine/Object.cs:40)\nC:D() (at Assets/Enemy.cs:9)\n",
                        "Assets/Enemy.cs", 9},
        FileAndLineCase{"OnlyAbsolute", "A:B() (at /engine/Object.cs:40)\nC:D() (at /engine/Other.cs:3)\n",
                        "/engine/Object.cs", 40}),
    [](const ::testing::TestParamInfo<FileAndLineCase>& info) { return info.param.name; });

} // namespace
