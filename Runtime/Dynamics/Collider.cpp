/*
 * Ties a collider component to one kit shape, which hangs either on the actor of the nearest
 * active Rigidbody at or above it or on a static actor of its own. FinalizeCreate takes a filled
 * descriptor, searches for the body and makes the shape; Cleanup takes it down again. An actor's
 * user data tells the two cases apart: it is the Rigidbody, or null for a static actor. Searches
 * up the parents share one cache between the colliders, which has to be marked stale when a body
 * wakes or leaves. Transform messages then either move the shape or rebuild it on another body.
 */
#include "Runtime/Dynamics/Collider.h"

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cfloat>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace
{

const TransferMetaFlags kColliderSettingFlag = 2048;
const TransferMetaFlags kEnabledFlag = 257;
const char* const kIllegalParameters =
    "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.";
const char* const kCouldNotCreateActor =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";
const char* const kNotFinite = "Invalid parameter because it was infinity or nan.";

// Errors that name this collider as their context.
#define ErrorStringCollider(message) \
    LogAssertMessageString((message), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID())

// The component needs a game object with a Transform; neither is checked.
Transform& TransformOf(const Component& component)
{
    return *component.GetGameObject()->QueryComponent<Transform>();
}

} // namespace

// Group 2 asks for ongoing contacts, 1 for their start and end, 0 for none.
int Collider::ActorGroupForMessages(int mask)
{
    // Stay is tested first, so a mask with both kinds of message gives 2.
    return (mask & kHasCollisionStay) ? 2 : ((mask & kHasCollisionEnterExit) ? 1 : 0);
}

Collider::Collider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Component(allocator, mode), m_Shape(nullptr), m_IsTrigger(false), m_Enabled(true)
{
}

Collider::~Collider()
{
    ForgetFoundBodies();
    // The derived part is already gone, so this runs Collider's own version. A class that
    // overrides Cleanup has to call it in its own destructor.
    Cleanup();
}

void Collider::InitializeClass()
{
    REGISTER_MESSAGE_VOID(Collider, kOnLayersChanged, LayersChanged);
    REGISTER_MESSAGE_VOID(Collider, kForceRecreateCollider, ForceRecreate);
    REGISTER_MESSAGE(Collider, kOnTransformChanged, TransformChanged, int, kMessageDataInt);
}

template <class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material", kColliderSettingFlag);
    transfer.Transfer(m_IsTrigger, "m_IsTrigger", kColliderSettingFlag);
    transfer.Transfer(m_Enabled, "m_Enabled", kEnabledFlag);
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(Collider)

Transform& Collider::GetTransform() const
{
    return TransformOf(*this);
}

// ---- Life cycle ------------------------------------------------------------------------------------------

void Collider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (!IsActive() || !m_Enabled)
    {
        Cleanup();
        return;
    }
    if (m_Shape != nullptr)
    {
        // The loaded fields may differ from what a living shape was made with, so both are applied
        // again. Sizes are not handled here.
        SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    GetShape();
}

void Collider::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Cleanup();
}

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    // The old shape goes first and GetShape then reads the new m_Enabled: disabling ends without a
    // shape, enabling makes one if the component is active.
    Cleanup();
    GetShape();
}

// Makes the shape on demand. The answer is null while the component is inactive or disabled or
// when Create fails, and after a failure the next call tries again.
physkit::Shape* Collider::GetShape()
{
    if (m_Shape == nullptr && IsActive() && m_Enabled)
        Create(nullptr);
    return m_Shape;
}

void Collider::CreateIfEnabled(const Rigidbody* ignoreRigidbody)
{
    if (IsActive() && m_Enabled)
        Create(ignoreRigidbody);
}

// Rebuilds only what exists: a collider without a shape stays without one, so this cannot bring a
// disabled collider to life.
void Collider::ReCreate()
{
    if (m_Shape == nullptr)
        return;
    Cleanup();
    Create(nullptr);
}

void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    // Done while the shape still exists, because the body is found through the shape's actor. A
    // set m_CountedWeight means RecountWeight found a body, so the result is used unchecked.
    if (m_CountedWeight)
    {
        m_CountedWeight = false;
        GetAttachedRigidbody()->CountWeighingCollider(-1);
    }
    // Skeleton and actor are read before the release, since the shape cannot be asked afterwards.
    // The skeleton itself goes last, once the shape using it is gone.
    physkit::CCDSkeleton* skeleton = m_Shape->GetCCDSkeleton();
    physkit::Actor& actor = m_Shape->GetActor();
    // A body's actor outlives its shapes; a static actor is this collider's own.
    if (actor.GetUserData() != nullptr)
        actor.ReleaseShape(m_Shape);
    else
        actor.GetScene().ReleaseActor(&actor);
    if (skeleton != nullptr && GetPhysicsSDK() != nullptr)
        GetPhysicsSDK()->ReleaseCCDSkeleton(skeleton);
    m_Shape = nullptr;
}

