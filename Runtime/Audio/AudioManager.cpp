/*
 * Owns the audio kit and drives it: sets it up and tears it down, updates sources, listeners and
 * reverb zones, and makes sounds and channels for clips. AwakeFromLoad starts the system, or
 * reloads it when the stored speaker mode has changed. A source's m_Node sits in the playing or
 * the paused list and its m_ScheduledNode in the scheduled list, from which Update moves it to the
 * playing one. Objects that hold kit resources have to give them up before the kit closes, and
 * CloseAudioSystem keeps that order. Sound and channel calls return an empty handle on failure and
 * record the error.
 */
#include "Runtime/Audio/AudioManager.h"

#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioDownload.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// The one place the manager's kit and player-settings hooks live.
AudioManager::KitFactory& KitFactorySlot()
{
    // Built on first use, so SetKitFactory also works when called from another unit's static
    // initialisation.
    static AudioManager::KitFactory s_Factory;
    return s_Factory;
}
bool (*s_OverrideIPodMusicReader)() = nullptr;

const int kMaxChannels = 100;
const unsigned kStreamBufferBytes = 64000;
const int kDSPBufferCount = 4;
// Master volume's type-tree meta flag.
const TransferMetaFlags kVolumeMetaFlags = 2048;

void LogKitFailure(const std::string& message, bool warningOnly)
{
    // Reported against the manager's own unit, as every kit failure is.
    LogAssertMessageString(message, 0, "Runtime/Audio/AudioManager", 0, warningOnly ? kLogScriptingWarning : kLogModeError);
}

// Clearing a vector keeps its capacity, so a caller that passes the same one each frame soon stops
// allocating.
template <class T> const std::vector<T*>& SnapshotInto(List<T>& list, std::vector<T*>& items)
{
    items.clear();
    for (ListNode<T>& node : list)
        items.push_back(node.GetData());
    return items;
}

// Copies the pointers, so a call made during the walk may unlink or move nodes without disturbing
// it. The objects themselves have to live until the walk ends.
template <class T> std::vector<T*> Snapshot(List<T>& list)
{
    std::vector<T*> items;
    return SnapshotInto(list, items);
}

} // namespace

AudioManager::AudioManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode), m_Volume(1.0f), m_SpeedOfSound(347.0f), m_DopplerFactor(1.0f),
      m_DefaultSpeakerMode(kAudioSpeakerStereo), m_RolloffScale(1.0f), m_DSPBufferSize(0), m_AppliedVolume(1.0f),
      m_IsPaused(false), m_ActiveSpeakerMode(kAudioSpeakerStereo), m_DriverCaps(0),
      m_DriverSpeakerMode(kAudioSpeakerStereo), m_LastError(kAudioOK)
{
}

AudioManager::~AudioManager()
{
    // The close comes first because it finds what to tear down through the lists. The kit object
    // goes next, and the nodes are unlinked last, so that no source, listener or zone stays linked
    // to a list that is about to be destroyed.
    CloseAudioSystem();
    m_System.reset();
    for (AudioSourceInterface* source : Snapshot(m_Sources))
        source->UnlinkFromAudioManager();
    for (AudioSourceInterface* source : Snapshot(m_PausedSources))
        source->UnlinkFromAudioManager();
    for (AudioSourceInterface* source : Snapshot(m_ScheduledSources))
        source->UnlinkFromAudioManager();
    for (AudioListenerInterface* listener : Snapshot(m_Listeners))
        listener->m_Node.RemoveFromList();
    for (AudioReverbZoneInterface* zone : Snapshot(m_ReverbZones))
        zone->m_Node.RemoveFromList();
}

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume", kVolumeMetaFlags);
    transfer.Transfer(m_SpeedOfSound, "m_SpeedOfSound");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioManager)

void AudioManager::SetKitFactory(KitFactory factory) { KitFactorySlot() = std::move(factory); }

void AudioManager::SetOverrideIPodMusicReader(bool (*reader)()) { s_OverrideIPodMusicReader = reader; }

