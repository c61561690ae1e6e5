#pragma once
// AudioManager: the global manager (manager-context slot 3) that owns the
// audio kit's system object for the whole run. It sets the output up,
// applies the serialized audio settings, keeps the lists of live audio
// objects and gives them their per-frame and per-fixed-step updates, starts
// scheduled sources against the kit's DSP clock, pauses and resumes playing
// sources with the player, and creates the kit sounds and channels that
// clips ask for. Every kit failure is recorded here (last error text and
// code) and logged as a fixed message followed by the kit's text.
//
// The sources, listeners and reverb zones reach the manager through the small
// interfaces below; their classes implement them. Main thread only; the kit
// runs its own threads.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"

class AudioClip;
class AudioDownload;
class Transform;
namespace Kestrom
{
class GameObject;
}
using Kestrom::GameObject;

inline AudioVector ToAudioVector(const Vector3f& v) { return AudioVector{v.x, v.y, v.z}; }

// What the manager drives of an audio source.
class AudioSourceInterface
{
public:
    AudioSourceInterface() : m_Node(this), m_ScheduledNode(this) {}
    virtual ~AudioSourceInterface() { UnlinkFromAudioManager(); }

    virtual void Update() = 0;
    virtual void FixedUpdate() = 0;
    // The channel of its clip (none when it only plays one-shots).
    virtual AudioChannel GetMainChannel() const = 0;
    // Its own paused flag, which a scheduled start keeps.
    virtual bool GetPausedFlag() const = 0;
    virtual void Pause() = 0;
    // Plays (resumes a paused main channel) after `delay` DSP samples.
    virtual void Play(uint64_t delay) = 0;
    // Stops and releases its filters' DSPs and its channel groups.
    virtual void TearDownKitObjects() = 0;
    // The distance gain of its 3D roll-off.
    virtual float GetRolloffGain(float distance) = 0;

    void UnlinkFromAudioManager()
    {
        m_Node.RemoveFromList();
        m_ScheduledNode.RemoveFromList();
    }

    ListNode<AudioSourceInterface> m_Node;          // m_Sources or m_PausedSources
    ListNode<AudioSourceInterface> m_ScheduledNode; // m_ScheduledSources
    uint64_t m_ScheduledDelay = 0;
};

class AudioListenerInterface
{
public:
    AudioListenerInterface() : m_Node(this), m_LastPosition(0.0f, 0.0f, 0.0f) {}
    virtual ~AudioListenerInterface() { m_Node.RemoveFromList(); }
    virtual void Update() = 0;
    virtual void FixedUpdate() = 0;
    virtual void ReleaseFilterDSPs() = 0;
    virtual void ReattachFilters() = 0;
    ListNode<AudioListenerInterface> m_Node;
    // Where the listener stood at its last update: sources measure their
    // distance-driven effects from it.
    Vector3f m_LastPosition;
};

class AudioReverbZoneInterface
{
public:
    AudioReverbZoneInterface() : m_Node(this) {}
    virtual ~AudioReverbZoneInterface() { m_Node.RemoveFromList(); }
    virtual void Update() = 0;
    virtual void ReleaseReverb() = 0;
    virtual void CreateReverbAndApplyProperties() = 0;
    ListNode<AudioReverbZoneInterface> m_Node;
};

class AudioManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()

