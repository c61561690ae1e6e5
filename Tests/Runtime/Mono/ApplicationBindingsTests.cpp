// Application and Debug from scripts: platform facts, quitting, levels that
// are not in the build, the log callback with its stack traces (main thread
// and others), and the process-ending calls.

#include <csignal>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/EngineWalk.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/ScriptLogDelivery.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

MonoObject* Call(const char* method, void** arguments = nullptr)
{
    return ScriptingTestRuntime::Get().InvokeTestMethod("ApplicationCalls", method, arguments);
}

std::string CallForText(const char* method)
{
    return MonoStringToCpp(reinterpret_cast<MonoString*>(Call(method)));
}

bool CallForBool(const char* method)
{
    return *static_cast<MonoBoolean*>(mono_object_unbox(Call(method))) != 0;
}

void Listen(bool threaded)
{
    MonoBoolean flag = threaded;
    void* arguments[] = {&flag};
    Call("Listen", arguments);
}

class ApplicationBindings : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(ScriptingTestRuntime::Get().TestScriptsImage(), nullptr); }
    void TearDown() override { Call("StopListening"); }
};

TEST_F(ApplicationBindings, PlatformFactsAndLevelsOfNoBuild)
{
    EXPECT_EQ(CallForText("Facts"), "8 3.4.0f5 False False False [] 0 False 1 0 -1 True True");
}

TEST_F(ApplicationBindings, QuitThenCancelQuitLeavesTheProcessRunning)
{
    ASSERT_EQ(GetManagerPtrFromContext(ManagerContext::kInputManager), nullptr);
    Object* input = Object::Produce(ClassID(InputManager), 0, nullptr, CreateNormal);
    SetManagerPtrInContext(ManagerContext::kInputManager, input);
    Call("Quit");
    EXPECT_TRUE(GetInputManager().GetQuitRequested());
    Call("CancelQuit");
    EXPECT_FALSE(GetInputManager().GetQuitRequested());
    SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
    DestroySingleObject(input);
}

TEST_F(ApplicationBindings, LoadingALevelPastTheCountGivesNullAndTheError)
{
    LogCapture log;
    EXPECT_TRUE(CallForBool("LoadPastTheCount"));
    EXPECT_TRUE(log.Contains("couldn't be loaded because it has not been added to the build settings."));
}

TEST_F(ApplicationBindings, ALogEntryReachesTheCallbackWithItsTypeAndTheScriptsFileAndLine)
{
    Listen(false);
    Call("LogHello");
    std::string entries = CallForText("Entries");
    EXPECT_EQ(entries.substr(0, 10), "Log|hello|") << entries;
    EXPECT_TRUE(std::regex_search(entries, std::regex(R"(ScriptingTests\.ApplicationCalls:LogHello\(\) \(at [^)]*ApplicationCalls\.cs:[0-9]+\))")))
        << entries;
}

TEST_F(ApplicationBindings, DebugLogOfNullLogsAFixedTextWhileAWarningOfNullRaises)
{
    Listen(false);
    EXPECT_EQ(CallForText("LogNulls"), "raised");
    EXPECT_EQ(CallForText("Entries").substr(0, 9), "Log|Null|");
}

TEST_F(ApplicationBindings, OnlyAThreadedCallbackHearsAnotherThreadsEntry)
{
    for (bool threaded : {true, false})
    {
        Listen(threaded);
        std::thread worker([] { LogString("from the worker"); });
        worker.join();
        LogString("from the main thread");
        std::string entries = CallForText("Entries");
        EXPECT_EQ(entries.find("from the worker") != std::string::npos, threaded) << entries;
        EXPECT_NE(entries.find("from the main thread"), std::string::npos) << entries;
    }
}

// An entry logged on another thread never reads the engine's managers: a
// replacing level load empties every manager slot before it sets it again,
// and the quit takes the managers down while other threads still log.
TEST_F(ApplicationBindings, AThreadedCallbackHearsAnotherThreadWhileTheScriptManagerSlotIsEmpty)
{
    Listen(true);
    Object* manager = GetManagerPtrFromContext(ManagerContext::kMonoManager);
    ASSERT_NE(manager, nullptr);
    SetManagerPtrInContext(ManagerContext::kMonoManager, nullptr);
    std::thread worker([] { LogString("from the worker"); });
    worker.join();
    SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
    const std::string entries = CallForText("Entries");
    EXPECT_NE(entries.find("from the worker"), std::string::npos) << entries;
}

int ScriptCallInt(const char* method)
{
    return *static_cast<int*>(mono_object_unbox(Call(method)));
}

