// The guard on scripts that call back into the engine (StackGuardScripts.cs):
// endless recursion is refused with one error before the stack's end and the
// runtime's own guard there, on small thread stacks and on a main thread
// without a stack limit; finite recursion as deep as a default stack holds
// runs whole.

#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptFramePasses.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

const char* const kRefusal = "scripts call back into the engine too deeply";
const char* const kRuntimeOverflow = "Stack overflow";

// A default stack; the address sanitizer's frames take about half as much
// again, and so does its stack for the same depth.
#if defined(__SANITIZE_ADDRESS__)
const size_t kDefaultStackSize = size_t(12) << 20;
#else
const size_t kDefaultStackSize = size_t(8) << 20;
#endif

// The thread stands in for the main thread while it runs: the engine's
// entries refuse other threads.
void* RunAttached(void* work)
{
    Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    AttachCurrentThreadToMono();
    (*static_cast<std::function<void()>*>(work))();
    DetachCurrentThreadFromMono();
    return nullptr;
}

// Runs the work on a thread attached to the runtime whose stack is exactly
// that large (the C library hands out cached stacks larger than asked for).
void RunOnStackOf(size_t size, std::function<void()> work)
{
    void* stack = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    ASSERT_NE(stack, MAP_FAILED);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack, size);
    pthread_t thread;
    const int created = pthread_create(&thread, &attributes, &RunAttached, &work);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(created, 0);
    if (created == 0)
        pthread_join(thread, nullptr);
    Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    munmap(stack, size);
}

class ScriptStackGuard : public ScriptFramePasses
{
protected:
    void SetUp() override
    {
        ScriptFramePasses::SetUp();
        AddScript("RecursesTo", &m_GameObject);
        // Compiled here, so that no level compiles a method on a small stack.
        Recurse(3);
    }

    // Asks the script for that many levels of SendMessage: how many ran.
    int Recurse(int levels)
    {
        void* arguments[] = {ObjectToMonoObject(m_GameObject), &levels};
        MonoObject* ran = ScriptingTestRuntime::Get().CallTestMethod("StackGuardCalls", "Recurse", arguments);
        return ran != nullptr ? *static_cast<int*>(mono_object_unbox(ran)) : -1;
    }

    GameObject* m_GameObject = nullptr;
};

} // namespace

// The runtime guards 36 KiB at the end of a thread's stack: on threads of 64
// to 128 KiB the refusal comes before them, not inside them.
TEST_F(ScriptStackGuard, EndlessRecursionOnASmallThreadStackEndsWithOneError)
{
    for (size_t kibibytes : {64, 96, 128})
    {
        LogCapture log;
        int ran = -1;
        testing::internal::CaptureStderr();
        RunOnStackOf(kibibytes << 10, [&] { ran = Recurse(1000000); });
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_GE(ran, 0) << kibibytes << " KiB";
        EXPECT_LT(ran, 1000) << kibibytes << " KiB";
        EXPECT_EQ(log.Count(kRefusal), 1) << kibibytes << " KiB";
        EXPECT_EQ(log.CountOfType(LogType_Error) + log.CountOfType(LogType_Exception), 1) << kibibytes << " KiB";
        EXPECT_EQ(errors.find(kRuntimeOverflow), std::string::npos) << kibibytes << " KiB: " << errors;
    }
}

// Recursion that a default 8 MiB stack holds is not refused: the guard keeps
// a capped reserve, not a share of a large stack.
TEST_F(ScriptStackGuard, RecursionThatADefaultStackHoldsRunsWhole)
{
    const int kLevels = 4900;
    LogCapture log;
    int ran = -1;
    RunOnStackOf(kDefaultStackSize, [&] { ran = Recurse(kLevels); });
    EXPECT_EQ(ran, kLevels);
    EXPECT_EQ(log.Count(kRefusal), 0);
}

// Run by ctest under `ulimit -s unlimited` (ScriptStackGuard.unlimited-stack):
// the main thread's stack then has no end the system reports, and the guard
// takes it at a default stack's size.
TEST_F(ScriptStackGuard, EndlessRecursionWithoutAStackLimitEndsWithOneError)
{
    rlimit limit = {};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY)
        GTEST_SKIP() << "runs with an unlimited stack limit (ctest's ScriptStackGuard.unlimited-stack)";
    LogCapture log;
    const int ran = Recurse(100000);
    EXPECT_GT(ran, 100);
    EXPECT_LT(ran, 10000);
    EXPECT_EQ(log.Count(kRefusal), 1);
    EXPECT_EQ(log.CountOfType(LogType_Error) + log.CountOfType(LogType_Exception), 1);
}
