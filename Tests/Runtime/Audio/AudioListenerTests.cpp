// The listener on the recording kit: list order, velocity, filters on the
// master group.

#include <gtest/gtest.h>

#include "Tests/Runtime/Audio/AudioSceneTestSupport.h"

namespace
{

// Runs listener components against the recording kit, with the manager started in SetUp because
// the tests add listeners that have to reach it. Each test then drives an update or a reload by
// hand and reads the result from the kit's call log and DSP tables.
class AudioListenerTest : public AudioSceneTest
{
protected:
    void SetUp() override
    {
        AudioSceneTest::SetUp();
        StartManager();
    }
};

TEST_F(AudioListenerTest, EveryListenerSetsListenerZeroAndSourcesMeasureFromTheFirst)
{
    AudioListener& first = AddAt<AudioListener>(Vector3f(0, 0, 0), "First");
    AudioListener& second = AddAt<AudioListener>(Vector3f(5, 0, 0), "Second");
    kit->calls.clear();
    manager->Update();
    // Both listeners write their attributes in the same update, hence two calls, while
    // GetAudioListener still returns the first one added.
    EXPECT_EQ(2, kit->Count("Set3DListenerAttributes"));
    EXPECT_EQ(static_cast<AudioListenerInterface*>(&first), manager->GetAudioListener());
    EXPECT_FLOAT_EQ(5.0f, second.m_LastPosition.x);

    second.SetEnabled(false);
    kit->calls.clear();
    manager->Update();
    EXPECT_EQ(1, kit->Count("Set3DListenerAttributes"));
}

TEST_F(AudioListenerTest, AddingAListenerTakesItsPositionSoItsFirstUpdateIsStill)
{
    AudioListener& listener = AddAt<AudioListener>(Vector3f(2, 3, 4));
    // No Update has run yet, so the 3 can only have been stored while the listener was being
    // added.
    EXPECT_FLOAT_EQ(3.0f, listener.m_LastPosition.y);
}

TEST_F(AudioListenerTest, FiltersGoOnTheMasterGroupAlsoWhenAddedLater)
{
    AudioListener& listener = AddAt<AudioListener>(Vector3f(0, 0, 0));
    Add<AudioEchoFilter>(*listener.GetGameObject());
    ASSERT_EQ(1u, kit->dspGroups.size());
    EXPECT_EQ(1u, kit->dspGroups.begin()->second); // the recording kit's master group
    EXPECT_EQ(kAudioDSPEcho, kit->dspTypes.begin()->second);
    EXPECT_FALSE(kit->dspBypass[kit->dspTypes.begin()->first]);

    // Kit close releases them; a reload attaches them again.
    manager->ReloadAudioSystem();
    EXPECT_EQ(1, kit->Count("ReleaseDSP"));
    EXPECT_EQ(1u, kit->dspGroups.size());
}

} // namespace
