/*
 * Decides how many particles each active emitter creates per frame, finds room for them and passes
 * the array on to the other components. UpdateAllParticleSystems walks the active list and calls
 * UpdateEmitter, which goes through EmitForFrame to EmitParticles; Emit enters at EmitParticles
 * directly. EmitParticles appends raw records, and the kind's SetupParticles fills them. All
 * emitters share one count of reserved room, so ReserveParticles is the place where an array may
 * grow. The current and previous emitter positions must be kept in step, since their difference
 * becomes inherited velocity.
 */
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Math/FloatConversion.h"

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
const float kMinDeltaTime = 0.00001f;

// Every emitter whose game object is active, in joining order.
List<ParticleEmitter>& ActiveEmitters()
{
    // Built on first use, so the list doesn't depend on the order in which static objects are
    // initialised.
    static List<ParticleEmitter> s_Emitters;
    return s_Emitters;
}

// The room for particles every emitter's array holds, charged as it grows.
size_t s_RoomOfAllEmitters = 0;
bool s_ReportedFullRoom = false;

void ReportFullRoom(size_t asked)
{
    if (s_ReportedFullRoom)
        return;
    s_ReportedFullRoom = true;
    ErrorString(FormatString("Particle budget exceeded: an emitter asks room for %zu more particles, and all "
                             "emitters hold room for %zu of the %zu they may; it emits fewer",
                             asked, s_RoomOfAllEmitters, kMaxParticlesOfAllEmitters));
}

// value truncated to a particle count: 0 for NaN and below 0, at most the cap.
unsigned ToParticleCount(double value)
{
    if (!(value > 0.0))
        return 0;
    // Tested before the cast, since converting a double that doesn't fit into unsigned is
    // undefined.
    if (value >= double(kMaxParticleCount))
        return kMaxParticleCount;
    return unsigned(value);
}
} // namespace

ParticleEmitter::ParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode)
    : Component(allocator, mode), m_EmitterPosition(0, 0, 0), m_PreviousEmitterPosition(0, 0, 0),
      m_EmittersNode(this), m_EmissionRemainder(0.0f), m_FirstEmission(true), m_Enabled(true), m_Emit(true),
      m_MinSize(0.1f), m_MaxSize(0.1f), m_MinEnergy(3.0f), m_MaxEnergy(3.0f), m_MinEmission(50.0f),
      m_MaxEmission(50.0f), m_WorldVelocity(0, 0, 0), m_LocalVelocity(0, 0, 0), m_RndVelocity(0, 0, 0),
      m_EmitterVelocityScale(0.05f), m_TangentVelocity(0, 0, 0), m_AngularVelocity(0.0f),
      m_RndAngularVelocity(0.0f), m_RndInitialRotations(false), m_UseWorldSpace(true), m_OneShot(false)
{
}

ParticleEmitter::~ParticleEmitter()
{
    m_EmittersNode.RemoveFromList();
    // Gives back exactly what ReserveParticles charged. That holds only while the array's capacity
    // changes there alone; growth elsewhere would make this unsigned sum wrap.
    s_RoomOfAllEmitters -= m_Particles.capacity();
    // Once every emitter is gone (a level change, say), a full room is news again.
    if (s_RoomOfAllEmitters == 0)
        s_ReportedFullRoom = false;
}

size_t ParticleEmitter::ReserveParticles(size_t wanted)
{
    const size_t held = m_Particles.capacity();
    wanted = std::min<size_t>(wanted, kMaxParticleCount);
    if (wanted <= held)
        return held;
    // The grant is what is held plus what is still free for all. Holding 100 and wanting 500 with
    // 300 free grants 400 and reports 400 more asked for.
    const size_t granted = std::min(wanted, held + (kMaxParticlesOfAllEmitters - s_RoomOfAllEmitters));
    if (granted < wanted)
        ReportFullRoom(wanted - held);
    if (granted <= held)
        return held;
    m_Particles.reserve(granted);
    // Charges the growth in real capacity, which may differ from the amount asked for. held must
    // therefore be read before reserve.
    s_RoomOfAllEmitters += m_Particles.capacity() - held;
    return m_Particles.capacity();
}

