// The input manager: key names, key state across frames, the default axes'
// smoothing, and the mouse and GUI events that touches make.

#include "Runtime/Input/InputManager.h"

#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "PlatformDependent/iPhonePlayer/ShellPlayerHooks.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Tests/Runtime/Input/TouchTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// The caller owns the result and ends it with DestroySingleObject.
InputManager* MakeInputManager()
{
    return static_cast<InputManager*>(ProduceObject<InputManager>(&GetKestromDefaultAllocator(), CreateNormal));
}

// Each test gets a new manager, so keys held or axes edited in one test don't reach the next. No
// player loop runs here: a test sets input, updates the axes and ends the frame by hand.
class InputManagerTest : public testing::Test
{
protected:
    void SetUp() override { m_Input = MakeInputManager(); }
    void TearDown() override { DestroySingleObject(m_Input); }

    // The number counts from 1, so Axis(1) is element 0 and Axis(17) the last default axis. The
    // reference points into the axis list and must not be kept across a change of its size.
    InputAxis& Axis(int number) { return m_Input->GetAxes()[number - 1]; }
    // One frame of axes over dt, then the frame's end.
    void Frame(float deltaTime = 0.1f)
    {
        // The axes are updated before the frame ends, because EndFrame drops keys that were
        // released and the mouse delta, which the axes still have to see.
        m_Input->UpdateAxes(deltaTime);
        m_Input->EndFrame();
    }

    InputManager* m_Input = nullptr;
};

TEST(KeyNames, NameEveryCodeOnceBothWays)
{
    // The cases sit mostly at the ends of each run of codes, where an offset wrong by one would
    // show. Each is checked from code to name and back.
    const struct
    {
        int code;
        const char* name;
    } kCases[] = {
        {8, "backspace"}, {13, "return"}, {32, "space"}, {33, "!"}, {48, "0"}, {58, ":"}, {64, "@"},
        {91, "["}, {96, "`"}, {97, "a"}, {122, "z"}, {127, "delete"}, {160, "world 0"}, {255, "world 95"},
        {256, "[0]"}, {266, "[.]"}, {272, "equals"}, {273, "up"}, {281, "page down"}, {282, "f1"},
        {296, "f15"}, {313, "alt gr"}, {322, "undo"}, {323, "mouse 0"}, {329, "mouse 6"},
        {330, "joystick button 0"}, {349, "joystick button 19"}, {350, "joystick 1 button 0"},
        {529, "joystick 9 button 19"},
    };
    for (const auto& key : kCases)
    {
        EXPECT_EQ(key.name, KeyCodeToName(key.code)) << key.code;
        EXPECT_EQ(key.code, KeyNameToCode(key.name)) << key.name;
    }
    // These codes lie in gaps between the named runs or outside the range on either side; each
    // gives an empty name.
    for (int unnamed : {0, 37, 128, 297, 299, 530, -1})
        EXPECT_EQ("", KeyCodeToName(unnamed)) << unnamed;
    // Names must match exactly: "Space" with a capital is unknown although "space" is 32, and
    // joystick numbers stop at 9.
    for (const char* unknown : {"", "%", "Space", "joystick 10 button 0"})
        EXPECT_EQ(0, KeyNameToCode(unknown)) << unknown;
}

TEST_F(InputManagerTest, AKeyPressedAndReleasedWithinAFrameReadsDownForThatFrame)
{
    m_Input->SetKeyState(KeyNameToCode("space"), true);
    // The release is noted at once but the key reads as held until EndFrame, so a tap shorter than
    // a frame is still seen by code that asks once per frame.
    m_Input->SetKeyState(KeyNameToCode("space"), false);
    EXPECT_TRUE(m_Input->GetKey(32));
    EXPECT_TRUE(m_Input->GetKeyDownThisFrame(32));
    EXPECT_TRUE(m_Input->GetKeyUpThisFrame(32));
    EXPECT_TRUE(m_Input->GetButtonByName("Jump"));
    m_Input->EndFrame();
    EXPECT_FALSE(m_Input->GetKey(32));
    EXPECT_FALSE(m_Input->GetButtonByName("Jump"));

    // Held across frames: down once only.
    m_Input->SetKeyState(32, true);
    m_Input->SetKeyState(32, true);
    m_Input->EndFrame();
    // Reporting a key that is already down is not a new press, so the down mark cleared by
    // EndFrame does not come back.
    m_Input->SetKeyState(32, true);
    EXPECT_TRUE(m_Input->GetKey(32));
    EXPECT_FALSE(m_Input->GetKeyDownThisFrame(32));

    // Codes outside 0 to 529 are ignored.
    m_Input->SetKeyState(530, true);
    m_Input->SetKeyState(-1, true);
    EXPECT_FALSE(m_Input->GetKey(530));
    EXPECT_FALSE(m_Input->GetKey(-1));
    // An unknown axis name reads as not pressed.
    EXPECT_FALSE(m_Input->GetButtonByName("No such axis"));
    EXPECT_EQ(0.0f, m_Input->GetJoystickAxisValue(10, 0));
    EXPECT_EQ(0.0f, m_Input->GetJoystickAxisValue(0, 20));
}

