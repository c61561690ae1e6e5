#pragma once
// The 27 environmental-reverb presets (0 off, then the 26 environments) that
// reverb zones and the reverb filter share.

#include "Platform/AudioKit/AudioKit.h"

const int kAudioReverbPresetCount = 27;
// The user setting: the object's own fields over the off record.
const int kAudioReverbUserPreset = 27;

// Preset 0..26; the off record for anything else.
const AudioReverbProperties& GetAudioReverbPreset(int preset);
