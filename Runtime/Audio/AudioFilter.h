#pragma once
// Audio filters: components that each own one kit DSP and keep its
// parameters in serialized fields. A filter works beside an audio source
// (its DSP goes on the source's wet group) or a listener (on the master
// group, so it acts on everything). Enabled means the DSP runs with the
// current parameters; disabled means it is bypassed but stays in its chain.
//
// These classes are built complete but are not on the start-up class list:
// the player can neither make nor load them (tests register them).

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Platform/AudioKit/AudioKit.h"

constexpr int ClassID_AudioFilter = 181;
constexpr int ClassID_AudioReverbFilter = 164;
constexpr int ClassID_AudioHighPassFilter = 165;
constexpr int ClassID_AudioChorusFilter = 166;
constexpr int ClassID_AudioEchoFilter = 168;
constexpr int ClassID_AudioLowPassFilter = 169;
constexpr int ClassID_AudioDistortionFilter = 170;

class AudioFilter : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioFilter, Behaviour)
    DECLARE_OBJECT_SERIALIZE()

public:
    AudioFilter(BaseAllocator* allocator, ObjectCreationMode mode, int dspType);

    // The DSP, made on first use (bypassed while the behaviour is disabled);
    // none without a kit system.
    AudioDSP GetDSP();
    // The DSP when it was made; none otherwise.
    AudioDSP GetMadeDSP() const { return m_DSP; }
    void ReleaseDSP();
    // Pushes every parameter to the DSP; nothing without one.
    virtual void PushParameters() = 0;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

protected:
    ~AudioFilter() override;
    void SetParameter(int index, float value);
    void PushCutoffAndResonance(float cutoff, float resonance);
    static void ClampCutoffAndResonance(float& cutoff, float& resonance);

private:
    int m_DSPType;
    AudioDSP m_DSP;
};

class AudioLowPassFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioLowPassFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE()

public:
    AudioLowPassFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    void PushParameters() override;
    void CheckConsistency() override;
    // The cutoff its source derives from the listener's distance each
    // frame: when it differs from the field, the placement carries it (and
    // only it: the resonance pushed stands) to the DSP in the same kit call
    // as the channel's place; true when so, and the source then stores it.
    bool AddDistanceCutoff(float cutoff, AudioChannelPlacement& placement) const;

    float m_CutoffFrequency;
    float m_LowpassResonanceQ;
    // The cutoff by listener distance, driven by the source on the same object.
    AnimationCurve m_LowpassLevelCustomCurve;

protected:
    ~AudioLowPassFilter() override = default;
};

class AudioHighPassFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioHighPassFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE()

public:
    AudioHighPassFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    void PushParameters() override;
    void CheckConsistency() override;

    float m_CutoffFrequency;
    float m_HighpassResonanceQ;

protected:
    ~AudioHighPassFilter() override = default;
};

class AudioEchoFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioEchoFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE()

public:
    AudioEchoFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    void PushParameters() override;
    void CheckConsistency() override;

    unsigned m_Delay; // ms
    float m_DecayRatio;
    float m_WetMix;
    float m_DryMix;

protected:
    ~AudioEchoFilter() override = default;
};

class AudioChorusFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioChorusFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE()

public:
    AudioChorusFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    void PushParameters() override;
    void CheckConsistency() override;

    // In parameter order.
    float m_DryMix;
    float m_WetMix1;
    float m_WetMix2;
    float m_WetMix3;
    float m_Delay;
    float m_Rate;
    float m_Depth;
    float m_FeedBack;

protected:
    ~AudioChorusFilter() override = default;
};

class AudioDistortionFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioDistortionFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE()

public:
    AudioDistortionFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    void PushParameters() override;
    void CheckConsistency() override;

    float m_DistortionLevel;

protected:
    ~AudioDistortionFilter() override = default;
};

class AudioReverbFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioReverbFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE()

public:
    AudioReverbFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    // Runs ApplyPreset, then pushes parameters 0..14.
    void PushParameters() override;
    void CheckConsistency() override;
    // A preset 0..26 overwrites the fields it defines; 27 and above keep them.
    void ApplyPreset();

    // In parameter order (0..14); the stored order differs: the reflections
    // delay comes after the LF reference there.
    float m_DryLevel;
    float m_Room;
    float m_RoomHF;
    float m_RoomRolloff;
    float m_DecayTime;
    float m_DecayHFRatio;
    float m_ReflectionsLevel;
    float m_ReflectionsDelay;
    float m_ReverbLevel;
    float m_ReverbDelay;
    float m_Diffusion;
    float m_Density;
    float m_HFReference;
    float m_RoomLF;
    float m_LFReference;
    int m_ReverbPreset;

protected:
    ~AudioReverbFilter() override = default;
};

namespace Kestrom
{
class GameObject;
}
using Kestrom::GameObject;
// The filters of a game object, in component order: their DSPs (made on
// demand) leave whatever chain they sit in and join `group`'s. A failing kit
// call is logged when logFailures is set, and the walk goes on.
void AttachAudioFilters(GameObject& gameObject, AudioKit& kit, AudioChannelGroup group, bool logFailures);
void ReleaseAudioFilterDSPs(GameObject& gameObject);