// Makes the shape for a filled descriptor and stores it in m_Shape, so an older shape has to be
// cleaned up before. Without a scene, with an invalid descriptor or when the kit refuses the
// actor, it returns without making one.
void Collider::FinalizeCreate(physkit::ShapeDesc& desc, bool applyMaterial, const Rigidbody* ignoreRigidbody)
{
    physkit::Scene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (m_IsTrigger)
    {
        desc.flags |= physkit::kShapeTriggerFlags;
        // Without a manager, raycasts count as hitting triggers. SetIsTrigger follows the same
        // rule, so a shape made as a trigger and one turned into a trigger later behave alike.
        if (manager != nullptr && !manager->GetRaycastsHitTriggers())
            desc.flags |= physkit::kShapeDisableRaycasting;
    }
    Rigidbody* body = FindNewAttachedRigidbody(ignoreRigidbody);
    desc.userData = this;
    if (applyMaterial)
        desc.materialIndex = GetMaterialIndex();
    desc.group = GetGameObject()->GetLayer();
    if (!desc.IsValid())
    {
        ErrorStringCollider(kIllegalParameters);
        return;
    }

    if (body == nullptr)
    {
        const physkit::ShapeDesc* shapes[] = {&desc};
        physkit::ActorDesc actorDesc;
        actorDesc.shapes = shapes;
        actorDesc.shapeCount = 1;
        // Made where its Transform stands (the centre follows below): made at
        // the origin, every static collider of a level would first be piled
        // at one point, where each new one searches all the others. A pose
        // the kit refuses is refused, told, by the fetch below.
        physkit::Pose pose;
        GetTransform().GetPositionAndRotation(pose.position, pose.rotation);
        if (physkit::IsUsablePose(pose))
            actorDesc.globalPose = pose;
        physkit::Actor* actor = scene->CreateActor(actorDesc);
        if (actor == nullptr)
        {
            ErrorStringCollider(kCouldNotCreateActor);
            return;
        }
        m_Shape = actor->GetShape(0);
        // A virtual call, so a collider with a centre can place its shape in its own way.
        FetchPoseFromTransform();
        // Message changes pass by a collider without a shape, so the present mask is applied now
        // that the actor exists.
        SupportedMessagesDidChange(GetGameObject()->GetSupportedMessages());
        return;
    }

    // Mode 0 needs no skeleton, any other mode gets one, and mode 2 also sets the dynamic against
    // dynamic flag. The skeleton is made after the validity check, so that early return has none
    // to give back.
    if (body->GetCollisionDetectionMode() != 0)
    {
        if (body->GetCollisionDetectionMode() == 2)
            desc.flags |= physkit::kShapeDynamicDynamicCCD;
        desc.ccdSkeleton = CreateCCDSkeleton(0.5f);
    }
    body->Create(true);
    physkit::Actor* actor = body->GetActor();
    if (actor == nullptr)
    {
        ErrorStringCollider(kCouldNotCreateActor);
    }
    else
    {
        physkit::Pose pose;
        // A pose that is not finite leaves the collider without a shape, and the skeleton is then
        // released at the end.
        if (GetRelativeToParentPose(GetTransform(), TransformOf(*body), pose.position, pose.rotation))
        {
            desc.localPose = pose;
            m_Shape = actor->CreateShape(desc);
            // Has to follow the assignment of m_Shape, through which it finds the body.
            RecountWeight();
        }
        // Triggers and raycast colliders do not weigh, so adding one leaves the body's mass data
        // alone.
        if (!m_IsTrigger && GetClassIDVirtual() != ClassID(RaycastCollider))
            actor->UpdateMassFromShapes(0.0f, body->GetMass());
    }
    // Once a shape holds the skeleton, Cleanup gets it back from there. Without a shape this is
    // the last place that knows it.
    if (m_Shape == nullptr && desc.ccdSkeleton != nullptr && GetPhysicsSDK() != nullptr)
        GetPhysicsSDK()->ReleaseCCDSkeleton(desc.ccdSkeleton);
}

// ---- Settings ---------------------------------------------------------------------------------------------

