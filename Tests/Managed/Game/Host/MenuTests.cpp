// Touch tracks, menu buttons, the pause and the transition manager in the
// game host, driven by recorded touches (Scripts/MenuChecks.cs): tracks leave
// one per frame, the mouse stands in for a finger off the device, buttons
// press only where a touch begins strictly inside them, the pause panel
// slides on real time while game time stands, and transitions run the
// leaving routines of the current step before the arriving ones of the next.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <string>
#include <vector>

#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Export/ApplicationBindings.h"
#include "Runtime/Export/iPhoneBindings.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Managed/Game/Host/GameTestHost.h"
#include "Tests/Runtime/Animation/SlideClipSupport.h"

namespace
{

std::string MenuTouchLine(int frame, int finger, const char* phase, int x, int y)
{
    return "{\"frame\": " + std::to_string(frame) + ", \"touch\": {\"id\": " + std::to_string(finger) +
           ", \"phase\": \"" + phase + "\", \"position\": [" + std::to_string(x) + ", " + std::to_string(y) + "]}}\n";
}

// A tap at a pixel (origin bottom left) of a screen of that height: down at
// one frame, up at another.
std::string MenuTap(int down, int up, int finger, int x, int pixelY, int screenHeight)
{
    return MenuTouchLine(down, finger, "began", x, screenHeight - pixelY) +
           MenuTouchLine(up, finger, "ended", x, screenHeight - pixelY);
}

std::string Text(MonoObject* boxed)
{
    return boxed != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(boxed)) : "(threw)";
}

float FloatOf(MonoObject* boxed)
{
    return boxed != nullptr ? *static_cast<float*>(mono_object_unbox(boxed)) : NAN;
}

bool BoolOf(MonoObject* boxed)
{
    return boxed != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(boxed)) != 0;
}

// The game's scenes' cameras are engine objects: orthographic at size 10.
// Tests that read keys or the mouse install an input manager, as the player has.
class MenuTest : public GameTest
{
protected:
    void TearDown() override
    {
        GameTest::TearDown();
        if (m_Input != nullptr)
        {
            SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
            DestroySingleObject(m_Input);
        }
    }

    InputManager& UseInputManager()
    {
        if (InputManager* present = GetInputManagerPtr())
            return *present;
        m_Input = static_cast<InputManager*>(Object::Produce(ClassID(InputManager), 0, nullptr, CreateNormal));
        m_Input->Reset();
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Input);
        return *m_Input;
    }

    MonoObject* OrthographicCamera(const char* name)
    {
        GameObject* owner = MakeGameObject(name);
        std::string error;
        auto* camera = static_cast<Camera*>(AddComponent(*owner, ClassID(Camera), nullptr, &error));
        EXPECT_NE(nullptr, camera) << error;
        if (camera == nullptr)
            return nullptr;
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(10.0f);
        return ObjectToMonoObject(owner);
    }

    void PlaceMenuCamera()
    {
        void* arguments[] = {OrthographicCamera("Menu Camera")};
        Call("MenuChecks", "PlaceMenuCamera", arguments);
    }

    // Two frames of the recorded input, then a screen change of three
    // frames played to its end: the fingers down meanwhile began on an
    // earlier screen.
    void PlayAScreenChange()
    {
        StepFrames(2);
        int frames = 3;
        void* change[] = {CreateMonoString("A"), &frames};
        Call("MenuChecks", "RunSlow", change);
        StepFrames(4);
        Run("MenuChecks", "TransitionLog");
    }

    InputManager* m_Input = nullptr;
};

class TouchTracks : public MenuTest
{
protected:
    std::string Frames() { return Run("MenuChecks", "TrackFrames"); }
};

TEST_F(TouchTracks, AMovedFingerWithoutATrackBeginsOneAndOneFromAnEarlierScreenHasNone)
{
    EXPECT_EQ("", Run("MenuChecks", "AFingerFromAnEarlierScreenHasNoTrackUntilLifted"));
}

