#pragma once
// The real audio kit on its loopback mixer for the game host's tests: the
// audio manager in the context, the scripts' audio calls installed, and
// tone clips. The test renders the mix itself (kAudioOutputManual).

class AudioClip;
class AudioManager;
class MadeObjects;

// The manager is made in made and kept there; null when the kit did not start.
AudioManager* InstallLoopbackAudio(MadeObjects& made, int sampleRate);
void RemoveLoopbackAudio();

// A loaded 2D sine clip, half loud; null when the kit cannot load it.
AudioClip* MakeToneClip(MadeObjects& made, int sampleRate, float frequency, float seconds);
