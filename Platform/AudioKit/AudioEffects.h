#pragma once
// How the kit's DSPs and reverbs map onto OpenAL's effects extension (EFX).
// Internal to the kit: the values here are EFX's, the engine never sees them.
//
// Filters act on a channel's direct path: a low-pass is EFX's high shelf
// at its fixed 5 kHz reference with gain HF from the cutoff, a high-pass the
// low shelf at 250 Hz with gain LF; resonance has no EFX counterpart. The
// curve: the gain a one-pole filter at the cutoff has at the shelf's
// reference frequency, |H| = 1 / sqrt(1 + (f_ref / f_c)^2) for the low-pass
// and 1 / sqrt(1 + (f_c / f_ref)^2) for the high-pass, held at -40 dB or
// above.
//
// Chorus, distortion, echo and the SFX reverb are effect slots the channels
// send to: the wet mix is the slot's gain, the dry mix scales the direct
// path. EFX's limits clamp (echo delay 0.207 s, chorus delay 16 ms).

#include "Platform/AudioKit/AudioKit.h"

namespace audiokit
{

const int kMaxDSPParameters = 16;

// 10^(mB / 2000).
float MillibelsToGain(float millibels);
float LowPassGainHF(float cutoff);
float HighPassGainLF(float cutoff);
bool IsEffectDSP(int type);
// How many parameters a DSP type has; 0 for an unknown type.
int DSPParameterCount(int type);
// A new DSP's parameters.
void DefaultDSPParameters(int type, float* parameters);

// What one DSP does to the channels that pass it.
struct DSPContribution
{
    float gainHF = 1.0f;    // direct path, shelf at 5 kHz
    float gainLF = 1.0f;    // direct path, shelf at 250 Hz
    float dryGain = 1.0f;   // direct path
    float slotGain = 0.0f;  // the effect slot's gain (effects only)
};
DSPContribution ContributionOf(int type, const float* parameters);

// The SFX reverb DSP's parameters as a reverb record (the dry level stays
// with the direct path).
AudioReverbProperties ReverbPropertiesFromSFXParameters(const float* parameters);

// Loads an effect object with the DSP's or the reverb's values. The effect
// must be of the type EffectTypeFor gives.
int EffectTypeFor(int dspType);
void LoadEffect(unsigned effect, int dspType, const float* parameters);
void LoadReverbEffect(unsigned effect, const AudioReverbProperties& properties);

// 1 inside min, 0 beyond max, linear between.
float ReverbZoneWeight(float distance, float minDistance, float maxDistance);

} // namespace audiokit
