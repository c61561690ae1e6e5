// The SDK, scenes, materials, filtering and queries of the physics kit.

#include "Platform/PhysicsKit/PhysicsKitInternal.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace physkit
{

namespace
{

// Wraps a Bullet world behind the kit's interface: one SDK object, shared by its owners, lists the
// scenes, and a scene holds its materials, actors, joints and KitWorld. Pairing is decided in two
// stages: ObjectsMayCollide filters whole objects, then ConsiderChildPair filters and meters the
// child shapes Bullet goes on to pair. Simulate applies pending filter changes and owed edits,
// prepares joints and wheels, steps the world, then reports. Ray queries go through a callback
// that maps Bullet's hits back to kit shapes. This pointer is null before the first Create and
// again after the last owner's Release.
SdkImpl* s_Sdk = nullptr;

// The kit's defaults until the engine sets its own values.
void SetDefaultParameters(float* parameters)
{
    parameters[kParamPenaltyPenetration] = 0.025f;
    // Both sleep thresholds are kept squared: the linear one stands for a speed of 0.15, the
    // angular one for 0.14.
    parameters[kParamSleepLinearVelocitySquared] = 0.15f * 0.15f;
    parameters[kParamSleepAngularVelocitySquared] = 0.14f * 0.14f;
    // Negative by the kit's convention. Simulate flips the sign before handing it to Bullet, so -2
    // becomes a restitution threshold of 2.
    parameters[kParamBounceThreshold] = -2.0f;
    parameters[kParamMaxAngularVelocity] = 7.0f;
    // Zero means off; Simulate takes any other value as on.
    parameters[kParamContinuousCollision] = 0.0f;
    parameters[kParamCCDEpsilon] = 0.01f;
}

// Relies on a rule: the user pointer of a leaf shape is either null or a ShapeImpl. Anything else
// stored there would be miscast here and in each filter, contact and ray path that calls this.
const ShapeImpl* ShapeOfLeaf(const btCollisionShape* shape)
{
    return shape != nullptr ? static_cast<const ShapeImpl*>(shape->getUserPointer()) : nullptr;
}

// The kit shape behind a contact's wrapper, and the kit material the
// contact touches. A triangle of a mesh or height field is a temporary
// Bullet shape without the kit's pointer: its parent wrapper carries the
// kit shape, and the triangle's own (part, index) name it on a height field.
const ShapeImpl* ShapeOfContact(const btCollisionObjectWrapper* wrapper, int& outMaterial)
{
    int partId = -1;
    int triangleIndex = -1;
    // Walks outwards from the innermost wrapper, so the first kit shape met is the leaf that was
    // touched and not something that encloses it.
    for (const btCollisionObjectWrapper* at = wrapper; at != nullptr; at = at->m_parent)
    {
        const ShapeImpl* shape = ShapeOfLeaf(at->getCollisionShape());
        if (shape != nullptr)
        {
            // Both values are still -1 when the leaf itself carried the kit shape, that is, when
            // no triangle stood in between.
            outMaterial = shape->ContactMaterial(partId, triangleIndex);
            return shape;
        }
        // Only the innermost indices count. Once a triangle has named itself, the wrappers further
        // out must not overwrite its part and index.
        if (partId < 0)
        {
            partId = at->m_partId;
            triangleIndex = at->m_index;
        }
    }
    return nullptr;
}

// The kit shape an object carries itself; null for an actor's compound.
const ShapeImpl* PlainShapeOf(const btCollisionObject* object)
{
    const btCollisionShape* shape = object->getCollisionShape();
    return shape->isCompound() ? nullptr : ShapeOfLeaf(shape);
}

// Bodies against single shapes: Bullet pairs a compound's children with the
// other object itself, and asks here for every child it considers.
bool ChildShapesMayCollide(const btCollisionShape* a, const btCollisionShape* b)
{
    // Bullet's hook knows only yes and no, so a filtered pair and one past the budget are both
    // skipped in the same way.
    return ConsiderChildPair(a, b) == ChildPairVerdict::kMade;
}

// The higher combine mode of the two decides; an unknown mode averages.
float Combine(float a, int modeA, float b, int modeB)
{
    // With modes 0 and 2 the higher is 2, so 0.6 and 0.5 multiply to 0.3; with modes 2 and 3 the
    // larger value, 0.6, wins. Taking the maximum also makes the result independent of which shape
    // comes first.
    switch (std::max(modeA, modeB))
    {
    case 1:
        return std::min(a, b);
    case 2:
        return a * b;
    case 3:
        return std::max(a, b);
    default:
        return (a + b) * 0.5f;
    }
}

// Bullet clamps an object pair's combined friction to this.
const float kBulletMaxFriction = 10.0f;

// A float whose square, as Bullet multiplies two objects' values, is the
// value itself to the last bit; false when there is none.
bool ExactRoot(float value, float& outRoot)
{
    // Written as a negated comparison so that NaN is refused along with negative values.
    if (!(value >= 0.0f) || !std::isfinite(value))
        return false;
    const float root = std::sqrt(value);
    // A rounded square root may miss by one step, so its neighbours on both sides are tried too.
    // The upper target, 2 * root + 1, lies above root even when root is zero. For 0.25 the first
    // candidate, 0.5, already squares back exactly.
    for (float candidate : {root, std::nextafter(root, 0.0f), std::nextafter(root, 2.0f * root + 1.0f)})
    {
        if (candidate * candidate == value)
        {
            outRoot = candidate;
            return true;
        }
    }
    return false;
}

// Only the dynamic friction takes part in contacts; the static value of the descriptor is not read
// here. The flag overrides the number without erasing it, so clearing the flag brings the old
// friction back.
float EffectiveFriction(const MaterialDesc& material)
{
    return (material.flags & kMaterialDisableFriction) != 0 ? 0.0f : material.dynamicFriction;
}

// Bullet combines one friction and one restitution per object; the kit's
// materials belong to shapes, so each new contact point takes them from the
// two leaf shapes it joins.
bool CombineShapeMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int,
                           const btCollisionObjectWrapper* wrapper1, int, int)
{
    int materialIndex0 = 0;
    int materialIndex1 = 0;
    const ShapeImpl* shape0 = ShapeOfContact(wrapper0, materialIndex0);
    const ShapeImpl* shape1 = ShapeOfContact(wrapper1, materialIndex1);
    // Without a kit shape on both sides the point keeps the friction and restitution Bullet has
    // already combined from the two objects.
    if (shape0 == nullptr || shape1 == nullptr)
        return false;
    // Both shapes take their materials from one scene, since a contact can only join objects of
    // the same world.
    const SceneImpl& scene = *shape0->actor->scene;
    const MaterialDesc& material0 = scene.MaterialAt(materialIndex0);
    const MaterialDesc& material1 = scene.MaterialAt(materialIndex1);
    point.m_combinedFriction = Combine(EffectiveFriction(material0), material0.frictionCombineMode,
                                       EffectiveFriction(material1), material1.frictionCombineMode);
    point.m_combinedRestitution = Combine(material0.restitution, material0.restitutionCombineMode,
                                          material1.restitution, material1.restitutionCombineMode);
    // Bullet does not use the returned value; the result is what was written into the point.
    return false;
}

} // namespace

// The per-shape filter runs again for every child pair, and a step's child
// pairs are metered here, those it refuses too. A pair held from an earlier
// step was charged before the walk: in the walk it is only filtered.
ChildPairVerdict ConsiderChildPair(const btCollisionShape* a, const btCollisionShape* b, bool held)
{
    const ShapeImpl* shapeA = ShapeOfLeaf(a);
    const ShapeImpl* shapeB = ShapeOfLeaf(b);
    // A shape without a kit pointer belongs to no actor, so there is nothing to filter by and no
    // one to charge: the pair goes ahead.
    if (shapeA == nullptr || shapeB == nullptr)
        return ChildPairVerdict::kMade;
    SceneImpl& scene = *shapeA->actor->scene;
    // The meter is given the shape counts of both actors along with the actors themselves, for
    // refused pairs as well as made ones.
    const int64_t collidersA = int64_t(shapeA->actor->shapes.size());
    const int64_t collidersB = int64_t(shapeB->actor->shapes.size());
    // A refused pair still costs the visit, so it is charged too. The two refusal verdicts let the
    // caller tell an ordinary filtered pair from one that also ran past the budget.
    if (!scene.ShapesMayCollide(shapeA, shapeB))
        return scene.childPairMeter.ChargeRefused(shapeA->actor, collidersA, shapeB->actor, collidersB)
                   ? ChildPairVerdict::kFiltered
                   : ChildPairVerdict::kFilteredOverBudget;
    // Must come before Charge, or a pair carried over from an earlier step would be paid for
    // twice.
    if (held)
        return ChildPairVerdict::kMade;
    const bool made = scene.childPairMeter.Charge(shapeA->actor, collidersA, shapeB->actor, collidersB);
    return made ? ChildPairVerdict::kMade : ChildPairVerdict::kOverBudget;
}

