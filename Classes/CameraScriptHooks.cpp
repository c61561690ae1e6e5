/*
 * Connects the scripting and camera code to the running program by filling in their function
 * pointers. InstallCameraProgramHooks registers the small functions above it, which pass each call
 * on to the render manager, a camera's image filters, a behaviour or the time manager. The
 * managers are looked up at each call, and these functions tolerate a missing one.
 */
#include "Classes/CameraScriptHooks.h"

#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RegisterCameraClasses.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Export/CameraBindings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace
{

void AddRenderObject(ListNode<Object>& node)
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->GetRenderObjectBehaviours().push_back(node);
}

// Adding and removing both build the filter here, so the two describe a behaviour identically.
ImageFilter ScriptFilter(Object& behaviour)
{
    return ImageFilter{&behaviour, &RenderImageFilter, &GetBehaviourComponentIndex};
}

// The two functions passed in are ignored; ScriptFilter supplies its own.
void AddImageFilter(Object& camera, Object& behaviour, ScriptRenderCallbacks::RenderImageFunction,
                    ScriptRenderCallbacks::ComponentIndexFunction)
{
    static_cast<Camera&>(camera).GetImageFilters().AddImageFilter(ScriptFilter(behaviour));
}

void RemoveImageFilter(Object& camera, Object& behaviour)
{
    static_cast<Camera&>(camera).GetImageFilters().RemoveImageFilter(ScriptFilter(behaviour));
}

void CallRenderObject(Object& behaviour)
{
    static_cast<MonoBehaviour&>(behaviour).RenderObject();
}

void SetWindowRect(const Rectf& rect)
{
    // Stored even without a render manager; one that already exists is told as well.
    RenderManager::SetInitialWindowRect(rect);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetWindowRect(rect);
}

double CurrentTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

float InverseDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetInvDeltaTime() : 0.0f;
}

const ScriptRenderCallbacks kRenderCallbacks = {&AddRenderObject, &AddImageFilter, &RemoveImageFilter};

} // namespace

void InstallCameraProgramHooks()
{
    SetScriptRenderCallbacks(&kRenderCallbacks);
    RenderManager::SetRenderObjectCall(&CallRenderObject);
    SetScriptCameraCalls(&GetCameraScriptCallTable());
    // Read, changed and written back so that the other screen hooks keep their values.
    ScreenRenderingHooks screen = GetScreenRenderingHooks();
    screen.setWindowRect = &SetWindowRect;
    SetScreenRenderingHooks(screen);
    SetCameraClock({&CurrentTime, &InverseDeltaTime});
    GetCameraCullHooks().cullAllTerrains = &CallScriptCullAllTerrains;
}
