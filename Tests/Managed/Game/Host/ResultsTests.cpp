// The results panel over the game host: the coin credit and when it reaches
// the disk, the slide, the counted lines with their ticking pitch, the tier
// badge's stamp and the closing shake; the badge and a lone counter alone.

#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/UserDefaults/UserDefaultsStore.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Game/Host/GameAudioTest.h"

namespace
{

const char kCoinsKey[] = "progress.coins";

// The coins the store file holds now, read by a second store on the same
// file; -1 when it holds none.
int CoinsOnDisk()
{
    UserDefaultsStore reader(GetStandardUserDefaults().GetFilePath());
    UserDefaultsValue value;
    return reader.GetValue(kCoinsKey, value) && value.kind == kUserDefaultsInt ? value.intValue : -1;
}

std::string Answer(MonoObject* answer)
{
    return MonoStringToCpp(reinterpret_cast<MonoString*>(answer));
}

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// One frame of the panel: the game time the frame ended at and what it shows.
struct PanelFrame
{
    double time = 0.0;
    float y = 0.0f;
    std::vector<std::string> counters;
    float pitch = 0.0f;
    bool loop = false;
    std::string clip;
    std::string badgeMesh;
    float badgeScale = 0.0f;
};

class Results : public GameAudioTest
{
protected:
    void SetRun(float distance, float height, float speed, int hits, int coins)
    {
        void* arguments[] = {&distance, &height, &speed, &hits, &coins};
        Call("ResultsChecks", "SetRun", arguments);
    }

    void PlaceFullPanel()
    {
        void* arguments[] = {ObjectToMonoObject(Tone(500.0f, 0.3f)), ObjectToMonoObject(Tone(700.0f, 0.1f))};
        Call("ResultsChecks", "PlaceFullPanel", arguments);
    }

    std::string Text(const char* method) { return Answer(Call("ResultsChecks", method)); }

    PanelFrame Observe()
    {
        PanelFrame frame;
        frame.time = FrameNumber() * kFrameSeconds;
        std::vector<std::string> position = Words(Text("PanelPosition"));
        frame.counters = Words(Text("Counters"));
        std::vector<std::string> tick = Words(Text("Tick"));
        std::vector<std::string> badge = Words(Text("Badge"));
        if (position.size() != 3 || frame.counters.size() != 7 || tick.size() != 3 || badge.size() != 2)
        {
            ADD_FAILURE() << "the panel is not whole";
            frame.counters.resize(7, "-1");
            return frame;
        }
        frame.y = std::stof(position[0]);
        frame.pitch = std::stof(tick[0]);
        const AudioSource* source = dynamic_cast<AudioSource*>(Object::IDToPointer(std::stoi(tick[1])));
        frame.loop = source != nullptr && source->GetLoop();
        frame.clip = tick[2];
        frame.badgeMesh = badge[0];
        frame.badgeScale = std::stof(badge[1]);
        return frame;
    }

