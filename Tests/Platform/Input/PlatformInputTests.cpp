// The platform input: SDL events pushed into the offscreen video driver's
// queue, the tap rule, the simulated accelerometer and orientation, and the
// recorded-script source's format.

#include "Platform/Input/SDLInputSource.h"
#include "Platform/Input/ScriptedInputSource.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

// Writes down everything the platform says.
class RecordingDelegate : public InputDelegate
{
public:
    // One changed touch together with the number of touches in the whole call it came from.
    struct TouchCall
    {
        InputTouch changed;
        size_t allCount;
    };

    // Flattens each call into one entry per changed touch, copied so that it can be examined after
    // the call returns. Entries from the same call share its allCount.
    void OnTouches(const InputTouch* changed, size_t changedCount, const InputTouch*, size_t allCount) override
    {
        for (size_t i = 0; i < changedCount; ++i)
            touches.push_back(TouchCall{changed[i], allCount});
    }
    void OnAcceleration(float x, float y, float z, double timestamp) override
    {
        // The order is x, y, z, time. The time is narrowed to float to fit the array, which is too
        // coarse for exact comparison of large timestamps.
        samples.push_back({x, y, z, float(timestamp)});
    }
    void OnOrientation(int orientation) override { orientations.push_back(orientation); }
    bool IsKeyboardShowing() override { return keyboardShowing; }
    void OnKeyboardText(const std::string& text) override { typed += text; }
    void OnKeyboardReturn() override { ++returns; }
    // Kept as names rather than enum values, so that they compare directly with the names used in
    // scripts and print readably when a test fails.
    void OnLifeCycle(LifeCycleEvent event) override { lifeCycle.push_back(GetLifeCycleEventName(event)); }

    std::vector<TouchCall> touches;
    std::vector<std::array<float, 4>> samples;
    std::vector<int> orientations;
    std::vector<std::string> lifeCycle;
    std::string typed;
    int returns = 0;
    // Set by the tests and read back through IsKeyboardShowing, which is how the source learns
    // whether typing should reach the delegate.
    bool keyboardShowing = false;
};

class SDLInputSourceTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The hint has to come before SDL_Init, which picks the video driver. The offscreen driver
        // needs no display, so the suite can run on a machine without one.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }
    // SDL's queue is shared by the whole process, so events left from an earlier test or from
    // start-up are dropped before the next test pushes its own.
    void SetUp() override { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }

    // SDL_Event is a union, so the fields to fill depend on the type: motion events and button
    // events keep their position in different members. SDL_PushEvent replaces the timestamp with
    // its own clock, so the milliseconds given here only show the intended order.
    static void PushMouse(Uint32 type, int x, int y, Uint32 milliseconds)
    {
        SDL_Event event = {};
        event.type = type;
        if (type == SDL_MOUSEMOTION)
        {
            event.motion.x = x;
            event.motion.y = y;
            // Marks the left button as held, which makes the motion a drag rather than a hover.
            event.motion.state = SDL_BUTTON_LMASK;
            event.motion.timestamp = milliseconds;
        }
        else
        {
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = x;
            event.button.y = y;
            event.button.timestamp = milliseconds;
        }
        SDL_PushEvent(&event);
    }
    // Finger positions are fractions of the window, not pixels: on the 320 by 480 screen used
    // here, (0.5, 0.25) is the point (160, 120).
    static void PushFinger(Uint32 type, SDL_FingerID finger, float x, float y, Uint32 milliseconds)
    {
        SDL_Event event = {};
        event.type = type;
        event.tfinger.fingerId = finger;
        event.tfinger.x = x;
        event.tfinger.y = y;
        event.tfinger.timestamp = milliseconds;
        SDL_PushEvent(&event);
    }
    static void PushKey(SDL_Keycode key)
    {
        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        SDL_PushEvent(&event);
    }
    static void PushText(const char* text)
    {
        SDL_Event event = {};
        event.type = SDL_TEXTINPUT;
        // The event starts zeroed and the copy leaves its last byte alone, so the text stays
        // terminated even when it is cut short.
        std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
        SDL_PushEvent(&event);
    }

    // Declared before m_Source because members are constructed in this order and the source is
    // handed the delegate; on destruction the source goes first.
    RecordingDelegate m_Delegate;
    SDLInputSource m_Source{m_Delegate, 320, 480};
};

