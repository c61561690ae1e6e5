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
    SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
    DestroySingleObject(m_Input);
    m_Input = nullptr;
    SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
    DestroySingleObject(m_Render);
    m_Render = nullptr;
}

void KitTouchScene::EndFrame()
{
    m_Input->EndFrame();
}

std::string KitTouch(int frame, const char* phase, int x, int y)
{
    return "{\"frame\": " + std::to_string(frame) + ", \"touch\": {\"id\": 1, \"phase\": \"" + phase +
           "\", \"position\": [" + std::to_string(x) + ", " + std::to_string(y) + "], \"tapCount\": 1}}\n";
}