    // Frames until the sequence and its shake are over, each observed.
    std::vector<PanelFrame> PlayThrough(int frames)
    {
        std::vector<PanelFrame> seen;
        for (int i = 0; i < frames; ++i)
        {
            StepFrame();
            seen.push_back(Observe());
        }
        return seen;
    }
};

// Distance 1500, height 50, speed 30, 7 hits on a balance of 100: the lines'
// subtotals are 30, 35, 41 and 48.
TEST_F(Results, TheCreditIsStoredOnceAndOnTheDiskWhenItsFrameEnds)
{
    PlaceFullPanel();
    SetRun(1500.4f, 50.0f, 29.6f, 7, 100);
    StepFrame();
    ASSERT_EQ(100, CoinsOnDisk());

    Call("ResultsChecks", "Show");
    EXPECT_EQ(148, PlayerPrefs::GetInt(kCoinsKey, -1));
    EXPECT_EQ(100, CoinsOnDisk()) << "written before its frame ended";
    StepFrame();
    EXPECT_EQ(148, CoinsOnDisk());

    int writes = 0;
    GetStandardUserDefaults().SetBeforeReplaceHook([&writes]() { return ++writes > 0; });
    PlayThrough(90);
    GetStandardUserDefaults().SetBeforeReplaceHook(nullptr);
    EXPECT_EQ(0, writes) << "the rest of the sequence stored something";
    EXPECT_EQ(148, CoinsOnDisk());
}

// A credit on a balance ten short of the largest stops there: the sum
// once wrapped negative, was refused and the run's credit lost.
TEST_F(Results, ACreditNearTheLargestBalanceStopsThereAndIsNotLost)
{
    PlaceFullPanel();
    SetRun(1500.4f, 50.0f, 29.6f, 7, 2147483647 - 10);
    StepFrame();
    LogCapture log;
    Call("ResultsChecks", "Show");
    EXPECT_EQ(2147483647, PlayerPrefs::GetInt(kCoinsKey, -1));
    EXPECT_EQ(0, log.CountOfType(LogType_Warning)) << "no balance refused";
}

TEST_F(Results, ThePanelSlidesDownWithTheOvershootAndCountsEachLineToItsSubtotal)
{
    PlaceFullPanel();
    SetRun(1500.4f, 50.0f, 29.6f, 7, 100);
    EXPECT_EQ("50 0 1", Text("PanelPosition")) << "waiting above the screen";

    Call("ResultsChecks", "Show");
    PanelFrame shown = Observe();
    EXPECT_EQ(20.0f, shown.y) << "the menu camera's height";
    EXPECT_EQ("000011", shown.counters[6]) << "the four figures hidden, earned and balance shown";

    std::vector<PanelFrame> frames = PlayThrough(90);

    // The slide: from the top, past 0 and back, exactly 0 after its 0.3 s.
    float lowest = 0.0f;
    size_t landed = frames.size();
    for (size_t i = 0; i < frames.size(); ++i)
    {
        lowest = std::min(lowest, frames[i].y);
        if (landed == frames.size() && frames[i].y == 0.0f && lowest < 0.0f)
            landed = i;
    }
    EXPECT_LT(lowest, 0.0f) << "no overshoot";
    ASSERT_LT(landed, frames.size());
    EXPECT_NEAR(0.3 + 2 * kFrameSeconds, frames[landed].time - shown.time, 1.5 * kFrameSeconds);

    // The lines: each subtotal reached as its line's time runs out, the
    // balance with it, at the line's pitch; the tick loops from the first line.
    size_t ticking = 0;
    while (ticking < frames.size() && !frames[ticking].loop)
        ++ticking;
    ASSERT_LT(ticking, frames.size()) << "the tick never loops";
    EXPECT_EQ("sound6", frames[ticking].clip);
    const struct
    {
        int earned;
        double at;
        int semitones;
    } lines[] = {{30, 0.8, 0}, {35, 1.2, 1}, {41, 1.5, 2}, {48, 1.8, 3}};
    for (const auto& line : lines)
    {
        size_t reached = ticking;
        while (reached < frames.size() && std::stoi(frames[reached].counters[4]) != line.earned)
            ++reached;
        ASSERT_LT(reached, frames.size()) << "the earned counter never shows " << line.earned;
        EXPECT_NEAR(line.at, frames[reached].time - frames[ticking].time, 1.5 * kFrameSeconds) << line.earned;
        EXPECT_EQ(100 + line.earned, std::stoi(frames[reached].counters[5])) << line.earned;
        EXPECT_FLOAT_EQ(std::pow(2.0f, line.semitones / 12.0f), frames[reached - 1].pitch) << line.earned;
    }
    const PanelFrame& last = frames.back();
    EXPECT_EQ((std::vector<std::string>{"1500", "50", "30", "7", "48", "148", "111111"}), last.counters);
    EXPECT_FALSE(last.loop) << "the tick still loops";
}

TEST_F(Results, TheBadgeStampsTheDistancesTierAndThePanelShakesBackToRest)
{
    PlaceFullPanel();
    SetRun(1500.4f, 50.0f, 29.6f, 7, 100);
    Call("ResultsChecks", "Show");
    std::vector<PanelFrame> frames = PlayThrough(90);

    size_t stamped = 0;
    while (stamped < frames.size() && frames[stamped].badgeMesh != "tier-4")
        ++stamped;
    ASSERT_LT(stamped, frames.size()) << "no tier 4 mesh; last: " << frames.back().badgeMesh;
    EXPECT_FLOAT_EQ(5.0f, frames[stamped].badgeScale) << "its first frame";
    size_t atRest = stamped;
    while (atRest < frames.size() && frames[atRest].badgeScale != 1.0f)
        ++atRest;
    ASSERT_LT(atRest, frames.size());
    EXPECT_NEAR(0.15, frames[atRest].time - frames[stamped].time, 1.5 * kFrameSeconds);

    bool shook = false;
    for (size_t i = atRest; i < frames.size(); ++i)
        shook = shook || frames[i].y != 0.0f;
    EXPECT_TRUE(shook);
    EXPECT_EQ("0 0 1", Text("PanelPosition")) << "the shake left the panel off its rest";
}

// Kept: a panel without its earned counter credits the coins, then stops
// at that counter's first use, the first line.
TEST_F(Results, AMissingCounterStopsTheSequenceAfterTheCredit)
{
    std::vector<const char*> names = {"Distance Counter", "Height Counter", "Speed Counter", "Hits Counter", "",
                                      "Balance Counter"};
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_string_class(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        mono_array_setref(array, i, CreateMonoString(names[i]));
    void* arguments[] = {array, ObjectToMonoObject(Tone(500.0f, 0.3f)), ObjectToMonoObject(Tone(700.0f, 0.1f))};
    Call("ResultsChecks", "PlacePanel", arguments);
    SetRun(1500.4f, 50.0f, 29.6f, 7, 100);
    LogCapture log;
    Call("ResultsChecks", "Show");
    StepFrames(90);
    EXPECT_EQ(148, CoinsOnDisk());
    EXPECT_EQ(1, log.CountOfType(LogType_Exception));
    EXPECT_EQ("none 1", Answer(Call("ResultsChecks", "Badge"))) << "the sequence went on to the badge";
}

class TierBadge : public GameTest
{
protected:
    std::string ShowTier(float score, float stampTime)
    {
        void* arguments[] = {&score, &stampTime};
        Call("ResultsChecks", "ShowTier", arguments);
        return Answer(Call("ResultsChecks", "Badge"));
    }
};

TEST_F(TierBadge, EachScoreShowsItsTiersMeshInTheOptionsSet)
{
    Call("ResultsChecks", "PlaceBadge");
    EXPECT_EQ("tier-0 5", ShowTier(25000.01f, 0.15f));
    StepFrames(10);
    EXPECT_EQ("tier-1 5", ShowTier(25000.0f, 0.15f));
    StepFrames(10);
    EXPECT_EQ("tier-6 5", ShowTier(500.0f, 0.15f));
    StepFrames(10);
    int option = 1;
    void* arguments[] = {&option};
    Call("OptionChecks", "SetOption", arguments);
    EXPECT_EQ("alt-5 5", ShowTier(500.5f, 0.15f));
    StepFrames(10);
    EXPECT_EQ("alt-5 1", Answer(Call("ResultsChecks", "Badge")));
}

// The stamp shrinks linearly over its time and lands exactly at rest.
TEST_F(TierBadge, TheStampShrinksFromFiveTimesToRestOverItsTime)
{
    Call("ResultsChecks", "PlaceBadge");
    ShowTier(3000.0f, 0.3f);
    std::vector<std::string> scales;
    for (int frame = 0; frame < 11; ++frame)
    {
        StepFrame();
        scales.push_back(Words(Answer(Call("ResultsChecks", "Badge")))[1]);
    }
    // Frame n is n/30 s in: 5 - 4 * n / 9.
    for (int frame = 1; frame <= 8; ++frame)
        EXPECT_NEAR(5.0f - 4.0f * frame / 9.0f, std::stof(scales[frame - 1]), 1e-4f) << frame;
    EXPECT_EQ("1", scales[9]);
    EXPECT_EQ("1", scales[10]);
}

// Mended: a stamp of no time lands at rest at once (its progress was no number).
TEST_F(TierBadge, AStampOfNoTimeLandsAtRestAtOnce)
{
    Call("ResultsChecks", "PlaceBadge");
    EXPECT_EQ("tier-3 1", ShowTier(3000.0f, 0.0f));
    EXPECT_EQ("tier-2 1", ShowTier(6000.0f, -1.0f));
    StepFrame();
    EXPECT_EQ("tier-2 1", Answer(Call("ResultsChecks", "Badge")));
}

class ResultsCounter : public GameTest
{
protected:
    void CountTo(int target, float duration)
    {
        void* arguments[] = {&target, &duration};
        Call("ResultsChecks", "CountLone", arguments);
    }
    std::string Lone() { return Answer(Call("ResultsChecks", "Lone")); }
};

TEST_F(ResultsCounter, ACountShowsItsStartThenLerpsToItsTarget)
{
    Call("ResultsChecks", "PlaceLoneCounter");
    CountTo(30, 0.3f);
    EXPECT_EQ("0 0", Lone());
    StepFrame();
    EXPECT_EQ("3 3", Lone()) << "a ninth of the way";
    StepFrames(7);
    EXPECT_EQ("27 27", Lone());
    StepFrames(2);
    EXPECT_EQ("30 30", Lone());
}

TEST_F(ResultsCounter, OfTwoCountsOnACounterTheLaterDecides)
{
    Call("ResultsChecks", "PlaceLoneCounter");
    CountTo(50, 0.3f);
    StepFrame();
    CountTo(10, 0.3f);
    StepFrames(15);
    EXPECT_EQ("10 10", Lone());
}

} // namespace
