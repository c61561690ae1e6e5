/*
 * Builds small audio scenes for the tests and takes them apart again. Objects made here are
 * remembered in m_Objects, because TearDown has to destroy them itself before the base fixture
 * goes on. Clips are built from float samples as WAV bytes and loaded through AudioClip, and
 * Render pulls the mixed result straight from the kit.
 */
#include "Tests/Runtime/Audio/AudioSceneTestSupport.h"

#include <cmath>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Platform/AudioKit/AudioTestData.h"

void AudioSceneTest::TearDown()
{
    // The objects go while the manager is still in its context slot, which the base TearDown
    // clears.
    for (GameObject* gameObject : m_Objects)
        DestroyObjectHighLevel(gameObject);
    m_Objects.clear();
    AudioManagerTest::TearDown();
}

GameObject& AudioSceneTest::MakeObjectAt(const Vector3f& position, const char* name)
{
    GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
    gameObject->QueryComponent<Transform>()->SetPosition(position);
    m_Objects.push_back(gameObject);
    return *gameObject;
}

Component& AudioSceneTest::AddComponentTo(GameObject& gameObject, int classID)
{
    std::string error;
    Component* component = AddComponent(gameObject, classID, nullptr, &error);
    EXPECT_NE(nullptr, component) << error;
    return *component;
}

void AudioSceneTest::MoveTo(Component& component, const Vector3f& position)
{
    component.GetGameObject()->QueryComponent<Transform>()->SetPosition(position);
}

AudioClip& AudioSceneTest::MakeClip(const std::vector<float>& samples, int rate, bool is3D)
{
    AudioClip& clip = *Make<AudioClip>();
    clip.m_3D = is3D;
    clip.m_Type = kAudioTypeWAV;
    clip.SetAudioData(MakeWAV(samples, 1, rate, 16));
    EXPECT_TRUE(clip.LoadSound());
    return clip;
}

AudioClip& AudioSceneTest::MakeSineClip(float frequency, float seconds, int rate, bool is3D)
{
    // The cast drops a part frame: 0.5 s at 44100 Hz gives 22050 frames.
    return MakeClip(MakeSine(1, rate, int(seconds * float(rate)), frequency, 0.5f), rate, is3D);
}

std::vector<float> AudioSceneTest::Render(unsigned frames)
{
    // This cast holds only if useRealKit was set before StartManager, as RecordingAudioKit is no
    // MixingAudioKit.
    MixingAudioKit& kit = static_cast<MixingAudioKit&>(*manager->GetKit());
    std::vector<float> out(size_t(frames) * size_t(kit.GetOutputChannels()));
    EXPECT_EQ(kAudioOK, kit.RenderFrames(out.data(), frames));
    return out;
}

void AudioSceneTest::Frame() { manager->Update(); }

// Equal levels give 0, a ratio of 10 gives 20, and swapping a and b flips the sign.
double DecibelsOf(double a, double b) { return 20.0 * std::log10(a / b); }
