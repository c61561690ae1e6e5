/*
 * Runs the DSP life cycle shared by the audio filter components and maps each filter's serialized
 * fields to numbered kit parameters. GetDSP makes the DSP on demand, and each filter's
 * PushParameters sends its fields through SetParameter, which does nothing while there is no DSP.
 * Loading and enabling both push, so values loaded before the DSP existed still reach it. The
 * CheckConsistency overrides clamp the fields and leave sending them to a later push. Two free
 * functions walk a game object's components to attach the DSPs to a channel group or to release
 * them.
 */
#include "Runtime/Audio/AudioFilter.h"

#include <algorithm>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{


// The lower bound is applied first and the upper one last. A NaN comes out unchanged, because each
// comparison with it is false.
float Clamp(float value, float low, float high) { return std::min(std::max(value, low), high); }

} // namespace

void AttachAudioFilters(GameObject& gameObject, AudioKit& kit, AudioChannelGroup group, bool logFailures)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        // The test is on the base class ID, so it takes in each filter class derived from
        // AudioFilter.
        if (!component->IsDerivedFrom(ClassID(AudioFilter)))
            continue;
        // GetDSP and not GetMadeDSP: attaching may be what makes the DSP in the first place. A
        // disabled filter still takes its place in the chain, bypassed.
        AudioDSP dsp = static_cast<AudioFilter*>(component)->GetDSP();
        // Both calls run, left to right, before the loop body sees a result: the DSP leaves its
        // old chain and then joins the group, even when the removal fails. The loop only reports
        // the two results.
        for (int result : {kit.DSPRemove(dsp), kit.ChannelGroupAddDSP(group, dsp)})
        {
            if (result != kAudioOK && logFailures)
                LogAssertMessageString(AudioKitResultText(result), 0, "Runtime/Audio/AudioSource", 0, kLogModeError);
        }
    }
}

// Releases only the DSPs; the components and their fields stay, and GetDSP can make a new DSP for
// them later.
void ReleaseAudioFilterDSPs(GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component->IsDerivedFrom(ClassID(AudioFilter)))
            static_cast<AudioFilter*>(component)->ReleaseDSP();
    }
}

// ---- AudioFilter ---------------------------------------------------------------------------

AudioFilter::AudioFilter(BaseAllocator* allocator, ObjectCreationMode mode, int dspType)
    : Behaviour(allocator, mode), m_DSPType(dspType)
{
}

// ReleaseDSP is not virtual and uses only members of this class, so it still works here, after the
// derived part has been destroyed.
AudioFilter::~AudioFilter() { ReleaseDSP(); }

// Stores nothing of its own: m_DSPType is fixed by the derived constructor and m_DSP is a run-time
// handle.
template <class TransferFunction>
void AudioFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(AudioFilter)

AudioDSP AudioFilter::GetDSP()
{
    AudioKit* kit = GetRunningAudioKit();
    // The order of the tests matters: creation is tried only with no DSP yet and a running kit,
    // and the bypass is set only after creation succeeded. The bypass starts as the opposite of
    // the enabled state. The parameters are not sent here, which is why AddToManager pushes them
    // after this call.
    if (!m_DSP && kit != nullptr && kit->CreateDSPByType(m_DSPType, m_DSP) == kAudioOK)
        kit->DSPSetBypass(m_DSP, !GetEnabled());
    return m_DSP;
}

// The handle is cleared even when no kit is running to release it; if it were kept, GetDSP would
// go on returning it and never make a new one. A second call finds no DSP and does nothing.
void AudioFilter::ReleaseDSP()
{
    AudioKit* kit = GetRunningAudioKit();
    if (m_DSP && kit != nullptr)
        kit->ReleaseDSP(m_DSP);
    m_DSP = AudioDSP();
}

// Drops the value without an error when there is no kit or no DSP, so PushParameters can be called
// at any time. The field keeps the value for the next push.
void AudioFilter::SetParameter(int index, float value)
{
    if (AudioKit* kit = GetRunningAudioKit(); kit != nullptr && m_DSP)
        kit->DSPSetParameter(m_DSP, index, value);
}

