#pragma once
// The player entry points of the shell: the application delegate and the
// views never touch the engine directly; they start the player, run a frame
// step, pause and quit through these. In the other direction the engine
// reaches a few platform services here (URL opening, the copy buffer).
// Main thread.

#include "Classes/AppController.h"

#include <string>

// Starts the player from a bundle folder: runtime, engine without graphics,
// orientation settings, rendering device, graphics, touches, first level.
// Each failing step prints its line ("   mono intialization failed", ...)
// and answers false; the program then ends with status 1.
bool InitializePlayer(const std::string& bundlePath);
bool IsPlayerInitialised();

// The player setting defaultScreenOrientation (0 portrait, 1 upside down,
// 2 landscape right, 3 landscape left, 4 auto-rotation) as the screen
// orientation start-up requests; 0 for anything else.
int RequestedOrientationFromSetting(int setting);

// Unless paused: the touch frame (stationary and deferred-end phases, mouse
// emulation).
void UpdateDeviceInput();
// Unless paused: one player-loop step; then, when the step left a quit
// request, QuitPlayer. True when it quit.
bool StepPlayerLoop();
// Full, forced cleanup.
void QuitPlayer();
// Deep pause (true) or running (false); flushes the preferences either way.
void PausePlayer(bool pause);

// 1 maps to OpenGL ES 1.x, the only API enabled.
bool IsGLESAPIEnabled(int api);

// Opens http, https and mailto addresses with the desktop's opener (an
// argument vector, no shell); refuses and logs anything else. False when
// refused or the opener cannot be started.
bool OpenURL(const std::string& url);
bool IsOpenableURL(const std::string& url);

std::string GetCopyBuffer();
void SetCopyBuffer(const std::string& text);

// The player behind the entry points, for the application delegate.
class DevicePlayer : public ShellPlayer
{
public:
    explicit DevicePlayer(const std::string& bundlePath) : m_BundlePath(bundlePath) {}
    bool InitializePlayer() override { return ::InitializePlayer(m_BundlePath); }
    void QueryRenderingExtensions() override;
    void UpdateDeviceInput() override { ::UpdateDeviceInput(); }
    bool StepPlayerLoop() override { return ::StepPlayerLoop(); }
    void ApplyPendingOrientation() override;
    void PausePlayer(bool pause) override { ::PausePlayer(pause); }
    void QuitPlayer() override { ::QuitPlayer(); }

private:
    std::string m_BundlePath;
};
