/*
 * Checks how a log entry is classified, laid out and delivered to two places, the console and a
 * callback. The console prints ordinary entries only once a gate function has returned true, while
 * the callback gets them regardless of the gate. This state is process-wide, so the fixture resets
 * it around its tests; Console captures what an action prints, and RecordEntry keeps what the
 * callback received. The last tests cover LogCapture and FormatString.
 */
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Common/LogCapture.h"
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
bool GateOpen()
{
    return true;
}

bool GateClosed()
{
    return false;
}

struct Received
{
    std::string message;
    LogType type;
    std::thread::id thread;
};
// Filled without a lock, also from worker threads, so a test must join the worker before reading
// it.
std::vector<Received> s_Received;

void RecordEntry(const std::string& message, const std::string&, LogType type)
{
    s_Received.push_back(Received{message, type, std::this_thread::get_id()});
}

// A callback that logs again: the inner entry must vanish.
void LogFromCallback(const std::string& message, const std::string& stack, LogType type)
{
    RecordEntry(message, stack, type);
    // Were this entry delivered, it would call back into here without end.
    LogAssertMessage("inner", 0, "inner.cpp", 1, kLogModeError);
}

// Each test starts with no console chosen, no gate, no callback, and output
// not muted, and leaves it that way.
class LogAssertTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Once chosen, the console stays chosen, so without this the first test to open the gate
        // would change the later ones.
        ResetConsoleForTesting();
        SetConsoleMuted(false);
        SetLogCallback(nullptr, false);
        s_Received.clear();
    }
    void TearDown() override
    {
        ResetConsoleForTesting();
        SetLogCallback(nullptr, false);
    }

    template <class Action>
    std::string Console(Action action)
    {
        testing::internal::CaptureStdout();
        action();
        return testing::internal::GetCapturedStdout();
    }
};
}

TEST(LogModeTests, LogAndConsoleTypesFollowTheModeFlags)
{
    // The two types are listed side by side because they can differ: 0x44 is an error for the log
    // but plain for the console, and 0x8 is the reverse.
    struct Case
    {
        int mode;
        LogType logType;
        LogType consoleType;
    };
    const Case cases[] = {
        {0x1, LogType_Error, LogType_Error},         {0x2, LogType_Assert, LogType_Assert},
        {0x4, LogType_Log, LogType_Log},             {0x44, LogType_Error, LogType_Log},
        {0x200, LogType_Warning, LogType_Warning},   {0x804, LogType_Error, LogType_Log},
        {0x8011, LogType_Error, LogType_Error},      {0x4400, LogType_Log, LogType_Log},
        {0x4200, LogType_Warning, LogType_Warning},  {0x4100, LogType_Error, LogType_Error},
        {0x20104, LogType_Exception, LogType_Log},   {0x8, LogType_Log, LogType_Error},
        {0x1000, LogType_Warning, LogType_Error},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.logType, LogTypeFromMode(c.mode)) << std::hex << c.mode;
        EXPECT_EQ(c.consoleType, ConsoleTypeFromMode(c.mode)) << std::hex << c.mode;
    }
}

TEST_F(LogAssertTest, ConsoleFormsOfAnEntry)
{
    SetConsoleGate(GateOpen);
    // An empty stack and a null one differ: the empty one gives the form of several lines, while
    // null keeps everything on one line unless the message itself has a line break. Error number 0
    // is left out, so Boom with null and 7 gives Boom (Error: 7 Filename: a.cpp Line: 12).
    struct Case
    {
        const char* message;
        const char* consoleStack;
        int errorNum;
        const char* expected;
    };
    const Case cases[] = {
        {"Boom", "", 0, "Boom\n \n(Filename: a.cpp Line: 12)\n\n"},
        {"Boom", "", 7, "Boom\n \n(Error: 7 Filename: a.cpp Line: 12)\n\n"},
        {"Boom", nullptr, 0, "Boom (Filename: a.cpp Line: 12)\n"},
        {"Boom", nullptr, 7, "Boom (Error: 7 Filename: a.cpp Line: 12)\n"},
        {"Two\nlines", nullptr, 0, "Two\nlines \n(Filename: a.cpp Line: 12)\n\n"},
        {"Thrown", "at Foo()", 0, "Thrown\nat Foo() \n(Filename: a.cpp Line: 12)\n\n"},
    };
    for (const Case& c : cases)
    {
        std::string output = Console([&] {
            LogAssertMessageWithStack(c.message, "", c.consoleStack, c.errorNum, "a.cpp", 12, kLogModeError);
        });
        EXPECT_EQ(c.expected, output);
    }
    EXPECT_EQ("Boom\n \n(Filename: a.cpp Line: 12)\n\n",
              Console([] { LogAssertMessage("Boom", 0, "a.cpp", 12, kLogInfo); }));
    EXPECT_EQ("plain 5", Console([] { PrintfConsole("plain %d", 5); }));
}

