#include "PlatformDependent/iPhonePlayer/ShellPlayerHooks.h"

#include "Runtime/Input/InputManager.h"

void InstallShellPlayerHooks()
{
    InstallInputPlayerLoopHooks();
}
