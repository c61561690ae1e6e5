/*
 * Plays a source's clip and its one-shots on kit channels and keeps them in step with the
 * component's fields. Play and PlayOneShot create a channel, route it through SetupChannelGroups,
 * push the settings with ApplyParameters and then start it. Each setter stores its value and
 * forwards it to the live channels. Update or FixedUpdate, depending on the velocity mode, then
 * moves the channels through PlaceChannel, which also drops ended ones. Stop is the common way
 * out: it ends all channels, frees the one-shot records, releases both groups and leaves the
 * manager's lists.
 */
#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// Type-tree meta flags of the clip reference and of play-on-awake.
const TransferMetaFlags kClipMetaFlags = 2;
const TransferMetaFlags kPlayOnAwakeMetaFlags = 2048;
const float kFullCone = 360.0f;
// Play-on-awake waits for the first frame's delayed-call run.
const float kPlayOnAwakeDelay = -10.0f;
const int kPlayOnAwakeMode = 6;
// Floor for the divisor in the logarithmic roll-off, so a listener standing exactly on the source
// causes no division by zero.
const float kMinimumRolloffDistance = 0.000001f;

void LogSourceKitFailure(int result)
{
    LogAssertMessageString(AudioKitResultText(result), 0, "Runtime/Audio/AudioSource", 0, kLogModeError);
}

// A curve of one key is read directly; others are evaluated at the distance
// held inside their keys' range. Clamped evaluation: a curve whose wrap mode
// loops would answer its first key's value at its last key's time.
float EvaluateByDistance(const AnimationCurve& curve, float distance)
{
    if (curve.GetKeyCount() == 1)
        return curve.GetKey(0).value;
    // An empty curve counts as 0, so a custom roll-off without keys is silent.
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    return curve.EvaluateClamp(distance);
}

void SetSingleKey(AnimationCurve& curve, float value)
{
    // One key at time 0 with flat slopes makes the curve a constant, which EvaluateByDistance
    // reads without evaluating it.
    Keyframe key(0.0f, value);
    key.inSlope = key.outSlope = 0.0f;
    curve.SetKeys(&key, 1);
}

// An empty curve becomes the constant 1, and a single key is held in [0, 1], so 1.7 becomes 1.
// Curves of two or more keys are left as they are.
void ClampSingleKey(AnimationCurve& curve)
{
    if (curve.GetKeyCount() == 0)
        SetSingleKey(curve, 1.0f);
    else if (curve.GetKeyCount() == 1)
        SetSingleKey(curve, std::min(std::max(curve.GetKey(0).value, 0.0f), 1.0f));
}

// Falls back to the world origin when the component has no game object or the object has no
// transform.
Vector3f WorldPosition(const Component& component)
{
    const GameObject* gameObject = component.GetGameObject();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

// Undoes the tagging done in PlayOneShot: an odd address is a one-shot record and gets its low bit
// cleared, an even one gives null. This relies on records from new being aligned, which leaves
// that bit free.
AudioOneShot* OneShotFromUserData(void* userData)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(userData);
    return (address & 1u) != 0 ? reinterpret_cast<AudioOneShot*>(address & ~uintptr_t(1)) : nullptr;
}

} // namespace

// The paused flag starts true and is cleared only by Play. The last rotation and the cone
// direction must start as a matching pair, identity and forward, because PlaceChannel recomputes
// the direction only when the rotation differs from the stored one.
AudioSource::AudioSource(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioBehaviour(allocator, mode), m_PlayOnAwake(true), m_Volume(1.0f), m_Pitch(1.0f), m_Loop(false),
      m_Mute(false), m_Priority(128), m_DopplerLevel(1.0f), m_MinDistance(1.0f), m_MaxDistance(500.0f), m_Pan(0.0f),
      m_RolloffMode(kRolloffLogarithmic), m_BypassEffects(false), m_ConeInsideAngle(kFullCone),
      m_ConeOutsideAngle(kFullCone), m_ConeOutsideVolume(1.0f), m_IsPaused(true),
      m_VelocityUpdateMode(kVelocityUndecided), m_LastPosition(0.0f, 0.0f, 0.0f),
      m_LastRotation(Quaternionf::identity()), m_ConeOrientation(0.0f, 0.0f, 1.0f)
{
    SetSingleKey(m_PanLevelCustomCurve, 1.0f);
    SetSingleKey(m_SpreadCustomCurve, 0.0f);
}

AudioSource::~AudioSource()
{
    // Stop must run while the one-shot records still exist, since the kit holds their addresses,
    // and this source's, as channel user data. It already clears the group handles, so the
    // ReleaseGroups after it finds nothing left to release.
    Stop();
    ReleaseGroups();
    UnlinkFromAudioManager();
}

template <class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    // The names and the order of these calls are the stored layout, and several names differ from
    // their members, such as "Loop" or "Pan2D". Renaming or reordering them breaks existing data.
    // Each run of bools is followed by Align before wider fields. The cone values are not stored,
    // as SetConeSettings sets them anew.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_AudioClip, "m_audioClip", kClipMetaFlags);
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", kPlayOnAwakeMetaFlags);
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan, "Pan2D");
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioSource)

