// Coroutines over frames of the delayed-call passes: when each kind of yield
// resumes, stopping by name and all at once, and owners destroyed while
// their coroutines wait or step.

#include <vector>

#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptFramePasses.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// The managed handle a test shares its operation through holds a reference
// that only the handle's finalizer gives back, and the collector, being
// conservative, may keep the last test's handles to the process's end. The
// operations stay listed here so that they end the process owned.
TestOperation& KeptUntilExit(TestOperation& operation)
{
    // The vector is on the heap and never deleted, so no destructor at exit takes the list away
    // and the operations stay reachable through it.
    static std::vector<TestOperation*>* const s_Kept = new std::vector<TestOperation*>;
    s_Kept->push_back(&operation);
    return operation;
}

// Runs coroutines through the frame passes and checks that their records are given back. SetUp
// notes how many records are in use before the test, and ExpectNoRecordsLeft compares against that
// number, so leftovers of other tests do not count.
class Coroutines : public ScriptFramePasses
{
protected:
    void SetUp() override
    {
        // The base comes first, since collecting needs the runtime up; the count is taken only
        // after the collection.
        ScriptFramePasses::SetUp();
        // Records of earlier tests whose handles were not collected yet.
        CollectAndRelease();
        m_InUseBefore = RecordsInUse();
    }

    void TearDown() override
    {
        // Managed code is called while the base fixture is still up. The Release at the end gives
        // back the fixture's own reference only; a managed handle may still hold another.
        ScriptingTestRuntime::Get().InvokeTestMethod("Yielder", "Forget", nullptr);
        ScriptFramePasses::TearDown();
        m_Operation.Release();
    }

    // Runs a managed method, which may itself start coroutines. Start, below, begins the named
    // method as a coroutine from the native side; both run it up to its first yield before
    // returning.
    static void Call(MonoBehaviour& behaviour, const char* method, MonoObject* argument = nullptr)
    {
        behaviour.InvokeMethodOrCoroutineChecked(behaviour.FindMethod(method), argument);
    }

    static void Start(MonoBehaviour& behaviour, const char* method, const char* kind = nullptr)
    {
        // A kind becomes the coroutine's single string argument; without one, no argument is
        // passed.
        behaviour.StartCoroutineByName(method, kind != nullptr ? reinterpret_cast<MonoObject*>(CreateMonoString(kind))
                                                                : nullptr);
    }

    void ShareOperation()
    {
        // Each call wraps the same operation in a new managed handle.
        void* arguments[] = {MakeManagedOperation(m_Operation)};
        ScriptingTestRuntime::Get().InvokeTestMethod("Yielder", "SetOperation", arguments);
    }

    void CompleteOperation()
    {
        // Set before the callback, because the callback resumes the waiter at once, without a
        // frame in between, and the operation must already count as done by then.
        m_Operation.done = true;
        m_Operation.InvokeCompletionCallback();
    }

    // Records still stepping or waiting. A finished record whose handle the
    // conservative collector keeps alive is not counted: it is owned, and
    // freed at the runtime's shutdown.
    static size_t RecordsInUse() { return Coroutine::GetLiveCount() - Coroutine::GetAwaitingFinalizerCount(); }

    // Every record of the test finished; those whose handles are collected are gone.
    void ExpectNoRecordsLeft()
    {
        ScriptingTestRuntime::Get().InvokeTestMethod("Yielder", "Forget", nullptr);
        // One collection may not find every handle, so it is tried up to five times. The limit
        // matters, as a handle the collector keeps would otherwise hold the loop forever;
        // RecordsInUse leaves such records out anyway.
        for (int attempt = 0; attempt < 5 && Coroutine::GetAwaitingFinalizerCount() != 0; ++attempt)
            CollectAndRelease();
        EXPECT_EQ(RecordsInUse(), m_InUseBefore);
    }

    // The fixture is constructed anew for each test, so every test begins with an operation of its
    // own.
    TestOperation& m_Operation = KeptUntilExit(*new TestOperation);
    size_t m_InUseBefore = 0;
};

// A trace lists the frame number and the pass, then the calls made in it, with entries joined by a
// semicolon: "2 fixed: Yielder.after" is a resumption in frame 2's fixed pass.
struct ResumptionCase
{
    const char* kind;
    const char* trace;  // started in frame 1's update pass
};

