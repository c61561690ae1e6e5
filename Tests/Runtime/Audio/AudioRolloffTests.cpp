// Distance roll-off: the callback's values per mode, and what the real kit
// renders with them.

#include <gtest/gtest.h>

#include <cmath>

#include "Tests/Platform/AudioKit/AudioTestData.h"
#include "Tests/Runtime/Audio/AudioSceneTestSupport.h"

namespace
{

// Tests roll-off at two levels: the gain that GetRolloffGain returns, and the loudness the real
// kit renders from it. The first kind uses the recording kit and compares plain numbers. The
// second calls StartScene, then LevelAt for several distances, and compares the measured levels
// with each other. The gain itself is not limited to the range 0 to 1; the rendered sound is.
class AudioRolloffTest : public AudioSceneTest
{
protected:
    // A listener at the origin and a looping 1 kHz source straight ahead.
    void StartScene(int mode, float minDistance, float maxDistance)
    {
        // Has to be set before StartManager, which is where the kit comes into use.
        useRealKit = true;
        StartManager();
        AddAt<AudioListener>(Vector3f(0, 0, 0), "Ear");
        source = &AddAt<AudioSource>(Vector3f(0, 0, 1), "Voice");
        source->SetClip(&MakeSineClip(1000.0f, 0.5f));
        source->SetLoop(true);
        source->SetRolloffMode(mode);
        source->SetMinDistance(minDistance);
        source->SetMaxDistance(maxDistance);
        source->Play(0);
    }

    // RMS of the left channel at a distance, after the gain has settled.
    double LevelAt(float distance)
    {
        MoveTo(*source, Vector3f(0, 0, distance));
        Frame();
        Render(2048);
        return ChannelRMS(Render(4096), 2, 0);
    }

