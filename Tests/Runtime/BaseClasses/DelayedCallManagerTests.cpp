// Delayed calls on a hand-moved clock.

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Schedules calls on a DelayedCallManager, moves a manual clock and runs update passes by hand,
// then compares what ran and what was cleaned up. Every call made through Schedule carries a
// CallTag that leads its callback and clean-up back to the fixture, where Record and Cleanup
// append the label to m_Ran and m_CleanedUp. Free callbacks that cancel or schedule from inside a
// run reach the manager through the global accessor, so SetUp must install it in the manager
// context first. Two table-driven tests replay many small scripts and reset the shared lists and
// the table between them.
class DelayedCallTest;

// What a scheduled call carries: its label and the test that records it.
struct CallTag
{
    DelayedCallTest* test;
    std::string label;
};

// The members are public because the free callbacks and the capture-less lambdas in the case
// tables work on the fixture from outside.
class DelayedCallTest : public ObjectModelTest
{
public:
    using ObjectModelTest::Make;

    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // The manager reads time and frame from this clock, so time stands still unless a test
        // moves it.
        SetGameClock(&m_Clock);
        m_Manager = Make<DelayedCallManager>();
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_Manager);
        m_Target = Make<EditorExtension>();
    }

    void TearDown() override
    {
        // Clean-ups of calls still scheduled run while the tags live.
        m_Manager->ClearAll();
        ObjectModelTest::TearDown();
    }

    CallTag* Tag(const std::string& label)
    {
        // Tags are held by pointer, so their addresses, which the manager keeps as user data, stay
        // valid while the vector grows. They live as long as the fixture, and clean-ups can still
        // read them.
        m_Tags.push_back(std::unique_ptr<CallTag>(new CallTag{this, label}));
        return m_Tags.back().get();
    }

    // Without a target the call belongs to m_Target, and no match key is passed. A repeat rate of
    // 0 means one run; other rates, negative ones included, make the call repeat.
    void Schedule(const std::string& label, float delay, int mode, float repeatRate = 0.0f,
                  DelayedCall* callback = &Record, Object* target = nullptr)
    {
        m_Manager->CallDelayed(callback, PPtr<Object>(target != nullptr ? target : m_Target), delay, Tag(label),
                               repeatRate, &Cleanup, mode);
    }

    static void Record(Object* object, void* userData)
    {
        CallTag* tag = static_cast<CallTag*>(userData);
        tag->test->m_Ran.push_back(tag->label);
    }
    // Logs the label and frees nothing, since m_Tags owns the tag.
    static void Cleanup(void* userData)
    {
        CallTag* tag = static_cast<CallTag*>(userData);
        tag->test->m_CleanedUp.push_back(tag->label);
    }

    ManualGameClock m_Clock;
    DelayedCallManager* m_Manager = nullptr;
    EditorExtension* m_Target = nullptr;
    std::vector<std::unique_ptr<CallTag>> m_Tags;
    std::vector<std::string> m_Ran;
    std::vector<std::string> m_CleanedUp;
};

