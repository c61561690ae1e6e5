/*
 * Gives a scene object a reverb in the audio kit, placed at the object's position and shaped by a
 * preset or by the zone's own fields. Adding the zone to the manager creates or reactivates the
 * kit reverb and pushes its settings; each update then moves it, and removal only switches it off.
 * The kit handle is the shared state: calls to the kit are skipped while there is no handle or no
 * running kit. Preset numbers 0 to 26 take their values from the shared table, and any other
 * number uses the fields.
 */
#include "Runtime/Audio/AudioReverbZone.h"

#include <algorithm>

#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

AudioReverbZone::AudioReverbZone(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_MinDistance(10.0f), m_MaxDistance(15.0f), m_ReverbPreset(1)
{
    // Needs m_ReverbPreset already set: preset 1 fills the fields from Generic, such as room -1000
    // and decay time 1.49.
    LoadPresetFields();
}

AudioReverbZone::~AudioReverbZone()
{
    // Runs while the object is still a whole zone; the unlinking after it keeps the manager's list
    // from pointing at a destroyed one.
    ReleaseReverb();
    m_Node.RemoveFromList();
}

template <class TransferFunction>
void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_Reflections, "m_Reflections");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_Reverb, "m_Reverb");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomRolloffFactor, "m_RoomRolloffFactor");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioReverbZone)

AudioReverbProperties AudioReverbZone::GetProperties(int preset) const
{
    if (preset >= 0 && preset < kAudioReverbPresetCount)
        return GetAudioReverbPreset(preset);
    // Starting from the off record gives values that have no field here, such as environment -1, a
    // defined setting.
    AudioReverbProperties properties = GetAudioReverbPreset(0);
    properties.room = m_Room;
    properties.roomHF = m_RoomHF;
    properties.roomLF = m_RoomLF;
    properties.decayTime = m_DecayTime;
    properties.decayHFRatio = m_DecayHFRatio;
    properties.reflections = m_Reflections;
    properties.reflectionsDelay = m_ReflectionsDelay;
    properties.reverb = m_Reverb;
    properties.reverbDelay = m_ReverbDelay;
    properties.hfReference = m_HFReference;
    properties.lfReference = m_LFReference;
    properties.roomRolloffFactor = m_RoomRolloffFactor;
    properties.diffusion = m_Diffusion;
    properties.density = m_Density;
    return properties;
}

// Makes the fields mirror the chosen preset. With the user setting, GetProperties builds its
// record from these same fields, so they are copied onto themselves and custom values survive.
void AudioReverbZone::LoadPresetFields()
{
    const AudioReverbProperties properties = GetProperties(m_ReverbPreset);
    m_Room = properties.room;
    m_RoomHF = properties.roomHF;
    m_RoomLF = properties.roomLF;
    m_DecayTime = properties.decayTime;
    m_DecayHFRatio = properties.decayHFRatio;
    m_Reflections = properties.reflections;
    m_ReflectionsDelay = properties.reflectionsDelay;
    m_Reverb = properties.reverb;
    m_ReverbDelay = properties.reverbDelay;
    m_HFReference = properties.hfReference;
    m_LFReference = properties.lfReference;
    m_RoomRolloffFactor = properties.roomRolloffFactor;
    m_Diffusion = properties.diffusion;
    m_Density = properties.density;
}

AudioVector AudioReverbZone::WorldPosition() const
{
    const GameObject* gameObject = GetGameObject();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    return AudioVector{position.x, position.y, position.z};
}

// Does nothing until a kit reverb exists; CreateReverb calls it again once there is one, so
// settings loaded earlier still arrive.
void AudioReverbZone::ApplyProperties()
{
    AudioKit* kit = GetRunningAudioKit();
    if (kit == nullptr || !m_KitReverb)
        return;
    kit->ReverbSet3DAttributes(m_KitReverb, WorldPosition(), m_MinDistance, m_MaxDistance);
    kit->ReverbSetProperties(m_KitReverb, GetProperties(m_ReverbPreset));
}

