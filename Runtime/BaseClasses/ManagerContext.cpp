#include "Runtime/BaseClasses/ManagerContext.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// All pointers null and all class IDs 0 from process start.
ManagerContext s_ManagerContext;
bool s_IsWorldPlaying = true;

const char* const kManagerClassNames[ManagerContext::kManagerCount] = {
    "PlayerSettings", "InputManager",      "TagManager",          "AudioManager",    "ScriptMapper",
    "MonoManager",    "RenderManager",     "TimeManager",         "AnimationManager", "DelayedCallManager",
    "PhysicsManager", "BuildSettings",     "NotificationManager", "QualitySettings", "ResourceManager",
    "NetworkManager", "MasterServerInterface", "Scene",           "RenderSettings",  "HaloManager",
    "LightmapSettings",
};

bool IsValidIndex(int index)
{
    if (index >= 0 && index < ManagerContext::kManagerCount)
        return true;
    ErrorString(FormatString("Manager context index %d is out of range", index));
    return false;
}

// Console text before the player settings exist is dropped.
bool PlayerSettingsExist()
{
    return s_ManagerContext.m_Managers[ManagerContext::kPlayerSettings] != nullptr;
}

} // namespace

ManagerContext& GetManagerContext()
{
    return s_ManagerContext;
}

Object* GetManagerFromContext(int index)
{
    return GetManagerPtrFromContext(index);
}

Object* GetManagerPtrFromContext(int index)
{
    return IsValidIndex(index) ? s_ManagerContext.m_Managers[index] : nullptr;
}

Object* GetGameManagerIfExists(int index)
{
    return GetManagerPtrFromContext(index);
}

void SetManagerPtrInContext(int index, Object* manager)
{
    if (IsValidIndex(index))
        s_ManagerContext.m_Managers[index] = manager;
}

const char* GetManagerContextClassName(int index)
{
    return IsValidIndex(index) ? kManagerClassNames[index] : "";
}

void ManagerContextInitializeClasses(ManagerContext& context)
{
    for (int index = 0; index < ManagerContext::kManagerCount; ++index)
        context.m_ManagerClassIDs[index] = -1;
    for (int index = 0; index < ManagerContext::kManagerCount; ++index)
        context.m_ManagerClassIDs[index] = Object::StringToClassID(kManagerClassNames[index]);
    SetConsoleGate(&PlayerSettingsExist);
}

bool IsWorldPlaying()
{
    return s_IsWorldPlaying;
}

void SetWorldPlaying(bool playing)
{
    s_IsWorldPlaying = playing;
}
