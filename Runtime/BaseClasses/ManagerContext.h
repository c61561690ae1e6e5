#pragma once
// The manager context: a fixed table of 21 slots through which the engine
// reaches its singleton managers by index, with the class each slot's
// manager must have (or derive from). Main thread only; no lock.

class Object;

struct ManagerContext
{
    enum
    {
        // Global managers, from "mainData".
        kPlayerSettings = 0,
        kInputManager = 1,
        kTagManager = 2,
        kAudioManager = 3,
        kScriptMapper = 4,
        kMonoManager = 5,
        kRenderManager = 6,
        kTimeManager = 7,
        kAnimationManager = 8,
        kDelayedCallManager = 9,
        kPhysicsManager = 10,
        kBuildSettings = 11,
        kNotificationManager = 12,
        kQualitySettings = 13,
        kResourceManager = 14,
        kNetworkManager = 15,
        kMasterServerInterface = 16,
        kGlobalManagerCount = 17,
        // Level managers, from the loaded scene.
        kScene = 17,
        kRenderSettings = 18,
        kHaloManager = 19,
        kLightmapSettings = 20,
        kManagerCount = 21,
    };

    // Null where a manager is absent.
    Object* m_Managers[kManagerCount];
    // -1 where no class of the slot's name is registered; 0 before
    // ManagerContextInitializeClasses.
    int m_ManagerClassIDs[kManagerCount];
};

ManagerContext& GetManagerContext();

// The manager at the index (null when absent or the index is out of range).
Object* GetManagerFromContext(int index);
// The same read, where the caller expects that the manager may be absent.
Object* GetManagerPtrFromContext(int index);
Object* GetGameManagerIfExists(int index);
// Putting a manager in a global slot claims the slot's class for it.
void SetManagerPtrInContext(int index, Object* manager);
// Empties every slot that holds the manager (it is being destroyed).
void ForgetManagerInContext(const Object* manager);

// A file stores each global manager once. The loader asks before it makes a
// stored object of a global manager's class: the first instance loaded (or
// put in the slot) claims the class, and every other is refused before it is
// made, with one error for the class however many copies follow. Safe from
// the loading thread. Classes of no global slot are always allowed.
bool ClaimGlobalManagerClass(int classID, int instanceID);
// A destroyed manager gives its class back.
void ReleaseGlobalManagerClaim(int instanceID);

// The registered class name of a slot, as "TimeManager".
const char* GetManagerContextClassName(int index);

// Looks up every slot's class ID by name (the pointers are kept) and lets the
// console start writing once the player settings are in slot 0. Runs right
// after the class registry is built.
void ManagerContextInitializeClasses(ManagerContext& context);

// Always true in this player.
bool IsWorldPlaying();