TEST_F(SDLInputSourceTest, TheMouseIsOneFingerAndFingersAreTouchesInPoints)
{
    PushMouse(SDL_MOUSEBUTTONDOWN, 10, 20, 1000);
    PushMouse(SDL_MOUSEMOTION, 15, 25, 1010);
    PushFinger(SDL_FINGERDOWN, 7, 0.5f, 0.25f, 1020);
    PushMouse(SDL_MOUSEBUTTONUP, 15, 25, 1030);
    PushFinger(SDL_FINGERUP, 7, 0.5f, 0.5f, 1040);
    // Pushing only queues the events. The delegate hears of them, in the order pushed, during this
    // call.
    m_Source.PumpEvents(0.0);

    const auto& calls = m_Delegate.touches;
    ASSERT_EQ(5u, calls.size());
    // The previous position is where the same touch was last reported. The mouse release repeats
    // (15, 25) because the move had already brought it there, while the finger lifts at y 240
    // having last been at 120. allCount still includes a touch that is ending, so it is 2 for the
    // mouse release and 1 for the finger after it.
    const struct
    {
        int phase;
        float x, y, previousX, previousY;
        size_t allCount;
    } kExpected[] = {
        {kInputTouchBegan, 10, 20, 10, 20, 1},   {kInputTouchMoved, 15, 25, 10, 20, 1},
        {kInputTouchBegan, 160, 120, 160, 120, 2}, {kInputTouchEnded, 15, 25, 15, 25, 2},
        {kInputTouchEnded, 160, 240, 160, 120, 1},
    };
    for (size_t i = 0; i < calls.size(); ++i)
    {
        const InputTouch& touch = calls[i].changed;
        EXPECT_EQ(kExpected[i].phase, touch.phase) << i;
        EXPECT_EQ(kExpected[i].x, touch.x) << i;
        EXPECT_EQ(kExpected[i].y, touch.y) << i;
        EXPECT_EQ(kExpected[i].previousX, touch.previousX) << i;
        EXPECT_EQ(kExpected[i].previousY, touch.previousY) << i;
        EXPECT_EQ(kExpected[i].allCount, calls[i].allCount) << i;
    }
    // A touch keeps its identity from began to ended, and two touches that are down together have
    // different ones.
    EXPECT_EQ(calls[0].changed.identity, calls[3].changed.identity);
    EXPECT_NE(calls[0].changed.identity, calls[2].changed.identity);
    // SDL stamps pushed events with its own clock, in seconds here.
    EXPECT_LE(calls[0].changed.timestamp, calls[4].changed.timestamp);
}

TEST_F(SDLInputSourceTest, AWindowDrawnAtScaleTwoReportsTheMouseInPoints)
{
    m_Source.SetWindowScale(2.0f);
    PushMouse(SDL_MOUSEBUTTONDOWN, 20, 40, 1000);
    PushMouse(SDL_MOUSEMOTION, 30, 50, 1010);
    PushMouse(SDL_MOUSEBUTTONUP, 30, 50, 1020);
    m_Source.PumpEvents(0.0);
    ASSERT_EQ(3u, m_Delegate.touches.size());
    // Window pixels are divided by the scale, so the press at (20, 40) is reported at (10, 20) and
    // the release at (30, 50) becomes (15, 25).
    EXPECT_EQ(10.0f, m_Delegate.touches[0].changed.x);
    EXPECT_EQ(20.0f, m_Delegate.touches[0].changed.y);
    EXPECT_EQ(15.0f, m_Delegate.touches[2].changed.x);
    EXPECT_EQ(25.0f, m_Delegate.touches[2].changed.y);
}

