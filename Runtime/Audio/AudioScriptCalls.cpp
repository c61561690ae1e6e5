// The audio components behind the AudioSource and AudioClip internal calls.

#include "Runtime/Audio/RegisterAudioClasses.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Export/AudioBindings.h"

namespace
{

// The cast is unchecked, so the object handed in must really be an AudioSource.
AudioSource& Source(Object& object) { return static_cast<AudioSource&>(object); }

// Gives 0 when no kit is running or its format query fails, so a caller must take 0 as "unknown".
int OutputSampleRate()
{
    AudioKit* kit = GetRunningAudioKit();
    int rate = 0, speakerMode = 0;
    if (kit == nullptr || kit->GetSoftwareFormat(rate, speakerMode) != kAudioOK)
        return 0;
    return rate;
}

// The entries are matched to the fields of ScriptAudioCalls by position alone. Pitch and volume
// setters have the same signature, so swapping them would still compile and drive the wrong
// setting.
const ScriptAudioCalls kAudioScriptCalls = {
    [](Object& source, bool value) { Source(source).SetPlayOnAwake(value); },
    [](Object& source, bool value) { Source(source).SetLoop(value); },
    [](Object& source, Object& clip, float volumeScale) {
        // The clip comes as a reference and must exist, unlike the SetClip entry, which takes a
        // pointer and passes null through.
        Source(source).PlayOneShot(static_cast<AudioClip&>(clip), volumeScale);
    },
    [](Object& source) { Source(source).Pause(); },
    [](Object& source) { Source(source).Stop(); },
    [](Object& source, uint64_t delay) { Source(source).Play(delay); },
    [](Object& source, Object* clip) { Source(source).SetClip(static_cast<AudioClip*>(clip)); },
    [](Object& source) -> Object* { return Source(source).GetClip(); },
    [](Object& source) { return Source(source).GetTime(); },
    [](Object& source, float value) { Source(source).SetPitch(value); },
    [](Object& source) { return Source(source).GetPitch(); },
    [](Object& source, float value) { Source(source).SetVolume(value); },
    [](Object& source) { return Source(source).GetVolume(); },
    [](Object& clip) { return static_cast<AudioClip&>(clip).GetLength(); },
    &OutputSampleRate,
};

} // namespace

const ScriptAudioCalls& GetAudioScriptCallTable() { return kAudioScriptCalls; }
