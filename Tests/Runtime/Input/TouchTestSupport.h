#pragma once
// Drives the touch layer as the platform does: fingers that begin, move and
// end, each event carrying its changed touch and every touch the platform
// still tracks (an ending touch included), on a 640 x 960 pixel screen.

#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"

#include <gtest/gtest.h>

#include <map>

class Fingers
{
public:
    // Points of the view, origin top left; time in seconds.
    void Begin(uintptr_t finger, float x, float y, double time, int taps = 1) { Send(finger, kTouchBegan, x, y, time, taps); }
    void Move(uintptr_t finger, float x, float y, double time) { Send(finger, kTouchMoved, x, y, time, Taps(finger)); }
    void End(uintptr_t finger, double time) { Finish(finger, kTouchEnded, time); }
    void Cancel(uintptr_t finger, double time) { Finish(finger, kTouchCanceled, time); }
    // The platform forgets a finger without telling (a lost end event).
    void Lose(uintptr_t finger) { m_Down.erase(finger); }

private:
    int Taps(uintptr_t finger) const;
    void Finish(uintptr_t finger, int phase, double time);
    void Send(uintptr_t finger, int phase, float x, float y, double time, int taps);

    std::map<uintptr_t, PlatformTouch> m_Down;
};

// A screen manager of 640 x 960 pixels, scale 1, the touch layer started.
class TouchLayerTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    static Touch TouchAt(unsigned index);

    Fingers m_Fingers;
};
