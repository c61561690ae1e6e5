// Recorded input replayed through the shell's delegate into the touch table.

#include "PlatformDependent/iPhonePlayer/ShellInputDelegate.h"
#include "Platform/Input/ScriptedInputSource.h"
#include "PlatformDependent/iPhonePlayer/iPhoneKeyboard.h"
#include "Tests/Runtime/Input/TouchTestSupport.h"

#include <vector>

namespace
{

class ShellInputDelegateTest : public TouchLayerTest
{
protected:
    // Every frame's touches as readers see them, one string per frame.
    std::vector<std::string> Replay(const std::string& path, int frames)
    {
        // Sets the touch layer up anew for each replay, so that a second one in the same test
        // gives out the same finger ids as the first.
        InitTouchInput();
        ScriptedInputSource source;
        std::string error;
        EXPECT_TRUE(source.LoadFile(path, error)) << error;
        ShellInputDelegate delegate;
        // The names collect in a member and are not cleared between replays, so a test that
        // replays twice finds each event twice.
        delegate.lifeCycle = [this](LifeCycleEvent event)
        { m_LifeCycle.push_back(GetLifeCycleEventName(event)); };
        std::vector<std::string> seen;
        for (int frame = 1; frame <= frames; ++frame)
        {
            source.FeedFrame(frame, delegate);
            // Readers see only closed frames, so the frame's input is fed first, then the frame is
            // closed, and only then are the touches read.
            EndTouchFrame();
            std::string text;
            Touch touch;
            // GetTouch returns false past the last touch, which ends the loop.
            for (unsigned i = 0; GetTouch(i, touch); ++i)
                text += FormatTouch(touch);
            seen.push_back(text);
        }
        return seen;
    }

    static std::string FormatTouch(const Touch& touch)
    {
        char text[128];
        // The fields are finger id, position, movement in this frame, tap count and phase, the
        // phase as its number.
        std::snprintf(text, sizeof(text), "[%d %g,%g d%g,%g t%d p%d] ", touch.fingerId, touch.position.x,
                      touch.position.y, touch.deltaPosition.x, touch.deltaPosition.y, touch.tapCount, touch.phase);
        return text;
    }

    std::vector<std::string> m_LifeCycle;
};

TEST_F(ShellInputDelegateTest, ARecordingReplaysToTheSameTouchesEveryTime)
{
    const std::string path = KESTROM_SHELL_FIXTURE_DIR "/two-fingers.jsonl";
    std::vector<std::string> first = Replay(path, 8);
    std::vector<std::string> second = Replay(path, 8);
    EXPECT_EQ(first, second);
    // One string for each frame. In the third, finger 0 has gone from 100,860 to 120,870, hence
    // d20,10, and in the fourth it rests with d0,0. In the fifth, finger 1 has ended but is still
    // listed, so the new touch gets id 2 instead of 1.
    const std::vector<std::string> kExpected = {
        "",
        "[0 100,860 d0,0 t1 p0] ",
        "[0 120,870 d20,10 t1 p1] [1 200,660 d0,0 t1 p0] ",
        "[0 120,870 d0,0 t1 p2] [1 200,660 d0,0 t1 p2] ",
        "[0 120,870 d0,0 t1 p2] [1 200,660 d0,0 t1 p3] [2 50,900 d0,0 t2 p0] ",
        "[0 120,870 d0,0 t1 p2] [2 50,900 d0,0 t2 p3] ",
        "[0 120,870 d0,0 t1 p4] ",
        "",
    };
    EXPECT_EQ(kExpected, first);
    EXPECT_EQ((std::vector<std::string>{"applicationDidBecomeActive", "applicationDidBecomeActive"}), m_LifeCycle);
    // Two replays ran, yet one event is left, so the samples of the first do not pile up.
    ASSERT_EQ(1u, GetAccelerationEvents().size());
    EXPECT_FLOAT_EQ(2.0f / 30.0f, GetAccelerationEvents()[0].deltaTime);
}

TEST_F(ShellInputDelegateTest, RecordedTypingFillsTheOpenKeyboard)
{
    ScriptedInputSource source;
    std::string error;
    ASSERT_TRUE(source.LoadText("{\"frame\": 1, \"keyboard\": {\"text\": \"lost\"}}\n"
                                "{\"frame\": 2, \"keyboard\": {\"text\": \"hi\"}}\n"
                                "{\"frame\": 2, \"keyboard\": \"return\"}\n",
                                error))
        << error;
    ShellInputDelegate delegate;
    // No keyboard is open in frame 1, so its text has nowhere to go and must not turn up in the
    // keyboard opened afterwards.
    source.FeedFrame(1, delegate);
    OnScreenKeyboard keyboard("", 0, true, false, false, false, "");
    EXPECT_TRUE(delegate.IsKeyboardShowing());
    // Both entries of frame 2 are applied by this one call: the text is set, and return then
    // finishes the input, after which the keyboard no longer shows.
    source.FeedFrame(2, delegate);
    EXPECT_EQ("hi", keyboard.GetText());
    EXPECT_TRUE(IsKeyboardDone());
    EXPECT_FALSE(delegate.IsKeyboardShowing());
    DestroyKeyboardViews();
}

} // namespace
