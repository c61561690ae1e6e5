// Character controllers over the real kit: the controller made from the
// settings (slope cosine, scaled capsule), following the Transform, the
// per-frame write-back, and moves that climb steps and walkable ramps but
// not steep ones, with hit records naming the collider touched.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{

class CharacterControllerTest : public PhysicsTest
{
protected:
    void TearDown() override
    {
        CharacterController::GetHitRecords().clear();
        m_Made.DestroySurvivors();
        PhysicsTest::TearDown();
    }
    CharacterController& MakeCharacter(const Vector3f& position)
    {
        GameObject& gameObject = MakeAt("Character", position);
        return Add<CharacterController>(gameObject);
    }
    BoxCollider& MakeBox(const char* name, const Vector3f& center, const Vector3f& size)
    {
        BoxCollider& box = Add<BoxCollider>(MakeAt(name, center));
        box.SetSize(size);
        return box;
    }
    // A ramp rising along +x from x = 1 at the given angle over a run of 3,
    // 4 wide in z around lane; its top at the height returned.
    float MakeRamp(float degrees, float lane, float run = 3.0f)
    {
        const float rise = run * std::tan(degrees * 3.1415927f / 180.0f);
        std::vector<Vector3f> vertices = {{1, 0, -2}, {1, 0, 2}, {1 + run, rise, 2}, {1 + run, rise, -2}};
        std::vector<UInt32> triangles = {0, 1, 2, 0, 2, 3};
        Mesh& mesh = *m_Made.Produce<Mesh>();
        mesh.SetVertices(vertices.data(), vertices.size());
        mesh.SetTriangles(triangles.data(), triangles.size(), 0, false);
        MeshCollider& ramp = Add<MeshCollider>(MakeAt("Ramp", Vector3f(0, 0, lane)));
        ramp.SetSharedMesh(mesh.GetInstanceID());
        return rise;
    }
    // A ramp up to a height of 2, then a level top.
    void MakeRampWithTop(float degrees, float lane, float topLength = 6.0f)
    {
        const float run = 2.0f / std::tan(degrees * 3.1415927f / 180.0f);
        const float top = MakeRamp(degrees, lane, run);
        MakeBox("Top", Vector3f(1 + run + 0.5f * topLength, top - 0.5f, lane), Vector3f(topLength, 1, 4));
    }
    // Stairs of the given rise and tread from x = 1 up to a height of about
    // 2, then a level top 12 long, 4 wide in z around lane.
    void MakeStairs(float rise, float tread, float lane)
    {
        const int steps = int(std::lround(2.0f / rise));
        for (int k = 1; k <= steps; ++k)
            MakeBox("Stair", Vector3f(1 + tread * (float(k) - 0.5f), 0.5f * rise * float(k), lane),
                    Vector3f(tread, rise * float(k), 4));
        const float top = rise * float(steps);
        MakeBox("Top", Vector3f(1 + tread * float(steps) + 6, 0.5f * top, lane), Vector3f(12, top, 4));
    }
    static Vector3f PositionOf(CharacterController& character)
    {
        physkit::ExtendedVec3 p = character.GetController()->GetPosition();
        return Vector3f(float(p.x), float(p.y), float(p.z));
    }
    // Walks in +x with a little gravity each move; the controller's centre after.
    Vector3f Walk(CharacterController& character, int moves)
    {
        for (int i = 0; i < moves; ++i)
            character.Move(Vector3f(0.05f, -0.05f, 0.0f));
        return PositionOf(character);
    }
    static float KitRadius(CharacterController& c) { return c.GetController()->GetActor()->GetShape(0)->GetRadius(); }
    static float KitHeight(CharacterController& c) { return c.GetController()->GetActor()->GetShape(0)->GetHeight(); }

    MadeObjects m_Made;
};