TEST_F(SDLInputSourceTest, TypingReachesOnlyAShowingKeyboardAndKeysOtherwiseTiltAndTurn)
{
    PushText("lost");
    PushKey(SDLK_RETURN);
    PushKey(SDLK_o);
    m_Source.PumpEvents(0.0);
    // With no keyboard showing, text and return are discarded rather than kept for later, while
    // the o key turns the device from orientation 1 to 3.
    EXPECT_EQ("", m_Delegate.typed);
    EXPECT_EQ(0, m_Delegate.returns);
    EXPECT_EQ(std::vector<int>{3}, m_Delegate.orientations);

    m_Delegate.keyboardShowing = true;
    PushText("hé");
    PushText("!");
    PushKey(SDLK_o);
    PushKey(SDLK_RETURN);
    m_Source.PumpEvents(0.0);
    // The accented letter takes two bytes in UTF-8, so this also shows that text passes through by
    // the event, not by the byte.
    EXPECT_EQ("hé!", m_Delegate.typed);
    EXPECT_EQ(1, m_Delegate.returns);
    // Still the single turn from the first half: with the keyboard showing, the o key no longer
    // turns the device.
    EXPECT_EQ(1u, m_Delegate.orientations.size());
}

TEST_F(SDLInputSourceTest, WindowAndApplicationEventsAreLifeCycleEvents)
{
    const struct
    {
        Uint32 type;
        Uint8 windowEvent;
    } kEvents[] = {{SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST},  {SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED},
                   {SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED},    {SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED},
                   {SDL_WINDOWEVENT, SDL_WINDOWEVENT_MOVED},       {SDL_APP_LOWMEMORY, 0},
                   {SDL_QUIT, 0}};
    for (const auto& pushed : kEvents)
    {
        SDL_Event event = {};
        event.type = pushed.type;
        event.window.event = pushed.windowEvent;
        SDL_PushEvent(&event);
    }
    m_Source.PumpEvents(0.0);
    // Seven events went in and six names come out, because a moved window means nothing to the
    // application's life cycle.
    std::vector<std::string> expected = {"applicationWillResignActive",   "applicationDidEnterBackground",
                                         "applicationWillEnterForeground", "applicationDidBecomeActive",
                                         "applicationDidReceiveMemoryWarning", "applicationWillTerminate"};
    EXPECT_EQ(expected, m_Delegate.lifeCycle);
}

TEST(TapCounter, CountsTapsCloseInTimeAndPlace)
{
    // Each row is judged against the tap just before it. The third tap comes 0.8 s after the first
    // but only 0.4 s after the second, and still counts as 3. A gap of 0.6 s starts again at 1. In
    // distance, 20 points away still counts, while 40 and 21 points start again.
    const struct
    {
        float x, y;
        double time;
        int taps;
    } kTaps[] = {{100, 100, 1.0, 1}, {110, 110, 1.4, 2}, {110, 110, 1.8, 3}, {150, 110, 1.9, 1},
                 {150, 110, 2.5, 1}, {150, 130, 2.6, 2}, {150, 151, 2.7, 1}};
    // One counter runs through all the rows, so their order matters and a row cannot be moved or
    // removed on its own.
    TapCounter counter;
    for (const auto& tap : kTaps)
        EXPECT_EQ(tap.taps, counter.Begin(tap.x, tap.y, tap.time)) << tap.time;
}

TEST(AccelerometerSimulation, SamplesAnUprightDeviceSixtyTimesASecondUntilTilted)
{
    RecordingDelegate delegate;
    AccelerometerSimulation accelerometer;
    accelerometer.Advance(1.0); // no delegate: nothing
    accelerometer.SetDelegate(&delegate);
    accelerometer.Advance(1.0);
    // The first advance with a delegate gave one sample at 1.0. This one catches up with every
    // sixtieth that has passed since, adding three more.
    accelerometer.Advance(1.05);
    ASSERT_EQ(4u, delegate.samples.size()); // 1.0, 1.0167, 1.0333, 1.05
    EXPECT_EQ(0.0f, delegate.samples[0][0]);
    // Upright, the device feels gravity as -1 along y and nothing along the other axes.
    EXPECT_EQ(-1.0f, delegate.samples[0][1]);
    EXPECT_EQ(0.0f, delegate.samples[0][2]);

    accelerometer.Tilt(0.0f, float(M_PI / 2));
    // The next sample is due at about 1.0667, so advancing to 1.07 is just enough to produce one
    // with the new tilt.
    accelerometer.Advance(1.07);
    // A quarter turn moves gravity from -y to +x. The comparison is approximate because pi / 2 is
    // rounded as a float, so the cosine does not come out as exactly zero.
    EXPECT_NEAR(1.0f, delegate.samples.back()[0], 1e-6f);
    EXPECT_NEAR(0.0f, delegate.samples.back()[1], 1e-6f);
}

