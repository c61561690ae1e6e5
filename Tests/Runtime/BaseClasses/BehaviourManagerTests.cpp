// The behaviour managers' passes: buckets by execution order, and behaviours
// that enable, disable or destroy themselves or others during a pass.

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Tests/Common/CountingAllocator.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"

namespace
{

// Runs passes of the behaviour managers by hand and checks which behaviours were called and in
// what order. The script tests build TestScript components on one holder object with MakeScripts,
// hang a hook on a script's update to change the lists in mid-pass, and compare the labels that
// Pass picks out of the shared journal. The allocation and batch tests use CountingBehaviour
// instead: it carries its own list node and is put into a local manager by hand, so that its
// counters show how often it ran and by which route. The batch factory is global state, set and
// taken out again within its test.
class BehaviourManagerTest : public GameObjectTest
{
protected:
    // Scripts on one inactive game object, with their execution orders;
    // activating it adds them in this order.
    std::vector<TestScript*> MakeScripts(const std::vector<std::pair<const char*, int>>& labelsAndOrders)
    {
        m_Holder = MakeGameObject("Holder", false);
        std::vector<TestScript*> scripts;
        for (const std::pair<const char*, int>& entry : labelsAndOrders)
        {
            TestScript* script = AddNew<TestScript>(*m_Holder, entry.first);
            script->executionOrder = entry.second;
            scripts.push_back(script);
        }
        m_Holder->Activate();
        return scripts;
    }

    // The labels whose operation ran in one pass of the manager.
    static std::vector<std::string> Pass(BaseBehaviourManager& manager, const char* operation = "Update")
    {
        // The journal also holds what scripts logged before this call, so it is emptied first and
        // the result covers one pass.
        Journal().clear();
        manager.Update();
        std::vector<std::string> ran;
        for (const std::string& entry : Journal())
        {
            // An entry reads "label:operation". For "early:Update" the colon is at 5, the text
            // from 6 on is compared as a whole, and "early" is kept. Comparing the whole rest
            // keeps "a:LateUpdate" from counting as "Update".
            size_t colon = entry.find(':');
            if (entry.compare(colon + 1, std::string::npos, operation) == 0)
                ran.push_back(entry.substr(0, colon));
        }
        return ran;
    }