TEST_F(InputManagerTest, DefaultAxesAreTheSeventeenInOrder)
{
    // Entries 12 to 17 repeat the names of entries 1 to 6, so a name does not identify one axis.
    // The tests here therefore address axes by number, which makes this order part of what they
    // rely on.
    const char* kNames[] = {"Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Mouse X", "Mouse Y",
                            "Mouse ScrollWheel", "Window Shake X", "Window Shake Y", "Horizontal", "Vertical",
                            "Fire1", "Fire2", "Fire3", "Jump"};
    ASSERT_EQ(17u, m_Input->GetAxes().size());
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(kNames[i], m_Input->GetAxes()[i].m_Name);
    EXPECT_TRUE(Axis(13).m_Invert);
    EXPECT_EQ(KeyNameToCode("mouse 1"), Axis(4).m_AltPositiveKey);
    // Joystick button 0 is 330, so 333 is button 3.
    EXPECT_EQ(333, Axis(17).m_PositiveKey);

    // Both "Fire1" axes answer: mouse 0 of the first, joystick button 0 of the second.
    m_Input->SetKeyState(330, true);
    EXPECT_TRUE(m_Input->GetButtonByName("Fire1"));

    Axis(1).m_Value = 0.5f;
    // With one axis removed and one value changed, Reset has to restore both the count and the
    // cleared state.
    m_Input->GetAxes().pop_back();
    m_Input->Reset();
    EXPECT_EQ(17u, m_Input->GetAxes().size());
    EXPECT_EQ(0.0f, Axis(1).m_Value);
}

TEST_F(InputManagerTest, KeyAxesSnapHoldAndFall)
{
    InputAxis& horizontal = Axis(1);
    const int right = KeyNameToCode("right"), left = KeyNameToCode("left");

    // Snap: the opposite key jumps to 0 at once, then rises by dt * 3 up to 1.
    horizontal.m_Value = -0.5f;
    m_Input->SetKeyState(right, true);
    Frame(0.1f);
    EXPECT_EQ(0.0f, horizontal.m_Value);
    EXPECT_EQ(1.0f, horizontal.m_RawValue);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(0.3f, horizontal.m_Value);
    // The value would rise to 0.3 + 0.5 * 3 = 1.8 and is held at 1.
    Frame(0.5f);
    EXPECT_EQ(1.0f, horizontal.m_Value);

    // Both held: raw 0, value frozen.
    m_Input->SetKeyState(left, true);
    // The two keys cancel out in the raw value. The smoothed value neither rises nor falls, since
    // gravity acts only when no key is held.
    Frame(0.1f);
    EXPECT_EQ(0.0f, horizontal.m_RawValue);
    EXPECT_EQ(1.0f, horizontal.m_Value);

    // Released: gravity 3 brings it back to 0 and no further.
    m_Input->SetKeyState(right, false);
    m_Input->SetKeyState(left, false);
    // 1 - 0.1 * 3 = 0.7.
    Frame(0.1f);
    EXPECT_FLOAT_EQ(0.7f, horizontal.m_Value);
    // A fall of 3 would pass 0 and come out negative; it stops at 0 instead.
    Frame(1.0f);
    EXPECT_EQ(0.0f, horizontal.m_Value);

    // Without snap, the way back from the other side adds gravity to sensitivity.
    horizontal.m_Snap = false;
    horizontal.m_Value = -0.9f;
    m_Input->SetKeyState(right, true);
    // Gravity 3 plus sensitivity 3 moves the value by 0.1 * 6 = 0.6, from -0.9 to -0.3.
    Frame(0.1f);
    EXPECT_FLOAT_EQ(-0.3f, horizontal.m_Value);
}