// The engine's own workers (the game service's, the web's) are threads the
// scripting runtime does not know, and their ends are waited for without a
// limit: a callback that never returned there would hold the quit for good.
// Their entries are heard on the main thread, where scripts next run, and
// past the bound they are counted as the main thread's are.
TEST_F(ApplicationBindings, AnEngineWorkersEntriesAreHeardOnTheMainThreadOnly)
{
    Listen(true);
    std::thread worker(
        []
        {
            for (size_t i = 0; i < kWaitingLogEntries + 3; ++i)
                LogString("from the worker");
        });
    worker.join();
    EXPECT_TRUE(g_LogEntriesWaitForScripts.load());
    DeliverWaitingLogEntries();
    EXPECT_EQ(ScriptCallInt("HeardElsewhere"), 0);
    EXPECT_EQ(ScriptCallInt("EntryCount"), int(kWaitingLogEntries) + 1);
    const std::string entries = CallForText("Entries");
    EXPECT_NE(entries.find("Log|from the worker|"), std::string::npos) << entries.substr(0, 200);
    EXPECT_NE(entries.find("Warning|3 engine log entries were not passed to the log callback"), std::string::npos);
}

// A script's log on another thread carries its stack whatever the main
// thread does with the script manager meanwhile (a level load empties its
// slot, the quit deletes it).
TEST_F(ApplicationBindings, AScriptsThreadLogsItsStackWhileTheScriptManagerSlotIsEmpty)
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kMonoManager);
    ASSERT_NE(manager, nullptr);
    LogCapture log;
    SetManagerPtrInContext(ManagerContext::kMonoManager, nullptr);
    Call("LogOnAThread");
    SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
    ASSERT_EQ(log.Size(), 1u);
    const LogCapture::Entry entry = log.Entries()[0];
    EXPECT_EQ(entry.message, "from a script's thread");
    EXPECT_NE(entry.stackTrace.find("ScriptingTests.ApplicationCalls:LogFromTheThread"), std::string::npos)
        << entry.stackTrace;
}

int EntryCount()
{
    return *static_cast<int*>(mono_object_unbox(Call("EntryCount")));
}

// An entry of the engine's own waits for the next point where scripts run,
// never inside a walk, and is heard there before a script's own entries;
// the order of what waited is kept.
TEST_F(ApplicationBindings, EngineEntriesWaitForScriptsToRunAndKeepTheirOrder)
{
    Listen(false);
    {
        EngineWalkScope walk("copies objects");
        LogString("engine one");
        DeliverWaitingLogEntries();
        EXPECT_TRUE(g_LogEntriesWaitForScripts.load()) << "not inside the walk";
    }
    LogString("engine two");
    ASSERT_TRUE(g_LogEntriesWaitForScripts.load());
    Call("LogHello");
    EXPECT_FALSE(g_LogEntriesWaitForScripts.load());
    const std::string entries = CallForText("Entries");
    const size_t one = entries.find("Log|engine one|"), two = entries.find("Log|engine two|"),
                 hello = entries.find("Log|hello|");
    ASSERT_NE(hello, std::string::npos) << entries;
    EXPECT_LT(one, two) << entries;
    EXPECT_LT(two, hello) << entries;
}

// Past the bound the entries are counted, and the callback hears the count.
TEST_F(ApplicationBindings, EntriesPastTheBoundAreCountedForTheCallback)
{
    Listen(false);
    for (size_t i = 0; i < kWaitingLogEntries + 7; ++i)
        LogString("flood");
    EXPECT_EQ(EntryCount(), int(kWaitingLogEntries) + 1);
    EXPECT_NE(CallForText("Entries").find("Warning|7 engine log entries were not passed to the log callback"),
              std::string::npos);
}

// A callback that logs as it hears, a script entry and an engine entry each
// time, hears the one entry it was given and nothing it logged itself.
TEST_F(ApplicationBindings, ACallbackThatLogsDoesNotHearItself)
{
    Call("ListenLoudly");
    LogString("once");
    EXPECT_EQ(EntryCount(), 1);
    EXPECT_FALSE(g_LogEntriesWaitForScripts.load());
    EXPECT_EQ(EntryCount(), 1);
}

TEST_F(ApplicationBindings, ANullCallbackIsNoCallback)
{
    Listen(false);
    Call("StopListening");
    EXPECT_EQ(GetLogCallback(), nullptr);
}

TEST_F(ApplicationBindings, CommitSuicideEndsTheProcessOrLogsAFatalError)
{
    LogCapture log;
    for (int mode : {1, 3})
    {
        void* arguments[] = {&mode};
        Call("CommitSuicide", arguments);
    }
    EXPECT_EQ(log.Count("Intentionally caused fatal error"), 1);
    EXPECT_EQ(log.Size(), 1u) << "other modes do nothing";

    // In a child, a fork of this process; the line goes to the console (standard output).
    for (int mode : {0, 2})
    {
        EXPECT_EXIT(
            {
                void* arguments[] = {&mode};
                Call("CommitSuicide", arguments);
            },
            ::testing::KilledBySignal(SIGABRT), "")
            << mode;
    }
}

} // namespace
