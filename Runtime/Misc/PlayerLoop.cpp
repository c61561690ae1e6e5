/*
 * Runs one frame of the player as a fixed sequence of steps, and holds the pause state and target
 * frame rate that go with it. PlayerLoop guards against re-entry and hands over to RunFrame, which
 * reaches other subsystems through the PlayerLoopSeams hooks or through managers looked up by
 * context index. A missing manager or empty hook turns its step into a no-op, so the loop also
 * runs with only part of the engine started. The state sits in plain globals without locking,
 * which is why all of this belongs to the main thread.
 */
#include "Runtime/Misc/PlayerLoop.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Utilities/Allocator.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

// Sections: player globals - manager access - the frame's steps - PlayerLoop
// - pause - frame rate.

namespace
{

// ---- Player globals -----------------------------------------------------------

PlayerPause s_PlayerPause = kPlayerRunning;
int s_TargetFrameRate = -1;
// Catches re-entry on the same thread; not a lock.
bool s_InsidePlayerLoop = false;
// The first frame has no previous frame to present.
bool s_FirstFrame = true;

const int kMaximumFrameRate = 1000;
// Stands in when the refresh-rate hook is empty or reports 0 or less, so the vSync division always
// starts from a positive rate.
const int kDefaultRefreshRate = 60;
// Below this the time scale counts as stopped and physics gets a zero step.
const float kZeroTimeScale = 1e-6f;

// ---- Manager access -----------------------------------------------------------

Object* Manager(int index)
{
    return GetManagerPtrFromContext(index);
}

// The managers whose frame hooks are GameManager's own; each may be absent.
GameManager* FrameHookManager(int index)
{
    // The cast is unchecked: pass only indexes of slots whose manager derives from GameManager.
    return static_cast<GameManager*>(GetManagerPtrFromContext(index));
}

PlayerLoopSeams& Seams()
{
    return GetPlayerLoopSeams();
}

// Runs a hook that takes no manager, when it is filled.
// Runs a hook on the manager of a context slot, when both exist.
template <class Hook, class... Arguments>
void CallManagerHook(int index, Hook hook, Arguments... arguments)
{
    // Looked up again on every call rather than cached, because scripts can destroy or replace a
    // manager in the middle of a frame.
    Object* manager = Manager(index);
    if (manager != nullptr && hook != nullptr)
        hook(*manager, arguments...);
}

void RunDelayedCalls(int modeMask)
{
    Object* manager = Manager(ManagerContext::kDelayedCallManager);
    if (manager != nullptr)
        static_cast<DelayedCallManager*>(manager)->Update(modeMask);
}

// ---- The frame's steps --------------------------------------------------------

bool IsPointerInsideScreen()
{
    // Answers false when the input manager or one of the three hooks is missing. Both edges count
    // as inside: on a screen 800 wide, x = 0 and x = 800 pass and x = 801 does not.
    PlayerLoopSeams& seams = Seams();
    Object* inputManager = Manager(ManagerContext::kInputManager);
    if (inputManager == nullptr || seams.input.getPointerPosition == nullptr ||
        seams.screen.getScreenWidth == nullptr || seams.screen.getScreenHeight == nullptr)
        return false;
    Vector2f pointer = seams.input.getPointerPosition(*inputManager);
    float width = static_cast<float>(seams.screen.getScreenWidth());
    float height = static_cast<float>(seams.screen.getScreenHeight());
    return pointer.x >= 0.0f && pointer.x <= width && pointer.y >= 0.0f && pointer.y <= height;
}

void PresentPreviousFrame(bool noDisplay)
{
    // What one call renders is shown at the start of the next, so the first call has nothing to
    // present and only clears the flag. Without a display the statistics are still reset, so they
    // do not pile up over frames.
    if (!s_FirstFrame)
    {
        if (!noDisplay)
            CallHook(Seams().graphics.presentFrame);
        CallHook(Seams().graphics.resetFrameStatistics);
    }
    s_FirstFrame = false;
}

void UpdateTime()
{
    PlayerLoopSeams::Time& time = Seams().time;
    // The wait comes before the clock update, so the time spent holding the frame back is part of
    // the step that update measures.
    CallManagerHook(ManagerContext::kTimeManager, time.waitForTargetFrameRate, CalculateTargetFrameRate());
    CallManagerHook(ManagerContext::kTimeManager, time.update);
}

// Stamped with the low 16 bits of the render frame counter, which then advances.
void UpdateSceneVisibility()
{
    PlayerLoopSeams::Time& time = Seams().time;
    Object* timeManager = Manager(ManagerContext::kTimeManager);
    int frameCount = 0;
    if (timeManager != nullptr && time.getRenderFrameCount != nullptr)
        frameCount = time.getRenderFrameCount(*timeManager);
    // The mask makes the stamp wrap: frame 65537 gets stamp 1, the same as frame 1. Stamps can be
    // compared for equality between nearby frames, not ordered over a long run.
    CallHook(Seams().rendering.updateSceneVisibility, static_cast<int16_t>(frameCount & 0xFFFF));
    CallManagerHook(ManagerContext::kTimeManager, time.increaseRenderFrameCount);
}

void StepZeroTimeScalePhysics()
{
    Object* timeManager = Manager(ManagerContext::kTimeManager);
    GameManager* physics = FrameHookManager(ManagerContext::kPhysicsManager);
    if (timeManager == nullptr || physics == nullptr || Seams().time.getTimeScale == nullptr)
        return;
    // The absolute value makes a tiny negative scale count as stopped too. A scale of 0.5 fails
    // the test and leaves physics to the fixed steps alone.
    if (std::fabs(Seams().time.getTimeScale(*timeManager)) < kZeroTimeScale)
        physics->ZeroTimeScaleStep();
}

void RunFixedSteps()
{
    PlayerLoopSeams& seams = Seams();
    Object* timeManager = Manager(ManagerContext::kTimeManager);
    if (timeManager == nullptr || seams.time.stepFixedTime == nullptr)
        return;
    // Cleared after the first pass even if physics was absent then, so interpolation is reset at
    // most once per frame.
    bool firstStep = true;
    // Runs zero, one or several times per frame, depending on how much fixed time is due. With
    // three steps due, ResetInterpolation runs once, before the first, while scripts, animation
    // and FixedStep each run three times. Within a step scripts and animation come before physics,
    // so the simulation sees what they changed.
    while (seams.time.stepFixedTime(*timeManager))
    {
        GameManager* physics = FrameHookManager(ManagerContext::kPhysicsManager);
        if (firstStep && physics != nullptr)
            physics->ResetInterpolation();
        firstStep = false;
        CallManagerHook(ManagerContext::kAudioManager, seams.audio.fixedUpdate);
        GetFixedBehaviourManager().Update();
        CallManagerHook(ManagerContext::kAnimationManager, seams.animation.update);
        // Scripts of the step may have destroyed or replaced the manager.
        physics = FrameHookManager(ManagerContext::kPhysicsManager);
        if (physics != nullptr)
            physics->FixedStep();
        RunDelayedCalls(DelayedCallManager::kRunFixedStep);
    }
}

void CallPhysicsHook(void (GameManager::*hook)())
{
    GameManager* physics = FrameHookManager(ManagerContext::kPhysicsManager);
    if (physics != nullptr)
        (physics->*hook)();
}

bool GetTextFieldInput()
{
    Object* inputManager = Manager(ManagerContext::kInputManager);
    PlayerLoopSeams::Input& input = Seams().input;
    // Reads as false when the input manager or the hook is missing, which also keeps EndFrameInput
    // from resetting the axes.
    return inputManager != nullptr && input.getTextFieldInput != nullptr && input.getTextFieldInput(*inputManager);
}

void ProcessQueuedGUIEvents()
{
    GUIManager* gui = GetGUIManagerPtr();
    if (gui != nullptr)
        gui->ProcessQueuedEvents();
}

void UpdateNetwork()
{
    const int networkManagers[] = {ManagerContext::kNetworkManager, ManagerContext::kMasterServerInterface};
    for (int index : networkManagers)
    {
        GameManager* manager = FrameHookManager(index);
        if (manager != nullptr)
            manager->NetworkUpdate();
    }
}

void RenderFrame(bool noDisplay)
{
    PlayerLoopSeams::Rendering& rendering = Seams().rendering;
    if (noDisplay)
    {
        // End-of-frame delayed calls do not depend on drawing, so they run here as well before the
        // early return.
        RunDelayedCalls(DelayedCallManager::kRunEndOfFrame);
        return;
    }
    CallHook(rendering.renderOffscreenCameras);
    CallHook(rendering.renderCameras);
    // The GUI repaints after the cameras so that it lands on top of their picture. Delayed calls
    // follow once the whole image is drawn, and queued scene entries are deleted last, when the
    // cameras of this frame are done with them.
    GUIManager* gui = GetGUIManagerPtr();
    if (gui != nullptr)
        gui->Repaint();
    RunDelayedCalls(DelayedCallManager::kRunEndOfFrame);
    CallHook(rendering.deleteQueuedSceneEntries);
}

// A text field that took the keyboard during this frame must not see the
// keys and axes that were held before it did.
void EndFrameInput(bool textFieldInputBefore)
{
    PlayerLoopSeams::Input& input = Seams().input;
    // Input moves on to the next frame first; the reset then applies only on a change from no text
    // field to a text field. A field that already had the keyboard before the GUI events causes no
    // reset.
    CallManagerHook(ManagerContext::kInputManager, input.nextFrame);
    if (GetTextFieldInput() && !textFieldInputBefore)
        CallManagerHook(ManagerContext::kInputManager, input.resetInputAxes);
}

void RunFrame(bool noDisplay, bool performRendering)
{
    PlayerLoopSeams& seams = Seams();

    // Tested by hand instead of through CallHook, so the pointer position is not computed when
    // nobody would receive it.
    if (!noDisplay && seams.screen.setCursorInside != nullptr)
        seams.screen.setCursorInside(IsPointerInsideScreen());
    PresentPreviousFrame(noDisplay);
    UpdateTime();

    // Results of the loading threads enter the main thread only here.
    CallHook(seams.loading.updateCompressedStreams);
    CallHook(seams.loading.updatePreloading);

    UpdateSceneVisibility();
    CallHook(seams.rendering.collectUnusedRenderTextures);
    CallHook(seams.text.collectUnusedTextMeshes);
    CallManagerHook(ManagerContext::kInputManager, seams.input.processInput);
    RunDelayedCalls(DelayedCallManager::kRunStartOfFrame);

    StepZeroTimeScalePhysics();
    RunFixedSteps();
    CallPhysicsHook(&GameManager::Interpolate);

    // Sampled before the GUI events and scripts can give a text field the keyboard; EndFrameInput
    // compares against it at the end of the frame.
    bool textFieldInputBefore = GetTextFieldInput();
    ProcessQueuedGUIEvents();

    GetBehaviourManager().Update();
    RunDelayedCalls(DelayedCallManager::kRunAfterScripts);

    // The same hook as in the fixed steps, so a frame with two fixed steps updates animation three
    // times.
    CallManagerHook(ManagerContext::kAnimationManager, seams.animation.update);
    CallPhysicsHook(&GameManager::AfterUpdate);
    UpdateNetwork();

    GetLateBehaviourManager().Update();
    // The same mask as after Update: calls that became ready during LateUpdate get their turn in
    // this frame.
    RunDelayedCalls(DelayedCallManager::kRunAfterScripts);

    CallManagerHook(ManagerContext::kAudioManager, seams.audio.update);
    CallHook(seams.rendering.updateParticleSystems);

    // Comes after all script updates, so physics prepares for rendering from the final positions
    // of the frame.
    if (performRendering)
        CallPhysicsHook(&GameManager::BeforeRendering);
    CallHook(seams.rendering.updateAllRenderers);
    // Needs the renderer update just before it, and is skipped with the rest of the rendering work
    // when no image is wanted.
    if (performRendering)
        CallHook(seams.meshes.skinVisibleMeshes);

    CallHook(seams.scriptRecords.releaseFinalizedRecords);
    // Plug-ins on any thread queue these; they reach scripts only here.
    CallHook(seams.scriptMessages.deliverQueuedScriptMessages);
    CallHook(seams.scriptMessages.deliverWaitingLogEntries);
    GetUpdateManager().Update();

    // With performRendering false RenderFrame is not entered at all, so end-of-frame delayed calls
    // do not run either; with noDisplay alone they do.
    if (performRendering)
        RenderFrame(noDisplay);

    // Held until rendering is over, so the screen size stays the same throughout the frame.
    CallHook(seams.screen.applyPendingScreenChanges);
    EndFrameInput(textFieldInputBefore);
    CallHook(seams.preferences.saveChanged);
    // Last, after the steps that may still use temporary blocks of this frame.
    GetTemporaryBlockAllocator().Reset(false);
}

} // namespace