void AudioSource::InitializeClass()
{
    REGISTER_MESSAGE_VOID(AudioSource, kOnDidAddComponent, ApplyFilters);
}

AudioKit* AudioSource::Kit() const { return GetRunningAudioKit(); }

// ---- Playing -------------------------------------------------------------------------------

AudioClip* AudioSource::GetClip() const { return m_AudioClip; }

void AudioSource::SetClip(AudioClip* clip)
{
    // Compares instance IDs, with 0 standing for no clip. Setting the same clip again therefore
    // returns here and does not interrupt what is playing.
    if (m_AudioClip.GetInstanceID() == (clip != nullptr ? clip->GetInstanceID() : 0))
        return;
    // The old clip's channel has to end before the reference changes. This ends the one-shots as
    // well.
    Stop();
    m_AudioClip = clip;
}

void AudioSource::Play(uint64_t delay)
{
    AudioKit* kit = Kit();
    if (kit != nullptr)
    {
        // Paused one-shots go on even if the source has no clip of its own, so this comes before
        // the clip check.
        for (AudioOneShot* shot : m_OneShots)
            kit->ChannelSetPaused(shot->channel, false);
    }
    AudioClip* clip = m_AudioClip;
    if (clip == nullptr || !clip->ReloadIfNeeded() || kit == nullptr)
        return;

    if (m_Channel)
    {
        bool paused = false;
        if (kit->ChannelGetPaused(m_Channel, paused) == kAudioOK && paused)
        {
            // A resume: the channel goes on from where it stood.
            ApplyParameters();
            kit->ChannelSetPaused(m_Channel, false);
            m_IsPaused = false;
            GetAudioManager().AddPlayingSource(*this);
            return;
        }
        // The main channel is running or its handle no longer answers, so playback starts over.
        // Stop also ends the one-shots and releases both groups, which SetupChannelGroups below
        // creates again.
        Stop();
    }

    AudioChannel channel = clip->CreateChannel();
    if (!channel)
        return;
    // The cast to the interface matters: AudioSource has several bases, so the interface's address
    // can differ from the object's. RolloffCallback casts the void pointer back to this same type.
    kit->ChannelSetUserData(channel, static_cast<AudioSourceInterface*>(this));
    if (!SetupChannelGroups(channel))
    {
        // A channel that could not be routed is not yet in m_Channel, so nothing else would stop
        // it.
        kit->ChannelStop(channel);
        return;
    }
    m_Channel = channel;
    // Settings and 3D position go on before the channel is scheduled, so that it does not start
    // with the kit's defaults.
    ApplyParameters();
    UpdateChannel3D(m_Channel);
    kit->ChannelSetPosition(m_Channel, 0, kAudioTimePCMFrames);
    // The 64-bit delay is passed as a low and a high word: 4294967301 samples (2^32 + 5) go over
    // as 5 and 1.
    GetAudioManager().ScheduleSource(*this, uint32_t(delay), uint32_t(delay >> 32), 0);
    m_IsPaused = false;
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    AudioKit* kit = Kit();
    if (kit == nullptr)
        return;
    // The record is owned by m_OneShots once pushed there. Until then each failure path has to
    // delete it itself.
    AudioOneShot* shot = new AudioOneShot;
    shot->clip = &clip;
    shot->volumeScale = volumeScale;
    shot->source = this;
    shot->channel = clip.CreateChannel();
    if (shot->channel && !SetupChannelGroups(shot->channel))
    {
        kit->ChannelStop(shot->channel);
        shot->channel = AudioChannel();
    }
    if (!shot->channel)
    {
        delete shot;
        return;
    }
    // Sets the low bit of the record's address as the mark that OneShotFromUserData looks for.
    kit->ChannelSetUserData(shot->channel, reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(shot) | 1u));
    const AudioVector position = ToAudioVector(WorldPosition(*this));
    kit->ChannelSet3DAttributes(shot->channel, position, AudioVector());
    // The record must be in the list before ApplyParameters runs, because the setters reach
    // one-shots only through m_OneShots. Unpausing comes last, so the sound starts with its volume
    // and pitch in place.
    m_OneShots.push_back(shot);
    ApplyParameters();
    kit->ChannelSetPaused(shot->channel, false);
    GetAudioManager().AddPlayingSource(*this);
}