// Passes a number of held pairs to the meter of the scene the child shape belongs to. One child is
// enough to find that scene; a child without a kit shape is ignored.
void NoteChildPairsHeld(const btCollisionShape* child, int64_t pairs)
{
    if (const ShapeImpl* shape = ShapeOfLeaf(child))
        shape->actor->scene->childPairMeter.Hold(pairs);
}

namespace
{

void InstallBulletHooks()
{
    // These hooks are global variables of Bullet, shared by all its worlds in the process. They
    // carry no scene, which is why the callbacks find theirs through the shapes' actors.
    gCompoundChildShapePairCallback = &ChildShapesMayCollide;
    gCompoundCompoundChildShapePairCallback = &ChildShapesMayCollide;
    // Bullet calls this only for contacts where at least one of the objects has the custom
    // material callback flag set.
    gContactAddedCallback = &CombineShapeMaterials;
    // New bodies fall asleep after 0.4 s below their thresholds.
    gDeactivationTime = 0.4f;
}

} // namespace

// Errors go to the oldest owner still registered, whichever owner's call caused them. When that
// owner releases, the next in line takes over. Without an SDK, an owner or a stream the message is
// dropped silently, so callers can report at any time.
void ReportKitError(int code, const char* message, const char* file, int line)
{
    if (s_Sdk == nullptr || s_Sdk->owners.empty())
        return;
    if (ErrorStream* stream = s_Sdk->owners.front()->errorStream)
        stream->ReportError(code, message, file, line);
}

// Null when no SDK exists. Callers must check, as Simulate does.
SdkImpl* GetSdkImpl()
{
    return s_Sdk;
}

Pose FromBullet(const btTransform& transform)
{
    Pose pose;
    btQuaternion rotation = transform.getRotation();
    pose.rotation = Quaternionf(rotation.x(), rotation.y(), rotation.z(), rotation.w());
    pose.position = FromBullet(transform.getOrigin());
    return pose;
}

// The operation's text is used as the error message itself, so it should read as a full message.
// Returns whether the caller may go on.
bool CheckWithin(const Vector3f& v, float limit, const char* operation)
{
    if (IsWithin(v, limit))
        return true;
    KIT_ERROR(kErrorInvalidParameter, operation);
    return false;
}

// The rotation need not be of unit length, only long enough to be normalized: the limit of 1e-12
// on the squared length means a length above one millionth. An all-zero quaternion is refused.
bool IsUsablePose(const Pose& pose)
{
    const Quaternionf& q = pose.rotation;
    if (!IsWithin(pose.position, kMaxCoordinate) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) ||
        !std::isfinite(q.w))
        return false;
    // Summed in double because a finite float may overflow when squared: 1e30 squared is 1e60,
    // beyond a float but well within a double.
    const double lengthSquared = double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w;
    return lengthSquared > 1e-12;
}

// ---- Descriptors ------------------------------------------------------------------------------------

bool MaterialDesc::IsValid() const
{
    // Friction has no upper limit here, while restitution must stay between 0 and 1. The combine
    // modes are not checked, since Combine averages for any mode it does not know.
    return std::isfinite(dynamicFriction) && dynamicFriction >= 0.0f && std::isfinite(staticFriction) &&
           staticFriction >= 0.0f && std::isfinite(restitution) && restitution >= 0.0f && restitution <= 1.0f &&
           std::isfinite(dynamicFrictionV) && std::isfinite(staticFrictionV) && IsFinite(dirOfAnisotropy);
}

bool ShapeDesc::IsValid() const
{
    // Groups index the 32 rows and bits of the collision matrix, so a value outside 0 to 31 would
    // shift or index out of range later.
    if (!IsUsablePose(localPose) || group < 0 || group > 31 || materialIndex == 0xFFFF)
        return false;
    // Exactly -1 is accepted as a special value; other negative widths and NaN are refused.
    if (skinWidth != -1.0f && !(skinWidth >= 0.0f))
        return false;
    // Only the fields the type uses are checked, so leftovers in the others do no harm. A type
    // without a case falls through to the final refusal.
    switch (type)
    {
    case kShapeSphere:
        return IsShapeSize(radius);
    case kShapeBox:
        return IsShapeSize(dimensions.x, true) && IsShapeSize(dimensions.y, true) && IsShapeSize(dimensions.z, true);
    case kShapeCapsule:
        return IsShapeSize(radius) && IsShapeSize(height);
    case kShapeConvex:
        return convexMesh != nullptr;
    case kShapeMesh:
        return triangleMesh != nullptr;
    case kShapeHeightField:
        return heightField != nullptr && IsShapeSize(heightScale, true) && IsShapeSize(rowScale) &&
               IsShapeSize(columnScale);
    case kShapeWheel:
        return IsShapeSize(radius) && IsShapeSize(suspensionTravel, true) &&
               IsSpring(suspension) && IsInverseWheelMass(inverseWheelMass) && longitudalTireForceFunction.IsValid() &&
               lateralTireForceFunction.IsValid();
    }
    return false;
}

// Comparisons with NaN are false, so a NaN stiffness or damper fails here without a separate test.
bool IsSpring(const SpringDesc& spring)
{
    return spring.spring >= 0.0f && spring.spring <= kMaxSpringConstant && spring.damper >= 0.0f &&
           spring.damper <= kMaxSpringConstant && IsWithin(spring.targetValue, kMaxSpringTarget);
}

// The limit grows with the mass but never falls below that of a unit mass: a body of 0.5 gets
// kMaxForce itself, the same as a body of 1. Masses past kMaxBodyMass get no more than that mass
// would.
float MaxForceFor(float mass)
{
    return kMaxForce * std::max(1.0f, std::min(mass, kMaxBodyMass));
}

bool IsBodyMass(float mass)
{
    return mass >= kMinBodyMass && mass <= kMaxBodyMass;
}

// Each axis is judged alone. Exactly zero passes, but a tiny value between zero and the minimum
// does not, nor does a negative one or NaN.
bool IsBodyInertia(const Vector3f& inertia)
{
    for (float value : {inertia.x, inertia.y, inertia.z})
    {
        if (!(value == 0.0f || (value >= kMinBodyInertia && value <= kMaxBodyInertia)))
            return false;
    }
    return true;
}

// All values are checked before a body is built from them. At least one solver iteration is
// required, since a scene's iteration count is the largest its bodies ask for and zero there means
// that no body asked.
bool BodyDesc::IsValid() const
{
    return IsBodyMass(mass) && IsBodyInertia(massSpaceInertia) && IsUsablePose(massLocalPose) &&
           IsWithin(linearVelocity, kMaxSpeed) && IsWithin(angularVelocity, kMaxSpeed) &&
           std::isfinite(linearDamping) && linearDamping >= 0.0f && std::isfinite(angularDamping) &&
           angularDamping >= 0.0f && solverIterationCount >= 1;
}

// ---- SDK ------------------------------------------------------------------------------------------------

Sdk* Sdk::Create(uint32_t version, ErrorStream* errorStream)
{
    // Checked before anything is created. The error goes straight to the caller's stream, because
    // with no owner registered ReportKitError would have nowhere to send it.
    if (version != kVersion)
    {
        if (errorStream != nullptr)
            errorStream->ReportError(kErrorInvalidParameter, "The physics kit does not offer the version asked for.",
                                     __FILE__, __LINE__);
        return nullptr;
    }
    // Only the first Create sets the defaults and the hooks. Later callers join the same SDK and
    // see the parameters as they stand, including changes made by other owners.
    if (s_Sdk == nullptr)
    {
        s_Sdk = new SdkImpl();
        SetDefaultParameters(s_Sdk->parameters);
        InstallBulletHooks();
    }
    // Each caller gets a handle of its own, so every successful Create needs one matching Release.
    SdkOwner* owner = new SdkOwner();
    owner->errorStream = errorStream;
    s_Sdk->owners.push_back(owner);
    return owner;
}