// Low- and high-pass: parameter 0 the cutoff, 1 the resonance.
void AudioFilter::PushCutoffAndResonance(float cutoff, float resonance)
{
    SetParameter(0, cutoff);
    SetParameter(1, resonance);
}

void AudioFilter::ClampCutoffAndResonance(float& cutoff, float& resonance)
{
    // Both references are changed in place: a cutoff of 5 becomes 10, one of 30000 becomes 22000,
    // and a resonance of 0 becomes 1.
    cutoff = Clamp(cutoff, 10.0f, 22000.0f);
    resonance = Clamp(resonance, 1.0f, 10.0f);
}

// Brings freshly loaded values to a DSP that already exists. Before the first enable there is
// usually none, and the push in AddToManager does the work then.
void AudioFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    PushParameters();
}

void AudioFilter::AddToManager()
{
    // The DSP has to exist before the push, or SetParameter would drop the values.
    GetDSP();
    PushParameters();
    // GetDSP sets the bypass only when it makes the DSP. One kept from an earlier enable was
    // bypassed by RemoveFromManager, so it is lifted here, after the parameters are current.
    if (AudioKit* kit = GetRunningAudioKit(); kit != nullptr && m_DSP)
        kit->DSPSetBypass(m_DSP, false);
}

// The DSP is bypassed and not released: it keeps its place in the chain, and enabling again needs
// no new attach.
void AudioFilter::RemoveFromManager()
{
    if (AudioKit* kit = GetRunningAudioKit(); kit != nullptr && m_DSP)
        kit->DSPSetBypass(m_DSP, true);
}

// ---- Low- and high-pass ----------------------------------------------------------------------

AudioLowPassFilter::AudioLowPassFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioFilter(allocator, mode, kAudioDSPLowPass), m_CutoffFrequency(5000.0f), m_LowpassResonanceQ(1.0f)
{
}

template <class TransferFunction>
void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
    // The stored name differs from the member's name. The string is what goes to the transfer, so
    // it has to stay as it is if the member is renamed.
    transfer.Transfer(m_LowpassLevelCustomCurve, "lowpassLevelCustomCurve");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioLowPassFilter)

void AudioLowPassFilter::PushParameters() { PushCutoffAndResonance(m_CutoffFrequency, m_LowpassResonanceQ); }

bool AudioLowPassFilter::AddDistanceCutoff(float cutoff, AudioChannelPlacement& placement) const
{
    // An exact comparison is enough because the source stores each new cutoff in the field: with
    // 5000 stored, another 5000 leaves the placement alone and returns false, while 3200 goes out
    // and returns true.
    if (cutoff == m_CutoffFrequency)
        return false;
    // Without a DSP the result is still true: the source stores the cutoff, and a later
    // PushParameters sends it.
    if (GetMadeDSP())
    {
        // Or-ed in, so that the fields the caller has already marked in the placement stay marked.
        placement.fields |= kAudioPlaceDSPParameter;
        placement.dsp = GetMadeDSP();
        placement.dspParameter = 0; // the cutoff
        placement.dspValue = cutoff;
    }
    return true;
}

void AudioLowPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    ClampCutoffAndResonance(m_CutoffFrequency, m_LowpassResonanceQ);
}

AudioHighPassFilter::AudioHighPassFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioFilter(allocator, mode, kAudioDSPHighPass), m_CutoffFrequency(5000.0f), m_HighpassResonanceQ(1.0f)
{
}

template <class TransferFunction>
void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioHighPassFilter)

void AudioHighPassFilter::PushParameters() { PushCutoffAndResonance(m_CutoffFrequency, m_HighpassResonanceQ); }

// Shares its limits with the low-pass filter through ClampCutoffAndResonance, so a change there
// moves both.
void AudioHighPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    ClampCutoffAndResonance(m_CutoffFrequency, m_HighpassResonanceQ);
}

// ---- Echo, chorus, distortion ---------------------------------------------------------------