// Returns true for success only. With warningOnly the failure is logged at a lower level, but it
// is still recorded and still returns false; the caller decides whether to go on. The result text
// is joined directly to the message, hence the trailing spaces in the messages passed in.
bool AudioManager::CheckKit(int result, const char* message, bool warningOnly)
{
    if (result == kAudioOK)
        return true;
    RecordKitError(result);
    LogKitFailure(std::string(message) + m_LastErrorString, warningOnly);
    return false;
}

// ---- Set-up ------------------------------------------------------------------------------

bool AudioManager::InitializeAudioSystem()
{
    // On a reload the kit object is still there, since CloseAudioSystem closes it without
    // destroying it, and the same object is set up again.
    if (m_System == nullptr)
    {
        KitFactory& factory = KitFactorySlot();
        // An installed factory decides alone: if it returns null, the standard kit is not tried in
        // its place and the start-up fails.
        m_System = factory ? factory() : std::unique_ptr<AudioKit>(CreateAudioKit());
        if (m_System == nullptr)
            return CheckKit(kAudioErrInitialization, "FMOD failed to initialize ... ");
    }
    m_System->SetDebugLevel(0);
    if (!SetupOutputDevice())
        return false;
    if (!CheckKit(m_System->SetStreamBufferSize(kStreamBufferBytes, kAudioTimeRawBytes), "FMOD failed to initialize ... "))
        return false;
    if (!CheckKit(m_System->SetSystemCallback(&AudioManager::SystemCallback, this), "FMOD failed to setup system callbacks ... "))
        return false;
    if (!CheckKit(m_System->Set3DRolloffCallback(&AudioManager::RolloffCallback), "FMOD failed to setup channel callbacks ... "))
        return false;
    if (!CheckKit(m_System->GetMasterChannelGroup(m_MasterGroup), "FMOD failed to setup channel groups ... "))
        return false;
    if (!CheckKit(m_System->CreateChannelGroup(nullptr, m_ExtraGroup), "FMOD failed to setup channel groups ... "))
        return false;
    m_System->ChannelGroupSetVolume(m_ExtraGroup, 1.0f);
    // Stores the mode that was asked for, not the possibly lower one SetupOutputDevice settled on.
    // AwakeFromLoad compares this with the stored setting, so keeping the lowered mode would
    // reload the whole system on each awake with a driver that can't reach the setting.
    m_ActiveSpeakerMode = m_DefaultSpeakerMode;
    return true;
}

bool AudioManager::SetupOutputDevice()
{
    int drivers = 0;
    m_System->GetNumDrivers(drivers);
    // Without a device the silent output is chosen and the set-up goes on to Init, so the rest of
    // the audio code runs as usual.
    if (drivers == 0)
    {
        LogString("No audio output device: sound runs silent.");
        if (!CheckKit(m_System->SetOutputNoSound(), "FMOD failed to initialize nosound device... "))
            return false;
    }
    int driver = 0;
    int result = m_System->GetDriver(driver);
    // Asked only when GetDriver succeeded, so the one check below covers both calls.
    if (result == kAudioOK)
        result = m_System->GetDriverCaps(driver, m_DriverCaps, m_DriverSpeakerMode);
    if (!CheckKit(result, "FMOD failed to get driver capabilities ... "))
        return false;

    m_ActiveSpeakerMode = m_DefaultSpeakerMode;
    // The modes are compared by their enum order: a request above the driver's own mode drops to
    // the driver's, and one at or below it stands. Matrix stereo is never lowered.
    if (m_DriverSpeakerMode < m_ActiveSpeakerMode && m_ActiveSpeakerMode != kAudioSpeakerMatrixStereo)
        m_ActiveSpeakerMode = m_DriverSpeakerMode;
    // Passed as a warning and the result ignored: a refused speaker mode doesn't stop the set-up.
    CheckKit(m_System->SetSpeakerMode(m_ActiveSpeakerMode), "FMOD failed to set speaker mode ... ", true);

    const bool overrideMusic = s_OverrideIPodMusicReader != nullptr && s_OverrideIPodMusicReader();
    AudioDriverRecord record;
    record.sessionCategory = overrideMusic ? 2 : 1;
    record.speakerOutput = 0;
    record.mixWithOthers = overrideMusic ? 0 : 1;

    // A size of 0 skips the call, which leaves the kit's own buffer size in place. Init comes
    // last, so that it starts with the output, speaker mode and buffers chosen above.
    if (m_DSPBufferSize != 0 &&
        !CheckKit(m_System->SetDSPBufferSize(unsigned(m_DSPBufferSize), kDSPBufferCount), "FMOD failed to set DSP Buffer size ... "))
        return false;
    return CheckKit(m_System->Init(kMaxChannels, 0, record), "FMOD failed to initialize ... ");
}