void Sdk::Release()
{
    SdkImpl& sdk = Impl(this);
    auto found = std::find(sdk.owners.begin(), sdk.owners.end(), static_cast<SdkOwner*>(this));
    // A handle that is not registered leaves the SDK as it is.
    if (found == sdk.owners.end())
        return;
    // The last release takes all scenes with it. The check runs over all of them before any is
    // destroyed, so a refused release leaves everything as it was instead of half torn down.
    if (sdk.owners.size() == 1)
    {
        for (SceneImpl* scene : sdk.scenes)
        {
            if (scene->reporting > 0)
            {
                KIT_ERROR(kErrorInvalidOperation, "Sdk::Release: the last owner's release from a scene's report.");
                return;
            }
        }
    }
    // The scenes go while this owner is still registered: ReleaseScene is called on this handle,
    // and errors raised on the way still find its stream. ReleaseScene takes the scene off the
    // list, which is what ends the loop.
    if (sdk.owners.size() == 1)
    {
        while (!sdk.scenes.empty())
            ReleaseScene(sdk.scenes.back());
    }
    // From here on this object is gone, so only the local reference to the shared SDK may be used.
    delete *found;
    sdk.owners.erase(found);
    if (!sdk.owners.empty())
        return;
    // Cleared before the delete, so that nothing running during the destruction finds a dying SDK.
    // The next Create starts anew with default parameters.
    s_Sdk = nullptr;
    delete &sdk;
}

void Sdk::SetParameter(int parameter, float value)
{
    // Refusing non-finite values here lets the readers of the array use them unchecked. The value
    // applies to all scenes of the SDK; Simulate reads those it needs at every step.
    if (parameter < 0 || parameter >= kParamCount || !std::isfinite(value))
    {
        KIT_ERROR(kErrorInvalidParameter, "Sdk::SetParameter: unknown parameter or non-finite value.");
        return;
    }
    Impl(this).parameters[parameter] = value;
}

float Sdk::GetParameter(int parameter) const
{
    // An unknown parameter reads as 0 without an error, unlike in SetParameter.
    if (parameter < 0 || parameter >= kParamCount)
        return 0.0f;
    return Impl(this).parameters[parameter];
}

Scene* Sdk::CreateScene(const SceneDesc& desc)
{
    // Tested before the allocation, so a refusal leaves nothing to clean up.
    if (!IsWithin(desc.gravity, kMaxGravity))
    {
        KIT_ERROR(kErrorInvalidParameter, "Sdk::CreateScene: the gravity must be finite, each part at most 1e6.");
        return nullptr;
    }
    SceneImpl* scene = new SceneImpl();
    scene->world->setGravity(ToBullet(desc.gravity));
    // The SDK owns the scene from here on; ReleaseScene or the last owner's Release deletes it.
    Impl(this).scenes.push_back(scene);
    return scene;
}

void Sdk::ReleaseScene(Scene* scene)
{
    if (scene == nullptr)
        return;
    // A report is still walking this scene's data. Deleting the scene under it would leave that
    // walk on freed memory.
    if (Impl(scene).reporting > 0)
    {
        KIT_ERROR(kErrorInvalidOperation, "Sdk::ReleaseScene: called from the scene's own report.");
        return;
    }
    std::vector<SceneImpl*>& scenes = Impl(this).scenes;
    // Taken off the list before the delete, so the list never holds a dead scene.
    scenes.erase(std::remove(scenes.begin(), scenes.end(), &Impl(scene)), scenes.end());
    delete &Impl(scene);
}

CCDSkeleton* Sdk::CreateCCDSkeleton(const Vector3f* vertices, int vertexCount, const uint32_t* indices,
                                    int triangleCount)
{
    if (vertices == nullptr || vertexCount <= 0 || indices == nullptr || triangleCount <= 0)
    {
        KIT_ERROR(kErrorInvalidParameter, "Sdk::CreateCCDSkeleton: empty mesh.");
        return nullptr;
    }
    // The indices are only validated. The radius below comes from all vertices, including those no
    // triangle uses.
    for (int i = 0; i < triangleCount * 3; ++i)
    {
        if (indices[i] >= static_cast<uint32_t>(vertexCount))
        {
            KIT_ERROR(kErrorInvalidParameter, "Sdk::CreateCCDSkeleton: index past the vertices.");
            return nullptr;
        }
    }
    // Bullet sweeps a sphere, not a mesh: the skeleton keeps the radius of
    // the smallest half size of its bounds.
    Vector3f low = vertices[0], high = vertices[0];
    for (int i = 1; i < vertexCount; ++i)
    {
        low = Vector3f(std::min(low.x, vertices[i].x), std::min(low.y, vertices[i].y), std::min(low.z, vertices[i].z));
        high = Vector3f(std::max(high.x, vertices[i].x), std::max(high.y, vertices[i].y),
                        std::max(high.z, vertices[i].z));
    }
    Vector3f half = (high - low) * 0.5f;
    // Bounds of 4 by 1 by 2 have half sizes 2, 0.5 and 1, which gives a radius of 0.5. The
    // smallest is taken so that the sphere does not stick out of the bounds on any axis.
    float radius = std::min(half.x, std::min(half.y, half.z));
    // A flat mesh has a half size of zero on one axis, and a sphere without a radius cannot be
    // swept.
    if (!(radius > 0.0f) || !std::isfinite(radius))
    {
        KIT_ERROR(kErrorInvalidParameter, "Sdk::CreateCCDSkeleton: flat or non-finite mesh.");
        return nullptr;
    }
    // The handle is really a pointer to one float on the heap. ReleaseCCDSkeleton and
    // CCDSkeletonRadius must cast it back to the same type.
    return reinterpret_cast<CCDSkeleton*>(new float(radius));
}

void Sdk::ReleaseCCDSkeleton(CCDSkeleton* skeleton)
{
    delete reinterpret_cast<float*>(skeleton);
}

float CCDSkeletonRadius(const CCDSkeleton* skeleton)
{
    // Null gives 0, so callers can treat a missing skeleton as one without a radius.
    return skeleton != nullptr ? *reinterpret_cast<const float*>(skeleton) : 0.0f;
}

// ---- Scene ------------------------------------------------------------------------------------------------

KitWorld::KitWorld(SceneImpl& scene, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                   btConstraintSolver* solver, btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), m_Scene(scene)
{
}

// Records where Bullet has just put the item, so that TakeOut can find it without a search. Must
// be called right after the add. Bullet leaves static bodies out of the moving list, so the last
// entry is compared first: a static body gets no place.
template <class T>
void KitWorld::NoteAppended(btAlignedObjectArray<T*>& list, T* item, std::unordered_map<const T*, int>& places)
{
    const int last = list.size() - 1;
    if (last >= 0 && list[last] == item)
        places[item] = last;
}

// Removes in constant time by moving the last item into the gap. From A, B, C, taking out A leaves
// C, B, with the recorded place of C changed from 2 to 0. The order of the list is not kept, and
// an item without a place is left alone.
template <class T>
void KitWorld::TakeOut(btAlignedObjectArray<T*>& list, T* item, std::unordered_map<const T*, int>& places)
{
    const auto found = places.find(item);
    if (found == places.end())
        return;
    const int place = found->second;
    places.erase(found);
    const int last = list.size() - 1;
    if (place != last)
    {
        list.swap(place, last);
        // The moved item's place must follow it, or its own removal later would take out the wrong
        // entry.
        places[list[place]] = place;
    }
    list.pop_back();
}

void KitWorld::addRigidBody(btRigidBody* body)
{
    btDiscreteDynamicsWorld::addRigidBody(body);
    NoteAppended(m_nonStaticRigidBodies, body, m_MovingBodyPlaces);
}

void KitWorld::addRigidBody(btRigidBody* body, int group, int mask)
{
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
    NoteAppended(m_nonStaticRigidBodies, body, m_MovingBodyPlaces);
}

// Goes past the removal of btDiscreteDynamicsWorld, which would search the moving list for the
// body, and straight to the collision world. The list has been updated above, so nothing is left
// undone.
void KitWorld::removeRigidBody(btRigidBody* body)
{
    TakeOut(m_nonStaticRigidBodies, body, m_MovingBodyPlaces);
    btCollisionWorld::removeCollisionObject(body);
}

void KitWorld::addConstraint(btTypedConstraint* constraint, bool disableCollisionsBetweenLinkedBodies)
{
    btDiscreteDynamicsWorld::addConstraint(constraint, disableCollisionsBetweenLinkedBodies);
    NoteAppended(m_constraints, constraint, m_ConstraintPlaces);
}