TEST_F(LogAssertTest, ConsoleIsSilentUntilTheGateFirstOpensThenStaysChosen)
{
    SetLogCallback(RecordEntry, true);
    EXPECT_EQ("", Console([] { LogAssertMessage("early", 0, "a.cpp", 1, kLogModeError); }));
    SetConsoleGate(GateClosed);
    EXPECT_EQ("", Console([] { LogAssertMessage("still early", 0, "a.cpp", 1, kLogModeError); }));
    ASSERT_EQ(2u, s_Received.size());  // the callback saw both

    SetConsoleGate(GateOpen);
    // This call finds the gate open and settles the choice; closing the gate afterwards no longer
    // matters.
    EXPECT_NE("", Console([] { PrintfConsole("now"); }));
    SetConsoleGate(GateClosed);
    EXPECT_EQ("later", Console([] { PrintfConsole("later"); }));
}

TEST_F(LogAssertTest, FatalEntriesReachTheConsoleBeforeTheGateExists)
{
    EXPECT_EQ("Couldn't load physics\n \n(Filename: a.cpp Line: 3)\n\n",
              Console([] { LogAssertMessage("Couldn't load physics", 0, "a.cpp", 3, kLogModeFatal); }));
    EXPECT_NE("", Console([] { LogAssertMessage("fatal flag alone", 0, "a.cpp", 3, kLogFatal); }));
    // Fatal entries get through without settling the choice, so an ordinary error after them is
    // still held back.
    EXPECT_EQ("", Console([] { LogAssertMessage("plain error", 0, "a.cpp", 3, kLogModeError); }));
}

TEST_F(LogAssertTest, NestedEntryIsDroppedAndOuterCompletes)
{
    SetConsoleGate(GateOpen);
    SetLogCallback(LogFromCallback, true);
    std::string output = Console([] { LogAssertMessage("outer", 0, "outer.cpp", 2, kLogModeError); });
    ASSERT_EQ(1u, s_Received.size());
    EXPECT_EQ("outer", s_Received[0].message);
    EXPECT_EQ("outer\n \n(Filename: outer.cpp Line: 2)\n\n", output);

    // The flag was cleared: the next entry is delivered again.
    Console([] { LogAssertMessage("again", 0, "outer.cpp", 3, kLogModeError); });
    EXPECT_EQ(2u, s_Received.size());
}

TEST_F(LogAssertTest, WorkerEntriesReachOnlyAThreadSafeCallback)
{
    // Makes this thread the main one, so that the thread started below counts as a worker.
    Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    SetConsoleGate(GateOpen);
    auto logFromWorker = [] {
        std::thread worker([] { LogAssertMessage("from worker", 0, "w.cpp", 9, kLogInfo); });
        worker.join();
    };

    SetLogCallback(RecordEntry, false);
    std::string output = Console(logFromWorker);
    // The callback is registered as not thread-safe, so the worker's entry skips it but still
    // reaches the console.
    EXPECT_TRUE(s_Received.empty());
    EXPECT_EQ("from worker\n \n(Filename: w.cpp Line: 9)\n\n", output);
    Console([] { LogAssertMessage("from main", 0, "m.cpp", 1, kLogInfo); });
    ASSERT_EQ(1u, s_Received.size());
    EXPECT_EQ(LogType_Log, s_Received[0].type);

    SetLogCallback(RecordEntry, true);
    Console(logFromWorker);
    ASSERT_EQ(2u, s_Received.size());
    EXPECT_EQ("from worker", s_Received[1].message);
    // A thread-safe callback runs on the logging thread itself; the entry is not handed over to
    // the main thread.
    EXPECT_NE(std::this_thread::get_id(), s_Received[1].thread);
}

TEST_F(LogAssertTest, FailedAssertionLogsItsConditionAndGoesOn)
{
    LogCapture log;
    int value = 3;
    Assert(value == 4);
    Assert(value == 3);
    // AssertIf is the opposite of Assert and logs when its condition holds, which makes this the
    // second entry.
    AssertIf(value == 3);
    EXPECT_EQ(1, log.Count("value == 4"));
    EXPECT_EQ(2u, log.Size());
    EXPECT_EQ(LogType_Error, log.Entries()[0].type);
}

TEST_F(LogAssertTest, LogCaptureNestsAndRestoresTheCallback)
{
    // Registered as not thread-safe so that restoring the flag can be checked as well as the
    // function.
    SetLogCallback(RecordEntry, false);
    {
        LogCapture outer;
        {
            LogCapture inner;
            WarningString("to inner");
            EXPECT_EQ(1, inner.Count("to inner"));
            EXPECT_EQ(LogType_Warning, inner.Entries()[0].type);
        }
        ErrorString("to outer");
        EXPECT_EQ(1u, outer.Size());
        // Ending the inner capture restores the state it found, which was muted by outer, rather
        // than simply unmuting.
        EXPECT_TRUE(IsConsoleMuted());
    }
    EXPECT_EQ(&RecordEntry, GetLogCallback());
    EXPECT_FALSE(IsLogCallbackThreadSafe());
    EXPECT_FALSE(IsConsoleMuted());
}

TEST(FormatStringTests, FormatsAndCutsLongOutput)
{
    EXPECT_EQ("id 42 of abc", FormatString("id %d of %s", 42, "abc"));
    std::string longText(20000, 'x');
    std::string formatted = FormatString("%s", longText.c_str());
    // Output is cut at 10239 characters, which with the ending zero makes 10240 bytes.
    EXPECT_EQ(10239u, formatted.size());
    EXPECT_EQ(longText.substr(0, 10239), formatted);
}
