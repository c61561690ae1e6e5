// The UI input manager in the embedded host, fed recorded touches through the
// shell's delegate frame by frame, delivering to recording controls with
// trigger colliders (Scripts/UIInputChecks.cs lays out the scene: control A
// around pixel x 176, control B around pixel x 304, both at pixel y 160).

#include <gtest/gtest.h>

#include <string>

#include "PlatformDependent/iPhonePlayer/iPhoneKeyboard.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Kits/Host/KitTouchScene.h"
#include "Tests/Managed/Kits/Host/UIKitHost.h"

namespace
{

const double kInputFrame = 1.0 / 30.0;
const int kOnA = 176;
const int kOnB = 304;
const int kRow = 160;

std::string Touch(int frame, int id, const char* phase, int x, int y = kRow)
{
    return KitTouch(frame, phase, x, y, id);
}

std::string Typed(int frame, const char* text)
{
    return KitTyped(frame, text);
}

std::string Return(int frame)
{
    return KitReturn(frame);
}

class UIInputManager : public UIKitTest
{
protected:
    // The cameras see the whole screen the touches land on, through a
    // render manager of the test's own; the rays meet a physics world of
    // the test's own.
    void SetUp() override
    {
        UIKitTest::SetUp();
        // The mouse the touches stand for, and the buttons, are the input manager's.
        ASSERT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kInputManager));
        ASSERT_EQ(nullptr, GetRenderManagerPtr());
        m_Scene.Install(m_Time, kScreenWidth, kScreenHeight);
    }

    void TearDown() override
    {
        UIKitTest::TearDown();
        m_Scene.Remove();
    }

    // The manager of the mode and the two controls, settled by one frame
    // (their Start, the manager's tables).
    void StartScene(const char* mode)
    {
        m_Camera = &MakeCamera(true);
        void* arguments[] = {ObjectToMonoObject(m_Camera), CreateMonoString(mode)};
        ASSERT_EQ("", Run("UIInputChecks", "SetUp", arguments));
        Step();
    }

    void Play(const std::string& lines, int frames) { PlayInput(lines, frames, kInputFrame); }

    std::string Call(const char* method) { return Run("UIInputChecks", method); }

    // One frame, ended as the player loop ends it: this frame's key changes are over.
    void Step() { StepFrame(kInputFrame); }

    Camera* m_Camera = nullptr;
    KitTouchScene m_Scene;
};

TEST_F(UIInputManager, APressDraggedOntoAnotherControlEndsThereAndTellsTheFirstItWasReleasedOutside)
{
    StartScene("TOUCH_ONLY");
    Play(Touch(1, 1, "began", kOnA) + Touch(2, 1, "moved", kOnA + 24) + Touch(3, 1, "moved", kOnB) +
             Touch(4, 1, "ended", kOnB),
         5);
    EXPECT_EQ("A[PRESS DRAG DRAG RELEASE_OUTSIDE] B[RELEASE]", Call("Heard"));
    int slot = 0;
    void* arguments[] = {&slot};
    EXPECT_EQ("B", Run("UIInputChecks", "TargetOf", arguments));
}

TEST_F(UIInputManager, ATapEndingOverAnotherControlReachesOnlyThePressedOne)
{
    StartScene("TOUCH_ONLY");
    Play(Touch(1, 1, "began", kOnA) + Touch(2, 1, "ended", kOnA + 3), 3);
    EXPECT_EQ("A[PRESS TAP] B[]", Call("Heard"));
}

// The tap distance is 5 pixels on each axis: 5 is still a tap, 6 is not,
// even when the pointer comes back.
TEST_F(UIInputManager, TheTapDistanceDecidesBetweenTapAndRelease)
{
    struct Case
    {
        int firstMove;
        int secondMove;
        const char* heard;
    };
    const Case kCases[] = {
        {5, 5, "A[PRESS DRAG TAP] B[]"},
        {6, 6, "A[PRESS DRAG RELEASE] B[]"},
        {-6, 0, "A[PRESS DRAG DRAG RELEASE] B[]"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.heard);
        TearDown();
        SetUp();
        StartScene("TOUCH_ONLY");
        std::string lines = Touch(1, 1, "began", kOnA) + Touch(2, 1, "moved", kOnA + c.firstMove);
        int end = 3;
        if (c.secondMove != c.firstMove)
            lines += Touch(end++, 1, "moved", kOnA + c.secondMove);
        Play(lines + Touch(end, 1, "ended", kOnA + c.secondMove), end + 1);
        EXPECT_EQ(c.heard, Call("Heard"));
    }
}

