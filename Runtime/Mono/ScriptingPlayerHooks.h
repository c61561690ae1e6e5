#pragma once
// The scripting host's part in the player's level loading, asset collection
// and shutdown: the runtime's full collection, the loading thread's attach
// and detach, the runtime's shutdown, and the preload manager's drain that
// the script manager runs before assemblies load. The program calls it once,
// before the player starts.

void InstallScriptingPlayerHooks();