// Channels end before their groups are released. The handles are cleared even when no kit is
// running, so a source stopped after the kit has gone keeps no stale ones. Calling it on a silent
// source does no harm to its own state.
void AudioSource::Stop()
{
    AudioKit* kit = Kit();
    if (kit != nullptr && m_Channel)
        kit->ChannelStop(m_Channel);
    m_Channel = AudioChannel();
    FreeOneShots();
    ReleaseGroups();
    UnlinkFromAudioManager();
}

void AudioSource::FreeOneShots()
{
    AudioKit* kit = Kit();
    for (AudioOneShot* shot : m_OneShots)
    {
        // The channel stops before its record is deleted, since its user data points at the record
        // and the roll-off callback would read freed memory.
        if (kit != nullptr)
            kit->ChannelStop(shot->channel);
        delete shot;
    }
    m_OneShots.clear();
}

void AudioSource::ReleaseGroups()
{
    AudioKit* kit = Kit();
    for (AudioChannelGroup* group : {&m_WetGroup, &m_DryGroup})
    {
        // Clearing each handle after its release makes a second call do nothing and lets
        // SetupChannelGroups create the group anew.
        if (kit != nullptr && *group)
            kit->ReleaseChannelGroup(*group);
        *group = AudioChannelGroup();
    }
}

void AudioSource::Pause()
{
    // The flag is set even without a kit or a channel, and IsPlaying reads it to decide whether it
    // must ask the kit.
    m_IsPaused = true;
    AudioKit* kit = Kit();
    if (kit == nullptr)
        return;
    if (m_Channel)
        kit->ChannelSetPaused(m_Channel, true);
    for (AudioOneShot* shot : m_OneShots)
        kit->ChannelSetPaused(shot->channel, true);
}

bool AudioSource::IsPlaying() const
{
    AudioKit* kit = Kit();
    bool paused = false;
    // A main channel whose handle the kit rejects counts as not playing. One-shots are not
    // considered at all.
    if (kit == nullptr || !m_Channel || kit->ChannelGetPaused(m_Channel, paused) != kAudioOK)
        return false;
    // After Play and before any Pause a valid handle is enough, so a clip still waiting out its
    // delay already counts as playing.
    if (!m_IsPaused)
        return true;
    bool playing = false;
    return kit->ChannelIsPlaying(m_Channel, playing) == kAudioOK && playing && !paused;
}

float AudioSource::GetTime() const
{
    AudioKit* kit = Kit();
    unsigned milliseconds = 0;
    if (kit == nullptr || !m_Channel || kit->ChannelGetPosition(m_Channel, milliseconds, kAudioTimeMilliseconds) != kAudioOK)
        return 0.0f;
    // The kit counts whole milliseconds, so 1500 becomes 1.5 seconds.
    return float(milliseconds) / 1000.0f;
}

// ---- Settings ------------------------------------------------------------------------------

void AudioSource::ApplyToOneShots(void (AudioSource::*apply)(AudioOneShot&))
{
    // Calls the given member function on each record. None of the functions passed here may add or
    // remove one-shots, as that would invalidate this loop.
    for (AudioOneShot* shot : m_OneShots)
        (this->*apply)(*shot);
}

void AudioSource::SetVolume(float volume)
{
    m_Volume = std::min(std::max(volume, 0.0f), 1.0f);
    if (AudioKit* kit = Kit(); kit != nullptr && m_Channel)
        kit->ChannelSetVolume(m_Channel, m_Volume);
    ApplyToOneShots(&AudioSource::ApplyVolumeTo);
}

void AudioSource::ApplyVolumeTo(AudioOneShot& shot) { Kit()->ChannelSetVolume(shot.channel, m_Volume * shot.volumeScale); }

float AudioSource::FrequencyFor(const AudioClip* clip) const
{
    // Pitch is a factor on the clip's own rate: 1.5 on a 44100 Hz clip gives 66150. Without a clip
    // the result is 0.
    return clip != nullptr ? m_Pitch * float(clip->GetFrequency()) : 0.0f;
}