TEST_F(UIInputManager, ATouchPressCarriesNoMotionAndAHeldStillTouchIsIdle)
{
    StartScene("TOUCH_ONLY");
    Play(Touch(1, 1, "began", kOnA) + Touch(4, 1, "ended", kOnA), 5);
    EXPECT_EQ("A[PRESS IDLE IDLE TAP] B[]", Call("Heard"));
    float zero = 0.0f;
    void* arguments[] = {&zero, &zero};
    EXPECT_EQ("", Run("UIInputChecks", "ExpectPressDelta", arguments));
}

TEST_F(UIInputManager, AMousePressCarriesItsPositionAndAHeldStillMouseIsIdle)
{
    StartScene("MOUSE_ONLY");
    Play(Touch(1, 1, "began", kOnA) + Touch(4, 1, "ended", kOnA), 5);
    // Up and still over A afterwards, the mouse idles over it.
    EXPECT_EQ("A[PRESS IDLE IDLE TAP IDLE] B[]", Call("Heard"));
    float x = float(kOnA), y = float(kRow);
    void* arguments[] = {&x, &y};
    EXPECT_EQ("", Run("UIInputChecks", "ExpectPressDelta", arguments));
}

TEST_F(UIInputManager, EightTouchesOnFiveSlotsDeliverTheFirstFiveAndSkipTheRest)
{
    StartScene("TOUCH_ONLY");
    std::string lines;
    for (int id = 1; id <= 8; ++id)
        lines += Touch(1, id, "began", kOnA - 8 + 2 * id);
    LogCapture log;
    Play(lines, 1);
    void* arguments[] = {CreateMonoString("0 1 2 3 4")};
    EXPECT_EQ("", Run("UIInputChecks", "ExpectSlotsHeard", arguments));
    EXPECT_EQ(0, log.CountOfType(LogType_Error) + log.CountOfType(LogType_Exception));
}

TEST_F(UIInputManager, LockedInputStillReleasesThePressedControlAndAPressLetsTheHeldTargetGo)
{
    StartScene("TOUCH_ONLY");
    ASSERT_TRUE(ReplayInput(Touch(1, 1, "began", kOnA) + Touch(3, 1, "ended", kOnA) + Touch(4, 1, "began", kOnA) +
                            Touch(5, 1, "ended", kOnA)));
    Step();
    EXPECT_EQ("", Call("Lock"));
    Step();
    Step();
    Step();
    Step();
    // The press, then the locked frames: the release over A arrives; the new
    // press lets the held target go and reaches no one.
    EXPECT_EQ("A[PRESS TAP RELEASE_OUTSIDE] B[]", Call("Heard"));
    EXPECT_EQ("", Call("ExpectUnlockedAfterExtraUnlocks"));
}

TEST_F(UIInputManager, ASlotClaimedThroughTheFirstCameraIsNotTestedThroughTheSecond)
{
    Camera& first = MakeCamera(true);
    Camera& second = MakeCamera(true);
    void* arguments[] = {ObjectToMonoObject(&first), ObjectToMonoObject(&second)};
    ASSERT_EQ("", Run("UIInputChecks", "SetUpTwoCameras", arguments));
    Step();
    Play(Touch(1, 1, "began", kOnA) + Touch(2, 1, "ended", kOnA), 3);
    EXPECT_EQ("A[PRESS TAP] B[]", Call("Heard"));
}

TEST_F(UIInputManager, TheRayMovedFromOneControlToAnotherHoversTheNewOneAndLeavesTheOld)
{
    StartScene("RAY_ONLY");
    auto aim = [this](float x, int state) {
        void* arguments[] = {&x, &state};
        EXPECT_EQ("", Run("UIInputChecks", "AimRay", arguments));
        Step();
    };
    aim(-2.0f, 0);
    aim(2.0f, 0);
    EXPECT_EQ("A[HOVER LEAVE] B[HOVER]", Call("Heard"));
    // A one-frame press: down for exactly one frame.
    aim(2.0f, 1);
    EXPECT_EQ("", Call("ExpectRayRecordFinite"));
    Step();
    EXPECT_EQ("A[HOVER LEAVE] B[HOVER PRESS TAP]", Call("Heard"));
}

TEST_F(UIInputManager, ListenersComeAndGoInOrder)
{
    StartScene("TOUCH_ONLY");
    EXPECT_EQ("", Call("ListenersComeAndGoInOrder"));
}

TEST_F(UIInputManager, ADestroyedTargetOrListenerIsDroppedAndTheOthersGoOn)
{
    StartScene("TOUCH_ONLY");
    EXPECT_EQ("", Call("AddListeners"));
    LogCapture log;
    ASSERT_TRUE(ReplayInput(Touch(1, 1, "began", kOnA) + Touch(2, 1, "moved", kOnB) + Touch(3, 1, "ended", kOnB)));
    Step();
    // Added twice, removed once: one item still hears.
    EXPECT_EQ("1", Call("ListenerHeard"));
    EXPECT_EQ("", Call("DestroyPressedAndListener"));
    Step();
    Step();
    EXPECT_EQ("RELEASE", Call("BHeard"));
    int freed = 2;
    void* arguments[] = {&freed};
    EXPECT_EQ("", Run("UIInputChecks", "ExpectFreedListenerItems", arguments));
    EXPECT_EQ(0, log.CountOfType(LogType_Error) + log.CountOfType(LogType_Exception));
}