template <class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    // Only settings are stored. The particles, the emission remainder and the first-emission flag
    // are runtime state and stay out of the data.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
    transfer.Transfer(m_Emit, "m_Emit", 0x800);
    transfer.Align();
    transfer.Transfer(m_MinSize, "minSize", 0x800);
    transfer.Transfer(m_MaxSize, "maxSize", 0x800);
    transfer.Transfer(m_MinEnergy, "minEnergy", 0x800);
    transfer.Transfer(m_MaxEnergy, "maxEnergy", 0x800);
    transfer.Transfer(m_MinEmission, "minEmission", 0x800);
    transfer.Transfer(m_MaxEmission, "maxEmission", 0x800);
    transfer.Transfer(m_WorldVelocity, "worldVelocity", 0x800);
    transfer.Transfer(m_LocalVelocity, "localVelocity", 0x800);
    transfer.Transfer(m_RndVelocity, "rndVelocity", 0x800);
    transfer.Transfer(m_EmitterVelocityScale, "emitterVelocityScale");
    transfer.Transfer(m_TangentVelocity, "tangentVelocity");
    transfer.Transfer(m_AngularVelocity, "angularVelocity", 0x800);
    transfer.Transfer(m_RndAngularVelocity, "rndAngularVelocity", 0x800);
    transfer.Transfer(m_RndInitialRotations, "rndRotation", 0x800);
    transfer.Transfer(m_UseWorldSpace, "Simulate in Worldspace?");
    // No alignment of its own: a kind's fields follow these bools directly.
    transfer.Transfer(m_OneShot, "m_OneShot");
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleEmitter)

// ---- The player loop's step ---------------------------------------------------------------

void ParticleEmitter::UpdateAllParticleSystems()
{
    const float deltaTime = GetGameClockDeltaTime();
    // Walked from a list of its own: an emitter that a collision message
    // destroys unlinks itself from whichever list holds it, and emitters that
    // join meanwhile wait for the next frame.
    List<ParticleEmitter> pending;
    pending.swap(ActiveEmitters());
    while (!pending.empty())
    {
        ParticleEmitter& emitter = *pending.front();
        // Relinking takes the node out of pending, which is what moves the loop on. It must come
        // before the update, because the emitter may no longer exist when UpdateEmitter returns.
        ActiveEmitters().push_back(emitter.m_EmittersNode);
        emitter.UpdateEmitter(deltaTime);
    }
}

void ParticleEmitter::InstallPlayerLoopHook()
{
    GetPlayerLoopSeams().rendering.updateParticleSystems = &ParticleEmitter::UpdateAllParticleSystems;
}

// ---- Life cycle ---------------------------------------------------------------------------

void ParticleEmitter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (IsActive())
        ResetEmitterPosition();
    // A one-shot emitter bursts only into an empty array, so leftover particles would hold back
    // the new burst.
    if (m_OneShot)
        ClearParticles();
    UpdateListMembership();
}

void ParticleEmitter::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // Makes an armed animator wait for new emission after reactivation instead of acting on the
    // emission from before.
    m_PrivateInfo.hasEmitted = false;
    m_EmittersNode.RemoveFromList();
}

// Membership depends on being active alone. An emitter that has stopped emitting stays listed, so
// its remaining particles still age and die.
void ParticleEmitter::UpdateListMembership()
{
    if (IsActive())
    {
        if (!m_EmittersNode.IsInList())
            ActiveEmitters().push_back(m_EmittersNode);
    }
    else
    {
        m_EmittersNode.RemoveFromList();
    }
}

Transform* ParticleEmitter::GetTransform() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

void ParticleEmitter::ResetEmitterPosition()
{
    Transform* transform = GetTransform();
    if (m_UseWorldSpace && transform != nullptr)
        m_EmitterPosition = transform->GetPosition();
    else
        m_EmitterPosition = Vector3f::zero;
    // Equal positions mean no movement, hence no inherited velocity on the next emission.
    m_PreviousEmitterPosition = m_EmitterPosition;
}