TEST_F(DelayedCallTest, EachModeRunsInThePassesItsMaskSelects)
{
    // The runs of two frames as the player loop makes them, then a level load.
    const int passes[] = {4, 1, 2, 2, 32, /* next frame */ 4, 1, 2, 2, 32, /* level loaded */ 16};
    struct Case
    {
        int mode;
        int firstPass;  // index into passes; -1 = never
    };
    // A call runs in the first pass that shares a bit with its mode: 6 is 4 + 2 and runs at index
    // 0. Bit 8 holds a call back until the next frame, so 10 (8 + 2) skips the 2-passes at 2 and 3
    // and runs at 7. Mode 8 alone shares no bit with any pass.
    const Case cases[] = {
        {1, 1}, {2, 2}, {3, 1}, {4, 0}, {6, 0}, {7, 0}, {10, 7}, {16, 10}, {32, 4}, {8, -1},
    };
    for (const Case& c : cases)
        Schedule(std::to_string(c.mode), 0.0f, c.mode);

    std::vector<std::vector<std::string>> ranPerPass;
    for (size_t pass = 0; pass < sizeof(passes) / sizeof(passes[0]); ++pass)
    {
        // Index 5 opens the second frame; without this step mode 10 would stay held back.
        if (pass == 5)
            ++m_Clock.frame;
        m_Ran.clear();
        m_Manager->Update(passes[pass]);
        ranPerPass.push_back(m_Ran);
    }
    for (const Case& c : cases)
    {
        std::string label = std::to_string(c.mode);
        for (size_t pass = 0; pass < ranPerPass.size(); ++pass)
        {
            bool ran = std::find(ranPerPass[pass].begin(), ranPerPass[pass].end(), label) != ranPerPass[pass].end();
            // The calls do not repeat, so this requires a run at the expected index and none at
            // any other.
            EXPECT_EQ(static_cast<int>(pass) == c.firstPass, ran) << "mode " << c.mode << " pass " << pass;
        }
    }
}

TEST_F(DelayedCallTest, CallsDueAtTheSameTimeRunFirstInFirstOut)
{
    // Delays count from the current clock, so the four calls fall due at 3.5 and "earlier", though
    // scheduled last, at 3.25.
    m_Clock.time = 3.0;
    for (const char* label : {"a", "b", "c", "d"})
        Schedule(label, 0.5f, 2);
    Schedule("earlier", 0.25f, 2);
    m_Clock.time = 3.5;
    m_Manager->Update(2);
    EXPECT_EQ((std::vector<std::string>{"earlier", "a", "b", "c", "d"}), m_Ran);
    EXPECT_EQ(m_Ran, m_CleanedUp);
    EXPECT_EQ(0u, m_Manager->GetScheduledCallCount());
}

TEST_F(DelayedCallTest, NothingRunsBeforeItIsDue)
{
    m_Clock.time = 1.0;
    Schedule("later", 0.5f, 2);
    // The call is due at 1.0 + 0.5. At 1.49 it must wait; at exactly 1.5 it counts as due.
    m_Clock.time = 1.49;
    m_Manager->Update(2);
    EXPECT_TRUE(m_Ran.empty());
    m_Clock.time = 1.5;
    m_Manager->Update(2);
    EXPECT_EQ((std::vector<std::string>{"later"}), m_Ran);
}

// Cancels the next scheduled call of the other object; the run must step over it.
EditorExtension* s_OtherTarget = nullptr;
void CancelOthers(Object* object, void* userData)
{
    GetDelayedCallManager().CancelAllCallDelayed(PPtr<Object>(s_OtherTarget));
}

TEST_F(DelayedCallTest, ACallbackThatCancelsTheNextEntryIsSafe)
{
    s_OtherTarget = Make<EditorExtension>();
    Schedule("canceller", 0.0f, 2, 0.0f, &CancelOthers);
    Schedule("next", 0.0f, 2, 0.0f, &Record, s_OtherTarget);
    Schedule("next but one", 0.0f, 2, 0.0f, &Record, s_OtherTarget);
    Schedule("survivor", 0.0f, 2);
    m_Manager->Update(2);
    EXPECT_EQ((std::vector<std::string>{"survivor"}), m_Ran);
    // The cancelled calls are cleaned up inside the canceller's callback, and the canceller itself
    // after it returns, so theirs come first. Its callback records nothing, which is why it is
    // missing from m_Ran.
    EXPECT_EQ((std::vector<std::string>{"next", "next but one", "canceller", "survivor"}), m_CleanedUp);
}