TEST(OrientationSimulation, TurnsAQuarterRoundEachTime)
{
    RecordingDelegate delegate;
    OrientationSimulation orientation(delegate);
    EXPECT_EQ(1, orientation.Get());
    for (int i = 0; i < 4; ++i)
        orientation.Turn();
    // Four turns from orientation 1 pass through all the others and come back to it. The inner
    // parentheses keep the macro from splitting its arguments at the commas in the list.
    EXPECT_EQ((std::vector<int>{3, 2, 4, 1}), delegate.orientations);
}

TEST(ScriptedInputSource, MalformedLinesAreRefusedWithTheirNumber)
{
    // Each pair is a script and a part of the error it must give. Blank lines count towards the
    // line number, as the second case shows. The number cases meet two limits: 1e39 is a valid
    // double but too large for a float, so the position check refuses it, while -1e999 does not
    // fit a double either and already fails in the JSON parser.
    const std::pair<const char*, const char*> kCases[] = {
        {"{\"frame\": 1, \"orientation\": 2}\nnot json", "line 2: not a JSON object"},
        {"\n\n{\"orientation\": 2}", "line 3: missing \"frame\""},
        {"{\"frame\": -1, \"orientation\": 2}", "line 1: \"frame\" must be an integer"},
        {"{\"frame\": 1}", "line 1: needs exactly one of"},
        {"{\"frame\": 1, \"orientation\": 2, \"lifecycle\": \"x\"}", "line 1: needs exactly one of"},
        {"{\"frame\": 1, \"orientation\": 9}", "line 1: \"orientation\" must be an integer from 1 to 4"},
        {"{\"frame\": 1, \"touch\": {\"id\": 1, \"phase\": \"hover\", \"position\": [1, 2]}}",
         "line 1: \"phase\""},
        {"{\"frame\": 1, \"touch\": {\"id\": 1, \"phase\": \"began\", \"position\": [1]}}",
         "line 1: \"position\""},
        {"{\"frame\": 1, \"acceleration\": [0, \"a\", 0]}", "line 1: \"acceleration\""},
        {"{\"frame\": 1, \"keyboard\": \"enter\"}", "line 1: \"keyboard\""},
        {"{\"frame\": 1, \"lifecycle\": 3}",
         "line 1: \"lifecycle\" must be one of \"applicationWillResignActive\", "},
        // A misspelt event would be dropped while the play goes on as if it happened.
        {"{\"frame\": 1, \"lifecycle\": \"applicationDidBecomeActiv\"}",
         "line 1: \"lifecycle\" must be one of \"applicationWillResignActive\", "
         "\"applicationDidBecomeActive\", "
         "\"applicationWillTerminate\", \"applicationDidReceiveMemoryWarning\", "
         "\"applicationWillEnterForeground\", "
         "\"applicationDidEnterBackground\""},
        {"{\"frame\": 1, \"lifecycle\": \"\"}", "line 1: \"lifecycle\" must be one of"},
        // Numbers a float cannot hold would reach the game as infinities.
        {"{\"frame\": 1, \"touch\": {\"id\": 1, \"phase\": \"began\", \"position\": [1e39, 2]}}",
         "line 1: \"position\" must be an array of 2 finite numbers within the range of a float"},
        {"{\"frame\": 1, \"touch\": {\"id\": 1, \"phase\": \"moved\", \"position\": [1, -1e999]}}",
         "line 1: not a JSON object ([json.exception.out_of_range.406] number overflow parsing '-1e999')"},
        {"{\"frame\": 1, \"acceleration\": [0, -3.5e38, 0]}",
         "line 1: \"acceleration\" must be an array of 3 finite"},
        {"{\"frame\": 1, \"acceleration\": [1e300, 0, 0]}",
         "line 1: \"acceleration\" must be an array of 3 finite"},
        {"{\"frame\": 1, \"tap\": [1, 2]}", "line 1: unknown kind \"tap\""},
        {"{\"frame\": 1, \"orientation\": 2, \"tap\": 1}", "line 1: unknown kind \"tap\""},
    };
    for (const auto& c : kCases)
    {
        ScriptedInputSource source;
        std::string error;
        EXPECT_FALSE(source.LoadText(c.first, error)) << c.first;
        EXPECT_NE(std::string::npos, error.find(c.second)) << error;
        EXPECT_EQ(0u, source.GetEventCount());
    }
    ScriptedInputSource source;
    std::string error;
    // A file that cannot be opened has no line to name, so the error must carry the path instead.
    EXPECT_FALSE(source.LoadFile("/nonexistent/input.jsonl", error));
    EXPECT_NE(std::string::npos, error.find("/nonexistent/input.jsonl"));
}

