// Scripts' web requests over frames: coroutines that yield them, owners that
// go first, and what a disposed request answers.

#include <string>

#include <gtest/gtest.h>

#include "Platform/Web/WebSession.h"
#include "PlatformDependent/iPhonePlayer/WWW.h"
#include "PlatformDependent/iPhonePlayer/iPhoneWWW.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Runtime/Mono/ScriptFramePasses.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"
#include "WebTestServer.h"

namespace
{

// Lets a script fetch pages from a local test server and checks when its coroutine resumes and who
// still holds the request. Each test starts from the number of live requests found in SetUp and
// compares later counts with it, so a forgotten reference shows as a difference. Fetch starts the
// script's coroutine, and FramesUntil alternates between web events and single frames while
// collecting the script's calls. The script class keeps its last request until DisposeLast is
// invoked, which lets a test separate that reference from the one held by the coroutine's wait.
class WebRequestScripts : public ScriptFramePasses
{
protected:
    void SetUp() override
    {
        ScriptFramePasses::SetUp();
        ASSERT_TRUE(m_Server.IsRunning());
        m_LiveBefore = WWW::GetLiveCount();
    }

    void TearDown() override
    {
        ScriptingTestRuntime::Get().InvokeTestMethod("WebWaiter", "Forget", nullptr);
        ScriptFramePasses::TearDown();
    }

    static void Fetch(MonoBehaviour& waiter, const std::string& url)
    {
        // A managed string is an object, so the cast only changes the pointer's type to what the
        // coroutine start takes.
        waiter.StartCoroutineByName("Fetch", reinterpret_cast<MonoObject*>(CreateMonoString(url)));
    }

    // Frames, with the web session's news handed over before each, until the
    // trace shows the text or the session stays quiet.
    std::string FramesUntil(const char* text)
    {
        std::string trace;
        // The trace is gathered over all frames, and the loop gives up after 1000. It then returns
        // what it has, so the caller must still look for its text.
        for (int frame = 0; frame < 1000 && trace.find(text) == std::string::npos; ++frame)
        {
            GetWebSession().WaitForEvents(0.05);
            PumpWebRequests();
            trace += Frames(1);
        }
        return trace;
    }

    WebTestServer m_Server;
    size_t m_LiveBefore = 0;
};

TEST_F(WebRequestScripts, AYieldingCoroutineResumesWhenTheRequestIsDone)
{
    struct Case
    {
        const char* path;
        const char* after;
    } cases[] = {
        {"/ok", "WebWaiter.after 5 null"},
        {"/missing", "WebWaiter.after 12 null"},
    };
    for (const Case& c : cases)
    {
        MonoBehaviour* waiter = AddScript("WebWaiter");
        Fetch(*waiter, m_Server.Url(c.path));
        EXPECT_EQ(TakeCalls(), "WebWaiter.before");
        // The loop stops at the shorter "after"; the full line is compared only then, so a wrong
        // answer fails at once instead of running through all the frames.
        EXPECT_NE(FramesUntil("after").find(c.after), std::string::npos) << c.path;
        ScriptingTestRuntime::Get().InvokeTestMethod("WebWaiter", "DisposeLast", nullptr);
        // The script's reference was disposed just above, so the count is back at its start only
        // if the wait has dropped its own.
        EXPECT_EQ(WWW::GetLiveCount(), m_LiveBefore) << c.path << ": the wait let go of the request";
        DestroyObjectHighLevel(waiter->GetGameObject());
    }
}

TEST_F(WebRequestScripts, AnOwnerDestroyedFirstIsNotResumedAndItsWaitLetsGo)
{
    MonoBehaviour* waiter = AddScript("WebWaiter");
    Fetch(*waiter, m_Server.Url("/hang"));
    EXPECT_EQ(TakeCalls(), "WebWaiter.before");
    // One frame passes with the request still open, so the owner is destroyed while its coroutine
    // is waiting.
    Frames(1);
    DestroyObjectHighLevel(waiter->GetGameObject());
    // No calls in two further frames: the coroutine did not go on after its owner was gone.
    EXPECT_EQ(Frames(2), "");
    EXPECT_EQ(WWW::GetLiveCount(), m_LiveBefore + 1) << "only the script's own reference is left";
    ScriptingTestRuntime::Get().InvokeTestMethod("WebWaiter", "DisposeLast", nullptr);
    EXPECT_EQ(WWW::GetLiveCount(), m_LiveBefore);
    // Disposing the last reference also ends the transfer, although the request never finished.
    EXPECT_EQ(GetWebSession().GetActiveTransferCount(), 0u);
}

TEST_F(WebRequestScripts, ADisposedRequestAnswersOnlyItsError)
{
    // For a reference type Mono expects the object pointer itself in the argument array, not the
    // address of a variable holding it.
    void* arguments[] = {CreateMonoString(m_Server.Url("/hang"))};
    MonoObject* answer = ScriptingTestRuntime::Get().InvokeTestMethod("WebWaiter", "AfterDispose", arguments);
    // The script joins three answers with a bar: the first is the error text, and the other two
    // carry the same disposed message.
    EXPECT_EQ(MonoStringToCpp(reinterpret_cast<MonoString*>(answer)),
              "WWW request was cancelled|WWW class has already been disposed.|WWW class has already been disposed.");
    EXPECT_EQ(WWW::GetLiveCount(), m_LiveBefore);
}

} // namespace