TEST_F(InputManagerTest, JoystickAxesHaveADeadZoneAndTheThirteenthIsInverted)
{
    // Beyond the dead zone the rest of the range is stretched to run from 0 to 1. With a dead zone
    // of 0.19, 0.595 becomes (0.595 - 0.19) / (1 - 0.19) = 0.405 / 0.81 = 0.5. A reading of 0.1 or
    // -0.18 falls inside the zone and gives 0, and 2 is cut to 1.
    const struct
    {
        float reading;
        float value;
    } kCases[] = {{0.1f, 0.0f}, {-0.18f, 0.0f}, {0.595f, 0.5f}, {-0.595f, -0.5f}, {1.0f, 1.0f}, {2.0f, 1.0f}};
    for (const auto& c : kCases)
    {
        m_Input->SetJoystickAxisValue(0, 0, c.reading);
        m_Input->SetJoystickAxisValue(0, 1, c.reading);
        Frame();
        EXPECT_FLOAT_EQ(c.value, Axis(12).m_Value) << c.reading;
        // The raw value is the reading itself, with neither dead zone nor limit, so 2 stays 2;
        // only the inversion of axis 13 touches it.
        EXPECT_EQ(c.reading, Axis(12).m_RawValue);
        EXPECT_FLOAT_EQ(-c.value, Axis(13).m_Value) << c.reading;
        EXPECT_EQ(-c.reading, Axis(13).m_RawValue);
    }
    // Clears the readings and the axis values directly, with no UpdateAxes in between; the last
    // case had left axis 13 at -1.
    m_Input->ClearAllInput();
    EXPECT_EQ(0.0f, m_Input->GetJoystickAxisValue(0, 0));
    EXPECT_EQ(0.0f, Axis(13).m_Value);
}

TEST_F(InputManagerTest, MouseAxesFollowTheDeltaAndTheWheelStaysStill)
{
    m_Input->SetMouseDelta(Vector3f(20.0f, -10.0f, 0.0f));
    m_Input->UpdateAxes(0.1f);
    // Mouse axes are not limited to 1 as key and joystick axes are.
    EXPECT_FLOAT_EQ(2.0f, Axis(7).m_Value);
    EXPECT_FLOAT_EQ(-1.0f, Axis(8).m_Value);
    EXPECT_EQ(0.0f, Axis(9).m_Value);
    // The delta belongs to one frame. Once it is dropped, the next update gives 0 at once, with no
    // gradual fall.
    m_Input->EndFrame();
    m_Input->UpdateAxes(0.1f);
    EXPECT_EQ(0.0f, Axis(7).m_Value);
}

// Touches drive the mouse: the input manager in its context slot, the GUI
// manager taking the events, and the player loop's input hooks filled.
class MouseEmulationTest : public TouchLayerTest
{
protected:
    // The input manager goes into its context slot before the GUI manager is set up and the hooks
    // are installed.
    void SetUp() override
    {
        TouchLayerTest::SetUp();
        m_Input = MakeInputManager();
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Input);
        InitializeGUIManager();
        InstallShellPlayerHooks();
    }
    // Undoes SetUp in reverse. The hooks go first and the slot is emptied before the object is
    // destroyed, so that neither is left with a pointer to a dead manager.
    void TearDown() override
    {
        ResetPlayerLoopSeams();
        CleanupGUIManager();
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        DestroySingleObject(m_Input);
        TouchLayerTest::TearDown();
    }

    // The shell's frame: touches closed, then the player loop's end of input frame.
    void Frame()
    {
        // The touches must be turned into mouse state before the axes read it. EndFrame is left to
        // the tests, which call it after looking at the marks that last one frame.
        EndTouchFrame();
        m_Input->UpdateAxes(0.02f);
    }
    // Mouse buttons have consecutive key codes, so the button number is an offset from the first.
    bool Button(int button) const { return m_Input->GetKey(kFirstMouseButtonKey + button); }
    static const InputEvent& LastEvent() { return GetGUIManager().GetCurrentEvent(); }

    InputManager* m_Input = nullptr;
};

TEST_F(MouseEmulationTest, TwoTouchesHoldTwoButtonsAtTheirAverage)
{
    // Points of the view: (100, 760) and (300, 560) are (100, 200) and (300, 400) in pixels.
    m_Fingers.Begin(1, 100, 760, 0.0);
    m_Fingers.Begin(2, 300, 560, 0.0);
    Frame();
    // The average of (100, 200) and (300, 400). The y values are flipped against the touches: 760
    // from the top of a view 960 high is 200 from the bottom.
    EXPECT_EQ(Vector2f(200, 300), m_Input->GetMousePosition());
    EXPECT_TRUE(Button(0));
    EXPECT_TRUE(Button(1));
    EXPECT_FALSE(Button(2));
    // Mouse button 1 is the alternative key of the first "Fire2" axis.
    EXPECT_TRUE(m_Input->GetButtonByName("Fire2"));

    // Lifting both: the buttons go up in that frame; the position stays.
    m_Input->EndFrame();
    m_Fingers.End(1, 0.1);
    m_Fingers.End(2, 0.1);
    Frame();
    EXPECT_FALSE(Button(0));
    EXPECT_FALSE(Button(1));
    EXPECT_TRUE(m_Input->GetKeyUpThisFrame(kFirstMouseButtonKey + 1));
    EXPECT_EQ(Vector2f(200, 300), m_Input->GetMousePosition());
    m_Input->EndFrame();
    Frame();
    EXPECT_EQ(Vector2f(200, 300), m_Input->GetMousePosition());
    EXPECT_EQ(Vector3f(0, 0, 0), m_Input->GetMouseDelta());
}