void ParticleEmitter::ClearParticles()
{
    m_Particles.clear();
    UpdateListMembership();
}

void ParticleEmitter::SetEmit(bool emit)
{
    if (m_Emit == emit)
        return;
    m_Emit = emit;
    UpdateListMembership();
    // The positions aren't tracked while emission is off; without the reset, the whole distance
    // moved meanwhile would count as one frame's movement.
    if (emit)
        ResetEmitterPosition();
}

void ParticleEmitter::Emit(int count)
{
    ResetEmitterPosition();
    // The sign is tested before the cast, which would turn -1 into a huge count. A factor of 0
    // cancels the inherited velocity.
    if (count > 0)
        EmitParticles(unsigned(count), 0.0f);
}

// ---- One frame ----------------------------------------------------------------------------

void ParticleEmitter::UpdateEmitter(float deltaTime)
{
    if (!IsActive() || !m_Enabled)
        return;
    m_PrivateInfo.maxSize = m_MaxSize;
    m_PrivateInfo.maxParticleSize = m_MaxSize;
    m_PrivateInfo.maxEnergy = ClampParticleEnergy(m_MaxEnergy);
    m_PrivateInfo.useWorldSpace = m_UseWorldSpace;
    // Stays set once emission has run, until Deactivate clears it, whereas isEmitting follows the
    // flag each frame.
    if (m_Emit)
        m_PrivateInfo.hasEmitted = true;
    m_PrivateInfo.isEmitting = m_Emit;

    GameObject& gameObject = *GetGameObject();
    ParticleAnimator* animator = gameObject.QueryComponent<ParticleAnimator>();
    if (m_Emit)
    {
        // A finished one-shot system that is about to go emits no new burst.
        const bool suppressed = animator != nullptr && m_OneShot && m_Particles.empty() &&
                                animator->ShouldAutodestruct(m_PrivateInfo);
        if (!suppressed)
            EmitForFrame(deltaTime);
    }
    if (animator != nullptr)
        animator->UpdateAnimator(m_Particles, m_PrivateInfo, deltaTime);
    if (WorldParticleCollider* collider = gameObject.QueryComponent<WorldParticleCollider>())
    {
        // A collision message can destroy this emitter, so after a false result neither its
        // members nor gameObject are touched again.
        if (!collider->UpdateCollider(m_Particles, m_PrivateInfo, deltaTime))
            return;
    }
    if (ParticleRenderer* renderer = gameObject.QueryComponent<ParticleRenderer>())
        renderer->NotifyParticlesChanged();
}

void ParticleEmitter::EmitForFrame(float deltaTime)
{
    // In double: in float 150 + 0.99999994 is already 151.
    const unsigned capacity =
        m_OneShot ? ToParticleCount(double(FloatMin(m_MaxEmission, 16250.0f)) + 0.5)
                  : ToParticleCount(double(FloatMin(m_MaxEmission * m_MaxEnergy, 16250.0f)) + 0.99999994);
    ReserveParticles(capacity);

    float rate = RandomRange(GetEmissionRandom(), m_MinEmission, m_MaxEmission);
    if (rate > float(capacity))
        rate = float(capacity);

    unsigned count = 0;
    if (!m_OneShot)
    {
        // Fractions of a particle carry over. At 50 per second and 0.016 s frames, the first
        // amount is 0.8 and emits none; the second is 1.6, emits one and keeps 0.6.
        const float amount = m_EmissionRemainder + rate * deltaTime;
        count = ToParticleCount(amount);
        // A rate or remainder that is not a number starts over instead of
        // staying NaN for ever.
        m_EmissionRemainder = std::isfinite(amount) ? amount - float(count) : 0.0f;
        // A negative rate must not build up a debt that later frames would have to pay off.
        if (m_EmissionRemainder < 0.0f)
            m_EmissionRemainder = 0.0f;
    }
    else if (m_Particles.empty())
    {
        // Here the rate is a number of particles, not a number per second, and the next burst
        // waits until the last particle is gone.
        count = ToParticleCount(rate + 0.5f);
    }
    const size_t room = m_Particles.capacity() > m_Particles.size() ? m_Particles.capacity() - m_Particles.size() : 0;
    // Particles cut here are lost, not postponed: the remainder has already been reduced by the
    // full count.
    if (count > room)
        count = unsigned(room);

    if (m_UseWorldSpace)
    {
        // Runs even when nothing is emitted, so the difference between the positions never spans
        // more than the latest frame.
        m_PreviousEmitterPosition = m_EmitterPosition;
        Transform* transform = GetTransform();
        m_EmitterPosition = transform != nullptr ? transform->GetPosition() : Vector3f::zero;
    }
    else
    {
        m_PreviousEmitterPosition = m_EmitterPosition = Vector3f::zero;
    }

    // A frame of almost no length uses 1 instead of a huge reciprocal, which would fling particles
    // away if the emitter moved.
    if (count > 0)
        EmitParticles(count, deltaTime > kMinDeltaTime ? 1.0f / deltaTime : 1.0f);
}

