// Tweens of objects with a kinematic rigid body over the real physics kit:
// they step in FixedUpdate, put the transform back, and the physics step
// moves the body to the pose the step asked for. Frames run the fixed-step
// loop as the player loop does, on the injected clock.

#include <string>

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Kits/Tween/TweenTestSupport.h"
#include "Tests/Runtime/Dynamics/PhysicsWorldTestSupport.h"

namespace
{

class TweenBody : public TweenTest
{
protected:
    void SetUp() override
    {
        TweenTest::SetUp();
        m_World.Install(m_Time);
        // The fixed time line catches up with the game time the fixture set.
        while (m_Time->StepFixedTime())
        {
        }
    }

    void TearDown() override
    {
        TweenTest::TearDown();
        m_World.Remove();
    }

    GameObject* MakeKinematic(const char* name)
    {
        GameObject* gameObject = MakeGameObject(name);
        PhysicsWorldForTest::AddOrFail(*gameObject, ClassID(BoxCollider));
        auto* body = static_cast<Rigidbody*>(PhysicsWorldForTest::AddOrFail(*gameObject, ClassID(Rigidbody)));
        body->SetIsKinematic(true);
        return gameObject;
    }

    // A frame whose fixed steps each check that the step's FixedUpdate left the transform where
    // it stood and that the physics step then moved the body to the pose the tween asked for.
    // Answers the number of tween steps the frame ran.
    int CheckedFrame(GameObject* target, bool turns)
    {
        int steps = 0;
        BeginFrame();
        while (m_Time->StepFixedTime())
        {
            Transform& transform = TransformOf(target);
            Vector3f position = transform.GetPosition();
            Quaternionf rotation = transform.GetRotation();
            GetFixedBehaviourManager().Update();
            bool stepped = TakeCalls().find("TweenReceiver.Stepped") != std::string::npos;
            Vector3f asked = stepped ? *static_cast<Vector3f*>(mono_object_unbox(
                                           Transforms("PostStep", {Managed(target)})))
                                     : Vector3f(0, 0, 0);
            if (stepped)
            {
                ++steps;
                EXPECT_EQ(position, transform.GetPosition()) << "put back at the pre-step pose";
                // Through its Euler angles, as the step read them.
                EXPECT_NEAR(0.0f, DegreesBetween(rotation, transform.GetRotation()), 1e-3f) << "put back";
            }
            m_World.Manager().FixedUpdate();
            if (!stepped)
                continue;
            if (turns)
            {
                EXPECT_NEAR(0.0f, DegreesBetween(FromDegrees(asked.x, asked.y, asked.z), transform.GetRotation()), 1e-2f)
                    << "turned by the physics step";
            }
            else
            {
                ExpectNear(asked, transform.GetPosition(), 1e-4f, "moved by the physics step");
            }
        }
        EndFrame();
        return steps;
    }

    void RunFrameWithFixedSteps()
    {
        BeginFrame();
        while (m_Time->StepFixedTime())
        {
            GetFixedBehaviourManager().Update();
            m_World.Manager().FixedUpdate();
        }
        EndFrame();
    }

    PhysicsWorldForTest m_World;
};

// Steps come one per fixed step whatever the frame rate: as many as fixed steps of 0.02 s add up
// to a second in floats (50 of them fall short by a rounding, so the 51st step ends the pass).
TEST_F(TweenBody, KinematicBodiesMakeTheTweensMovesInTheFixedStep)
{
    int stepsInASecond = 0;
    for (float elapsed = 0.0f; elapsed < 1.0f; elapsed += m_Time->GetFixedDeltaTime())
        ++stepsInASecond;
    ASSERT_EQ(0.02f, m_Time->GetFixedDeltaTime());
    EXPECT_LE(50, stepsInASecond);
    EXPECT_GE(51, stepsInASecond);

    struct Case
    {
        const char* kind;
        const char* mode;
        Vector3f value;
        bool turns;
    } cases[] = {{"move", "to", Vector3f(3, 0, 4), false},
                 {"rotate", "to", Vector3f(0, 90, 0), true},
                 {"shake", "position", Vector3f(1, 1, 1), false},
                 {"punch", "rotation", Vector3f(0, 0, 30), true}};
    for (double frameLength : {0.25, 0.1})
    {
        m_FrameLength = frameLength;
        for (Case& each : cases)
        {
            std::string what = std::string(each.kind) + " " + each.mode + " at " + std::to_string(frameLength);
            GameObject* target = MakeKinematic(each.kind);
            Transforms("OnBody", {Managed(target), Text(each.kind), Text(each.mode), &each.value});
            int steps = 0;
            for (int frame = 0; frame < 15 && CountOn(target) > 0; ++frame)
                steps += CheckedFrame(target, each.turns);
            EXPECT_EQ(stepsInASecond, steps) << what;
            EXPECT_EQ(0, CountOn(target)) << what;
            Transform& transform = TransformOf(target);
            // A move and a turn end on their targets, a shake and a punch where they began.
            Vector3f endPosition = each.kind == std::string("move") ? each.value : Vector3f(0, 0, 0);
            Quaternionf endRotation =
                each.kind == std::string("rotate") ? FromDegrees(0, 90, 0) : Quaternionf::identity();
            ExpectNear(endPosition, transform.GetPosition(), 1e-5f, what);
            EXPECT_NEAR(0.0f, DegreesBetween(endRotation, transform.GetRotation()), 1e-2f) << what;
        }
    }
}

// A body removed during the tween leaves the moves to the steps themselves, with no error.
TEST_F(TweenBody, ATweenWhoseBodyWasRemovedMovesTheTransformItself)
{
    GameObject* target = MakeKinematic("Unbodied");
    Vector3f end(3, 0, 4);
    Transforms("OnBody", {Managed(target), Text("move"), Text("to"), &end});
    CheckedFrame(target, false);
    CheckedFrame(target, false);
    DestroyObjectHighLevel(target->QueryComponent<Rigidbody>());
    LogCapture log;
    for (int frame = 0; frame < 6; ++frame)
        RunFrameWithFixedSteps();
    EXPECT_EQ(0u, log.Size());
    EXPECT_EQ(0, CountOn(target));
    ExpectNear(end, TransformOf(target).GetPosition(), 1e-5f, "on target");
}

// The per-frame update functions hand a body's new pose to it: the transform stays where it stood
// until the physics step moves the body there.
TEST_F(TweenBody, UpdateFunctionsMoveAndTurnABodyThroughThePhysicsStep)
{
    GameObject* target = MakeKinematic("Driven");
    RunFrame();
    CallIn("TweenUpdateCalls", "UpdateBody", {Managed(target)});
    Transform& transform = TransformOf(target);
    ExpectNear(Vector3f(0, 0, 0), transform.GetPosition(), 1e-6f, "put back");
    EXPECT_NEAR(0.0f, DegreesBetween(Quaternionf::identity(), transform.GetRotation()), 1e-3f) << "put back";
    m_World.Manager().FixedUpdate();
    // A step from rest of 0.25 s against 0.05 s of smoothing leaves 11/294 of the way.
    const float left = 11.0f / 294.0f;
    ExpectNear(Vector3f(10 - 10 * left, 0, 0), transform.GetPosition(), 1e-4f, "moved by the body");
    EXPECT_NEAR(0.0f, DegreesBetween(FromDegrees(0, 90 - 90 * left, 0), transform.GetRotation()), 1e-2f)
        << "turned by the body";
}

} // namespace