TEST_F(Coroutines, EachYieldResumesInItsPassAndNeverInItsOwnFrame)
{
    // Only "end" resumes within frame 1, because its pass comes after the update pass that started
    // it. In "running" the inner coroutine's end resumes its waiter in the same pass, so both
    // calls stand under frame 2.
    const ResumptionCase cases[] = {
        {"null", "1 update: Yielder.before; 2 update: Yielder.after"},
        {"int", "1 update: Yielder.before; 2 update: Yielder.after"},
        {"seconds0", "1 update: Yielder.before; 2 update: Yielder.after"},
        {"seconds", "1 update: Yielder.before; 3 update: Yielder.after"},
        {"fixed", "1 update: Yielder.before; 2 fixed: Yielder.after"},
        {"end", "1 update: Yielder.before; 1 end: Yielder.after"},
        {"running", "1 update: Yielder.before; 2 update: Yielder.inner Yielder.after"},
    };
    for (const ResumptionCase& testCase : cases)
    {
        MonoBehaviour* yielder = AddScript("Yielder");
        // Counts frames from 1 again, so each case can be written with the same numbers.
        RestartClock();
        std::string trace = Frame([&] { Start(*yielder, "Run", testCase.kind); });
        std::string later = Frames(3);
        // The separator is added only when something follows; the "end" case is complete after its
        // first frame.
        trace += later.empty() ? "" : "; " + later;
        EXPECT_EQ(trace, testCase.trace) << testCase.kind;
        DestroyObjectHighLevel(yielder->GetGameObject());
    }
    ExpectNoRecordsLeft();
}

TEST_F(Coroutines, AFinishedCoroutineIsWaitedOnWithoutAFrame)
{
    MonoBehaviour* yielder = AddScript("Yielder");
    Frame([&] { Start(*yielder, "WaitOnFinished"); });
    // In frame 3 both calls fall in one pass: yielding a finished coroutine goes straight on
    // instead of costing a frame.
    EXPECT_EQ(Frames(3), "2 update: Yielder.inner; 3 update: Yielder.before Yielder.after");
}

TEST_F(Coroutines, OperationsResumeWhenDoneAndOnlyOneCoroutineWaitsOnEach)
{
    MonoBehaviour* yielder = AddScript("Yielder");
    ShareOperation();
    Start(*yielder, "Run", "operation");
    // Started outside a frame, the coroutine still runs to its first yield at once.
    EXPECT_EQ(TakeCalls(), "Yielder.before");
    EXPECT_EQ(Frames(2), "") << "pending";

    LogCapture log;
    // The first coroutine is still waiting on the operation, so this one is refused it.
    Start(*yielder, "Run", "operation");
    EXPECT_EQ(log.Count("This asynchronous operation is already being yielded from another coroutine. An "
                        "asynchronous operation can only be yielded once."),
              1);
    EXPECT_EQ(TakeCalls(), "Yielder.before");
    EXPECT_EQ(Frames(1), "3 update: Yielder.after") << "the second waits a frame instead";

    CompleteOperation();
    // This is the first coroutine, resumed by the completion callback itself, as no frame has run
    // since.
    EXPECT_EQ(TakeCalls(), "Yielder.after");
    // The callback has already fired and will not come again, so a done operation must be resumed
    // by the frame passes.
    Start(*yielder, "Run", "operation");
    EXPECT_EQ(TakeCalls(), "Yielder.before");
    EXPECT_EQ(Frames(2), "4 update: Yielder.after") << "a done operation resumes next frame";
    ExpectNoRecordsLeft();
}

TEST_F(Coroutines, ASecondWaiterOnOneCoroutineIsReportedAndDropped)
{
    MonoBehaviour* yielder = AddScript("Yielder");
    LogCapture log;
    Call(*yielder, "StartShared");
    Start(*yielder, "Run", "shared");
    Start(*yielder, "Run", "shared");
    EXPECT_EQ(log.Count("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can "
                        "wait for another coroutine!"),
              1);
    EXPECT_EQ(TakeCalls(), "Yielder.before Yielder.before");
    // Two coroutines got as far as their yield but only one resumes. The dropped one must not keep
    // its record either, which the last check covers.
    EXPECT_EQ(Frames(3), "1 update: Yielder.inner Yielder.after");
    ExpectNoRecordsLeft();
}

// The handles' releases are their finalizers', but a script may call them by
// reflection before the finalizer does: each holder releases its record once
// (a finished coroutine's record was freed twice, an operation in flight
// lost the reference its loader still used).
TEST_F(Coroutines, AFinalizersReleaseCalledByAScriptReleasesOnce)
{
    MonoBehaviour* yielder = AddScript("Yielder");
    Call(*yielder, "StartShared");
    // Lets the shared coroutine finish, so that what remains of it is the record its handle has to
    // release.
    Frames(3);
    ShareOperation();
    // An extra reference keeps the operation alive if it were released too often, so the mistake
    // would show in the count. With one each for the fixture, the handle and this line, 3 must
    // become 2 and not 1.
    m_Operation.Retain();
    const int references = m_Operation.GetReferenceCount();

    MonoObject* cleared = ScriptingTestRuntime::Get().CallTestMethod("Yielder", "ReleaseTwiceByReflection");
    ASSERT_NE(cleared, nullptr);
    EXPECT_TRUE(*static_cast<MonoBoolean*>(mono_object_unbox(cleared)));
    EXPECT_EQ(m_Operation.GetReferenceCount(), references - 1);
    m_Operation.Release();
    Frames(1);
    ExpectNoRecordsLeft();
}