void AudioSource::SetPitch(float pitch)
{
    AudioClip* clip = m_AudioClip;
    // Must be stored before FrequencyFor is called, which reads m_Pitch. The value is kept as
    // given, except for a user stream without a live channel, which is held in [0, 3].
    m_Pitch = pitch;
    if (AudioKit* kit = Kit(); kit != nullptr && m_Channel)
        kit->ChannelSetFrequency(m_Channel, FrequencyFor(clip));
    else if (clip != nullptr && clip->IsUserStream())
        m_Pitch = std::min(std::max(pitch, 0.0f), 3.0f);
    ApplyToOneShots(&AudioSource::ApplyPitchTo);
}

void AudioSource::ApplyPitchTo(AudioOneShot& shot)
{
    AudioClip* clip = shot.clip;
    // A one-shot whose clip has gone keeps its last frequency, as FrequencyFor would answer 0 for
    // it.
    if (clip != nullptr)
        Kit()->ChannelSetFrequency(shot.channel, FrequencyFor(clip));
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (AudioKit* kit = Kit(); kit != nullptr && m_Channel)
        kit->ChannelSetMode(m_Channel, loop ? kAudioLoopNormal : kAudioLoopOff);
    ApplyToOneShots(&AudioSource::ApplyLoopTo);
}

// One-shots never loop, whatever m_Loop says. They have to end by themselves for UpdateChannels to
// free them.
void AudioSource::ApplyLoopTo(AudioOneShot& shot) { Kit()->ChannelSetMode(shot.channel, kAudioLoopOff); }

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    if (AudioKit* kit = Kit(); kit != nullptr && m_Channel)
        kit->ChannelSetMute(m_Channel, mute);
    ApplyToOneShots(&AudioSource::ApplyMuteTo);
}

void AudioSource::ApplyMuteTo(AudioOneShot& shot) { Kit()->ChannelSetMute(shot.channel, m_Mute); }

void AudioSource::SetPriority(int priority)
{
    if (AudioKit* kit = Kit(); kit != nullptr && m_Channel)
    {
        kit->ChannelSetPriority(m_Channel, priority);
        // Reads the value back, so the field holds what the kit accepted. Without a channel the
        // range is applied here instead, and 300 becomes 255. The Doppler and pan setters work the
        // same way.
        kit->ChannelGetPriority(m_Channel, m_Priority);
    }
    else
        m_Priority = std::min(std::max(priority, 0), 255);
    ApplyToOneShots(&AudioSource::ApplyPriorityTo);
}

// Uses the field and not the setter's argument, so one-shots get the value already limited by the
// kit or by the clamp.
void AudioSource::ApplyPriorityTo(AudioOneShot& shot) { Kit()->ChannelSetPriority(shot.channel, m_Priority); }

void AudioSource::SetDopplerLevel(float level)
{
    if (AudioKit* kit = Kit(); kit != nullptr && m_Channel)
    {
        kit->ChannelSet3DDopplerLevel(m_Channel, level);
        kit->ChannelGet3DDopplerLevel(m_Channel, m_DopplerLevel);
    }
    else
        m_DopplerLevel = std::min(std::max(level, 0.0f), 5.0f);
    ApplyToOneShots(&AudioSource::ApplyDopplerTo);
}

void AudioSource::ApplyDopplerTo(AudioOneShot& shot) { Kit()->ChannelSet3DDopplerLevel(shot.channel, m_DopplerLevel); }

void AudioSource::ApplyDistancesToMain()
{
    AudioKit* kit = Kit();
    if (kit == nullptr || !m_Channel)
        return;
    kit->ChannelSet3DMinMaxDistance(m_Channel, m_MinDistance, m_MaxDistance);
    // Both distances are read back, so setting one can also change the stored value of the other
    // if the kit adjusts the pair.
    kit->ChannelGet3DMinMaxDistance(m_Channel, m_MinDistance, m_MaxDistance);
}

void AudioSource::SetMinDistance(float distance)
{
    m_MinDistance = std::max(distance, 0.0f);
    ApplyDistancesToMain();
    ApplyToOneShots(&AudioSource::ApplyDistancesTo);
}

void AudioSource::SetMaxDistance(float distance)
{
    // The maximum is never stored below the current minimum: with a minimum of 10, a request for 5
    // gives 10. ApplyParameters therefore sets the minimum first.
    m_MaxDistance = std::max(distance, m_MinDistance);
    ApplyDistancesToMain();
    ApplyToOneShots(&AudioSource::ApplyDistancesTo);
}

