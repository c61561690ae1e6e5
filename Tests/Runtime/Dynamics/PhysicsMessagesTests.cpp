// The physics messages over the real kit: who hears a trigger or a contact,
// in which order and with which view of the record, and what scripts may do
// to the objects while the messages are delivered.

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"

namespace
{

const int kAllCollisionMessages = kHasCollisionStay | kHasCollisionEnterExit;

class PhysicsMessagesTest : public PhysicsTest
{
protected:
    // "Receiver:Message(other)" of each message heard, repeats collapsed.
    static std::vector<std::string> Story()
    {
        std::vector<std::string> story;
        for (const HeardMessage& heard : MessageInterest::Heard())
        {
            std::string line = heard.receiver + ":" + heard.message + "(" + heard.other + ")";
            if (std::find(story.begin(), story.end(), line) == story.end())
                story.push_back(line);
        }
        return story;
    }
    GameObject& MakeListening(const char* name, const Vector3f& position, int mask = 0, Transform* father = nullptr)
    {
        GameObject& object = MakeAt(name, position, father);
        Add<MessageInterest>(object).SetMask(mask);
        return object;
    }
    // A bodiless trigger box of size 2 at the origin.
    GameObject& MakeTriggerBox()
    {
        GameObject& box = MakeListening("Box", Vector3f(0.0f, 0.0f, 0.0f));
        BoxCollider& collider = Add<BoxCollider>(box);
        collider.SetSize(Vector3f(2.0f, 2.0f, 2.0f));
        collider.SetIsTrigger(true);
        return box;
    }
    // A body without gravity whose sphere sits on a child, moving along +x.
    Rigidbody& MakeFlyingBall(const Vector3f& position)
    {
        GameObject& ball = MakeListening("Ball", position);
        GameObject& shape = MakeListening("BallShape", position, 0, ball.QueryComponent<Transform>());
        Add<SphereCollider>(shape).SetRadius(0.25f);
        Rigidbody& body = Add<Rigidbody>(ball);
        body.SetUseGravity(false);
        body.SetVelocity(Vector3f(5.0f, 0.0f, 0.0f));
        return body;
    }
    GameObject& MakeFloor()
    {
        GameObject& floor = MakeListening("Floor", Vector3f(0.0f, -0.5f, 0.0f), kAllCollisionMessages);
        Add<BoxCollider>(floor).SetSize(Vector3f(20.0f, 1.0f, 20.0f));
        return floor;
    }
    Rigidbody& MakeBallAbove(int mask)
    {
        GameObject& ball = MakeListening("Ball", Vector3f(0.0f, 0.6f, 0.0f), mask);
        Add<SphereCollider>(ball);
        return Add<Rigidbody>(ball);
    }
};

// The trigger's object hears of the child collider; the body's object (the
// child's parent) hears of the trigger.
TEST_F(PhysicsMessagesTest, ABodyFlyingThroughATriggerIsToldEnterStayAndExitBothWays)
{
    MakeTriggerBox();
    MakeFlyingBall(Vector3f(-3.0f, 0.0f, 0.0f));
    Step(60);
    const std::vector<std::string> expected = {
        "Box:OnTriggerEnter(BallShape)", "Ball:OnTriggerEnter(Box)", "Box:OnTriggerStay(BallShape)",
        "Ball:OnTriggerStay(Box)",       "Box:OnTriggerExit(BallShape)", "Ball:OnTriggerExit(Box)"};
    EXPECT_EQ(expected, Story());
}

// Deactivating the entering body takes its shape at once; the second send
// was resolved before the first and nothing names the body afterwards.
TEST_F(PhysicsMessagesTest, ATriggerThatDeactivatesTheEnteringBodyHearsNoMoreOfIt)
{
    MakeTriggerBox();
    Rigidbody& ball = MakeFlyingBall(Vector3f(-3.0f, 0.0f, 0.0f));
    MessageInterest::OnHeard() = [&](const HeardMessage& heard) {
        if (heard.receiver == "Box" && heard.message == "OnTriggerEnter")
            ball.GetGameObject()->Deactivate(kNormalDeactivate);
    };
    Step(60);
    const std::vector<std::string> expected = {"Box:OnTriggerEnter(BallShape)", "Ball:OnTriggerEnter(Box)"};
    EXPECT_EQ(expected, Story());
}

// A record with events 2 | 8 tells side 0, side 1, then again for Stay; each
// side sees the other's collider, its own normal and the other's velocity
// relative to its own.
TEST_F(PhysicsMessagesTest, ABallLandingOnAFloorAndEachSeeingTheOther)
{
    GameObject& floor = MakeFloor();
    Rigidbody& ball = MakeBallAbove(kAllCollisionMessages);
    for (int i = 0; i < 30 && MessageInterest::Heard().empty(); ++i)
        Step();
    const std::vector<HeardMessage>& heard = MessageInterest::Heard();
    ASSERT_EQ(4u, heard.size());
    EXPECT_EQ("OnCollisionEnter", heard[0].message);
    EXPECT_EQ("OnCollisionEnter", heard[1].message);
    EXPECT_EQ("OnCollisionStay", heard[2].message);
    EXPECT_EQ("OnCollisionStay", heard[3].message);
    EXPECT_NE(heard[0].receiver, heard[1].receiver);
    EXPECT_EQ(heard[0].receiver, heard[2].receiver);
    for (const HeardMessage& one : heard)
    {
        bool isBall = one.receiver == "Ball";
        EXPECT_EQ(isBall ? "Floor" : "Ball", one.other);
        EXPECT_NEAR(isBall ? 1.0f : -1.0f, one.normal.y, 1e-4f) << one.receiver;
        Vector3f ballVelocity = ball.GetVelocity();
        EXPECT_NEAR(isBall ? -ballVelocity.y : ballVelocity.y, one.relativeVelocity.y, 1e-5f) << one.receiver;
    }

    MessageInterest::Heard().clear();
    ball.SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    Step();
    const std::vector<std::string> exits = {"Ball:OnCollisionExit(Floor)", "Floor:OnCollisionExit(Ball)"};
    std::vector<std::string> story = Story();
    std::sort(story.begin(), story.end());
    EXPECT_EQ(exits, story);
    (void)floor;
}

// The body's messages choose its actor group: none ask for no record, Enter
// and Exit alone ask for no Stay.
TEST_F(PhysicsMessagesTest, TheMessagesABodyHandlesChooseTheContactsReported)
{
    const struct
    {
        int mask;
        bool enter, stay;
    } cases[] = {{0, false, false}, {kHasCollisionEnterExit, true, false}, {kAllCollisionMessages, true, true}};
    for (const auto& c : cases)
    {
        GameObject& floor = MakeListening("Floor", Vector3f(0.0f, -0.5f, 0.0f));
        Add<BoxCollider>(floor).SetSize(Vector3f(20.0f, 1.0f, 20.0f));
        Rigidbody& ball = MakeBallAbove(c.mask);
        MessageInterest::Heard().clear();
        Step(20);
        auto heardAny = [](const char* message) {
            for (const HeardMessage& heard : MessageInterest::Heard())
            {
                if (heard.message == message)
                    return true;
            }
            return false;
        };
        EXPECT_EQ(c.enter, heardAny("OnCollisionEnter")) << c.mask;
        EXPECT_EQ(c.stay, heardAny("OnCollisionStay")) << c.mask;
        DestroyGameObjectHierarchy(*ball.GetGameObject());
        DestroyGameObjectHierarchy(floor);
    }
}

// Scripts may not destroy at once while messages are delivered; a body
// destroyed later is named by no message, paused frames included.
TEST_F(PhysicsMessagesTest, DestructionDuringAndAfterMessagesLeavesNothingStale)
{
    MakeFloor();
    Rigidbody& ball = MakeBallAbove(kAllCollisionMessages);
    LogCapture log;
    bool refused = false;
    MessageInterest::OnHeard() = [&](const HeardMessage& heard) {
        if (heard.message != "OnCollisionEnter" || heard.receiver != "Ball")
            return;
        DestroyObjectHighLevel(ball.GetGameObject());
        refused = log.Contains("Destroying object immediately is not permitted during physics trigger and contact "
                               "callbacks. You must use Destroy instead.");
    };
    Step(20);
    EXPECT_TRUE(refused);
    MessageInterest::OnHeard() = nullptr;

    MessageInterest::Heard().clear();
    for (int frame = 0; frame < 100; ++frame)
    {
        if (frame == 50)
            DestroyObjectHighLevel(ball.GetGameObject());
        Manager().SimulateZeroStep();
    }
    EXPECT_TRUE(MessageInterest::Heard().empty());
    Step();
    EXPECT_TRUE(MessageInterest::Heard().empty()) << "no exit names the destroyed ball";
}

} // namespace