public:
    AudioManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // Makes the kit system; tests install a recording fake. The default makes
    // the real kit with automatic output.
    typedef std::function<std::unique_ptr<AudioKit>()> KitFactory;
    static void SetKitFactory(KitFactory factory);
    // "Override IPod Music" of the player settings; false when unset.
    static void SetOverrideIPodMusicReader(bool (*reader)());

    bool InitializeAudioSystem();
    bool SetupOutputDevice();
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void ReloadAudioSystem();
    void CloseAudioSystem();
    // Ends the kit's output and its threads, every engine object left as it
    // is: for a quit that leaves the engine standing to the process's end.
    void StopOutput();

    void Update();
    void FixedUpdate();
    void SetPause(bool pause);
    // 1 (fixed) when the object or an ancestor has a Rigidbody, else 2 (dynamic).
    static int GetVelocityUpdateMode(GameObject& gameObject);
    // While one lives, GetVelocityUpdateMode remembers what each walk up
    // found for every transform it passed, and a later walk stops there: the
    // sources and listeners of a deep chain decide in time proportional to
    // the chain. Only for a stretch in which no father or body changes (the
    // manager's own passes over its sources and listeners, which run no
    // script).
    class VelocityModeMemo
    {
    public:
        VelocityModeMemo();
        ~VelocityModeMemo();
        VelocityModeMemo(const VelocityModeMemo&) = delete;
        VelocityModeMemo& operator=(const VelocityModeMemo&) = delete;

    private:
        friend class AudioManager;
        std::unordered_map<const Transform*, bool> m_UnderBody;
        VelocityModeMemo* m_Outer;
    };

    void ScheduleSource(AudioSourceInterface& source, uint32_t delayLow, uint32_t delayHigh, uint32_t unused);
    void AddPlayingSource(AudioSourceInterface& source);
    void RemoveAudioSource(AudioSourceInterface& source);
    void AddAudioListener(AudioListenerInterface& listener);
    void RemoveAudioListener(AudioListenerInterface& listener);
    void AddReverbZone(AudioReverbZoneInterface& zone);
    void RemoveReverbZone(AudioReverbZoneInterface& zone);
    AudioListenerInterface* GetAudioListener();
    void SetListenerAttributes(const AudioVector& position, const AudioVector& velocity, const AudioVector& up,
                               const AudioVector& forward);

    // Kit sounds and channels for clips; none without a system or on failure.
    AudioSound CreateSound(const char* pathOrData, const AudioCreateSoundInfo& info, uint32_t mode, bool useHardware);
    AudioSound CreateDownloadSound(AudioDownload& download, bool is3D, int type, int format, int frequency,
                                   int channels);
    AudioSound CreateUserSound(AudioClip& clip, bool is3D);
    AudioChannel PlaySound(AudioSound sound, bool paused);

    static int SystemCallback(AudioKit& kit, AudioSystemCallbackType type, void* userData);
    // Asks the source named by the channel's user data; 0 without one.
    static float RolloffCallback(AudioKit& kit, AudioChannel channel, void* userData, float distance);

    AudioKit* GetKit() { return m_System.get(); }
    int GetLastError() const { return m_LastError; }
    const std::string& GetLastErrorString() const { return m_LastErrorString; }
    int GetActiveSpeakerMode() const { return m_ActiveSpeakerMode; }
    bool IsPaused() const { return m_IsPaused; }

    float m_Volume;
    float m_SpeedOfSound;
    float m_DopplerFactor;
    int m_DefaultSpeakerMode;
    float m_RolloffScale;
    int m_DSPBufferSize;

protected:
    ~AudioManager() override;

private:
    // Records a failing kit result and logs message + the kit's text; true on success.
    bool CheckKit(int result, const char* message, bool warningOnly = false);
    void RecordKitError(int result);
    // Loop off on a new sound, or the failure recorded and none.
    AudioSound FinishSound(int result, AudioSound sound);
    void ForEachLiveClip(void (AudioClip::*operation)());
    void UpdateSources(void (AudioSourceInterface::*update)());

    float m_AppliedVolume;
    bool m_IsPaused;
    List<AudioSourceInterface> m_Sources;
    List<AudioSourceInterface> m_PausedSources;
    List<AudioSourceInterface> m_ScheduledSources;
    List<AudioListenerInterface> m_Listeners;
    List<AudioReverbZoneInterface> m_ReverbZones;
    std::unique_ptr<AudioKit> m_System;
    AudioChannelGroup m_MasterGroup;
    AudioChannelGroup m_ExtraGroup;
    int m_ActiveSpeakerMode;
    int m_DriverCaps;
    int m_DriverSpeakerMode;
    std::string m_LastErrorString;
    int m_LastError;
    // The lists as the frame's and the fixed step's updates walk them (an
    // update may change a list); kept so that a steady frame allocates nothing.
    std::vector<AudioListenerInterface*> m_UpdatedListeners;
    std::vector<AudioReverbZoneInterface*> m_UpdatedZones;
};

// Manager-context slot 3; null before the settings are loaded.
AudioManager* GetAudioManagerPtr();
AudioManager& GetAudioManager();
// The manager when it has a kit system; null before the settings are loaded
// or without one.
AudioManager* GetRunningAudioManager();
// That manager's kit system, or null.
AudioKit* GetRunningAudioKit();
