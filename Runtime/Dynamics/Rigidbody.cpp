/*
 * Keeps one kit actor in step with a rigid body component. Create builds the actor in the main
 * scene for an active body and in the inactive scene otherwise, carrying the body state over when
 * that changes; ReleaseActor is its counterpart and also cleans up the attached colliders. Setters
 * write to the actor and mirror the value in a field, which feeds serialization and a newly built
 * actor, and the setting getters ask the actor while there is one. Poses flow both ways:
 * TransformChanged pushes Transform moves into the actor, and the depth list links the body for
 * the manager's write-back.
 */
#include "Runtime/Dynamics/Rigidbody.h"

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <vector>

namespace
{

const TransferMetaFlags kBodySettingFlag = 2048;
const TransferMetaFlags kConstraintsFlag = 1;
// A body woken by turning gravity on sleeps again after this long at rest.
const float kGravityWakeCounter = 0.39999998f;
// ReleaseActor gathers the colliders of up to this many shapes without
// allocating (a 1999-byte budget of 32-bit pointers on the device; pointers
// are wider here, the count stays).
const int kInlineColliderCount = 499;

// NaN fails both comparisons and infinity the upper one, so neither is accepted.
bool IsAcceptedMass(float mass)
{
    return mass >= physkit::kMinBodyMass && mass <= physkit::kMaxBodyMass;
}

physkit::Pose PoseOf(const Transform& transform)
{
    physkit::Pose pose;
    transform.GetPositionAndRotation(pose.position, pose.rotation);
    return pose;
}

} // namespace

Rigidbody::Rigidbody(BaseAllocator* allocator, ObjectCreationMode mode)
    : Component(allocator, mode), m_DepthNode(this), m_WriteBackTransform(nullptr), m_Actor(nullptr),
      m_Mass(1.0f), m_Drag(0.0f), m_AngularDrag(0.05f), m_InMainScene(false), m_AutomaticMass(true),
      m_UseGravity(true), m_IsKinematic(false), m_Constraints(0), m_CollisionDetection(0),
      m_AppliedCollisionDetection(0), m_Interpolate(kNoInterpolation), m_TransformDriven(0),
      m_InterpolationInfo(nullptr)
{
}

Rigidbody::~Rigidbody()
{
    // Drops remembered results of body searches, which could still name this body.
    Collider::ForgetFoundBodies();
    // The colliders are cleaned up but not built again from here.
    ReleaseActor(false);
    LeaveDepthList();
}

void Rigidbody::InitializeClass()
{
    // The message's int is the change mask that TransformChanged reads.
    REGISTER_MESSAGE(Rigidbody, kOnTransformChanged, TransformChanged, int, kMessageDataInt);
}

template <class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass", kBodySettingFlag);
    transfer.Transfer(m_Drag, "m_Drag", kBodySettingFlag);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", kBodySettingFlag);
    transfer.Transfer(m_UseGravity, "m_UseGravity", kBodySettingFlag);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    // The stream is aligned between the flags and the integers; moving a field across this point
    // changes the layout of stored data.
    transfer.Align();
    transfer.TransferWithTypeName(m_Constraints, "m_Constraints", kIntTypeName, kConstraintsFlag);
    transfer.TransferWithTypeName(m_CollisionDetection, "m_CollisionDetection", kIntTypeName);
    // Stored bits outside the mask are dropped on reading, because the constraints share one flag
    // word with the gravity and kinematic flags in the kit.
    if constexpr (TransferFunction::IsReading())
        m_Constraints &= kConstraintsMask;
}

IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)

Transform& Rigidbody::GetTransform() const
{
    return *GetGameObject()->QueryComponent<Transform>();
}

// ---- Life cycle ----------------------------------------------------------------------------------------

