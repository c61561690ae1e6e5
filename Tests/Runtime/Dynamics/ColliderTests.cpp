// Colliders over the real kit: where their shapes live (a static actor or a
// body up the hierarchy), how they follow the hierarchy, triggers, layers
// and message groups, the primitives' kit dimensions, and illegal values.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Graphics/LocalBounds.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <cmath>
#include <vector>

namespace
{

using ColliderTest = PhysicsTest;

// Dereferences the shape unchecked, so the collider must have a live one when this is called. The
// pose is relative to the actor that owns the shape, which may be a body above or a static actor.
Vector3f ShapeLocalPosition(const Collider& collider)
{
    return collider.GetShapeIfExists()->GetLocalPose().position;
}

TEST_F(ColliderTest, AChildColliderJoinsTheBodyAboveAndMovesWithAReparenting)
{
    GameObject& first = MakeAt("First", Vector3f(0.0f, 5.0f, 0.0f));
    Rigidbody& firstBody = Add<Rigidbody>(first);
    GameObject& second = MakeAt("Second", Vector3f(10.0f, 5.0f, 0.0f));
    Rigidbody& secondBody = Add<Rigidbody>(second);

    Transform& firstTransform = *first.QueryComponent<Transform>();
    // Set before the child exists, so that the child placed by MakeAt inherits a world scale of 2
    // while still landing at world height 6.
    firstTransform.SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    GameObject& child = MakeAt("Child", Vector3f(0.0f, 6.0f, 0.0f), &firstTransform);
    BoxCollider& box = Add<BoxCollider>(child);
    EXPECT_EQ(&firstBody, BodyOfShape(box));
    EXPECT_EQ(1, firstBody.GetActor()->GetShapeCount());
    // World heights 6 and 5 differ by 1, and that is the expected offset. Dividing by the father's
    // scale of 2 would give 0.5 instead. The scale shows up only in the dimensions: a unit box has
    // half extents of 0.5, times 2 is 1.
    EXPECT_NEAR(1.0f, ShapeLocalPosition(box).y, 1e-5f) << "the pose relative to the body, scale excluded";
    EXPECT_NEAR(1.0f, box.GetShapeIfExists()->GetDimensions().x, 1e-5f) << "the world scale sizes the box";

    // The child keeps its world position through the move, so its offset from the second body is
    // (0, 6, 0) minus (10, 5, 0), or (-10, 1, 0). The first body must end with no shapes, or the
    // box would collide twice.
    child.QueryComponent<Transform>()->SetParent(second.QueryComponent<Transform>());
    EXPECT_EQ(&secondBody, BodyOfShape(box));
    EXPECT_EQ(0, firstBody.GetActor()->GetShapeCount());
    EXPECT_NEAR(-10.0f, ShapeLocalPosition(box).x, 1e-4f);
    EXPECT_NEAR(1.0f, ShapeLocalPosition(box).y, 1e-4f);

    // The body goes: the collider stays, on a static actor of its own.
    int staticActors = GetPhysicsScene()->GetActorCount();
    // The scene holds the two bodies' actors when the count is taken. One leaves with the body and
    // the box gains a static one, so an unchanged count shows both that the old actor went and
    // that just one replaced it.
    DestroyObjectHighLevel(&secondBody);
    ASSERT_NE(nullptr, box.GetShapeIfExists());
    EXPECT_EQ(nullptr, BodyOfShape(box));
    EXPECT_EQ(staticActors, GetPhysicsScene()->GetActorCount());
}

TEST_F(ColliderTest, DisablingReleasesTheStaticActorAndEnablingMakesANewOne)
{
    BoxCollider& box = Add<BoxCollider>(MakeGameObject("Wall"));
    EXPECT_EQ(1, GetPhysicsScene()->GetActorCount());
    box.SetEnabled(false);
    EXPECT_EQ(nullptr, box.GetShapeIfExists());
    EXPECT_EQ(0, GetPhysicsScene()->GetActorCount());
    box.SetEnabled(true);
    EXPECT_NE(nullptr, box.GetShapeIfExists());
    EXPECT_EQ(1, GetPhysicsScene()->GetActorCount());
}

TEST_F(ColliderTest, ATriggerNeverWeighsItsBodyAndCanHideFromRays)
{
    GameObject& gameObject = MakeGameObject("Body");
    Rigidbody& body = Add<Rigidbody>(gameObject);
    body.SetMass(2.0f);
    BoxCollider& solid = Add<BoxCollider>(gameObject);
    GameObject& sensor = MakeAt("Sensor", Vector3f(0.0f, 0.0f, 4.0f), gameObject.QueryComponent<Transform>());
    SphereCollider& trigger = Add<SphereCollider>(sensor);
    // The flag is set after the sphere has joined the body, so the mass frame saved below is the
    // one left by that change. A sphere that weighed anything at z = 4 would pull the centre of
    // mass away from z = 0.
    trigger.SetIsTrigger(true);
    physkit::BodyDesc withTrigger;
    body.GetActor()->SaveBodyToDesc(withTrigger);
    EXPECT_FLOAT_EQ(2.0f, body.GetMass());
    EXPECT_NEAR(0.0f, withTrigger.massLocalPose.position.z, 1e-5f) << "the trigger moves no centre of mass";
    EXPECT_EQ(&body, BodyOfShape(trigger));

    // Falls through the sensor's centre at z = 4 and passes clear of the solid box around the
    // origin, so the trigger is the only shape this ray can meet.
    Ray ray(Vector3f(0.0f, 10.0f, 4.0f), Vector3f(0.0f, -1.0f, 0.0f));
    RaycastHit hit;
    ASSERT_TRUE(Manager().RaycastClosestShape(ray, INFINITY, hit, -1));
    EXPECT_EQ(&trigger, hit.collider);
    Manager().SetRaycastsHitTriggers(false);
    // Set again although it is already true. The miss is expected only after this call, so the
    // test does not promise that the manager's setting alone changes shapes that already exist.
    trigger.SetIsTrigger(true);
    EXPECT_FALSE(Manager().RaycastClosestShape(ray, INFINITY, hit, -1));
    (void)solid;
}

TEST_F(ColliderTest, AStaticActorsGroupFollowsTheCollisionMessagesOfItsScripts)
{
    GameObject& gameObject = MakeGameObject("Wall");
    BoxCollider& box = Add<BoxCollider>(gameObject);
    MessageInterest& script = Add<MessageInterest>(gameObject);
    // Held across the mask changes below: the group has to change on this same actor. If a mask
    // change remade the static actor, the reference would dangle.
    physkit::Actor& actor = box.GetShapeIfExists()->GetActor();
    EXPECT_EQ(0, actor.GetGroup());
    // The expected groups are 0 with no collision messages wanted, 1 for enter and exit, and 2
    // once stay is wanted as well.
    script.SetMask(kHasCollisionEnterExit);
    EXPECT_EQ(1, actor.GetGroup());
    script.SetMask(kHasCollisionEnterExit | kHasCollisionStay);
    EXPECT_EQ(2, actor.GetGroup());

    // The same mapping holds for a body's own actor, here one without any collider.
    Rigidbody& body = Add<Rigidbody>(MakeGameObject("Body"));
    Add<MessageInterest>(*body.GetGameObject()).SetMask(kHasCollisionEnterExit);
    EXPECT_EQ(1, body.GetActor()->GetGroup());
}

// Not registered: attached by hand, as nothing in the engine makes one.
TEST_F(ColliderTest, ARaycastColliderIsAThinSweptCapsuleThatWeighsNothing)
{
    GameObject& gameObject = MakeGameObject("Probe");
    Rigidbody& body = Add<Rigidbody>(gameObject);
    const struct
    {
        bool trigger;
        float radius;
    } cases[] = {{false, 0.00001f}, {true, 0.05f}};
    for (const auto& testCase : cases)
    {
        // Each round leaves its child in place, so in the second round the body carries both
        // probes and the mass checks cover the two together. The offset of 3 along x is what would
        // show in the centre of mass if either weighed anything.
        GameObject& child = MakeAt("Ray", Vector3f(3.0f, 0.0f, 0.0f), gameObject.QueryComponent<Transform>());
        RaycastCollider* ray = ProduceUnlisted<RaycastCollider>();
        ray->Reset();
        // The trigger flag is set before the collider is attached, and the length after it. The
        // radius therefore comes from the flag the shape is made with, while the height of 2 has
        // to reach a shape that already exists.
        ray->SetIsTrigger(testCase.trigger);
        child.AddComponentInternal(ray);
        ray->SetLength(2.0f);
        ASSERT_EQ(&body, BodyOfShape(*ray));
        EXPECT_FLOAT_EQ(testCase.radius, ray->GetShapeIfExists()->GetRadius());
        EXPECT_FLOAT_EQ(2.0f, ray->GetShapeIfExists()->GetHeight());
        physkit::BodyDesc desc;
        body.GetActor()->SaveBodyToDesc(desc);
        EXPECT_FLOAT_EQ(0.0f, desc.massLocalPose.position.x) << "the probe moves no centre of mass";
        EXPECT_FLOAT_EQ(1.0f, desc.massSpaceInertia.y);
    }
}

TEST_F(ColliderTest, ALayerChangeMovesTheShapeToThatGroup)
{
    GameObject& gameObject = MakeGameObject("Wall");
    BoxCollider& box = Add<BoxCollider>(gameObject);
    // Changed after the collider was added, so the new layer has to reach a live shape rather than
    // be read when the shape is made.
    gameObject.SetLayer(9);
    EXPECT_EQ(9, box.GetShapeIfExists()->GetGroup());
}

// The kit's dimensions from size and world scale.
TEST_F(ColliderTest, PrimitivesSizeTheirShapesFromTheWorldScale)
{
    struct BoxCase
    {
        Vector3f size, scale, halfExtents;
    };
    // Half extents are the magnitude of size times scale, halved. In the first row (2, 4, 6) times
    // (-1, 0.5, 2) is (-2, 2, 12), which gives (1, 1, 6): a mirrored axis must not hand the kit a
    // negative extent.
    const BoxCase boxes[] = {
        {{2, 4, 6}, {-1, 0.5f, 2}, {1, 1, 6}},
        {{1, 1, 1}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}},
    };
    for (const BoxCase& testCase : boxes)
    {
        GameObject& gameObject = MakeGameObject("Box");
        gameObject.QueryComponent<Transform>()->SetLocalScale(testCase.scale);
        BoxCollider& box = Add<BoxCollider>(gameObject);
        box.SetSize(testCase.size);
        EXPECT_EQ(testCase.halfExtents, box.GetShapeIfExists()->GetDimensions());
    }

