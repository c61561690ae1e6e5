#pragma once
// Points the application's user-defaults store at a fresh folder for the
// whole test program, so tests never touch the user's real preferences.

#include <string>

// The folder the store lives in while the tests run.
const std::string& GetTestUserDefaultsFolder();
// Closes the store without writing anything more, as a forced end of the
// process would; the next use opens it again from the disk, as a restart does.
void KillAndRestartUserDefaults();