void Rigidbody::Create(bool active)
{
    // An actor already in the right scene is kept. A body without an actor goes on either way, so
    // an inactive body gets one too, in the inactive scene.
    if (m_Actor != nullptr && m_InMainScene == active)
        return;
    Collider::ForgetFoundBodies();
    physkit::Scene* scene = active ? GetPhysicsScene() : GetInactivePhysicsScene();
    if (scene == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    physkit::BodyDesc body;
    body.solverIterationCount = manager != nullptr ? manager->GetSolverIterationCount() : 6;
    if (m_Actor != nullptr)
    {
        // Changing scenes keeps the whole body state.
        m_Actor->SaveBodyToDesc(body);
        // Comes after the save, because the state lives in the old actor. The colliders are
        // rebuilt while this body has no actor, so their search leaves it out.
        ReleaseActor(true);
    }
    else
    {
        // Unit inertia and the plain mass, just as UpdateMassFromShapes leaves a body that has no
        // weighing colliders.
        body.massSpaceInertia = Vector3f(1.0f, 1.0f, 1.0f);
        body.mass = m_Mass;
        body.linearDamping = m_Drag;
        body.angularDamping = m_AngularDrag;
        // The kit's gravity flag is the inverse of the field: it is raised when m_UseGravity is
        // false.
        body.flags = (m_UseGravity ? 0 : physkit::kBodyDisableGravity) |
                     (m_IsKinematic ? physkit::kBodyKinematic : 0) | (m_Constraints & kConstraintsMask);
    }
    physkit::ActorDesc actorDesc;
    actorDesc.body = &body;
    actorDesc.userData = this;
    m_Actor = scene->CreateActor(actorDesc);
    if (m_Actor == nullptr)
        return;
    m_InMainScene = active;
    // The descriptor filled above carries no group, so a new actor in the main scene is given its
    // contact group again.
    if (active && GetGameObject() != nullptr)
        SupportedMessagesDidChange(GetGameObject()->GetSupportedMessages());
    // Runs last because it tests m_Actor and m_InMainScene. ReleaseActor deleted the old node, so
    // a body that moved to the main scene gets a new one and a body that left it gets none.
    UpdateInterpolationNode();
}

void Rigidbody::ReleaseActor(bool reattach)
{
    if (m_Actor != nullptr)
    {
        Collider::ForgetFoundBodies();
        int shapeCount = m_Actor->GetShapeCount();
        Collider* inlineColliders[kInlineColliderCount];
        std::vector<Collider*> heapColliders;
        Collider** colliders = inlineColliders;
        // 499 shapes still fit the array on the stack; 500 go to the vector.
        if (shapeCount > kInlineColliderCount)
        {
            heapColliders.resize(shapeCount);
            colliders = heapColliders.data();
        }
        // The colliders are copied out before the first Cleanup, so the loops below do not depend
        // on what it does to the actor's shape list.
        for (int i = 0; i < shapeCount; ++i)
            colliders[i] = static_cast<Collider*>(m_Actor->GetShape(i)->GetUserData());
        for (int i = 0; i < shapeCount; ++i)
            colliders[i]->Cleanup();
        // Released through the actor's own scene, which may be the main or the inactive one.
        m_Actor->GetScene().ReleaseActor(m_Actor);
        m_Actor = nullptr;
        if (reattach)
        {
            // Each enabled collider is built again with this body ignored, so it attaches
            // elsewhere or stands alone.
            for (int i = 0; i < shapeCount; ++i)
                colliders[i]->CreateIfEnabled(this);
            // What their walks found skipped this body.
            Collider::ForgetFoundBodies();
        }
        delete m_InterpolationInfo;
        m_InterpolationInfo = nullptr;
        // Shapes built from here on take the stored mode, so it counts as applied and
        // SetCollisionDetectionMode has nothing to rebuild.
        m_AppliedCollisionDetection = m_CollisionDetection;
    }
    LeaveDepthList();
}

void Rigidbody::LeaveDepthList()
{
    // The link and the cached Transform are dropped together; AwakeFromLoad sets them together.
    // Calling this on an unlinked body is expected, as several paths end here.
    m_DepthNode.RemoveFromList();
    m_WriteBackTransform = nullptr;
}

void Rigidbody::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Collider::ForgetFoundBodies();
    // Everything below reaches for the game object, its Transform or its name.
    if (GetGameObject() == nullptr)
        return;
    // Before Create, which copies m_Mass into the kit's descriptor unchecked.
    CheckStoredMass();
    Create(IsActive());
    // Create may have kept an existing actor, which knows nothing of newly loaded fields; the
    // setters push them in. SetIsKinematic comes before the pose is set below, since it clears
    // m_TransformDriven and the pose sets it again for a kinematic body.
    if ((mode & 2) == 0)
    {
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetConstraints(m_Constraints);
    }
    UpdateInterpolationNode();
    if (IsActive())
        SetPoseFromTransform();
    if (!m_IsKinematic)
        m_TransformDriven = 0;
    // Comes after Create, so the colliders find this body with its actor in the main scene.
    if ((mode & kAwakeFromActivation) != 0)
        RecreateCollidersItCarries();
    // Unlinked first, so a body that awakes again is filed under its present depth. Only bodies in
    // the main scene are linked, since the others are not simulated.
    LeaveDepthList();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (m_Actor != nullptr && m_InMainScene && manager != nullptr)
    {
        m_WriteBackTransform = &GetTransform();
        manager->AddBodyByDepth(m_WriteBackTransform->GetHierarchyDepth(), m_DepthNode);
    }
}

