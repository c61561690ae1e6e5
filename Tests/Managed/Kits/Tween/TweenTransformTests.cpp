// The transform kinds in the embedded runtime: moves, rotations, scales and
// look turns launched by the test scripts (TweenTransformScripts.cs) on real
// game objects, read back from their transforms frame by frame (0.25 s a
// frame, linear over one second unless a case says otherwise).

#include <gtest/gtest.h>

#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Kits/Tween/TweenTestSupport.h"

namespace
{

using TweenTransform = TweenTest;

// EaseOutExpo reaches only 1 - 2^-10 of the way at progress 1: the last step writes the target itself.
TEST_F(TweenTransform, MoveToEndsExactlyOnItsTargetWhateverTheCurve)
{
    // The first frame of a tween runs at progress 0, so a one-second tween needs five frames:
    // after four it stands at 0.75 and after the fifth at 1. The curve alone would end near 9.990,
    // which is why an exact "10,0,0" shows the target being written.
    GameObject* target = MakeGameObject("Mover");
    int onTheDefaultCurve = 0;
    Transforms("MoveTo", {Managed(target), &onTheDefaultCurve});
    Frames(4);
    EXPECT_LT(TransformOf(target).GetPosition().x, 9.99f);
    Frames(1);
    EXPECT_EQ("10,0,0", PositionOf(target));
    // A finished tween takes itself off its object, so none is left to count.
    EXPECT_EQ(0, CountOn(target));
}

TEST_F(TweenTransform, APositionOutranksTheAxisKeysAndASpeedSetsTheDuration)
{
    struct Case
    {
        int variant;
        float duration;
    } cases[] = {{1, 1.0f}, {2, 5.0f}};
    // The loop variable is not const because the variant's address goes into a list of plain void
    // pointers.
    for (Case& each : cases)
    {
        GameObject* target = MakeGameObject("Mover");
        Transforms("MoveTo", {Managed(target), &each.variant});
        Frames(1);
        EXPECT_FLOAT_EQ(each.duration, DurationOf(target)) << each.variant;
        // One frame has already run, at progress 0, so the duration counted in frames reaches the
        // end exactly: 4 more for 1 s, 20 more for 5 s. A quarter is exact in binary, so the cast
        // drops nothing.
        Frames(static_cast<int>(each.duration / 0.25f));
        EXPECT_EQ("10,0,0", PositionOf(target)) << each.variant;
    }
}

TEST_F(TweenTransform, RotationsTakeTheShortWayToAnAngleAndWholeTurnsByQuantity)
{
    // From 350 to 10 the short way is 20 degrees upward through 360. A quarter of it is 355 and
    // half is 360, where the long way back would show 180 at half-way.
    GameObject* dial = MakePlaced("Dial", Vector3f(0, 0, 0), Vector3f(0, 0, 350), Vector3f(1, 1, 1));
    float ten = 10.0f;
    Transforms("RotateToZ", {Managed(dial), &ten});
    Frames(2);
    EXPECT_NEAR(5.0f, DegreesBetween(Quaternionf::identity(), TransformOf(dial).GetRotation()), 1e-3f) << "at 355";
    Frames(1);
    EXPECT_NEAR(0.0f, DegreesBetween(Quaternionf::identity(), TransformOf(dial).GetRotation()), 1e-2f)
        << "half-way is 360, not 180";
    Frames(2);
    EXPECT_NEAR(0.0f, DegreesBetween(FromDegrees(0, 0, 10), TransformOf(dial).GetRotation()), 1e-3f);

    // A turn by quantity must not be shortened: start and end of a whole turn are the same
    // rotation, so only the half-way reading tells it from no turn at all. At 4 s, eight frames
    // after the first is 2 s, or 180 degrees.
    GameObject* wheel = MakeGameObject("Wheel");
    Transforms("RotateByOneTurn", {Managed(wheel)});
    Frames(1);
    EXPECT_FLOAT_EQ(4.0f, DurationOf(wheel)) << "360 degrees at 90 a second";
    Frames(8);
    EXPECT_NEAR(180.0f, DegreesBetween(Quaternionf::identity(), TransformOf(wheel).GetRotation()), 1e-2f)
        << "half of a whole turn";
    Frames(8);
    EXPECT_NEAR(0.0f, DegreesBetween(Quaternionf::identity(), TransformOf(wheel).GetRotation()), 1e-2f);

    // Scaling by two multiplies each axis by its own start value, which the unequal 1, 2, 3 make
    // visible.
    GameObject* box = MakePlaced("Box", Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    Transforms("ScaleByTwo", {Managed(box)});
    Frames(5);
    EXPECT_EQ("2,4,6", String(Transforms("Scale", {Managed(box)})));
}

TEST_F(TweenTransform, ALookTurnsTowardItsTargetOnlyAboutItsAxisAndNeedsATarget)
{
    Vector3f point(10, 10, 10);
    // The point lies as far up as it does along x and z. The turret, held to y, may only take the
    // yaw of 45 degrees, while the eye has no axis given and must pitch up as well.
    GameObject* turret = MakeGameObject("Turret");
    GameObject* eye = MakeGameObject("Eye");
    MonoBoolean yes = 1, no = 0;
    Transforms("LookAtPoint", {Managed(turret), &point, Text("y"), &yes});
    Transforms("LookAtPoint", {Managed(eye), &point, nullptr, &yes});
    Frames(5);
    EXPECT_NEAR(0.0f, DegreesBetween(FromDegrees(0, 45, 0), TransformOf(turret).GetRotation()), 1e-3f);
    // The marker stands in for the bare point, since the facing check takes two objects; a cosine
    // of 1 means looking straight at it.
    GameObject* marker = MakePlaced("Marker", point, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_NEAR(1.0f, Float(Transforms("FacingCosine", {Managed(eye), Managed(marker)})), 1e-5f);

    GameObject* blind = MakeGameObject("Blind");
    // The capture has to exist before the launch, so that the error is caught whichever step
    // reports it. Two frames with a count of one also show that the failed tween does not retry.
    LogCapture log;
    Transforms("LookAtPoint", {Managed(blind), &point, nullptr, &no});
    Frames(2);
    EXPECT_EQ(1, log.Count("the look tween on \"Blind\" cannot start: a look tween needs a looktarget"));
    EXPECT_EQ(0, CountOn(blind));
    EXPECT_EQ(Quaternionf::identity(), TransformOf(blind).GetRotation());
}

// The spinner turns the object every frame; the move keeps to the axes it had when prepared.
TEST_F(TweenTransform, AMoveInItsOwnSpaceWithALookTargetKeepsItsStartOrientation)
{
    GameObject* target = MakeGameObject("Spun");
    Transforms("MoveByWhileTurned", {Managed(target)});
    Frames(5);
    ExpectNear(Vector3f(0, 0, 10), TransformOf(target).GetPosition(), 1e-4f, "ten units along the start's z");
    // Without this check the test would prove nothing if the spinner stood still, because the move
    // would then end on the same point either way.
    EXPECT_GT(DegreesBetween(Quaternionf::identity(), TransformOf(target).GetRotation()), 1.0f) << "it was turned";
}

// Mend: a local tween turns the world values it reads (a Transform's position and rotation, the
// look angles, a path of Transforms and the start it joins to a path) into its parent's space, so it
// ends on the world destination under a moved, turned and scaled parent.
TEST_F(TweenTransform, LocalTweensUnderATransformedParentEndOnTheWorldDestination)
{
    // Offset, turn and scale each change the numbers, so a skipped conversion shows. The marker's
    // world (1,2,3) is (-1.5,1,-2) in this parent; used unconverted as a local position, (1,2,3)
    // would land at (11,4,-2).
    GameObject* parent = MakePlaced("Parent", Vector3f(5, 0, 0), Vector3f(0, 90, 0), Vector3f(2, 2, 2));
    GameObject* marker = MakePlaced("Marker", Vector3f(1, 2, 3), Vector3f(10, 20, 30), Vector3f(1, 1, 1));
    GameObject* second = MakePlaced("Second", Vector3f(-4, 1, 0), Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // Each name serves as the object's name and as the script's choice of tween. The checks below
    // address the children by index, so the order here matters.
    const char* kinds[] = {"move", "rotate", "look", "path"};
    GameObject* children[4];
    for (int i = 0; i < 4; ++i)
    {
        children[i] = MakePlaced(kinds[i], Vector3f(7, 1, 1), Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        Transforms("Parent", {Managed(children[i]), Managed(parent)});
        Transforms("LocalTowards", {Managed(children[i]), Managed(marker), Managed(second), Text(kinds[i])});
    }
    Frames(1);
    // Read at progress 0, this catches a joined start left in world space, which the end position
    // alone would not reveal.
    ExpectNear(Vector3f(7, 1, 1), TransformOf(children[3]).GetPosition(), 1e-4f, "the path starts where it stood");
    Frames(4);
    ExpectNear(TransformOf(marker).GetPosition(), TransformOf(children[0]).GetPosition(), 1e-4f, "moved");
    EXPECT_NEAR(0.0f, Float(Transforms("AngleTo", {Managed(children[1]), Managed(marker)})), 1e-2f) << "turned";
    EXPECT_NEAR(1.0f, Float(Transforms("FacingCosine", {Managed(children[2]), Managed(marker)})), 1e-5f) << "facing";
    ExpectNear(TransformOf(second).GetPosition(), TransformOf(children[3]).GetPosition(), 1e-4f, "along the path");
}

// ---- Paths --------------------------------------------------------------------------------------

using TweenPath = TweenTransform;

TEST_F(TweenPath, ThePathJoinsTheObjectInFrontUnlessItStandsOnTheStartOrIsToldNot)
{
    Vector3f a(0, 0, 0), b(10, 0, 0);
    struct Case
    {
        const char* name;
        Vector3f from;
        MonoBoolean join;
        // Two points take four slots, and joining the object's own position adds a fifth. An
        // object already on A adds none, as that would double the first point.
        int slots;
    } cases[] = {{"away", Vector3f(0, 5, 0), 1, 5}, {"on A", a, 1, 4}, {"not joined", Vector3f(0, 5, 0), 0, 4}};
    for (Case& each : cases)
    {
        GameObject* target = MakePlaced(each.name, each.from, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        Transforms("PathTo", {Managed(target), &a, &b, &each.join});
        Frames(1);
        EXPECT_EQ(each.slots, Int(Transforms("SlotCount", {Managed(target)}))) << each.name;
        if (!each.join)
            ExpectNear(a, TransformOf(target).GetPosition(), 1e-5f, "the first step puts it on the curve at A");
        Frames(4);
        ExpectNear(b, TransformOf(target).GetPosition(), 1e-4f, each.name);
    }
}

// No final snap: EaseOutExpo ends the path at 1 - 2^-10 of its length.
TEST_F(TweenPath, APathMoveStopsWhereItsCurveEnds)
{
    Vector3f a(0, 0, 0), b(10, 0, 0);
    GameObject* target = MakeGameObject("Traveller");
    Transforms("PathOnTheDefaultCurve", {Managed(target), &a, &b});
    Frames(5);
    // The expected end comes from the managed side as text, so the comparison is exact and needs
    // no tolerance.
    EXPECT_EQ(String(Transforms("DefaultCurvePathEnd", {&a, &b})), PositionOf(target));
    EXPECT_LT(TransformOf(target).GetPosition().x, 10.0f);
    EXPECT_EQ(0, CountOn(target));
}

TEST_F(TweenPath, FacingAlongThePathStoresThePointALittleAhead)
{
    Vector3f a(0, 0, 0), b(10, 0, 5);
    GameObject* target = MakeGameObject("Pilot");
    Transforms("FacingAlongPath", {Managed(target), &a, &b});
    Frames(1);
    // The look point runs 0.05 of the path ahead of the object: 0.05 at progress 0, then 0.8 three
    // frames later at progress 0.75.
    float ahead = 0.05f;
    EXPECT_EQ(String(Transforms("PathPointAt", {Managed(target), &ahead})),
              String(Transforms("LookTarget", {Managed(target)})));
    Frames(3);
    ahead = 0.8f;
    EXPECT_EQ(String(Transforms("PathPointAt", {Managed(target), &ahead})),
              String(Transforms("LookTarget", {Managed(target)})))
        << "replaced at every step";
}

TEST_F(TweenPath, TheUtilitiesPlaceOnAndMeasurePathsOfPointsOrTransforms)
{
    GameObject* a = MakePlaced("A", Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    GameObject* b = MakePlaced("B", Vector3f(10, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    GameObject* target = MakeGameObject("Placed");
    // A and B lie ten apart on x, so the curve between them is straight and x reads directly as
    // tenths of the way: 2.5 is a quarter.
    EXPECT_EQ("2.5,0,0 5,0,0 7.5,0,0 10,0,0 5,0,0",
              String(Transforms("PlacedOnPath", {Managed(target), Managed(a), Managed(b)})));
    EXPECT_NEAR(10.0f, Float(Transforms("MeasuredBetween", {Managed(a), Managed(b)})), 1e-4f);
}

// Mend: a path of fewer than two points is refused before any spline is evaluated.
TEST_F(TweenPath, APathOfFewerThanTwoPointsIsRefused)
{
    for (int count : {0, 1})
    {
        GameObject* target = MakePlaced("Stranded", Vector3f(1, 2, 3), Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        // A fresh capture for each count keeps the first case's message out of the second's
        // totals.
        LogCapture log;
        Transforms("PathOf", {Managed(target), &count});
        Frames(2);
        EXPECT_EQ(1, log.Count("a path needs at least two points; it has " + std::to_string(count)));
        EXPECT_EQ(0, log.Count("IndexOutOfRange")) << "no spline was evaluated";
        EXPECT_EQ(0, CountOn(target));
        // The total over all objects must be zero too, so a refused tween leaves no entry behind
        // anywhere.
        EXPECT_EQ(0, Count());
        ExpectNear(Vector3f(1, 2, 3), TransformOf(target).GetPosition(), 0.0f, "not moved");
    }
}

TEST_F(TweenPath, DrawingsGoThroughTheLineSeam)
{
    // An unsupported mode logs one error per line or per sample and draws nothing.
    struct Case
    {
        const char* what;
        // The second number counts the lines that were drawn. It falls to 0 in an unsupported
        // mode, where the error count takes the value it would have had: 3 for the lines, 60 for
        // the spline.
        const char* drawn;
        int errors;
        const char* error;
    } cases[] = {{"empty", "0 0", 0, ""},
                 {"lines", "1 3", 0, ""},
                 {"unsupported", "1 0", 3, "lines cannot be drawn in the unsupported mode"},
                 {"spline", "1 60", 0, ""},
                 {"unsupported spline", "1 0", 60, "paths cannot be drawn in the unsupported mode"},
                 {"transforms", "1 40", 0, ""},
                 {"other mode", "1 0", 0, ""}};
    for (const Case& each : cases)
    {
        LogCapture log;
        EXPECT_EQ(each.drawn, String(Transforms("RecordDrawing", {Text(each.what)}))) << each.what;
        // The size covers every captured message, so an unexpected one fails the case even when
        // the expected errors are all there.
        EXPECT_EQ(each.errors, static_cast<int>(log.Size())) << each.what;
        // Cases without errors have no message to look for; the size check already holds them to
        // an empty log.
        if (each.errors > 0)
        {
            EXPECT_EQ(each.errors, log.Count(each.error)) << each.what;
        }
    }
}

} // namespace