void Collider::SetIsTrigger(bool trigger)
{
    // Stored before the shape is checked, so a later FinalizeCreate picks it up, and before
    // RecountWeight, which reads it.
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetFlag(physkit::kShapeTriggerFlags, trigger);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    bool raycastsHitTriggers = manager == nullptr || manager->GetRaycastsHitTriggers();
    // Raycasting is switched off only for a trigger while raycasts skip triggers; turning the
    // trigger off clears the flag in either case.
    m_Shape->SetFlag(physkit::kShapeDisableRaycasting, raycastsHitTriggers ? false : trigger);
    RecountWeight();
    RefreshAttachedRigidbodyMass();
}

// Brings the body's count of weighing colliders in line with this one. m_CountedWeight remembers
// whether it is already counted, so a trigger turned solid adds 1 once and a second call changes
// nothing.
void Collider::RecountWeight()
{
    Rigidbody* body = GetAttachedRigidbody();
    const bool weighs = body != nullptr && !m_IsTrigger && GetClassIDVirtual() != ClassID(RaycastCollider);
    if (weighs == m_CountedWeight)
        return;
    m_CountedWeight = weighs;
    if (body != nullptr)
        body->CountWeighingCollider(weighs ? 1 : -1);
}

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    // Kept even without a shape; FinalizeCreate reads it when it is asked to apply the material.
    m_Material = material;
    if (m_Shape != nullptr)
        m_Shape->SetMaterial(GetMaterialIndex());
}

// A missing material and one with a negative index both give 0, so the kit is never handed a
// negative index.
int Collider::GetMaterialIndex() const
{
    PhysicMaterial* material = m_Material;
    if (material == nullptr || material->GetMaterialIndex() < 0)
        return 0;
    return material->GetMaterialIndex();
}

// ---- Attachment ------------------------------------------------------------------------------------------

namespace
{
// What walks found for the transforms they passed: the nearest active body
// above each (null: none), kept until a body wakes or leaves, a father
// changes anywhere, or a collider goes. A walk starts at a collider below
// every transform it passes, so whatever could change the answer of a
// transform kept here is one of those: a father change above the collider
// is counted before any collider hears of it, and the collider leaving the
// subtree is a father change or its end. The same holds for a transform that
// is destroyed, so no key outlives its transform. Forgotten once per father
// change, not once for each collider that hears of it: the colliders under a
// moved chain share the walk up it.
struct FoundBodies
{
    std::unordered_map<const Transform*, Rigidbody*> byTransform;
    // The father change count the map was filled at. A map filled at 7 is dropped when a lookup
    // finds the count at 8.
    uint64_t fatherChanges = 0;
    bool stale = false;
};

// Never destroyed: a collider may go after the statics at exit.
FoundBodies& Found()
{
    static FoundBodies* found = new FoundBodies;
    return *found;
}

// Freed, not cleared: a clear walks every bucket the largest walk made.
std::unordered_map<const Transform*, Rigidbody*>& CurrentFoundBodies()
{
    FoundBodies& found = Found();
    const uint64_t fatherChanges = Transform::GetFatherChangeCount();
    if (found.stale || found.fatherChanges != fatherChanges)
    {
        std::unordered_map<const Transform*, Rigidbody*>().swap(found.byTransform);
        found.stale = false;
        found.fatherChanges = fatherChanges;
    }
    return found.byTransform;
}

// A body answers when it is active and not the one being left.
bool IsUsableBody(const Rigidbody* body, const Rigidbody* ignoreRigidbody)
{
    // Null counts as usable because "no body above" is an answer worth reusing. ActiveBodyOn,
    // which looks for a real body, rules null out itself.
    return body == nullptr || (body != ignoreRigidbody && body->IsActive());
}

Rigidbody* ActiveBodyOn(GameObject& gameObject, const Rigidbody* ignoreRigidbody)
{
    Rigidbody* body = gameObject.QueryComponent<Rigidbody>();
    return body != nullptr && IsUsableBody(body, ignoreRigidbody) ? body : nullptr;
}
} // namespace

void Collider::ForgetFoundBodies()
{
    // Only marks the map. It is dropped at the next lookup, so several bodies waking in a row cost
    // one refill.
    Found().stale = true;
}

// Lets a collider passed on the way up answer from its living shape, including "none" when its
// actor is static. On false outBody is untouched, so the walk in FindNewAttachedRigidbody goes on
// with found still null.
bool Collider::KnowsBodyAbove(const Rigidbody* ignoreRigidbody, Rigidbody*& outBody) const
{
    if (m_Shape == nullptr || !IsUsableBody(GetAttachedRigidbody(), ignoreRigidbody))
        return false;
    outBody = GetAttachedRigidbody();
    return true;
}