    struct CapsuleCase
    {
        float radius, height;
        Vector3f scale;
        int direction;
        float kitRadius, kitHeight;
    };
    // The kit's height is only the straight part between the caps: the scaled height less two
    // scaled radii, held at 0.00001 or more. The second row gives 3 - 2 * 0.5 = 2. The third gives
    // 1 - 2 * 1.5 = -2 and the last 2 * 0 - 2 * 0.5 = -1, so both end on the floor.
    const CapsuleCase capsules[] = {
        {0.5f, 1.0f, {1, 1, 1}, 1, 0.5f, 0.00001f}, // the caps meet
        {0.5f, 3.0f, {1, 1, 1}, 1, 0.5f, 2.0f},
        {0.5f, 1.0f, {3, 1, 1}, 0, 1.5f, 0.00001f}, // the Y scale sizes the height whatever the axis
        {0.5f, 2.0f, {1, 0, 1}, 1, 0.5f, 0.00001f}, // scale zero never reaches the kit
    };
    for (const CapsuleCase& testCase : capsules)
    {
        GameObject& gameObject = MakeGameObject("Capsule");
        gameObject.QueryComponent<Transform>()->SetLocalScale(testCase.scale);
        CapsuleCollider& capsule = Add<CapsuleCollider>(gameObject);
        capsule.SetDirection(testCase.direction);
        capsule.SetRadius(testCase.radius);
        capsule.SetHeight(testCase.height);
        EXPECT_FLOAT_EQ(testCase.kitRadius, capsule.GetShapeIfExists()->GetRadius()) << testCase.height;
        EXPECT_FLOAT_EQ(testCase.kitHeight, capsule.GetShapeIfExists()->GetHeight()) << testCase.height;
    }