void KitWorld::removeConstraint(btTypedConstraint* constraint)
{
    TakeOut(m_constraints, constraint, m_ConstraintPlaces);
    // The references on the bodies are what makes Bullet keep two jointed bodies from touching.
    // Dropping them lets the pair collide again; where the constraint never registered any, these
    // calls change nothing.
    constraint->getRigidBodyA().removeConstraintRef(constraint);
    constraint->getRigidBodyB().removeConstraintRef(constraint);
}

namespace
{

// A body that does not move carries a negative island tag, so the other body's tag decides. If
// both are negative the constraint belongs to no island and sorts ahead of those that do.
int ConstraintIsland(const btTypedConstraint* constraint)
{
    const int first = constraint->getRigidBodyA().getIslandTag();
    return first >= 0 ? first : constraint->getRigidBodyB().getIslandTag();
}

struct ByIsland
{
    bool operator()(const btTypedConstraint* a, const btTypedConstraint* b) const
    {
        return ConstraintIsland(a) < ConstraintIsland(b);
    }
};

// Bullet's in-place island solver, islands batched up to the solver's
// minimum batch size as Bullet batches them.
struct IslandSolver final : btSimulationIslandManager::IslandCallback
{
    // Keeps pointers and references only, so the sorted array and the solver info must outlive it.
    // The constraints must already be ordered by ByIsland, as the binary searches below depend on
    // it.
    IslandSolver(btConstraintSolver& solver, btDispatcher* dispatcher, btContactSolverInfo& info,
                 btTypedConstraint** sorted, int count, btIDebugDraw* drawer)
        : m_Solver(solver), m_Dispatcher(dispatcher), m_Info(info), m_Sorted(sorted), m_Count(count), m_Drawer(drawer)
    {
    }

    void processIsland(btCollisionObject** bodies, int bodyCount, btPersistentManifold** manifolds,
                       int manifoldCount, int islandId) override
    {
        // With island splitting switched off Bullet makes one call with a negative id, and
        // everything is solved as a single group.
        if (islandId < 0)
        {
            m_Solver.solveGroup(bodies, bodyCount, manifolds, manifoldCount, m_Count > 0 ? m_Sorted : nullptr,
                                m_Count, m_Info, m_Drawer, m_Dispatcher);
            return;
        }
        btTypedConstraint** end = m_Sorted + m_Count;
        // Finds the run of constraints with this island's tag. With tags 3, 3, 7 and island 3, the
        // first is at 0 and the end at 2, so two constraints are passed; island 5 gets an empty
        // run.
        btTypedConstraint** first = std::lower_bound(m_Sorted, end, islandId,
            [](const btTypedConstraint* constraint, int id) { return ConstraintIsland(constraint) < id; });
        btTypedConstraint** last = std::upper_bound(first, end, islandId,
            [](int id, const btTypedConstraint* constraint) { return id < ConstraintIsland(constraint); });
        const int constraintCount = int(last - first);
        btTypedConstraint** start = constraintCount > 0 ? first : nullptr;
        // With no batching wanted each island is solved at once from Bullet's own arrays, without
        // copying.
        if (m_Info.m_minimumSolverBatchSize <= 1)
        {
            m_Solver.solveGroup(bodies, bodyCount, manifolds, manifoldCount, start, constraintCount, m_Info, m_Drawer,
                                m_Dispatcher);
            return;
        }
        // The pointers are copied because the arrays Bullet passes are only good for this call,
        // while the batch may wait for further islands.
        for (int i = 0; i < bodyCount; ++i)
            m_Bodies.push_back(bodies[i]);
        for (int i = 0; i < manifoldCount; ++i)
            m_Manifolds.push_back(manifolds[i]);
        for (int i = 0; i < constraintCount; ++i)
            m_Constraints.push_back(start[i]);
        // With a minimum of 128, islands of 60, 50 and 30 contacts reach 60, 110 and then 140, so
        // all three are solved together at the third. A smaller rest stays queued until the last
        // call in solveConstraints.
        if (m_Constraints.size() + m_Manifolds.size() > m_Info.m_minimumSolverBatchSize)
            SolveBatch();
    }

    void SolveBatch()
    {
        m_Solver.solveGroup(m_Bodies.size() > 0 ? &m_Bodies[0] : nullptr, m_Bodies.size(),
                            m_Manifolds.size() > 0 ? &m_Manifolds[0] : nullptr, m_Manifolds.size(),
                            m_Constraints.size() > 0 ? &m_Constraints[0] : nullptr, m_Constraints.size(), m_Info,
                            m_Drawer, m_Dispatcher);
        // Resizing to zero keeps the memory, so the next batch fills the arrays without allocating
        // again.
        m_Bodies.resize(0);
        m_Manifolds.resize(0);
        m_Constraints.resize(0);
    }

    btConstraintSolver& m_Solver;
    btDispatcher* m_Dispatcher;
    btContactSolverInfo& m_Info;
    btTypedConstraint** m_Sorted;
    int m_Count;
    btIDebugDraw* m_Drawer;
    btAlignedObjectArray<btCollisionObject*> m_Bodies;
    btAlignedObjectArray<btPersistentManifold*> m_Manifolds;
    btAlignedObjectArray<btTypedConstraint*> m_Constraints;
};

} // namespace

void KitWorld::solveConstraints(btContactSolverInfo& solverInfo)
{
    BT_PROFILE("solveConstraints");
    // Sorting happens on a copy: m_constraints itself must keep its order, since
    // m_ConstraintPlaces records positions in it.
    m_sortedConstraints.resize(m_constraints.size());
    for (int i = 0; i < m_constraints.size(); ++i)
        m_sortedConstraints[i] = m_constraints[i];
    m_sortedConstraints.quickSort(ByIsland());
    IslandSolver islands(*m_constraintSolver, getCollisionWorld()->getDispatcher(), solverInfo,
                         m_sortedConstraints.size() > 0 ? &m_sortedConstraints[0] : nullptr,
                         m_sortedConstraints.size(), getDebugDrawer());
    // The solver is told the totals before any group is solved, and allSolved closes the round
    // after the last one.
    m_constraintSolver->prepareSolve(getCollisionWorld()->getNumCollisionObjects(),
                                     getCollisionWorld()->getDispatcher()->getNumManifolds());
    m_islandManager->buildAndProcessIslands(getCollisionWorld()->getDispatcher(), getCollisionWorld(), &islands);
    // Solves what the last islands left queued below the batch size. Without it those bodies would
    // pass the step with their contacts and joints unsolved.
    islands.SolveBatch();
    m_constraintSolver->allSolved(solverInfo, m_debugDrawer);
}

namespace
{

// The first hit of a body's swept sphere that may stop it: not itself, not
// a trigger, not what the kit's filter keeps apart (none of which fills a
// pile along its path), not what the sphere starts inside of (the contacts
// push it out), and not a surface it moves away from.
struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback, QueryLayers
{
    SweepCallback(const SceneImpl& scene, const btCollisionObject& body, const btConvexShape& sphere,
                  const btTransform& to, btScalar allowedPenetration)
        : ClosestConvexResultCallback(body.getWorldTransform().getOrigin(), to.getOrigin()), m_Scene(scene),
          m_Body(body), m_Sphere(sphere), m_AllowedPenetration(allowedPenetration)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const btCollisionObject& other = *static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // The cheap filter goes first; the test for starting inside needs real geometry and runs
        // only for objects that may stop the body.
        return MayMeet(other) && !SkipsFromInside(other);
    }
    bool MayMeet(const btCollisionObject& other) const override
    {
        // The order of the arguments matters: while sweeping, ObjectsMayCollide takes its second
        // object to be the one that sweeps.
        return &other != &m_Body && other.hasContactResponse() && m_Scene.ObjectsMayCollide(&other, &m_Body);
    }
    bool SkipsAsStartedIn(const btCollisionObject& other) const override
    {
        return StartsInside(m_Sphere, m_Body.getWorldTransform(), other);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        btVector3 motion = m_convexToWorld - m_convexFromWorld;
        // For a motion of 2 downwards, a floor's normal pointing up gives -2 and is kept with an
        // allowance of 0, while a normal pointing down gives +2 and is passed over. The allowance
        // also lets through hits that would go in only slightly. A skipped hit leaves the closest
        // fraction untouched.
        if (result.m_hitNormalLocal.dot(motion) >= -m_AllowedPenetration)
            return 1.0f;
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }

    const SceneImpl& m_Scene;
    const btCollisionObject& m_Body;
    const btConvexShape& m_Sphere;
    btScalar m_AllowedPenetration;
};

} // namespace