void ParticleEmitter::EmitParticles(unsigned count, float inverseDeltaTime)
{
    if (count == 0)
        return;
    if (m_FirstEmission)
    {
        // The first emission never sees a jump from the origin.
        ResetEmitterPosition();
        m_FirstEmission = false;
    }
    const size_t oldSize = m_Particles.size();
    // ReserveParticles returns the whole room, which may exceed the need or fall short of it. With
    // 140 particles, 20 more asked for and room for 150, newSize is 150 and ten are born.
    const size_t newSize = std::min<size_t>(oldSize + count, ReserveParticles(oldSize + count));
    if (newSize <= oldSize)
        return;
    // The new records hold no valid values until SetupParticles has written them, from oldSize to
    // the end.
    m_Particles.resize_uninitialized(newSize);

    Transform* transform = GetTransform();
    Matrix3x3f emissionRotation;
    Vector3f emissionVelocity;
    if (m_UseWorldSpace)
    {
        Quaternionf rotation = Quaternionf::identity();
        if (transform != nullptr)
        {
            m_EmitterPosition = transform->GetPosition();
            rotation = transform->GetRotation();
        }
        QuaternionToMatrix(rotation, emissionRotation);
        // The last term is the emitter's own speed, scaled: 0.1 units in a 0.02 s frame is 5 per
        // second, and a scale of 0.05 passes on 0.25.
        emissionVelocity = emissionRotation.MultiplyVector3(m_LocalVelocity) + m_WorldVelocity +
                           (m_EmitterPosition - m_PreviousEmitterPosition) * inverseDeltaTime *
                               m_EmitterVelocityScale;
    }
    else
    {
        emissionRotation.SetIdentity();
        // Particles in local space already move with the emitter, so no inherited part is added;
        // the world velocity is turned into the emitter's space instead.
        emissionVelocity = m_LocalVelocity +
                           (transform != nullptr ? transform->InverseTransformDirection(m_WorldVelocity) : m_WorldVelocity);
    }
    SetupParticles(m_Particles, emissionVelocity, emissionRotation, int(oldSize));
}

void ParticleEmitter::InitParticleEnergy(Rand& rand, Particle& particle, float deltaTime) const
{
    particle.startEnergy = ClampParticleEnergy(RandomRange(rand, m_MinEnergy, m_MaxEnergy));
    // The animator takes deltaTime off in the frame of birth. The extra 0.001 lets even a particle
    // with start energy 0 survive that first step.
    particle.energy = particle.startEnergy + deltaTime + 0.001f;
}

void ParticleEmitter::InitParticleLook(Rand& rand, Particle& particle) const
{
    particle.rotation = m_RndInitialRotations ? RandomRange(rand, 0.0f, kTwoPI) : 0.0f;
    // Degrees become radians, spread evenly around the base value: 90 without a random part gives
    // about 1.571 per second.
    particle.angularVelocity =
        (RandomRange(rand, -m_RndAngularVelocity, m_RndAngularVelocity) + m_AngularVelocity) / 360.0f * kTwoPI;
}