void AudioReverbZone::CreateReverb()
{
    AudioKit* kit = GetRunningAudioKit();
    if (kit == nullptr)
        return;
    // A handle kept since RemoveFromManager is reused, so switching a zone off and on does not
    // create a second reverb.
    if (!m_KitReverb)
    {
        const int result = kit->CreateReverb(m_KitReverb);
        if (result != kAudioOK)
        {
            // Clearing the handle after a failure keeps the other methods from using it and lets a
            // later call try again.
            m_KitReverb = AudioReverb();
            LogAssertMessageString(AudioKitResultText(result), 0, "Runtime/Audio/AudioReverbZone", 0, kLogModeError);
            return;
        }
    }
    kit->ReverbSetActive(m_KitReverb, true);
    ApplyProperties();
}

void AudioReverbZone::ReleaseReverb()
{
    AudioKit* kit = GetRunningAudioKit();
    if (kit != nullptr && m_KitReverb)
        kit->ReleaseReverb(m_KitReverb);
    // Cleared even when no kit is running, so a handle from a closed kit is never reused and a
    // repeated release does nothing.
    m_KitReverb = AudioReverb();
}

void AudioReverbZone::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // For presets 0 to 26 this replaces the field values just loaded with the table's; it must
    // come after loading, since it depends on the loaded preset number.
    LoadPresetFields();
    ApplyProperties();
}

// The diffusion's range is kept as the stored data has always had it:
// 0..10, which takes a preset's 100 down to 10.
void AudioReverbZone::CheckConsistency()
{
    Super::CheckConsistency();
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    // Uses the minimum already clamped on the line before, so the order matters: a pair of -5 and
    // -3 becomes 0 and 0, and the maximum never falls below the minimum.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance);
    m_Room = std::min(std::max(m_Room, -10000), 0);
    m_RoomHF = std::min(std::max(m_RoomHF, -10000), 0);
    m_RoomLF = std::min(std::max(m_RoomLF, -10000), 0);
    m_DecayTime = std::min(std::max(m_DecayTime, 0.1f), 20.0f);
    m_DecayHFRatio = std::min(std::max(m_DecayHFRatio, 0.1f), 2.0f);
    // Unlike the room levels, reflections and reverb may go above 0, which the table needs: Sewer
    // pipe has reflections 429 and Underwater has reverb 1700.
    m_Reflections = std::min(std::max(m_Reflections, -10000), 1000);
    m_ReflectionsDelay = std::min(std::max(m_ReflectionsDelay, 0.0f), 0.3f);
    m_Reverb = std::min(std::max(m_Reverb, -10000), 2000);
    m_ReverbDelay = std::min(std::max(m_ReverbDelay, 0.0f), 0.1f);
    m_HFReference = std::min(std::max(m_HFReference, 1000.0f), 20000.0f);
    m_RoomRolloffFactor = std::min(std::max(m_RoomRolloffFactor, 0.0f), 10.0f);
    m_Diffusion = std::min(std::max(m_Diffusion, 0.0f), 10.0f);
    m_Density = std::min(std::max(m_Density, 0.0f), 100.0f);
    m_LFReference = std::min(std::max(m_LFReference, 20.0f), 1000.0f);
}

void AudioReverbZone::AddToManager()
{
    CreateReverb();
    // The zone is handed to the manager even if creating its reverb failed.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddReverbZone(*this);
}

void AudioReverbZone::RemoveFromManager()
{
    // Deactivates without releasing, so the handle stays ready for the next AddToManager.
    if (AudioKit* kit = GetRunningAudioKit(); kit != nullptr && m_KitReverb)
        kit->ReverbSetActive(m_KitReverb, false);
    m_Node.RemoveFromList();
}

void AudioReverbZone::Update()
{
    // Sends only position and distances; a changed preset or reverb field reaches the kit through
    // ApplyProperties.
    if (AudioKit* kit = GetRunningAudioKit(); kit != nullptr && m_KitReverb)
        kit->ReverbSet3DAttributes(m_KitReverb, WorldPosition(), m_MinDistance, m_MaxDistance);
}