void KitWorld::predictUnconstraintMotion(btScalar timeStep)
{
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    {
        // All rigid bodies added to this world must be KitBody objects; this cast and those in
        // integrateTransforms are not checked.
        KitBody& body = static_cast<KitBody&>(*m_nonStaticRigidBodies[i]);
        if (body.isStaticOrKinematicObject())
            continue;
        // Damping acts on awake bodies only, while the predicted transform is refreshed for
        // sleeping ones as well.
        if (body.isActive())
            body.Damp(timeStep);
        body.predictIntegratedTransform(timeStep, body.getInterpolationWorldTransform());
    }
}

// Bullet clamps fast motion only for bodies of one convex shape; a body of
// several shapes here is a compound. The kit integrates the bodies itself
// and clamps a body with a swept-sphere radius at its first hit, as Bullet
// does for convex ones. Then the body's angular speed is held to its limit.
void KitWorld::integrateTransforms(btScalar timeStep)
{
    // Switches ObjectsMayCollide to its stricter sweep rules. It has to be reset at the end, or
    // ordinary pairing would go on refusing triggers.
    m_Scene.sweeping = true;
    btTransform predicted;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    {
        btRigidBody& body = *m_nonStaticRigidBodies[i];
        // Clears the fraction left by the last step, for sleeping bodies too, before anything is
        // skipped.
        body.setHitFraction(1.0f);
        if (!body.isActive() || body.isStaticOrKinematicObject())
            continue;
        // Must precede the prediction, so that both the distance tested below and the new position
        // come from the limited speed.
        static_cast<KitBody&>(body).LimitToKitSpeeds();
        body.predictIntegratedTransform(timeStep, predicted);
        btScalar squareMotion = (predicted.getOrigin() - body.getWorldTransform().getOrigin()).length2();
        // A body whose motion threshold is zero is never swept. The others are swept only when
        // this step carries them further than their threshold, so slow bodies do not pay for a
        // query.
        if (getDispatchInfo().m_useContinuous && body.getCcdSquareMotionThreshold() > 0.0f &&
            body.getCcdSquareMotionThreshold() < squareMotion)
        {
            btSphereShape sphere(body.getCcdSweptSphereRadius());
            btTransform to = predicted;
            // The sweep is a pure translation; turning makes no difference to a sphere.
            to.setBasis(body.getWorldTransform().getBasis());
            SweepCallback sweep(m_Scene, body, sphere, to, getDispatchInfo().m_allowedCcdPenetration);
            convexSweepTest(&sphere, body.getWorldTransform(), to, sweep);
            if (sweep.hasHit() && sweep.m_closestHitFraction < 1.0f)
            {
                body.setHitFraction(sweep.m_closestHitFraction);
                // Integrates again for the part of the step up to the hit: at a fraction of 0.25 a
                // step of 0.02 s moves the body for 0.005 s. The velocity is kept, so the contact
                // found at the next step can respond to it.
                body.predictIntegratedTransform(timeStep * body.getHitFraction(), predicted);
                body.setHitFraction(0.0f);
            }
        }
        body.proceedToTransform(predicted);
        static_cast<KitBody&>(body).LimitAngularVelocity();
    }
    m_Scene.sweeping = false;
}

void KitWorld::updateAabbs()
{
    for (int i = 0; i < m_collisionObjects.size(); ++i)
    {
        btCollisionObject* object = m_collisionObjects[i];
        // Static objects are left out even when Bullet is asked to update all. Whoever moves one
        // has to refresh its bounds, for example through PlaceBounds.
        if (!object->isStaticObject() && (m_forceUpdateAllAabbs || object->isActive()))
            updateSingleAabb(object);
    }
}

// Bullet has one iteration count for the whole world, so the most demanding moving body sets it:
// counts of 4 and 8 give 8. The result is kept until solverIterationsStale is set, which any
// change to the actors, their kinematic state or their counts requires. Zero means that no body is
// moved by the step.
int SceneImpl::SolverIterations()
{
    if (solverIterationsStale)
    {
        solverIterationsStale = false;
        solverIterations = 0;
        for (const ActorImpl* actor : actors)
        {
            if (actor->isDynamic && !actor->IsKinematic())
                solverIterations = std::max(solverIterations, actor->solverIterationCount);
        }
    }
    return solverIterations;
}

SceneImpl::SceneImpl()
{
    // Bullet's own pool sizes (a few megabytes, filled up front): a pile of
    // a thousand bodies holds some three thousand pairs, and pairs past a
    // full pool come from the heap, scattered, slowing every step.
    configuration.reset(new btDefaultCollisionConfiguration());
    // Each part is built from those before it, and the world takes plain pointers to all of them,
    // so this order has to stay.
    dispatcher.reset(new btCollisionDispatcher(configuration.get()));
    UseKitCompoundPairs(*dispatcher);
    broadphase.reset(new KitBroadphase());
    solver.reset(new btSequentialImpulseConstraintSolver());
    world.reset(new KitWorld(*this, dispatcher.get(), broadphase.get(), solver.get(), configuration.get()));
    overlapFilter.scene = this;
    // Replaces Bullet's group and mask test, so pairing depends on the kit's rules alone.
    world->getPairCache()->setOverlapFilterCallback(&overlapFilter);
    // All groups collide with all others until SetGroupCollisionFlag says otherwise.
    for (uint32_t& row : groupCollision)
        row = 0xFFFFFFFFu;
    for (auto& row : actorGroupPairFlags)
        for (uint32_t& flags : row)
            flags = 0;
    // Material 0, the default, with the kit's default descriptor.
    MaterialImpl* material = new MaterialImpl();
    material->scene = this;
    material->index = 0;
    materials.push_back(material);
    // Needs material 0 in the list. There are no actors yet, so it only fills in the defaults.
    RefreshDefaultCombine();
}

SceneImpl::~SceneImpl()
{
    // The actors go after the joints: none may still list one.
    for (ActorImpl* actor : actors)
        actor->joints.clear();
    for (JointImpl* joint : joints)
    {
        // The list may contain empty slots where joints were removed.
        if (joint != nullptr)
            DeleteJoint(joint);
    }
    joints.clear();
    jointHoles = 0;
    listedJoints.clear();
    // RemoveActor must take the actor off the list, or this loop would not end. It still needs the
    // world, which therefore goes last.
    while (!actors.empty())
        RemoveActor(actors.back());
    for (MaterialImpl* material : materials)
        delete material;
    // The world points to the solver, broadphase and dispatcher without owning them, so it is
    // destroyed explicitly while they still exist.
    world.reset();
}

bool SceneImpl::OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const
{
    return scene->ObjectsMayCollide(static_cast<const btCollisionObject*>(proxy0->m_clientObject),
                                    static_cast<const btCollisionObject*>(proxy1->m_clientObject));
}

uint32_t SceneImpl::RowOfLayers(uint32_t layers) const
{
    // Most actors' shapes share one layer.
    if (layers != 0 && (layers & (layers - 1)) == 0)
        return groupCollision[__builtin_ctz(layers)];
    uint32_t row = 0;
    for (int layer = 0; layers != 0; ++layer, layers >>= 1)
    {
        // Layers 1 and 3 (binary 1010) give the union of rows 1 and 3: every group that at least
        // one of the layers collides with. No layers give an empty row, which meets nothing.
        if (layers & 1u)
            row |= groupCollision[layer];
    }
    return row;
}