float AudioManager::RolloffCallback(AudioKit& kit, AudioChannel channel, void* userData, float distance)
{
    return AudioSource::RolloffCallback(kit, channel, userData, distance);
}

int AudioManager::SystemCallback(AudioKit& kit, AudioSystemCallbackType type, void*)
{
    // Other callback types are answered with OK and otherwise ignored.
    if (type != kAudioSystemDeviceListChanged)
        return kAudioOK;
    int drivers = 0;
    int result = kit.GetNumDrivers(drivers);
    // With no device left there is nothing to switch to; the result is then OK, so that case is
    // not reported as an error.
    if (result != kAudioOK || drivers == 0)
        return result;
    // Driver 0 is taken whichever device was in use before. A failure is logged directly and not
    // through CheckKit, because this function is static, so the manager's last error stays as it
    // was.
    result = kit.SetDriver(0);
    if (result != kAudioOK)
        LogAssertMessageString(std::string("FMOD failed to initialize default device...(") + AudioKitResultText(result) + ")",
                               0, "Runtime/Audio/AudioManager.Callbacks", 0, kLogModeError);
    return result;
}

void AudioManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (m_System == nullptr)
    {
        InitializeAudioSystem();
        m_IsPaused = false;
        if (m_System == nullptr)
            return;
    }
    // After a successful start the two modes are equal, so this is reached when a later load
    // brings in another speaker mode.
    if (m_ActiveSpeakerMode != m_DefaultSpeakerMode)
    {
        ReloadAudioSystem();
        if (m_System == nullptr)
            return;
    }
    // Set after any reload, because a reload releases the old master group and fetches the handle
    // again.
    m_AppliedVolume = m_Volume;
    m_System->ChannelGroupSetVolume(m_MasterGroup, m_AppliedVolume);
    m_System->Set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale);
}

void AudioManager::ForEachLiveClip(void (AudioClip::*operation)())
{
    // Clips reach their sounds through the manager in the context; another
    // manager's kit holds none of them.
    if (GetAudioManagerPtr() != this)
        return;
    std::vector<Object*> clips;
    Object::FindObjectsOfType(ClassID(AudioClip), &clips);
    for (Object* clip : clips)
        (static_cast<AudioClip*>(clip)->*operation)();
}

void AudioManager::CloseAudioSystem()
{
    if (m_System == nullptr)
        return;
    // Sources go first, while the groups and the clips' sounds still exist. The snapshots let a
    // source unlink itself during its teardown.
    for (List<AudioSourceInterface>* list : {&m_Sources, &m_PausedSources})
        for (AudioSourceInterface* source : Snapshot(*list))
            source->TearDownKitObjects();
    // A source can be scheduled while its m_Node is also in the playing or paused list, which the
    // loop above walks. This one takes the sources that are on the scheduled list alone.
    for (ListNode<AudioSourceInterface>& node : m_ScheduledSources)
        if (!node->m_Node.IsInList())
            node->TearDownKitObjects();
    for (AudioListenerInterface* listener : Snapshot(m_Listeners))
        listener->ReleaseFilterDSPs();
    for (AudioReverbZoneInterface* zone : Snapshot(m_ReverbZones))
        zone->ReleaseReverb();
    if (m_ExtraGroup)
        m_System->ReleaseChannelGroup(m_ExtraGroup);
    // Cleared along with the release, so that closing a second time doesn't release the group
    // again.
    m_ExtraGroup = AudioChannelGroup();
    if (m_MasterGroup)
        m_System->ReleaseChannelGroup(m_MasterGroup);
    m_MasterGroup = AudioChannelGroup();
    // The clips' sounds are unloaded after the sources have been torn down and before the kit
    // closes.
    ForEachLiveClip(&AudioClip::UnloadSound);
    m_System->Close();
}

