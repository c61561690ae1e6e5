// The physics settings asset and a physic material as the data tool writes
// them from text, read back through the persistent manager. No kit runs in
// this program: the settings the SDK would hold pass through the manager.

#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

#include <string>

void BindDataToolTestDoubles()
{
}

namespace
{

// 20 rows: row 2 without bit 5, the rest all set.
std::string TwentyRowMatrix()
{
    // Row 2 comes out as 4294967263 (0xFFFFFFDF) and the other rows as 4294967295. The operands
    // are unsigned, so std::to_string prints no row as -1.
    std::string rows;
    for (int row = 0; row < 20; ++row)
        rows += (row == 0 ? "" : ", ") + std::to_string(row == 2 ? 0xFFFFFFFFu & ~(1u << 5) : 0xFFFFFFFFu);
    return "[" + rows + "]";
}

TEST_F(DataToolTest, PhysicsSettingsWrittenByTheToolReadBack)
{
    // The settings name their default material by the other object's name, "Ice". Some input is
    // wrong or absent on purpose: 250 solver iterations, a matrix of 20 rows, and no sleep angular
    // velocity or static friction.
    std::string source = R"({ "output": "physics.asset", "objects": [
        { "name": "Ice", "class": "PhysicMaterial", "id": 2,
          "fields": { "m_Name": "Ice", "dynamicFriction": 0.05, "bounciness": 1.5, "bounceCombine": 3 } },
        { "name": "Physics", "class": "PhysicsManager", "id": 1,
          "fields": { "m_Gravity": { "x": 0, "y": -20, "z": 0 }, "m_DefaultMaterial": "Ice",
                      "m_BounceThreshold": 3, "m_SleepVelocity": 0.25, "m_MaxAngularVelocity": 9,
                      "m_SolverIterationCount": 250, "m_RaycastsHitTriggers": false,
                      "m_LayerCollisionMatrix": )" +
                         TwentyRowMatrix() + R"( } } ] })";
    // The capture has to exist before Build, since the row warning is expected by the time Build
    // returns.
    LogCapture log;
    ASSERT_TRUE(Build({{"physics.json", source}})) << ::testing::PrintToString(m_Errors);
    EXPECT_TRUE(log.Contains("The layer collision matrix has 20 rows instead of 32"));

    PhysicsManager* physics = LoadAs<PhysicsManager>("physics.asset", 1);
    ASSERT_NE(nullptr, physics);
    EXPECT_EQ(Vector3f(0.0f, -20.0f, 0.0f), physics->GetGravity());
    EXPECT_FLOAT_EQ(3.0f, physics->GetBounceThreshold());
    EXPECT_FLOAT_EQ(0.25f, physics->GetSleepVelocity());
    EXPECT_FLOAT_EQ(0.14f, physics->GetSleepAngularVelocity()) << "left out: the default";
    EXPECT_FLOAT_EQ(9.0f, physics->GetMaxAngularVelocity());
    // The 250 in the source is above the upper bound and reads back as 100.
    EXPECT_EQ(100, physics->GetSolverIterationCount());
    EXPECT_FALSE(physics->GetRaycastsHitTriggers());
    ASSERT_EQ(32u, physics->GetLayerCollisionMatrix().size()) << "missing rows are added, all bits set";
    // Row 2 is one of the 20 written rows, so its cleared bit must survive the padding. Row 25 is
    // one of the twelve added rows, 20 to 31.
    EXPECT_FALSE(physics->GetLayerCollision(2, 5));
    EXPECT_TRUE(physics->GetLayerCollision(25, 31));

    PhysicMaterial* ice = LoadAs<PhysicMaterial>("physics.asset", 2);
    ASSERT_NE(nullptr, ice);
    EXPECT_FLOAT_EQ(0.05f, ice->GetDynamicFriction());
    // The source gives Ice no static friction, so 0.4 is the default, untouched by the dynamic
    // friction of 0.05 beside it.
    EXPECT_FLOAT_EQ(0.4f, ice->GetStaticFriction());
    EXPECT_FLOAT_EQ(1.5f, ice->GetBounciness()) << "the field keeps the value; only the kit gets it clamped";
    EXPECT_EQ(3, ice->GetBounceCombine());
}

TEST_F(DataToolTest, ASolverIterationCountBelowOneBecomesOne)
{
    const char* source = R"({ "output": "physics.asset", "objects": [
        { "name": "Physics", "class": "PhysicsManager", "fields": { "m_SolverIterationCount": 0 } } ] })";
    ASSERT_TRUE(Build({{"physics.json", source}})) << ::testing::PrintToString(m_Errors);
    // The source gives this object no "id", yet it is found under 1.
    PhysicsManager* physics = LoadAs<PhysicsManager>("physics.asset", 1);
    ASSERT_NE(nullptr, physics);
    EXPECT_EQ(1, physics->GetSolverIterationCount());
}

} // namespace