Rigidbody* Collider::FindNewAttachedRigidbody(const Rigidbody* ignoreRigidbody) const
{
    if (Rigidbody* own = ActiveBodyOn(*GetGameObject(), ignoreRigidbody))
        return own;
    // Answers that skipped a body still active hold while that body's
    // colliders leave it: the body forgets them once they have (ReleaseActor).
    std::unordered_map<const Transform*, Rigidbody*>& known = CurrentFoundBodies();
    std::vector<const Transform*> passed;
    Rigidbody* found = nullptr;
    // Climbs until a body, a cached answer or a collider with a shape settles the question. With a
    // body on B and the collider under A under B, A is passed and B answers; A is then remembered,
    // and a sibling under A stops there at once.
    for (Transform* father = GetTransform().GetParent(); father != nullptr; father = father->GetParent())
    {
        GameObject* gameObject = father->GetGameObject();
        if (gameObject != nullptr && (found = ActiveBodyOn(*gameObject, ignoreRigidbody)) != nullptr)
            break;
        auto entry = known.find(father);
        // An entry naming the ignored or an inactive body is passed over, and the walk goes on
        // above it.
        if (entry != known.end() && IsUsableBody(entry->second, ignoreRigidbody))
        {
            found = entry->second;
            break;
        }
        const Collider* collider = gameObject != nullptr ? gameObject->QueryComponent<Collider>() : nullptr;
        if (collider != nullptr && collider->KnowsBodyAbove(ignoreRigidbody, found))
            break;
        passed.push_back(father);
    }
    for (const Transform* transform : passed)
        known.emplace(transform, found);
    return found;
}

Rigidbody* Collider::GetAttachedRigidbody() const
{
    // Null means either no shape or a static actor; a caller that must tell them apart has to
    // check m_Shape.
    return m_Shape != nullptr ? static_cast<Rigidbody*>(m_Shape->GetActor().GetUserData()) : nullptr;
}

void Collider::RefreshAttachedRigidbodyMass()
{
    Rigidbody* body = GetAttachedRigidbody();
    if (body != nullptr)
        body->UpdateMassFromShapes();
}

void Collider::SupportedMessagesDidChange(int mask)
{
    // Only a static actor belongs to this collider alone. A body's actor may carry other
    // colliders' shapes, so its group is left untouched.
    if (m_Shape != nullptr && m_Shape->GetActor().GetUserData() == nullptr)
        m_Shape->GetActor().SetGroup(ActorGroupForMessages(mask));
}

void Collider::LayersChanged()
{
    if (m_Shape != nullptr)
        m_Shape->SetGroup(GetGameObject()->GetLayer());
}

// A body above woke: the collider moves onto the body it now finds. One
// inactive or disabled has no shape to move, and one already on that body
// (made earlier in the same activation) stays as it is.
void Collider::ForceRecreate()
{
    if (!IsActive() || !m_Enabled)
        return;
    // The shape is checked first because without one the attached body reads as null, which would
    // match a search that finds no body.
    if (m_Shape != nullptr && GetAttachedRigidbody() == FindNewAttachedRigidbody(nullptr))
        return;
    Create(nullptr);
}

// ---- Poses -------------------------------------------------------------------------------------------------

bool Collider::RelativeToBody(const Transform& bodyTransform, const Vector3f& worldPosition,
                              const Quaternionf& worldRotation, Vector3f& outPosition, Quaternionf& outRotation)
{
    Vector3f bodyPosition;
    Quaternionf bodyRotation;
    bodyTransform.GetPositionAndRotation(bodyPosition, bodyRotation);
    Quaternionf inverse = Conjugate(bodyRotation);
    // Undoes the body's position, then its rotation. For a body at (1, 0, 0) turned 90 degrees
    // about Y, a point at (3, 0, 0) differs by (2, 0, 0) and becomes (0, 0, 2) in the body's
    // frame.
    Vector3f position = RotateVectorByQuat(inverse, worldPosition - bodyPosition);
    Quaternionf rotation = inverse * worldRotation;
    // Checked on locals, so after a failure the caller's outputs still hold their old values.
    if (!IsFinite(position) || !IsFinite(rotation.x) || !IsFinite(rotation.y) || !IsFinite(rotation.z) ||
        !IsFinite(rotation.w))
    {
        ErrorString(kNotFinite);
        return false;
    }
    outPosition = position;
    outRotation = rotation;
    return true;
}

