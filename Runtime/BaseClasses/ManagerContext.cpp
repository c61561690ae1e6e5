#include "Runtime/BaseClasses/ManagerContext.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Utilities/LogAssert.h"

#include <atomic>

namespace
{

// All pointers null and all class IDs 0 from process start.
ManagerContext s_ManagerContext;
bool s_IsWorldPlaying = true;

// The instance that holds each global slot's class (0: none yet), and whether
// a refused copy of it has been reported. The loading thread reads them.
std::atomic<int> s_GlobalClaims[ManagerContext::kGlobalManagerCount];
std::atomic<bool> s_CopyReported[ManagerContext::kGlobalManagerCount];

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

// Whether the player settings' slot holds a manager. Every thread's log asks
// (the console gate) until the console opens, also while the main thread
// loads or tears down the managers: the slots themselves are main-thread
// only, so the answer is kept apart, beside each write of that slot.
std::atomic<bool> s_PlayerSettingsPresent{false};

// Console text before the player settings exist is dropped.
bool PlayerSettingsExist()
{
    return s_PlayerSettingsPresent.load(std::memory_order_acquire);
}

void PutInSlot(int index, Object* manager)
{
    s_ManagerContext.m_Managers[index] = manager;
    if (index == ManagerContext::kPlayerSettings)
        s_PlayerSettingsPresent.store(manager != nullptr, std::memory_order_release);
}

// The global slot whose class the class is or derives from, or -1. The class
// IDs are looked up once before any load starts.
int GlobalSlotOfClass(int classID)
{
    for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
    {
        int slotClassID = s_ManagerContext.m_ManagerClassIDs[index];
        if (slotClassID > 0 && Object::IsDerivedFromClassID(classID, slotClassID))
            return index;
    }
    return -1;
}

void ReportRefusedCopy(int index)
{
    if (s_CopyReported[index].exchange(true))
        return;
    ErrorString(FormatString("A file stores more than one %s: only the first is loaded, every other copy is ignored",
                             kManagerClassNames[index]));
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
    if (!IsValidIndex(index))
        return;
    PutInSlot(index, manager);
    if (manager != nullptr && index < ManagerContext::kGlobalManagerCount)
        s_GlobalClaims[index].store(manager->GetInstanceID());
}

bool ClaimGlobalManagerClass(int classID, int instanceID)
{
    int index = GlobalSlotOfClass(classID);
    if (index < 0)
        return true;
    int holder = 0;
    if (s_GlobalClaims[index].compare_exchange_strong(holder, instanceID) || holder == instanceID)
        return true;
    ReportRefusedCopy(index);
    return false;
}

void ForgetManagerInContext(const Object* manager)
{
    for (int index = 0; index < ManagerContext::kManagerCount; ++index)
    {
        if (s_ManagerContext.m_Managers[index] == manager)
            PutInSlot(index, nullptr);
    }
}

void ReleaseGlobalManagerClaim(int instanceID)
{
    for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
    {
        int holder = instanceID;
        if (s_GlobalClaims[index].compare_exchange_strong(holder, 0))
            s_CopyReported[index].store(false);
    }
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