// The colliders of this game object and of the descendants with no active
// body of their own between: the ones this body now carries. Below another
// active body every collider keeps that body, so the walk stops there, and
// activating a chain of bodies costs the chain, not the chain times its depth.
void Rigidbody::RecreateCollidersItCarries()
{
    Transform& own = GetTransform();
    MessageData none;
    own.VisitSubtreeDepthFirst(
        [&](Transform& transform)
        {
            GameObject* gameObject = transform.GetGameObject();
            if (gameObject == nullptr)
                return true;
            const Rigidbody* body = gameObject->QueryComponent<Rigidbody>();
            // With body A, a plain child B, and below it an active body C with a child D, A and B
            // get the message while C and D are left alone. The own Transform is exempt, or the
            // walk would end at its first step.
            if (&transform != &own && body != nullptr && body->IsActive())
                return false;
            gameObject->SendMessageAny(kForceRecreateCollider, none);
            return true;
        });
}

void Rigidbody::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Collider::ForgetFoundBodies();
    // A body about to be destroyed with its game object is not moved to the inactive scene; the
    // destructor releases its actor.
    if (operation != kWillDestroyGameObjectDeactivate)
        Create(false);
    LeaveDepthList();
}

void Rigidbody::Reset()
{
    Super::Reset();
    // With an actor the setters change kit and field together. Without one most of them return at
    // once, so the fields are written directly.
    if (m_Actor != nullptr)
    {
        SetMass(1.0f);
        SetAngularDrag(0.05f);
        SetDrag(0.0f);
        SetConstraints(0);
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    else
    {
        m_Mass = 1.0f;
        m_AngularDrag = 0.05f;
        m_Drag = 0.0f;
        m_Constraints = 0;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_CollisionDetection = m_AppliedCollisionDetection = 0;
    }
    m_Interpolate = kNoInterpolation;
}

// The stored mass goes into the kit's body as it is: one the kit cannot
// simulate (3.4e38 overflows the gravity on it, the inverse of 1e-38 the
// step) is brought into its range.
void Rigidbody::CheckStoredMass()
{
    if (IsAcceptedMass(m_Mass))
        return;
    const float stored = m_Mass;
    // A stored 3.4e38 becomes 1e15 and 1e-38 becomes 1e-7, while zero, negative, infinite and NaN
    // masses become 1.
    m_Mass = std::isfinite(stored) && stored > 0.0f
                 ? std::min(std::max(stored, physkit::kMinBodyMass), physkit::kMaxBodyMass)
                 : 1.0f;
    ErrorString(FormatString("The rigidbody of \"%s\" has the mass %g; a mass must lie in 1e-07 to 1e+15. It is %g.",
                             GetGameObject()->GetName(), double(stored), double(m_Mass)));
}

// Actor group 2 asks for ongoing contacts, 1 for their start and end, 0 for none.
void Rigidbody::SupportedMessagesDidChange(int mask)
{
    if (m_Actor == nullptr)
        return;
    // Ongoing contacts win when both kinds are asked for. The group has to follow the mask, or the
    // kit would report too little for the scripts present.
    m_Actor->SetGroup((mask & kHasCollisionStay) ? 2 : ((mask & kHasCollisionEnterExit) ? 1 : 0));
}

// ---- Settings --------------------------------------------------------------------------------------------

// The field keeps only a mass the kit can take, so a refused value changes nothing.
void Rigidbody::SetMass(float mass)
{
    if (IsAcceptedMass(mass))
        m_Mass = mass;
    else if (m_Actor != nullptr)
        m_Actor->SetMass(mass); // refused, and reported, by the kit
    // Works from m_Mass, so a refused value is undone here as well: SetMass(-1) on a body of mass
    // 2 leaves both field and actor at 2.
    if (m_Actor != nullptr)
        UpdateMassFromShapes();
}

float Rigidbody::GetMass() const
{
    return m_Actor != nullptr ? m_Actor->GetMass() : m_Mass;
}

void Rigidbody::UpdateMassFromShapes()
{
    if (m_Actor == nullptr)
        return;
    // With weighing colliders the kit spreads m_Mass over the shapes; the zero density says that
    // the total mass counts.
    if (m_WeighingColliders > 0)
    {
        m_Actor->UpdateMassFromShapes(0.0f, m_Mass);
        return;
    }
    // Nothing to weigh: the centre of mass returns to the body's origin and the inertia to 1, so
    // values from shapes that are gone do not linger.
    m_Actor->SetMass(m_Mass);
    m_Actor->SetCMassLocalPose(physkit::Pose());
    m_Actor->SetMassSpaceInertia(Vector3f(1.0f, 1.0f, 1.0f));
}

void Rigidbody::SetDrag(float drag)
{
    if (m_Actor == nullptr)
        return;
    m_Actor->SetLinearDamping(drag);
    // Read back, so the field holds what the kit took and not what was asked for.
    m_Drag = m_Actor->GetLinearDamping();
}

float Rigidbody::GetDrag() const
{
    return m_Actor != nullptr ? m_Actor->GetLinearDamping() : m_Drag;
}

void Rigidbody::SetAngularDrag(float drag)
{
    if (m_Actor == nullptr)
        return;
    m_Actor->SetAngularDamping(drag);
    // Read back for the same reason as in SetDrag.
    m_AngularDrag = m_Actor->GetAngularDamping();
}

float Rigidbody::GetAngularDrag() const
{
    return m_Actor != nullptr ? m_Actor->GetAngularDamping() : m_AngularDrag;
}

void Rigidbody::SetUseGravity(bool use)
{
    if (m_Actor == nullptr)
        return;
    if (use)
    {
        m_Actor->ClearBodyFlag(physkit::kBodyDisableGravity);
        // A sleeping body is not simulated, so without this it would hang in place when its
        // gravity comes back.
        m_Actor->WakeUp(kGravityWakeCounter);
    }
    else
    {
        m_Actor->RaiseBodyFlag(physkit::kBodyDisableGravity);
    }
    m_UseGravity = use;
}

bool Rigidbody::GetUseGravity() const
{
    return m_Actor != nullptr ? (m_Actor->GetBodyFlags() & physkit::kBodyDisableGravity) == 0 : m_UseGravity;
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    if (m_Actor == nullptr)
        return;
    if (kinematic)
        m_Actor->RaiseBodyFlag(physkit::kBodyKinematic);
    else
        m_Actor->ClearBodyFlag(physkit::kBodyKinematic);
    m_IsKinematic = kinematic;
    UpdateInterpolationNode();
    // The flag is 1 while a kinematic body's target came from its Transform and 0 after a script's
    // move; a change of kind starts afresh.
    m_TransformDriven = 0;
}

bool Rigidbody::GetIsKinematic() const
{
    return m_Actor != nullptr ? (m_Actor->GetBodyFlags() & physkit::kBodyKinematic) != 0 : m_IsKinematic;
}

void Rigidbody::SetConstraints(int constraints)
{
    if (m_Actor == nullptr)
        return;
    // All constraint bits are cleared before the new ones are raised, since raising alone could
    // not free an axis. The mask keeps the gravity and kinematic flags out of it.
    m_Actor->ClearBodyFlag(kConstraintsMask);
    m_Actor->RaiseBodyFlag(constraints & kConstraintsMask);
    m_Constraints = constraints & kConstraintsMask;
}

int Rigidbody::GetConstraints() const
{
    return m_Actor != nullptr ? static_cast<int>(m_Actor->GetBodyFlags() & kConstraintsMask) : m_Constraints;
}

void Rigidbody::SetFreezeRotation(bool freeze)
{
    // Changes the rotation bits only; the other constraint bits are read back and passed on.
    SetConstraints(freeze ? (GetConstraints() | kFreezeRotation) : (GetConstraints() & ~kFreezeRotation));
}

bool Rigidbody::GetFreezeRotation() const
{
    // True only with every rotation bit set; a partly frozen rotation answers false.
    return (GetConstraints() & kFreezeRotation) == kFreezeRotation;
}

// The colliders' shapes carry the continuous-collision data: they are rebuilt.
void Rigidbody::SetCollisionDetectionMode(int mode)
{
    // Compared with the applied mode and not with m_CollisionDetection, which loading may already
    // have overwritten: AwakeFromLoad passes that very field, and the rebuild would be skipped.
    if (mode == m_AppliedCollisionDetection)
        return;
    // Stored before the colliders are rebuilt, so that the new mode is in place when they are.
    m_CollisionDetection = m_AppliedCollisionDetection = mode;
    if (m_Actor == nullptr)
        return;
    // Copied out because ReCreate replaces shapes, which would upset a walk over the actor's own
    // list.
    std::vector<Collider*> colliders;
    for (int i = 0; i < m_Actor->GetShapeCount(); ++i)
        colliders.push_back(static_cast<Collider*>(m_Actor->GetShape(i)->GetUserData()));
    for (Collider* collider : colliders)
        collider->ReCreate();
}

void Rigidbody::SetInterpolation(UInt8 interpolation)
{
    m_Interpolate = interpolation;
    UpdateInterpolationNode();
}

void Rigidbody::UpdateInterpolationNode()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (m_Interpolate != kNoInterpolation && m_Actor != nullptr && m_InMainScene && manager != nullptr)
    {
        // An existing node is kept with its pose and skip flag. A new one starts with skip set, so
        // it is not interpolated until that is cleared.
        if (m_InterpolationInfo == nullptr)
        {
            m_InterpolationInfo = new RigidbodyInterpolationInfo(this);
            manager->GetInterpolationList().push_back(m_InterpolationInfo->node);
        }
        return;
    }
    // Deleting the node also unlinks it from the manager's list; null is fine here.
    delete m_InterpolationInfo;
    m_InterpolationInfo = nullptr;
}

