// A source on a rigid body takes the body's velocity for its Doppler shift,
// rendered through the real kit, with the physics tests' scene.

#include <gtest/gtest.h>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Tests/Platform/AudioKit/AudioTestData.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"

namespace
{

// The audio classes join the class list before the physics scene starts the engine.
class AudioClassesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { RegisterAudioClasses(); }
};
::testing::Environment* const s_AudioClasses = ::testing::AddGlobalTestEnvironment(new AudioClassesEnvironment);

// Puts a real mixing kit and a loaded clip beside the physics scene. Sound is produced only when
// Render asks for it, so a test decides exactly which updates come before the measured frames.
class AudioPhysicsTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        AudioManager::SetKitFactory([]() -> std::unique_ptr<AudioKit> {
            AudioKitOptions options;
            options.output = kAudioOutputManual;
            return CreateAudioKit(options);
        });
        m_Audio = static_cast<AudioManager*>(Object::Produce(ClassID(AudioManager), 0, nullptr, CreateNormal));
        // The manager goes into the context before a test adds its listener and source.
        SetManagerPtrInContext(ManagerContext::kAudioManager, m_Audio);
        m_Audio->AwakeFromLoad(kAwakeFromMainThreadLoad);
        m_Clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip), 0, nullptr, CreateNormal));
        m_Clip->m_Type = kAudioTypeWAV;
        // One second at 44100 Hz holds 1000 whole cycles, so the looping clip joins without a jump
        // that would spread energy to other frequencies.
        m_Clip->SetAudioData(MakeWAV(MakeSine(1, 44100, 44100, 1000.0f, 0.5f), 1, 44100, 16));
        ASSERT_TRUE(m_Clip->LoadSound());
    }

    void TearDown() override
    {
        // The scene goes first, because its components may still use the clip and the manager; the
        // clip goes before the manager.
        PhysicsTest::TearDown();
        DestroySingleObject(m_Clip);
        SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
        DestroySingleObject(m_Audio);
        AudioManager::SetKitFactory(nullptr);
    }

    std::vector<float> Render(unsigned frames)
    {
        MixingAudioKit& kit = static_cast<MixingAudioKit&>(*m_Audio->GetKit());
        // Two floats per frame, for interleaved left and right samples.
        std::vector<float> out(size_t(frames) * 2);
        kit.RenderFrames(out.data(), frames);
        return out;
    }

    AudioManager* m_Audio = nullptr;
    AudioClip* m_Clip = nullptr;
};

TEST_F(AudioPhysicsTest, AnApproachingRigidbodyRaisesThePitch)
{
    Add<AudioListener>(MakeAt("Ear", Vector3f(0.0f, 0.0f, 0.0f)));
    GameObject& car = MakeAt("Car", Vector3f(0.0f, 0.0f, 20.0f));
    Rigidbody& body = Add<Rigidbody>(car);
    body.SetUseGravity(false);
    AudioSource& horn = Add<AudioSource>(car);
    horn.SetClip(m_Clip);
    horn.SetLoop(true);
    // Larger than the distance of 20, so the horn stays inside its minimum distance and roll-off
    // does not weaken it.
    horn.SetMinDistance(50.0f);
    horn.Play(0);

    const double speedOfSound = 343.3, speed = 50.0;
    struct Case
    {
        // The horn is at z = 20 and the ear at 0, so a negative z velocity approaches. At 50 the
        // expected pitch is 1000 * 343.3 / 293.3, about 1170.5 Hz.
        float velocity;
        double frequency;
    } cases[] = {{0.0f, 1000.0}, {-float(speed), 1000.0 * speedOfSound / (speedOfSound - speed)}};
    for (const Case& c : cases)
    {
        // No physics step follows, so the car stays where it is and the shift can only come from
        // the body's velocity.
        body.SetVelocity(Vector3f(0.0f, 0.0f, c.velocity));
        m_Audio->FixedUpdate(); // under a rigid body the source moves with the fixed steps
        m_Audio->Update();
        // These frames are thrown away, so the change of pitch is not part of the measured block.
        Render(2048);
        EXPECT_GT(ShareOfEnergyAt(Render(8192), 2, 0, 44100, c.frequency), 0.8) << "at " << c.velocity;
    }
}

} // namespace
