#pragma once
// AudioSource: the component that plays clips. Its own clip plays on one
// main kit channel and one-shot clips on channels of their own; all of them
// pass through the source's "Dry Group" or "Wet Group" (the wet one carries
// the game object's audio filters). It pushes its settings to every channel
// it owns and, each frame or fixed step, moves them in 3D, gives them a
// velocity for the Doppler shift and evaluates its distance curves against
// the listener (pan level, spread, and the cutoff of a low-pass filter on
// the same object). The kit asks it for each channel's distance gain through
// the roll-off callback, on the main thread inside the kit's update.

#include <cstdint>
#include <vector>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class AudioClip;
class AudioLowPassFilter;
class AudioSource;
class Rigidbody;
class Transform;

// A one-shot: its channel's user data is the record's address with the low
// bit set, which tells it from a main channel (whose user data is the source).
struct AudioOneShot
{
    AudioChannel channel;
    PPtr<AudioClip> clip;
    float volumeScale = 1.0f;
    AudioSource* source = nullptr;
};

class AudioSource : public AudioBehaviour, public AudioSourceInterface
{
    DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour)
    DECLARE_OBJECT_SERIALIZE()

public:
    enum RolloffMode
    {
        kRolloffLogarithmic = 0,
        kRolloffLinear = 1,
        kRolloffCustom = 2,
    };
    enum VelocityUpdateMode
    {
        kVelocityUndecided = 0,
        kVelocityFixed = 1,
        kVelocityDynamic = 2,
    };

    AudioSource(BaseAllocator* allocator, ObjectCreationMode mode);

    // Installs the "OnDidAddComponent" handler that re-attaches filters.
    static void InitializeClass();

    // ---- Playing ---------------------------------------------------------------------------
    // Starts the clip after `delay` output samples, or resumes a paused main channel.
    void Play(uint64_t delay) override;
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Stop();
    void Pause() override;
    bool IsPlaying() const;
    // Seconds into the main channel; 0 without one.
    float GetTime() const;
    AudioClip* GetClip() const;
    void SetClip(AudioClip* clip);

    // ---- Settings (each reaches the main channel and every one-shot) -------------------------
    void SetVolume(float volume);
    void SetPitch(float pitch);
    void SetLoop(bool loop);
    void SetMute(bool mute);
    void SetPriority(int priority);
    void SetDopplerLevel(float level);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    void SetPan(float pan);
    void SetBypassEffects(bool bypass);
    void SetConeSettings();
    void SetPlayOnAwake(bool playOnAwake) { m_PlayOnAwake = playOnAwake; }
    void SetRolloffMode(int mode) { m_RolloffMode = mode; }

    float GetVolume() const { return m_Volume; }
    float GetPitch() const { return m_Pitch; }
    bool GetLoop() const { return m_Loop; }
    bool GetMute() const { return m_Mute; }
    int GetPriority() const { return m_Priority; }
    float GetDopplerLevel() const { return m_DopplerLevel; }
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    float GetPan() const { return m_Pan; }
    bool GetBypassEffects() const { return m_BypassEffects; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    int GetRolloffMode() const { return m_RolloffMode; }
    AnimationCurve& GetRolloffCurve() { return m_RolloffCustomCurve; }
    AnimationCurve& GetPanLevelCurve() { return m_PanLevelCustomCurve; }
    AnimationCurve& GetSpreadCurve() { return m_SpreadCustomCurve; }

    AudioChannel GetMainChannel() const override { return m_Channel; }
    bool GetPausedFlag() const override { return m_IsPaused; }
    const std::vector<AudioOneShot*>& GetOneShots() const { return m_OneShots; }

    // ---- Routing -----------------------------------------------------------------------------
    bool SetupChannelGroups(AudioChannel channel);
    // Puts the DSPs of the game object's filters on the wet group.
    void ApplyFilters();
    void ApplyParameters();

    // ---- 3D ----------------------------------------------------------------------------------
    void UpdateChannels();
    bool UpdateChannel3D(AudioChannel channel);
    // The kit's roll-off callback: the distance gain of the channel's source.
    static float RolloffCallback(AudioKit& kit, AudioChannel channel, void* userData, float distance);
    float GetRolloffGain(float distance) override;

    // ---- Object and Behaviour ----------------------------------------------------------------
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(DeactivateOperation operation) override;
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void TearDownKitObjects() override;

protected:
    ~AudioSource() override;

private:
    enum PlacementOutcome
    {
        kChannelPlaced,
        kChannelLeftPaused,
        kChannelEnded,
        kNothingPlaced,
    };
    // The channel's 3D update in one call to the running manager's kit
    // (with the low-pass cutoff of the filter beside the source, and the
    // kit's fields bits added).
    PlacementOutcome PlaceChannel(AudioManager& manager, AudioChannel channel, uint32_t fields);
    // The components beside the source that a frame's placement reads,
    // queried again only when the game object's component list changed (a
    // component removed or destroyed leaves the list first, so none of
    // these outlives its component).
    struct PlacementLinks
    {
        const GameObject* owner = nullptr;
        UInt32 version = 0;
        const Transform* transform = nullptr;
        const Rigidbody* body = nullptr;
        AudioLowPassFilter* lowPass = nullptr;
    };
    const PlacementLinks& LinksOn(const GameObject& gameObject);
    AudioKit* Kit() const;
    void ReleaseGroups();
    void FreeOneShots();
    int VelocityMode();
    // The pitch of a channel of `clip` as a frequency.
    float FrequencyFor(const AudioClip* clip) const;
    void ApplyToOneShots(void (AudioSource::*apply)(AudioOneShot&));
    void ApplyVolumeTo(AudioOneShot& shot);
    void ApplyPitchTo(AudioOneShot& shot);
    void ApplyLoopTo(AudioOneShot& shot);
    void ApplyMuteTo(AudioOneShot& shot);
    void ApplyPriorityTo(AudioOneShot& shot);
    void ApplyDopplerTo(AudioOneShot& shot);
    void ApplyDistancesTo(AudioOneShot& shot);
    void ApplyPanTo(AudioOneShot& shot);
    void ApplyConeTo(AudioOneShot& shot);
    void ApplyDistancesToMain();
    static void PlayOnAwakeCall(Object* object, void* userData);

    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake;
    float m_Volume;
    float m_Pitch;
    bool m_Loop;
    bool m_Mute;
    int m_Priority;
    float m_DopplerLevel;
    float m_MinDistance;
    float m_MaxDistance;
    float m_Pan;
    int m_RolloffMode;
    bool m_BypassEffects;
    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;

    float m_ConeInsideAngle;
    float m_ConeOutsideAngle;
    float m_ConeOutsideVolume;
    AudioChannel m_Channel;
    std::vector<AudioOneShot*> m_OneShots;
    AudioChannelGroup m_DryGroup;
    AudioChannelGroup m_WetGroup;
    bool m_IsPaused;
    int m_VelocityUpdateMode;
    Vector3f m_LastPosition;
    // The rotation the cone's direction was last turned by, and that direction.
    Quaternionf m_LastRotation;
    Vector3f m_ConeOrientation;
    PlacementLinks m_Links;
};