    GameObject& flat = MakeGameObject("Flat sphere");
    flat.QueryComponent<Transform>()->SetLocalScale(Vector3f(0.0f, 0.0f, 0.0f));
    // A scale of zero would make a radius of zero; the same floor of 0.00001 applies to spheres.
    EXPECT_FLOAT_EQ(0.00001f, Add<SphereCollider>(flat).GetShapeIfExists()->GetRadius());
}

TEST_F(ColliderTest, ACapsuleDirectionTurnsItsStaticActor)
{
    GameObject& gameObject = MakeGameObject("Capsule");
    CapsuleCollider& capsule = Add<CapsuleCollider>(gameObject);
    capsule.SetHeight(4.0f);
    // A direction out of range, such as 7, acts as the Y axis. It comes right after the Z case, so
    // a setter that merely ignored the bad value would leave the capsule along Z and fail.
    const struct
    {
        int direction;
        Vector3f axis;
    } cases[] = {{0, {1, 0, 0}}, {1, {0, 1, 0}}, {2, {0, 0, 1}}, {7, {0, 1, 0}}};
    for (const auto& testCase : cases)
    {
        capsule.SetDirection(testCase.direction);
        Quaternionf rotation = capsule.GetShapeIfExists()->GetGlobalPose().rotation;
        // The kit's capsule runs along its own Y axis, so turning Y by the actor's rotation gives
        // the direction it really points in. Either sign will do, as a capsule is the same from
        // both ends, hence the absolute value below.
        Vector3f axis = RotateVectorByQuat(rotation, Vector3f(0.0f, 1.0f, 0.0f));
        EXPECT_NEAR(1.0f, std::fabs(Dot(axis, testCase.axis)), 1e-5f) << testCase.direction;
        AABB bounds = capsule.GetBounds();
        // The dot product with a unit axis picks out the extent along it. A height of 4, caps
        // included, gives 2 on whichever axis the capsule lies.
        EXPECT_NEAR(2.0f, Dot(bounds.GetExtent(), testCase.axis), 1e-4f) << testCase.direction;
    }
}

