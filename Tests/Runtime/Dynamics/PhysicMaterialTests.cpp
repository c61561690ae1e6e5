// Physic materials over the real kit: their kit descriptors, the default
// material, and how two materials combine in a real bounce.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"

namespace
{

class PhysicMaterialTest : public PhysicsTest
{
protected:
    void TearDown() override
    {
        m_Made.DestroySurvivors();
        PhysicsTest::TearDown();
    }
    PhysicMaterial& MakeMaterial(float bounciness = 0.0f, int bounceCombine = 0)
    {
        PhysicMaterial& material = *m_Made.Produce<PhysicMaterial>();
        material.Reset();
        material.SetBounciness(bounciness);
        material.SetBounceCombine(bounceCombine);
        material.AwakeFromLoad(kAwakeFromCreate);
        return material;
    }
    physkit::MaterialDesc KitDesc(const PhysicMaterial& material)
    {
        physkit::MaterialDesc desc;
        material.GetKitMaterial()->SaveToDesc(desc);
        return desc;
    }

    MadeObjects m_Made;
};

TEST_F(PhysicMaterialTest, ANewMaterialIsPlainAndClampsItsBounceForTheKit)
{
    PhysicMaterial& material = MakeMaterial();
    physkit::MaterialDesc desc = KitDesc(material);
    EXPECT_FLOAT_EQ(0.4f, desc.dynamicFriction);
    EXPECT_FLOAT_EQ(0.4f, desc.staticFriction);
    EXPECT_FLOAT_EQ(0.0f, desc.restitution);
    EXPECT_EQ(0, desc.frictionCombineMode);
    EXPECT_EQ(0, desc.restitutionCombineMode);
    EXPECT_EQ(0u, desc.flags & physkit::kMaterialAnisotropic);

    material.SetBounciness(1.5f);
    EXPECT_FLOAT_EQ(1.0f, KitDesc(material).restitution);
    EXPECT_FLOAT_EQ(1.5f, material.GetBounciness());
}

TEST_F(PhysicMaterialTest, ADirectionShorterThanATenthIsIsotropic)
{
    PhysicMaterial& material = MakeMaterial();
    material.SetFrictionDirection2(Vector3f(0.0f, 0.05f, 0.0f));
    EXPECT_EQ(0u, KitDesc(material).flags & physkit::kMaterialAnisotropic);
    material.SetFrictionDirection2(Vector3f(0.0f, 2.0f, 0.0f));
    EXPECT_NE(0u, KitDesc(material).flags & physkit::kMaterialAnisotropic);
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), KitDesc(material).dirOfAnisotropy);
}

TEST_F(PhysicMaterialTest, TheDefaultMaterialIsCopiedIntoTheKitsMaterialZero)
{
    physkit::Material& kitDefault = *GetPhysicsScene()->GetMaterialFromIndex(0);
    EXPECT_FLOAT_EQ(0.6f, kitDefault.GetDynamicFriction()) << "without a default material";
    PhysicMaterial& bouncy = MakeMaterial(0.7f);
    Manager().SetDefaultMaterial(&bouncy);
    EXPECT_FLOAT_EQ(0.7f, kitDefault.GetRestitution());
    bouncy.SetBounciness(0.3f);
    EXPECT_FLOAT_EQ(0.3f, kitDefault.GetRestitution()) << "editing the default edits material 0";
    Manager().SetDefaultMaterial(nullptr);
}

// A ball of 0.4 bounciness dropped on a floor of 0.8: the rebound speed over
// the impact speed is the combined bounciness. The higher combine mode wins.
// Bullet meets the contact a little before touching and closes that gap in
// the bounce step, which takes the same speed off every rebound of the same
// drop: the combined values show in the rebounds' differences from the
// average's.
TEST_F(PhysicMaterialTest, TwoMaterialsCombineByTheHigherModeInARealBounce)
{
    struct Case
    {
        int ballMode, floorMode;
        float combined;
    };
    const Case cases[] = {
        {0, 0, 0.6f},  // average
        {1, 0, 0.4f},  // minimum
        {2, 0, 0.32f}, // multiply
        {0, 3, 0.8f},  // maximum
        {2, 3, 0.8f},  // the higher mode decides
        {9, 0, 0.6f},  // an unknown mode averages
    };
    Manager().SetBounceThreshold(0.5f);
    float averageRebound = 0.0f;
    for (const Case& testCase : cases)
    {
        GameObject& floor = MakeAt("Floor", Vector3f(0.0f, -0.5f, 0.0f));
        BoxCollider& box = Add<BoxCollider>(floor);
        box.SetSize(Vector3f(10.0f, 1.0f, 10.0f));
        box.SetMaterial(&MakeMaterial(0.8f, testCase.floorMode));
        GameObject& ballObject = MakeAt("Ball", Vector3f(0.0f, 2.0f, 0.0f));
        Add<SphereCollider>(ballObject).SetMaterial(&MakeMaterial(0.4f, testCase.ballMode));
        Rigidbody& ball = Add<Rigidbody>(ballObject);
        ball.SetAngularDrag(0.0f);

        float impact = 0.0f;
        float rebound = 0.0f;
        for (int step = 0; step < 200 && rebound <= 0.0f; ++step)
        {
            float before = ball.GetVelocity().y;
            Step();
            if (ball.GetVelocity().y > 0.0f)
            {
                impact = -before;
                rebound = ball.GetVelocity().y;
            }
        }
        ASSERT_GT(impact, 4.0f);
        if (&testCase == &cases[0])
            averageRebound = rebound;
        EXPECT_GT(rebound / impact, testCase.combined - 0.2f) << testCase.ballMode << " on " << testCase.floorMode;
        EXPECT_NEAR(testCase.combined - cases[0].combined, (rebound - averageRebound) / impact, 0.02f)
            << testCase.ballMode << " on " << testCase.floorMode;
        DestroyObjectHighLevel(&floor);
        DestroyObjectHighLevel(&ballObject);
    }
}

} // namespace
