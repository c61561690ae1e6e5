#pragma once
// AudioReverbZone: one kit 3D reverb placed in the world, full inside its
// minimum distance from the listener and fading out towards its maximum,
// with its properties from a preset (0..26) or from its own fields (27 and
// above). Built complete, but not on the start-up class list: the player
// can neither make nor load one (tests register it).

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/Behaviour.h"

constexpr int ClassID_AudioReverbZone = 167;

class AudioReverbZone : public Behaviour, public AudioReverbZoneInterface
{
    DECLARE_OBJECT_CLASS(AudioReverbZone, Behaviour)
    DECLARE_OBJECT_SERIALIZE()

public:
    AudioReverbZone(BaseAllocator* allocator, ObjectCreationMode mode);

    // A copy of the preset's record; the off record with the zone's own 14
    // fields for the user setting.
    AudioReverbProperties GetProperties(int preset) const;
    // Shows the preset's values in the zone's fields.
    void LoadPresetFields();
    void ApplyProperties();
    void CreateReverb();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void Update() override;
    void ReleaseReverb() override;
    void CreateReverbAndApplyProperties() override { CreateReverb(); }

    AudioReverb GetReverb() const { return m_KitReverb; }

    float m_MinDistance;
    float m_MaxDistance;
    int m_ReverbPreset;
    int m_Room;
    int m_RoomHF;
    float m_DecayTime;
    float m_DecayHFRatio;
    int m_Reflections;
    float m_ReflectionsDelay;
    int m_Reverb;
    float m_ReverbDelay;
    float m_HFReference;
    float m_RoomRolloffFactor;
    float m_Diffusion;
    float m_Density;
    float m_LFReference;
    int m_RoomLF;

protected:
    ~AudioReverbZone() override;

private:
    AudioVector WorldPosition() const;

    AudioReverb m_KitReverb;
};