// The object-level test: whether any shape of one may touch any shape of
// the other. The children of compounds are tested again one by one.
// Bullet asks it again every step for each pair it holds of a moving body:
// two bodies are decided on what their Bullet objects carry (static flag,
// joints, layers), the actors are read only for triggers, sweeps and
// ignored shape pairs.
bool SceneImpl::ObjectsMayCollide(const btCollisionObject* a, const btCollisionObject* b) const
{
    // Static actors (and their triggers) never meet; jointed bodies never touch.
    if ((a->isStaticObject() && b->isStaticObject()) || !a->checkCollideWith(b))
        return false;
    // One direction is enough because the matrix is kept symmetric. This can only rule a pair out:
    // one matching layer on each side lets the objects through, and their child shapes are then
    // judged singly.
    if ((RowOfLayers(LayersOfObject(*a)) & LayersOfObject(*b)) == 0)
        return false;
    const bool aTrigger = a->getUserIndex() == kObjectTrigger, bTrigger = b->getUserIndex() == kObjectTrigger;
    const bool triggerInvolved = aTrigger || bTrigger;
    // Two triggers report nothing of each other (nor does a trigger of its
    // own actor): their pair would only cost the narrowphase, and a crowd of
    // overlapping zones would make a pile of them.
    if ((aTrigger && bTrigger) || (triggerInvolved && ActorOfObject(*a) == ActorOfObject(*b)))
        return false;
    // Two solid objects neither of which the step moves (static, kinematic,
    // a controller's capsule) have no response to give each other: their
    // contacts would only cost the narrowphase. Triggers still see them.
    if (!triggerInvolved && a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject())
        return false;
    if (sweeping)
    {
        // The sweep asks with the sweeping body second. Triggers never stop a
        // sweep; bodies only stop it when its shapes asked for that.
        if (triggerInvolved)
            return false;
        if (ActorOfObject(*a)->isDynamic && !ActorOfObject(*b)->ccdAgainstBodies)
            return false;
    }
    // Compound children are paired by Bullet and filtered one by one; a pair
    // of plain shapes (a trigger, a body's direct shape) is decided here.
    if (!ignoredPartners.empty())
    {
        const ShapeImpl* shapeA = PlainShapeOf(a);
        const ShapeImpl* shapeB = PlainShapeOf(b);
        if (shapeA != nullptr && shapeB != nullptr)
            return ShapesMayCollide(shapeA, shapeB);
    }
    return true;
}

bool SceneImpl::ShapesMayCollide(const ShapeImpl* a, const ShapeImpl* b) const
{
    return GroupsCollide(a->group, b->group) && !IgnoresPair(a, b);
}

bool SceneImpl::IgnoresPair(const ShapeImpl* a, const ShapeImpl* b) const
{
    // A lookup from one side is enough, as pairs are always stored both ways. A null shape is
    // never stored and so ignores nothing.
    const auto partners = ignoredPartners.find(a);
    return partners != ignoredPartners.end() && partners->second.count(b) != 0;
}

// Stored under both shapes, so that the test works in either order and ForgetShapePairs can find
// all partners from one side. Repeating a pair changes nothing. The caller has to refilter the
// objects.
void SceneImpl::IgnorePair(const ShapeImpl* a, const ShapeImpl* b)
{
    ignoredPartners[a].insert(b);
    ignoredPartners[b].insert(a);
}

void SceneImpl::ForgetShapePair(const ShapeImpl* a, const ShapeImpl* b)
{
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}})
    {
        const auto partners = ignoredPartners.find(from);
        if (partners == ignoredPartners.end())
            continue;
        partners->second.erase(to);
        // Empty sets are dropped so that the map becomes empty again after the last pair, which
        // restores the short path in ObjectsMayCollide.
        if (partners->second.empty())
            ignoredPartners.erase(partners);
    }
}

// The shape's own partners name it back: only theirs are visited.
void SceneImpl::ForgetShapePairs(const ShapeImpl* shape)
{
    const auto partners = ignoredPartners.find(shape);
    if (partners == ignoredPartners.end())
        return;
    // The set is moved out and its entry erased first, since ForgetShapePair changes the same map
    // and would otherwise disturb the set being walked.
    const std::unordered_set<const ShapeImpl*> others = std::move(partners->second);
    ignoredPartners.erase(partners);
    for (const ShapeImpl* other : others)
        ForgetShapePair(other, shape);
}

// Bullet consults the filter only when a pair is first found: objects whose
// pairing may have changed find their pairs again under the new rules.
void SceneImpl::Refilter(btCollisionObject* object)
{
    // An object without a broadphase handle is not in the world. It has no pairs to renew and
    // meets the current rules when it is added.
    if (object == nullptr || object->getBroadphaseHandle() == nullptr)
        return;
    broadphase->Refilter(object->getBroadphaseHandle());
}

void SceneImpl::PlaceBounds(btCollisionObject* object)
{
    if (object->getBroadphaseHandle() == nullptr)
        return;
    // The bounds update is handed over as a callable, so the broadphase decides when it runs
    // within its own placing of the handle.
    broadphase->Place(object->getBroadphaseHandle(), [&] { world->updateSingleAabb(object); });
}

// Takes the object out of the world and adds it again, so that Bullet sorts it anew, for instance
// into or out of the list of moving bodies. Its pairs are lost with it and have to be found again.
// Objects outside the world stay outside.
void SceneImpl::Rejoin(btCollisionObject* object)
{
    if (object == nullptr || object->getBroadphaseHandle() == nullptr)
        return;
    if (object->getUserIndex() == kObjectActor)
    {
        btRigidBody* body = static_cast<btRigidBody*>(object);
        // An actor's body has to take the rigid body route, which keeps the moving list and its
        // recorded places in step.
        world->removeRigidBody(body);
        world->addRigidBody(body);
    }
    else
    {
        world->removeCollisionObject(object);
        world->addCollisionObject(object);
    }
}

void SceneImpl::ForgetContactPointsOf(const btCollisionObject* object)
{
    if (object->getBroadphaseHandle() != nullptr)
        broadphase->ForgetContactPointsOf(object->getBroadphaseHandle());
}

// Static objects never pair with each other: every pair has a moving side,
// and filtering the moving objects again finds every pair again. Static
// ones stay, so that statics piled at one point do not each search the
// others (the square of their count).
void SceneImpl::ApplyPendingRefilter()
{
    if (!refilterPending)
        return;
    // One pass serves all the changes made since the last step, however many flags were set.
    refilterPending = false;
    for (ActorImpl* actor : actors)
    {
        if (!actor->isDynamic)
            continue;
        Refilter(actor->body.get());
        if (!actor->hasTriggers)
            continue;
        for (ShapeImpl* shape : actor->shapes)
            Refilter(shape->triggerObject.get());
    }
}

// Only the default material has a precomputed result. The others are looked up at each new
// contact, so changes to them need no refresh.
void MaterialImpl::CombineChanged()
{
    if (index == 0 && scene != nullptr)
        scene->RefreshDefaultCombine();
}

void SceneImpl::RefreshDefaultCombine()
{
    const MaterialDesc& material = materials[0]->desc;
    // The material is combined with itself, as when two default surfaces meet. A friction of 0.5
    // in multiply mode gives 0.25.
    const float friction = Combine(EffectiveFriction(material), material.frictionCombineMode,
                                   EffectiveFriction(material), material.frictionCombineMode);
    const float restitution = Combine(material.restitution, material.restitutionCombineMode,
                                      material.restitution, material.restitutionCombineMode);
    // Bullet multiplies the values of two objects, so each has to carry a root: 0.5 on both sides
    // gives 0.25. The shortcut is dropped when Bullet would clamp the friction or a root is not
    // exact. The roots mean something only while usable is set, because a failed test leaves them
    // as they were.
    defaultCombine.usable = friction <= kBulletMaxFriction && ExactRoot(friction, defaultCombine.frictionRoot) &&
                            ExactRoot(restitution, defaultCombine.restitutionRoot);
    // The actors' summaries may depend on the default combination, so they are rebuilt whenever it
    // changes.
    for (ActorImpl* actor : actors)
        actor->RefreshShapeSummary();
}

// Never fails: an index out of range or a released slot gives the default material, which always
// exists because ReleaseMaterial refuses index 0.
const MaterialDesc& SceneImpl::MaterialAt(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= materials.size() || materials[index] == nullptr)
        return materials[0]->desc;
    return materials[index]->desc;
}

float SceneImpl::ClipRayLength(const btVector3& origin, float maxDistance) const
{
    // Ordinary lengths pass unchanged; only very long or infinite ones are cut to the extent of
    // the scene. The length later scales the hit fraction, so a huge one would cost precision.
    if (maxDistance < 1.0e6f)
        return maxDistance;
    // With nothing to hit the length is 0, which CastRay takes as a miss.
    if (world->getNumCollisionObjects() == 0)
        return 0.0f;
    btVector3 low, high;
    broadphase->getBroadphaseAabb(low, high);
    // Takes the farther side of the bounds on each axis, which gives the distance to the farthest
    // corner. From the centre of bounds reaching 10 each way that is about 17.3, and the margin
    // makes it 18.3.
    btVector3 farthest(std::max(btFabs(low.x() - origin.x()), btFabs(high.x() - origin.x())),
                       std::max(btFabs(low.y() - origin.y()), btFabs(high.y() - origin.y())),
                       std::max(btFabs(low.z() - origin.z()), btFabs(high.z() - origin.z())));
    return std::min(maxDistance, farthest.length() + 1.0f);
}

