/*
 * Keeps a map of the fingers that are down and turns each change into one ProcessTouchEvents call
 * carrying the changed touch and all held ones. The first Send for a finger creates its entry, and
 * Finish erases it only after the end has been delivered. The fixture starts the screen manager
 * before the touch layer and stops them in reverse.
 */
#include "Tests/Runtime/Input/TouchTestSupport.h"

#include "PlatformDependent/iPhonePlayer/ScreenManager.h"

#include <vector>

int Fingers::Taps(uintptr_t finger) const
{
    auto found = m_Down.find(finger);
    return found != m_Down.end() ? found->second.tapCount : 1;
}

void Fingers::Finish(uintptr_t finger, int phase, double time)
{
    auto found = m_Down.find(finger);
    ASSERT_NE(found, m_Down.end());
    Send(finger, phase, found->second.location.x, found->second.location.y, time, found->second.tapCount);
    m_Down.erase(finger);
}

void Fingers::Send(uintptr_t finger, int phase, float x, float y, double time, int taps)
{
    PlatformTouch& touch = m_Down[finger];
    // A beginning finger has no earlier point, so it reports no movement; other phases must read
    // the old location before it is overwritten.
    touch.previousLocation = phase == kTouchBegan ? Vector2f(x, y) : touch.location;
    touch.identity = finger;
    touch.location = Vector2f(x, y);
    touch.phase = phase;
    touch.timestamp = time;
    touch.tapCount = taps;
    std::vector<PlatformTouch> all;
    for (const auto& entry : m_Down)
        all.push_back(entry.second);
    ProcessTouchEvents(&touch, 1, all.data(), all.size());
}

void TouchLayerTest::SetUp()
{
    CreateScreenManager();
    GetScreenManager().SetScreenSize(640, 960);
    SetTouchContentScale(1.0f);
    InitTouchInput();
}

void TouchLayerTest::TearDown()
{
    ShutdownTouchInput();
    DestroyScreenManager();
}

Touch TouchLayerTest::TouchAt(unsigned index)
{
    Touch touch = {};
    EXPECT_TRUE(GetTouch(index, touch)) << "no touch " << index;
    return touch;
}
