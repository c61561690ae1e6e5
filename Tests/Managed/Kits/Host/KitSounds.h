#pragma once
// The sounds the kit's controls play, heard on the recording audio kit: an
// audio manager in the context, the scripts' audio calls, and sources of a
// short clip whose one-shots the tests count.

class AudioManager;
class AudioSource;
class GameObject;
class MadeObjects;
class RecordingAudioKit;

class KitSounds
{
public:
    void Install(MadeObjects& made);
    void Remove();
    // A source of a short clip added to the game object; null when refused.
    static AudioSource* AddSpeaker(GameObject& owner, MadeObjects& made);

private:
    RecordingAudioKit* m_Kit = nullptr;
    AudioManager* m_Audio = nullptr;
};
