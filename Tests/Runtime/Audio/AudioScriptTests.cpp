// AudioSource and AudioClip as scripts see them, through the embedded
// runtime, over an audio manager on the recording kit.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/AudioBindings.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ManagedException.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Audio/RecordingAudioKit.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// The audio classes join the program's class list before the runtime starts.
class AudioClassesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { RegisterAudioClasses(); }
};
::testing::Environment* const s_AudioClasses = ::testing::AddGlobalTestEnvironment(new AudioClassesEnvironment);

class AudioScriptTest : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        // The manager owns the kit through the unique_ptr, while `kit` keeps a plain pointer for
        // the tests, which is null until the factory has run. The output rate is half of 44100, so
        // a delay that was not scaled would show, and the length of 1000 ms is what the script
        // reads back as "length = 1".
        AudioManager::SetKitFactory([this]() -> std::unique_ptr<AudioKit> {
            kit = new RecordingAudioKit;
            kit->softwareRate = 22050;
            kit->soundLengthMs = 1000;
            return std::unique_ptr<AudioKit>(kit);
        });
        manager = static_cast<AudioManager*>(m_Made.Produce(ClassID(AudioManager)));
        SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
        manager->AwakeFromLoad(kAwakeFromMainThreadLoad);
        SetScriptAudioCalls(&GetAudioScriptCallTable());

        clip = static_cast<AudioClip*>(m_Made.Produce(ClassID(AudioClip)));
        clip->m_Type = kAudioTypeWAV;
        // These bytes are no real WAV. They will do because the recording kit's CreateSound never
        // looks at the data.
        clip->SetAudioData(std::vector<uint8_t>(64, 7));
        ASSERT_TRUE(clip->LoadSound());
        GameObject* holder = MakeGameObject("Speaker");
        std::string error;
        source = static_cast<AudioSource*>(AddComponent(*holder, ClassID(AudioSource), nullptr, &error));
        ASSERT_NE(nullptr, source) << error;
    }

    void TearDown() override
    {
        // Scripts lose their call table first, then the base destroys the objects while the
        // manager slot is still filled. The factory captures this fixture, so it must be gone
        // before the next test.
        SetScriptAudioCalls(nullptr);
        ScriptComponentTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
        AudioManager::SetKitFactory(nullptr);
    }

    // Runs one static script of the AudioCalls class and returns the lines it wrote. Exceptions
    // the script expects are caught over there and come back as "!" lines, so one that reaches
    // this point fails the test.
    std::string Table(const char* method, void** arguments)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = ScriptingTestRuntime::Get().InvokeTestMethod("AudioCalls", method, arguments, &exception);
        EXPECT_EQ(exception, nullptr) << method;
        return MonoStringToCpp(reinterpret_cast<MonoString*>(result));
    }

    RecordingAudioKit* kit = nullptr;
    AudioManager* manager = nullptr;
    AudioClip* clip = nullptr;
    AudioSource* source = nullptr;
};

TEST_F(AudioScriptTest, ScriptsSetPlayAndReadSourcesAndClips)
{
    // A clock other than zero shows that the delay is counted from the clock and not from 0.
    kit->clock = 1000;
    void* arguments[] = {ObjectToMonoObject(source), ObjectToMonoObject(clip)};
    LogCapture log;
    // On the destroyed source a null clip passes quietly while a real clip throws, so the clip is
    // checked before the source is touched.
    EXPECT_EQ("volume 2 = done\n"
              "volume = 1\n"
              "pitch 0.5 = done\n"
              "pitch = 0.5\n"
              "loop, playOnAwake = done\n"
              "clip = done\n"
              "clip is the clip = true\n"
              "length = 1\n"
              "time before play = 0\n"
              "Play(44100) = done\n"
              "PlayOneShot = done\n"
              "PlayOneShot(null) on the destroyed = done\n"
              "PlayOneShot on the destroyed ! NullReferenceException: \n"
              "Stop on the destroyed ! NullReferenceException: \n"
              "volume of the destroyed ! NullReferenceException: \n",
              Table("Source", arguments));
    EXPECT_TRUE(source->GetLoop());
    EXPECT_FALSE(source->GetPlayOnAwake());
    // Only the PlayOneShot on the living source with a real clip leaves a record.
    EXPECT_EQ(1u, source->GetOneShots().size());

    // 44100 samples at 44.1 kHz are 22050 output samples at 22.05 kHz, after the clock read.
    manager->Update();
    EXPECT_EQ(1000u + 22050u, kit->Find(source->GetMainChannel())->delay);

    void* clearArguments[] = {ObjectToMonoObject(source)};
    EXPECT_EQ("Pause = done\n"
              "Stop = done\n"
              "clip null = done\n"
              "clip = null\n",
              Table("Clear", clearArguments));
    // Stop ends the one-shots as well as the main channel.
    EXPECT_FALSE(bool(source->GetMainChannel()));
    EXPECT_TRUE(source->GetOneShots().empty());
}

TEST(AudioScriptDelay, DelaysScaleToTheOutputRateAndSaturate)
{
    // The delay is scaled by rate / 44100 and cut to whole samples: 3 at 22050 is 1.5 and gives 1.
    // A rate of 0 leaves the delay as it is. Half of UINT64_MAX at 96000 would be about 1.09 times
    // UINT64_MAX, so it stops at the top instead of wrapping round.
    struct Case
    {
        uint64_t delay;
        int rate;
        uint64_t expected;
    } cases[] = {
        {44100, 22050, 22050}, {44100, 48000, 48000}, {3, 22050, 1}, {100, 0, 100},
        {UINT64_MAX, 48000, UINT64_MAX}, {UINT64_MAX / 2, 96000, UINT64_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ScriptDelayToOutputSamples(c.delay, c.rate)) << c.delay << " at " << c.rate;
}

} // namespace