// Only closes the kit: unlike CloseAudioSystem, it leaves the lists, the group handles and the
// clips' sounds untouched.
void AudioManager::StopOutput()
{
    if (m_System != nullptr)
        m_System->Close();
}

void AudioManager::ReloadAudioSystem()
{
    CloseAudioSystem();
    InitializeAudioSystem();
    // The clips get their sounds back first. The filters then have to be attached again, because
    // the master group they were on has been released, and last the zones make their reverbs anew.
    // Sources are not restarted here.
    ForEachLiveClip(&AudioClip::ReloadAfterReset);
    for (AudioListenerInterface* listener : Snapshot(m_Listeners))
        listener->ReattachFilters();
    for (AudioReverbZoneInterface* zone : Snapshot(m_ReverbZones))
        zone->CreateReverbAndApplyProperties();
}

// ---- Frames ------------------------------------------------------------------------------

void AudioManager::Update()
{
    if (m_System == nullptr)
        return;
    // The clock is read once; every scheduled start is placed against it
    // while the mixer holds still, so they land on their exact frames.
    m_System->LockDSP();
    uint32_t clockHigh = 0, clockLow = 0;
    m_System->GetDSPClock(clockHigh, clockLow);
    for (AudioSourceInterface* source : Snapshot(m_ScheduledSources))
    {
        AudioChannel channel = source->GetMainChannel();
        // A delay of 0 sets no start time, so the channel begins as soon as it is unpaused.
        if (source->m_ScheduledDelay != 0)
        {
            // 64-bit add: the low words' carry goes into the high word.
            uint32_t delayLow = uint32_t(source->m_ScheduledDelay), delayHigh = uint32_t(source->m_ScheduledDelay >> 32);
            // An unsigned sum that wrapped is smaller than either operand, which is how the carry
            // is found: 0xFFFFFF00 + 0x200 gives 0x100, below the clock's low word, so the high
            // word gets one more.
            uint32_t startLow = clockLow + delayLow;
            uint32_t startHigh = clockHigh + delayHigh + (startLow < clockLow ? 1 : 0);
            m_System->ChannelSetDelay(channel, startHigh, startLow);
        }
        // The pause state is set after the delay, so the channel can't start before its time is in
        // place. A source that is itself paused stays paused.
        m_System->ChannelSetPaused(channel, source->GetPausedFlag());
        // Both nodes are unlinked before the source joins the playing list, so it leaves the
        // schedule and one that was already playing is not listed twice.
        source->m_ScheduledNode.RemoveFromList();
        source->m_Node.RemoveFromList();
        m_Sources.push_back(source->m_Node);
    }
    m_System->UnlockDSP();

    // The objects' updates make a few kit calls each, hundreds a frame: one
    // batch holds the kit for all of them.
    m_System->BeginCallBatch();
    // Shared by the updates below, so that objects under the same parents don't each search the
    // whole hierarchy. It ends with this call, so changes to the hierarchy are seen by the next
    // one.
    VelocityModeMemo velocityModes;
    // Listeners run before the sources, so that effects driven by distance see where the listener
    // is in this frame.
    for (AudioListenerInterface* listener : SnapshotInto(m_Listeners, m_UpdatedListeners))
        listener->Update();
    UpdateSources(&AudioSourceInterface::Update);
    for (AudioReverbZoneInterface* zone : SnapshotInto(m_ReverbZones, m_UpdatedZones))
        zone->Update();
    // Comes after the objects' updates, so the kit works with the positions and settings they have
    // just made.
    m_System->Update();
    m_System->EndCallBatch();
}