// ---- PlayerLoop -----------------------------------------------------------------

bool PlayerLoop(bool noDisplay, bool performRendering)
{
    // The rejected inner call leaves the flag set, since the outer frame is still running and
    // clears it itself.
    if (s_InsidePlayerLoop)
    {
        ErrorString("PlayerLoop called recursively!");
        return true;
    }
    s_InsidePlayerLoop = true;
    RunFrame(noDisplay, performRendering);
    s_InsidePlayerLoop = false;
    return true;
}

void ResetPlayerLoopState()
{
    // Assigned directly instead of through SetPlayerPause, so no hook runs and no script gets a
    // pause message.
    s_PlayerPause = kPlayerRunning;
    s_TargetFrameRate = -1;
    s_InsidePlayerLoop = false;
    s_FirstFrame = true;
}

// ---- Pause ----------------------------------------------------------------------

namespace
{

bool IsValidPause(PlayerPause state)
{
    // An integer cast to the enum can hold any value, and the switch in SetPlayerPause has no
    // default case to catch it.
    return state == kPlayerRunning || state == kPlayerPaused || state == kPlayerDeepPause;
}

void SendApplicationPause(bool paused)
{
    MessageData data(paused, kMessageDataBool);
    SendMessageToEveryActiveGameObject(kOnApplicationPause, data);
}

} // namespace