TEST_F(CharacterControllerTest, TheControllerTakesTheSettingsAndTheScaledCapsule)
{
    struct Case
    {
        float slopeDegrees;
        float kitSlope;
    };
    for (const Case& c : {Case{45.0f, 0.70710677f}, Case{120.0f, 0.0f}, Case{0.0f, 1.0f}})
    {
        CharacterController& character = MakeCharacter(Vector3f(0, 5, 0));
        character.SetSlopeLimit(c.slopeDegrees);
        character.Create(nullptr);
        ASSERT_NE(nullptr, character.GetController());
        EXPECT_NEAR(c.kitSlope, character.GetController()->GetSlopeLimit(), 1e-5f) << c.slopeDegrees;
    }
    CharacterController& character = MakeCharacter(Vector3f(0, 5, 0));
    EXPECT_EQ(&character, character.GetShapeIfExists()->GetUserData());
    // Added without bounds to fit: radius 0.5, height 2.
    EXPECT_NEAR(0.5f, KitRadius(character), 1e-5f);
    EXPECT_NEAR(1.0f, KitHeight(character), 1e-5f) << "2 - 2 x 0.5 between the caps";
    character.SetRadius(0.3f);
    EXPECT_NEAR(1.4f, KitHeight(character), 1e-5f);
    character.GetGameObject()->QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 2, 1));
    EXPECT_NEAR(0.6f, KitRadius(character), 1e-5f) << "the larger of the x and z scales";
    EXPECT_NEAR(4.0f - 1.2f, KitHeight(character), 1e-5f);
}

TEST_F(CharacterControllerTest, TheControllerFollowsTheTransformAndTheTransformTheController)
{
    CharacterController& character = MakeCharacter(Vector3f(0, 5, 0));
    character.SetCenter(Vector3f(0, 1, 0));
    Transform& transform = *character.GetGameObject()->QueryComponent<Transform>();
    transform.SetPosition(Vector3f(3, 4, 5));
    physkit::ExtendedVec3 p = character.GetController()->GetPosition();
    EXPECT_NEAR(5.0f, float(p.y), 1e-5f) << "the centre included";
    EXPECT_NEAR(3.0f, float(p.x), 1e-5f);
    transform.SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.0f));
    p = character.GetController()->GetPosition();
    EXPECT_NEAR(3.0f, float(p.x), 1e-5f) << "rotation does not reach the upright capsule";
    EXPECT_NEAR(5.0f, float(p.y), 1e-5f);
    transform.SetRotation(Quaternionf::identity());

    character.Move(Vector3f(1, 0, 0));
    EXPECT_NEAR(3.0f, transform.GetPosition().x, 1e-5f) << "the Transform waits for the write-back";
    Manager().AfterUpdate();
    EXPECT_NEAR(4.0f, transform.GetPosition().x, 1e-4f);
    EXPECT_NEAR(4.0f, transform.GetPosition().y, 1e-4f) << "the filtered position less the centre's offset";
    EXPECT_NEAR(4.0f, float(character.GetController()->GetPosition().x), 1e-4f);
}

TEST_F(CharacterControllerTest, AStepBelowTheStepOffsetIsClimbedAndHitsNameTheCollider)
{
    MakeBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20));
    BoxCollider& step = MakeBox("Step", Vector3f(3, 0.1f, 0), Vector3f(2, 0.2f, 4));
    CharacterController& character = MakeCharacter(Vector3f(0, 1.2f, 0));
    Add<MessageInterest>(*character.GetGameObject());
    Vector3f end = Walk(character, 60);
    EXPECT_GT(end.x, 2.5f);
    // Bottom 1 below the centre: on the step's top (0.2), within the skin width.
    EXPECT_GT(end.y, 1.2f);
    EXPECT_LT(end.y, 1.2f + 0.1f);
    bool touchedStep = false;
    for (const ControllerHitRecord& record : CharacterController::GetHitRecords())
        touchedStep = touchedStep || record.collider == &step;
    EXPECT_TRUE(touchedStep);

    // Without interest in the message no records are kept.
    CharacterController::GetHitRecords().clear();
    CharacterController& other = MakeCharacter(Vector3f(-5, 1.2f, 0));
    Walk(other, 5);
    EXPECT_TRUE(CharacterController::GetHitRecords().empty());
}