void Scene::SetGravity(const Vector3f& gravity)
{
    if (!IsWithin(gravity, kMaxGravity))
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene::SetGravity: the gravity must be finite, each part at most 1e6.");
        return;
    }
    Impl(this).world->setGravity(ToBullet(gravity));
}

Vector3f Scene::GetGravity() const
{
    return FromBullet(Impl(this).world->getGravity());
}

int Scene::GetActorCount() const
{
    return static_cast<int>(Impl(this).actors.size());
}

int64_t Scene::GetBroadphaseWork() const
{
    return Impl(this).broadphase->GetLeavesMet();
}

int64_t Scene::GetQueryWork() const
{
    return Impl(this).broadphase->GetQueryLeavesMet();
}

int64_t Scene::GetChildPairsHeldLastStep() const
{
    return Impl(this).childPairMeter.GetHeldLastStep();
}

int64_t Scene::GetReleaseWork() const
{
    return Impl(this).releaseWork;
}

int64_t Scene::GetContactReportWork() const
{
    return Impl(this).contactReportWork;
}

Material* Scene::CreateMaterial(const MaterialDesc& desc)
{
    if (!desc.IsValid())
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene::CreateMaterial: invalid descriptor.");
        return nullptr;
    }
    SceneImpl& scene = Impl(this);
    MaterialImpl* material = new MaterialImpl();
    material->scene = &scene;
    material->desc = desc;
    // The lowest free index above the default's.
    auto free = std::find(scene.materials.begin() + 1, scene.materials.end(), nullptr);
    if (free != scene.materials.end())
        *free = material;
    else
        free = scene.materials.insert(scene.materials.end(), material);
    // Indices of released materials are used again: after material 2 of 0 to 3 is released, the
    // next one created is 2. A shape still holding that index then gets the new material.
    material->index = static_cast<int>(free - scene.materials.begin());
    return material;
}

void Scene::ReleaseMaterial(Material* material)
{
    SceneImpl& scene = Impl(this);
    MaterialImpl* impl = static_cast<MaterialImpl*>(material);
    // Besides null and the default, this refuses a material whose slot in this scene holds another
    // object, such as one made by a different scene.
    if (impl == nullptr || impl->index == 0 || static_cast<size_t>(impl->index) >= scene.materials.size() ||
        scene.materials[impl->index] != impl)
    {
        KIT_ERROR(kErrorInvalidOperation, "Scene::ReleaseMaterial: not a releasable material of this scene.");
        return;
    }
    // The slot is emptied but not removed, since removing it would shift the indices of later
    // materials. Shapes still using the index fall back to the default through MaterialAt.
    scene.materials[impl->index] = nullptr;
    delete impl;
}

Material* Scene::GetMaterialFromIndex(int index)
{
    SceneImpl& scene = Impl(this);
    // A released slot gives null as well, without an error.
    if (index < 0 || static_cast<size_t>(index) >= scene.materials.size())
        return nullptr;
    return scene.materials[index];
}

void Scene::SetGroupCollisionFlag(int a, int b, bool collide)
{
    if (a < 0 || a > 31 || b < 0 || b > 31)
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene::SetGroupCollisionFlag: group outside 0-31.");
        return;
    }
    SceneImpl& scene = Impl(this);
    // Setting a flag to the value it already has must not cost a refilter of the scene.
    if (scene.GroupsCollide(a, b) == collide)
        return;
    if (collide)
    {
        // Both rows change together. RowOfLayers and the object test read only one side and rely
        // on this symmetry.
        scene.groupCollision[a] |= 1u << b;
        scene.groupCollision[b] |= 1u << a;
    }
    else
    {
        scene.groupCollision[a] &= ~(1u << b);
        scene.groupCollision[b] &= ~(1u << a);
    }
    // Many flags change at once when a matrix is applied: one refilter, at the next step.
    scene.refilterPending = true;
}

bool Scene::GetGroupCollisionFlag(int a, int b) const
{
    if (a < 0 || a > 31 || b < 0 || b > 31)
        return false;
    return Impl(this).GroupsCollide(a, b);
}

void Scene::SetActorGroupPairFlags(int a, int b, uint32_t flags)
{
    if (a < 0 || a > 31 || b < 0 || b > 31)
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene::SetActorGroupPairFlags: group outside 0-31.");
        return;
    }
    // Stored both ways so that the order of the groups does not matter. The pairing tests do not
    // read these flags, so no refilter is needed.
    Impl(this).actorGroupPairFlags[a][b] = flags;
    Impl(this).actorGroupPairFlags[b][a] = flags;
}

uint32_t Scene::GetActorGroupPairFlags(int a, int b) const
{
    if (a < 0 || a > 31 || b < 0 || b > 31)
        return 0;
    return Impl(this).actorGroupPairFlags[a][b];
}

void Scene::SetShapePairFlags(Shape* a, Shape* b, uint32_t flags)
{
    SceneImpl& scene = Impl(this);
    const ShapeImpl* shapeA = static_cast<const ShapeImpl*>(a);
    const ShapeImpl* shapeB = static_cast<const ShapeImpl*>(b);
    // Null is tested first, because the scene is read through the shapes' actors.
    if (shapeA == nullptr || shapeB == nullptr || shapeA->actor->scene != &scene || shapeB->actor->scene != &scene)
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene::SetShapePairFlags: both shapes must belong to this scene.");
        return;
    }
    bool ignore = (flags & kShapePairIgnore) != 0;
    // Only the ignore bit is kept; other flags are dropped. An unchanged state returns early and
    // spares both objects the refilter.
    if (ignore == (GetShapePairFlags(a, b) != 0))
        return;
    if (ignore)
        scene.IgnorePair(shapeA, shapeB);
    else
        scene.ForgetShapePair(shapeA, shapeB);
    // Refilters at once, unlike the group flags. A trigger shape has a Bullet object of its own,
    // while a solid shape is part of its actor's body, so the object that holds the pairs differs.
    scene.Refilter(shapeA->triggerObject ? shapeA->triggerObject.get() : shapeA->actor->body.get());
    scene.Refilter(shapeB->triggerObject ? shapeB->triggerObject.get() : shapeB->actor->body.get());
}

uint32_t Scene::GetShapePairFlags(Shape* a, Shape* b) const
{
    return Impl(this).IgnoresPair(static_cast<const ShapeImpl*>(a), static_cast<const ShapeImpl*>(b)) ? kShapePairIgnore
                                                                                                      : 0;
}

void Scene::Simulate(float dt)
{
    SceneImpl& scene = Impl(this);
    if (!std::isfinite(dt) || dt < 0.0f || dt > kMaxTimeStep)
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene::Simulate: the step must be finite, not negative and at most 100 s.");
        return;
    }
    // A step from within a report would change the data that report is still reading.
    if (scene.reporting > 0)
    {
        KIT_ERROR(kErrorInvalidOperation, "Scene::Simulate: called from the scene's own report.");
        return;
    }
    // Must come before the step, so that its collision pass already follows the new group flags.
    scene.ApplyPendingRefilter();
    // Bodies built or taken apart since the last step do their owed work once.
    for (ActorImpl* actor : scene.actors)
        actor->Settle();
    // Before the step's own moves, as edits did their pairs' work at once.
    scene.broadphase->SettleOwed(scene.dispatcher.get());
    // A step of zero applies owed edits and refreshes bounds so that queries see them, but moves
    // nothing and sends no reports.
    if (dt == 0.0f)
    {
        scene.world->updateAabbs();
        return;
    }
    const SdkImpl* sdk = GetSdkImpl();
    btContactSolverInfo& solverInfo = scene.world->getSolverInfo();
    solverInfo.m_restitutionVelocityThreshold =
        sdk != nullptr ? -sdk->parameters[kParamBounceThreshold] : solverInfo.m_restitutionVelocityThreshold;
    const bool continuous = sdk != nullptr && sdk->parameters[kParamContinuousCollision] != 0.0f;
    // The sweep radii of all actors are renewed only when the setting changes, not at every step.
    if (continuous != scene.continuousCollision)
    {
        scene.continuousCollision = continuous;
        for (ActorImpl* actor : scene.actors)
            actor->ApplySweepRadius();
    }
    // With no moving body there is nothing to ask for, and the solver keeps its last count.
    if (const int iterations = scene.SolverIterations())
        solverInfo.m_numIterations = iterations;

    // Damping and the angular speed limit act inside the step (KitWorld):
    // only the bodies are read, as Bullet reads them.
    scene.PrepareJoints(dt);
    scene.UpdateWheels(dt);
    // Zero substeps makes Bullet take exactly one step of length dt, with no time carried over or
    // interpolated.
    scene.world->stepSimulation(dt, 0, dt);

    // Trigger objects are separate from the body and must follow it after it has moved. Only awake
    // dynamic actors can have moved in the step, and a scene without triggers skips the walk.
    if (scene.triggerObjectCount > 0)
    {
        for (ActorImpl* actor : scene.actors)
        {
            if (actor->isDynamic && actor->body->isActive())
                actor->SyncTriggers();
        }
    }
    // The reports come after the step and the trigger update, so listeners see final positions.
    // Overloaded joints are broken before the reports are closed.
    scene.BeginReports();
    scene.Report(dt);
    scene.BreakOverloadedJoints(dt);
    scene.EndReports();
}

