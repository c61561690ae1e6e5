#pragma once
// The player's per-frame heartbeat. One call of PlayerLoop is one frame: it
// steps every engine subsystem in a fixed order (time, downloads, level
// loading, visibility, input, delayed calls, the fixed-timestep loop, GUI
// input, Update, LateUpdate, audio, particles, renderers, skinning, native
// messages, rendering, end of frame). That order is the contract between the
// subsystems: each step may rely on what the steps before it did this frame.
//
// Also here: the pause state the shell reads before each frame and the
// target frame rate that paces the frames. The steps of other subsystems go
// through the hooks of PlayerLoopSeams.h. Main thread only.

enum PlayerPause
{
    kPlayerRunning = 0,
    // No frames run; scripts are not told.
    kPlayerPaused = 1,
    // No frames run; audio pauses and scripts get "OnApplicationPause" (true).
    // Also the state while the player shuts down.
    kPlayerDeepPause = 2,
};

// One frame; always true. noDisplay skips everything that draws or presents;
// performRendering false skips all rendering work of the frame. A call from
// inside a frame logs an error and does nothing.
bool PlayerLoop(bool noDisplay = false, bool performRendering = true);

// Moves between the pause states. A deep pause is not weakened to a pause,
// and nothing changes before the engine has started (no BuildSettings yet).
void SetPlayerPause(PlayerPause state);
PlayerPause GetPlayerPause();

// Frames per second asked for by scripts; negative (the default, -1) means no limit.
int GetTargetFrameRate();
void SetTargetFrameRate(int frameRate);
// The rate the frame limiter aims at: the target, or the screen's refresh
// rate divided by the quality level's vSyncCount when that is above 0; at
// most 1000, and 1000 for no limit.
int CalculateTargetFrameRate();

// Sets the PlayerSettings' runInBackground; turning it on resumes a paused player.
void SetRunInBackground(bool runInBackground);

// Back to the globals' start values: running, no target, first frame, no
// frame in progress. For the player's start-up and for tests.
void ResetPlayerLoopState();