void ScheduleAnother(Object* object, void* userData)
{
    CallTag* tag = static_cast<CallTag*>(userData);
    tag->test->m_Ran.push_back(tag->label);
    // This tag is not held by m_Tags; the clean-up lambda passed along owns it and deletes it.
    GetDelayedCallManager().CallDelayed(&DelayedCallTest::Record, PPtr<Object>(object), 0.0f,
                                        new CallTag{tag->test, "scheduled inside"}, 0.0f,
                                        [](void* data) { delete static_cast<CallTag*>(data); }, 2);
}

TEST_F(DelayedCallTest, ACallScheduledDuringARunWaitsForTheNextRun)
{
    Schedule("scheduler", 0.0f, 2, 0.0f, &ScheduleAnother);
    m_Manager->Update(2);
    // The inner call has no delay and is already due, but a call added during a run is held for a
    // later one. Otherwise a callback that reschedules itself could keep a run from ending.
    EXPECT_EQ((std::vector<std::string>{"scheduler"}), m_Ran);
    m_Manager->Update(4);
    EXPECT_EQ(1u, m_Ran.size()) << "mode 2 does not run at the start of a frame";
    m_Manager->Update(2);
    EXPECT_EQ((std::vector<std::string>{"scheduler", "scheduled inside"}), m_Ran);
}

TEST_F(DelayedCallTest, ARepeatingCallKeepsItsRateWithoutDrift)
{
    Schedule("tick", 0.5f, 2, 0.5f);
    // Runs come late; the due times stay on the multiples of the rate.
    const double runTimes[] = {0.52, 0.99, 1.0, 1.61, 1.99, 2.0};
    // The call at 0.52 was due at 0.5, and the next is due at 1.0, not 1.02. Likewise the run at
    // 1.61 serves the due time 1.5 and leaves 2.0 as the next, so 1.99 runs nothing and 2.0 does.
    const size_t expectedTicks[] = {1, 1, 2, 3, 3, 4};
    for (size_t run = 0; run < 6; ++run)
    {
        m_Clock.time = runTimes[run];
        m_Manager->Update(2);
        EXPECT_EQ(expectedTicks[run], m_Ran.size()) << "at " << runTimes[run];
    }
    EXPECT_TRUE(m_CleanedUp.empty()) << "a repeating call ends only when cancelled";
    m_Manager->CancelCallDelayed(PPtr<Object>(m_Target), &Record, nullptr, nullptr);
    EXPECT_EQ((std::vector<std::string>{"tick"}), m_CleanedUp);
}

TEST_F(DelayedCallTest, ALoneFastRepeatingCallRunsOncePerRunAndFallsBehind)
{
    Schedule("fast", 0.01f, 2, 0.01f);
    for (int run = 1; run <= 30; ++run)
    {
        m_Clock.time = run / 30.0;
        m_Manager->Update(2);
        // At the first run, 0.033, the repetition due at 0.02 is late already but still waits.
        // After 30 runs the clock is at 1.0 while the call has worked through due times up to
        // about 0.30.
        EXPECT_EQ(static_cast<size_t>(run), m_Ran.size());
    }
}

TEST_F(DelayedCallTest, ARepeatingCallAtTheTimeOfTheNextEntryRunsAgainInTheSameRun)
{
    m_Clock.time = 0.0;
    Schedule("repeat", 0.1f, 2, 0.1f);
    Schedule("at 0.2", 0.2f, 2);
    m_Clock.time = 0.3;
    m_Manager->Update(2);
    // Its copy at 0.2 sorts after "at 0.2" and runs in this run; the next copy,
    // at 0.3, is then the last due entry and waits for the next run.
    EXPECT_EQ((std::vector<std::string>{"repeat", "at 0.2", "repeat"}), m_Ran);
    m_Manager->Update(2);
    EXPECT_EQ(4u, m_Ran.size());
}