// ---- State -------------------------------------------------------------------------------------------------

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? m_Actor->GetLinearVelocity() : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor != nullptr)
        m_Actor->SetLinearVelocity(velocity);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? m_Actor->GetAngularVelocity() : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor != nullptr)
        m_Actor->SetAngularVelocity(velocity);
}

Vector3f Rigidbody::GetPosition() const
{
    // The simulated pose, which can differ from the Transform's while the body is interpolated.
    return m_Actor != nullptr ? m_Actor->GetGlobalPose().position : Vector3f(0.0f, 0.0f, 0.0f);
}

Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor != nullptr ? m_Actor->GetGlobalPose().rotation : Quaternionf::identity();
}

bool Rigidbody::IsSleeping() const
{
    return m_Actor != nullptr && m_Actor->IsSleeping();
}

void Rigidbody::SetSkipInterpolation()
{
    // Without this the body would be seen sliding from its old place to the new one after a
    // teleport.
    if (m_InterpolationInfo != nullptr)
        m_InterpolationInfo->skip = 1;
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        // Place and target are set alike, so the body stands there at once and has no other target
        // to head for.
        m_Actor->SetGlobalPosition(position);
        m_Actor->MoveGlobalPosition(position);
        m_TransformDriven = 0;
        return;
    }
    SetSkipInterpolation();
    m_Actor->SetGlobalPosition(position);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    // Same split as in SetPosition: a kinematic body gets place and target, another one is
    // teleported and skips interpolation.
    if (m_IsKinematic)
    {
        m_Actor->SetGlobalOrientation(rotation);
        m_Actor->MoveGlobalOrientation(rotation);
        m_TransformDriven = 0;
        return;
    }
    SetSkipInterpolation();
    m_Actor->SetGlobalOrientation(rotation);
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    // A kinematic body only gets a target here, which the next step carries it to; SetPosition
    // would also place it at once.
    if (m_IsKinematic)
    {
        m_Actor->MoveGlobalPosition(position);
        m_TransformDriven = 0;
        return;
    }
    // Unlike SetPosition this leaves the skip flag alone, so interpolation is not interrupted.
    m_Actor->SetGlobalPosition(position);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    // The kit is given a unit rotation even if the caller's has drifted in length.
    Quaternionf unit = NormalizeSafe(rotation);
    if (m_IsKinematic)
    {
        m_Actor->MoveGlobalOrientation(unit);
        m_TransformDriven = 0;
        return;
    }
    m_Actor->SetGlobalOrientation(unit);
}

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    // Forces on a kinematic body are dropped here, since its motion comes from its targets alone.
    if (m_Actor != nullptr && !m_IsKinematic)
        m_Actor->AddForce(force, mode);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    // The same rule as AddForce, with the vector taken in the body's own axes.
    if (m_Actor != nullptr && !m_IsKinematic)
        m_Actor->AddLocalForce(force, mode);
}

