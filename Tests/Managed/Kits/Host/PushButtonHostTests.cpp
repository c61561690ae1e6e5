// The sprite and object push buttons in the embedded host: records given
// directly (Scripts/ButtonChecks.cs), and touches and the mouse through the
// UI input manager (ButtonSceneChecks: the sprite button around pixel x
// 176, the object button around 304, both at pixel y 160).

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Kits/Host/KitTouchScene.h"
#include "Tests/Managed/Kits/Host/UIKitHost.h"
#include "Tests/Runtime/Mono/ManagedAllocationCount.h"

namespace
{

// Mono reports allocations only when asked before the runtime starts.
const bool s_MenuAllocationsProfiled = EnableManagedAllocationCount();

const double kButtonFrame = 1.0 / 30.0;
const int kOnSprite = 176;
const int kOnObject = 304;
const int kOffBoth = 240;

std::string ButtonTouch(int frame, const char* phase, int x)
{
    return KitTouch(frame, phase, x, 160);
}

class PushButtonTest : public UIKitTest
{
protected:
    void SetUp() override
    {
        UIKitTest::SetUp();
        m_Scene.Install(m_Time, kScreenWidth, kScreenHeight);
    }

    void TearDown() override
    {
        UIKitTest::TearDown();
        m_Scene.Remove();
    }

    static std::string Check(const char* method, void** arguments = nullptr)
    {
        return Run("ButtonChecks", method, arguments);
    }

    // Both buttons behind the input manager of the mode, started by one frame.
    void StartScene(const char* mode)
    {
        void* arguments[] = {ObjectToMonoObject(&MakeCamera(true)), CreateMonoString(mode)};
        ASSERT_EQ("", Run("ButtonSceneChecks", "SetUp", arguments));
        Step();
    }

    void Play(const std::string& lines, int frames) { PlayInput(lines, frames, kButtonFrame); }
    void Step() { StepFrame(kButtonFrame); }

    static std::string Scene(const char* method) { return Run("ButtonSceneChecks", method); }

    // The states after each event given directly to one button.
    static std::string Feed(bool toObject, const char* events, const char* pointerKind)
    {
        MonoBoolean object = toObject;
        void* arguments[] = {&object, CreateMonoString(events), CreateMonoString(pointerKind)};
        return Run("ButtonChecks", "Feed", arguments);
    }

