// Bounce items, floating labels and ink drops around a flying body resting
// at the origin, which the run controller holds; the effect spawner has a
// cycle of three effects and bounce effects for kinds 1, 3 and 7. Drops
// live in physics steps and fly in frames, all on the 1/30 s clock.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <sstream>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Managed/Game/Host/GameTestHost.h"

namespace
{

std::string TextOf(MonoObject* text)
{
    return text == nullptr ? "<threw>" : MonoStringToCpp(reinterpret_cast<MonoString*>(text));
}

class BounceItem : public GameTest
{
protected:
    void MakeItem(int kind)
    {
        void* arguments[] = {&kind};
        Call("BounceChecks", "MakeItem", arguments);
    }

    static std::string Enter()
    {
        Call("BounceChecks", "Enter");
        return TextOf(Call("BounceChecks", "Seen"));
    }
};

// Kind 7 shows label 6, every other kind label 7; the effect is the kind's
// bounce effect 5 units nearer than the item, and the item hides.
TEST_F(BounceItem, EachKindBouncesTheBodyWithItsEffectAndLabelAndHides)
{
    struct Row
    {
        int kind;
        const char* seen;
    };
    const Row rows[] = {
        {7, "bounce 0.8,1.4 Bounce7 label6 hidden"},
        {1, "bounce 0.8,1.4 Bounce1 label7 hidden"},
        {3, "bounce 0.8,1.4 Bounce3 label7 hidden"},
    };
    for (const Row& row : rows)
    {
        MakeItem(row.kind);
        EXPECT_EQ(row.seen, Enter()) << "kind " << row.kind;
        Run("Check", "DestroyMade");
    }
}

TEST_F(BounceItem, EnteredTwiceItFiresOnceUntilRearmed)
{
    MakeItem(1);
    EXPECT_EQ("bounce 0.8,1.4 Bounce1 label7 hidden", Enter());
    EXPECT_EQ("no-bounce Bounce1 label7 hidden", Enter()) << "the second entry";
    Call("BounceChecks", "Rearm");
    StepFrames(40);
    EXPECT_EQ("bounce 0.8,1.4 Bounce1 label7 hidden", Enter()) << "after the rearm";
}

class FloatingLabel : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        Vector3f body(1.0f, 2.0f, 0.0f);
        void* arguments[] = {&body};
        Call("LabelChecks", "Make", arguments);
    }

    struct LabelPose
    {
        std::string shown;
        float sx = 0, sy = 0, sz = 0, tilt = 0, x = 0, y = 0, z = 0;
    };

    static LabelPose Pose(int index)
    {
        void* arguments[] = {&index};
        std::istringstream row(TextOf(Call("LabelChecks", "Pose", arguments)));
        LabelPose pose;
        row >> pose.shown >> pose.sx >> pose.sy >> pose.sz >> pose.tilt >> pose.x >> pose.y >> pose.z;
        return pose;
    }

    static void ShowAtBody(int index)
    {
        void* arguments[] = {&index};
        Call("LabelChecks", "ShowAtBody", arguments);
    }

    static int Objects() { return *static_cast<int*>(mono_object_unbox(Call("LabelChecks", "Objects"))); }
};

// Beside the body at (2, 2, -5) from it; 10 frames of growth to 1.36 of the
// 1.5 size at a tilt of 10-30 degrees, a hold of 0.5 s, 10 frames shrinking
// from 1.0, then hidden.
TEST_F(FloatingLabel, ALabelAtTheBodyPopsHoldsShrinksAndHides)
{
    ShowAtBody(11);
    LabelPose start = Pose(11);
    EXPECT_EQ("shown", start.shown);
    EXPECT_FLOAT_EQ(0.1f, start.sx);
    EXPECT_EQ(1.0f, start.sz);
    EXPECT_EQ(3.0f, start.x);
    EXPECT_EQ(4.0f, start.y);
    EXPECT_EQ(-5.0f, start.z);
    EXPECT_GE(start.tilt, 10.0f);
    EXPECT_LE(start.tilt, 30.0f);
    StepFrames(9);
    LabelPose grown = Pose(11);
    EXPECT_FLOAT_EQ(1.36f, grown.sx);
    EXPECT_FLOAT_EQ(1.36f, grown.sy);
    EXPECT_FLOAT_EQ(start.tilt, grown.tilt);
    int held = 0;
    for (; held < 30 && Pose(11).sx > 1.3f; ++held)
        StepFrame();
    // 0.5 s of the hold from the tenth frame: 15 frames, one more for the rounding of game time.
    EXPECT_GE(held, 15);
    EXPECT_LE(held, 17);
    EXPECT_FLOAT_EQ(1.0f, Pose(11).sx) << "the shrink starts from 1.0";
    StepFrames(9);
    EXPECT_NEAR(0.19f, Pose(11).sx, 1e-5f);
    EXPECT_EQ("shown", Pose(11).shown);
    StepFrame();
    EXPECT_EQ("hidden", Pose(11).shown);
}