// Off the device the mouse (here the touch-driven one) is finger 0: held
// still it is stationary, moved it moves, and its velocity is always zero.
TEST_F(TouchTracks, OffTheDeviceTheMouseIsFingerZeroWithNoVelocity)
{
    InputManager& input = UseInputManager();
    SetScriptPlatform(0);
    ASSERT_TRUE(ReplayInput(MenuTouchLine(2, 7, "began", 100, 100) + MenuTouchLine(4, 7, "moved", 130, 100) +
                            MenuTouchLine(6, 7, "ended", 130, 100)));
    Call("MenuChecks", "PlaceTrackRecorder");
    for (int frame = 0; frame < 8; ++frame)
    {
        StepFrame();
        // As the player loop closes a frame: keys pressed in it are held from now on.
        input.EndFrame();
    }
    EXPECT_EQ("|0:0;|0:2;|0:1;|0:2;|0:3;||", Frames());
    SetScriptPlatform(kScriptPlatformPlayer);
}

// The promotion screen's touch tracker: entries as the recorder wrote them
// after each frame's updates.
class TouchTrackerTest : public MenuTest
{
protected:
    std::string Frames() { return Run("MenuChecks", "TrackerFrames"); }
};

// Off the device (platform 0) a click held still is one entry, began then
// stationary, ended for a frame after release, and gone the frame after.
TEST_F(TouchTrackerTest, AHeldClickIsOneEntryGoneTwoFramesAfterRelease)
{
    InputManager& input = UseInputManager();
    SetScriptPlatform(0);
    ASSERT_TRUE(ReplayInput(MenuTouchLine(1, 3, "began", 100, 100) + MenuTouchLine(5, 3, "ended", 100, 100)));
    Call("MenuChecks", "PlaceTrackerRecorder");
    for (int frame = 0; frame < 8; ++frame)
    {
        StepFrame();
        input.EndFrame();
    }
    SetScriptPlatform(kScriptPlatformPlayer);
    EXPECT_EQ("|0:0;|0:2;|0:2;|0:3;|||", Frames());
}

// Both trackers on the device, fed the engine's touches: two fingers end
// in frame 4, and the clean-ups of frames 5 and 6 take one each.
class BothTrackers : public MenuTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(BothTrackers, TwoFingersEndingTogetherLeaveOverTwoFrames)
{
    ASSERT_TRUE(ReplayInput(MenuTouchLine(2, 1, "began", 100, 100) + MenuTouchLine(2, 2, "began", 200, 100) +
                            MenuTouchLine(4, 1, "ended", 100, 100) + MenuTouchLine(4, 2, "ended", 200, 100)));
    const std::string tracker = GetParam();
    Call("MenuChecks", ("Place" + tracker + "Recorder").c_str());
    StepFrames(6);
    // The engine numbers the fingers from 0.
    EXPECT_EQ("|0:0;1:0;|0:2;1:2;|0:3;1:3;|1:3;|", Run("MenuChecks", (tracker + "Frames").c_str()));
}

// A finger down as a screen change starts, with a resting finger's
// one-point tremor every frame, and one put down while the change runs are
// no touch on the screen after it; once lifted, a finger's next touch is.
TEST_P(BothTrackers, FingersFromAnEarlierScreenAreNoTouchUntilLifted)
{
    std::string lines = MenuTouchLine(0, 1, "began", 100, 100) + MenuTouchLine(3, 2, "began", 200, 100);
    for (int frame = 1; frame < 8; ++frame)
        lines += MenuTouchLine(frame, 1, "moved", 100 + frame % 2, 100);
    lines += MenuTouchLine(8, 1, "ended", 100, 100) + MenuTouchLine(9, 2, "ended", 200, 100) +
             MenuTouchLine(11, 1, "began", 100, 100) + MenuTouchLine(12, 1, "ended", 100, 100);
    ASSERT_TRUE(ReplayInput(lines));
    PlayAScreenChange();
    const std::string tracker = GetParam();
    Call("MenuChecks", ("Place" + tracker + "Recorder").c_str());
    StepFrames(8);
    // The engine numbers the fingers from 0: the first finger is 0 again after its lift.
    EXPECT_EQ("||||0:0;|0:3;||", Run("MenuChecks", (tracker + "Frames").c_str()));
}

INSTANTIATE_TEST_SUITE_P(MenuAndPromotion, BothTrackers, ::testing::Values("Track", "Tracker"));

