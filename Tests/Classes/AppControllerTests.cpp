#include "Classes/AppController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Records the entry points the delegate calls, in order.
class RecordingPlayer : public ShellPlayer
{
public:
    bool InitializePlayer() override { calls.push_back("init"); return initializes; }
    void QueryRenderingExtensions() override { calls.push_back("extensions"); }
    void UpdateDeviceInput() override { calls.push_back("input"); }
    bool StepPlayerLoop() override
    {
        calls.push_back("step");
        // Returning true asks the controller to quit. The count includes the two start-up steps
        // and is not reset when a test clears calls; the default of -1 is never reached, as steps
        // counts up from 1.
        return ++steps == quitAtStep;
    }
    void ApplyPendingOrientation() override { calls.push_back("orientation"); }
    void PausePlayer(bool pause) override { calls.push_back(pause ? "pause" : "resume"); }
    void QuitPlayer() override { calls.push_back("quit"); }

    std::vector<std::string> calls;
    bool initializes = true;
    int steps = 0;
    int quitAtStep = -1;
};

// Time moves only when Sleep is called, so the work of a frame appears to take no time and tests
// neither wait nor depend on the machine's speed.
class ManualClock : public FrameClock
{
public:
    double Now() override { return now; }
    void Sleep(double seconds) override
    {
        sleeps.push_back(seconds);
        now += seconds;
    }
    double now = 100.0;
    std::vector<double> sleeps;
};

// Ignores its input apart from counting acceleration samples, which shows whether they get through
// to the receiver.
class NullInput : public InputDelegate
{
public:
    void OnTouches(const InputTouch*, size_t, const InputTouch*, size_t) override {}
    void OnAcceleration(float, float, float, double) override { ++samples; }
    void OnOrientation(int) override {}
    bool IsKeyboardShowing() override { return false; }
    void OnKeyboardText(const std::string&) override {}
    void OnKeyboardReturn() override {}
    void OnLifeCycle(LifeCycleEvent) override {}
    int samples = 0;
};

int CountOccurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    // Continues after each match, so overlapping matches count once. The part must not be empty,
    // or the search would not advance.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class AppControllerTest : public ::testing::Test
{
protected:
    std::string Start(const std::string& version = "4.3", bool headless = true)
    {
        // GoogleTest allows one capture of standard output at a time. Start ends its own before
        // returning, so that a test can begin the next.
        testing::internal::CaptureStdout();
        started = controller.StartKestrom(version, headless);
        // The result of the start goes to the member started, as the return value is taken by the
        // printed text.
        return testing::internal::GetCapturedStdout();
    }

    RecordingPlayer player;
    AccelerometerSimulation accelerometer;
    NullInput input;
    // Declared after the three objects it is built with: members are constructed in this order and
    // destroyed in reverse, so the controller does not outlive them.
    AppController controller{player, accelerometer, input};
    bool started = false;
};

} // namespace

TEST(AppVersions, CompareNumberByNumber)
{
    struct Case
    {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {{"3.10", "3.1", 1}, {"3.0", "3.1", -1}, {"3.1", "3.1", 0}, {"3.1.2", "3.1", 1},
                 {"4.3", "3.0", 1}, {"3", "3.0", 0},   {"2.2.1", "3.0", -1}};
    for (const Case& c : cases)
    {
        int result = CompareVersionNumbers(c.a, c.b);
        // Reduces the result to -1, 0 or 1, because only its sign is promised.
        EXPECT_EQ(c.sign, (result > 0) - (result < 0)) << c.a << " vs " << c.b;
    }
}

TEST(AppPacing, SleepsTheRestOfThePeriodOrOneMillisecondAfterAnOverrun)
{
    // The three cases are a frame that leaves time over, one that overran by 0.5 ms and one that
    // overran by 2 ms. The first result comes from a subtraction, hence the tolerance; the others
    // are fixed values.
    EXPECT_NEAR(1.0 / 30.0 - 0.01, PacingSleepAfterFrame(0.01), 1e-12);
    EXPECT_EQ(0.0, PacingSleepAfterFrame(1.0 / 30.0 + 0.0005)); // overran by up to 1 ms
    EXPECT_EQ(0.001, PacingSleepAfterFrame(1.0 / 30.0 + 0.002)); // overran by more
}

TEST_F(AppControllerTest, StartUpInitializesQueriesExtensionsAndRunsTwoFrames)
{
    Start();
    ASSERT_TRUE(started);
    // After the two set-up calls, each of the two frames reads input, steps and then applies the
    // orientation.
    std::vector<std::string> expected = {"init",  "extensions", "input", "step", "orientation",
                                         "input", "step",       "orientation"};
    EXPECT_EQ(expected, player.calls);
    EXPECT_TRUE(accelerometer.HasDelegate());
    EXPECT_EQ(1.0 / 60.0, accelerometer.GetUpdateInterval());
}

TEST_F(AppControllerTest, APlayerThatCannotStartRunsNoFrame)
{
    player.initializes = false;
    Start();
    EXPECT_FALSE(started);
    // The single call shows that a failed initialization also skips the query for extensions.
    EXPECT_EQ(std::vector<std::string>{"init"}, player.calls);
}

TEST_F(AppControllerTest, ALaunchHookTakesTheHandlersPlaceAndDecidesWhenTheEngineStarts)
{
    testing::internal::CaptureStdout();
    // Without a hook the controller's own handler runs and prints its line; the second half
    // expects that line to be missing.
    EXPECT_TRUE(controller.ApplicationDidFinishLaunching("4.3", true));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("-> applicationDidFinishLaunching()"));

    RecordingPlayer hooked;
    AppController withHook{hooked, accelerometer, input};
    std::vector<std::string> order;
    withHook.SetLaunchHook(
        [&](const std::function<bool()>& startKestrom)
        {
            order.push_back("services");
            // Nothing has reached the player yet: the engine starts when the hook calls the
            // function it was given, and the hook's result becomes that of the launch.
            EXPECT_TRUE(hooked.calls.empty()) << "the engine starts after the services";
            bool result = startKestrom();
            order.push_back(result ? "started" : "failed");
            return result;
        });
    testing::internal::CaptureStdout();
    EXPECT_TRUE(withHook.ApplicationDidFinishLaunching("4.3", true));
    EXPECT_EQ(std::string::npos, testing::internal::GetCapturedStdout().find("applicationDidFinishLaunching"));
    // The extra parentheses keep the preprocessor from taking the comma inside the braces as a
    // separator of macro arguments.
    EXPECT_EQ((std::vector<std::string>{"services", "started"}), order);
    EXPECT_EQ("init", hooked.calls.at(0));
}