// Only listeners and sources are updated here; scheduled starts, reverb zones and the kit's own
// update belong to Update.
void AudioManager::FixedUpdate()
{
    if (m_System == nullptr)
        return;
    m_System->BeginCallBatch();
    VelocityModeMemo velocityModes;
    for (AudioListenerInterface* listener : SnapshotInto(m_Listeners, m_UpdatedListeners))
        listener->FixedUpdate();
    UpdateSources(&AudioSourceInterface::FixedUpdate);
    m_System->EndCallBatch();
}

// Walked in place, no copy of the list a frame: a source's update changes
// no list of the manager's, and the next node is held before each call in
// case one ever takes itself off.
void AudioManager::UpdateSources(void (AudioSourceInterface::*update)())
{
    for (List<AudioSourceInterface>::iterator it = m_Sources.begin(); it != m_Sources.end();)
    {
        AudioSourceInterface* source = it->GetData();
        ++it;
        (source->*update)();
    }
}

void AudioManager::SetPause(bool pause)
{
    m_IsPaused = pause;
    if (pause)
    {
        // A snapshot, because the loop moves sources from this list to the paused one.
        for (AudioSourceInterface* source : Snapshot(m_Sources))
        {
            AudioChannel channel = source->GetMainChannel();
            bool playing = false, paused = true;
            if (m_System == nullptr || !channel || m_System->ChannelIsPlaying(channel, playing) != kAudioOK ||
                m_System->ChannelGetPaused(channel, paused) != kAudioOK || !playing || paused)
                continue; // one-shots only, ended, or paused by script: keeps its state
            source->Pause();
            // The same node serves the playing and the paused list, so it has to leave the first
            // before it joins the second.
            source->m_Node.RemoveFromList();
            m_PausedSources.push_back(source->m_Node);
        }
        return;
    }
    for (AudioSourceInterface* source : Snapshot(m_PausedSources))
    {
        // Unlinked before Play, so that the test below shows whether Play has linked the source
        // itself. If it is in neither a playing nor a scheduled list by then, it goes back to the
        // playing list here.
        source->m_Node.RemoveFromList();
        source->Play(0);
        if (!source->m_Node.IsInList() && !source->m_ScheduledNode.IsInList())
            m_Sources.push_back(source->m_Node);
    }
}

namespace
{
// Null outside the updates; GetVelocityUpdateMode then walks the hierarchy without storing
// anything.
AudioManager::VelocityModeMemo* s_VelocityModeMemo = nullptr;
} // namespace

// Memos nest: the constructor keeps the current one and the destructor puts it back. They have to
// be destroyed in the reverse order of their making, as local variables are.
AudioManager::VelocityModeMemo::VelocityModeMemo() : m_Outer(s_VelocityModeMemo)
{
    s_VelocityModeMemo = this;
}

AudioManager::VelocityModeMemo::~VelocityModeMemo()
{
    s_VelocityModeMemo = m_Outer;
}

// Looks for a rigid body on the object and its parents. The result is 1 when there is one, which
// selects the fixed update, and 2 otherwise, which selects the frame update; 0 is never returned,
// so callers can use it for undecided.
int AudioManager::GetVelocityUpdateMode(GameObject& gameObject)
{
    VelocityModeMemo* memo = s_VelocityModeMemo;
    std::vector<const Transform*> passed;
    bool underBody = false;
    for (Transform* transform = gameObject.QueryComponent<Transform>(); transform != nullptr;
         transform = transform->GetParent())
    {
        if (memo != nullptr)
        {
            auto known = memo->m_UnderBody.find(transform);
            if (known != memo->m_UnderBody.end())
            {
                // None of the transforms passed on the way up had a body, so the answer known for
                // this ancestor holds for them too.
                underBody = known->second;
                break;
            }
            passed.push_back(transform);
        }
        GameObject* owner = transform->GetGameObject();
        if (owner != nullptr && owner->QueryComponent(ClassID(Rigidbody)) != nullptr)
        {
            underBody = true;
            break;
        }
    }
    // The answer is stored for each transform passed. If A and C are children of B and the body is
    // on B's parent, the walk from A stores true for A, B and the parent, and the walk from C
    // stops at B. Without a memo nothing was collected, so the null pointer is not used.
    for (const Transform* transform : passed)
        memo->m_UnderBody.emplace(transform, underBody);
    return underBody ? 1 : 2;
}