void SetPlayerPause(PlayerPause state)
{
    if (!IsValidPause(state))
    {
        ErrorString(FormatString("Unknown player pause state %d", static_cast<int>(state)));
        return;
    }
    if (state == s_PlayerPause)
        return;
    // Only kPlayerRunning leaves a deep pause, so a later plain pause request cannot undo one.
    if (s_PlayerPause == kPlayerDeepPause && state == kPlayerPaused)
        return;
    // Not started yet: there is nothing to pause.
    if (Manager(ManagerContext::kBuildSettings) == nullptr)
        return;

    PlayerLoopSeams& seams = Seams();
    // Any state other than running silences audio, so going from a pause to a deep pause repeats
    // the same call with true.
    CallManagerHook(ManagerContext::kAudioManager, seams.audio.setPause, state != kPlayerRunning);
    CallManagerHook(ManagerContext::kTimeManager, seams.time.markClockInterrupted);

    switch (state)
    {
    case kPlayerDeepPause:
        CallHook(seams.screen.setCursorInside, false);
        CallHook(seams.screen.allowCursorLock, false);
        // Set before the message goes out, so a script handler that asks for the pause state sees
        // the new one, and a nested request for the same state returns early.
        s_PlayerPause = state;
        SendApplicationPause(true);
        break;
    case kPlayerPaused:
        s_PlayerPause = state;
        break;
    case kPlayerRunning:
        s_PlayerPause = state;
        SendApplicationPause(false);
        break;
    }
}

