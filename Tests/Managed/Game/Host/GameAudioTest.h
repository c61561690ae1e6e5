#pragma once
// The game host with a running audio manager over the real audio kit on its
// loopback mixer (manual output), the scripts' audio calls installed, and
// tone clips made on demand: the audio sources the scripts drive are real.

#include <vector>

#include "Tests/Managed/Game/Host/GameTestHost.h"

class AudioClip;
class AudioManager;
typedef struct _MonoArray MonoArray;

class GameAudioTest : public GameTest
{
public:
    static constexpr int kRate = 22050;

protected:
    void SetUp() override;
    void TearDown() override;

    // A 2D tone clip, gone with the test.
    AudioClip* Tone(float frequency, float seconds);
    // A managed array of the clips (at least one).
    static MonoArray* Clips(const std::vector<AudioClip*>& clips);

    AudioManager* m_Manager = nullptr;
};