void AudioSource::ApplyDistancesTo(AudioOneShot& shot)
{
    Kit()->ChannelSet3DMinMaxDistance(shot.channel, m_MinDistance, m_MaxDistance);
}

void AudioSource::SetPan(float pan)
{
    if (AudioKit* kit = Kit(); kit != nullptr && m_Channel)
    {
        kit->ChannelSetPan(m_Channel, pan);
        kit->ChannelGetPan(m_Channel, m_Pan);
    }
    else
        m_Pan = std::min(std::max(pan, -1.0f), 1.0f);
    ApplyToOneShots(&AudioSource::ApplyPanTo);
}

void AudioSource::ApplyPanTo(AudioOneShot& shot) { Kit()->ChannelSetPan(shot.channel, m_Pan); }

void AudioSource::SetBypassEffects(bool bypass)
{
    m_BypassEffects = bypass;
    if (Kit() == nullptr)
        return;
    // Re-routing moves the channels between the groups without a restart.
    if (m_Channel && !SetupChannelGroups(m_Channel))
        m_Channel = AudioChannel();
    // The index advances only past a one-shot that was re-routed. Erasing a failed one moves the
    // next into its place, so that index must be looked at again.
    for (size_t i = 0; i < m_OneShots.size();)
    {
        if (SetupChannelGroups(m_OneShots[i]->channel))
        {
            ++i;
            continue;
        }
        Kit()->ChannelStop(m_OneShots[i]->channel);
        delete m_OneShots[i];
        m_OneShots.erase(m_OneShots.begin() + long(i));
    }
}

void AudioSource::SetConeSettings()
{
    // The cone is reset on each call to the full 360 degrees at volume 1, so the sound is equally
    // loud in all directions, whichever way the object faces.
    m_ConeInsideAngle = m_ConeOutsideAngle = kFullCone;
    m_ConeOutsideVolume = 1.0f;
    if (AudioKit* kit = Kit(); kit != nullptr && m_Channel)
    {
        kit->ChannelSet3DConeSettings(m_Channel, m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume);
        kit->ChannelGet3DConeSettings(m_Channel, m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume);
    }
    ApplyToOneShots(&AudioSource::ApplyConeTo);
}

void AudioSource::ApplyConeTo(AudioOneShot& shot)
{
    Kit()->ChannelSet3DConeSettings(shot.channel, m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume);
}

// Feeds each stored field back through its own setter, which limits it again and passes it to the
// main channel and the one-shots. With no channels it only normalises the fields, so AwakeFromLoad
// can call it before anything plays.
void AudioSource::ApplyParameters()
{
    SetConeSettings();
    SetPriority(m_Priority);
    SetDopplerLevel(m_DopplerLevel);
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    SetPan(m_Pan);
    SetPitch(m_Pitch);
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
    SetBypassEffects(m_BypassEffects);
    AudioClip* clip = m_AudioClip;
    // The 3D or 2D mode comes from the source's own clip and is set on the main channel only.
    // One-shots play other clips and are left alone.
    if (AudioKit* kit = Kit(); kit != nullptr && clip != nullptr && m_Channel)
        kit->ChannelSetMode(m_Channel, clip->m_3D ? kAudio3D : kAudio2D);
}

// ---- Routing -------------------------------------------------------------------------------

bool AudioSource::SetupChannelGroups(AudioChannel channel)
{
    // Creates the two groups on first use and then moves the channel into the one chosen by
    // m_BypassEffects. A failed creation or parenting is logged without ending the call. The
    // result reports whether the final move worked, and callers drop the channel if it did not.
    AudioKit* kit = Kit();
    if (kit == nullptr)
        return false;
    if (!m_DryGroup)
    {
        int result = kit->CreateChannelGroup("Dry Group", m_DryGroup);
        if (result != kAudioOK)
            LogSourceKitFailure(result);
    }
    if (!m_WetGroup)
    {
        int result = kit->CreateChannelGroup("Wet Group", m_WetGroup);
        if (result != kAudioOK)
            LogSourceKitFailure(result);
        // The filters' DSPs sit on the wet group, so a newly created group has none until they are
        // attached here.
        ApplyFilters();
    }
    // An empty channel asks only for the groups to exist.
    if (!channel)
        return true;
    AudioChannelGroup master;
    kit->GetMasterChannelGroup(master);
    for (AudioChannelGroup group : {m_DryGroup, m_WetGroup})
    {
        int result = kit->ChannelGroupAddGroup(master, group);
        if (result != kAudioOK)
            LogSourceKitFailure(result);
    }
    return kit->ChannelSetChannelGroup(channel, m_BypassEffects ? m_DryGroup : m_WetGroup) == kAudioOK;
}