// ---- Lists -------------------------------------------------------------------------------

void AudioManager::ScheduleSource(AudioSourceInterface& source, uint32_t delayLow, uint32_t delayHigh, uint32_t)
{
    // Joins the two words into one 64-bit count: high 1 and low 5 give 4294967301.
    source.m_ScheduledDelay = uint64_t(delayHigh) << 32 | delayLow;
    // Scheduling again replaces the delay and moves the source to the end. Its m_Node is left
    // where it is until Update starts it.
    source.m_ScheduledNode.RemoveFromList();
    m_ScheduledSources.push_back(source.m_ScheduledNode);
}

void AudioManager::AddPlayingSource(AudioSourceInterface& source)
{
    // Also takes the source out of the paused list, as both lists use this node.
    source.m_Node.RemoveFromList();
    m_Sources.push_back(source.m_Node);
}

void AudioManager::RemoveAudioSource(AudioSourceInterface& source) { source.UnlinkFromAudioManager(); }

void AudioManager::AddAudioListener(AudioListenerInterface& listener)
{
    listener.m_Node.RemoveFromList();
    m_Listeners.push_back(listener.m_Node);
}

void AudioManager::RemoveAudioListener(AudioListenerInterface& listener) { listener.m_Node.RemoveFromList(); }

void AudioManager::AddReverbZone(AudioReverbZoneInterface& zone)
{
    zone.m_Node.RemoveFromList();
    m_ReverbZones.push_back(zone.m_Node);
}

void AudioManager::RemoveReverbZone(AudioReverbZoneInterface& zone) { zone.m_Node.RemoveFromList(); }

AudioListenerInterface* AudioManager::GetAudioListener()
{
    // New listeners are added at the back, so this is the one that has been listed longest; adding
    // a listener again moves it to the end.
    return m_Listeners.empty() ? nullptr : m_Listeners.front().GetData();
}

// The kit call takes forward before up, the reverse of this method's order. Both have the same
// type, so the compiler would not notice a swap.
void AudioManager::SetListenerAttributes(const AudioVector& position, const AudioVector& velocity, const AudioVector& up,
                                         const AudioVector& forward)
{
    if (m_System != nullptr)
        m_System->Set3DListenerAttributes(0, position, velocity, forward, up);
}

// ---- Sounds for clips ---------------------------------------------------------------------

AudioSound AudioManager::CreateSound(const char* pathOrData, const AudioCreateSoundInfo& info, uint32_t mode,
                                     bool useHardware)
{
    if (m_System == nullptr)
        return AudioSound();
    AudioCreateSoundInfo create = info;
    // An MPEG stream is first offered to the platform's decoder, with useHardware choosing between
    // preferring hardware and never using it.
    if ((mode & kAudioCreateStream) && create.suggestedSoundType == kAudioTypeMPEG)
    {
        create.suggestedSoundType = kAudioTypePlatformDecoder;
        create.hardwareDecoderPolicy = useHardware ? kAudioHardwareDecoderPreferred : kAudioHardwareDecoderNever;
    }
    AudioSound sound;
    int result = m_System->CreateSound(pathOrData, mode, &create, sound);
    // Only a format error leads to a second try, with the type set to MPEG; this also applies to
    // sounds that never went to the platform decoder. Other errors go straight to FinishSound.
    if (result == kAudioErrFormat)
    {
        create.suggestedSoundType = kAudioTypeMPEG;
        result = m_System->CreateSound(pathOrData, mode, &create, sound);
    }
    return FinishSound(result, sound);
}