PlayerPause GetPlayerPause()
{
    return s_PlayerPause;
}

void SetRunInBackground(bool runInBackground)
{
    PlayerLoopSeams::Settings& settings = Seams().settings;
    Object* playerSettings = Manager(ManagerContext::kPlayerSettings);
    if (playerSettings == nullptr || settings.getRunInBackground == nullptr || settings.setRunInBackground == nullptr)
        return;
    // An unchanged value stops here, so setting true again does not resume a player that was
    // paused in the meantime.
    if (settings.getRunInBackground(*playerSettings) == runInBackground)
        return;
    settings.setRunInBackground(*playerSettings, runInBackground);
    if (runInBackground)
        SetPlayerPause(kPlayerRunning);
}

// ---- Frame rate -----------------------------------------------------------------

int GetTargetFrameRate()
{
    return s_TargetFrameRate;
}

void SetTargetFrameRate(int frameRate)
{
    s_TargetFrameRate = frameRate;
}

int CalculateTargetFrameRate()
{
    PlayerLoopSeams& seams = Seams();
    int frameRate = s_TargetFrameRate;
    Object* quality = Manager(ManagerContext::kQualitySettings);
    int vSyncCount = 0;
    if (quality != nullptr && seams.settings.getVSyncCount != nullptr)
        vSyncCount = seams.settings.getVSyncCount(*quality);
    // vSync overrides the scripts' target entirely. At 60 Hz with a count of 2 the result is 30,
    // even if scripts asked for 100; the division drops fractions, so 75 Hz gives 37.
    if (vSyncCount > 0)
    {
        int refreshRate = seams.screen.getCurrentRefreshRate != nullptr ? seams.screen.getCurrentRefreshRate() : 0;
        if (refreshRate <= 0)
            refreshRate = kDefaultRefreshRate;
        frameRate = refreshRate / vSyncCount;
    }
    // Reached with a negative rate only when vSync is off and no target is set: -1 becomes 1000. A
    // target of 5000 is cut to 1000 by the line below, and 30 passes unchanged.
    if (frameRate < 0)
        return kMaximumFrameRate;
    return std::min(frameRate, kMaximumFrameRate);
}