TEST_F(DelayedCallTest, ACallWhoseTargetDiedRunsOnlyItsCleanup)
{
    EditorExtension* doomed = Make<EditorExtension>();
    Schedule("doomed", 1.0f, 2, 0.0f, &Record, doomed);
    // The entry stays in the table after its target is gone. When it comes due the callback is
    // skipped, but the clean-up still runs, so user data it owns can be released.
    DestroySingleObject(doomed);
    EXPECT_TRUE(m_CleanedUp.empty()) << "the clean-up waits until the call comes due";
    m_Clock.time = 1.0;
    m_Manager->Update(2);
    EXPECT_TRUE(m_Ran.empty());
    EXPECT_EQ((std::vector<std::string>{"doomed"}), m_CleanedUp);
    EXPECT_EQ(0u, m_Manager->GetScheduledCallCount());
}

// A cancel predicate gets the call's user data first and the canceller's second. Here the latter
// is a std::string that has to outlive the cancel.
bool HasLabel(void* callUserData, void* cancelUserData)
{
    return static_cast<CallTag*>(callUserData)->label == *static_cast<std::string*>(cancelUserData);
}

// Gives the tests a second callback to tell calls apart by; it records nothing, so its runs do not
// show in m_Ran.
void OtherCallback(Object*, void*)
{
}

TEST_F(DelayedCallTest, CancellingSelectsByObjectCallbackAndUserData)
{
    EditorExtension* other = Make<EditorExtension>();
    Schedule("a", 1.0f, 2);
    Schedule("b", 2.0f, 2);
    Schedule("other callback", 3.0f, 2, 0.0f, &OtherCallback);
    Schedule("other object", 4.0f, 2, 0.0f, &Record, other);

    std::string b = "b";
    // "a" has the same object and callback and is spared by the predicate alone.
    m_Manager->CancelCallDelayed(PPtr<Object>(m_Target), &Record, &HasLabel, &b);
    EXPECT_EQ((std::vector<std::string>{"b"}), m_CleanedUp);
    m_Manager->CancelCallDelayed2(PPtr<Object>(m_Target), &OtherCallback, &Record);
    // The callbacks were named with OtherCallback first, yet "a", due at 1.0, is cleaned up before
    // "other callback", due at 3.0: time decides, not the order of the arguments.
    EXPECT_EQ((std::vector<std::string>{"b", "a", "other callback"}), m_CleanedUp);
    EXPECT_EQ(1u, m_Manager->GetScheduledCallCount());
    m_Manager->CancelAllCallDelayed(PPtr<Object>(other));
    EXPECT_EQ(0u, m_Manager->GetScheduledCallCount());
}

