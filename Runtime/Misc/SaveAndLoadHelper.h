#pragma once
// Global managers and level loading: fills the manager context from
// "mainData", maps level names and indexes to their files, and does the main
// thread's half of a level load (what happens to the old level's objects,
// which survive, how the new level's managers take their slots, which
// messages scripts get). The loading thread's half is PreloadManager's. Also
// the destruction of every object at shutdown. Main thread only.

#include "Runtime/Serialize/SerializeTypes.h"

#include <set>
#include <string>
#include <vector>

class Object;

// The level state of the player.
struct PlayerLevelState
{
    // Build-settings index of the level loaded last (additive loads leave it).
    int loadedLevel = -1;
    // Instance IDs given to DontDestroyOnLoad; only grows.
    std::set<SInt32> dontDestroyOnLoad;
};
PlayerLevelState& GetPlayerLevelState();

// The keep mark: an object whose hide flags carry it survives level loads.
enum
{
    kKeepOnLevelLoadHideFlag = 4
};

// ---- Global managers -------------------------------------------------------------------------

// Loads the 17 global managers of path ("mainData"), creating those it
// lacks, then raises the ID counters. Empty on success, else the reason.
std::string PlayerLoadGlobalManagers(const char* path);
// Rebuilds all 21 slots from the managers in memory, creating missing ones.
void ResetManagerContextFromLoaded(const std::vector<SInt32>& managers);
// Rebuilds the slots; reports missing or duplicated global managers.
std::string ValidateGlobalManagers();
// A new default manager of the class, reset, awake and named after its
// class; null (logged) for a class without a factory.
Object* CreateGameManager(int classID);

// ---- Levels -----------------------------------------------------------------------------------

// Resolves a level by index (when not -1) or by name; false (logged) when
// the level is not in the build settings or its file is missing.
bool GetLevelAndAssetPath(const std::string& name, int index, std::string& levelPath, std::string& assetPath,
                          int& outIndex);
bool CanStreamedLevelBeLoaded(const std::string& name);

// Main-thread completions of the three load modes.
void CompleteLoadLevel(int index, const std::string& levelPath, const std::vector<SInt32>& managers);
void CompleteLoadLevelAdditive(const std::string& levelPath, const std::vector<SInt32>& loadedObjects);
void CompleteLoadMainData(const std::vector<SInt32>& managers);

// Destroys the current level: unkept game objects made at load or run time, the level managers.
void DestroyWorld();
// Null adds 0, which resolves to nothing.
void DontDestroyOnLoad(Object* object);

int GetLoadedLevel();
std::string GetLoadedLevelName();
int GetLevelCount();
bool IsLoadingLevel();

// Destroys every object, at shutdown.
void CleanupAllObjects();
// Its first step: destroys the game objects not stored in a file (sparing
// those kept on level loads when asked), each hierarchy from its top.
void DestroyUnstoredGameObjects(bool sparingKept);