TEST_F(AppControllerTest, TheSystemVersionPicksTheFrameSource)
{
    struct Case
    {
        const char* version;
        bool headless;
        // The cases fix the boundary: 3.0.1 still uses the pacing thread, while 3.10, read as
        // minor version ten, uses the display link. Headless runs go back to back even on a
        // version that has the display link.
        FrameSource source;
    } cases[] = {{"3.0", false, FrameSource::kPacingThread},
                 {"3.0.1", false, FrameSource::kPacingThread},
                 {"3.10", false, FrameSource::kDisplayLink},
                 {"4.3", false, FrameSource::kDisplayLink},
                 {"4.3", true, FrameSource::kBackToBack}};
    for (const Case& c : cases)
    {
        // Each case needs a fresh player and controller, since a start leaves its calls and frame
        // source behind. The accelerometer and input are shared.
        RecordingPlayer recording;
        AppController app(recording, accelerometer, input);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(app.StartKestrom(c.version, c.headless));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.source, app.GetFrameSource()) << c.version;
        EXPECT_TRUE(app.IsSystemAtLeast30()) << c.version;
    }
}

TEST_F(AppControllerTest, ResignThenBecomeActiveResumesButBecomeActiveAloneKeepsAnotherPause)
{
    Start();
    player.calls.clear();
    testing::internal::CaptureStdout();
    controller.HandleLifeCycle(LifeCycleEvent::kDidBecomeActive); // the pause was made elsewhere
    controller.HandleLifeCycle(LifeCycleEvent::kWillResignActive);
    controller.HandleLifeCycle(LifeCycleEvent::kDidBecomeActive);
    controller.HandleLifeCycle(LifeCycleEvent::kDidBecomeActive);
    std::string printed = testing::internal::GetCapturedStdout();
    // Four events lead to two calls: the first activation has no resign before it, and the last
    // finds the pause already lifted.
    EXPECT_EQ((std::vector<std::string>{"pause", "resume"}), player.calls);
    EXPECT_EQ("-> applicationDidBecomeActive()\n-> applicationDidResignActive()\n"
              "-> applicationDidBecomeActive()\n-> applicationDidBecomeActive()\n",
              printed);
}

TEST_F(AppControllerTest, OtherLifeCycleEventsOnlyPrintAndTerminateQuitsOnce)
{
    Start();
    player.calls.clear();
    testing::internal::CaptureStdout();
    for (LifeCycleEvent event : {LifeCycleEvent::kDidReceiveMemoryWarning,
                                 LifeCycleEvent::kWillEnterForeground, LifeCycleEvent::kDidEnterBackground,
                                 LifeCycleEvent::kWillTerminate, LifeCycleEvent::kWillTerminate})
        controller.HandleLifeCycle(event);
    std::string printed = testing::internal::GetCapturedStdout();
    // The second terminate event still prints its line but does not reach the player again, and
    // the other three events make no player call at all.
    EXPECT_EQ(std::vector<std::string>{"quit"}, player.calls);
    EXPECT_EQ("WARNING -> applicationDidReceiveMemoryWarning()\n-> applicationWillEnterForeground()\n"
              "-> applicationDidEnterBackground()\n-> applicationWillTerminate()\n-> applicationWillTerminate()\n",
              printed);
    EXPECT_TRUE(controller.IsTerminated());
}