// A call filed under a match key is found by a cancel with that key, and by
// every cancel that does not name a key; a cancel with a key reaches no other
// key's calls, and its predicate still decides among the calls under it.
TEST_F(DelayedCallTest, CancellingByKeyReachesOnlyThatKeysCalls)
{
    EditorExtension* other = Make<EditorExtension>();
    struct Case
    {
        const char* name;
        std::function<void(DelayedCallTest&, Object* target, Object* other)> cancel;
        std::vector<std::string> cleanedUp;
    };
    const Case cases[] = {
        {"the key and the predicate select; other keys, callbacks and objects keep theirs",
         [](DelayedCallTest& t, Object* target, Object*) {
             std::string label = "k1 late";
             t.m_Manager->CancelCallDelayedWithKey(PPtr<Object>(target), &Record, 1, &HasLabel, &label);
         },
         {"k1 late"}},
        {"no predicate: every call under the key, in time order",
         [](DelayedCallTest& t, Object* target, Object*) {
             t.m_Manager->CancelCallDelayedWithKey(PPtr<Object>(target), &Record, 1, nullptr, nullptr);
         },
         {"k1 early", "k1 late"}},
        {"a key no call is filed under cancels nothing",
         [](DelayedCallTest& t, Object* target, Object*) {
             t.m_Manager->CancelCallDelayedWithKey(PPtr<Object>(target), &Record, 3, nullptr, nullptr);
         },
         {}},
        {"a cancel without a key reaches every key",
         [](DelayedCallTest& t, Object* target, Object*) {
             t.m_Manager->CancelCallDelayed(PPtr<Object>(target), &Record, nullptr, nullptr);
         },
         {"k2", "k1 early", "k1 late"}},
        {"cancelling two callbacks reaches every key of both",
         [](DelayedCallTest& t, Object* target, Object*) {
             t.m_Manager->CancelCallDelayed2(PPtr<Object>(target), &OtherCallback, &Record);
         },
         {"k2", "k1 early", "other callback k1", "k1 late"}},
        {"cancelling the object's calls reaches every key",
         [](DelayedCallTest& t, Object*, Object* other) { t.m_Manager->CancelAllCallDelayed(PPtr<Object>(other)); },
         {"other object k1"}},
    };
    for (const Case& c : cases)
    {
        // Clearing runs the clean-ups of calls left by the previous case, and these write to
        // m_CleanedUp, so that list has to be emptied afterwards.
        m_Manager->ClearAll();
        m_CleanedUp.clear();
        // The last two arguments are the mode and the match key. The calls are not scheduled in
        // order of their due times, so the expected lists also show that cancelling cleans up in
        // time order: 2.0, 3.0, 3.5, 4.0 for the target.
        m_Manager->CallDelayed(&Record, PPtr<Object>(m_Target), 2.0f, Tag("k2"), 0.0f, &Cleanup, 2, 2);
        m_Manager->CallDelayed(&Record, PPtr<Object>(m_Target), 4.0f, Tag("k1 late"), 0.0f, &Cleanup, 2, 1);
        m_Manager->CallDelayed(&Record, PPtr<Object>(m_Target), 3.0f, Tag("k1 early"), 0.0f, &Cleanup, 2, 1);
        m_Manager->CallDelayed(&OtherCallback, PPtr<Object>(m_Target), 3.5f, Tag("other callback k1"), 0.0f,
                               &Cleanup, 2, 1);
        m_Manager->CallDelayed(&Record, PPtr<Object>(other), 1.0f, Tag("other object k1"), 0.0f, &Cleanup, 2, 1);
        c.cancel(*this, m_Target, other);
        EXPECT_EQ(c.cleanedUp, m_CleanedUp) << c.name;
        // Five calls were scheduled; those not cancelled must all still be there.
        EXPECT_EQ(5u - c.cleanedUp.size(), m_Manager->GetScheduledCallCount()) << c.name;
    }
}

// A repeating call keeps its key from one repetition to the next.
TEST_F(DelayedCallTest, ARepeatingCallStaysUnderItsKey)
{
    m_Manager->CallDelayed(&Record, PPtr<Object>(m_Target), 0.5f, Tag("tick"), 0.5f, &Cleanup, 2, 7);
    m_Clock.time = 1.0;
    m_Manager->Update(2);
    // The first run at 1.0 served the due time 0.5 and left a repetition behind. If that had lost
    // key 7, this cancel would miss it and the update at 3.0 would record a second "tick".
    m_Manager->CancelCallDelayedWithKey(PPtr<Object>(m_Target), &Record, 7, nullptr, nullptr);
    m_Clock.time = 3.0;
    m_Manager->Update(2);
    EXPECT_EQ(std::vector<std::string>{"tick"}, m_Ran);
    EXPECT_EQ(std::vector<std::string>{"tick"}, m_CleanedUp);
}

// Queues a follow-up call for its own object from inside its callback.
void QueueFollowUp(Object* object, void* userData)
{
    CallTag* tag = static_cast<CallTag*>(userData);
    DelayedCallTest::Record(object, userData);
    // The follow-up is due at once but held for a later run, which gives a script time to cancel
    // it in between. It uses Record, so it does not queue another.
    tag->test->Schedule(tag->label + " follow-up", 0.0f, 2, 0.0f, &DelayedCallTest::Record, object);
}