bool Collider::GetRelativeToParentPose(const Transform& colliderTransform, const Transform& bodyTransform,
                                       Vector3f& outPosition, Quaternionf& outRotation) const
{
    // On the body's own object the answer is exact, without rounding from multiplying a rotation
    // by its conjugate.
    if (&colliderTransform == &bodyTransform)
    {
        outPosition = Vector3f(0.0f, 0.0f, 0.0f);
        outRotation = Quaternionf::identity();
        return true;
    }
    Vector3f position;
    Quaternionf rotation;
    colliderTransform.GetPositionAndRotation(position, rotation);
    return RelativeToBody(bodyTransform, position, rotation, outPosition, outRotation);
}

bool Collider::GetRelativeToParentPoseWithCenter(const Transform& colliderTransform, const Transform& bodyTransform,
                                                 const Vector3f& center, Vector3f& outPosition,
                                                 Quaternionf& outRotation) const
{
    // There is no shortcut for a shared Transform here, since the centre moves the shape even on
    // the body's own object.
    return RelativeToBody(bodyTransform, colliderTransform.TransformPoint(center), colliderTransform.GetRotation(),
                          outPosition, outRotation);
}

void Collider::FetchPoseFromTransform()
{
    if (m_Shape == nullptr)
        return;
    physkit::Pose pose;
    GetTransform().GetPositionAndRotation(pose.position, pose.rotation);
    // A world pose, as a static shape needs. FollowTransform gives shapes on a body a local pose
    // instead.
    m_Shape->SetGlobalPose(pose);
}

void Collider::FetchPoseFromTransformWithCenter(const Vector3f& center)
{
    if (m_Shape == nullptr)
        return;
    const Transform& transform = GetTransform();
    physkit::Pose pose;
    pose.position = transform.TransformPoint(center);
    pose.rotation = transform.GetRotation();
    m_Shape->SetGlobalPose(pose);
}

void Collider::TransformChanged(int mask)
{
    if ((mask & kParentChanged) == 0)
        return;
    if (m_Shape == nullptr)
        return;
    // Moving between parents under the same body, or from none to none, keeps the shape; only
    // another answer rebuilds it.
    if (GetAttachedRigidbody() != FindNewAttachedRigidbody(nullptr))
        ReCreate();
}

void Collider::FollowTransform(int mask, bool reattach, bool refreshMass)
{
    // Named with its class so that an override which calls FollowTransform is not entered again.
    // It may replace or lose the shape, hence the check after it and not before.
    if (reattach)
        Collider::TransformChanged(mask);
    if (m_Shape == nullptr)
        return;
    Rigidbody* body = GetAttachedRigidbody();
    if (body != nullptr)
    {
        physkit::Pose pose;
        if (GetRelativeToParentPose(GetTransform(), TransformOf(*body), pose.position, pose.rotation))
            m_Shape->SetLocalPose(pose);
        // Moving the body's own object does not shift the shape against the body, so there only a
        // scale or parameter change refreshes the mass. On a child object a plain move does shift
        // it and refreshes too.
        if (refreshMass && (body->GetGameObject() != GetGameObject() || (mask & kScaleChanged) != 0 ||
                            (mask & kColliderParameterChanged) != 0))
            RefreshAttachedRigidbodyMass();
    }
    else
    {
        FetchPoseFromTransform();
    }
    if ((mask & kScaleChanged) != 0)
        ScaleChanged();
}

// ---- Queries -----------------------------------------------------------------------------------------------

AABB Collider::GetBounds()
{
    // Without a shape the answer is a box of no size at the Transform's position.
    if (m_Shape == nullptr)
        return AABB(GetTransform().GetPosition(), Vector3f(0.0f, 0.0f, 0.0f));
    physkit::Bounds bounds = m_Shape->GetWorldBounds();
    // AABB takes centre and half size: corners (0, 0, 0) and (2, 4, 2) give centre (1, 2, 1) and
    // extent (1, 2, 1).
    return AABB((bounds.min + bounds.max) * 0.5f, (bounds.max - bounds.min) * 0.5f);
}

bool Collider::Raycast(const Ray& ray, float maxDistance, RaycastHit& outHit)
{
    if (m_Shape == nullptr)
        return false;
    // An endless ray is passed on with the largest finite length, so the kit does not compute with
    // infinity.
    if (maxDistance == INFINITY)
        maxDistance = FLT_MAX;
    physkit::RaycastHit hit;
    if (!m_Shape->Raycast(ray.GetOrigin(), ray.GetDirection(), maxDistance, hit))
        return false;
    // Reached only on a hit; after a miss outHit keeps what the caller had in it.
    ConvertRaycastHit(hit, this, outHit);
    return true;
}