void AudioSource::ApplyFilters()
{
    AudioKit* kit = Kit();
    // Without a wet group there is nothing to attach to. SetupChannelGroups calls this again once
    // it has created one.
    if (kit != nullptr && m_WetGroup && GetGameObject() != nullptr)
        AttachAudioFilters(*GetGameObject(), *kit, m_WetGroup, true);
}

// ---- 3D ------------------------------------------------------------------------------------

int AudioSource::VelocityMode()
{
    // Asked of the manager only while undecided, then kept. Without a game object the mode stays
    // undecided, and neither Update nor FixedUpdate moves the channels.
    if (m_VelocityUpdateMode == kVelocityUndecided && GetGameObject() != nullptr)
        m_VelocityUpdateMode = AudioManager::GetVelocityUpdateMode(*GetGameObject());
    return m_VelocityUpdateMode;
}

void AudioSource::Update()
{
    // Update and FixedUpdate test for different modes, so a source is moved in one of them and not
    // in both.
    if (VelocityMode() == kVelocityDynamic)
        UpdateChannels();
}

void AudioSource::FixedUpdate()
{
    if (VelocityMode() == kVelocityFixed)
        UpdateChannels();
}

void AudioSource::UpdateChannels()
{
    AudioManager* manager = GetRunningAudioManager();
    if (manager == nullptr)
        return;
    AudioKit* kit = manager->GetKit();
    for (size_t i = 0; i < m_OneShots.size();)
    {
        bool playing = false;
        AudioOneShot* shot = m_OneShots[i];
        // A one-shot stays only while it plays and could be placed; otherwise it is stopped and
        // freed. Passing 0 as fields rules out the "left paused" outcome, so a paused one-shot is
        // not mistaken for an ended one.
        if (kit->ChannelIsPlaying(shot->channel, playing) == kAudioOK && playing &&
            PlaceChannel(*manager, shot->channel, 0) == kChannelPlaced)
        {
            ++i;
            continue;
        }
        kit->ChannelStop(shot->channel);
        delete shot;
        m_OneShots.erase(m_OneShots.begin() + long(i));
    }
    // The kit's paused query rides on the main channel's placement: a
    // paused channel is left where it is, an ended one is forgotten (the
    // source stays listed until stopped).
    if (m_Channel && PlaceChannel(*manager, m_Channel, kAudioPlaceUnlessPaused) == kChannelEnded)
        m_Channel = AudioChannel();
}

bool AudioSource::UpdateChannel3D(AudioChannel channel)
{
    AudioManager* manager = GetRunningAudioManager();
    bool playing = false;
    // Only an invalid handle ends the call here. A channel that is valid but not yet playing is
    // still placed, which Play needs before it schedules the start.
    if (manager == nullptr || !channel || manager->GetKit()->ChannelIsPlaying(channel, playing) == kAudioErrInvalidHandle)
        return false;
    return PlaceChannel(*manager, channel, 0) == kChannelPlaced;
}

