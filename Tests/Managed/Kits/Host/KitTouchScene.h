#pragma once
// What scripted touches through the UI input manager need beside the kit
// host: a physics world for the ray tests against the controls' triggers,
// the native input manager that the UI input manager polls, and a render
// manager whose window is the host's screen. A fixture installs it after
// the host's SetUp; the host's StepFrame ends the native input's frames.

#include <string>

#include "Tests/Runtime/Dynamics/PhysicsWorldTestSupport.h"

class InputManager;
class RenderManager;
class TimeManager;

class KitTouchScene
{
public:
    void Install(TimeManager* time, int screenWidth, int screenHeight);
    void Remove();

private:
    PhysicsWorldForTest m_Physics;
    InputManager* m_Input = nullptr;
    RenderManager* m_Render = nullptr;
};

// Recorded input lines (ScriptedInputSource): a touch of the platform's id
// (not the finger slot) at the pixel, text typed on the on-screen keyboard,
// and its return key.
std::string KitTouch(int frame, const char* phase, int x, int y, int id = 1);
std::string KitTyped(int frame, const char* text);
std::string KitReturn(int frame);