    KitTouchScene m_Scene;
};

class SpriteButton : public PushButtonTest
{
};
class ObjectButton : public PushButtonTest
{
};

void* Flag(MonoBoolean& value) { return &value; }

int CountOf(const std::string& text, const std::string& word)
{
    int count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

TEST_F(SpriteButton, EventsMoveBothButtonsThroughTheSameStates)
{
    struct Case
    {
        const char* events;
        const char* kind;
        const char* states;
    };
    const Case kCases[] = {
        {"PRESS LEAVE DRAG", "TOUCH", "PRESSED NORMAL PRESSED"},
        {"PRESS RELEASE_OUTSIDE", "TOUCH", "PRESSED NORMAL"},
        {"HOVER HOVER IDLE LEAVE", "MOUSE", "HIGHLIGHTED HIGHLIGHTED HIGHLIGHTED NORMAL"},
        {"PRESS TAP", "TOUCH", "PRESSED NORMAL"},
        {"PRESS RELEASE", "MOUSE", "PRESSED NORMAL"},
    };
    for (const Case& c : kCases)
    {
        for (bool toObject : {false, true})
        {
            MonoBoolean repeat = false;
            void* arguments[] = {Flag(repeat)};
            ASSERT_EQ("", Check("MakeBoth", arguments));
            EXPECT_EQ(c.states, Feed(toObject, c.events, c.kind)) << c.events << (toObject ? " (object)" : "");
        }
    }
}

// The hook sees the state before the event; the change handler runs once
// the call is scheduled, and the method itself in a later frame.
TEST_F(SpriteButton, TheHookComesFirstAndTheMethodRunsAFrameLater)
{
    MonoBoolean repeat = false;
    void* arguments[] = {Flag(repeat)};
    ASSERT_EQ("", Check("MakeBoth", arguments));
    EXPECT_EQ("PRESSED NORMAL", Feed(false, "PRESS TAP", "TOUCH"));
    EXPECT_EQ("hook:NORMAL hook:PRESSED changed:NORMAL ", Check("Heard"));
    StepFrame(kButtonFrame);
    EXPECT_EQ("clicked ", Check("Heard"));
    EXPECT_EQ("PRESSED NORMAL", Feed(false, "PRESS RELEASE_OUTSIDE", "TOUCH"));
    StepFrame(kButtonFrame);
    EXPECT_EQ("hook:NORMAL hook:PRESSED ", Check("Heard")) << "released outside: no call";
}

TEST_F(SpriteButton, HeldItCallsOnEveryEventWhilePressed)
{
    MonoBoolean repeat = true;
    void* arguments[] = {Flag(repeat)};
    for (bool toObject : {false, true})
    {
        ASSERT_EQ("", Check("MakeBoth", arguments));
        EXPECT_EQ("PRESSED PRESSED PRESSED NORMAL", Feed(toObject, "PRESS DRAG IDLE LEAVE", "TOUCH"));
        EXPECT_EQ("hook:NORMAL changed:PRESSED hook:PRESSED changed:PRESSED hook:PRESSED changed:PRESSED hook:PRESSED ",
                  Check("Heard"));
        StepFrame(kButtonFrame);
        EXPECT_EQ("clicked clicked clicked ", Check("Heard"));
    }
}

TEST_F(SpriteButton, TheSameStateRestartsNothing)
{
    EXPECT_EQ("", Check("TheSameStateRestartsNothing"));
}

TEST_F(SpriteButton, EnablingMovesToNormalAndOnDisableRestoresInput)
{
    EXPECT_EQ("", Check("EnablingAndDisablingTheComponent"));
}

TEST_F(SpriteButton, LayersHideWithoutTheirStateAndANullLayerIsReportedOnce)
{
    LogCapture log;
    EXPECT_EQ("", Check("LayersFollowTheButton"));
    EXPECT_EQ(1, log.Count("Button \"Layered\" has an empty layer sprite entry 0"));
    EXPECT_EQ(0, log.CountOfType(LogType_Exception));
}

TEST_F(SpriteButton, ALayerListNamingItsButtonIsCutWithOneError)
{
    LogCapture log;
    EXPECT_EQ("", Check("LayerCyclesAreCutAndGoOn"));
    EXPECT_EQ(1, log.Count("Control \"Self\" follows itself"));
    EXPECT_EQ(1, log.Count("Control \"First\" follows itself"));
    // The pair's cut falls where a walk comes back to, once for each.
    EXPECT_LE(log.Count("Control \"Second\" follows itself"), 1);
    EXPECT_EQ(0, log.CountOfType(LogType_Exception));
}

TEST_F(SpriteButton, ALongChainOfFollowersIsWalkedToItsEnd)
{
    LogCapture log;
    EXPECT_EQ("", Check("ALongChainOfFollowersIsWalkedToItsEnd"));
    EXPECT_EQ(0, log.CountOfType(LogType_Error));
    EXPECT_EQ(0, log.CountOfType(LogType_Exception));
}

TEST_F(SpriteButton, ManyLayersOverLongTransitionListsJoinOnlyWhatIsPlayed)
{
    LogCapture log;
    EXPECT_EQ("", Check("LayersJoinOnlyTheTransitionsPlayed"));
    EXPECT_EQ(0, log.CountOfType(LogType_Exception));
}

TEST_F(SpriteButton, AManagerButtonPressesTheRayPointer)
{
    EXPECT_EQ("", Check("AManagerButtonPressesTheRayPointer"));
}

TEST_F(SpriteButton, TargetButtonKindsSwitchPanels)
{
    EXPECT_EQ("", Check("TargetButtonKinds"));
}

// The load is asked of the engine only after the loading panel's show has
// ended; here the host has no levels, so the request shows as the engine's
// error naming the scene.
TEST_F(SpriteButton, ALoadSceneButtonLoadsAfterItsLoadingPanelIsShown)
{
    LogCapture log;
    MonoBoolean inNavigator = true;
    void* arguments[] = {CreateMonoString("Menu2"), &inNavigator};
    EXPECT_EQ("", Check("LoadWithPanel", arguments));
    EXPECT_EQ(0, log.Count("Level 'Menu2'"));
    float half = 0.3f;
    void* time[] = {&half};
    Check("PassPanelTime", time);
    EXPECT_EQ(0, log.Count("Level 'Menu2'"));
    Check("PassPanelTime", time);
    EXPECT_EQ(1, log.Count("Level 'Menu2'"));
}

TEST_F(SpriteButton, ALoadingPanelOutsideANavigatorWarnsAndLoadsNothing)
{
    LogCapture log;
    MonoBoolean inNavigator = false;
    void* arguments[] = {CreateMonoString("Menu2"), &inNavigator};
    EXPECT_EQ("", Check("LoadWithPanel", arguments));
    EXPECT_EQ(1, log.Count("Loading panel \"Loading\" of button \"Load\" is not in a panel navigator"));
    StepFrame(kButtonFrame);
    EXPECT_EQ(0, log.Count("Level 'Menu2'"));
}

TEST_F(SpriteButton, WithoutALoadingPanelTheLoadIsADelayedCall)
{
    LogCapture log;
    void* arguments[] = {CreateMonoString("Menu3")};
    Check("LoadAfterDelay", arguments);
    EXPECT_EQ(0, log.Count("Level 'Menu3'"));
    StepFrame(kButtonFrame);
    EXPECT_EQ(1, log.Count("Level 'Menu3'"));
}

// Through the input manager: a touch released on the button leaves it
// NORMAL, the mouse released over it HIGHLIGHTED.
TEST_F(SpriteButton, ATouchReleaseGivesNormalAndAMouseReleaseHighlighted)
{
    StartScene("TOUCH_ONLY");
    Play(ButtonTouch(1, "began", kOnSprite) + ButtonTouch(2, "ended", kOnSprite) + ButtonTouch(3, "began", kOnObject) +
             ButtonTouch(4, "ended", kOnObject),
         5);
    EXPECT_EQ("NORMAL NORMAL", Scene("States"));
    std::string heard = Scene("Heard");
    EXPECT_EQ(2, CountOf(heard, "clicked")) << heard;
}

TEST_F(ObjectButton, AMouseReleasedOverEitherButtonHighlightsIt)
{
    StartScene("MOUSE_ONLY");
    Play(ButtonTouch(1, "began", kOnSprite) + ButtonTouch(2, "ended", kOnSprite), 3);
    Play(ButtonTouch(1, "began", kOnObject) + ButtonTouch(2, "ended", kOnObject), 3);
    EXPECT_EQ("NORMAL HIGHLIGHTED", Scene("States")) << "the sprite button went NORMAL when the mouse left it";
}

TEST_F(ObjectButton, APressDraggedOffAndReleasedOutsideCallsNothing)
{
    StartScene("TOUCH_ONLY");
    Scene("Heard");
    Play(ButtonTouch(1, "began", kOnObject) + ButtonTouch(2, "moved", kOffBoth) + ButtonTouch(3, "ended", kOffBoth), 5);
    EXPECT_EQ("NORMAL NORMAL", Scene("States"));
    EXPECT_EQ("hook:PRESS:NORMAL hook:DRAG:PRESSED hook:RELEASE_OUTSIDE:PRESSED ", Scene("Heard"));
}

TEST_F(ObjectButton, DisabledItForwardsToItsContainerAndStaysDisabled)
{
    EXPECT_EQ("", Check("ADisabledObjectButtonForwardsToItsContainer"));
}

// A menu held still under the mouse: the input manager's delivery, the
// button's handling and the panels' idle transitions allocate nothing.
TEST_F(ObjectButton, ASteadyMenuFrameAllocatesNoManagedMemory)
{
    ASSERT_TRUE(s_MenuAllocationsProfiled);
    StartScene("MOUSE_ONLY");
    ASSERT_EQ("", Run("ButtonSceneChecks", "AddMenu"));
    Play(ButtonTouch(1, "began", kOnSprite) + ButtonTouch(2, "moved", kOnSprite + 1), 4);
    StartManagedAllocationCount(true);
    for (int i = 0; i < 10; ++i)
        Step();
    StopManagedAllocationCount();
    std::string classes;
    for (const auto& entry : CountedManagedAllocationsByClass())
        classes += entry.first + " x" + std::to_string(entry.second) + " ";
    EXPECT_EQ(0, CountedManagedAllocations()) << classes;
    EXPECT_EQ("PRESSED NORMAL", Scene("States"));
}

} // namespace