// A script that cannot be played as written is refused before the player
// starts, by its line and with what is wrong.
TEST(ScriptedInputSource, PlaySetUpAndScreenshotsAreRefusedWithTheirNumberAndReason)
{
    const ScriptedScreenshots kAllowed = ScriptedScreenshots::kAllowed;
    // Each error is a part of the message to be found, not the whole. Several cases sit right at a
    // limit: the seed 4294967296 is one more than 32 bits hold, a step of 0 lies below the range,
    // and 2026-02-29 names a day missing from a year that is not a leap year.
    const struct
    {
        const char* text;
        ScriptedScreenshots screenshots;
        const char* error;
    } kCases[] = {
        {"{\"frame\": 2, \"screenshot\": \"shots/title.png\"}", kAllowed,
         "line 1: the screenshot name \"shots/title.png\" must be a plain file name, without \"/\" or \"..\""},
        {"\n{\"frame\": 2, \"screenshot\": \"..\"}", kAllowed,
         "line 2: the screenshot name \"..\" must be a plain file name"},
        {"{\"frame\": 2, \"screenshot\": \"/tmp/x.png\"}", kAllowed, "line 1: the screenshot name \"/tmp/x.png\""},
        {"{\"frame\": 2, \"screenshot\": \"\"}", kAllowed, "line 1: \"screenshot\" must be a file name"},
        {"{\"frame\": 2, \"screenshot\": \"title.png\"}", ScriptedScreenshots::kRefused,
         "line 1: a screenshot needs the --screenshot option, whose folder receives it"},
        {"{\"frame\": 2, \"screenshot\": \"a.png\"}\n{\"frame\": 2, \"screenshot\": \"b.png\"}", kAllowed,
         "line 2: frame 2 already has a screenshot (line 1)"},
        {"{\"frame\": 1, \"orientation\": 2}\n{\"frame\": 0, \"config\": {\"step\": 0.05}}", kAllowed,
         "line 2: the config line must be the first line"},
        {"{\"frame\": 0, \"config\": {}}\n{\"frame\": 0, \"config\": {}}", kAllowed,
         "line 2: the config line must be the first line"},
        {"{\"frame\": 3, \"config\": {}}", kAllowed, "line 1: the config line is at frame 0"},
        {"{\"frame\": 0, \"config\": [1]}", kAllowed, "line 1: \"config\" must be an object"},
        {"{\"frame\": 0, \"config\": {\"speed\": 2}}", kAllowed,
         "line 1: unknown config key \"speed\" (known: \"step\", \"seed\", \"date\")"},
        {"{\"frame\": 0, \"config\": {\"step\": 0}}", kAllowed,
         "line 1: \"step\" must be a number of seconds from 0.001 to 1"},
        {"{\"frame\": 0, \"config\": {\"step\": \"fast\"}}", kAllowed, "line 1: \"step\" must be"},
        {"{\"frame\": 0, \"config\": {\"step\": 2}}", kAllowed, "line 1: \"step\" must be"},
        {"{\"frame\": 0, \"config\": {\"seed\": -1}}", kAllowed,
         "line 1: \"seed\" must be an integer from 0 to 4294967295"},
        {"{\"frame\": 0, \"config\": {\"seed\": 4294967296}}", kAllowed, "line 1: \"seed\" must be"},
        {"{\"frame\": 0, \"config\": {\"seed\": 1.5}}", kAllowed, "line 1: \"seed\" must be"},
        {"{\"frame\": 0, \"config\": {\"date\": \"2026-02-29\"}}", kAllowed,
         "line 1: \"date\" must be a local date and time: YYYY-MM-DD, YYYY-MM-DDThh:mm or YYYY-MM-DDThh:mm:ss"},
        {"{\"frame\": 0, \"config\": {\"date\": \"2026-03-01T12:00:00Z\"}}", kAllowed, "line 1: \"date\" must be"},
        {"{\"frame\": 0, \"config\": {\"date\": \"2026-03-01T24:00\"}}", kAllowed, "line 1: \"date\" must be"},
        {"{\"frame\": 0, \"config\": {\"date\": 20260301}}", kAllowed, "line 1: \"date\" must be"},
    };
    for (const auto& c : kCases)
    {
        ScriptedInputSource source;
        std::string error;
        EXPECT_FALSE(source.LoadText(c.text, error, c.screenshots)) << c.text;
        EXPECT_NE(std::string::npos, error.find(c.error)) << c.text << "\n" << error;
        // The screenshot cases all use frame 2. In the case with two screenshots the first line is
        // valid alone, so this also shows that a refused script leaves no screenshot behind.
        EXPECT_EQ(nullptr, source.GetScreenshot(2)) << c.text;
    }
}