AudioSource::PlacementOutcome AudioSource::PlaceChannel(AudioManager& manager, AudioChannel channel, uint32_t fields)
{
    AudioKit& kit = *manager.GetKit();
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
    {
        bool paused = false;
        // With no game object there is no position to send, so the paused query serves only to
        // find out whether the handle is still valid.
        return kit.ChannelGetPaused(channel, paused) == kAudioErrInvalidHandle ? kChannelEnded : kNothingPlaced;
    }

    const PlacementLinks& links = LinksOn(*gameObject);
    Vector3f position(0.0f, 0.0f, 0.0f);
    Quaternionf rotation = Quaternionf::identity();
    if (links.transform != nullptr)
        links.transform->GetPositionAndRotation(position, rotation);
    Vector3f velocity(0.0f, 0.0f, 0.0f);
    // A rigid body supplies its own velocity. Otherwise it is the distance moved since the last
    // placement times the inverse frame time: 0.5 units at 50 steps per second give 25 units per
    // second.
    if (links.body != nullptr)
        velocity = links.body->GetVelocity();
    else if (const TimeManager* time = GetTimeManagerPtr())
        velocity = (position - m_LastPosition) * time->GetInvDeltaTime();

    // One kit call places the channel whole. The cone's direction is
    // turned again only when the object turned.
    if (!(rotation == m_LastRotation))
    {
        m_LastRotation = rotation;
        m_ConeOrientation = RotateVectorByQuat(rotation, Vector3f(0.0f, 0.0f, 1.0f));
    }
    AudioChannelPlacement placement;
    placement.fields = fields | kAudioPlaceConeOrientation;
    placement.coneOrientation = ToAudioVector(m_ConeOrientation);
    placement.position = ToAudioVector(position);
    placement.velocity = ToAudioVector(velocity);
    AudioLowPassFilter* lowPass = nullptr;
    float cutoff = 0.0f;
    // The distance curves need a listener to measure from. Without one their field bits stay unset
    // and only position, velocity and cone direction are sent.
    if (const AudioListenerInterface* listener = manager.GetAudioListener())
    {
        const float distance = Magnitude(position - listener->m_LastPosition);
        placement.fields |= kAudioPlacePanLevel;
        placement.panLevel = EvaluateByDistance(m_PanLevelCustomCurve, distance);
        if (m_AudioClip.GetInstanceID() != 0)
        {
            placement.fields |= kAudioPlaceSpread;
            // The curve holds the spread as a fraction of a full circle, so 0.25 becomes 90
            // degrees.
            placement.spread = EvaluateByDistance(m_SpreadCustomCurve, distance) * 360.0f;
        }
        lowPass = links.lowPass;
        // Only a curve of two or more keys varies with distance. With fewer, the filter's cutoff
        // is not driven from here.
        if (lowPass != nullptr && lowPass->m_LowpassLevelCustomCurve.GetKeyCount() > 1)
        {
            // Maps the curve from 0 to 1 onto 22000 down to 10 Hz: 0 leaves the filter wide open,
            // 0.5 gives 11005 and 1 gives 10.
            cutoff = 22000.0f - 21990.0f * EvaluateByDistance(lowPass->m_LowpassLevelCustomCurve, distance);
            if (!lowPass->AddDistanceCutoff(cutoff, placement))
                lowPass = nullptr;
        }
        else
            lowPass = nullptr;
    }

    bool paused = false;
    if (kit.ChannelSet3DPlacement(channel, placement, paused) == kAudioErrInvalidHandle)
        return kChannelEnded;
    // Returns before the filter's cutoff and the last position are stored, since the kit did not
    // move this channel.
    if (paused && (fields & kAudioPlaceUnlessPaused))
        return kChannelLeftPaused;
    if (lowPass != nullptr)
        lowPass->m_CutoffFrequency = cutoff;
    // Start point for the next velocity, so it changes only after a placement that took effect.
    m_LastPosition = position;
    return kChannelPlaced;
}

const AudioSource::PlacementLinks& AudioSource::LinksOn(const GameObject& gameObject)
{
    // Both keys are needed: a version number has meaning only for the object whose component list
    // it counts.
    if (m_Links.owner == &gameObject && m_Links.version == gameObject.GetComponentListVersion())
        return m_Links;
    m_Links.owner = &gameObject;
    m_Links.version = gameObject.GetComponentListVersion();
    m_Links.transform = gameObject.QueryComponent<Transform>();
    m_Links.body = gameObject.QueryComponent<Rigidbody>();
    m_Links.lowPass = static_cast<AudioLowPassFilter*>(gameObject.QueryComponent(ClassID(AudioLowPassFilter)));
    return m_Links;
}

float AudioSource::RolloffCallback(AudioKit&, AudioChannel, void* userData, float distance)
{
    if (userData == nullptr)
        return 0.0f;
    // The tag must be tested before the cast below, because a one-shot's user data is not a
    // source.
    if (AudioOneShot* shot = OneShotFromUserData(userData))
        return shot->source != nullptr ? shot->source->GetRolloffGain(distance) : 0.0f;
    return static_cast<AudioSourceInterface*>(userData)->GetRolloffGain(distance);
}

