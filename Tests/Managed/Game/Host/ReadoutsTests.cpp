// The run readouts over the game host: the best distance and its record
// cue, the distance and coin texts, the speed counter that rolls toward the
// body's speed, the speedometer's lamps and the corner badge's count.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Managed/Game/Host/GameAudioTest.h"

namespace
{

std::string ReadoutAnswer(MonoObject* answer)
{
    return MonoStringToCpp(reinterpret_cast<MonoString*>(answer));
}

class Readouts : public GameAudioTest
{
protected:
    std::string Text(const char* method) { return ReadoutAnswer(Call("ReadoutChecks", method)); }

    int Int(const char* method) { return *static_cast<int*>(mono_object_unbox(Call("ReadoutChecks", method))); }

    void SetDistance(float x)
    {
        void* arguments[] = {&x};
        Call("ReadoutChecks", "SetDistance", arguments);
    }

    void PlaceBest(int stored)
    {
        void* arguments[] = {&stored, ObjectToMonoObject(Tone(880.0f, 0.2f))};
        Call("ReadoutChecks", "PlaceBest", arguments);
    }

    void WithFloat(const char* method, float value)
    {
        void* arguments[] = {&value};
        Call("ReadoutChecks", method, arguments);
    }

    void WithInt(const char* method, int value)
    {
        void* arguments[] = {&value};
        Call("ReadoutChecks", method, arguments);
    }