TEST_F(FloatingLabel, ShownTwiceTheOneLabelObjectPopsAgain)
{
    ShowAtBody(11);
    int objects = Objects();
    StepFrames(40);
    ShowAtBody(11);
    EXPECT_EQ(objects, Objects());
    EXPECT_EQ("shown", Pose(11).shown);
    EXPECT_FLOAT_EQ(0.1f, Pose(11).sx);
}

TEST_F(FloatingLabel, AMissingLabelOrBodyIsLoggedAndNothingShows)
{
    EXPECT_EQ("", Run("LabelChecks", "MissingPartsLogOnce"));
}

class InkDrop : public GameTest
{
protected:
    void MakeRig(float ink, int hits)
    {
        GameObject* camera = MakeGameObject("Play Camera");
        std::string error;
        auto* component = static_cast<Camera*>(AddComponent(*camera, ClassID(Camera), nullptr, &error));
        ASSERT_NE(nullptr, component) << error;
        component->SetOrthographic(true);
        component->SetOrthographicSize(10.0f);
        void* made[] = {ObjectToMonoObject(camera)};
        Call("CameraChecks", "MakeCamera", made);
        void* arguments[] = {&ink, &hits};
        Call("DropChecks", "MakeRig", arguments);
    }

    static void MakeDrop(Vector3f position)
    {
        void* arguments[] = {&position};
        Call("DropChecks", "MakeDrop", arguments);
    }

    struct DropState
    {
        std::string collected;
        float ink = 0;
        int hits = 0;
        float scale = 0;
        std::string achievement;
        int cycleIndex = 0;
    };

    static DropState State()
    {
        std::istringstream row(TextOf(Call("DropChecks", "State")));
        DropState state;
        row >> state.collected >> state.ink >> state.hits >> state.scale >> state.achievement >> state.cycleIndex;
        return state;
    }

    static Vector3f DropPosition()
    {
        return *static_cast<Vector3f*>(mono_object_unbox(Call("DropChecks", "DropPosition")));
    }

    // Frames until the hit counts: it must come on the first frame whose
    // flight is past half-way (the drop's scale is then below 0.85 of its
    // start, shrinking to 0.7 over the flight), not before.
    void ExpectTheHitPastHalfTheFlight()
    {
        float lastScale = 1.0f;
        for (int frame = 0; frame < 20 && State().hits == 0; ++frame)
        {
            lastScale = State().scale;
            StepFrame();
        }
        ASSERT_EQ(1, State().hits);
        EXPECT_GE(lastScale, 0.85f) << "the frame before the hit was at most half-way";
        EXPECT_LT(State().scale, 0.85f) << "the hit's frame is past half-way";
        StepFrames(20);
        EXPECT_EQ(1, State().hits) << "one hit a collection";
    }
};

// Caught within 3.5 units at once: 5 ink, the cycle's element 1 where it was.
TEST_F(InkDrop, ADropWithinReachGivesInkAnEffectAndOneHitPastHalfItsFlight)
{
    MakeRig(90.0f, 0);
    MakeDrop(Vector3f(3.0f, 0.5f, 0.0f));
    DropState caught = State();
    EXPECT_EQ("collected", caught.collected);
    EXPECT_EQ(95.0f, caught.ink);
    EXPECT_EQ(1, caught.cycleIndex);
    Vector3f where(3.0f, 0.5f, 0.0f);
    void* arguments[] = {&where};
    EXPECT_TRUE(*static_cast<bool*>(mono_object_unbox(Call("DropChecks", "CycleEffectAt", arguments))));
    ExpectTheHitPastHalfTheFlight();
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), DropPosition()) << "parked once its flight is over";
    EXPECT_EQ("locked", State().achievement);
}