    typedef std::vector<std::string> Labels;
    GameObject* m_Holder = nullptr;
};

TEST_F(BehaviourManagerTest, BucketsRunInExecutionOrderAndKeepTheOrderOfAdding)
{
    // Orders 100, -1, 0, -1 must run as -1, -1, 0, 100. "early" precedes "early2" because it was
    // added first; the second pass shows that running a bucket leaves its order alone.
    MakeScripts({{"late", 100}, {"early", -1}, {"middle", 0}, {"early2", -1}});
    EXPECT_EQ((Labels{"early", "early2", "middle", "late"}), Pass(GetBehaviourManager()));
    EXPECT_EQ((Labels{"early", "early2", "middle", "late"}), Pass(GetBehaviourManager()));
}

TEST_F(BehaviourManagerTest, EachManagerCallsItsOwnOperation)
{
    MakeScripts({{"a", 0}});
    EXPECT_EQ(Labels{"a"}, Pass(GetFixedBehaviourManager(), "FixedUpdate"));
    EXPECT_EQ(Labels{"a"}, Pass(GetLateBehaviourManager(), "LateUpdate"));
    // The fixed manager does run "a" here, but journals it as FixedUpdate, so the filter for
    // "Update" finds nothing.
    EXPECT_EQ(Labels{}, Pass(GetFixedBehaviourManager(), "Update"));
    // Nothing registers with the second Update pass.
    EXPECT_EQ(Labels{}, Pass(GetUpdateManager()));
}

TEST_F(BehaviourManagerTest, ABehaviourThatDisablesItselfRunsOnce)
{
    std::vector<TestScript*> scripts = MakeScripts({{"quitter", 0}, {"stayer", 0}});
    // The script takes itself out of the bucket while it is the one being run; the pass must still
    // find its way to "stayer".
    scripts[0]->onUpdate = [](TestScript& self) { self.SetEnabled(false); };
    EXPECT_EQ((Labels{"quitter", "stayer"}), Pass(GetBehaviourManager()));
    EXPECT_EQ(Labels{"stayer"}, Pass(GetBehaviourManager()));
}

TEST_F(BehaviourManagerTest, DisablingALaterBehaviourOfTheBucketStopsItThisPass)
{
    std::vector<TestScript*> scripts = MakeScripts({{"first", 0}, {"second", 0}, {"third", 0}});
    TestScript* second = scripts[1];
    // "second" is the very next entry when this hook runs, so the pass has to notice its removal
    // and go on to "third".
    scripts[0]->onUpdate = [second](TestScript&) { second->SetEnabled(false); };
    EXPECT_EQ((Labels{"first", "third"}), Pass(GetBehaviourManager()));
}

TEST_F(BehaviourManagerTest, ABehaviourEnabledDuringAPassWaitsForTheNextPass)
{
    std::vector<TestScript*> scripts = MakeScripts({{"enabler", 0}, {"sleeper", 50}});
    TestScript* sleeper = scripts[1];
    sleeper->SetEnabled(false);
    // Never added before: its bucket (no other test's order) is made during the pass, after the current one.
    TestScript* newcomer = Make<TestScript>();
    newcomer->label = "newcomer";
    newcomer->executionOrder = 4242;
    newcomer->SetEnabled(false);
    // The holder is active but the script is disabled, so attaching it adds it to no manager and
    // its bucket does not exist yet.
    m_Holder->AddComponentInternal(newcomer);
    scripts[0]->onUpdate = [sleeper, newcomer](TestScript& self)
    {
        sleeper->SetEnabled(true);
        newcomer->SetEnabled(true);
        self.onUpdate = nullptr;
    };
    // Bucket 50 comes after the current bucket 0, so a plain walk would reach "sleeper" in this
    // pass; it must wait all the same. The next pass follows the orders 0, 50, 4242.
    EXPECT_EQ(Labels{"enabler"}, Pass(GetBehaviourManager()));
    EXPECT_EQ((Labels{"enabler", "sleeper", "newcomer"}), Pass(GetBehaviourManager()));
}

TEST_F(BehaviourManagerTest, DisabledAndReenabledDuringAPassRunsOnlyInTheNextPass)
{
    std::vector<TestScript*> scripts = MakeScripts({{"before", 0}, {"toggler", 0}, {"after", 0}});
    TestScript* before = scripts[0];
    TestScript* after = scripts[2];
    scripts[1]->onUpdate = [before, after](TestScript& self)
    {
        // "before" has already run and "after" has not. Put back at the end of the list being
        // walked, "before" would run twice in one pass; the rule is that neither runs again until
        // the next one.
        for (TestScript* other : {before, after})
        {
            other->SetEnabled(false);
            other->SetEnabled(true);
        }
        // Without this the second pass would toggle both again, and they would sit that one out
        // too.
        self.onUpdate = nullptr;
    };
    EXPECT_EQ((Labels{"before", "toggler"}), Pass(GetBehaviourManager()));
    // The toggled ones went to the end, in the order they came back.
    EXPECT_EQ((Labels{"toggler", "before", "after"}), Pass(GetBehaviourManager()));
}

TEST_F(BehaviourManagerTest, DestroyingBehavioursDuringAPassIsSafe)
{
    std::vector<TestScript*> scripts = MakeScripts(
        {{"ranAlready", 0}, {"destroyer", 0}, {"waiting", 0}, {"survivor", 0}, {"laterBucket", 7}});
    TestScript* ranAlready = scripts[0];
    TestScript* waiting = scripts[2];
    TestScript* laterBucket = scripts[4];
    // The hook destroys one script in each position that matters to the walk: already run, still
    // waiting in this bucket, waiting in a later bucket, and the running one itself.
    scripts[1]->onUpdate = [ranAlready, waiting, laterBucket](TestScript& self)
    {
        // Destroyed while still enabled and added: their destructors unlink them.
        DetachAndDestroy(*ranAlready);
        DetachAndDestroy(*waiting);
        DetachAndDestroy(*laterBucket);
        DetachAndDestroy(self);
    };
    EXPECT_EQ((Labels{"ranAlready", "destroyer", "survivor"}), Pass(GetBehaviourManager()));
    EXPECT_EQ(Labels{"survivor"}, Pass(GetBehaviourManager()));
    // Scripts sit in the late manager as well, so destruction has to unlink them there too.
    EXPECT_EQ(Labels{"survivor"}, Pass(GetLateBehaviourManager(), "LateUpdate"));
}

// Borrows Behaviour's class ID, so the test class needs no registration of its own.
constexpr int ClassID_CountingBehaviour = ClassID(Behaviour);

// A behaviour outside the class registry that only counts its updates.
class CountingBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(CountingBehaviour, Behaviour)

public:
    CountingBehaviour(BaseAllocator* allocator, ObjectCreationMode mode)
        : Behaviour(allocator, mode), node(this)
    {
    }
    // The toggled behaviour always returns to bucket 0, whichever bucket it was taken from. The
    // manager pointer must be set before a toggle is.
    void Update() override
    {
        ++updates;
        if (toggle != nullptr)
        {
            manager->RemoveBehaviour(toggle->node);
            manager->AddBehaviour(toggle->node, 0);
        }
    }
    // Both overrides are empty because the tests place the node themselves; enabling or disabling
    // does not move it.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    BehaviourListNode node;
    BaseBehaviourManager* manager = nullptr;
    CountingBehaviour* toggle = nullptr;
    int updates = 0;
    // Raised by RecordingBatch::Run, while updates is raised by Update. Comparing the two shows
    // whether a bucket ran as a batch or call by call.
    int batchedUpdates = 0;

protected:
    // Unlinks the node, so a behaviour may be destroyed while a manager still lists it.
    ~CountingBehaviour() override { node.RemoveFromList(); }
};

