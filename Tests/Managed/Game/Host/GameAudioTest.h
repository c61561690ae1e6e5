#pragma once
// The game host with a running audio manager over the real audio kit on its
// loopback mixer (manual output), the scripts' audio calls installed, and
// tone clips made on demand: the audio sources the scripts drive are real.
// GameAudioSupport is the same for a fixture of another base.

#include <vector>

#include "Tests/Managed/Game/Host/GameTestHost.h"

class AudioClip;
class AudioManager;
class MadeObjects;
typedef struct _MonoArray MonoArray;

class GameAudioSupport
{
public:
    static constexpr int kRate = 22050;

    explicit GameAudioSupport(MadeObjects& made) : m_Made(made) {}
    // False when the audio manager has no kit.
    bool Install();
    void Remove();

    // A 2D tone clip, gone with the test.
    AudioClip* Tone(float frequency, float seconds);
    // A managed array of the clips (at least one).
    static MonoArray* Clips(const std::vector<AudioClip*>& clips);

    AudioManager* Manager() const { return m_Manager; }

private:
    MadeObjects& m_Made;
    AudioManager* m_Manager = nullptr;
};

class GameAudioTest : public GameTest
{
public:
    static constexpr int kRate = GameAudioSupport::kRate;

protected:
    void SetUp() override;
    void TearDown() override;

    AudioClip* Tone(float frequency, float seconds) { return m_Audio.Tone(frequency, seconds); }
    static MonoArray* Clips(const std::vector<AudioClip*>& clips) { return GameAudioSupport::Clips(clips); }

    GameAudioSupport m_Audio{m_Made};
    AudioManager* m_Manager = nullptr;
};
