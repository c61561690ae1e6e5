// The internal calls of KestromEngine.Screen: the screen manager's size and
// orientation. Without a screen manager (before start-up, after cleanup) the
// getters answer 0 and the setter does nothing.
//
// An orientation outside 0-5 is ignored: the shell would apply any stored
// number as the next orientation, and only 0-5 name one.

#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "Runtime/Export/ExportUtility.h"

namespace
{

template <int (ScreenManager::*kGetter)() const>
int Screen_Get()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? (screen->*kGetter)() : 0;
}

void Screen_set_orientation(int orientation)
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen != nullptr && orientation >= kScreenOrientationUnknown && orientation <= kAutoRotation)
        screen->SetRequestedOrientation(orientation);
}

} // namespace

void RegisterScreenBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Screen", "get_width", Screen_Get<&ScreenManager::GetWidth>),
        KESTROM_CALL("Screen", "get_height", Screen_Get<&ScreenManager::GetHeight>),
        KESTROM_CALL("Screen", "get_orientation", Screen_Get<&ScreenManager::GetScreenOrientation>),
        KESTROM_CALL("Screen", "set_orientation", Screen_set_orientation),
    };
    RegisterInternalCallTable(kCalls);
}
