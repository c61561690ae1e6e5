#pragma once
// The shell's side of the platform input: touches go to the touch layer,
// accelerometer samples to its store, orientation changes to the device
// orientation, typing to the on-screen keyboard, and life-cycle events to
// whoever drives the application.

#include "Platform/Input/PlatformInput.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"

#include <functional>
#include <string>
#include <vector>

class ShellInputDelegate : public InputDelegate
{
public:
    void OnTouches(const InputTouch* changed, size_t changedCount, const InputTouch* all, size_t allCount) override;
    void OnAcceleration(float x, float y, float z, double timestamp) override;
    void OnOrientation(int orientation) override;
    bool IsKeyboardShowing() override;
    void OnKeyboardText(const std::string& text) override;
    void OnKeyboardReturn() override;
    void OnLifeCycle(LifeCycleEvent event) override;

    // Life-cycle events reach this; unset, they are ignored.
    std::function<void(LifeCycleEvent)> lifeCycle;

private:
    // Reused, so touch events allocate only while the most fingers yet are down.
    std::vector<PlatformTouch> m_Changed;
    std::vector<PlatformTouch> m_All;
};
