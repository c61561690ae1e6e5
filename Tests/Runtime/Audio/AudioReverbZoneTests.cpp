// Reverb zones on the recording kit: the preset table, the user setting,
// consistency and a failed reverb.

#include <gtest/gtest.h>

#include "Runtime/Audio/AudioReverbPresets.h"
#include "Tests/Runtime/Audio/AudioSceneTestSupport.h"

namespace
{

// Checks what reverb zones hand to the recording kit and what they keep in their own fields. SetUp
// starts the manager first, because adding a zone already creates its reverb in the kit. The tests
// then change the public fields directly, call the zone's methods or a manager update, and compare
// the kit's stored properties and call counts. A failure has to be planted in the kit before the
// zone is added.
class AudioReverbZoneTest : public AudioSceneTest
{
protected:
    void SetUp() override
    {
        AudioSceneTest::SetUp();
        StartManager();
    }
};

TEST_F(AudioReverbZoneTest, TheTwentySevenPresetsReachTheKit)
{
    // room, room HF, decay, decay HF ratio, reflections, reflections delay, reverb, reverb delay, diffusion, density
    const float kRows[27][10] = {
        {-10000, -10000, 1, 1, -2602, 0.007f, 200, 0.011f, 0, 0},
        {-1000, -100, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 100, 100},
        {-1000, -6000, 0.17f, 0.1f, -1204, 0.001f, 207, 0.002f, 100, 100},
        {-1000, -454, 0.4f, 0.83f, -1646, 0.002f, 53, 0.003f, 100, 100},
        {-1000, -1200, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 100, 60},
        {-1000, -6000, 0.5f, 0.1f, -1376, 0.003f, -1104, 0.004f, 100, 100},
        {-1000, -300, 2.31f, 0.64f, -711, 0.012f, 83, 0.017f, 100, 100},
        {-1000, -476, 4.32f, 0.59f, -789, 0.02f, -289, 0.03f, 100, 100},
        {-1000, -500, 3.92f, 0.7f, -1230, 0.02f, -2, 0.029f, 100, 100},
        {-1000, 0, 2.91f, 1.3f, -602, 0.015f, -302, 0.022f, 100, 100},
        {-1000, -698, 7.24f, 0.33f, -1166, 0.02f, 16, 0.03f, 100, 100},
        {-1000, -1000, 10.05f, 0.23f, -602, 0.02f, 198, 0.03f, 100, 100},
        {-1000, -4000, 0.3f, 0.1f, -1831, 0.002f, -1630, 0.03f, 100, 100},
        {-1000, -300, 1.49f, 0.59f, -1219, 0.007f, 441, 0.011f, 100, 100},
        {-1000, -237, 2.7f, 0.79f, -1214, 0.013f, 395, 0.02f, 100, 100},
        {-1000, -270, 1.49f, 0.86f, -1204, 0.007f, -4, 0.011f, 100, 100},
        {-1000, -3300, 1.49f, 0.54f, -2560, 0.162f, -229, 0.088f, 79, 100},
        {-1000, -800, 1.49f, 0.67f, -2273, 0.007f, -1691, 0.011f, 50, 100},
        {-1000, -2500, 1.49f, 0.21f, -2780, 0.3f, -1434, 0.1f, 27, 100},
        {-1000, -1000, 1.49f, 0.83f, -10000, 0.061f, 500, 0.025f, 100, 100},
        {-1000, -2000, 1.49f, 0.5f, -2466, 0.179f, -1926, 0.1f, 21, 100},
        {-1000, 0, 1.65f, 1.5f, -1363, 0.008f, -1153, 0.012f, 100, 100},
        {-1000, -1000, 2.81f, 0.14f, 429, 0.014f, 1023, 0.021f, 80, 60},
        {-1000, -4000, 1.49f, 0.1f, -449, 0.007f, 1700, 0.011f, 100, 100},
        {-1000, 0, 8.39f, 1.39f, -115, 0.002f, 985, 0.03f, 100, 100},
        {-1000, -400, 17.23f, 0.56f, -1713, 0.02f, -613, 0.03f, 100, 100},
        {-1000, -151, 7.56f, 0.91f, -626, 0.02f, 774, 0.03f, 100, 100},
    };
    AudioReverbZone& zone = AddAt<AudioReverbZone>(Vector3f(0, 0, 0));
    // Read once, before the loop: each preset has to reach this same reverb, as its properties are
    // looked up under this id every time.
    const uint32_t reverb = zone.GetReverb().id;
    // Stops here when there is no reverb, since the map lookups below would otherwise quietly
    // create entries for id 0.
    ASSERT_NE(0u, reverb);
    EXPECT_TRUE(kit->reverbActive[reverb]);
    for (int preset = 0; preset < 27; ++preset)
    {
        zone.m_ReverbPreset = preset;
        zone.ApplyProperties();
        const AudioReverbProperties& got = kit->reverbProperties[reverb];
        const float* row = kRows[preset];
        // Must list the values in the column order given above kRows, because the two are compared
        // by index.
        const float values[] = {float(got.room), float(got.roomHF), got.decayTime, got.decayHFRatio,
                                float(got.reflections), got.reflectionsDelay, float(got.reverb), got.reverbDelay,
                                got.diffusion, got.density};
        for (int column = 0; column < 10; ++column)
            EXPECT_FLOAT_EQ(row[column], values[column]) << "preset " << preset << " column " << column;
        // These four have no column in the table, as they are the same for all 27 presets.
        EXPECT_EQ(0, got.roomLF) << preset;
        EXPECT_FLOAT_EQ(5000.0f, got.hfReference) << preset;
        EXPECT_FLOAT_EQ(250.0f, got.lfReference) << preset;
        EXPECT_FLOAT_EQ(0.0f, got.roomRolloffFactor) << preset;
    }
}

TEST_F(AudioReverbZoneTest, APresetZoneIgnoresItsFieldsAndTheUserSettingUsesThemOverTheOffRecord)
{
    AudioReverbZone& zone = AddAt<AudioReverbZone>(Vector3f(0, 0, 0));
    EXPECT_FLOAT_EQ(10.0f, zone.m_MinDistance);
    EXPECT_FLOAT_EQ(15.0f, zone.m_MaxDistance);
    EXPECT_EQ(-100, zone.m_RoomHF); // generic, shown in the fields
    // Written while a preset is still selected, so loading fills the field from the preset again
    // and -7 turns back into -100.
    zone.m_RoomHF = -7;
    zone.AwakeFromLoad(kAwakeFromMainThreadLoad);
    EXPECT_EQ(-100, zone.m_RoomHF);

    // The preset is switched before the field is written; with the user setting GetProperties
    // takes the -7 from the zone.
    zone.m_ReverbPreset = kAudioReverbUserPreset;
    zone.m_RoomHF = -7;
    const AudioReverbProperties user = zone.GetProperties(zone.m_ReverbPreset);
    EXPECT_EQ(-7, user.roomHF);
    // The environment is not taken from the zone's fields: the user setting starts from the record
    // of preset 0 and lays the fields over it.
    EXPECT_EQ(GetAudioReverbPreset(0).environment, user.environment);
}

TEST_F(AudioReverbZoneTest, ConsistencyBringsAPresetsDiffusionDownToTen)
{
    AudioReverbZone& zone = AddAt<AudioReverbZone>(Vector3f(0, 0, 0));
    zone.m_ReverbPreset = kAudioReverbUserPreset;
    // The 100 was left by the preset the zone was created with; changing m_ReverbPreset alone does
    // not refill the fields.
    EXPECT_FLOAT_EQ(100.0f, zone.m_Diffusion);
    // Limits the field to 10, even though the presets' own table goes up to 100.
    zone.CheckConsistency();
    EXPECT_FLOAT_EQ(10.0f, zone.m_Diffusion);
}

TEST_F(AudioReverbZoneTest, AZoneWhoseReverbFailedStaysListedAndDoesNothing)
{
    // Set before the zone is added, because that is when the reverb is created and the error
    // logged.
    kit->results["CreateReverb"] = kAudioErrMemory;
    AudioReverbZone& zone = AddAt<AudioReverbZone>(Vector3f(0, 0, 0));
    EXPECT_TRUE(log.Contains(AudioKitResultText(kAudioErrMemory)));
    EXPECT_FALSE(bool(zone.GetReverb()));
    // The zone is listed without a reverb, so the manager's update still visits it and the zone
    // itself must skip the kit call.
    EXPECT_TRUE(zone.m_Node.IsInList());
    kit->calls.clear();
    manager->Update();
    EXPECT_EQ(0, kit->Count("ReverbSet3DAttributes"));
    zone.SetEnabled(false);
    // Leaving the list must work without a reverb too.
    EXPECT_FALSE(zone.m_Node.IsInList());
}

} // namespace