TEST_F(MouseEmulationTest, AFingerMakesDownDragAndUpEventsInGUICoordinates)
{
    GUIManager& gui = GetGUIManager();
    m_Fingers.Begin(1, 100, 100, 0.0, 2);
    Frame();
    // The first touch also moves the mouse from (0, 0): a drag with button 0, then the press.
    EXPECT_EQ(2u, gui.GetQueuedEventCount());
    EXPECT_EQ(InputEvent::kMouseDown, LastEvent().type);
    EXPECT_EQ(0, LastEvent().button);
    // GUI coordinates keep the touch's own y, unlike the mouse position, which is flipped.
    EXPECT_EQ(Vector2f(100, 100), LastEvent().mousePosition);
    // The last argument of Begin, 2, arrives as the event's click count.
    EXPECT_EQ(2, LastEvent().clickCount);
    EXPECT_EQ(1.0f, LastEvent().pressure);

    m_Input->EndFrame();
    m_Fingers.Move(1, 110, 90, 0.1);
    Frame();
    EXPECT_EQ(InputEvent::kMouseDrag, LastEvent().type);
    EXPECT_EQ(Vector2f(110, 90), LastEvent().mousePosition);
    EXPECT_EQ(3u, gui.GetQueuedEventCount());

    // A still finger makes no event.
    m_Input->EndFrame();
    Frame();
    EXPECT_EQ(3u, gui.GetQueuedEventCount());

    m_Input->EndFrame();
    m_Fingers.End(1, 0.2);
    Frame();
    EXPECT_EQ(4u, gui.GetQueuedEventCount());
    EXPECT_EQ(InputEvent::kMouseUp, LastEvent().type);
    EXPECT_EQ(1, LastEvent().clickCount); // no live touch left: at least 1
}

TEST_F(MouseEmulationTest, ASecondFingerDragsWithButtonOne)
{
    m_Fingers.Begin(1, 100, 100, 0.0);
    m_Fingers.Begin(2, 200, 100, 0.0);
    Frame();
    m_Input->EndFrame();
    m_Fingers.Move(2, 220, 100, 0.1);
    Frame();
    EXPECT_EQ(InputEvent::kMouseDrag, LastEvent().type);
    EXPECT_EQ(1, LastEvent().button);
    // The mouse sits at the average of the touches, so it moves from x 150 to 160: half of the
    // finger's 20.
    EXPECT_EQ(Vector3f(10, 0, 0), m_Input->GetMouseDelta());
}

TEST_F(MouseEmulationTest, ATextFieldTakingFocusDropsTheHeldKeys)
{
    // Static, so that the hook below can reach the manager with a lambda that captures nothing.
    static InputManager* s_Input;
    s_Input = m_Input;
    CreateBehaviourManagers();
    m_Input->SetKeyState(KeyNameToCode("right"), true);
    PlayerLoop(true, false);
    EXPECT_TRUE(m_Input->GetKey(KeyNameToCode("right")));
    EXPECT_EQ(1.0f, m_Input->GetAxes()[0].m_RawValue);

    // Some script of the frame focuses a text field.
    GetPlayerLoopSeams().scriptMessages.deliverQueuedScriptMessages = []() { s_Input->SetTextFieldInput(true); };
    // Focus arrives during this loop, and the key and its axis are already cleared when the loop
    // returns.
    PlayerLoop(true, false);
    EXPECT_FALSE(m_Input->GetKey(KeyNameToCode("right")));
    EXPECT_EQ(0.0f, m_Input->GetAxes()[0].m_RawValue);

    // Still focused next frame: keys pressed now stay.
    m_Input->SetKeyState(KeyNameToCode("right"), true);
    // The hook sets the focus to true again, but only the change from unfocused to focused drops
    // the keys.
    PlayerLoop(true, false);
    EXPECT_TRUE(m_Input->GetKey(KeyNameToCode("right")));
    DestroyBehaviourManagers();
    // The loop's state outlives this fixture, so it is reset for the tests that follow.
    ResetPlayerLoopState();
}

} // namespace
