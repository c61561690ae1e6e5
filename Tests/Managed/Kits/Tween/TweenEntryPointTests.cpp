// The tween library's static entry points in the embedded runtime: the table
// builder, what each entry point launches and what the "from" entry points
// change at once, the value tween's checks, and the game's own calls (the
// scenarios are in TweenEntryScripts.cs), on frames of 0.25 s.

#include <gtest/gtest.h>

#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Kits/Tween/TweenTestSupport.h"

namespace
{

// Runs scenarios of the managed class TweenEntryCalls and checks their effects from native code.
// Each test builds its game objects with the TweenTest helpers, calls a scenario by name, and lets
// Frames step the clock so that the launched tweens run. Results come back as text the script puts
// together, or are read from transforms, from the running list (Count) and from the components on
// one object (CountOn). Refusals are matched by their log text, so the LogCapture has to exist
// before the call that logs.
class TweenEntryPoints : public TweenTest
{
protected:
    static MonoObject* Entry(const char* method, std::initializer_list<void*> arguments = {})
    {
        return CallIn("TweenEntryCalls", method, arguments);
    }
    static std::string EntryText(const char* method, std::initializer_list<void*> arguments = {})
    {
        return String(Entry(method, arguments));
    }
};

TEST_F(TweenEntryPoints, MakeArgsPairsKeysAndValuesAndRefusesAnOddCountOrARepeatedKey)
{
    GameObject* target = MakeGameObject("Tabled");
    LogCapture log;
    // The two mistakes show up differently: an odd count gives a null table and a log entry, while
    // a repeated key throws.
    EXPECT_EQ("odd: null | pairs: 2 | repeated: ArgumentException", EntryText("MakeArgsCases", {Managed(target)}));
    EXPECT_EQ(1, log.Count("the arguments must come in key and value pairs"));
    EXPECT_EQ(1, log.Count("Tween.MoveTo: no argument table was given"));
    EXPECT_EQ(0, Count()) << "neither the repeated key nor the missing table launched anything";
    EXPECT_EQ(0, CountOn(target));
}

TEST_F(TweenEntryPoints, AnIntegerDurationIsLaunchedAsAFloat)
{
    GameObject* target = MakeGameObject("Timed");
    // The text holds the runtime type and the value, so a duration left as an integer would read
    // Int32 2.
    EXPECT_EQ("Single 2", EntryText("IntegerDuration", {Managed(target)}));
}

// Children first, depth-first; only the parent's tween sends its callbacks.
TEST_F(TweenEntryPoints, ColorToReachesTheChildrenFirstUnlessTheyAreExcluded)
{
    GameObject* parent = MakeLit("Parent");
    GameObject* first = MakeLit("First");
    GameObject* second = MakeLit("Second");
    Transforms("Parent", {Managed(first), Managed(parent)});
    Transforms("Parent", {Managed(second), Managed(parent)});
    // Value types are handed to a managed method by address, hence a MonoBoolean variable rather
    // than a literal.
    MonoBoolean withChildrenKey = 0;
    // The names read newest first: First was launched, then Second, then Parent.
    EXPECT_EQ("Parent Second First", EntryText("ColorToTree", {Managed(parent), &withChildrenKey}));
    EXPECT_EQ("1: | 2: TweenReceiver.Ended", Frames(2));
    for (GameObject* each : {parent, first, second})
        EXPECT_EQ("0,1,0,1", String(Call("LightColor", {Managed(each)}))) << each->GetName();
    Call("ClearRunning");

    GameObject* alone = MakeLit("Alone");
    GameObject* child = MakeLit("Child");
    Transforms("Parent", {Managed(child), Managed(alone)});
    withChildrenKey = 1;
    EXPECT_EQ("Alone", EntryText("ColorToTree", {Managed(alone), &withChildrenKey}));
}

TEST_F(TweenEntryPoints, ColorFromSetsTheStartAtOnceAndFadesBackWithoutAnAlphaEntry)
{
    GameObject* target = MakePainted("Faded");
    // The colour is read before any frame has run, so alpha 0 comes from the entry point itself.
    // The launched table has lost its alpha entry, but the caller's own table must keep it.
    EXPECT_EQ("1,0,0,0 | alpha kept: False | caller's alpha: True",
              EntryText("ColorFromClearRed", {Managed(target)}));
    Frames(3);
    EXPECT_EQ("1,0,0,1", EntryText("MaterialColor", {Managed(target)}));

    GameObject* lamp = MakeLit("Lamp");
    Entry("FadeLight", {Managed(lamp)});
    Frames(3);
    std::string color = String(Call("LightColor", {Managed(lamp)}));
    // Only the alpha is compared: rfind cuts at the last comma, so "r,g,b,0.5" leaves ",0.5",
    // whatever the light's own colour is.
    EXPECT_EQ(",0.5", color.substr(color.rfind(','))) << color;
    EXPECT_EQ(0, CountOn(lamp));
}

TEST_F(TweenEntryPoints, APunchAlwaysTakesThePunchCurve)
{
    GameObject* target = MakeGameObject("Punched");
    EXPECT_EQ("Punch", EntryText("PunchEasing", {Managed(target)}));
}

TEST_F(TweenEntryPoints, MoveFromAPathJumpsToItsStartAndEndsWhereTheObjectWas)
{
    GameObject* target = MakeGameObject("Travelling");
    // The object's own place, 5,0,0, is added as the last point of the launched path, while the
    // caller's path still counts 2. The leading 1,0,0 is the position straight after the call.
    EXPECT_EQ("1,0,0 | 1,0,0 2,0,0 5,0,0 | caller's path: 2", EntryText("MoveFromPath", {Managed(target)}));
    Frames(5);
    EXPECT_EQ("5,0,0", PositionOf(target));
}

TEST_F(TweenEntryPoints, RotateFromTurnsToTheStartAtOnceAndBack)
{
    // The parent's 45 degrees keep local and world space apart: a start of 90 set in world space
    // would read 45 locally and fail.
    GameObject* parent = MakePlaced("Turned", Vector3f(0, 0, 0), Vector3f(0, 45, 0), Vector3f(1, 1, 1));
    GameObject* target = MakeGameObject("Dial");
    Transforms("Parent", {Managed(target), Managed(parent)});
    // Read after the parenting, so this is the local rotation the tween has to return to.
    Quaternionf before = TransformOf(target).GetLocalRotation();
    Entry("RotateFromLocalY", {Managed(target)});
    EXPECT_NEAR(0.0f, DegreesBetween(FromDegrees(0, 90, 0), TransformOf(target).GetLocalRotation()), 1e-3f);
    Frames(3);
    EXPECT_NEAR(0.0f, DegreesBetween(before, TransformOf(target).GetLocalRotation()), 1e-3f);

    // Kept: the start set at once stays when the tween is stopped.
    Entry("RotateFromLocalY", {Managed(target)});
    // No frame has run since the launch, so the rotation checked below is the one the entry point
    // wrote, not a step of the tween.
    Entry("StopAll");
    Frames(2);
    EXPECT_NEAR(0.0f, DegreesBetween(FromDegrees(0, 90, 0), TransformOf(target).GetLocalRotation()), 1e-3f);
}

// Kept: a Transform destination is read at launch only.
TEST_F(TweenEntryPoints, MoveToATransformEndsWhereItStoodAtLaunch)
{
    GameObject* target = MakeGameObject("Mover");
    GameObject* marker = MakePlaced("Marker", Vector3f(3, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    Entry("MoveToMarker", {Managed(target), Managed(marker)});
    Vector3f away(9, 9, 9), none(0, 0, 0), unit(1, 1, 1);
    // The marker moves after the launch but before any frame; a tween that read it at its first
    // step would end on 9,9,9.
    Transforms("Place", {Managed(marker), &away, &none, &unit});
    Frames(3);
    EXPECT_EQ("3,0,0", PositionOf(target));
}

// Mend: a local move reads a Transform destination in the parent's space, as the move kind does.
TEST_F(TweenEntryPoints, ALocalMoveToATransformEndsOnItInTheWorld)
{
    // In this parent's space the marker's 1,2,3 is -1.5,1,-2. Taken as a local position without
    // that conversion, 1,2,3 would put the child at 11,4,-2 in the world.
    GameObject* parent = MakePlaced("Parent", Vector3f(5, 0, 0), Vector3f(0, 90, 0), Vector3f(2, 2, 2));
    GameObject* target = MakeGameObject("Child");
    Transforms("Parent", {Managed(target), Managed(parent)});
    GameObject* marker = MakePlaced("Marker", Vector3f(1, 2, 3), Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    Entry("LocalMoveToMarker", {Managed(target), Managed(marker)});
    Frames(3);
    ExpectNear(Vector3f(1, 2, 3), TransformOf(target).GetPosition(), 1e-4f, "on the marker");
}

TEST_F(TweenEntryPoints, LookFromAnAxisTurnsOnlyThatAxisAtOnceOrNeedsALookTarget)
{
    GameObject* target = MakeGameObject("Watcher");
    std::string launched = EntryText("LookFromAxisY", {Managed(target)});
    // Only y jumps, from 20 to 90 degrees, and the tween then brings it back to 20; x and z stay
    // at 10 and 30. The scenario's text is printed only if the check fails.
    EXPECT_NEAR(0.0f, DegreesBetween(FromDegrees(10, 90, 30), TransformOf(target).GetRotation()), 1e-2f) << launched;
    Frames(5);
    EXPECT_NEAR(0.0f, DegreesBetween(FromDegrees(10, 20, 30), TransformOf(target).GetRotation()), 1e-2f);

    GameObject* blind = MakeGameObject("Blind");
    LogCapture log;
    Entry("LookFromWithoutTarget", {Managed(blind)});
    EXPECT_EQ(1, log.Count("Tween.LookFrom: the table has no looktarget entry"));
    EXPECT_EQ(0, CountOn(blind));
}

TEST_F(TweenEntryPoints, PrewarmRunsAnEmptyMoveThatEndsTheNextFrame)
{
    // A position away from the origin, so that a move which shifted the object at all would show
    // at the end.
    GameObject* target = MakePlaced("Warm", Vector3f(1, 2, 3), Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    Entry("Prewarm", {Managed(target)});
    EXPECT_EQ(1, Count());
    // The first frame steps the move at its start and the second ends it.
    Frames(2);
    EXPECT_EQ(0, Count());
    EXPECT_EQ(0, CountOn(target));
    EXPECT_EQ("1,2,3", PositionOf(target));
}

TEST_F(TweenEntryPoints, AudioFromWithoutASourceLeavesEverythingAsItWas)
{
    GameObject* target = MakeGameObject("Mute");
    LogCapture log;
    Entry("AudioFromWithoutSource", {Managed(target)});
    EXPECT_EQ(1, log.Count("\"Mute\" has no audio source and the table names none"));
    EXPECT_EQ(0, Count());
    EXPECT_EQ(0, CountOn(target));
}

TEST_F(TweenEntryPoints, ValueToNeedsItsThreeKeysAndTakesItsModeFromTheStartValue)
{
    GameObject* target = MakeGameObject("Dial");
    LogCapture log;
    Entry("RefusedValues", {Managed(target)});
    // Three launches are refused for a missing key and one for its String values; none of them may
    // reach the running list.
    EXPECT_EQ(3, log.Count("a value tween needs onstep, from and to"));
    EXPECT_EQ(1, log.Count("values of type String are not supported"));
    EXPECT_EQ(0, Count());

    // Each part gives the mode, the curve and the type of the value. The last one shows that an
    // easing given in the table is left as it was.
    EXPECT_EQ("vector2 Linear Vector2 | vector3 Linear Vector3 | rect Linear Rect | float Linear Single | "
              "float Linear Single | color Linear Color | given: easeinquad",
              EntryText("ValueModes", {Managed(target)}));
}

// The game's shortcut: no receiver, so the tween runs its second and ends without a word.
TEST_F(TweenEntryPoints, TheGamesValueShortcutRunsOneSilentFloatTween)
{
    GameObject* target = MakeGameObject("TimerDial");
    LogCapture log;
    EXPECT_EQ("float Linear 0 0.1 False", EntryText("GameShortcut", {Managed(target)}));
    EXPECT_EQ(1, Count());
    // The first frame steps at time 0, so four frames reach only 0.75 s and the tween is still
    // there; the fifth reaches 1 s and ends it.
    Frames(4);
    EXPECT_EQ(1, CountOn(target));
    Frames(1);
    EXPECT_EQ(0, Count());
    EXPECT_EQ(0, CountOn(target));
    EXPECT_EQ(0u, log.Size());
}

// The unlock of a social button: the lock icon and its child fade out, the button moves and grows.
TEST_F(TweenEntryPoints, TheGamesUnlockEndsOnItsExactValues)
{
    GameObject* icon = MakePainted("LockIcon");
    GameObject* shine = MakePainted("Shine");
    Transforms("Parent", {Managed(shine), Managed(icon)});
    GameObject* button = MakePlaced("Button", Vector3f(1, 2, 3), Vector3f(0, 0, 0), Vector3f(2, 2, 1));
    for (GameObject* each : {icon, shine})
        Call("PaintMaterials", {Managed(each)});
    Entry("Unlock", {Managed(icon), Managed(button)});
    // One fade each for the icon and its child, plus a move and a scale on the button.
    EXPECT_EQ(4, Count());
    Frames(3);
    // Only the alpha falls to 0; red, green and blue stay as PaintMaterials left them.
    EXPECT_EQ("0.1,0.2,0.25,0", EntryText("MaterialColor", {Managed(icon)}));
    EXPECT_EQ("0.1,0.2,0.25,0", EntryText("MaterialColor", {Managed(shine)}));
    Frames(2);
    // Position, then scale: y rises from 2 to 3.5, the scale grows from 2 to 2.5 in x and y, and
    // its z stays 1.
    EXPECT_EQ("1,3.5,3 2.5,2.5,1", EntryText("Pose", {Managed(button)}));
    EXPECT_EQ(0, Count());
}

} // namespace