TEST(ScriptedInputSource, TheConfigLineSetsTheStepSeedAndDateAndScreenshotsKeepTheirFrames)
{
    ScriptedInputSource source;
    std::string error;
    // Before any script is loaded the step is a thirtieth of a second, which is also what a script
    // without a config line plays at.
    EXPECT_EQ(1.0 / 30.0, source.GetConfig().step);
    // The blank lines at the start do not stop the config line from counting as the first. The
    // remaining lines are out of frame order on purpose, since frames need not rise through a
    // file.
    ASSERT_TRUE(source.LoadText(R"(

{"frame": 0, "config": {"step": 0.05, "seed": 4294967295, "date": "2024-02-29T07:05"}}
{"frame": 4, "screenshot": "title.png"}
{"frame": 3, "touch": {"id": 0, "phase": "began", "position": [5, 6]}}
{"frame": 0, "screenshot": "first frame.png"}
)", error)) << error;
    EXPECT_EQ(0.05, source.GetConfig().step);
    // The largest seed allowed, so it would show any narrowing to a signed 32-bit value.
    EXPECT_EQ(4294967295u, source.GetConfig().seed);
    // The script gave no seconds; the stored date is always in the full form, with the missing
    // part filled in as zero.
    EXPECT_EQ("2024-02-29T07:05:00", source.GetConfig().date);
    // Only the touch is an event to feed. The config line and the two screenshots are kept apart
    // and are not counted.
    EXPECT_EQ(1u, source.GetEventCount());
    ASSERT_NE(nullptr, source.GetScreenshot(4));
    EXPECT_EQ("title.png", *source.GetScreenshot(4));
    ASSERT_NE(nullptr, source.GetScreenshot(0));
    EXPECT_EQ("first frame.png", *source.GetScreenshot(0));
    EXPECT_EQ(nullptr, source.GetScreenshot(3));

    RecordingDelegate delegate;
    source.FeedFrame(3, delegate);
    ASSERT_EQ(1u, delegate.touches.size());
    // The timestamp is the frame number times the step from the config line, 3 * 0.05, and does
    // not depend on the frames before it having been fed.
    EXPECT_DOUBLE_EQ(0.15, delegate.touches[0].changed.timestamp);
}

TEST(ScriptedInputSource, DatesReadInEveryFormAndCountFrom1970)
{
    const std::pair<const char*, const char*> kForms[] = {
        {"1970-01-01", "1970-01-01T00:00:00"},
        {"2000-02-29T23:59", "2000-02-29T23:59:00"},
        {"2026-12-31T23:59:59", "2026-12-31T23:59:59"},
    };
    for (const auto& form : kForms)
    {
        std::string canonical;
        EXPECT_TRUE(ParseScriptedDate(form.first, canonical)) << form.first;
        EXPECT_EQ(form.second, canonical);
    }
    // 1900 is divisible by 100 but not by 400, so it has no 29 February, whereas 2000 above does.
    // The others break the ranges of month, day, minute or second, or the exact form: a one-digit
    // month, a space in place of T, or an hour without minutes.
    for (const char* refused : {"1900-02-29", "2026-13-01", "2026-00-10", "2026-04-31", "0000-01-01", "2026-1-01",
                                "2026-01-01 12:00", "2026-01-01T12:60", "2026-01-01T12:00:60", "2026-01-01T12"})
    {
        std::string canonical;
        EXPECT_FALSE(ParseScriptedDate(refused, canonical)) << refused;
    }
    EXPECT_EQ(0.0, ScriptedDateSecondsSince1970("1970-01-01T00:00:00"));
    // One second before 1 March 2000, which is 11017 days after the start of 1970: 11017 * 86400 -
    // 1. No time zone shift enters the sum.
    EXPECT_EQ(951868799.0, ScriptedDateSecondsSince1970("2000-02-29T23:59:59"));
    EXPECT_EQ(1798761599.0, ScriptedDateSecondsSince1970("2026-12-31T23:59:59"));
}

TEST(ScriptedInputSource, FeedsEachFrameInFileOrderAtThirtiethsOfASecond)
{
    ScriptedInputSource source;
    std::string error;
    // The frame 1 line stands after a frame 2 line, so the source has to choose by frame number;
    // file order only settles the order within one frame.
    ASSERT_TRUE(source.LoadText(R"({"frame": 2, "touch": {"id": 0, "phase": "began", "position": [5, 6], "tapCount": 2}}
{"frame": 1, "lifecycle": "applicationDidBecomeActive"}
{"frame": 2, "acceleration": [0, -1, 0]}
{"frame": 3, "touch": {"id": 0, "phase": "moved", "position": [7, 8]}}
{"frame": 3, "keyboard": {"text": "abc"}}
{"frame": 3, "keyboard": "return"}
{"frame": 4, "touch": {"id": 0, "phase": "ended", "position": [7, 8]}}
)", error)) << error;
    RecordingDelegate delegate;
    source.FeedFrame(0, delegate);
    EXPECT_TRUE(delegate.lifeCycle.empty());
    source.FeedFrame(1, delegate);
    EXPECT_EQ(std::vector<std::string>{"applicationDidBecomeActive"}, delegate.lifeCycle);
    source.FeedFrame(2, delegate);
    ASSERT_EQ(1u, delegate.touches.size());
    // The tap count comes from the script as written, not from the time and distance rule that
    // TapCounter applies.
    EXPECT_EQ(2, delegate.touches[0].changed.tapCount);
    EXPECT_DOUBLE_EQ(2.0 / 30.0, delegate.touches[0].changed.timestamp);
    ASSERT_EQ(1u, delegate.samples.size());
    source.FeedFrame(3, delegate);
    source.FeedFrame(4, delegate);
    ASSERT_EQ(3u, delegate.touches.size());
    EXPECT_EQ(kInputTouchMoved, delegate.touches[1].changed.phase);
    // The script never states a previous position. It is remembered from the began line, where x
    // was 5.
    EXPECT_EQ(5.0f, delegate.touches[1].changed.previousX);
    EXPECT_EQ(kInputTouchEnded, delegate.touches[2].changed.phase);
    EXPECT_EQ("abc", delegate.typed);
    EXPECT_EQ(1, delegate.returns);
}

// No touch outlives the application leaving the screen, and fingers past the
// most the screen tracks cancel every touch, in both sources: a script (or
// a device) whose touches never end cannot keep them down for good.
TEST(ScriptedInputSource, LeavingTheScreenAndTooManyFingersCancelTheTouchesDown)
{
    const struct
    {
        const char* event;
        bool cancels;
    } cases[] = {
        {"applicationWillResignActive", true},
        {"applicationDidEnterBackground", true},
        {"applicationWillTerminate", true},
        {"applicationDidReceiveMemoryWarning", false},
        {"applicationDidBecomeActive", false},
    };
    for (const auto& each : cases)
    {
        ScriptedInputSource source;
        std::string error;
        // Two touches begin in frame 1, the event under test comes in frame 2, and a third touch
        // in frame 3 shows what was still down after the event.
        ASSERT_TRUE(source.LoadText(std::string(R"({"frame": 1, "touch": {"id": 1, "phase": "began", "position": [5, 6]}}
{"frame": 1, "touch": {"id": 2, "phase": "began", "position": [7, 8]}}
{"frame": 2, "lifecycle": ")") + each.event + R"("}
{"frame": 3, "touch": {"id": 3, "phase": "began", "position": [9, 9]}}
)", error)) << error;
        RecordingDelegate delegate;
        for (int frame = 0; frame <= 3; ++frame)
            source.FeedFrame(frame, delegate);
        // Three touches begin in either case. A cancelling event adds one entry for each of the
        // two then down, which makes five.
        ASSERT_EQ(each.cancels ? 5u : 3u, delegate.touches.size()) << each.event;
        if (each.cancels)
        {
            // Cancelled before the delegate hears of the event, each where it stood.
            EXPECT_EQ(kInputTouchCanceled, delegate.touches[2].changed.phase) << each.event;
            EXPECT_EQ(kInputTouchCanceled, delegate.touches[3].changed.phase) << each.event;
            // The second cancellation carries x 5, where touch 1 began, so touch 2 is expected to
            // be cancelled ahead of it.
            EXPECT_EQ(5.0f, delegate.touches[3].changed.x) << each.event;
        }
        EXPECT_EQ(std::vector<std::string>{each.event}, delegate.lifeCycle);
        // A new touch after it starts with only itself down.
        EXPECT_EQ(each.cancels ? 1u : 3u, delegate.touches.back().allCount) << each.event;
    }

    RecordingDelegate delegate;
    TouchTracker tracker(delegate);
    // Fingers 1 to 11 go down, the 12th cancels them and is dropped, 13 to 23 go down, the 24th
    // does the same again, and 25 to 30 remain. That leaves 30 - 2 * 12 = 6 down, with 22
    // cancelled in all.
    for (uintptr_t finger = 1; finger <= 30; ++finger)
        tracker.Begin(finger, 10.0f, 10.0f, 0.0, 1);
    // The twelfth finger cancelled the eleven; the rest were tracked anew,
    // so no more than the screen tracks are ever down.
    EXPECT_EQ(30u - 2 * (TouchTracker::kMostTouches + 1), tracker.GetDownCount());
    size_t cancelled = 0;
    for (const auto& call : delegate.touches)
    {
        // The limit has to hold in every report and not just at the end, because a delegate may
        // size its own storage by it.
        EXPECT_LE(call.allCount, TouchTracker::kMostTouches);
        cancelled += call.changed.phase == kInputTouchCanceled;
    }
    EXPECT_EQ(2 * TouchTracker::kMostTouches, cancelled);
    // Finger 12 was the one too many, so it was never tracked. Moving it must not bring it in as a
    // new touch.
    tracker.Move(12, 20.0f, 20.0f, 0.1);
    EXPECT_FALSE(tracker.IsDown(12)) << "the dropped finger's moves are not a touch";
}

} // namespace