AudioSound AudioManager::FinishSound(int result, AudioSound sound)
{
    if (result != kAudioOK)
    {
        RecordKitError(result);
        return AudioSound();
    }
    // The download and user sounds are created with the loop flag, so this makes them start out as
    // not looping.
    m_System->SoundSetMode(sound, kAudioLoopOff);
    return sound;
}

// Keeps the latest failure only. A later success doesn't clear it, so it says what went wrong
// last, not whether the last call worked.
void AudioManager::RecordKitError(int result)
{
    m_LastError = result;
    m_LastErrorString = AudioKitResultText(result);
}

AudioSound AudioManager::CreateDownloadSound(AudioDownload& download, bool is3D, int type, int format, int frequency,
                                             int channels)
{
    if (m_System == nullptr)
        return AudioSound();
    AudioCreateSoundInfo create;
    // Raw data has no header to describe it, so for that type the format, frequency and channels
    // passed in are what the kit has to go by.
    create.suggestedSoundType = type;
    create.format = format;
    create.frequency = frequency;
    create.channels = channels;
    create.decodeBufferSize = 16384;
    create.fileCallbacks = &GetAudioDownloadFileCallbacks();
    // The callbacks receive this pointer, so the download has to outlive the sound.
    create.fileUserData = &download;
    uint32_t mode = kAudioLoopNormal | (is3D ? kAudio3D : kAudio2D) | kAudioSoftware | kAudioCreateStream |
                    kAudio3DCustomRolloff;
    // The conditional binds tighter than the assignment: MPEG gets the search flag, and any other
    // type has its tags ignored.
    mode |= type == kAudioTypeMPEG ? kAudioMPEGSearch : kAudioIgnoreTags;
    if (type == kAudioTypeRaw)
        mode |= kAudioOpenRaw;
    AudioSound sound;
    int result = m_System->CreateSound(nullptr, mode, &create, sound);
    return FinishSound(result, sound);
}

AudioSound AudioManager::CreateUserSound(AudioClip& clip, bool is3D)
{
    if (m_System == nullptr)
        return AudioSound();
    AudioCreateSoundInfo create;
    create.format = kAudioFormatPCM16;
    create.channels = clip.GetChannels();
    create.frequency = clip.GetFrequency();
    create.decodeBufferSize = 4096;
    create.length = 0;
    // The kit hands the clip back to ReadPCMQueue through this pointer, so the clip has to outlive
    // the sound.
    create.userData = &clip;
    create.pcmReadCallback = &AudioClip::ReadPCMQueue;
    uint32_t mode = kAudioLoopNormal | (is3D ? kAudio3D : kAudio2D) | kAudioSoftware | kAudioCreateStream |
                    kAudioOpenUser | kAudioIgnoreTags | kAudio3DCustomRolloff;
    AudioSound sound;
    int result = m_System->CreateSound(nullptr, mode, &create, sound);
    return FinishSound(result, sound);
}

AudioChannel AudioManager::PlaySound(AudioSound sound, bool paused)
{
    AudioChannel channel;
    // A missing kit gives an empty channel without recording an error; a failed play does record
    // one.
    if (m_System == nullptr)
        return channel;
    int result = m_System->PlaySound(sound, paused, channel);
    if (result != kAudioOK)
    {
        RecordKitError(result);
        return AudioChannel();
    }
    return channel;
}

AudioManager* GetAudioManagerPtr()
{
    return static_cast<AudioManager*>(GetManagerPtrFromContext(ManagerContext::kAudioManager));
}

// Dereferences without a check, so it may be called only where the manager is known to exist.
// Other callers use the pointer versions.
AudioManager& GetAudioManager() { return *GetAudioManagerPtr(); }

AudioManager* GetRunningAudioManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && manager->GetKit() != nullptr ? manager : nullptr;
}

// One null test on the result covers both a missing manager and a manager without a kit.
AudioKit* GetRunningAudioKit()
{
    AudioManager* manager = GetRunningAudioManager();
    return manager != nullptr ? manager->GetKit() : nullptr;
}
