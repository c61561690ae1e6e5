/*
 * Follows the game object's transform and sends position, velocity and axes to the audio manager.
 * The first Update or FixedUpdate stores the velocity mode, and from then on only one of the two
 * calls DoUpdate. AddToManager records m_LastPosition before joining the manager's list, since
 * DoUpdate derives the velocity from it. Filters take a separate path through ApplyFilters.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"

namespace
{
// A direction too short to normalise becomes +z: OpenAL needs a real orientation.
const Vector3f kDefaultDirection(0.0f, 0.0f, 1.0f);
} // namespace

AudioListener::AudioListener(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioBehaviour(allocator, mode), m_VelocityUpdateMode(0)
{
}

// Unlinks the node directly, so the manager's list holds no pointer to a dead listener, even if
// RemoveFromManager was not called.
AudioListener::~AudioListener() { m_Node.RemoveFromList(); }

template <class TransferFunction>
void AudioListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(AudioListener)

void AudioListener::InitializeClass()
{
    // A filter added later is picked up this way. AttachAudioFilters removes each DSP from its
    // chain first, so the ones already attached are not doubled.
    REGISTER_MESSAGE_VOID(AudioListener, kOnDidAddComponent, ApplyFilters);
}

void AudioListener::AddToManager()
{
    const Transform* transform = GetGameObject()->QueryComponent<Transform>();
    // Starting from the present position keeps the first velocity from being a jump from a stale
    // one.
    m_LastPosition = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddAudioListener(*this);
    ApplyFilters();
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioListener(*this);
    else
        m_Node.RemoveFromList();
}

void AudioListener::Update()
{
    // 0 means not decided yet; the mode is asked for once and then kept.
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = AudioManager::GetVelocityUpdateMode(*GetGameObject());
    if (m_VelocityUpdateMode == 2)
        DoUpdate();
}

void AudioListener::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = AudioManager::GetVelocityUpdateMode(*GetGameObject());
    if (m_VelocityUpdateMode == 1)
        DoUpdate();
}

// The velocity comes from the movement since the last update, also under a
// rigid body.
void AudioListener::DoUpdate()
{
    const Transform* transform = GetGameObject()->QueryComponent<Transform>();
    AudioManager* manager = GetAudioManagerPtr();
    if (transform == nullptr || manager == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    const TimeManager* time = GetTimeManagerPtr();
    // Moving 0.5 units in a step of 0.02 seconds gives 0.5 * 50 = 25 units per second.
    const Vector3f velocity = time != nullptr ? (position - m_LastPosition) * time->GetInvDeltaTime() : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f up = NormalizeSafe(transform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)), kDefaultDirection);
    const Vector3f forward = NormalizeSafe(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)), kDefaultDirection);
    manager->SetListenerAttributes(ToAudioVector(position), ToAudioVector(velocity), ToAudioVector(up), ToAudioVector(forward));
    m_LastPosition = position;
}

void AudioListener::ApplyFilters()
{
    AudioKit* kit = GetRunningAudioKit();
    if (kit == nullptr || GetGameObject() == nullptr)
        return;
    AudioChannelGroup master;
    kit->GetMasterChannelGroup(master);
    // Failures are not logged here.
    AttachAudioFilters(*GetGameObject(), *kit, master, false);
}

void AudioListener::ReleaseFilterDSPs()
{
    if (GetGameObject() != nullptr)
        ReleaseAudioFilterDSPs(*GetGameObject());
}
