#pragma once
// What scripted touches through the UI input manager need beside the kit
// host: a physics world for the ray tests against the controls' triggers,
// the native input manager that the UI input manager polls, and a render
// manager whose window is the host's screen. A fixture installs it after
// the host's SetUp and ends each stepped frame with EndFrame.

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
    // The native input manager's end of frame (its held keys and touches move on).
    void EndFrame();

private:
    PhysicsWorldForTest m_Physics;
    InputManager* m_Input = nullptr;
    RenderManager* m_Render = nullptr;
};

// One recorded touch line (ScriptedInputSource) of touch 1 at the pixel.
std::string KitTouch(int frame, const char* phase, int x, int y);