// Every step up to the step offset (0.3) is climbed whatever the skin: the
// capsule comes down on the step's edge, whose tilted contact is no slope,
// and with no skin it rises from the floor it rests on. A step above the
// offset is a wall, also one within the skin's width above it: the step is
// measured from the ground, not from the capsule resting a skin above it.
TEST_F(CharacterControllerTest, EveryStepUpToTheStepOffsetIsClimbedWhateverTheSkin)
{
    struct Case
    {
        float skin;
        float stepHeight;
        bool climbs;
    };
    const Case cases[] = {{0.08f, 0.1f, true},   {0.08f, 0.23f, true},  {0.08f, 0.26f, true}, {0.08f, 0.29f, true},
                          {0.08f, 0.32f, false}, {0.08f, 0.37f, false}, {0.08f, 0.8f, false}, {0.0f, 0.1f, true},
                          {0.0f, 0.2f, true},    {0.0f, 0.29f, true},   {0.0f, 0.32f, false}, {0.0f, 0.8f, false}};
    MakeBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 80));
    float lane = -34.0f;
    for (const Case& c : cases)
    {
        MakeBox("Step", Vector3f(3, c.stepHeight * 0.5f, lane), Vector3f(2, c.stepHeight, 4));
        CharacterController& character = MakeCharacter(Vector3f(0, 1.05f + c.skin, lane));
        character.SetSkinWidth(c.skin);
        character.Create(nullptr);
        Vector3f end = Walk(character, 60);
        if (c.climbs)
        {
            EXPECT_GT(end.x, 2.5f) << "skin " << c.skin << ", step " << c.stepHeight;
            // On the step's top, within the skin width.
            EXPECT_GT(end.y, 1.0f + c.stepHeight - 0.001f) << "skin " << c.skin << ", step " << c.stepHeight;
            EXPECT_LT(end.y, 1.0f + c.stepHeight + c.skin + 0.001f) << "skin " << c.skin << ", step " << c.stepHeight;
        }
        else
        {
            // Against the step's face (the round bottom may reach past its edge), on the floor.
            EXPECT_LT(end.x, 2.0f - 0.4f) << "skin " << c.skin << ", step " << c.stepHeight;
            EXPECT_LT(end.y, 1.0f + c.skin + 0.001f) << "skin " << c.skin << ", step " << c.stepHeight;
        }
        lane += 6.0f;
    }
}

// A staircase of 0.2 m steps, 0.3 m deep (the capsule stands on two at
// once, perched on an edge): climbed to the top whatever the skin.
TEST_F(CharacterControllerTest, AStaircaseIsClimbedWhateverTheSkin)
{
    MakeBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20));
    for (float skin : {0.0f, 0.08f})
    {
        const float lane = skin * 100.0f - 4.0f;
        for (int k = 1; k <= 10; ++k)
            MakeBox("Stair", Vector3f(2.0f + 0.3f * float(k), 0.1f * float(k), lane), Vector3f(0.3f, 0.2f * float(k), 4));
        CharacterController& character = MakeCharacter(Vector3f(0, 1.05f + skin, lane));
        character.SetSkinWidth(skin);
        character.Create(nullptr);
        // 5 m on: over the last stair (4.85 to 5.15), 2 m up.
        Vector3f end = Walk(character, 100);
        EXPECT_NEAR(5.0f, end.x, 0.01f) << "skin " << skin;
        EXPECT_GT(end.y, 3.0f - 0.001f) << "skin " << skin;
        EXPECT_LT(end.y, 3.0f + skin + 0.001f) << "skin " << skin;
    }
}