TEST_F(InkDrop, InkStopsAt100AndThe150thHitUnlocksTheAchievement)
{
    MakeRig(98.0f, 149);
    MakeDrop(Vector3f(-2.0f, 1.0f, 0.0f));
    EXPECT_EQ(100.0f, State().ink);
    StepFrames(20);
    EXPECT_EQ(150, State().hits);
    EXPECT_EQ("unlocked", State().achievement);
}

TEST_F(InkDrop, ADropOutOfReachBobsAndStaysLive)
{
    MakeRig(50.0f, 0);
    MakeDrop(Vector3f(8.0f, 3.0f, 0.0f));
    StepFrames(30);
    DropState state = State();
    EXPECT_EQ("live", state.collected);
    EXPECT_EQ(50.0f, state.ink);
    Vector3f at = DropPosition();
    EXPECT_EQ(8.0f, at.x);
    EXPECT_NEAR(3.0f, at.y, 0.25f + 1e-5f);
}

// Game time stands still: the collection's timers wait with it.
TEST_F(InkDrop, ACollectionWhileThePauseHoldsGameTimeWaits)
{
    MakeRig(50.0f, 0);
    MakeDrop(Vector3f(3.0f, 0.5f, 0.0f));
    StepFrames(4);
    Time().SetTimeScale(0.0f);
    Vector3f held = DropPosition();
    StepFrames(60);
    EXPECT_EQ(held, DropPosition());
    EXPECT_EQ(0, State().hits);
    Time().SetTimeScale(1.0f);
    StepFrames(20);
    EXPECT_EQ(1, State().hits);
}

// The shield pulls a drop 5 units off toward the body; it is collected in
// the physics step that brings it within 3.5, before the 0.3 s pull is over.
TEST_F(InkDrop, AShieldPullFromFiveUnitsCollectsBeforeThePullEnds)
{
    MakeRig(50.0f, 0);
    bool on = true;
    void* shield[] = {&on};
    Call("DropChecks", "Shield", shield);
    MakeDrop(Vector3f(5.0f, 0.5f, 0.0f));
    EXPECT_EQ("live", State().collected);
    int steps = 0;
    for (; steps < 20 && State().collected == "live"; ++steps)
        StepFixed();
    EXPECT_EQ("collected", State().collected);
    EXPECT_LT(steps, 15) << "0.3 s is 15 steps";
    EXPECT_FALSE(*static_cast<bool*>(mono_object_unbox(Call("DropChecks", "PullExpired"))));
    EXPECT_EQ(55.0f, State().ink);
}

// A drop its piece takes off and places again comes alive and is caught again.
TEST_F(InkDrop, ADropEnabledAgainAfterItsCollectionLivesAgain)
{
    MakeRig(50.0f, 0);
    MakeDrop(Vector3f(3.0f, 0.5f, 0.0f));
    StepFrames(20);
    EXPECT_EQ(1, State().hits);
    bool active = false;
    void* off[] = {&active};
    Call("DropChecks", "SetDropActive", off);
    active = true;
    Call("DropChecks", "SetDropActive", off);
    DropState again = State();
    EXPECT_EQ("collected", again.collected) << "its start place is within reach again";
    EXPECT_EQ(1.0f, again.scale);
    EXPECT_EQ(60.0f, again.ink);
    StepFrames(20);
    EXPECT_EQ(2, State().hits);
}

TEST_F(InkDrop, MarkersRankByXAndBobWhereTheyArePlacedAgain)
{
    EXPECT_EQ("", Run("DropChecks", "RankFour"));
    EXPECT_EQ("", Run("DropChecks", "AReplacedMarkerBobsWhereItStands"));
    StepFixed(7);
    EXPECT_EQ("", Run("DropChecks", "MarkerBobsAboutItsCentre"));
}

} // namespace
