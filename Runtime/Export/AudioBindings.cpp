// The internal calls of KestromEngine.AudioSource and AudioClip, through the
// audio subsystem's table.

#include "Runtime/Export/AudioBindings.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Export/ExportUtility.h"

namespace
{

// Carries the scripts' AudioSource and AudioClip calls over to the audio subsystem through a table
// of function pointers. SetScriptAudioCalls installs that table and the Register functions bind
// the script names. A call first turns its managed wrapper into a native object of the right class
// through AudioTarget, then calls the matching table entry. The table is kept by pointer and not
// copied, so it must outlive its use here; while it is null, calls that go through AudioTarget
// raise the null object exception.
const ScriptAudioCalls* s_AudioCalls = nullptr;
// The rate in which scripts count the delay given to Play, whatever rate the output runs at.
const double kScriptSampleRate = 44100.0;

// The gate for self objects. A non-null result means that the object exists, has the wanted class
// and that s_AudioCalls is set, so callers use the table without testing it again. A missing
// object, a wrong class and a missing table all raise the same exception; callers must still
// handle the null returned after it.
Object* AudioTarget(MonoObject* self, int classID)
{
    Object* target = MonoObjectToObject(self);
    if (target == nullptr || s_AudioCalls == nullptr || !target->IsDerivedFrom(classID))
    {
        RaiseNullObjectException();
        return nullptr;
    }
    return target;
}

Object* SelfSource(MonoObject* self) { return AudioTarget(self, ClassID(AudioSource)); }

void AudioSource_set_playOnAwake(MonoObject* self, MonoBoolean value)
{
    if (Object* source = SelfSource(self))
        s_AudioCalls->setPlayOnAwake(*source, value != 0);
}

void AudioSource_set_loop(MonoObject* self, MonoBoolean value)
{
    if (Object* source = SelfSource(self))
        s_AudioCalls->setLoop(*source, value != 0);
}

// A missing clip is ignored before the source is looked at, so a destroyed
// source raises nothing then.
void AudioSource_PlayOneShot(MonoObject* self, MonoObject* clipWrapper, float volumeScale)
{
    Object* clip = MonoObjectToObject(clipWrapper);
    // The table is tested here too, so without audio a one-shot is dropped silently, where the
    // other source calls would raise.
    if (clip == nullptr || !clip->IsDerivedFrom(ClassID(AudioClip)) || s_AudioCalls == nullptr)
        return;
    if (Object* source = SelfSource(self))
        s_AudioCalls->playOneShot(*source, *clip, volumeScale);
}

void AudioSource_INTERNAL_CALL_Pause(MonoObject* self)
{
    if (Object* source = SelfSource(self))
        s_AudioCalls->pause(*source);
}

void AudioSource_INTERNAL_CALL_Stop(MonoObject* self)
{
    if (Object* source = SelfSource(self))
        s_AudioCalls->stop(*source);
}

void AudioSource_Play(MonoObject* self, uint64_t delay)
{
    // Converted only when there is a delay and a table to ask for the output rate. With no table
    // the delay stays unconverted, but SelfSource then fails and nothing is played.
    if (delay != 0 && s_AudioCalls != nullptr)
        delay = ScriptDelayToOutputSamples(delay, s_AudioCalls->getOutputSampleRate());
    if (Object* source = SelfSource(self))
        s_AudioCalls->play(*source, delay);
}

void AudioSource_set_clip(MonoObject* self, MonoObject* clipWrapper)
{
    if (Object* source = SelfSource(self))
    {
        Object* clip = MonoObjectToObject(clipWrapper);
        // Null or an object that is not an AudioClip clears the source's clip; it raises nothing.
        s_AudioCalls->setClip(*source, clip != nullptr && clip->IsDerivedFrom(ClassID(AudioClip)) ? clip : nullptr);
    }
}

MonoObject* AudioSource_get_clip(MonoObject* self)
{
    Object* source = SelfSource(self);
    return source != nullptr ? ObjectToMonoObject(s_AudioCalls->getClip(*source)) : nullptr;
}

// The table field is a template argument, so each property gets a plain function of its own to
// register. The pointer is read from the table at call time, which lets a table installed after
// registration take effect. The result is 0 when the source check fails.
template <float (*ScriptAudioCalls::*kGetter)(Object&)>
float AudioSource_GetFloat(MonoObject* self)
{
    Object* source = SelfSource(self);
    return source != nullptr ? (s_AudioCalls->*kGetter)(*source) : 0.0f;
}

template <void (*ScriptAudioCalls::*kSetter)(Object&, float)>
void AudioSource_SetFloat(MonoObject* self, float value)
{
    if (Object* source = SelfSource(self))
        (s_AudioCalls->*kSetter)(*source, value);
}

float AudioClip_get_length(MonoObject* self)
{
    Object* clip = AudioTarget(self, ClassID(AudioClip));
    return clip != nullptr ? s_AudioCalls->getClipLength(*clip) : 0.0f;
}

} // namespace