TEST_F(TouchTrackerTest, AMovedUnknownFingerBeginsOneFromAnEarlierScreenNothingAndEmptyIsNull)
{
    EXPECT_EQ("", Run("MenuChecks", "TrackerCarriesNothingFromBeforeAndEmptyIsNull"));
}

// Cameras map points to the render manager's window, kept the screen's size.
class MenuButtons : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        m_Render = m_Made.Produce<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, m_Render);
        UseScreen(kScreenWidth, kScreenHeight);
    }

    void TearDown() override
    {
        MenuTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        m_Made.DestroySurvivors();
    }

    void UseScreen(int width, int height)
    {
        GetScreenManager().SetScreenSize(width, height);
        m_Render->SetWindowRect(Rectf(0.0f, 0.0f, float(width), float(height)));
    }

    void PlaceButtons()
    {
        Material* grey = m_Made.Produce<Material>();
        void* arguments[] = {ObjectToMonoObject(grey), OrthographicCamera("Menu Camera")};
        Call("MenuChecks", "PlaceButtons", arguments);
    }

    std::string Presses() { return Run("MenuChecks", "Presses"); }

    MadeObjects m_Made;
    RenderManager* m_Render = nullptr;
};

// The view keeps its width at 1.5: a 4:3 screen sees 1.125 times as high.
TEST_F(MenuButtons, TheMenuCameraFitsItsSizeToTheScreensAspect)
{
    const struct
    {
        int width, height;
        float size;
    } kScreens[] = {{480, 320, 10.0f}, {960, 640, 10.0f}, {1024, 768, 11.25f}};
    for (const auto& screen : kScreens)
    {
        UseScreen(screen.width, screen.height);
        PlaceMenuCamera();
        StepFrame();
        EXPECT_FLOAT_EQ(screen.size, FloatOf(Call("MenuChecks", "OrthoSize"))) << screen.width << " x " << screen.height;
        Run("Check", "DestroyMade");
    }
}

// At 480 x 320 a unit is 16 pixels: the two-unit button at the middle
// spans 224..256 by 144..176. A tap on its left edge does not press; the
// latched button fires once, the re-armed once per tap however long held,
// the dimmed never, and the two overlapping together.
TEST_F(MenuButtons, PressesBeginStrictlyInsideAndFireAsArmed)
{
    UseScreen(480, 320);
    const int h = 320;
    ASSERT_TRUE(ReplayInput(MenuTap(3, 4, 1, 224, 160, h) + MenuTap(6, 7, 1, 240, 160, h) +
                            MenuTap(9, 10, 1, 240, 160, h) + MenuTap(12, 17, 2, 320, 160, h) +
                            MenuTap(19, 20, 2, 320, 160, h) + MenuTap(22, 23, 3, 160, 160, h) +
                            MenuTap(25, 26, 4, 244, 256, h)));
    PlaceButtons();
    StepFrame();
    void* latched[] = {CreateMonoString("Latched")};
    EXPECT_EQ("224 144 256 176", Text(Call("MenuChecks", "ScreenRect", latched)));
    StepFrames(29);
    std::string presses = Presses();
    auto count = [&presses](const std::string& name)
    {
        int found = 0;
        for (size_t at = presses.find(name + "@"); at != std::string::npos; at = presses.find(name + "@", at + 1))
            ++found;
        return found;
    };
    EXPECT_EQ(1, count("Latched")) << presses;
    EXPECT_EQ(2, count("Rearmed")) << presses;
    EXPECT_EQ(0, count("Dimmed")) << presses;
    ASSERT_EQ(1, count("Over A")) << presses;
    ASSERT_EQ(1, count("Over B")) << presses;
    EXPECT_EQ(presses.substr(presses.find("Over A@") + 7, 2), presses.substr(presses.find("Over B@") + 7, 2))
        << "in the same frame: " << presses;
}