TEST_F(AppControllerTest, AQuitEndsAfterThatFramesStepBeforeItsOrientation)
{
    // Steps 1 and 2 belong to start-up, so the quit comes in the second frame that RunFrames
    // serves.
    player.quitAtStep = 4;
    Start();
    player.calls.clear();
    ManualClock clock;
    std::vector<int> served;
    testing::internal::CaptureStdout();
    int frames = controller.RunFrames(clock, 100, [&served](int frame) { served.push_back(frame); });
    testing::internal::GetCapturedStdout();
    // The result counts start-up's frames too: two there and two here. The callback's numbers
    // start at 0, so it sees 2 and 3.
    EXPECT_EQ(4, frames);
    EXPECT_EQ((std::vector<int>{2, 3}), served);
    std::vector<std::string> expected = {"input", "step", "orientation", "input", "step"};
    // The last frame ends with its step; no orientation call follows the quit.
    EXPECT_EQ(expected, player.calls);
    EXPECT_TRUE(controller.HasQuit());
    EXPECT_FALSE(controller.Repaint());
}

TEST_F(AppControllerTest, TheWatchdogRegistersOnTheFirstFrameAndEveryNinetyWithoutSamples)
{
    // The first registration happens during start-up, so the text from Start has to be kept and
    // joined with what RunFrames prints.
    std::string printed = Start();
    ManualClock clock;
    testing::internal::CaptureStdout();
    controller.RunFrames(clock, 200, nullptr);
    printed += testing::internal::GetCapturedStdout();
    // Frames 1, 91 and 181.
    EXPECT_EQ(3, CountOccurrences(printed, "-> force accelerometer registration\n"));
}

TEST_F(AppControllerTest, TheWatchdogNeverPrintsWhileSamplesArrive)
{
    // A sample that arrived before the first frame.
    controller.GetAccelerometerDelegate().OnAcceleration(0.0f, -1.0f, 0.0f, 0.0);
    std::string printed = Start();
    ManualClock clock;
    testing::internal::CaptureStdout();
    double sensorTime = 0.0;
    // Moves the sensor's time on by 1/30 s per frame, two of the 1/60 s update intervals set at
    // start-up, so samples keep coming between frames.
    controller.RunFrames(clock, 200, [&](int) { accelerometer.Advance(sensorTime += 1.0 / 30.0); });
    printed += testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, CountOccurrences(printed, "force accelerometer registration"));
    // Guards against an empty success: the lack of watchdog lines means something only if samples
    // did arrive.
    EXPECT_GT(input.samples, 100);
}

TEST_F(AppControllerTest, TheWatchdogReRegistersADelegateOtherCodeCleared)
{
    // This early sample keeps the watchdog quiet on the first frame, so that the line counted
    // below cannot come from there.
    controller.GetAccelerometerDelegate().OnAcceleration(0.0f, -1.0f, 0.0f, 0.0);
    std::string printed = Start();
    accelerometer.SetDelegate(nullptr);
    ManualClock clock;
    testing::internal::CaptureStdout();
    // Fifty frames stay short of the ninety-frame interval, which leaves the cleared delegate as
    // the cause of the one line.
    controller.RunFrames(clock, 50, nullptr);
    printed += testing::internal::GetCapturedStdout();
    EXPECT_EQ(1, CountOccurrences(printed, "force accelerometer registration"));
    EXPECT_TRUE(accelerometer.HasDelegate());
}

TEST_F(AppControllerTest, TheDisplayLinkPacesFramesAtEverySecondRefresh)
{
    // Version 4.3 without headless mode selects the display link; the default headless start would
    // run frames back to back.
    Start("4.3", false);
    ManualClock clock;
    testing::internal::CaptureStdout();
    controller.RunFrames(clock, 5, nullptr);
    testing::internal::GetCapturedStdout();
    // Frames 3, 4 and 5: the first is due at once, then one every 2/60 s.
    ASSERT_EQ(2u, clock.sleeps.size());
    EXPECT_NEAR(2.0 / 60.0, clock.sleeps[0], 1e-9);
    EXPECT_NEAR(2.0 / 60.0, clock.sleeps[1], 1e-9);
}

TEST_F(AppControllerTest, ThePacingThreadSleepsTheRestOfEachPeriod)
{
    Start("3.0", false);
    ManualClock clock;
    testing::internal::CaptureStdout();
    controller.RunFrames(clock, 4, nullptr);
    testing::internal::GetCapturedStdout();
    // Frames 3 and 4 are each followed by a sleep, the last one included. The clock stands still
    // during a frame, so the whole period of 1/30 s remains and the values can be compared
    // exactly.
    EXPECT_EQ((std::vector<double>{1.0 / 30.0, 1.0 / 30.0}), clock.sleeps);
}