// The Part's values, unclamped: the kit clamps the gain it applies to [0, 1].
float AudioSource::GetRolloffGain(float distance)
{
    const float minDistance = m_MinDistance, maxDistance = m_MaxDistance;
    switch (m_RolloffMode)
    {
    case kRolloffLogarithmic:
    {
        AudioManager* manager = GetAudioManagerPtr();
        const float scale = manager != nullptr ? manager->m_RolloffScale : 1.0f;
        // The scale stretches only the part beyond the minimum distance. With minimum 1 and scale
        // 2, a distance of 5 counts as 1 + 2 * 4 = 9, and the gain is 1/9.
        if (distance > minDistance && scale != 1.0f)
            distance = minDistance + scale * (distance - minDistance);
        return minDistance / std::max(distance, kMinimumRolloffDistance);
    }
    case kRolloffLinear:
        // Equal or reversed distances leave no range to fade over, so the gain stays full and a
        // division by zero is avoided.
        if (maxDistance - minDistance <= 0.0f)
            return 1.0f;
        // With distances 10 and 110, a listener at 60 gets 0.5. Nearer than the minimum the value
        // exceeds 1, and past the maximum it is negative.
        return (maxDistance - distance) / (maxDistance - minDistance);
    case kRolloffCustom: return EvaluateByDistance(m_RolloffCustomCurve, distance);
    default: return 1.0f;
    }
}

// ---- Object and Behaviour ------------------------------------------------------------------

void AudioSource::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    ApplyParameters();
    // Starts the velocity measurement at the object's real position. Otherwise the first placement
    // could take the way from the origin as movement and give a false Doppler shift.
    if (IsActive() && (mode & (kAwakeFromMainThreadLoad | kAwakeFromCopy | kAwakeFromActivation)) != 0)
        m_LastPosition = WorldPosition(*this);
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = std::min(std::max(m_Volume, 0.0f), 1.0f);
    m_Priority = std::min(std::max(m_Priority, 0), 255);
    m_Pitch = std::min(std::max(m_Pitch, -3.0f), 3.0f);
    m_DopplerLevel = std::min(std::max(m_DopplerLevel, 0.0f), 5.0f);
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    // Depends on the minimum having been corrected just above: a stored pair of 600 and 500
    // becomes 600 and 600.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance);
    ClampSingleKey(m_PanLevelCustomCurve);
    ClampSingleKey(m_SpreadCustomCurve);
}

void AudioSource::Reset()
{
    // Restores the constructor's values for the settings. The clip reference is not touched here,
    // and nothing is pushed to live channels; that takes a call to ApplyParameters.
    Super::Reset();
    m_Volume = m_Pitch = 1.0f;
    m_Loop = m_Mute = m_BypassEffects = false;
    m_PlayOnAwake = true;
    m_Priority = 128;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Pan = 0.0f;
    m_RolloffMode = kRolloffLogarithmic;
    m_ConeInsideAngle = m_ConeOutsideAngle = kFullCone;
    m_ConeOutsideVolume = 1.0f;
    m_RolloffCustomCurve.SetKeys(nullptr, 0);
    SetSingleKey(m_PanLevelCustomCurve, 1.0f);
    SetSingleKey(m_SpreadCustomCurve, 0.0f);
}

void AudioSource::Deactivate(DeactivateOperation operation)
{
    // A level load returns before both calls below, so the channels are not stopped here.
    if (operation == kLevelLoadDeactivate)
        return;
    Super::Deactivate(operation);
    Stop();
}

void AudioSource::AddToManager()
{
    // Without the delayed-call manager (a tool loading data) nothing plays.
    Object* delayedCalls = GetManagerPtrFromContext(ManagerContext::kDelayedCallManager);
    // Play is queued and not called directly. The object travels as a PPtr, and PlayOnAwakeCall
    // checks the conditions again when its turn comes.
    if (m_PlayOnAwake && IsWorldPlaying() && delayedCalls != nullptr)
        static_cast<DelayedCallManager*>(delayedCalls)->CallDelayed(&AudioSource::PlayOnAwakeCall, PPtr<Object>(this),
                                                                    kPlayOnAwakeDelay, nullptr, 0.0f, nullptr,
                                                                    kPlayOnAwakeMode);
}

void AudioSource::PlayOnAwakeCall(Object* object, void*)
{
    AudioSource& source = *static_cast<AudioSource*>(object);
    // Things may have changed since the call was queued: the object may be inactive, the option
    // switched off, or a script may have called Play already, which must not be restarted.
    if (IsWorldPlaying() && !source.IsPlaying() && source.IsActive() && source.m_PlayOnAwake)
        source.Play(0);
}

void AudioSource::RemoveFromManager() { Stop(); }

void AudioSource::TearDownKitObjects()
{
    // Channels and groups go first, so no sound is running through the filters' DSPs when they are
    // released.
    Stop();
    if (GetGameObject() != nullptr)
        ReleaseAudioFilterDSPs(*GetGameObject());
    ReleaseGroups();
}