// A finger resting on a re-armed button since before a screen change,
// moving a point to and fro every frame, presses nothing on the screen
// after it; lifted, the next tap presses once.
TEST_F(MenuButtons, AFingerRestingSinceAnEarlierScreenPressesNothingUntilLifted)
{
    UseScreen(480, 320);
    const int h = 320;
    std::string lines = MenuTouchLine(0, 1, "began", 320, h - 160);
    for (int frame = 1; frame < 40; ++frame)
        lines += MenuTouchLine(frame, 1, "moved", 320 + frame % 2, h - 160 + (frame / 2) % 2);
    lines += MenuTouchLine(40, 1, "ended", 320, h - 160) + MenuTap(44, 45, 1, 320, 160, h);
    ASSERT_TRUE(ReplayInput(lines));
    PlayAScreenChange();
    PlaceButtons();
    StepFrames(36);
    EXPECT_EQ("", Presses());
    StepFrames(6);
    std::string presses = Presses();
    EXPECT_EQ(0u, presses.find("Rearmed@")) << presses;
    EXPECT_EQ(std::string::npos, presses.find(' ')) << "one press: " << presses;
}

// A change past its frames holds nothing back: not a press, nor a finger
// put down after it (it began on no earlier screen).
TEST_F(MenuButtons, AChangePastItsFramesCarriesNoFingerPutDownAfter)
{
    UseScreen(480, 320);
    ASSERT_TRUE(ReplayInput(MenuTap(12, 13, 1, 320, 160, 320)));
    int abandonAfter = 3;
    void* frames[] = {&abandonAfter};
    Call("MenuChecks", "SetAbandonFrames", frames);
    int length = 60;
    void* change[] = {CreateMonoString("A"), &length};
    Call("MenuChecks", "RunSlow", change);
    PlaceButtons();
    StepFrames(16);
    Call("MenuChecks", "RestoreAbandonFrames");
    Run("MenuChecks", "TransitionLog");
    EXPECT_EQ(0u, Presses().find("Rearmed@")) << Presses();
}

TEST_F(MenuButtons, ThePulseStaysWithinHalfAPercentOfRestAndAHiddenButtonKeepsItsScale)
{
    PlaceButtons();
    void* shown[] = {CreateMonoString("Latched"), nullptr};
    MonoBoolean hidden = false;
    shown[1] = &hidden;
    Call("MenuChecks", "StartPulse", shown);
    MonoBoolean yes = true;
    void* hiding[] = {CreateMonoString("Rearmed"), &yes};
    Call("MenuChecks", "StartPulse", hiding);
    float lowest = 2.0f, highest = 2.0f;
    for (int frame = 0; frame < 1000; ++frame)
    {
        StepFrame();
        float scale = std::stof(Text(Call("MenuChecks", "ScaleOf", shown)));
        lowest = std::min(lowest, scale);
        highest = std::max(highest, scale);
    }
    EXPECT_GE(lowest, 2.0f * 0.995f);
    EXPECT_LE(highest, 2.0f * 1.005f);
    EXPECT_GT(highest - lowest, 2.0f * 0.009f) << "it swings the whole range";
    EXPECT_EQ("2", Text(Call("MenuChecks", "ScaleOf", hiding)));
}

class PauseAndPanel : public MenuTest
{
protected:
    void PlacePausePanel()
    {
        void* arguments[] = {OrthographicCamera("Menu Camera")};
        Call("MenuChecks", "PlacePausePanel", arguments);
    }

    std::string Height() { return Run("MenuChecks", "PanelHeight"); }
};

// At 960 x 640 the menu view is 20 units high: the panel waits at 25. A
// second Pause starts no second slide; the slide ends within 0.3 s of real
// time while game time stands still.
TEST_F(PauseAndPanel, PausingFreezesGameTimeAndSlidesThePanelInOnRealTime)
{
    PlacePausePanel();
    StepFrame();
    EXPECT_EQ("50", Height());
    Call("MenuChecks", "Pause");
    EXPECT_FLOAT_EQ(0.0f, Time().GetTimeScale());
    double frozenAt = Time().GetCurTime();
    EXPECT_EQ("25", Height());
    StepFrames(3);
    std::string sliding = Height();
    EXPECT_NE("25", sliding);
    Call("MenuChecks", "Pause");
    EXPECT_EQ(sliding, Height()) << "a second Pause starts no second slide";
    StepFrames(9);
    EXPECT_EQ("0", Height()) << "0.3 s of real time";
    EXPECT_TRUE(BoolOf(Call("MenuChecks", "IsPaused")));
    EXPECT_DOUBLE_EQ(frozenAt, Time().GetCurTime()) << "game time stood still";

    Call("MenuChecks", "Resume");
    EXPECT_FLOAT_EQ(1.0f, Time().GetTimeScale());
    StepFrames(12);
    EXPECT_EQ("25", Height()) << "slid back up";
}

