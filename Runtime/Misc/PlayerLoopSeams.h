#pragma once
// The hooks through which the player loop and the GUI manager reach the
// subsystems that sit above this layer (the shell, rendering, audio,
// animation, scripting and the later parts of the player itself). Each hook
// is named after the step that calls it; the subsystem that owns the work
// fills it once, at its own start-up, so the loop never names a subsystem it
// cannot link and no subsystem reaches into the loop. An empty hook is a
// subsystem that is not running: its step does nothing.
//
// Hooks that act on a manager of the manager context receive that manager;
// the caller finds it by its context index and skips the hook while the slot
// is empty. The physics manager, the network manager and the master-server
// interface need no hooks here: their frame hooks are GameManager's own.
//
// Main thread only. Plain function pointers: each is one indirect call per
// frame at most, and a null test where a step is optional.

#include <cstdint>
#include <utility>

class Object;
struct InputEvent;
struct Vector2f;

struct PlayerLoopSeams
{
    // The shell's screen manager (not in the manager context).
    struct Screen
    {
        // Pointer-inside test at the start of a frame; false on a deep pause.
        void (*setCursorInside)(bool inside);
        // The bounds the pointer is tested against, in pixels.
        int (*getScreenWidth)();
        int (*getScreenHeight)();
        // Refresh rate of the current resolution in Hz, 0 or less when unknown.
        int (*getCurrentRefreshRate)();
        // A deep pause forbids (and so releases) the cursor lock.
        void (*allowCursorLock)(bool allow);
        // A resolution or full-screen change asked for during the frame.
        void (*applyPendingScreenChanges)();
    } screen;

    // The shell's input manager, manager-context index 1.
    struct Input
    {
        Vector2f (*getPointerPosition)(Object& inputManager);
        void (*processInput)(Object& inputManager);
        bool (*getTextFieldInput)(Object& inputManager);
        // Cleared before the GUI repaint; text fields set it again while they take keys.
        void (*clearTextFieldInput)(Object& inputManager);
        void (*nextFrame)(Object& inputManager);
        void (*resetInputAxes)(Object& inputManager);
    } input;

    // The shell's time manager, manager-context index 7.
    struct Time
    {
        // Frame pacing: holds the frame back until the interval of the rate passed.
        void (*waitForTargetFrameRate)(Object& timeManager, int targetFrameRate);
        void (*update)(Object& timeManager);
        // True, with the fixed clock current, while another fixed step is due.
        bool (*stepFixedTime)(Object& timeManager);
        float (*getTimeScale)(Object& timeManager);
        int (*getRenderFrameCount)(Object& timeManager);
        void (*increaseRenderFrameCount)(Object& timeManager);
        // After a pause the next update advances by one nominal step only.
        void (*markClockInterrupted)(Object& timeManager);
        double (*getRealtimeSinceStartup)(Object& timeManager);
    } time;

    // The shell's queue of messages that native plug-ins send to scripts.
    struct ScriptMessages
    {
        void (*deliverQueuedScriptMessages)();
        // Engine log entries still waiting for the script log callback.
        void (*deliverWaitingLogEntries)();
    } scriptMessages;

    // The scripting host's native records that managed finalizers let go of
    // on the finalizer thread, released on the main thread.
    struct ScriptRecords
    {
        void (*releaseFinalizedRecords)();
    } scriptRecords;

    // The rendering device.
    struct Graphics
    {
        void (*presentFrame)();
        void (*resetFrameStatistics)();
    } graphics;

    // Streamed downloads and level loading of the player itself.
    struct Loading
    {
        void (*updateCompressedStreams)();
        void (*updatePreloading)();
    } loading;

    // The player's settings managers.
    struct Settings
    {
        // The current quality level's vSyncCount; QualitySettings, index 13.
        int (*getVSyncCount)(Object& qualitySettings);
        // runInBackground of the PlayerSettings, index 0.
        bool (*getRunInBackground)(Object& playerSettings);
        void (*setRunInBackground)(Object& playerSettings, bool runInBackground);
    } settings;

    // Cameras, culling, render loop and particles.
    struct Rendering
    {
        void (*updateSceneVisibility)(int16_t frameStamp);
        void (*collectUnusedRenderTextures)();
        void (*updateParticleSystems)();
        void (*updateAllRenderers)();
        void (*renderOffscreenCameras)();
        void (*renderCameras)();
        void (*deleteQueuedSceneEntries)();
    } rendering;

    // Skinned meshes.
    struct Meshes
    {
        void (*skinVisibleMeshes)();
    } meshes;

    // Text meshes of the GUI and text subsystem.
    struct Text
    {
        void (*collectUnusedTextMeshes)();
    } text;

    // The audio manager, manager-context index 3.
    struct Audio
    {
        void (*fixedUpdate)(Object& audioManager);
        void (*update)(Object& audioManager);
        void (*setPause)(Object& audioManager, bool paused);
        // A quit that leaves the engine standing (see PlayerCleanup).
        void (*stopOutput)(Object& audioManager);
    } audio;

    // The animation manager, manager-context index 8.
    struct Animation
    {
        void (*update)(Object& animationManager);
    } animation;

    // The scripting host and the managed GUI, for the GUI manager's dispatch.
    struct GUIScripting
    {
        // Wraps the event in a managed "Event", runs "BeginGUI" of "GUIUtility"
        // (event, 0, 0, 1, the GUI state's control-ID list) and "BeginWindows"
        // of "GUI" (event, 0, control-ID list, 0); true when the wrapped event
        // came back with type 12 (used).
        bool (*runWindowsPass)(const InputEvent& event);
        // The script component's GUI operation (OnGUI with the event); true
        // when it used the event. The flag is the windows flag in dispatch
        // and, in the layout pass, whether the script is the last listed.
        bool (*runGUIHandler)(Object& script, InputEvent& event, int layoutA, int layoutB, bool windowsOrLast,
                              int extra);
        // Null when the managed GUI lacks the method.
        void (*beginTabControlSearch)();
        void (*endTabControlSearch)(int direction);
        // "Internal_SetKeyboardControl" of "GUIUtility".
        void (*setKeyboardControl)(int controlID);
    } guiScripting;

    // The shell's player preferences.
    struct Preferences
    {
        // At the end of every frame: writes the store when the frame set or
        // deleted a preference, so what a frame stored survives a crash after it.
        void (*saveChanged)();
    } preferences;
};

// The one table; every hook null until its subsystem starts.
PlayerLoopSeams& GetPlayerLoopSeams();

// Runs a hook of a seam table when it is filled.
template <class Hook, class... Arguments>
void CallHook(Hook hook, Arguments&&... arguments)
{
    if (hook != nullptr)
        hook(std::forward<Arguments>(arguments)...);
}
// Empties every hook (engine shutdown, tests).
void ResetPlayerLoopSeams();
