#pragma once
// What the AudioSource and AudioClip internal calls need of the audio
// components. The audio subsystem makes the table (GetAudioScriptCallTable)
// and the program installs it; until then no source or clip exists for
// scripts: every call raises the null-object exception (PlayOneShot with no
// clip still does nothing).

#include <cstdint>

class Object;

struct ScriptAudioCalls
{
    // Each takes a live AudioSource (first argument) or AudioClip.
    void (*setPlayOnAwake)(Object& source, bool playOnAwake);
    void (*setLoop)(Object& source, bool loop);
    void (*playOneShot)(Object& source, Object& clip, float volumeScale);
    void (*pause)(Object& source);
    void (*stop)(Object& source);
    // The delay in output samples.
    void (*play)(Object& source, uint64_t delay);
    // Null clears the clip.
    void (*setClip)(Object& source, Object* clip);
    Object* (*getClip)(Object& source);
    float (*getTime)(Object& source);
    void (*setPitch)(Object& source, float pitch);
    float (*getPitch)(Object& source);
    void (*setVolume)(Object& source, float volume);
    float (*getVolume)(Object& source);
    float (*getClipLength)(Object& clip);
    // The output mixer's sample rate; 0 without an audio system.
    int (*getOutputSampleRate)();
};

// Null removes the table. The table must outlive its installation.
void SetScriptAudioCalls(const ScriptAudioCalls* calls);
const ScriptAudioCalls* GetScriptAudioCalls();

// A script's delay at 44100 Hz as output samples at `outputRate`, in double
// precision and truncated; beyond the 64-bit range it saturates.
uint64_t ScriptDelayToOutputSamples(uint64_t delay, int outputRate);