TEST_F(ColliderTest, SmartResetSizesFromTheLocalBoundsHook)
{
    // Must be installed before the colliders are added, since they take their sizes at that
    // moment. The box it reports has its centre at (0, 1, 0) and extents of (1, 2, 0.5).
    SetLocalBoundsFunction([](GameObject&, AABB& bounds) {
        bounds = AABB(Vector3f(0.0f, 1.0f, 0.0f), Vector3f(1.0f, 2.0f, 0.5f));
        return true;
    });
    SphereCollider& sphere = Add<SphereCollider>(MakeGameObject("Sphere"));
    BoxCollider& box = Add<BoxCollider>(MakeGameObject("Box"));
    CapsuleCollider& capsule = Add<CapsuleCollider>(MakeGameObject("Capsule"));
    // The hook is global, so it is cleared before the checks: a failure cannot leave it behind for
    // other tests, and the last sphere below gets the plain default radius.
    SetLocalBoundsFunction(nullptr);
    // The sphere takes the largest extent, 2, as its radius. The box takes twice each extent. The
    // capsule takes the larger of the x and z extents, 1, as its radius and twice the y extent, 4,
    // as its height.
    EXPECT_FLOAT_EQ(2.0f, sphere.GetRadius());
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), sphere.GetCenter());
    EXPECT_EQ(Vector3f(2.0f, 4.0f, 1.0f), box.GetSize());
    EXPECT_FLOAT_EQ(1.0f, capsule.GetRadius());
    EXPECT_FLOAT_EQ(4.0f, capsule.GetHeight());

    SphereCollider& plain = Add<SphereCollider>(MakeGameObject("Without bounds"));
    EXPECT_FLOAT_EQ(0.5f, plain.GetRadius());
}