// The kit refuses a negative skin width: logged, and the component simply
// has no controller (nothing to write back, no move).
TEST_F(CharacterControllerTest, AControllerTheKitRefusesLeavesTheComponentWithout)
{
    CharacterController& character = MakeCharacter(Vector3f(0, 5, 0));
    character.SetSkinWidth(-1.0f);
    LogCapture log;
    character.Create(nullptr);
    EXPECT_EQ(nullptr, character.GetController());
    EXPECT_EQ(nullptr, character.GetShapeIfExists());
    EXPECT_TRUE(log.Contains("could not be created"));
    EXPECT_EQ(0u, character.Move(Vector3f(1, 0, 0)));
    Manager().AfterUpdate();
    EXPECT_NEAR(5.0f, character.GetGameObject()->QueryComponent<Transform>()->GetPosition().y, 1e-6f);
}

TEST_F(CharacterControllerTest, AWalkableRampIsClimbedAndASteeperOneIsNot)
{
    struct Case
    {
        float degrees;
        bool climbs;
    };
    MakeBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 40));
    float lane = -10.0f;
    for (const Case& c : {Case{30.0f, true}, Case{60.0f, false}})
    {
        MakeRamp(c.degrees, lane);
        CharacterController& character = MakeCharacter(Vector3f(0, 1.1f, lane));
        Vector3f end = Walk(character, 80);
        if (c.climbs)
            EXPECT_GT(end.y, 2.0f) << c.degrees;
        else
            EXPECT_LT(end.y, 1.1f + 0.05f) << c.degrees;
        lane += 20.0f;
    }
}

// Walkable ramps (20 to 40 degrees under the limit of 45) are walked up to
// their level top by moves of 0.1 to 0.5 m, whatever a move rises: the
// slope's own rise under a move is no step. The heights on the way and at
// the end are those the controller reached before steps were measured from
// the ground (a move rising near the step offset then stuck for good).
TEST_F(CharacterControllerTest, WalkableRampsAreWalkedUpByMovesOfEveryLength)
{
    struct Case
    {
        float degrees;
        float move;
        Vector3f half;
        Vector3f end;
    };
    const Case cases[] = {
        {20.0f, 0.1f, {2.0000f, 1.4761f, 0}, {9.0000f, 3.0300f, 0}},
        {20.0f, 0.3f, {2.1000f, 1.5125f, 0}, {9.0000f, 3.0800f, 0}},
        {20.0f, 0.5f, {2.0000f, 1.4761f, 0}, {9.0000f, 3.0300f, 0}},
        {30.0f, 0.1f, {2.0000f, 1.7347f, 0}, {9.0000f, 3.0300f, 0}},
        {30.0f, 0.3f, {2.1000f, 1.7924f, 0}, {9.0000f, 3.0300f, 0}},
        {30.0f, 0.5f, {2.0000f, 1.7347f, 0}, {9.0000f, 3.0300f, 0}},
        {40.0f, 0.1f, {2.0000f, 2.0718f, 0}, {9.0000f, 3.0800f, 0}},
        {40.0f, 0.3f, {2.1000f, 2.1557f, 0}, {9.0000f, 3.0300f, 0}},
        {40.0f, 0.5f, {1.8885f, 1.9656f, 0}, {8.7709f, 3.0800f, 0}},
    };
    MakeBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(40, 1, 80));
    float lane = -36.0f;
    for (const Case& c : cases)
    {
        MakeRampWithTop(c.degrees, lane);
        CharacterController& character = MakeCharacter(Vector3f(0, 1.1f, lane));
        // Enough moves for 9 m on, past the ramp's foot and its top's edge.
        const int moves = int(std::ceil(9.0f / c.move));
        // And a look after 2 m, on the ramp at every angle.
        const int onRamp = int(std::lround(2.0f / c.move)) - 1;
        Vector3f half;
        for (int i = 0; i < moves; ++i)
        {
            character.Move(Vector3f(c.move, -0.05f, 0.0f));
            if (i == onRamp)
                half = PositionOf(character);
        }
        const Vector3f end = PositionOf(character);
        const std::string label = std::to_string(c.degrees) + " degrees, moves of " + std::to_string(c.move);
        EXPECT_NEAR(c.half.x, half.x, 0.01f) << label;
        EXPECT_NEAR(c.half.y, half.y, 0.01f) << label;
        EXPECT_NEAR(c.end.x, end.x, 0.01f) << label;
        EXPECT_NEAR(c.end.y, end.y, 0.01f) << label;
        lane += 8.0f;
    }
}