// Rescales a delay from script samples to output samples, dropping any fraction. At an output rate
// of 22050 the ratio is 0.5, so 44100 becomes 22050 and 3 becomes 1.
uint64_t ScriptDelayToOutputSamples(uint64_t delay, int outputRate)
{
    // A rate of zero or less gives no usable ratio, so the delay passes through unchanged.
    if (outputRate <= 0)
        return delay;
    const double scaled = double(delay) * (double(outputRate) / kScriptSampleRate);
    // 2^64 is the first double past the range: a plain conversion there is undefined.
    const double kPastRange = 18446744073709551616.0;
    // Results too large are clamped. UINT64_MAX itself rounds up to 2^64 as a double, so even at
    // an unchanged rate it takes this branch.
    return scaled >= kPastRange ? UINT64_MAX : uint64_t(scaled);
}

// Passing null takes the table out again, after which source and clip calls behave as if there
// were no audio.
void SetScriptAudioCalls(const ScriptAudioCalls* calls) { s_AudioCalls = calls; }

const ScriptAudioCalls* GetScriptAudioCalls() { return s_AudioCalls; }

void RegisterAudioSourceBindings()
{
    // The time, pitch and volume entries are instances of the two float templates; a further float
    // property needs only a table field and a line here.
    static const InternalCall kCalls[] = {
        KESTROM_CALL("AudioSource", "set_playOnAwake", AudioSource_set_playOnAwake),
        KESTROM_CALL("AudioSource", "set_loop", AudioSource_set_loop),
        KESTROM_CALL("AudioSource", "PlayOneShot", AudioSource_PlayOneShot),
        KESTROM_CALL("AudioSource", "INTERNAL_CALL_Pause", AudioSource_INTERNAL_CALL_Pause),
        KESTROM_CALL("AudioSource", "INTERNAL_CALL_Stop", AudioSource_INTERNAL_CALL_Stop),
        KESTROM_CALL("AudioSource", "Play", AudioSource_Play),
        KESTROM_CALL("AudioSource", "set_clip", AudioSource_set_clip),
        KESTROM_CALL("AudioSource", "get_clip", AudioSource_get_clip),
        KESTROM_CALL("AudioSource", "get_time", AudioSource_GetFloat<&ScriptAudioCalls::getTime>),
        KESTROM_CALL("AudioSource", "set_pitch", AudioSource_SetFloat<&ScriptAudioCalls::setPitch>),
        KESTROM_CALL("AudioSource", "get_pitch", AudioSource_GetFloat<&ScriptAudioCalls::getPitch>),
        KESTROM_CALL("AudioSource", "set_volume", AudioSource_SetFloat<&ScriptAudioCalls::setVolume>),
        KESTROM_CALL("AudioSource", "get_volume", AudioSource_GetFloat<&ScriptAudioCalls::getVolume>),
    };
    RegisterInternalCallTable(kCalls);
}

void RegisterAudioClipBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("AudioClip", "get_length", AudioClip_get_length),
    };
    RegisterInternalCallTable(kCalls);
}