TEST_F(ColliderTest, NonFiniteSizesAreIllegalNegativeOnesActAsTheirMagnitude)
{
    const Vector3f sizes[] = {{1.0f, std::nanf(""), 1.0f}, {1.0f, 1.0f, INFINITY}};
    for (const Vector3f& size : sizes)
    {
        GameObject& gameObject = MakeGameObject("Box");
        BoxCollider& box = Add<BoxCollider>(gameObject);
        // Disabled while the bad size goes in, so that the shape is first attempted with it on
        // enabling, inside the lifetime of the log capture. The capture is made anew each round,
        // so each size has to raise the message itself.
        box.SetEnabled(false);
        box.SetSize(size);
        LogCapture log;
        box.SetEnabled(true);
        EXPECT_TRUE(log.Contains("This collider has some illegal parameters")) << size.y << " " << size.z;
        EXPECT_EQ(nullptr, box.GetShapeIfExists());
    }
    // A refused box must not leave an empty static actor behind either.
    EXPECT_EQ(0, GetPhysicsScene()->GetActorCount());

    BoxCollider& negative = Add<BoxCollider>(MakeGameObject("Negative"));
    negative.SetSize(Vector3f(-2.0f, 1.0f, 1.0f));
    EXPECT_EQ(Vector3f(1.0f, 0.5f, 0.5f), negative.GetShapeIfExists()->GetDimensions());
    SphereCollider& sphere = Add<SphereCollider>(MakeGameObject("Negative sphere"));
    sphere.SetRadius(-3.0f);
    EXPECT_FLOAT_EQ(3.0f, sphere.GetShapeIfExists()->GetRadius());
}


// ---- Finding the body above -----------------------------------------------------------------------------

// A chain of game objects, each with a box, and bodies at chosen levels: each
// box must end on the nearest active body at or above it, whatever the order
// the boxes and bodies woke in.
class ColliderChainTest : public ColliderTest
{
protected:
    static constexpr int kDepth = 6;

    // Appends to m_Links, so a test that builds a second chain has to clear the list first. MakeAt
    // takes world positions, so all the links sit at the same point; only the hierarchy matters
    // here.
    void MakeChain()
    {
        Transform* father = nullptr;
        for (int level = 0; level < kDepth; ++level)
        {
            GameObject& link = MakeAt("Link", Vector3f(0.0f, 1.0f, 0.0f), father);
            m_Links.push_back(&link);
            father = link.QueryComponent<Transform>();
        }
    }
    void AddBoxes(bool topDown)
    {
        m_Boxes.assign(kDepth, nullptr);
        for (int step = 0; step < kDepth; ++step)
        {
            // From the leaf, step 0 is level 5 and step 5 is level 0. Boxes are stored by level
            // and not by the order they were added in, so the checks read the same for both
            // orders.
            int level = topDown ? step : kDepth - 1 - step;
            m_Boxes[level] = &Add<BoxCollider>(*m_Links[level]);
        }
    }
    Rigidbody* BodyAt(int level) const { return m_Links[level]->QueryComponent<Rigidbody>(); }
    // The nearest body at or above the level on an active game object.
    Rigidbody* ExpectedBody(int level) const
    {
        // Works from the game objects alone, independently of what the colliders found. With
        // bodies at 0 and 3, level 5 gives the body at 3 and level 2 the one at 0; with link 3
        // inactive, level 5 gives the body at 0. It follows m_Links and not the transforms, so it
        // holds only while the chain keeps its original parents.
        for (; level >= 0; --level)
            if (BodyAt(level) != nullptr && m_Links[level]->IsActive())
                return BodyAt(level);
        return nullptr;
    }
    void ExpectEveryBoxOnItsBody(const char* context) const
    {
        for (int level = 0; level < kDepth; ++level)
        {
            if (!m_Links[level]->IsActive())
                continue;
            // A fatal failure returns from this helper only; the calling test carries on.
            ASSERT_NE(nullptr, m_Boxes[level]->GetShapeIfExists()) << context << ", level " << level;
            EXPECT_EQ(ExpectedBody(level), BodyOfShape(*m_Boxes[level])) << context << ", level " << level;
        }
    }

    std::vector<GameObject*> m_Links;
    std::vector<BoxCollider*> m_Boxes;
};