class UIInputFocus : public UIInputManager
{
protected:
    void StartField(bool secure)
    {
        StartScene("TOUCH_ONLY");
        void* arguments[] = {&secure};
        ASSERT_EQ("", Run("UIInputChecks", "SetUpField", arguments));
    }

    static const KeyboardView* InputView()
    {
        KeyboardDelegate* keyboard = GetKeyboardDelegate();
        return keyboard != nullptr ? keyboard->inputView : nullptr;
    }
};

TEST_F(UIInputFocus, APressOpensTheKeyboardTypedTextReachesTheControlAndReturnCommits)
{
    StartField(false);
    Play(Touch(1, 1, "began", kOnA) + Touch(2, 1, "ended", kOnA) + Typed(3, "42"), 4);
    bool onField = true;
    void* arguments[] = {&onField};
    EXPECT_EQ("", Run("UIInputChecks", "ExpectFocus", arguments));
    ASSERT_NE(nullptr, InputView());
    EXPECT_EQ("pin", InputView()->placeholder);
    EXPECT_TRUE(IsKeyboardVisible());
    EXPECT_EQ("begin apply:pin42", Call("FieldCalls"));
    Step();
    EXPECT_EQ("begin apply:pin42", Call("FieldCalls")) << "an unchanged text is not applied again";
}

TEST_F(UIInputFocus, ReturnCommitsAnUnchangedTextAndClosesTheKeyboard)
{
    StartField(false);
    Play(Touch(1, 1, "began", kOnA) + Touch(2, 1, "ended", kOnA) + Return(3), 4);
    EXPECT_EQ("begin apply:pin commit lose", Call("FieldCalls"));
    bool onField = false;
    void* arguments[] = {&onField};
    EXPECT_EQ("", Run("UIInputChecks", "ExpectFocus", arguments));
    EXPECT_FALSE(IsKeyboardVisible());
}

TEST_F(UIInputFocus, ASecureFieldShowsNoPlaceholder)
{
    StartField(true);
    Play(Touch(1, 1, "began", kOnA) + Touch(2, 1, "ended", kOnA), 3);
    ASSERT_NE(nullptr, InputView());
    EXPECT_EQ("", InputView()->placeholder);
    EXPECT_TRUE(InputView()->secure);
}

TEST_F(UIInputFocus, APressElsewhereTakesTheFocusAwayOnce)
{
    StartField(false);
    Play(Touch(1, 1, "began", kOnA) + Touch(2, 1, "ended", kOnA) + Touch(3, 1, "began", kOnB) +
             Touch(4, 1, "ended", kOnB) + Touch(5, 1, "began", 20) + Touch(6, 1, "ended", 20),
         7);
    EXPECT_EQ("begin lose", Call("FieldCalls"));
    EXPECT_FALSE(IsKeyboardVisible());
}

TEST_F(UIInputFocus, AFocusDroppedWhileTheTextIsAppliedEndsThePoll)
{
    StartField(false);
    Play(Touch(1, 1, "began", kOnA) + Touch(2, 1, "ended", kOnA), 3);
    EXPECT_EQ("", Call("DropFocusOnApply"));
    LogCapture log;
    Play(Return(1), 2);
    // No commit after the control let go of the focus itself.
    EXPECT_EQ("begin apply:pin lose", Call("FieldCalls"));
    EXPECT_EQ(0, log.CountOfType(LogType_Error) + log.CountOfType(LogType_Exception));
}

// A level load with a keyboard open and the input locked: a manager that
// stays settles (unlocked, keyboard closed, the kit's hooks run); a level
// that brings a new manager has it as the instance, without an error.
TEST_F(UIInputFocus, ALevelLoadUnlocksClosesTheKeyboardAndANewManagerTakesOverQuietly)
{
    StartField(false);
    Play(Touch(1, 1, "began", kOnA) + Touch(2, 1, "ended", kOnA), 3);
    ASSERT_TRUE(IsKeyboardVisible());
    EXPECT_EQ("", Call("LeaveALevel"));
    LogCapture log;
    MessageData level(1, kMessageDataInt);
    SendMessageToEveryActiveGameObject(kOnLevelWasLoaded, level);
    EXPECT_EQ("", Call("ExpectSettledAfterTheLevelLoad"));
    EXPECT_FALSE(IsKeyboardVisible());
    EXPECT_EQ("", Call("ReplaceTheManager"));
    EXPECT_EQ(0, log.CountOfType(LogType_Error));
}

} // namespace
