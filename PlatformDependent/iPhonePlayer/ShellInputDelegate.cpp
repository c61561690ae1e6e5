/*
 * Passes each platform input callback straight on to the input layer, without queueing. Touches
 * are the one kind that needs work: they are converted to the touch layer's own struct first, in
 * two member buffers that the next touch event overwrites.
 */
#include "PlatformDependent/iPhonePlayer/ShellInputDelegate.h"

#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/iPhoneKeyboard.h"

namespace
{
void Convert(const InputTouch* touches, size_t count, std::vector<PlatformTouch>& out)
{
    // Sizing first lets the loop assign by index; a count of 0 leaves an empty list.
    out.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        const InputTouch& touch = touches[i];
        out[i] = PlatformTouch{touch.identity, Vector2f(touch.x, touch.y), Vector2f(touch.previousX, touch.previousY),
                               touch.phase, touch.timestamp, touch.tapCount};
    }
}
} // namespace

void ShellInputDelegate::OnTouches(const InputTouch* changed, size_t changedCount, const InputTouch* all,
                                   size_t allCount)
{
    // Two buffers are needed because the call below reads both lists at once.
    Convert(changed, changedCount, m_Changed);
    Convert(all, allCount, m_All);
    ProcessTouchEvents(m_Changed.data(), m_Changed.size(), m_All.data(), m_All.size());
}

void ShellInputDelegate::OnAcceleration(float x, float y, float z, double timestamp)
{
    AddAccelerationSample(x, y, z, timestamp);
}

void ShellInputDelegate::OnOrientation(int orientation)
{
    SetDeviceOrientation(orientation);
}

bool ShellInputDelegate::IsKeyboardShowing()
{
    return IsKeyboardVisible();
}

void ShellInputDelegate::OnKeyboardText(const std::string& text)
{
    TypeIntoKeyboard(text);
}

void ShellInputDelegate::OnKeyboardReturn()
{
    PressKeyboardReturn();
}

void ShellInputDelegate::OnLifeCycle(LifeCycleEvent event)
{
    // Calling an empty std::function throws, hence the test.
    if (lifeCycle)
        lifeCycle(event);
}