TEST_F(ColliderChainTest, EachBoxFindsTheNearestBodyAboveInEveryWakingOrder)
{
    // When bodies come first, each box has to find its body as it wakes. When they come last, each
    // body has to take over boxes that already have an actor. With levels {0, 3} woken after, the
    // body at 3 must take boxes 3 to 5 away from the body at 0.
    struct Case
    {
        const char* name;
        std::vector<int> bodyLevels;
        bool bodiesFirst;
        bool boxesTopDown;
    };
    const Case cases[] = {
        {"no body, boxes from the top", {}, true, true},
        {"no body, boxes from the leaf", {}, true, false},
        {"body at the top woken before, boxes from the leaf", {0}, true, false},
        {"body at the top woken after", {0}, false, true},
        {"body below the middle woken before, boxes from the top", {3}, true, true},
        {"body below the middle woken after, boxes from the leaf", {3}, false, false},
        {"bodies at the top and the middle woken before, from the leaf", {0, 3}, true, false},
        {"bodies at the top and the middle woken after, from the top", {0, 3}, false, true},
        {"body on the leaf only woken after", {kDepth - 1}, false, false},
    };
    for (const Case& c : cases)
    {
        m_Links.clear();
        MakeChain();
        if (c.bodiesFirst)
            for (int level : c.bodyLevels)
                Add<Rigidbody>(*m_Links[level]);
        AddBoxes(c.boxesTopDown);
        if (!c.bodiesFirst)
            for (int level : c.bodyLevels)
                Add<Rigidbody>(*m_Links[level]);
        ExpectEveryBoxOnItsBody(c.name);
        DestroyObjectHighLevel(m_Links[0]);
    }
}

TEST_F(ColliderChainTest, BodiesLeavingAndReturningAndParentChangesReattachTheBoxesBelow)
{
    MakeChain();
    Rigidbody& top = Add<Rigidbody>(*m_Links[0]);
    Rigidbody& middle = Add<Rigidbody>(*m_Links[3]);
    AddBoxes(false);
    ExpectEveryBoxOnItsBody("as made");

    // Deactivation here touches only this game object: the links below stay active, so box 5 must
    // pass over the sleeping body and end on the top one.
    m_Links[3]->Deactivate(kNormalDeactivate);
    ExpectEveryBoxOnItsBody("the middle body's game object deactivated");
    EXPECT_EQ(&top, BodyOfShape(*m_Boxes[5]));
    m_Links[3]->Activate();
    ExpectEveryBoxOnItsBody("and activated again");
    EXPECT_EQ(&middle, BodyOfShape(*m_Boxes[5]));

    // Only the component goes. Link 3 and its box stay, and boxes 3 to 5 fall back to the top
    // body.
    DestroyObjectHighLevel(&middle);
    ExpectEveryBoxOnItsBody("the middle body destroyed");
    EXPECT_EQ(&top, BodyOfShape(*m_Boxes[5]));

    // The lower half moves out from under the body, then back.
    GameObject& elsewhere = MakeAt("Elsewhere", Vector3f(20.0f, 0.0f, 0.0f));
    Rigidbody& other = Add<Rigidbody>(elsewhere);
    m_Links[3]->QueryComponent<Transform>()->SetParent(elsewhere.QueryComponent<Transform>());
    // Checked directly, because ExpectedBody walks m_Links and would still name the top body for
    // these moved levels.
    for (int level = 3; level < kDepth; ++level)
        EXPECT_EQ(&other, BodyOfShape(*m_Boxes[level])) << "level " << level;
    m_Links[3]->QueryComponent<Transform>()->SetParent(m_Links[2]->QueryComponent<Transform>());
    ExpectEveryBoxOnItsBody("moved back");
}

// Bodies woken by activation take the live boxes below them, in either
// order; a disabled box, or one on an inactive game object, stays shapeless.
TEST_F(ColliderChainTest, ActivatedBodiesTakeOnlyTheLiveBoxesBelowThem)
{
    for (bool topDown : {true, false})
    {
        const char* order = topDown ? "activated from the top" : "activated from the leaf";
        m_Links.clear();
        MakeChain();
        Rigidbody& top = Add<Rigidbody>(*m_Links[0]);
        Rigidbody& middle = Add<Rigidbody>(*m_Links[3]);
        AddBoxes(true);
        m_Boxes[4]->SetEnabled(false);
        // Everything goes inactive from the leaf up, so the bodies and boxes that follow wake
        // through activation and not through being added.
        for (int level = kDepth - 1; level >= 0; --level)
            m_Links[level]->Deactivate(kNormalDeactivate);
        // Runs over levels 0 to 4 only, or 4 to 0 from the leaf, leaving level 5 inactive. From
        // the leaf the body at 3 wakes before the one at 0, which then must not take box 3 from
        // it.
        for (int step = 0; step < kDepth - 1; ++step)
            m_Links[topDown ? step : kDepth - 2 - step]->Activate();

        for (int level = 0; level < 3; ++level)
            EXPECT_EQ(&top, BodyOfShape(*m_Boxes[level])) << order << ", level " << level;
        EXPECT_EQ(&middle, BodyOfShape(*m_Boxes[3])) << order;
        EXPECT_EQ(nullptr, m_Boxes[4]->GetShapeIfExists()) << order << ": disabled";
        EXPECT_EQ(nullptr, m_Boxes[5]->GetShapeIfExists()) << order << ": inactive";
        // Waking last, this box has to look past link 4, whose own box is disabled, to the body at
        // 3.
        m_Links[5]->Activate();
        EXPECT_EQ(&middle, BodyOfShape(*m_Boxes[5])) << order << ": the last one woken";
        DestroyObjectHighLevel(m_Links[0]);
    }
}

