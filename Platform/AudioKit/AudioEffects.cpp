/*
 * Turns DSP parameters and reverb records into EFX values. A DSP's parameter array starts from
 * DefaultDSPParameters and is then read two ways: ContributionOf derives the gains for the direct
 * path and the effect slot, and LoadEffect writes the effect's own settings into an effect object.
 * The SFX reverb first becomes an AudioReverbProperties record, so it shares LoadReverbEffect with
 * reverbs described by such a record. The functions keep no state between calls; only the two
 * loaders call OpenAL, so they need a current context and an effect already set to the matching
 * type.
 */
#include "Platform/AudioKit/AudioEffects.h"

#include <algorithm>
#include <cmath>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/efx.h>

namespace audiokit
{

namespace
{
const float kLowShelfReference = 250.0f;
const float kHighShelfReference = 5000.0f;
// EFX's own limits.
const float kMaxEchoDelay = 0.207f;
const float kMaxChorusDelay = 0.016f;
const float kMaxChorusRate = 10.0f;
// -40 dB: a deeper EFX shelf bends the band far below its reference too.
const float kMinimumShelfGain = 0.01f;

float Clamp(float value, float low, float high) { return std::min(std::max(value, low), high); }

// A level in millibels as the reverb record holds it: a parameter of 1e30
// would overflow the conversion to int. Every EFX gain saturates within
// +-10000 mB (+-100 dB).
int MillibelsFromParameter(float value) { return int(Clamp(value, -10000.0f, 10000.0f)); }
} // namespace

float MillibelsToGain(float millibels) { return std::pow(10.0f, millibels / 2000.0f); }

// At the reference frequency itself the gain is 1 / sqrt(2), about 0.71. A cutoff of 10 Hz gives a
// ratio of 500 and a gain of 0.002, which the floor raises to 0.01.
float LowPassGainHF(float cutoff)
{
    // The lower bound of 1 Hz keeps a zero or negative cutoff from dividing by zero or flipping
    // the ratio's sign.
    const float ratio = kHighShelfReference / std::max(cutoff, 1.0f);
    return std::max(1.0f / std::sqrt(1.0f + ratio * ratio), kMinimumShelfGain);
}

// The ratio is the other way up from the low-pass, so a higher cutoff cuts more: 250 Hz gives
// about 0.71, the default 5000 Hz a ratio of 20 and about 0.05.
float HighPassGainLF(float cutoff)
{
    const float ratio = std::max(cutoff, 1.0f) / kLowShelfReference;
    return std::max(1.0f / std::sqrt(1.0f + ratio * ratio), kMinimumShelfGain);
}

// These are the same four types for which EffectTypeFor gives a real effect; a type added to one
// must be added to the other.
bool IsEffectDSP(int type)
{
    return type == kAudioDSPEcho || type == kAudioDSPDistortion || type == kAudioDSPChorus || type == kAudioDSPSFXReverb;
}

// Counts run to the highest index, gaps included: echo has 5 although index 2 is not read here.
// None may exceed kMaxDSPParameters.
int DSPParameterCount(int type)
{
    switch (type)
    {
    case kAudioDSPLowPass:
    case kAudioDSPHighPass: return 2;
    case kAudioDSPEcho: return 5;
    case kAudioDSPDistortion: return 1;
    case kAudioDSPChorus: return 8;
    case kAudioDSPSFXReverb: return 15;
    default: return 0;
    }
}

void DefaultDSPParameters(int type, float* parameters)
{
    // Clears the whole array, so parameters must have room for kMaxDSPParameters floats whatever
    // the type; indices not set below, such as echo's 2, stay 0.
    std::fill(parameters, parameters + kMaxDSPParameters, 0.0f);
    switch (type)
    {
    case kAudioDSPLowPass: parameters[0] = 5000.0f; parameters[1] = 1.0f; break;
    case kAudioDSPHighPass: parameters[0] = 5000.0f; parameters[1] = 1.0f; break;
    case kAudioDSPEcho:
        parameters[0] = 500.0f;
        parameters[1] = 0.5f;
        parameters[3] = 1.0f;
        parameters[4] = 1.0f;
        break;
    case kAudioDSPDistortion: parameters[0] = 0.5f; break;
    case kAudioDSPChorus:
    {
        const float chorus[] = {0.5f, 0.5f, 0.5f, 0.5f, 40.0f, 0.8f, 0.03f, 0.0f};
        std::copy(chorus, chorus + 8, parameters);
        break;
    }
    case kAudioDSPSFXReverb:
    {
        const float reverb[] = {0, -10000, 0, 0, 1, 0.5f, -10000, 0.02f, 0, 0.04f, 100, 100, 5000, 0, 250};
        std::copy(reverb, reverb + 15, parameters);
        break;
    }
    default: break;
    }
}

// Fields a type does not set keep their neutral defaults, so an unknown type leaves the direct
// path unchanged and sends nothing to a slot.
DSPContribution ContributionOf(int type, const float* parameters)
{
    DSPContribution contribution;
    switch (type)
    {
    case kAudioDSPLowPass: contribution.gainHF = LowPassGainHF(parameters[0]); break;
    case kAudioDSPHighPass: contribution.gainLF = HighPassGainLF(parameters[0]); break;
    case kAudioDSPEcho:
        contribution.dryGain = Clamp(parameters[3], 0.0f, 1.0f);
        contribution.slotGain = Clamp(parameters[4], 0.0f, 1.0f);
        break;
    case kAudioDSPChorus:
        // EFX's chorus has one voice: the three taps' wet mixes average into its gain.
        contribution.dryGain = Clamp(parameters[0], 0.0f, 1.0f);
        // The defaults of 0.5 for each tap average to a slot gain of 0.5.
        contribution.slotGain = Clamp((parameters[1] + parameters[2] + parameters[3]) / 3.0f, 0.0f, 1.0f);
        break;
    case kAudioDSPDistortion:
        // An in-line effect here: the level cross-fades the clean and the distorted sound.
        contribution.slotGain = Clamp(parameters[0], 0.0f, 1.0f);
        contribution.dryGain = 1.0f - contribution.slotGain;
        break;
    case kAudioDSPSFXReverb:
        // The dry level is in millibels: 0 gives 1, -2000 gives 0.1, and positive levels are held
        // at 1.
        contribution.dryGain = Clamp(MillibelsToGain(parameters[0]), 0.0f, 1.0f);
        // The wet level is already inside the effect, as its room, reflections and reverb gains,
        // so the slot passes it unscaled.
        contribution.slotGain = 1.0f;
        break;
    default: break;
    }
    return contribution;
}

// p[0], the dry level, is left out because ContributionOf applies it to the direct path. Fields
// without a parameter, such as decayLFRatio and the echo and modulation values, keep the record's
// defaults.
AudioReverbProperties ReverbPropertiesFromSFXParameters(const float* p)
{
    AudioReverbProperties properties;
    properties.room = MillibelsFromParameter(p[1]);
    properties.roomHF = MillibelsFromParameter(p[2]);
    properties.roomRolloffFactor = p[3];
    properties.decayTime = p[4];
    properties.decayHFRatio = p[5];
    properties.reflections = MillibelsFromParameter(p[6]);
    properties.reflectionsDelay = p[7];
    properties.reverb = MillibelsFromParameter(p[8]);
    properties.reverbDelay = p[9];
    properties.diffusion = p[10];
    properties.density = p[11];
    properties.hfReference = p[12];
    properties.roomLF = MillibelsFromParameter(p[13]);
    properties.lfReference = p[14];
    return properties;
}

int EffectTypeFor(int dspType)
{
    switch (dspType)
    {
    case kAudioDSPEcho: return AL_EFFECT_ECHO;
    case kAudioDSPDistortion: return AL_EFFECT_DISTORTION;
    case kAudioDSPChorus: return AL_EFFECT_CHORUS;
    case kAudioDSPSFXReverb: return AL_EFFECT_EAXREVERB;
    default: return AL_EFFECT_NULL;
    }
}

// Mix levels are not loaded here for echo and chorus, since ContributionOf carries them as gains.
// Delays arrive in milliseconds and EFX takes seconds: echo's default 500 becomes 0.5 and is held
// at 0.207, chorus's default 40 becomes 0.04 and is held at 0.016.
void LoadEffect(unsigned effect, int dspType, const float* p)
{
    switch (dspType)
    {
    case kAudioDSPEcho:
        // One tap at the delay: the second tap coincides with the first.
        alEffectf(effect, AL_ECHO_DELAY, Clamp(p[0] / 1000.0f, 0.0f, kMaxEchoDelay));
        alEffectf(effect, AL_ECHO_LRDELAY, 0.0f);
        alEffectf(effect, AL_ECHO_DAMPING, 0.0f);
        alEffectf(effect, AL_ECHO_FEEDBACK, Clamp(p[1], 0.0f, 1.0f));
        alEffectf(effect, AL_ECHO_SPREAD, 0.0f);
        break;
    case kAudioDSPDistortion:
        // The level sets the edge as well as the cross-fade in ContributionOf, so raising it makes
        // the sound both harsher and more prominent.
        alEffectf(effect, AL_DISTORTION_EDGE, Clamp(p[0], 0.0f, 1.0f));
        alEffectf(effect, AL_DISTORTION_GAIN, 1.0f);
        break;
    case kAudioDSPChorus:
        alEffectf(effect, AL_CHORUS_DELAY, Clamp(p[4] / 1000.0f, 0.0f, kMaxChorusDelay));
        alEffectf(effect, AL_CHORUS_RATE, Clamp(p[5], 0.0f, kMaxChorusRate));
        alEffectf(effect, AL_CHORUS_DEPTH, Clamp(p[6], 0.0f, 1.0f));
        alEffectf(effect, AL_CHORUS_FEEDBACK, Clamp(p[7], -1.0f, 1.0f));
        break;
    case kAudioDSPSFXReverb: LoadReverbEffect(effect, ReverbPropertiesFromSFXParameters(p)); break;
    default: break;
    }
}

// The clamps matter because OpenAL rejects an out-of-range value with an error and leaves the old
// one in place. The record's environment, pan, air absorption and flags fields are not passed on.
void LoadReverbEffect(unsigned effect, const AudioReverbProperties& r)
{
    // Millibels to gains, percentages to 0..1, each within EAX reverb's range.
    alEffectf(effect, AL_EAXREVERB_DENSITY, Clamp(r.density / 100.0f, 0.0f, 1.0f));
    alEffectf(effect, AL_EAXREVERB_DIFFUSION, Clamp(r.diffusion / 100.0f, 0.0f, 1.0f));
    alEffectf(effect, AL_EAXREVERB_GAIN, Clamp(MillibelsToGain(float(r.room)), 0.0f, 1.0f));
    alEffectf(effect, AL_EAXREVERB_GAINHF, Clamp(MillibelsToGain(float(r.roomHF)), 0.0f, 1.0f));
    alEffectf(effect, AL_EAXREVERB_GAINLF, Clamp(MillibelsToGain(float(r.roomLF)), 0.0f, 1.0f));
    alEffectf(effect, AL_EAXREVERB_DECAY_TIME, Clamp(r.decayTime, 0.1f, 20.0f));
    alEffectf(effect, AL_EAXREVERB_DECAY_HFRATIO, Clamp(r.decayHFRatio, 0.1f, 2.0f));
    alEffectf(effect, AL_EAXREVERB_DECAY_LFRATIO, Clamp(r.decayLFRatio, 0.1f, 2.0f));
    // The upper limit is about +1000 mB, and the late reverb's 10.0 is +2000 mB; the record's
    // default reverb of 200 mB gives about 1.26.
    alEffectf(effect, AL_EAXREVERB_REFLECTIONS_GAIN, Clamp(MillibelsToGain(float(r.reflections)), 0.0f, 3.16f));
    alEffectf(effect, AL_EAXREVERB_REFLECTIONS_DELAY, Clamp(r.reflectionsDelay, 0.0f, 0.3f));
    alEffectf(effect, AL_EAXREVERB_LATE_REVERB_GAIN, Clamp(MillibelsToGain(float(r.reverb)), 0.0f, 10.0f));
    alEffectf(effect, AL_EAXREVERB_LATE_REVERB_DELAY, Clamp(r.reverbDelay, 0.0f, 0.1f));
    alEffectf(effect, AL_EAXREVERB_ECHO_TIME, Clamp(r.echoTime, 0.075f, 0.25f));
    alEffectf(effect, AL_EAXREVERB_ECHO_DEPTH, Clamp(r.echoDepth, 0.0f, 1.0f));
    alEffectf(effect, AL_EAXREVERB_MODULATION_TIME, Clamp(r.modulationTime, 0.04f, 4.0f));
    alEffectf(effect, AL_EAXREVERB_MODULATION_DEPTH, Clamp(r.modulationDepth, 0.0f, 1.0f));
    alEffectf(effect, AL_EAXREVERB_HFREFERENCE, Clamp(r.hfReference, 1000.0f, 20000.0f));
    alEffectf(effect, AL_EAXREVERB_LFREFERENCE, Clamp(r.lfReference, 20.0f, 1000.0f));
    alEffectf(effect, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, Clamp(r.roomRolloffFactor, 0.0f, 10.0f));
}

// With a minimum of 10 and a maximum of 30, a distance of 15 gives 15 / 20 = 0.75.
float ReverbZoneWeight(float distance, float minDistance, float maxDistance)
{
    if (distance <= minDistance)
        return 1.0f;
    if (distance >= maxDistance)
        return 0.0f;
    // Reached only when the distance lies strictly between the two limits, so the divisor is
    // positive; equal limits are settled by the tests above.
    return (maxDistance - distance) / (maxDistance - minDistance);
}

} // namespace audiokit