    // Each frame's text of a readout, then the one-shot sounds of that frame
    // and whether the record effect played.
    std::vector<std::string> FramesOfBest(const std::vector<float>& distances)
    {
        std::vector<std::string> seen;
        for (float distance : distances)
        {
            SetDistance(distance);
            StepFrame();
            std::string texts = Text("Texts");
            seen.push_back(texts.substr(0, texts.find(" |")) + " / " + std::to_string(Int("TakeOneShots")) +
                           " / " + Text("TakeRecordEffect"));
        }
        return seen;
    }
};

TEST_F(Readouts, ABetterDistanceReplacesTheBestWithTheRecordCueAndEffectOnce)
{
    PlaceBest(120);
    std::vector<std::string> expected = {"Best 120 / 0 / -",        "Best 120 / 0 / -",
                                         "Best > 121 / 1 / record", "Best > 300 / 0 / -",
                                         "Best > 300 / 0 / -",      "Best > 200 / 0 / -"};
    EXPECT_EQ(expected, FramesOfBest({0.0f, 120.4f, 120.6f, 300.0f, 300.0f, 200.0f}));
}

TEST_F(Readouts, AFirstRunHasNoRecordToBeat)
{
    PlaceBest(0);
    std::vector<std::string> expected = {"Best 0 / 0 / -", "Best > 5 / 0 / -", "Best > 900 / 0 / -"};
    EXPECT_EQ(expected, FramesOfBest({0.0f, 5.0f, 900.0f}));
}

TEST_F(Readouts, TheAlternativeOptionNamesTheBestItsOwnWay)
{
    int option = 1;
    void* arguments[] = {&option};
    Call("OptionChecks", "SetOption", arguments);
    PlaceBest(50);
    EXPECT_EQ((std::vector<std::string>{"Top 50 / 0 / -", "Top > 51 / 1 / record"}),
              FramesOfBest({10.0f, 51.0f}));
}

TEST_F(Readouts, TheDistanceFollowsEveryFrameAndTheCoinsShowTheBalanceAtStart)
{
    WithInt("PlaceTexts", 345);
    SetDistance(0.0f);
    StepFrame();
    EXPECT_EQ("- | 0 | 345", Text("Texts"));
    SetDistance(99.5f);
    StepFrame();
    EXPECT_EQ("- | 100 | 345", Text("Texts"));
}

// The body is spawned after the readouts start: the counter takes it when
// it appears, then moves one a frame toward its speed.
TEST_F(Readouts, TheSpeedCounterTakesTheBodyWhenItAppearsAndRollsOneAFrame)
{
    Call("ReadoutChecks", "PlaceSpeedCounter");
    StepFrames(2);
    WithFloat("MakeBody", 3.4f);
    Call("ReadoutChecks", "GiveBodyToRun");
    std::vector<std::string> shown;
    for (int frame = 0; frame < 4; ++frame)
    {
        StepFrame();
        shown.push_back(Text("SpeedShown"));
    }
    WithFloat("SetVelocity", -1.6f);
    for (int frame = 0; frame < 6; ++frame)
    {
        StepFrame();
        shown.push_back(Text("SpeedShown"));
    }
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3", "3", "2", "1", "0", "-1", "-2", "-2"}), shown);
}

struct MeterFrame
{
    int frame = 0;
    std::string lamps;
    float angle = 0.0f;
};

MeterFrame ReadMeter(const std::string& text)
{
    MeterFrame meter;
    size_t first = text.find(' ');
    size_t second = text.find(' ', first + 1);
    meter.frame = std::stoi(text.substr(0, first));
    meter.lamps = text.substr(first + 1, second - first - 1);
    meter.angle = std::stof(text.substr(second + 1));
    return meter;
}

// At 60 the needle turns 100 degrees a second toward -135; the lamps are lit
// from the angle only on frames whose number is a multiple of 8.
TEST_F(Readouts, TheSpeedometersLampsChangeOnlyOnEveryEighthFrame)
{
    Call("ReadoutChecks", "PlaceSpeedometer");
    WithFloat("MakeBody", 60.0f);
    Call("ReadoutChecks", "GiveBodyToRun");
    std::vector<MeterFrame> frames;
    for (int i = 0; i < 70; ++i)
    {
        StepFrame();
        frames.push_back(ReadMeter(Text("Meter")));
    }
    int changes = 0;
    for (size_t i = 1; i < frames.size(); ++i)
    {
        if (frames[i].lamps != frames[i - 1].lamps)
        {
            ++changes;
            EXPECT_EQ(0, frames[i].frame % 8) << "lamps changed on frame " << frames[i].frame;
        }
    }
    EXPECT_GE(changes, 3);
    EXPECT_NEAR(-100.0f * 20 / 30.0f, frames[19].angle, 0.01f);
    EXPECT_NEAR(-135.0f, frames.back().angle, 0.01f);
    EXPECT_EQ("1111110", frames.back().lamps);
    // The last multiple of 8 lit the share of the angle then.
    for (const MeterFrame& meter : frames)
    {
        if (meter.frame % 8 != 0)
            continue;
        int lit = 0;
        for (int i = 0; i < 7; ++i)
            lit += i < meter.angle / -180.0f * 7 ? 1 : 0;
        EXPECT_EQ(std::string(lit, '1') + std::string(7 - lit, '0'), meter.lamps) << meter.frame;
    }
}

TEST_F(Readouts, ABodyMovingLeftLightsNoLamp)
{
    Call("ReadoutChecks", "PlaceSpeedometer");
    WithFloat("MakeBody", -40.0f);
    Call("ReadoutChecks", "GiveBodyToRun");
    for (int i = 0; i < 40; ++i)
    {
        StepFrame();
        EXPECT_EQ("0000000", ReadMeter(Text("Meter")).lamps);
    }
    EXPECT_NEAR(90.0f, ReadMeter(Text("Meter")).angle, 0.01f) << "toward +90";
}

// With 3 hits counted at its start the badge counts up from -1 one a frame:
// its first frame's start shows -1 and its update 0.
TEST_F(Readouts, TheCornerBadgeCountsUpOneAFrameInTheMenuCamerasCorner)
{
    WithInt("PlaceCornerBadge", 3);
    std::vector<std::string> texts;
    for (int frame = 0; frame < 5; ++frame)
    {
        StepFrame();
        std::string corner = Text("Corner");
        texts.push_back(corner.substr(0, corner.find(' ')));
    }
    EXPECT_EQ((std::vector<std::string>{"x0", "x1", "x2", "x3", "x3"}), texts);
    // A 20-unit-high menu camera at 1.5: (15 - 0.6, 10 - 4).
    std::string corner = Text("Corner");
    EXPECT_EQ("14.4 6 Menu_Camera", corner.substr(corner.find(' ', corner.find(' ') + 1) + 1));
    EXPECT_EQ(1, Int("BadgeIcons"));
}

// The pulse grows past 1.6, settles at 1.0 and rests at the badge's scale
// half a second after the last change; a new hit restarts its timing.
TEST_F(Readouts, TheCornerBadgesPulseRestartsOnANewHitAndRestsAtItsScale)
{
    WithInt("PlaceCornerBadge", 0);
    StepFrame();
    auto scale = [this]() {
        std::string corner = Text("Corner");
        size_t first = corner.find(' ');
        return std::stof(corner.substr(first + 1, corner.find(' ', first + 1) - first - 1));
    };
    float largest = 0.0f;
    for (int frame = 0; frame < 10; ++frame)
    {
        StepFrame();
        largest = std::max(largest, scale());
    }
    EXPECT_GT(largest, 0.5f * 1.6f) << "the pulse overshoots its top";
    // A hit 0.33 s into the pulse: without the restart it would rest from 0.5 s.
    WithInt("SetHits", 1);
    StepFrames(6);
    EXPECT_NE(0.5f, scale()) << "0.2 s after the new hit";
    StepFrames(12);
    EXPECT_EQ(0.5f, scale());
}

// A readout formats its text only when its number changed: with the run's
// figures standing still, a frame of all of them allocates nothing.
TEST_F(Readouts, UnchangedReadoutsAllocateNothingPerFrame)
{
    Call("ReadoutChecks", "PlaceAllReadouts");
    StepFrames(30);
    Call("ReadoutChecks", "MarkHeap");
    StepFrames(60);
    MonoObject* growth = Call("ReadoutChecks", "HeapGrowth");
    ASSERT_NE(nullptr, growth);
    EXPECT_EQ(0, *static_cast<long long*>(mono_object_unbox(growth)));
}

} // namespace
