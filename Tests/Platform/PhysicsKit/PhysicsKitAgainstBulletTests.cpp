// The kit against raw Bullet given the kit's settings: bodies dropped onto a
// floor, alone and stacked, some with their shape off the actor's origin (a
// collider's centre), come to rest where raw Bullet's do, body by body.

#include "Tests/Platform/PhysicsKit/KitAgainstBullet.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using kitvsbullet::BodySpec;

std::vector<BodySpec> RestingScene()
{
    std::vector<BodySpec> specs = {kitvsbullet::StaticBox(Vector3f(20.0f, 0.5f, 20.0f), Vector3f(0.0f, -0.5f, 0.0f))};
    for (int i = 0; i < 16; ++i)
    {
        BodySpec body;
        body.sphere = i % 2 == 0;
        body.radius = 0.3f + 0.05f * float(i % 3);
        body.halfExtents = Vector3f(0.4f, 0.25f + 0.05f * float(i % 4), 0.3f);
        body.position = Vector3f(float(i % 4) * 2.5f - 4.0f, 1.0f + 0.4f * float(i % 5), float(i / 4) * 2.5f - 4.0f);
        body.mass = 1.0f + 0.5f * float(i % 3);
        if (i % 3 == 1)
            body.shapeOffset = Vector3f(0.0f, 0.3f, 0.2f);
        specs.push_back(body);
    }
    // A stack of three boxes set down just apart, the middle one off its
    // origin (boxes dropped onto boxes slide by chance, here or there).
    for (int level = 0; level < 3; ++level)
    {
        BodySpec box;
        box.sphere = false;
        box.halfExtents = Vector3f(0.5f, 0.3f, 0.5f);
        box.position = Vector3f(8.0f, 0.31f + 0.61f * float(level), 8.0f);
        if (level == 1)
        {
            box.shapeOffset = Vector3f(0.0f, -0.5f, 0.0f);
            box.position.y += 0.5f;
        }
        specs.push_back(box);
    }
    return specs;
}

TEST(PhysicsKitAgainstBulletTest, EveryBodyComesToRestWhereRawBulletsDoes)
{
    const std::vector<BodySpec> specs = RestingScene();
    kitvsbullet::KitScene kit;
    kitvsbullet::RawBulletScene raw;
    std::vector<physkit::Actor*> actors;
    std::vector<btRigidBody*> bodies;
    for (const BodySpec& spec : specs)
    {
        actors.push_back(kit.Add(spec));
        bodies.push_back(&raw.Add(spec));
        ASSERT_NE(nullptr, actors.back());
    }
    for (int step = 0; step < 300; ++step)
    {
        kit.Step();
        raw.Step();
    }
    // The kit's broadphase finds pairs in another order than Bullet's own
    // (statics stay in its fixed set, new objects join its trees in a
    // scattered order): the solver meets the contacts in another order. The
    // single bodies come to rest within a millimetre or two of raw Bullet's.
    // Where the stacked boxes rest hangs on that order: raw Bullet's own,
    // given the same bodies in other orders, lands up to 1.5 mm apart, and
    // the kit's, a few millimetres from it.
    const float kNear = 2.5e-3f;
    const float kStackNear = 5e-3f;
    const size_t firstStacked = specs.size() - 3;
    for (size_t i = 1; i < specs.size(); ++i)
    {
        EXPECT_TRUE(actors[i]->IsSleeping()) << "body " << i;
        const physkit::Pose pose = actors[i]->GetGlobalPose();
        const Vector3f kitShape = pose.position + RotateVectorByQuat(pose.rotation, specs[i].shapeOffset);
        const btVector3& rawShape = bodies[i]->getWorldTransform().getOrigin();
        const float near = i >= firstStacked ? kStackNear : kNear;
        EXPECT_NEAR(rawShape.x(), kitShape.x, near) << "body " << i;
        EXPECT_NEAR(rawShape.y(), kitShape.y, near) << "body " << i;
        EXPECT_NEAR(rawShape.z(), kitShape.z, near) << "body " << i;
    }
}

} // namespace