TEST_F(PauseAndPanel, ResumingWhenNotPausedOnlySetsNormalSpeed)
{
    PlacePausePanel();
    StepFrame();
    Time().SetTimeScale(0.5f);
    Call("MenuChecks", "Resume");
    EXPECT_FLOAT_EQ(1.0f, Time().GetTimeScale());
    StepFrames(3);
    EXPECT_EQ("50", Height()) << "no hide slide";
    EXPECT_FALSE(BoolOf(Call("MenuChecks", "IsPaused")));
}

class Transitions : public GameTest
{
protected:
    void RunLogged(const char* name)
    {
        void* arguments[] = {CreateMonoString(name)};
        Call("MenuChecks", "RunLogged", arguments);
    }

    std::string Log() { return Run("MenuChecks", "TransitionLog"); }
    bool Busy() { return BoolOf(Call("MenuChecks", "TransitionBusy")); }
};

// The first Run only arrives; the next runs the current step's leaving
// routine to its end, then the new step's arriving one. Each routine here
// takes two frames.
TEST_F(Transitions, TheFirstRunOnlyArrivesAndLaterOnesLeaveFirst)
{
    int frame = Time().GetFrameCount();
    auto at = [&frame](int offset) { return std::to_string(frame + offset); };
    RunLogged("A");
    EXPECT_TRUE(Busy());
    EXPECT_EQ("A enter " + at(0), Log());
    StepFrames(4);
    EXPECT_EQ("A enter done " + at(2), Log());
    EXPECT_FALSE(Busy());

    frame = Time().GetFrameCount();
    RunLogged("B");
    StepFrames(8);
    std::string log = Log();
    EXPECT_EQ(0u, log.find("A exit " + at(0) + ", A exit done " + at(2) + ", B enter ")) << log;
    EXPECT_NE(std::string::npos, log.find("B enter done")) << log;
    EXPECT_FALSE(Busy());
    EXPECT_EQ("Transitions awakened True just started False", Run("MenuChecks", "ManagerState"));
}

// One screen change at a time: a Run while one runs, in the same frame or a
// later one, is dropped, and the current step stays the running one's.
TEST_F(Transitions, ARunWhileOneRunsIsDroppedAndThePairGivesOneChange)
{
    int frame = Time().GetFrameCount();
    auto at = [&frame](int offset) { return std::to_string(frame + offset); };
    RunLogged("A");
    RunLogged("B");
    StepFrames(1);
    RunLogged("C");
    StepFrames(3);
    EXPECT_EQ("A enter " + at(0) + ", A enter done " + at(2), Log());
    EXPECT_FALSE(Busy());

    frame = Time().GetFrameCount();
    RunLogged("D");
    StepFrames(8);
    std::string log = Log();
    EXPECT_EQ(0u, log.find("A exit " + at(0) + ", A exit done " + at(2) + ", D enter ")) << log;
}

// A routine that throws ends its change there, with an error: the gate
// opens in that frame and the next change runs.
TEST_F(Transitions, ARoutineThatThrowsEndsItsChangeWithAnError)
{
    {
        LogCapture log;
        Call("MenuChecks", "RunThrowing");
        EXPECT_TRUE(Busy());
        StepFrames(2);
        EXPECT_FALSE(Busy());
        EXPECT_EQ(1, log.Count("a routine that fails")) << "named once, in the change's error";
        EXPECT_EQ(1, log.CountOfType(LogType_Error));
    }
    RunLogged("A");
    StepFrames(3);
    EXPECT_NE(std::string::npos, Log().find("A enter done"));
}