AudioEchoFilter::AudioEchoFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioFilter(allocator, mode, kAudioDSPEcho), m_Delay(500), m_DecayRatio(0.5f), m_WetMix(1.0f), m_DryMix(1.0f)
{
}

template <class TransferFunction>
void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_DecayRatio, "m_DecayRatio");
    transfer.Transfer(m_WetMix, "m_WetMix");
    transfer.Transfer(m_DryMix, "m_DryMix");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioEchoFilter)

// Parameter 2 is the kit's own and stays alone.
void AudioEchoFilter::PushParameters()
{
    // The parameters are floats while the field is unsigned. Values up to the 5000 limit convert
    // exactly.
    SetParameter(0, float(m_Delay));
    SetParameter(1, m_DecayRatio);
    // The wet mix is parameter 4 and the dry mix parameter 3, the reverse of the field order, so
    // these two can't be folded into a loop over the fields.
    SetParameter(4, m_WetMix);
    SetParameter(3, m_DryMix);
}

void AudioEchoFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // The u suffixes keep both arguments of one type, as std::min and std::max need. A delay of 0
    // becomes 10, and 9000 becomes 5000.
    m_Delay = std::min(std::max(m_Delay, 10u), 5000u);
    m_DecayRatio = Clamp(m_DecayRatio, 0.0f, 1.0f);
    m_WetMix = Clamp(m_WetMix, 0.0f, 1.0f);
    m_DryMix = Clamp(m_DryMix, 0.0f, 1.0f);
}

AudioChorusFilter::AudioChorusFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioFilter(allocator, mode, kAudioDSPChorus), m_DryMix(0.5f), m_WetMix1(0.5f), m_WetMix2(0.5f),
      m_WetMix3(0.5f), m_Delay(40.0f), m_Rate(0.8f), m_Depth(0.03f), m_FeedBack(0.0f)
{
}

template <class TransferFunction>
void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DryMix, "m_DryMix");
    transfer.Transfer(m_WetMix1, "m_WetMix1");
    transfer.Transfer(m_WetMix2, "m_WetMix2");
    transfer.Transfer(m_WetMix3, "m_WetMix3");
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_Rate, "m_Rate");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_FeedBack, "m_FeedBack");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioChorusFilter)

void AudioChorusFilter::PushParameters()
{
    // The position in the array is the parameter number, for example 5 for m_Rate. A reordered
    // entry would send its value to another parameter, and the loop bound has to match the length.
    const float values[] = {m_DryMix, m_WetMix1, m_WetMix2, m_WetMix3, m_Delay, m_Rate, m_Depth, m_FeedBack};
    for (int index = 0; index < 8; ++index)
        SetParameter(index, values[index]);
}

void AudioChorusFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // Pointers, so that the clamped value lands in the field itself. Depth and feedback share the
    // range of the four mixes.
    for (float* mix : {&m_DryMix, &m_WetMix1, &m_WetMix2, &m_WetMix3, &m_Depth, &m_FeedBack})
        *mix = Clamp(*mix, 0.0f, 1.0f);
    m_Delay = Clamp(m_Delay, 0.1f, 100.0f);
    m_Rate = Clamp(m_Rate, 0.0f, 20.0f);
}

AudioDistortionFilter::AudioDistortionFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioFilter(allocator, mode, kAudioDSPDistortion), m_DistortionLevel(0.5f)
{
}

template <class TransferFunction>
void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioDistortionFilter)

void AudioDistortionFilter::PushParameters() { SetParameter(0, m_DistortionLevel); }

void AudioDistortionFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_DistortionLevel = Clamp(m_DistortionLevel, 0.0f, 1.0f);
}

// ---- Reverb -----------------------------------------------------------------------------------