void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    if (m_Actor != nullptr && !m_IsKinematic)
        m_Actor->AddTorque(torque, mode);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    if (m_Actor != nullptr && !m_IsKinematic)
        m_Actor->AddLocalTorque(torque, mode);
}

// ---- Following the Transform ---------------------------------------------------------------------------

void Rigidbody::SetPoseFromTransform()
{
    if (m_Actor == nullptr)
        return;
    physkit::Pose pose = PoseOf(GetTransform());
    if (m_IsKinematic)
    {
        // The target is set along with the pose, and the flag records that it came from the
        // Transform.
        m_Actor->SetGlobalPose(pose);
        m_Actor->MoveGlobalPose(pose);
        m_TransformDriven = 1;
        return;
    }
    m_Actor->SetGlobalPose(pose);
}

// Non-kinematic bodies are placed (and skip interpolation); kinematic ones
// get a target, placed first unless animation stepped in the fixed step
// moved the Transform.
template <class Value>
void Rigidbody::FollowTransformValue(const Value& value, void (physkit::Actor::*place)(const Value&),
                                     void (physkit::Actor::*move)(const Value&), bool animated)
{
    if (!m_IsKinematic)
    {
        (m_Actor->*place)(value);
        SetSkipInterpolation();
        return;
    }
    // A Transform going from x = 0 to x = 5 puts the body at 5 at once, with target 5. When
    // animated, the body stays at 0 and travels to 5 in the step, so it can push what lies
    // between.
    if (!animated)
        (m_Actor->*place)(value);
    (m_Actor->*move)(value);
    m_TransformDriven = 1;
}

void Rigidbody::TransformChanged(int mask)
{
    if (m_Actor == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // The manager writing simulated poses back: nothing to follow.
    if (manager != nullptr && !manager->IsTransformMessageEnabled() && !m_IsKinematic && !m_Actor->IsSleeping())
        return;
    const Transform& transform = GetTransform();
    bool animated = (mask & 16) != 0;
    // Position and rotation together, or a scale change, take the whole pose. Otherwise only the
    // part that changed is passed on, so the actor's other half is not overwritten from the
    // Transform.
    if (((mask & kPositionRotationChanged) == kPositionRotationChanged) || (mask & kScaleChanged) != 0)
        FollowTransformValue(PoseOf(transform), &physkit::Actor::SetGlobalPose, &physkit::Actor::MoveGlobalPose,
                             animated);
    else if ((mask & kRotationChanged) != 0)
        FollowTransformValue(transform.GetRotation(), &physkit::Actor::SetGlobalOrientation,
                             &physkit::Actor::MoveGlobalOrientation, animated);
    else if ((mask & kPositionChanged) != 0)
        FollowTransformValue(transform.GetPosition(), &physkit::Actor::SetGlobalPosition,
                             &physkit::Actor::MoveGlobalPosition, animated);
}