// Cancelling finds an object's calls through their own index, which every
// insert, run, repeat, drop and clear must keep in step with the table; the
// outcome (what runs, what is cleaned up, in which order) must be the one a
// walk of the whole table gives.
TEST_F(DelayedCallTest, CancellingKeepsOrderAndReachesEveryCallOfTheObject)
{
    EditorExtension* other = Make<EditorExtension>();
    struct Case
    {
        const char* name;
        // Starts with an empty table, empty lists and the clock at 0, so the times in a script can
        // be read as absolute.
        std::function<void(DelayedCallTest&, Object* target, Object* other)> script;
        std::vector<std::string> ran;
        std::vector<std::string> cleanedUp;
    };
    const Case cases[] = {
        {"clean-ups in time order, not scheduling order; other objects keep theirs",
         [](DelayedCallTest& t, Object* target, Object* other) {
             t.Schedule("a3", 3.0f, 2);
             t.Schedule("b1", 1.0f, 2, 0.0f, &Record, other);
             t.Schedule("a1", 1.0f, 2);
             t.Schedule("a2", 2.0f, 2);
             t.Schedule("b2", 2.0f, 2, 0.0f, &Record, other);
             // "a3" was scheduled first but is due last, so the clean-ups must come as a1, a2, a3.
             // The calls of the other object then run at 5.0 and are cleaned up after them.
             t.m_Manager->CancelAllCallDelayed(PPtr<Object>(target));
             t.m_Clock.time = 5.0;
             t.m_Manager->Update(2);
         },
         {"b1", "b2"},
         {"a1", "a2", "a3", "b1", "b2"}},
        {"equal times: clean-ups in scheduling order",
         [](DelayedCallTest& t, Object* target, Object*) {
             for (const char* label : {"x", "y", "z"})
                 t.Schedule(label, 1.0f, 2);
             t.m_Manager->CancelAllCallDelayed(PPtr<Object>(target));
         },
         {},
         {"x", "y", "z"}},
        {"a predicate removes only the matching call; the rest keep their order",
         [](DelayedCallTest& t, Object* target, Object* other) {
             for (const char* label : {"p", "q", "r"})
                 t.Schedule(label, 1.0f, 2);
             t.Schedule("other q", 1.0f, 2, 0.0f, &Record, other);
             std::string q = "q";
             // Takes "q" out from between two entries with the same due time; "p" and "r" must
             // keep their order.
             t.m_Manager->CancelCallDelayed(PPtr<Object>(target), &Record, &HasLabel, &q);
             // The other object's call was scheduled with Record, so naming OtherCallback must
             // cancel nothing.
             t.m_Manager->CancelCallDelayed(PPtr<Object>(other), &OtherCallback, nullptr, nullptr);
             t.m_Clock.time = 1.0;
             t.m_Manager->Update(2);
         },
         {"p", "r", "other q"},
         {"q", "p", "r", "other q"}},
        {"two callbacks cancelled, a third kept",
         [](DelayedCallTest& t, Object* target, Object*) {
             t.Schedule("wait", 0.0f, 10);
             t.Schedule("invoke", 0.5f, 3, 0.0f, &OtherCallback);
             t.Schedule("start", 0.0f, 7, 0.0f, &QueueFollowUp);
             // "wait" uses Record and "invoke" OtherCallback, so both go, while "start" has a
             // third callback and stays. The follow-up that "start" queues uses Record too, but it
             // comes after this cancel and is not touched by it.
             t.m_Manager->CancelCallDelayed2(PPtr<Object>(target), &OtherCallback, &Record);
             t.m_Manager->Update(2);
         },
         {"start"},
         {"wait", "invoke", "start"}},
        {"a repeating call's next repetition is cancelled",
         [](DelayedCallTest& t, Object* target, Object*) {
             t.Schedule("tick", 0.5f, 2, 0.5f);
             t.m_Clock.time = 1.0;
             t.m_Manager->Update(2);
             // The run at 1.0 served the due time 0.5; this has to find the repetition that
             // replaced the original entry, or 3.0 would bring another "tick".
             t.m_Manager->CancelCallDelayed(PPtr<Object>(target), &Record, nullptr, nullptr);
             t.m_Clock.time = 3.0;
             t.m_Manager->Update(2);
         },
         {"tick"},
         {"tick"}},
        {"a call queued from inside a call is cancelled before it runs",
         [](DelayedCallTest& t, Object* target, Object*) {
             t.Schedule("queuer", 0.0f, 2, 0.0f, &QueueFollowUp);
             t.m_Manager->Update(2);
             t.m_Manager->CancelAllCallDelayed(PPtr<Object>(target));
             t.m_Manager->Update(2);
         },
         {"queuer"},
         {"queuer", "queuer follow-up"}},
        {"a call cancelled by an earlier call of the same run never runs",
         [](DelayedCallTest& t, Object* target, Object* other) {
             // CancelOthers reads its victim from this global, so it must be set before the
             // update.
             s_OtherTarget = static_cast<EditorExtension*>(other);
             t.Schedule("canceller", 1.0f, 2, 0.0f, &CancelOthers);
             t.Schedule("victim", 1.0f, 2, 0.0f, &Record, other);
             t.Schedule("survivor", 1.5f, 2);
             t.Schedule("late victim", 2.0f, 2, 0.0f, &Record, other);
             t.m_Clock.time = 2.0;
             // Everything is due at 2.0. The canceller removes the entry right after it and also
             // one beyond "survivor", so the run must neither follow a removed entry nor lose its
             // place.
             t.m_Manager->Update(2);
         },
         {"survivor"},
         {"victim", "late victim", "canceller", "survivor"}},
        {"a call dropped for a dead object, and a cleared table, leave nothing to cancel",
         [](DelayedCallTest& t, Object* target, Object*) {
             EditorExtension* doomed = t.Make<EditorExtension>();
             // Taken while the object is alive, so that its calls can still be named after it is
             // destroyed.
             PPtr<Object> doomedReference(doomed);
             t.Schedule("doomed", 0.0f, 2, 0.0f, &Record, doomed);
             DestroySingleObject(doomed);
             t.m_Manager->Update(2);
             // The update has already dropped the call and run its clean-up. A stale index entry
             // would show up here, as "doomed" must be cleaned up exactly once.
             t.m_Manager->CancelAllCallDelayed(doomedReference);
             t.Schedule("cleared", 1.0f, 2);
             t.m_Manager->ClearAll();
             t.m_Manager->CancelAllCallDelayed(PPtr<Object>(target));
             // Shows that the object's calls can be filed and found again after the table was
             // cleared.
             t.Schedule("after clear", 1.0f, 2);
             t.m_Manager->CancelAllCallDelayed(PPtr<Object>(target));
         },
         {},
         {"doomed", "cleared", "after clear"}},
    };
    for (const Case& c : cases)
    {
        // Comes before the lists are cleared because its clean-ups write to them. The clock is
        // reset as well, since scripts move it.
        m_Manager->ClearAll();
        m_Clock.time = 0.0;
        m_Ran.clear();
        m_CleanedUp.clear();
        c.script(*this, m_Target, other);
        EXPECT_EQ(c.ran, m_Ran) << c.name;
        EXPECT_EQ(c.cleanedUp, m_CleanedUp) << c.name;
        // Also removes what a script left scheduled, such as the follow-up of "start". An entry
        // that was in the table but not in the index would survive both cancels and be counted
        // below.
        m_Manager->CancelAllCallDelayed(PPtr<Object>(m_Target));
        m_Manager->CancelAllCallDelayed(PPtr<Object>(other));
        EXPECT_EQ(0u, m_Manager->GetScheduledCallCount()) << c.name << ": a call out of the index's reach";
    }
}

