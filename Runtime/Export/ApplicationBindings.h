#pragma once
// What the Application internal calls need of the player program, which
// links what scripting cannot: the screenshot request. The program installs
// it as it starts; unset, a script's screenshot request is refused.

#include <string>

#include "Runtime/Utilities/LogAssert.h"

struct ApplicationShellCalls
{
    // fileName below the Documents folder; false (logged) when refused.
    bool (*requestScreenshot)(const std::string& fileName) = nullptr;
};

void SetApplicationShellCalls(const ApplicationShellCalls& calls);

// The platform code Application.platform gives scripts: 8, this player's.
// Tests set the desktop editor's 0 to take the scripts' editor paths.
const int kScriptPlatformPlayer = 8;
void SetScriptPlatform(int platform);
