#pragma once
// Player start-up and shutdown. The shell starts the engine in two stages
// (without graphics, then once the rendering device exists), loads the first
// level, runs PlayerLoop once per frame and finally shuts down:
//
//   PlayerInitEngineNoGraphics(bundle + "/Data", bundle)  // settings managers
//   PlayerInitEngineGraphics()                            // all global managers
//   PlayerLoadFirstLevel()
//   PlayerLoop() ...
//   PlayerCleanup(true, true)
//
// The subsystems above this layer take part through PlayerSeams. Main thread.

#include <string>

// False, after printing why, when "mainData" is missing or its settings
// managers cannot be loaded.
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder);
// False, after printing why, when the global managers cannot be loaded.
bool PlayerInitEngineGraphics();
// Loads "mainData"'s level and "sharedassets0.assets" through the preload manager, synchronously.
void PlayerLoadFirstLevel();

// Loads the five settings managers (context 0, 1, 11, 6, 13) from path. Empty on success.
std::string PreloadGlobalManagers(const char* path);

// The application's quit request (the input manager's flag, else the
// player's own), or a script's exit.
bool IsQuitRequested();
// A script's Environment.Exit: a quit that no script cancels, and the status
// the program ends with. Any thread; the first status asked is kept (true
// for the call that asked it).
bool RequestExitFromScript(int status);
bool IsExitRequestedByScript();
// The status a script's exit asked for, else otherwise.
int GetExitStatusRequestedByScript(int otherwise);
// Tells scripts and subsystems; false when a script cancelled an unforced quit.
bool NotifyPlayerQuit(bool forceQuit);
// Shuts down; false, with the player running again, when the quit was cancelled.
bool PlayerCleanup(bool cleanupEverything, bool forceQuit);
// Destroys every object and the engine-wide services.
void CleanupEngine();

// Fills the player loop's settings and level-loading hooks (done by start-up).
void InstallPlayerHooks();