TEST_F(DelayedCallTest, ClearAllRunsEveryCleanupInTimeOrder)
{
    // Repeating, yet clearing cleans it up just once and runs no callback.
    Schedule("second", 2.0f, 2, 1.0f);
    Schedule("first", 1.0f, 2);
    m_Manager->ClearAll();
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), m_CleanedUp);
    EXPECT_TRUE(m_Ran.empty());
}

void CancelOwnCalls(Object* object, void* userData)
{
    DelayedCallTest::Record(object, userData);
    // Cancels while the object's own repeating call is the one running, so the manager must both
    // drop the coming repetition and still clean up the running call once.
    GetDelayedCallManager().CancelAllCallDelayed(PPtr<Object>(object));
}

TEST_F(DelayedCallTest, ARepeatingCallThatCancelsItsObjectsCallsEndsItsOwnRepetition)
{
    // A rate of -1 would bring the call back in the second update if the cancel had not ended it.
    Schedule("once", 0.0f, 2, -1.0f, &CancelOwnCalls);
    m_Manager->Update(2);
    m_Manager->Update(2);
    EXPECT_EQ((std::vector<std::string>{"once"}), m_Ran);
    EXPECT_EQ((std::vector<std::string>{"once"}), m_CleanedUp);
}

TEST_F(DelayedCallTest, ANegativeRateWithNextFrameRunsOncePerFrame)
{
    // Mode 10 carries the next-frame bit, and it applies to each repetition too. Frame 0 runs
    // nothing; in frames 1 and 2 the first update runs the call and the second finds the
    // repetition held back, so six updates give two runs.
    Schedule("download wait", 0.0f, 10, -1.0f);
    for (int frame = 0; frame < 3; ++frame)
    {
        m_Manager->Update(2);
        m_Manager->Update(2);
        ++m_Clock.frame;
    }
    EXPECT_EQ(2u, m_Ran.size()) << "not in the frame it was scheduled, then once in each later frame";
}