TEST_F(Coroutines, AStepsExceptionIsLoggedAgainstTheBehaviourAndEndsTheCoroutine)
{
    MonoBehaviour* thrower = AddScript("ThrowingCoroutine");
    LogCapture log;
    Start(*thrower, "Run");
    Frames(2);
    // Exactly one message after two more frames also shows that the coroutine is not stepped
    // again.
    EXPECT_EQ(log.Count("step failed"), 1);
    ExpectNoRecordsLeft();
}

TEST_F(Coroutines, StopCoroutineStopsOnlyNameStartedCoroutinesWaitingOnAFrame)
{
    MonoBehaviour* looper = AddScript("Looper");
    // Three loops tick side by side: one started by name, one from an enumerator, and one that
    // WaitOnLoop yields. StopByName must end just the first, so three ticks become two.
    Call(*looper, "StartByName");
    Call(*looper, "StartFromEnumerator");
    Start(*looper, "WaitOnLoop");
    EXPECT_EQ(TakeCalls(), "Looper.tick Looper.tick Looper.tick");
    Call(*looper, "StopByName");
    EXPECT_EQ(Frames(1), "1 update: Looper.tick Looper.tick")
        << "the enumerator's loop and the loop the waiter yielded go on";

    looper->SetEnabled(false);
    EXPECT_EQ(Frames(1), "2 update: Looper.tick Looper.tick") << "disabling stops none";
    looper->SetEnabled(true);
    // Unlike disabling the behaviour, a normal deactivation of its object stops the coroutines.
    looper->GetGameObject()->Deactivate(kNormalDeactivate);
    looper->GetGameObject()->Activate();
    // Drops whatever the switching recorded, so the frames below show only resumed loops.
    TakeCalls();
    EXPECT_EQ(Frames(2), "") << "deactivation stopped all, activation restarts none";
    ExpectNoRecordsLeft();
}

// A level load takes a kept object out of activity while it loads; its
// coroutines (a transition that loads levels) run on.
TEST_F(Coroutines, ALevelLoadsDeactivationKeepsThemRunning)
{
    MonoBehaviour* looper = AddScript("Looper");
    Call(*looper, "StartByName");
    TakeCalls();
    // The reason passed here is what differs from the normal deactivation, which stops the loops.
    looper->GetGameObject()->Deactivate(kLevelLoadDeactivate);
    looper->GetGameObject()->Activate();
    EXPECT_EQ(Frames(1), "1 update: Looper.tick");
    // The loop does not end by itself and would still count as a record in use.
    Call(*looper, "StopByName");
    ExpectNoRecordsLeft();
}

TEST_F(Coroutines, StartingByNameCallsPlainMethodsAndReportsMissingOnes)
{
    MonoBehaviour* looper = AddScript("Looper");
    LogCapture log;
    // All three starts return null, each for its own reason: the first method is called but is no
    // coroutine, the second is over before the call returns, and the third does not exist. Only
    // the last is reported.
    EXPECT_EQ(looper->StartCoroutineByName("NotACoroutine", nullptr), nullptr);
    EXPECT_EQ(looper->StartCoroutineByName("Plain", nullptr), nullptr) << "it finished in its first step";
    EXPECT_EQ(looper->StartCoroutineByName("Missing", nullptr), nullptr);
    EXPECT_EQ(TakeCalls(), "Looper.called Looper.plain");
    EXPECT_EQ(log.Count("Coroutine 'Missing' couldn't be started!"), 1);
    MonoObject* exception = nullptr;
    // The managed method hands back what it caught as a string, so the comparison is on that text.
    MonoObject* refused = mono_runtime_invoke(looper->FindMethod("StartNull"), looper->GetInstance(), nullptr, &exception);
    EXPECT_EQ(MonoStringToCpp(reinterpret_cast<MonoString*>(refused)), "NullReferenceException:");

    looper->GetGameObject()->Deactivate(kNormalDeactivate);
    EXPECT_EQ(looper->StartCoroutineByName("Plain", nullptr), nullptr);
    EXPECT_EQ(log.Count("Coroutine 'Plain' couldn't be started because the the game object 'Looper' is inactive!"), 1);
    // The refusal comes before the method is called, so not even its first step runs.
    EXPECT_EQ(TakeCalls(), "");
    ExpectNoRecordsLeft();
}

