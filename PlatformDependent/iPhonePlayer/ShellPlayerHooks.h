#pragma once
// The shell's part in the player: fills the player loop's hooks that the
// shell owns. The program calls it once, before the player starts.

void InstallShellPlayerHooks();
