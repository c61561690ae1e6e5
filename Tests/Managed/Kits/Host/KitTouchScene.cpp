/*
 * Sets up the physics world, input manager and render manager for scripted touches, and builds the
 * recorded input lines as JSON text. Install registers both managers in the context; Remove must
 * follow it, as this class destroys them itself.
 */
#include "Tests/Managed/Kits/Host/KitTouchScene.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/GameObjectUtility.h"

void KitTouchScene::Install(TimeManager* time, int screenWidth, int screenHeight)
{
    m_Physics.Install(time);
    m_Input = static_cast<InputManager*>(Object::Produce(ClassID(InputManager), 0, nullptr, CreateNormal));
    m_Input->Reset();
    SetManagerPtrInContext(ManagerContext::kInputManager, m_Input);
    m_Render = static_cast<RenderManager*>(Object::Produce(ClassID(RenderManager), 0, nullptr, CreateNormal));
    SetManagerPtrInContext(ManagerContext::kRenderManager, m_Render);
    m_Render->SetWindowRect(Rectf(0.0f, 0.0f, float(screenWidth), float(screenHeight)));
}

void KitTouchScene::Remove()
{
    m_Physics.Remove();
    // The context lets go of each manager before it is destroyed, so it never holds a dangling
    // pointer.
    SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
    DestroySingleObject(m_Input);
    m_Input = nullptr;
    SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
    DestroySingleObject(m_Render);
    m_Render = nullptr;
}

// Each line ends in a line break, so calls can be joined with + into one script.
std::string KitTouch(int frame, const char* phase, int x, int y, int id)
{
    return "{\"frame\": " + std::to_string(frame) + ", \"touch\": {\"id\": " + std::to_string(id) +
           ", \"phase\": \"" + phase + "\", \"position\": [" + std::to_string(x) + ", " + std::to_string(y) +
           "], \"tapCount\": 1}}\n";
}

// The text goes into the JSON unescaped, so callers escape it themselves: the C++ literal "a\\nb"
// arrives as a\nb, which JSON reads as a line break.
std::string KitTyped(int frame, const char* text)
{
    return "{\"frame\": " + std::to_string(frame) + ", \"keyboard\": {\"text\": \"" + text + "\"}}\n";
}

// Here the keyboard value is a plain string, where typed text is an object with a text member.
std::string KitReturn(int frame)
{
    return "{\"frame\": " + std::to_string(frame) + ", \"keyboard\": \"return\"}\n";
}