void Scene::FlushCaches()
{
    Impl(this).world->updateAabbs();
}

namespace
{

// One ray against the scene: the kit's shapes of the groups asked for, hit
// at most once per object (compound children resolved to their shapes).
struct KitRayCallback final : btCollisionWorld::RayResultCallback, QueryLayers
{
    KitRayCallback(int shapesType, uint32_t groupMask, bool stopAtFirst)
        : m_ShapesType(shapesType), m_GroupMask(groupMask), m_StopAtFirst(stopAtFirst)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return MayMeet(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }

    // An object none of whose shapes the ray may hit is passed before its
    // test: it fills no pile along the ray's path either.
    bool MayMeet(const btCollisionObject& object) const override
    {
        const ActorImpl* actor = ActorOfObject(object);
        // The actor's kind is tested first because it rules out the whole object at the lowest
        // cost.
        if ((m_ShapesType & (actor->isDynamic ? kDynamicShapes : kStaticShapes)) == 0)
            return false;
        // One matching layer lets a solid object through, though its other shapes may not match.
        // addSingleResult then decides for the shape actually hit.
        if (object.getUserIndex() != kObjectTrigger)
            return (actor->solidLayers & m_GroupMask) != 0;
        const ShapeImpl& trigger = *static_cast<const ShapeImpl*>(object.getUserPointer());
        return ((m_GroupMask >> trigger.group) & 1u) != 0 && (trigger.flags & kShapeDisableRaycasting) == 0;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        const ShapeImpl* shape = ShapeOfHit(result);
        // A refused hit returns the current closest fraction, so the ray goes on as if nothing
        // were there. Of two hits at the same fraction the first one stays.
        if (shape == nullptr || ((m_GroupMask >> shape->group) & 1u) == 0 ||
            (shape->flags & kShapeDisableRaycasting) != 0 || result.m_hitFraction >= m_closestHitFraction)
            return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        m_Shape = const_cast<ShapeImpl*>(shape);
        m_Normal = normalInWorldSpace ? result.m_hitNormalLocal
                                      : m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        // A fraction of zero tells Bullet that nothing closer can be found, which ends the search
        // early. The reported distance is then meaningless, so only RaycastAnyShape, which ignores
        // it, uses this mode.
        if (m_StopAtFirst)
            m_closestHitFraction = 0.0f;
        return m_closestHitFraction;
    }

    static const ShapeImpl* ShapeOfHit(const btCollisionWorld::LocalRayResult& result)
    {
        const btCollisionObject* object = result.m_collisionObject;
        if (object->getUserIndex() == kObjectTrigger)
            return static_cast<const ShapeImpl*>(object->getUserPointer());
        const btCollisionShape* collisionShape = object->getCollisionShape();
        if (!collisionShape->isCompound())
            return ShapeOfLeaf(collisionShape);
        const btCompoundShape* compound = static_cast<const btCompoundShape*>(collisionShape);
        int child = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
        // Without a usable child index a compound with a single child is still unambiguous. With
        // several the shape is unknown, and null makes addSingleResult skip the hit.
        if (child < 0 || child >= compound->getNumChildShapes())
            return compound->getNumChildShapes() == 1 ? ShapeOfLeaf(compound->getChildShape(0)) : nullptr;
        return ShapeOfLeaf(compound->getChildShape(child));
    }

    int m_ShapesType;
    uint32_t m_GroupMask;
    bool m_StopAtFirst;
    ShapeImpl* m_Shape = nullptr;
    btVector3 m_Normal = btVector3(0, 0, 0);
};

bool CastRay(SceneImpl& scene, const Vector3f& origin, const Vector3f& direction, float maxDistance,
             KitRayCallback& callback, float& outLength)
{
    // The last test is negated so that a NaN distance is refused together with negative ones.
    if (!IsWithin(origin, kMaxCoordinate) || !IsFinite(direction) || !(maxDistance >= 0.0f))
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene raycast: a non-finite or far ray, or a negative distance.");
        return false;
    }
    btVector3 from = ToBullet(origin);
    outLength = scene.ClipRayLength(from, maxDistance);
    if (outLength <= 0.0f)
        return false;
    // The direction is used as given, so lengths count in multiples of it; they are world
    // distances when it has unit length.
    scene.world->rayTest(from, from + ToBullet(direction) * outLength, callback);
    // The callback's shape is the proof of a hit, as only an accepted hit sets it.
    return callback.m_Shape != nullptr;
}

} // namespace

void FillRaycastHit(Shape* shape, const Vector3f& origin, const Vector3f& direction, float distance,
                    const btVector3& normal, RaycastHit& hit)
{
    hit.shape = shape;
    hit.distance = distance;
    // Uses the caller's own origin and direction, just as CastRay does for the ray's end, so the
    // point lies on the ray that was asked for.
    hit.point = origin + direction * distance;
    hit.normal = FromBullet(normal.normalized());
    // Primitives have one face and no surface coordinates.
    hit.faceIndex = 0;
    hit.u = hit.v = 0.0f;
}

bool Scene::RaycastClosestShape(const Vector3f& origin, const Vector3f& direction, int shapesType,
                                uint32_t groupMask, float maxDistance, RaycastHit& hit)
{
    KitRayCallback callback(shapesType, groupMask, false);
    float length = 0.0f;
    if (!CastRay(Impl(this), origin, direction, maxDistance, callback, length))
        return false;
    // Bullet gives a fraction of the clipped ray, not of maxDistance, so it is scaled by the
    // length CastRay returned: 0.25 of 40 is 10. The hit is filled only on success and is
    // otherwise left as the caller passed it.
    FillRaycastHit(callback.m_Shape, origin, direction, callback.m_closestHitFraction * length, callback.m_Normal,
                   hit);
    return true;
}

bool Scene::RaycastAnyShape(const Vector3f& origin, const Vector3f& direction, int shapesType, uint32_t groupMask,
                            float maxDistance)
{
    KitRayCallback callback(shapesType, groupMask, true);
    float length = 0.0f;
    return CastRay(Impl(this), origin, direction, maxDistance, callback, length);
}

// ---- Material ------------------------------------------------------------------------------------------

int Material::GetMaterialIndex() const
{
    return Impl(this).index;
}

void Material::LoadFromDesc(const MaterialDesc& desc)
{
    if (!desc.IsValid())
    {
        KIT_ERROR(kErrorInvalidParameter, "Material::LoadFromDesc: invalid descriptor.");
        return;
    }
    MaterialImpl& material = Impl(this);
    material.desc = desc;
    // Follows the new values at once if this is the default material, whose combination the actors
    // hold precomputed.
    material.CombineChanged();
}

void Material::SaveToDesc(MaterialDesc& desc) const
{
    desc = Impl(this).desc;
}

void Material::SetDirOfAnisotropy(const Vector3f& direction)
{
    if (!IsFinite(direction))
    {
        KIT_ERROR(kErrorInvalidParameter, "Material::SetDirOfAnisotropy: non-finite direction.");
        return;
    }
    // The direction plays no part in combining materials, so no refresh follows.
    Impl(this).desc.dirOfAnisotropy = direction;
}

Vector3f Material::GetDirOfAnisotropy() const
{
    return Impl(this).desc.dirOfAnisotropy;
}

void Material::SetFlags(uint32_t flags)
{
    MaterialImpl& material = Impl(this);
    material.desc.flags = flags;
    // The flags can switch friction off, which changes the combined value and so needs the same
    // refresh as a new descriptor.
    material.CombineChanged();
}

uint32_t Material::GetFlags() const
{
    return Impl(this).desc.flags;
}

float Material::GetRestitution() const
{
    return Impl(this).desc.restitution;
}

float Material::GetDynamicFriction() const
{
    return Impl(this).desc.dynamicFriction;
}

} // namespace physkit