// A change older than its frames is abandoned by the next Run: it goes no
// further, and its end, had it one, clears no other change's gate. Here
// the abandoned change would run on for ten more frames; the one that
// replaced it holds the gate to its own end.
TEST_F(Transitions, AnAbandonedChangeStopsAndItsEndClearsNoOtherGate)
{
    void* frames[] = {nullptr};
    int abandonAfter = 5;
    frames[0] = &abandonAfter;
    Call("MenuChecks", "SetAbandonFrames", frames);
    auto runSlow = [this](const char* name, int length)
    {
        void* arguments[] = {CreateMonoString(name), &length};
        return BoolOf(Call("MenuChecks", "RunSlow", arguments));
    };
    EXPECT_TRUE(runSlow("A", 16));
    StepFrames(3);
    EXPECT_FALSE(runSlow("B", 2)) << "dropped while A is young";
    StepFrames(4);
    EXPECT_FALSE(BoolOf(Call("MenuChecks", "TransitionChanging"))) << "A is past its frames";
    {
        LogCapture log;
        EXPECT_TRUE(runSlow("C", 4));
        EXPECT_TRUE(log.Contains("did not finish in 5 frames")) << "a warning names the abandoned change";
    }
    std::string before = Log();
    StepFrames(3);
    EXPECT_TRUE(Busy());
    EXPECT_FALSE(runSlow("D", 2)) << "C holds the gate";
    StepFrames(12);
    std::string after = Log();
    EXPECT_FALSE(Busy());
    EXPECT_EQ(std::string::npos, after.find("A ")) << "A ran no further: " << after;
    EXPECT_NE(std::string::npos, after.find("C done")) << after;
    EXPECT_NE(std::string::npos, before.find("A 6")) << before;
    Call("MenuChecks", "RestoreAbandonFrames");
}

TEST_F(Transitions, ASecondManagerStaysUnusedAndADestroyedOneIsMadeAnew)
{
    EXPECT_EQ("", Run("MenuChecks", "SecondManagerIsUnused"));
}

TEST_F(Transitions, OnlyTheFirstPhoneAndTouchModelsAreOld)
{
    const struct
    {
        int generation;
        bool old;
    } kModels[] = {{1, true}, {2, true}, {3, false}, {4, true}, {5, true}, {6, false}, {0, false}, {8, false}};
    for (const auto& model : kModels)
    {
        SetScriptDeviceGeneration(model.generation);
        EXPECT_EQ(model.old, BoolOf(Call("MenuChecks", "IsOldDevice"))) << "generation " << model.generation;
    }
    SetScriptDeviceGeneration(-1);
}

class SmallScripts : public MenuTest
{
protected:
    void TearDown() override
    {
        MenuTest::TearDown();
        m_Made.DestroySurvivors();
    }

    MadeObjects m_Made;
};

// 0.95..1.05 of rest over a period of 2π/6 s.
TEST_F(SmallScripts, TheScalePulseSwingsFivePerCentAboutRest)
{
    Call("SmallScriptChecks", "PlaceScalePulse");
    float lowest = 10.0f, highest = 0.0f;
    for (int frame = 0; frame < 40; ++frame)
    {
        StepFrame();
        std::string scale = Run("SmallScriptChecks", "PulseScale");
        float x = std::stof(scale.substr(0, scale.find(' ')));
        float y = std::stof(scale.substr(scale.find(' ') + 1));
        EXPECT_NEAR(2.0f * y / 4.0f, x, 1e-5f) << "both axes by one factor";
        lowest = std::min(lowest, x);
        highest = std::max(highest, x);
    }
    EXPECT_GE(lowest, 2.0f * 0.95f - 1e-5f);
    EXPECT_LE(highest, 2.0f * 1.05f + 1e-5f);
    EXPECT_LT(lowest, 2.0f * 0.96f);
    EXPECT_GT(highest, 2.0f * 1.04f);
}

TEST_F(SmallScripts, TheStepMarkerGoesFromPendingToDoneOnce)
{
    EXPECT_EQ("", Run("SmallScriptChecks", "StepMarkerStates"));
}

