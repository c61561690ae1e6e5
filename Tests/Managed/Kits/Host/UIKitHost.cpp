/*
 * Prepares the engine around each kit test and drives it frame by frame. A global environment
 * registers the engine's classes before any test runs; the fixture's SetUp then creates the
 * screen, touch input, scripts and a time manager that reads m_Now, and TearDown takes them away
 * again. In between, a test loads recorded input with ReplayInput and calls StepFrame, which feeds
 * that frame's events, moves the clock and runs the updates. Run asks a script method for its
 * failures as text.
 */
#include "Tests/Managed/Kits/Host/UIKitHost.h"

#include <gtest/gtest.h>

#include "Runtime/Animation/RegisterAnimationClasses.h"
#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Platform/Input/ScriptedInputSource.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "PlatformDependent/iPhonePlayer/ShellInputDelegate.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/iPhoneKeyboard.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Dynamics/RegisterPhysicsClasses.h"
#include "Runtime/Export/CameraBindings.h"
#include "Runtime/Export/RandomBindings.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/Random.h"
#include "Tests/Runtime/Camera/RenderingClassesSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// The rendering classes, the colliders (controls fit them to their labels),
// and the animation and audio components (the kit's animations drive them)
// join the registry before the runtime's engine start.
class UIKitEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterRenderingClasses();
        RegisterPhysicsClasses();
        RegisterAnimationClasses();
        RegisterAudioClasses();
        ScriptingTestRuntime::Get().LoadedManager();
        // Cameras answer the scripts' conversions, as the player installs them.
        SetScriptCameraCalls(&GetCameraScriptCallTable());
    }
    void TearDown() override { SetScriptCameraCalls(nullptr); }
};
// gtest takes ownership of the environment and calls its SetUp before the first test. Initializing
// a namespace-scope constant makes the registration happen before main starts the tests.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new UIKitEnvironment);

} // namespace

// The replayed input goes through the shell's delegate, as the player's does.
struct UIKitTest::Input
{
    ScriptedInputSource source;
    ShellInputDelegate delegate;
};

// Constructor and destructor are defaulted here because the unique_ptr to Input needs the complete
// type, which the header only declares.
UIKitTest::UIKitTest() = default;
UIKitTest::~UIKitTest() = default;

void UIKitTest::SetUp()
{
    ScriptComponentTest::SetUp();
    // Remembers whether this fixture made the screen manager, so that TearDown destroys only its
    // own and leaves one that was already there.
    m_OwnScreen = GetScreenManagerPtr() == nullptr;
    if (m_OwnScreen)
        CreateScreenManager();
    GetScreenManager().SetScreenSize(kScreenWidth, kScreenHeight);
    SetTouchContentScale(1.0f);
    SetKeyboardScreenSize(float(kScreenWidth), float(kScreenHeight));
    InitTouchInput();
    MakeScript("TestSprite");
    MakeFirstPassScript("SpriteBatchManager");
    MakeFirstPassScript("SpriteAnimPump");
    MakeFirstPassScript("StateSprite");
    MakeFirstPassScript("SuperSprite");
    MakeFirstPassScript("StaticSprite");
    MakeFirstPassScript("AnimatedSprite");
    MakeFirstPassScript("StateSpriteVariant");
    MakeScript("RecordingStateSprite");
    MakeFirstPassScript("SpriteText");
    MakeFirstPassScript("UIInputManager");
    MakeFirstPassScript("ZarnAnimManager");
    MakeScript("RecordingSpriteControl");
    MakeScript("RecordingUIControl");
    MakeScript("FocusControl");
    MakeScript("RecordingContainer");
    MakeScript("ListenerOwner");
    // The callback captures this fixture and reads m_Now at each call, so AdvanceClock takes
    // effect without telling the manager. TearDown has to remove the manager while the fixture
    // still exists.
    m_Time = InstallScriptedTimeManager([this]() { return m_Now; });
    // Its frame count tells the coroutines waiting for the next frame.
    if (m_Time != nullptr)
        SetGameClock(m_Time);
    // A fixed seed makes the scripts' random draws the same in each run, whatever earlier tests
    // drew.
    GetScriptRandom().SetSeed(57);
}

void UIKitTest::TearDown()
{
    // Playing is switched on first, so DestroyMade runs in a playing world whatever state the test
    // left.
    SetWorldPlaying(true);
    Run("Check", "DestroyMade");
    // The game clock lets go of the manager before the manager is removed; the other order would
    // leave the clock pointing at it.
    if (m_Time != nullptr)
        SetGameClock(nullptr);
    RemoveScriptedTimeManager(m_Time);
    m_Input.reset();
    ShutdownTouchInput();
    DestroyKeyboardViews();
    if (m_OwnScreen)
        DestroyScreenManager();
    m_OwnScreen = false;
    ScriptComponentTest::TearDown();
}

bool UIKitTest::ReplayInput(const std::string& lines)
{
    // A new Input drops whatever an earlier replay left, and the frame count restarts with it.
    // Refused lines reset m_Input to null, so later StepFrame calls feed nothing.
    m_Input.reset(new Input());
    m_Frame = 0;
    std::string error;
    if (m_Input->source.LoadText(lines, error))
        return true;
    ADD_FAILURE() << "the recorded input is refused: " << error;
    m_Input.reset();
    return false;
}

void UIKitTest::StepFrame(double seconds)
{
    // The count rises before the feed, so the first step after ReplayInput plays frame 1. The
    // clock moves before the time manager's Update, which otherwise would measure no elapsed time,
    // and both precede the delayed calls and RunFrame so that scripts see the new time. The input
    // manager's EndFrame comes last, after the scripts have read this frame's input.
    ++m_Frame;
    if (m_Input != nullptr)
        m_Input->source.FeedFrame(m_Frame, m_Input->delegate);
    EndTouchFrame();
    AdvanceClock(seconds);
    if (m_Time != nullptr)
        m_Time->Update();
    // One fixed step's delayed calls, where invocations by name fire.
    GetDelayedCallManager().Update(DelayedCallManager::kRunFixedStep);
    RunFrame();
    if (InputManager* input = GetInputManagerPtr())
        input->EndFrame();
}

void UIKitTest::PlayInput(const std::string& lines, int frames, double seconds)
{
    // Refused lines have already been reported as a failure, so no frame is stepped for them.
    if (!ReplayInput(lines))
        return;
    for (int i = 0; i < frames; ++i)
        StepFrame(seconds);
}

std::string UIKitTest::Run(const char* className, const char* method, void** arguments)
{
    return ScriptingTestRuntime::Get().TestMethodText(className, method, arguments);
}

Camera& UIKitTest::MakeCamera(bool orthographic)
{
    GameObject* owner = MakeGameObject("Camera");
    std::string error;
    Component* added = AddComponent(*owner, ClassID(Camera), nullptr, &error);
    EXPECT_NE(nullptr, added) << error;
    Camera& camera = *static_cast<Camera*>(added);
    camera.SetOrthographic(orthographic);
    camera.SetOrthographicSize(5.0f);
    return camera;
}
