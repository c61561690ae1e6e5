// The internal calls of KestromEngine.Screen: the screen manager's size.
// Before the shell makes its screen manager (and after it is gone) the
// screen has no size.

#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "Runtime/Export/ExportUtility.h"

namespace
{

int Screen_get_width()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetWidth() : 0;
}

int Screen_get_height()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetHeight() : 0;
}

} // namespace

void RegisterScreenBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Screen", "get_width", Screen_get_width),
        KESTROM_CALL("Screen", "get_height", Screen_get_height),
    };
    RegisterInternalCallTable(kCalls);
}