TEST_F(DelayedCallTest, DelayedDestructionDestroysTheObjectWhenDue)
{
    EditorExtension* doomed = Make<EditorExtension>();
    // Read beforehand, because once the object is destroyed the ID is the one way left to ask
    // about it.
    int doomedID = doomed->GetInstanceID();
    DestroyObjectDelayed(doomed, 2.0f);
    // A null object must be accepted; the final count of 0 shows that nothing stays scheduled for
    // it.
    DestroyObjectDelayed(nullptr, 0.0f);
    m_Manager->Update(3);
    EXPECT_NE(nullptr, Object::IDToPointer(doomedID));
    m_Clock.time = 2.0;
    // The call is due from here on, but a 4-pass does not select it. The 1-pass below does.
    m_Manager->Update(4);
    EXPECT_NE(nullptr, Object::IDToPointer(doomedID)) << "not at the start of a frame";
    m_Manager->Update(1);
    EXPECT_EQ(nullptr, Object::IDToPointer(doomedID));
    EXPECT_EQ(0u, m_Manager->GetScheduledCallCount());
}

std::vector<int> s_HighLevelDestroyed;
// Replaces the built-in destruction, so it has to destroy the object itself. The ID is noted
// first, while the object still exists.
void RecordHighLevelDestruction(Object* object)
{
    s_HighLevelDestroyed.push_back(object->GetInstanceID());
    DestroySingleObject(object);
}

TEST_F(DelayedCallTest, DelayedDestructionGoesThroughTheInstalledRoutine)
{
    SetDelayedDestructionFunction(&RecordHighLevelDestruction);
    EditorExtension* doomed = Make<EditorExtension>();
    int doomedID = doomed->GetInstanceID();
    // A negative delay puts the due time in the past, so the first pass that selects the call
    // destroys the object.
    DestroyObjectDelayed(doomed, -100.0f);
    m_Manager->Update(2);
    // The routine is global and would outlast this test, so it is taken out before the result is
    // checked.
    SetDelayedDestructionFunction(nullptr);
    EXPECT_EQ((std::vector<int>{doomedID}), s_HighLevelDestroyed);
}

} // namespace