TEST_F(Coroutines, AStartThatIsACoroutineRunsAsOne)
{
    AddScript("CoroutineStart");
    // The first part runs in the start pass, but the resumption belongs to the update pass of the
    // next frame.
    EXPECT_EQ(Frames(3), "1 start: CoroutineStart.Start; 2 update: CoroutineStart.Start resumed");
    ExpectNoRecordsLeft();
}

// ---- Owners destroyed -----------------------------------------------------------------------

enum Destruction
{
    // Queued with no delay and carried out by a delayed-call pass.
    kDestroyLater,
    // Carried out at once, inside the call.
    kDestroyNow,
};

TEST_F(Coroutines, AnOwnerDestroyedWhileItsCoroutineWaitsHearsNothingMoreAndLeavesNoRecord)
{
    const char* const kinds[] = {"null", "seconds", "fixed", "end", "other", "operation"};
    for (Destruction destruction : {kDestroyLater, kDestroyNow})
    {
        for (const char* kind : kinds)
        {
            ShareOperation();
            RestartClock();
            MonoBehaviour* other = AddScript("OtherOwner");
            // In the "other" case the doomed coroutine waits on this one, which has a different
            // owner. It must still finish in frame 2 after its waiter is gone, and it is the only
            // call the trace may hold.
            Call(*other, "StartSlow");
            GameObject* owner = nullptr;
            MonoBehaviour* doomed = AddScript("DoomedOwner", &owner);
            Start(*doomed, "Wait", kind);
            EXPECT_EQ(TakeCalls(), "DoomedOwner.before") << kind;
            if (destruction == kDestroyNow)
            {
                DestroyObjectHighLevel(owner);
            }
            else
            {
                DestroyObjectDelayed(owner, 0.0f);
                // The pass is run by hand, so the owner is gone before the first counted frame,
                // just as with kDestroyNow.
                GetDelayedCallManager().Update(DelayedCallManager::kRunAfterScripts);
            }
            std::string trace = Frames(4);
            // Completed only after the owner's end: a callback still tied to the dead coroutine
            // would add a call to the trace.
            CompleteOperation();
            trace += TakeCalls();
            EXPECT_EQ(trace, "2 update: OtherOwner.done") << kind << " destroyed " << destruction;
            DestroyObjectHighLevel(other->GetGameObject());
            // The operation is shared by all rounds, so the next one needs it pending again.
            m_Operation.done = false;
        }
    }
    ExpectNoRecordsLeft();
}

TEST_F(Coroutines, AnOwnerDestroyedInsideItsOwnStepEndsTheCoroutine)
{
    const char* const kinds[] = {"destroy-now", "destroy-later"};
    for (const char* kind : kinds)
    {
        MonoBehaviour* doomed = AddScript("DoomedOwner");
        Start(*doomed, "Wait", kind);
        EXPECT_EQ(TakeCalls(), "DoomedOwner.before") << kind;
        // The step that destroyed its owner had already recorded its call; nothing may follow,
        // whether the owner goes at once or later.
        EXPECT_EQ(Frames(3), "") << kind;
    }
    MonoBehaviour* doomed = AddScript("DoomedOwner");
    // The loop above has used up frames, and the trace below counts from 1. The rounds themselves
    // expect empty traces, so their numbering did not matter.
    RestartClock();
    Start(*doomed, "DestroyOnSecondStep");
    EXPECT_EQ(Frames(3), "1 update: DoomedOwner.second");
    ExpectNoRecordsLeft();
}

TEST_F(Coroutines, HandlesCollectedWhileTheirCoroutinesRunReleaseTheirRecordsOnTheMainThread)
{
    MonoBehaviour* loops = AddScript("NullLoops");
    int count = 200;
    MonoObject* boxedCount = mono_value_box(mono_domain_get(), mono_get_int32_class(), &count);
    // The count goes in boxed, as the method's argument is passed as a managed object.
    loops->InvokeMethodOrCoroutineChecked(loops->FindMethod("StartLoops"), boxedCount);
    EXPECT_EQ(RecordsInUse(), m_InUseBefore + 200);
    for (int frame = 0; frame < 3; ++frame)
    {
        // Collecting between frames removes handles while their loops are still waiting, and the
        // next frame then steps records that have lost theirs.
        CollectAndRelease();
        Frame();
    }
    EXPECT_EQ(RecordsInUse(), m_InUseBefore + 200) << "running records outlive their handles";
    // The loops are still running at this point, so it is their owner's destruction that has to
    // end all 200.
    DestroyObjectHighLevel(loops->GetGameObject());
    ExpectNoRecordsLeft();
}

} // namespace