    AudioSource* source = nullptr;
};

TEST_F(AudioRolloffTest, CallbackKeepsEachModesValuesUnclamped)
{
    StartManager();
    AudioSource& source = AddAt<AudioSource>(Vector3f(0, 0, 0));
    Keyframe keys[] = {Keyframe(1.0f, 0.8f), Keyframe(5.0f, 0.2f)};
    source.GetRolloffCurve().SetKeys(keys, 2);
    // Beyond min the logarithmic gain is min / (min + scale * (distance - min)): with min 1, scale
    // 2 and distance 3 that is 1 / 5 = 0.2. Inside min it is min / distance, without the scale.
    // Linear is (max - distance) / (max - min): (5 - 7) / 4 = -0.5.
    struct Case
    {
        const char* name;
        int mode;
        float minDistance, maxDistance, scale, distance, expected;
    } cases[] = {
        {"logarithmic beyond min", 0, 1, 500, 1, 4, 0.25f},
        {"logarithmic inside min grows", 0, 1, 500, 1, 0.5f, 2.0f},
        {"logarithmic at 0 stops at a millionth", 0, 1, 500, 1, 0, 1000000.0f},
        {"logarithmic scale stretches beyond min", 0, 1, 500, 2, 3, 0.2f},
        {"logarithmic scale leaves inside min alone", 0, 2, 500, 2, 1, 2.0f},
        {"linear beyond max goes negative", 1, 1, 5, 1, 7, -0.5f},
        {"linear inside min above 1", 1, 1, 5, 1, 0, 1.25f},
        {"linear with max equal to min", 1, 3, 3, 1, 10, 1.0f},
        {"custom below its keys holds the first", 2, 1, 500, 1, 0.2f, 0.8f},
        {"custom beyond its keys holds the last", 2, 1, 500, 1, 50, 0.2f},
        {"unknown mode", 7, 1, 500, 1, 50, 1.0f},
    };
    for (const Case& c : cases)
    {
        source.SetRolloffMode(c.mode);
        // Dropping min to 0 first keeps min at or below max at every step, whatever the previous
        // row left behind.
        source.SetMinDistance(0.0f);
        source.SetMaxDistance(c.maxDistance);
        source.SetMinDistance(c.minDistance);
        manager->m_RolloffScale = c.scale;
        EXPECT_FLOAT_EQ(c.expected, source.GetRolloffGain(c.distance)) << c.name;
    }
}

// A distance curve holds its end values whatever its wrap modes say: a
// looping or ping-ponging curve does not start again beyond its last key.
TEST_F(AudioRolloffTest, ACustomCurveHoldsItsEndsWhateverItsWrapModes)
{
    StartManager();
    AudioSource& source = AddAt<AudioSource>(Vector3f(0, 0, 0));
    source.SetRolloffMode(AudioSource::kRolloffCustom);
    Keyframe keys[] = {Keyframe(1.0f, 0.8f), Keyframe(5.0f, 0.2f)};
    source.GetRolloffCurve().SetKeys(keys, 2);
    // With keys from 1 to 5, a loop would wrap 5 round to 1 and give 0.8, and at 7 both modes
    // would land on 3, between the keys. The held ends rule out both.
    for (int mode : {kWrapModeLoop, kWrapModePingPong})
    {
        source.GetRolloffCurve().SetPreInfinity(mode);
        source.GetRolloffCurve().SetPostInfinity(mode);
        EXPECT_FLOAT_EQ(0.2f, source.GetRolloffGain(5.0f)) << "at the last key, wrap mode " << mode;
        EXPECT_FLOAT_EQ(0.2f, source.GetRolloffGain(7.0f)) << "beyond it, wrap mode " << mode;
        EXPECT_FLOAT_EQ(0.8f, source.GetRolloffGain(0.5f)) << "before the first, wrap mode " << mode;
    }
}

TEST_F(AudioRolloffTest, LogarithmicAtFourTimesTheMinimumIsTwelveDecibelsDown)
{
    StartScene(AudioSource::kRolloffLogarithmic, 1.0f, 500.0f);
    const double near = LevelAt(1.0f);
    const double far = LevelAt(4.0f);
    // Guards against silence, for which a ratio in decibels would say nothing.
    ASSERT_GT(near, 0.05);
    // The gain falls to 1/4, and 20 * log10(0.25) is -12.04.
    EXPECT_NEAR(-12.04, DecibelsOf(far, near), 0.5);
}

TEST_F(AudioRolloffTest, LinearIsSilentBeyondMaxAndNoLouderInsideMin)
{
    StartScene(AudioSource::kRolloffLinear, 1.0f, 5.0f);
    const double atMin = LevelAt(1.0f);
    ASSERT_GT(atMin, 0.05);
    // The callback gives (5 - 0.25) / 4, about 1.19, at this distance, yet the rendered level
    // stays that of gain 1.
    EXPECT_NEAR(atMin, LevelAt(0.25f), 0.01 * atMin);
    // Here the callback returns -0.5, which must come out as silence and not as an inverted
    // signal.
    EXPECT_LT(LevelAt(7.0f), 1e-4);
}

TEST_F(AudioRolloffTest, CustomCurveHoldsItsEnds)
{
    StartScene(AudioSource::kRolloffCustom, 1.0f, 500.0f);
    Keyframe keys[] = {Keyframe(1.0f, 0.8f), Keyframe(5.0f, 0.2f)};
    source->GetRolloffCurve().SetKeys(keys, 2);
    const double inside = LevelAt(0.2f);
    const double beyond = LevelAt(40.0f);
    ASSERT_GT(inside, 0.05);
    // 0.2 against 0.8 is again a quarter, about -12 dB, now between the two held ends of the
    // curve.
    EXPECT_NEAR(DecibelsOf(0.2, 0.8), DecibelsOf(beyond, inside), 0.5);
    // 0.9 still lies before the first key at 1, so it must sound as loud as 0.2.
    EXPECT_NEAR(inside, LevelAt(0.9f), 0.01 * inside);
}

} // namespace
