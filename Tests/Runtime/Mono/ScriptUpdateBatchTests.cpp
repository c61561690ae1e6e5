// The Update pass over script components as one managed loop per bucket:
// the order of buckets and components, Start before the first Update,
// components that leave, join or are destroyed during the loop, and each
// script's exception logged against its own component.

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

enum StepAction
{
    kThrow = 0,
    kDisable = 1,
    kEnable = 2,
    kDestroy = 3,
    kDestroyAndThrow = 4,
};

class ScriptUpdateBatch : public ScriptComponentTest
{
protected:
    void TearDown() override
    {
        Plan(nullptr, nullptr, -1);
        ScriptComponentTest::TearDown();
    }

    // A step of the class on its own game object, in the execution order's bucket.
    ::MonoBehaviour* AddStep(const char* className, int executionOrder = 0)
    {
        MonoScript* script = MakeScript(className);
        script->SetExecutionOrder(executionOrder);
        std::string error;
        Component* step = AddComponent(*MakeGameObject(className), ClassID(MonoBehaviour), script, &error);
        EXPECT_NE(step, nullptr) << error;
        m_Made.Keep(step->GetInstanceID());
        return static_cast<::MonoBehaviour*>(step);
    }

    static void Plan(::MonoBehaviour* actor, ::MonoBehaviour* victim, int action)
    {
        void* arguments[] = {actor != nullptr ? actor->GetInstance() : nullptr,
                             victim != nullptr ? victim->GetInstance() : nullptr, &action};
        ScriptingTestRuntime::Get().InvokeTestMethod("Step", "Plan", arguments);
    }

    // Three steps of one bucket, past their Start.
    void AddThreeSteps()
    {
        m_A = AddStep("StepA");
        m_B = AddStep("StepB");
        m_C = AddStep("StepC");
        RunFrame();
        EXPECT_EQ(TakeCalls(), "StepA.Start StepB.Start StepC.Start StepA.Update StepB.Update StepC.Update");
    }

    std::string UpdatePass()
    {
        GetBehaviourManager().Update();
        return TakeCalls();
    }

    ::MonoBehaviour* m_A = nullptr;
    ::MonoBehaviour* m_B = nullptr;
    ::MonoBehaviour* m_C = nullptr;
};

TEST_F(ScriptUpdateBatch, BucketsRunInExecutionOrderAndANewcomerStartsBeforeItsFirstUpdate)
{
    AddThreeSteps();
    AddStep("StepC", -5);
    AddStep("StepA", 5);
    // No delayed calls run: the loop itself starts them, each in its place.
    EXPECT_EQ(UpdatePass(), "StepC.Start StepC.Update StepA.Update StepB.Update StepC.Update StepA.Start StepA.Update");
    EXPECT_EQ(UpdatePass(), "StepC.Update StepA.Update StepB.Update StepC.Update StepA.Update");
    RunFrame();
    EXPECT_EQ(TakeCalls(), "StepC.Update StepA.Update StepB.Update StepC.Update StepA.Update")
        << "the queued Starts had run already";
}

TEST_F(ScriptUpdateBatch, ComponentsLeavingOrJoiningDuringThePassFollowTheManagersRules)
{
    AddThreeSteps();
    Plan(m_A, m_C, kDisable);
    EXPECT_EQ(UpdatePass(), "StepA.Update StepB.Update") << "disabled before its turn";
    Plan(m_B, m_C, kEnable);
    EXPECT_EQ(UpdatePass(), "StepA.Update StepB.Update") << "enabled during the pass, it waits";
    Plan(nullptr, nullptr, -1);
    EXPECT_EQ(UpdatePass(), "StepA.Update StepB.Update StepC.Update");

    Plan(m_B, m_A, kDestroy);
    EXPECT_EQ(UpdatePass(), "StepA.Update StepB.Update StepC.Update");
    EXPECT_EQ(UpdatePass(), "StepB.Update StepC.Update");
    Plan(m_B, m_C, kDestroy);
    EXPECT_EQ(UpdatePass(), "StepB.Update") << "destroyed before its turn";
    Plan(m_B, m_B, kDestroy);
    EXPECT_EQ(UpdatePass(), "StepB.Update");
    EXPECT_EQ(UpdatePass(), "");
}

TEST_F(ScriptUpdateBatch, AnInstanceRebuiltInPlaceIsTheOneUpdated)
{
    AddThreeSteps();
    m_B->ReleaseMonoInstance();
    EXPECT_EQ(UpdatePass(), "StepA.Update StepC.Update");
    m_B->RebuildMonoInstance(nullptr);
    EXPECT_EQ(UpdatePass(), "StepA.Update StepB.Update StepC.Update");
}

TEST_F(ScriptUpdateBatch, EachExceptionIsLoggedAgainstItsComponentAndThePassGoesOn)
{
    AddThreeSteps();
    LogCapture log;
    Plan(m_B, nullptr, kThrow);
    EXPECT_EQ(UpdatePass(), "StepA.Update StepB.Update StepC.Update");
    EXPECT_EQ(UpdatePass(), "StepA.Update StepB.Update StepC.Update");
    EXPECT_EQ(log.Count("InvalidOperationException: StepB failed"), 2);

    // The same entry as the per-call path makes.
    std::vector<LogCapture::Entry> batched = log.Entries();
    log.Clear();
    m_B->Update();
    TakeCalls();
    ASSERT_EQ(log.Size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, batched[0].message);
    EXPECT_EQ(log.Entries()[0].stackTrace, batched[0].stackTrace);

    // A step that destroys itself, then throws.
    log.Clear();
    Plan(m_B, m_B, kDestroyAndThrow);
    EXPECT_EQ(UpdatePass(), "StepA.Update StepB.Update StepC.Update");
    EXPECT_EQ(log.Count("InvalidOperationException: StepB failed"), 1);
    EXPECT_EQ(UpdatePass(), "StepA.Update StepC.Update");
    // And through the per-call path.
    Plan(m_C, m_C, kDestroyAndThrow);
    m_C->Update();
    EXPECT_EQ(log.Count("InvalidOperationException: StepC failed"), 1);
    EXPECT_EQ(UpdatePass(), "StepC.Update StepA.Update");
}

} // namespace