TEST_F(SmallScripts, OnlyAnExactFourByThreeScreenFitsTheBackdropCamera)
{
    const struct
    {
        int width, height;
        float size;
    } kScreens[] = {{1024, 768, 11.25f}, {960, 640, 10.0f}, {1280, 800, 10.0f}, {1023, 768, 10.0f}};
    for (const auto& screen : kScreens)
    {
        GetScreenManager().SetScreenSize(screen.width, screen.height);
        void* arguments[] = {OrthographicCamera("Backdrop Camera")};
        Call("SmallScriptChecks", "PlaceFittedCamera", arguments);
        StepFrame();
        EXPECT_FLOAT_EQ(screen.size, FloatOf(Call("SmallScriptChecks", "FittedSize", arguments)))
            << screen.width << " x " << screen.height;
        Run("Check", "DestroyMade");
    }
}

// Axis 1 swings y by 2 with a period of 10 s; axis 2 pins the object at its
// start whatever moves it.
TEST_F(SmallScripts, ABobberSwingsItsAxisAndAnyOtherPinsIt)
{
    for (int axis : {1, 2})
    {
        void* arguments[] = {&axis};
        Call("SmallScriptChecks", "PlaceBobber", arguments);
    }
    StepFrame();
    int pinned = 2, swinging = 1;
    void* pinnedArgument[] = {&pinned};
    void* swingingArgument[] = {&swinging};
    Call("SmallScriptChecks", "MoveBobber", pinnedArgument);
    StepFrame();
    EXPECT_EQ("1 2 3", Run("SmallScriptChecks", "BobberPosition", pinnedArgument));
    std::string at = Run("SmallScriptChecks", "BobberPosition", swingingArgument);
    float y = std::stof(at.substr(2, at.rfind(' ') - 2));
    float expected = 2.0f + 2.0f * std::sin(float(Time().GetCurTime()) * 0.1f * 6.2831855f);
    EXPECT_NEAR(expected, y, 1e-3f) << at;
}

// Three clips: the back step wraps to the last, the forward one to the
// first, the key steps forward; each step plays its clip. One clip replays.
const char kPreviewKey[] = "n";

TEST_F(SmallScripts, TheAnimationPreviewStepsThroughItsClipsAndWraps)
{
    AnimationClip::SetClipChangeCallback(&AnimationState::OnClipChanged);
    InputManager& input = UseInputManager();
    for (int count : {3, 1})
    {
        GameObject* animated = MakeGameObject("Previewed");
        std::string error;
        auto* animation = static_cast<Animation*>(AddComponent(*animated, ClassID(Animation), nullptr, &error));
        ASSERT_NE(nullptr, animation) << error;
        std::vector<PPtr<AnimationClip>> clips;
        for (int i = 0; i < count; ++i)
            clips.push_back(MakeSlideClip(m_Made, ("Clip" + std::to_string(i)).c_str()));
        animation->SetClips(clips);
        void* place[] = {ObjectToMonoObject(animated)};
        Call("SmallScriptChecks", "PlacePreview", place);
        StepFrame();
        auto step = [&](int by)
        {
            void* arguments[] = {ObjectToMonoObject(animated), &by};
            return Run("SmallScriptChecks", "PreviewStep", arguments);
        };
        if (count == 3)
        {
            EXPECT_EQ("2 Clip2", step(-1)) << "back from the first wraps to the last";
            EXPECT_EQ("0 Clip0", step(1)) << "on from the last wraps to the first";
            input.SetKeyState(KeyNameToCode(kPreviewKey), true);
            StepFrame();
            input.EndFrame();
            input.SetKeyState(KeyNameToCode(kPreviewKey), false);
            EXPECT_EQ("1 Clip1", step(0)) << "the key steps on";
        }
        else
        {
            EXPECT_EQ("0 Clip0", step(-1));
            EXPECT_EQ("0 Clip0", step(1));
        }
    }
    AnimationClip::SetClipChangeCallback(nullptr);
}

TEST_F(SmallScripts, ARelayWithoutAReceiverLogsAndTheMessengerSignalsItsParent)
{
    {
        LogCapture log;
        Call("SmallScriptChecks", "RelayAndMessenger");
        EXPECT_TRUE(log.Contains("NobodyTakesThis")) << "the core bindings' no-receiver error";
        EXPECT_EQ(1, log.CountOfType(LogType_Error));
    }
    StepFrame();
    EXPECT_EQ("first second", Run("SmallScriptChecks", "MessengerSignals"));
}

} // namespace