// The table of ways up: bare ramps, ramps beside a wall on either side and
// in a corridor 1.2 m wide (the move rubbing the wall: it pushes a tenth of
// its length into it), a lip 0.2 high at a ramp's foot, a ceiling 2.3 high
// over the way to the ramp (it cuts the climb of a step), and stairs of
// several rises and treads, walked by moves from 0.05 m to a tread and more.
// A wall the move slides along and a ceiling are no step's face, and a long
// move may climb several stairs at once: each way ends where the controller
// ended before steps were measured from the ground, within a centimetre. A
// step above the offset (0.32 and 0.4) is refused whatever the move: the
// capsule stays on the floor before the first one.
TEST_F(CharacterControllerTest, EveryWayUpEndsAsBeforeAndNoStepAboveTheOffsetIsClimbed)
{
    enum class Way
    {
        Ramp,
        WallOnTheLeft,
        WallOnTheRight,
        Corridor,
        LipAtTheFoot,
        Ceiling,
        Stairs
    };
    struct Row
    {
        Way way;
        float degrees; // of a ramp
        float rise;    // and tread of stairs
        float tread;
        float move;
        float radius;
        bool refused;
        float endX;
        float endY;
    };
    const Row rows[] = {
        {Way::Ramp, 44.5f, 0, 0, 0.2f, 0.3f, false, 10.0000f, 3.0300f},
        {Way::Ramp, 44.5f, 0, 0, 1.0f, 0.3f, false, 8.9768f, 3.0800f},
        {Way::WallOnTheRight, 40.0f, 0, 0, 0.4f, 0.3f, false, 10.1178f, 3.0300f},
        {Way::WallOnTheRight, 30.0f, 0, 0, 0.5f, 0.3f, false, 10.0000f, 3.0300f},
        {Way::WallOnTheLeft, 43.0f, 0, 0, 0.4f, 0.3f, false, 10.0570f, 3.0300f},
        {Way::WallOnTheLeft, 44.5f, 0, 0, 0.6f, 0.3f, false, 9.6100f, 3.0300f},
        {Way::Corridor, 44.0f, 0, 0, 0.4f, 0.3f, false, 9.9858f, 3.0300f},
        {Way::Corridor, 41.0f, 0, 0, 0.5f, 0.3f, false, 9.7196f, 3.0800f},
        {Way::Corridor, 44.5f, 0, 0, 0.2f, 0.3f, false, 10.0000f, 3.0300f},
        {Way::Corridor, 42.0f, 0, 0, 1.0f, 0.3f, false, 9.1083f, 3.0800f},
        {Way::Corridor, 43.0f, 0, 0, 0.3f, 0.5f, false, 10.1000f, 3.0300f},
        {Way::LipAtTheFoot, 44.5f, 0, 0, 1.0f, 0.3f, false, 9.0164f, 3.0800f},
        {Way::LipAtTheFoot, 40.0f, 0, 0, 0.3f, 0.3f, false, 10.1000f, 3.0800f},
        {Way::Ceiling, 44.5f, 0, 0, 0.05f, 0.3f, false, 10.0000f, 3.0800f},
        {Way::Ceiling, 43.0f, 0, 0, 0.4f, 0.3f, false, 10.0570f, 3.0300f},
        {Way::Ceiling, 44.5f, 0, 0, 0.6f, 0.3f, false, 9.8595f, 3.0300f},
        {Way::Stairs, 0, 0.25f, 0.3f, 0.05f, 0.3f, false, 10.0000f, 3.0300f},
        {Way::Stairs, 0, 0.25f, 0.3f, 0.3f, 0.3f, false, 10.1000f, 3.0300f},
        {Way::Stairs, 0, 0.25f, 0.3f, 0.6f, 0.3f, false, 8.7864f, 3.0300f},
        {Way::Stairs, 0, 0.29f, 0.3f, 0.05f, 0.3f, false, 10.0000f, 3.0600f},
        {Way::Stairs, 0, 0.29f, 0.3f, 0.3f, 0.3f, false, 10.1000f, 3.1100f},
        {Way::Stairs, 0, 0.29f, 0.3f, 1.0f, 0.3f, false, 6.4384f, 3.0600f},
        {Way::Stairs, 0, 0.29f, 0.3f, 0.3f, 0.5f, false, 10.1000f, 3.1100f},
        {Way::Stairs, 0, 0.2f, 0.3f, 0.5f, 0.5f, false, 9.6683f, 3.0300f},
        {Way::Stairs, 0, 0.2f, 0.5f, 1.0f, 0.3f, false, 8.9368f, 3.0300f},
        {Way::Stairs, 0, 0.1f, 0.3f, 0.3f, 0.3f, false, 10.1000f, 3.0300f},
        {Way::Stairs, 0, 0.32f, 0.3f, 0.05f, 0.3f, true, 0, 0},
        {Way::Stairs, 0, 0.32f, 0.3f, 0.3f, 0.3f, true, 0, 0},
        {Way::Stairs, 0, 0.32f, 0.3f, 1.0f, 0.3f, true, 0, 0},
        {Way::Stairs, 0, 0.32f, 0.3f, 0.3f, 0.5f, true, 0, 0},
        {Way::Stairs, 0, 0.4f, 0.3f, 1.0f, 0.3f, true, 0, 0},
    };
    const float skin = 0.08f; // the component's
    float lane = -124.0f;
    for (const Row& row : rows)
    {
        // Each way on a floor of its own (one floor hundreds of metres long
        // blurs the capsule's sweeps against it).
        MakeBox("Floor", Vector3f(0, -0.5f, lane), Vector3f(40, 1, 8));
        if (row.way == Way::Stairs)
            MakeStairs(row.rise, row.tread, lane);
        else
            MakeRampWithTop(row.degrees, lane, 12.0f);
        float drift = 0.0f;
        if (row.way == Way::WallOnTheRight || row.way == Way::Corridor)
        {
            MakeBox("Wall", Vector3f(6, 2.5f, lane + 0.85f), Vector3f(20, 5, 0.5f));
            drift = 0.1f;
        }
        if (row.way == Way::WallOnTheLeft || row.way == Way::Corridor)
            MakeBox("Wall", Vector3f(6, 2.5f, lane - 0.85f), Vector3f(20, 5, 0.5f));
        if (row.way == Way::WallOnTheLeft)
            drift = -0.1f;
        if (row.way == Way::LipAtTheFoot)
            MakeBox("Lip", Vector3f(0.85f, 0.1f, lane), Vector3f(0.3f, 0.2f, 4));
        if (row.way == Way::Ceiling)
            MakeBox("Ceiling", Vector3f(-1.2f, 2.55f, lane), Vector3f(3.6f, 0.5f, 4));
        CharacterController& character = MakeCharacter(Vector3f(-1, 1.1f, lane));
        character.SetRadius(row.radius);
        const int moves = int(std::ceil(11.0f / row.move));
        for (int i = 0; i < moves; ++i)
            character.Move(Vector3f(row.move, -0.05f, drift * row.move));
        const Vector3f end = PositionOf(character);
        const std::string label = "way " + std::to_string(int(row.way)) + ", " + std::to_string(row.degrees) +
                                  " degrees, rise " + std::to_string(row.rise) + ", tread " +
                                  std::to_string(row.tread) + ", moves of " + std::to_string(row.move) +
                                  ", radius " + std::to_string(row.radius);
        if (row.refused)
        {
            // Before the first stair's face at x = 1, on the floor.
            EXPECT_LT(end.x, 1.0f - row.radius + 0.01f) << label;
            EXPECT_LT(end.y, 1.0f + skin + 0.001f) << label;
        }
        else
        {
            EXPECT_NEAR(row.endX, end.x, 0.01f) << label;
            EXPECT_NEAR(row.endY, end.y, 0.01f) << label;
        }
        lane += 8.0f;
    }
}

} // namespace