TEST_F(BehaviourManagerTest, APassAllocatesNothing)
{
    BehaviourManager manager;
    std::vector<CountingBehaviour*> behaviours;
    for (int i = 0; i < 100; ++i)
    {
        CountingBehaviour* behaviour = static_cast<CountingBehaviour*>(
            ProduceObject<CountingBehaviour>(&GetKestromDefaultAllocator(), CreateNormal));
        behaviour->manager = &manager;
        // The orders cycle through -1, 0 and 1, giving three buckets.
        manager.AddBehaviour(behaviour->node, i % 3 - 1);
        behaviours.push_back(behaviour);
    }
    // Some take others out and put them back during the pass.
    for (int i = 0; i + 10 < 100; i += 10)
        behaviours[i]->toggle = behaviours[i + 10];
    // This pass is left out of the count, so that whatever is set up on first use is not held
    // against the later passes. It also moves the toggled behaviours into bucket 0.
    manager.Update();

    long before = GetCountedAllocations();
    manager.Update();
    manager.Update();
    EXPECT_EQ(before, GetCountedAllocations());
    // Index 1 is no multiple of 10, so this one is never toggled and runs in all three passes.
    EXPECT_EQ(3, behaviours[1]->updates);

    for (CountingBehaviour* behaviour : behaviours)
        DestroySingleObject(behaviour);
}

// Stands in for the scripting layer's batches: records what each run was
// told and runs the bucket itself, unless told to decline.
class RecordingBatch : public BehaviourBatch
{
public:
    static std::vector<bool>& Changes()
    {
        static std::vector<bool> s_Changes;
        return s_Changes;
    }
    static bool s_Decline;
    static int s_Alive;

    RecordingBatch() { ++s_Alive; }
    ~RecordingBatch() override { --s_Alive; }

    bool Run(BehaviourList& active, bool changed) override
    {
        // Recorded before the decline check, so a declined run leaves an entry as well.
        Changes().push_back(changed);
        if (s_Decline)
            return false;
        for (BehaviourListNode& node : active)
            ++static_cast<CountingBehaviour&>(*node).batchedUpdates;
        return true;
    }

    // Returning null for a pass leaves its buckets to be run call by call.
    static BehaviourBatch* Make(BehaviourPass pass) { return pass == kBehaviourUpdatePass ? new RecordingBatch : nullptr; }
};
bool RecordingBatch::s_Decline = false;
int RecordingBatch::s_Alive = 0;

TEST_F(BehaviourManagerTest, ABatchRunsItsBucketHearingOfJoinsAndRemovalsAndMayDecline)
{
    BehaviourManager manager;
    std::vector<CountingBehaviour*> behaviours;
    for (int i = 0; i < 3; ++i)
    {
        behaviours.push_back(static_cast<CountingBehaviour*>(
            ProduceObject<CountingBehaviour>(&GetKestromDefaultAllocator(), CreateNormal)));
        manager.AddBehaviour(behaviours.back()->node, 0);
    }
    CountingBehaviour& removed = *behaviours[1];
    RecordingBatch::Changes().clear();
    SetBehaviourBatchFactory(&RecordingBatch::Make);

    manager.Update();
    manager.Update();
    manager.RemoveBehaviour(removed.node);
    manager.Update();
    manager.AddBehaviour(removed.node, 0);
    manager.Update();
    // The first run counts as changed, the second finds the bucket untouched, and the removal and
    // the return each mark the run after them. The removed behaviour misses one of the four runs,
    // hence its 3.
    EXPECT_EQ((std::vector<bool>{true, false, true, true}), RecordingBatch::Changes());
    EXPECT_EQ(4, behaviours[0]->batchedUpdates);
    EXPECT_EQ(3, removed.batchedUpdates);
    EXPECT_EQ(0, behaviours[0]->updates);

    RecordingBatch::s_Decline = true;
    manager.Update();
    RecordingBatch::s_Decline = false;
    EXPECT_EQ(1, behaviours[0]->updates) << "a declined bucket runs per call";

    // Other passes get no batch; removing the factory drops the batches made.
    FixedBehaviourManager fixed;
    fixed.AddBehaviour(behaviours[0]->node, 0);
    fixed.Update();
    SetBehaviourBatchFactory(nullptr);
    EXPECT_EQ(0, RecordingBatch::s_Alive);
    manager.Update();
    // Counts the declined pass and the pass after the factory was removed. behaviours[2] is
    // checked because it was never handed to the fixed manager.
    EXPECT_EQ(2, behaviours[2]->updates);

    for (CountingBehaviour* behaviour : behaviours)
        DestroySingleObject(behaviour);
}

} // namespace
