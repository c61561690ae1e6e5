#pragma once
// The shell's part in the player: fills the player loop's input, time and
// screen hooks and the player's start-up and shutdown hooks (folders, screen
// manager, preferences, the time manager's level clocks, the cursor at
// quit). The program calls it once, before the player starts.

#include <functional>
#include <string>

// Where the user-defaults store lives (the player's option); empty keeps the
// default folder. Takes effect at start-up, before any preference is read.
void SetPlayerUserDefaultsFolder(const std::string& folder);

// The clock the time manager reads, in seconds; empty keeps the process's
// monotonic clock. Takes effect at start-up, when the first level's time
// starts.
void SetPlayerTimeClock(std::function<double()> clock);

void InstallShellPlayerHooks();
