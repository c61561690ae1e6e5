#pragma once
// Audio components in a scene: a listener and sources on game objects, over
// the recording kit or the real kit on its loopback mixer. The filters and
// reverb zones, which the engine leaves off its class list, are registered
// here for the tests.

#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Runtime/Audio/AudioTestSupport.h"

class AudioSceneTest : public AudioManagerTest
{
protected:
    void TearDown() override;

    // A game object with a transform at `position` and a component of T.
    template <class T>
    T& AddAt(const Vector3f& position, const char* name = "Audio")
    {
        return static_cast<T&>(AddComponentTo(MakeObjectAt(position, name), T::GetClassIDStatic()));
    }
    template <class T>
    T& Add(GameObject& gameObject)
    {
        return static_cast<T&>(AddComponentTo(gameObject, T::GetClassIDStatic()));
    }
    GameObject& MakeObjectAt(const Vector3f& position, const char* name);
    Component& AddComponentTo(GameObject& gameObject, int classID);
    void MoveTo(Component& component, const Vector3f& position);

    // A mono 16-bit WAV clip at `rate`, decoded on load.
    AudioClip& MakeClip(const std::vector<float>& samples, int rate, bool is3D = true);
    AudioClip& MakeSineClip(float frequency, float seconds, int rate = 44100, bool is3D = true);

    // Real kit: renders and returns interleaved stereo frames.
    std::vector<float> Render(unsigned frames);
    // The frame update of everything the manager drives (time step of 1/60 s).
    void Frame();

    std::vector<GameObject*> m_Objects;
};

// Decibels of a to b (20 log10).
double DecibelsOf(double a, double b);