// What a walk found for the fathers it passed must not outlive a move of
// them, a body leaving, or the collider that walked going.
TEST_F(ColliderChainTest, WhatAWalkFoundGoesWithAMoveABodyLeavingOrItsColliderGoing)
{
    MakeChain();
    Rigidbody& top = Add<Rigidbody>(*m_Links[0]);
    AddBoxes(true);
    // Levels 2 to 4 lose their shapes but keep their collider components, so a walk from the leaf
    // passes through them.
    for (int level = 2; level < kDepth - 1; ++level)
        m_Boxes[level]->SetEnabled(false);
    m_Boxes[kDepth - 1]->ReCreate(); // walks through the disabled boxes
    EXPECT_EQ(&top, BodyOfShape(*m_Boxes[kDepth - 1]));
    m_Boxes[kDepth - 1]->SetEnabled(false);

    // Only shapeless boxes hear the move.
    GameObject& elsewhere = MakeAt("Elsewhere", Vector3f(20.0f, 0.0f, 0.0f));
    Rigidbody& other = Add<Rigidbody>(elsewhere);
    // Links 2 to 5 now hang under the other body with no live shape among them. An answer kept
    // from the earlier walk would still name the top body, and the late box below would join the
    // wrong one.
    m_Links[2]->QueryComponent<Transform>()->SetParent(elsewhere.QueryComponent<Transform>());
    Transform& deepest = *m_Links[kDepth - 1]->QueryComponent<Transform>();
    GameObject& late = MakeAt("Late", Vector3f(0.0f, 1.0f, 0.0f), &deepest);
    EXPECT_EQ(&other, BodyOfShape(Add<BoxCollider>(late))) << "found through the moved disabled boxes";

    // The moved links no longer have the top body above them, so once this one sleeps there is
    // none left to find and the new box must go on a static actor.
    elsewhere.Deactivate(kNormalDeactivate);
    GameObject& later = MakeAt("Later", Vector3f(0.0f, 1.0f, 0.0f), &deepest);
    EXPECT_EQ(nullptr, BodyOfShape(Add<BoxCollider>(later))) << "a deactivated body takes no new box";

    // Bare fathers: the only collider below them goes, then they move
    // under a body, hearing nothing.
    GameObject& bare = MakeAt("Bare", Vector3f(40.0f, 0.0f, 0.0f));
    GameObject& bareChild = MakeAt("BareChild", Vector3f(40.0f, 1.0f, 0.0f), bare.QueryComponent<Transform>());
    GameObject& leaf = MakeAt("Leaf", Vector3f(40.0f, 2.0f, 0.0f), bareChild.QueryComponent<Transform>());
    // This walk passes two fathers that have no collider of their own and finds no body. That
    // empty answer is the one that must not survive the move below.
    EXPECT_EQ(nullptr, BodyOfShape(Add<BoxCollider>(leaf)));
    DestroyObjectHighLevel(&leaf);
    bare.QueryComponent<Transform>()->SetParent(m_Links[0]->QueryComponent<Transform>());
    GameObject& last = MakeAt("Last", Vector3f(40.0f, 2.0f, 0.0f), bareChild.QueryComponent<Transform>());
    EXPECT_EQ(&top, BodyOfShape(Add<BoxCollider>(last))) << "found through the moved bare fathers";
}

} // namespace
