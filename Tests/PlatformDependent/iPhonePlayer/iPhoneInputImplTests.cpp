// The touch table through whole frames: events between two EndTouchFrame
// calls, then what readers see of the closed frame.

#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Input/TouchTestSupport.h"

namespace
{

class TouchTableTest : public TouchLayerTest
{
};

TEST_F(TouchTableTest, ATapBetweenFramesReadsBeganThenEndedAndIsFreedByTheNextEvent)
{
    // The finger goes down and up before the first frame closes. Readers still get two frames,
    // Began and then Ended, so that a quick tap is not missed. The time is 0.55 - 0.50 = 0.05.
    m_Fingers.Begin(1, 10, 10, 0.50);
    m_Fingers.End(1, 0.55);
    EndTouchFrame();
    ASSERT_EQ(1u, GetActiveTouchCount());
    EXPECT_EQ(kTouchBegan, TouchAt(0).phase);
    EXPECT_EQ(1, TouchAt(0).tapCount);
    EXPECT_FLOAT_EQ(0.05f, TouchAt(0).deltaTime);

    EndTouchFrame();
    ASSERT_EQ(1u, GetActiveTouchCount());
    EXPECT_EQ(kTouchEnded, TouchAt(0).phase);
    // The ended touch is still listed for readers but no longer counts as live.
    EXPECT_EQ(0, GetLiveTouchCount());

    // The slot stays until the first event of a later frame, then a new finger takes it.
    EndTouchFrame();
    m_Fingers.Begin(2, 30, 30, 1.0);
    EndTouchFrame();
    ASSERT_EQ(1u, GetActiveTouchCount());
    // The id is that of the slot and not the finger's own number, so finger 2 reads as 0 here.
    EXPECT_EQ(0, TouchAt(0).fingerId);
    EXPECT_EQ(kTouchBegan, TouchAt(0).phase);
}

TEST_F(TouchTableTest, MovesOfOneFrameAddUpAndAStillTouchTurnsStationary)
{
    m_Fingers.Begin(1, 10, 10, 0.0);
    EndTouchFrame();
    m_Fingers.Move(1, 15, 10, 0.01);
    m_Fingers.Move(1, 25, 14, 0.02);
    EndTouchFrame();
    Touch moved = TouchAt(0);
    EXPECT_EQ(kTouchMoved, moved.phase);
    // Across, 10 to 25 gives 15. Downwards, 10 to 14 gives -4, because y is counted from the
    // bottom: 960 - 14 = 946. The time runs from the touch at 0.0 to the last move at 0.02.
    EXPECT_EQ(Vector2f(15, -4), moved.deltaPosition);
    EXPECT_EQ(Vector2f(25, 946), moved.position);
    EXPECT_FLOAT_EQ(0.02f, moved.deltaTime);

    // No event arrived in this frame, and closing it is what turns the touch stationary and clears
    // its movement.
    EndTouchFrame();
    Touch still = TouchAt(0);
    EXPECT_EQ(kTouchStationary, still.phase);
    EXPECT_EQ(Vector2f(0, 0), still.deltaPosition);
}

TEST_F(TouchTableTest, ASeventeenthTouchIsIgnored)
{
    // The table holds 16 touches. Finger 16 gets the last id, 15, and finger 17 finds no free
    // slot, so GetTouch(16) fails.
    for (uintptr_t finger = 1; finger <= 17; ++finger)
        m_Fingers.Begin(finger, float(finger), 0, 0.0);
    EndTouchFrame();
    EXPECT_EQ(16u, GetActiveTouchCount());
    EXPECT_EQ(16, GetLiveTouchCount());
    Touch touch;
    EXPECT_FALSE(GetTouch(16, touch));
    EXPECT_EQ(15, TouchAt(15).fingerId);
    EXPECT_EQ(Vector2f(16, 960), TouchAt(15).position);
}

TEST_F(TouchTableTest, ALostTouchIsCanceledWithAnError)
{
    m_Fingers.Begin(1, 10, 10, 0.0);
    m_Fingers.Begin(2, 20, 20, 0.0);
    EndTouchFrame();
    // Finger 1 vanishes without an end event. The table notices only at the next event, here the
    // move of finger 2.
    m_Fingers.Lose(1);
    {
        LogCapture log;
        m_Fingers.Move(2, 30, 20, 0.1);
        EXPECT_EQ(1, log.Count("Stale touch detected!"));
    }
    // The canceled slot was not updated in this frame, so readers see only
    // the other finger; the mouse emulation no longer counts it.
    EndTouchFrame();
    ASSERT_EQ(1u, GetActiveTouchCount());
    EXPECT_EQ(1, TouchAt(0).fingerId);
    EXPECT_EQ(1, GetLiveTouchCount());

    m_Fingers.Begin(3, 50, 50, 0.2);
    EndTouchFrame();
    ASSERT_EQ(2u, GetActiveTouchCount());
    // The canceled slot is free again, so the new finger takes id 0 while finger 2 keeps id 1.
    EXPECT_EQ(0, TouchAt(0).fingerId);
    EXPECT_EQ(kTouchBegan, TouchAt(0).phase);
}

TEST_F(TouchTableTest, PointsBecomePixelsFromTheBottomLeft)
{
    SetTouchContentScale(2.0f);
    m_Fingers.Begin(1, 10, 20, 0.0);
    EndTouchFrame();
    // The scale is applied before y is turned over: x is 10 * 2 = 20 and y is 960 - 20 * 2 = 920.
    EXPECT_EQ(Vector2f(20, 920), TouchAt(0).position);
    EXPECT_EQ(Vector2f(0, 0), TouchAt(0).deltaPosition);
}

TEST_F(TouchTableTest, AccelerationKeepsTheSamplesOfTheLastSampleFrame)
{
    AddAccelerationSample(0, -1, 0, 10.0);
    AddAccelerationSample(0.5f, -1, 0, 10.25);
    ASSERT_EQ(2u, GetAccelerationEvents().size());
    // The first sample has none before it to measure from, so its time is 0.
    EXPECT_EQ(0.0f, GetAccelerationEvents()[0].deltaTime);
    EXPECT_FLOAT_EQ(0.25f, GetAccelerationEvents()[1].deltaTime);

    EndTouchFrame();
    // The first sample after a closed frame drops the older ones from the list, but its time is
    // still measured from the last of them: 10.5 - 10.25 = 0.25.
    AddAccelerationSample(1, 0, 0, 10.5);
    ASSERT_EQ(1u, GetAccelerationEvents().size());
    EXPECT_FLOAT_EQ(0.25f, GetAccelerationEvents()[0].deltaTime);
    EXPECT_EQ(1.0f, GetAccelerationEvents()[0].x);
}

TEST_F(TouchTableTest, AskingTheOrientationStartsItsNotifications)
{
    EXPECT_FALSE(AreOrientationNotificationsOn());
    SetDeviceOrientation(3);
    // Reading the orientation is what turns the notifications on, and shutting the touch input
    // down turns them off.
    EXPECT_EQ(3, GetDeviceOrientation());
    EXPECT_TRUE(AreOrientationNotificationsOn());
    ShutdownTouchInput();
    EXPECT_FALSE(AreOrientationNotificationsOn());
    // The orientation is shared state, so the test does not leave its 3 behind.
    SetDeviceOrientation(1);
}

} // namespace