AudioReverbFilter::AudioReverbFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioFilter(allocator, mode, kAudioDSPSFXReverb), m_DryLevel(0.0f), m_Room(0.0f), m_RoomHF(0.0f),
      m_RoomRolloff(10.0f), m_DecayTime(1.0f), m_DecayHFRatio(0.5f), m_ReflectionsLevel(-10000.0f),
      m_ReflectionsDelay(0.0f), m_ReverbLevel(0.0f), m_ReverbDelay(0.04f), m_Diffusion(100.0f), m_Density(100.0f),
      m_HFReference(5000.0f), m_RoomLF(0.0f), m_LFReference(250.0f), m_ReverbPreset(kAudioReverbUserPreset)
{
}

template <class TransferFunction>
void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DryLevel, "m_DryLevel");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_RoomRolloff, "m_RoomRolloff");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
    transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioReverbFilter)

void AudioReverbFilter::ApplyPreset()
{
    // Guards the table lookup: an index outside the table, negative ones included, leaves the
    // fields as they are.
    if (m_ReverbPreset < 0 || m_ReverbPreset >= kAudioReverbPresetCount)
        return;
    // The dry level and the reflections delay are not taken from the preset, so they remain the
    // filter's own whichever preset is chosen.
    const AudioReverbProperties& preset = GetAudioReverbPreset(m_ReverbPreset);
    m_Room = float(preset.room);
    m_RoomHF = float(preset.roomHF);
    m_RoomLF = float(preset.roomLF);
    m_ReflectionsLevel = float(preset.reflections);
    m_ReverbLevel = float(preset.reverb);
    m_RoomRolloff = preset.roomRolloffFactor;
    m_DecayTime = preset.decayTime;
    m_DecayHFRatio = preset.decayHFRatio;
    m_ReverbDelay = preset.reverbDelay;
    m_Diffusion = preset.diffusion;
    m_Density = preset.density;
    m_HFReference = preset.hfReference;
    m_LFReference = preset.lfReference;
}

void AudioReverbFilter::PushParameters()
{
    // The preset is applied on each push, so with an index inside the table, changes made to the
    // fields it covers are overwritten here before they reach the DSP. Only an index outside the
    // table lets them through.
    ApplyPreset();
    // The position is the parameter number: the reflections delay is 7 and the LF reference 14.
    // The order has to follow the kit's numbering, not the order in Transfer.
    const float values[] = {m_DryLevel,       m_Room,        m_RoomHF,      m_RoomRolloff, m_DecayTime,
                            m_DecayHFRatio,   m_ReflectionsLevel, m_ReflectionsDelay, m_ReverbLevel, m_ReverbDelay,
                            m_Diffusion,      m_Density,     m_HFReference, m_RoomLF,      m_LFReference};
    for (int index = 0; index < 15; ++index)
        SetParameter(index, values[index]);
}

// The room roll-off's range is kept as the stored data has always had it:
// -10000..0, which takes the default 10 down to 0.
void AudioReverbFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_DryLevel = Clamp(m_DryLevel, -10000.0f, 0.0f);
    m_Room = Clamp(m_Room, -10000.0f, 0.0f);
    m_RoomHF = Clamp(m_RoomHF, -10000.0f, 0.0f);
    m_RoomRolloff = Clamp(m_RoomRolloff, -10000.0f, 0.0f);
    m_DecayTime = Clamp(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = Clamp(m_DecayHFRatio, 0.1f, 2.0f);
    // The reflections and reverb levels may go above 0, to 1000 and 2000; the dry and room levels
    // stop at 0.
    m_ReflectionsLevel = Clamp(m_ReflectionsLevel, -10000.0f, 1000.0f);
    m_ReverbLevel = Clamp(m_ReverbLevel, -10000.0f, 2000.0f);
    m_ReverbDelay = Clamp(m_ReverbDelay, 0.0f, 0.1f);
    m_Diffusion = Clamp(m_Diffusion, 0.0f, 100.0f);
    m_Density = Clamp(m_Density, 0.0f, 100.0f);
    m_HFReference = Clamp(m_HFReference, 20.0f, 20000.0f);
    m_RoomLF = Clamp(m_RoomLF, -10000.0f, 0.0f);
    m_LFReference = Clamp(m_LFReference, 20.0f, 10000.0f);
}
