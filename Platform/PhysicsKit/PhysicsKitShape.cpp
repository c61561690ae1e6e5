// Shapes of the physics kit: the Bullet shape behind each, and what the
// engine asks of a shape.

#include "Platform/PhysicsKit/PhysicsKitInternal.h"

#include <algorithm>
#include <cmath>

namespace physkit
{

namespace
{

const float kPi = 3.14159265f;

// Bullet keeps a collision margin inside a box's half extents; small boxes
// take a margin no larger than their smallest half extent.
const float kBoxMargin = 0.04f;

} // namespace

// ---- Shape internals -----------------------------------------------------------------------------

void ShapeImpl::BuildCollisionShape()
{
    // Each case reads the fields of its own type, so the dimensions or cooked data must be in
    // place before this runs. A type without a case of its own becomes a sphere of the current
    // radius.
    switch (type)
    {
    case kShapeBox:
    {
        btBoxShape* box = new Pooled<btBoxShape>(ToBullet(halfExtents));
        float smallest = std::min(halfExtents.x, std::min(halfExtents.y, halfExtents.z));
        // Half extents of 0.5, 0.01, 0.5 give a margin of 0.01. With a larger margin the core that
        // Bullet keeps inside it would have a negative extent on the thin axis. setMargin keeps
        // the outer size and only moves the split between core and margin.
        if (smallest < kBoxMargin)
            box->setMargin(smallest);
        collisionShape.reset(box);
        break;
    }
    case kShapeCapsule:
        // Bullet's capsule stands along Y, and its height is the distance between the cap centres:
        // radius 0.5 and height 1 make a capsule 2 units tall.
        collisionShape.reset(new Pooled<btCapsuleShape>(radius, height));
        break;
    case kShapeConvex:
        // The points are packed x, y, z floats, so 24 floats are 8 points at a stride of 12 bytes.
        // Bullet copies them into the hull.
        collisionShape.reset(new btConvexHullShape(convexData->points.data(), int(convexData->points.size() / 3),
                                                   3 * sizeof(float)));
        break;
    case kShapeMesh:
        // The BVH is the mesh's; the wrapper gives this shape its own user pointer.
        collisionShape.reset(NewMeteredMeshShape(triangleData->shape.get()));
        break;
    case kShapeHeightField:
        BuildHeightFieldShape();
        break;
    case kShapeWheel:
        // Not simulated (the wheel is a ray): it gives the wheel bounds and raycasts.
    case kShapeSphere:
    default:
        collisionShape.reset(new Pooled<btSphereShape>(radius));
        break;
    }
    // Set last and for every type, because each rebuild makes a new Bullet shape that would
    // otherwise not lead back to this ShapeImpl.
    collisionShape->setUserPointer(this);
}

float ShapeImpl::Volume() const
{
    switch (type)
    {
    case kShapeBox:
        // The full edges are twice the half extents: 2x * 2y * 2z = 8xyz.
        return 8.0f * halfExtents.x * halfExtents.y * halfExtents.z;
    case kShapeCapsule:
        // A cylinder between the cap centres plus two half spheres that make one whole sphere.
        // Radius 0.5 and height 1 give about 0.785 + 0.524 = 1.309.
        return kPi * radius * radius * height + 4.0f / 3.0f * kPi * radius * radius * radius;
    case kShapeConvex:
    {
        // The hull's box stands in for its volume when mass is spread.
        btVector3 low, high;
        // Needs a built collisionShape. The identity transform measures the hull in its own axes,
        // so the result doesn't change with the shape's pose. The box includes Bullet's margin and
        // is therefore a little larger than the points alone.
        collisionShape->getAabb(btTransform::getIdentity(), low, high);
        btVector3 size = high - low;
        return size.x() * size.y() * size.z();
    }
    case kShapeMesh:
    case kShapeHeightField:
    case kShapeWheel:
        // A triangle mesh or a height field encloses nothing; a wheel's mass is its own.
        return 0.0f;
    case kShapeSphere:
    default:
        return 4.0f / 3.0f * kPi * radius * radius * radius;
    }
}

// ---- Shape ------------------------------------------------------------------------------------------

Actor& Shape::GetActor() const
{
    return *Impl(this).actor;
}

ShapeType Shape::GetType() const
{
    return Impl(this).type;
}

void* Shape::GetUserData() const
{
    return Impl(this).userData;
}

void Shape::SetUserData(void* userData)
{
    Impl(this).userData = userData;
}

void Shape::SetFlag(uint32_t flag, bool value)
{
    ShapeImpl& shape = Impl(this);
    // The argument may hold several bits: flags 0101 with 0010 set become 0111, and with 0100
    // cleared become 0001.
    uint32_t flags = value ? (shape.flags | flag) : (shape.flags & ~flag);
    if (flags == shape.flags)
        return;
    bool wasTrigger = shape.IsTrigger();
    // Any one of the trigger bits makes a trigger, so swapping one such bit for another is no
    // change of role and takes the lighter path.
    bool isTrigger = (flags & kShapeTriggerFlags) != 0;
    if (wasTrigger != isTrigger)
        shape.actor->DetachShape(&shape);
    else
        shape.actor->ShapeChanging(shape);
    // The flags change between the two halves: the shape is detached under its old role and
    // attached under the new one. Other flag changes keep it attached and only bracket the write
    // with ShapeChanging and ShapeChanged.
    shape.flags = flags;
    if (wasTrigger != isTrigger)
        shape.actor->AttachShape(&shape);
    else
        shape.actor->ShapeChanged(shape);
}

bool Shape::GetFlag(uint32_t flag) const
{
    // Given a mask of several bits, this is true as soon as one of them is set.
    return (Impl(this).flags & flag) != 0;
}

uint32_t Shape::GetFlags() const
{
    return Impl(this).flags;
}

void Shape::SetGroup(int group)
{
    ShapeImpl& shape = Impl(this);
    // The group becomes a bit position in a 32-bit mask below, so a value outside 0-31 would be an
    // undefined shift.
    if (group < 0 || group > 31)
    {
        KIT_ERROR(kErrorInvalidParameter, "Shape::SetGroup: group outside 0-31.");
        return;
    }
    if (group == shape.group)
        return;
    shape.actor->ShapeChanging(shape);
    shape.group = group;
    // A trigger has a collision object of its own, which carries the group as a mask: group 5 is
    // stored as 32.
    if (shape.triggerObject)
        shape.triggerObject->setUserIndex2(static_cast<int>(1u << group));
    shape.actor->ShapeChanged(shape);
    // Refiltering goes to the object that holds this shape, its own trigger object or else the
    // actor's body, and comes after the new group is stored.
    shape.actor->scene->Refilter(shape.triggerObject ? shape.triggerObject.get() : shape.actor->body.get());
}

int Shape::GetGroup() const
{
    return Impl(this).group;
}

void Shape::SetMaterial(int materialIndex)
{
    if (materialIndex < 0 || materialIndex == 0xFFFF)
    {
        KIT_ERROR(kErrorInvalidParameter, "Shape::SetMaterial: invalid material index.");
        return;
    }
    ShapeImpl& shape = Impl(this);
    if (materialIndex == shape.materialIndex)
        return;
    shape.actor->ShapeChanging(shape);
    shape.materialIndex = materialIndex;
    shape.actor->ShapeChanged(shape);
}

int Shape::GetMaterial() const
{
    return Impl(this).materialIndex;
}

CCDSkeleton* Shape::GetCCDSkeleton() const
{
    return Impl(this).ccdSkeleton;
}

ConvexMesh* Shape::GetConvexMesh() const
{
    return Impl(this).convexMesh;
}

TriangleMesh* Shape::GetTriangleMesh() const
{
    return Impl(this).triangleMesh;
}

uint32_t Shape::GetMeshFlags() const
{
    return Impl(this).meshFlags;
}

HeightField* Shape::GetHeightField() const
{
    return Impl(this).heightField;
}

float Shape::GetHeightScale() const
{
    return Impl(this).heightScale;
}

float Shape::GetRowScale() const
{
    return Impl(this).rowScale;
}

float Shape::GetColumnScale() const
{
    return Impl(this).columnScale;
}

int Shape::GetMaterialIndexHighBits() const
{
    return Impl(this).materialIndexHighBits;
}

Pose Shape::GetLocalPose() const
{
    return FromBullet(Impl(this).localPose);
}

void Shape::SetLocalPose(const Pose& pose)
{
    ShapeImpl& shape = Impl(this);
    if (!IsUsablePose(pose))
    {
        KIT_ERROR(kErrorInvalidParameter, "Shape::SetLocalPose: non-finite pose.");
        return;
    }
    // Colliders push their pose on every Transform change; most leave it as it was.
    btTransform localPose = ToBullet(pose);
    // The comparison is exact, so even a tiny difference in one component goes through the full
    // detach and attach.
    if (localPose == shape.localPose)
        return;
    shape.actor->DetachShape(&shape);
    shape.localPose = localPose;
    shape.actor->AttachShape(&shape);
}

Pose Shape::GetGlobalPose() const
{
    const ShapeImpl& shape = Impl(this);
    // The local pose is relative to the actor's origin: an unrotated actor at (10, 0, 0) with a
    // shape at (0, 1, 0) puts the shape at (10, 1, 0).
    return FromBullet(shape.actor->OriginTransform() * shape.localPose);
}

void Shape::SetGlobalPose(const Pose& pose)
{
    ShapeImpl& shape = Impl(this);
    if (!IsUsablePose(pose))
    {
        KIT_ERROR(kErrorInvalidParameter, "Shape::SetGlobalPose: non-finite pose.");
        return;
    }
    ActorImpl& actor = *shape.actor;
    // The only shape of a non-dynamic actor moves the actor itself and keeps its local pose. The
    // origin is solved from origin * local = pose: without rotation, a pose at x = 5 and a local x
    // of 2 put the origin at x = 3.
    if (!actor.isDynamic && actor.shapes.size() == 1)
    {
        actor.PlaceOrigin(ToBullet(pose) * shape.localPose.inverse(), true);
        return;
    }
    // Here the actor stays put, so a dynamic body isn't moved and sibling shapes keep their
    // places. The local pose is solved instead: origin x = 3 and a wanted x = 5 give a local x of
    // 2.
    SetLocalPose(FromBullet(actor.OriginTransform().inverse() * ToBullet(pose)));
}

namespace
{

// Dimensions change by a new Bullet shape of the same kind in the old one's
// place (ActorImpl::ReplaceBulletShape): the object stays in the broadphase
// and keeps its pairs. The same dimensions again (a control refreshing its
// collider on every state change) change nothing and cost nothing.
void Rebuild(ShapeImpl& shape)
{
    // Moved out rather than overwritten, because building resets collisionShape and would delete
    // the old shape while the actor still refers to it. It is freed on return, after the
    // replacement. Callers store the new dimension first.
    const std::unique_ptr<btCollisionShape> previous = std::move(shape.collisionShape);
    shape.BuildCollisionShape();
    shape.actor->ReplaceBulletShape(shape, previous.get());
}

} // namespace

void Shape::SetDimensions(const Vector3f& halfExtents)
{
    ShapeImpl& shape = Impl(this);
    // Unlike a radius or a height, a half extent may be 0. Such a flat box gets a margin of 0 when
    // it is built.
    if (shape.type != kShapeBox || !IsShapeSize(halfExtents.x, true) || !IsShapeSize(halfExtents.y, true) ||
        !IsShapeSize(halfExtents.z, true))
    {
        KIT_ERROR(kErrorInvalidParameter, "Shape::SetDimensions: a box takes half extents in 0 to 1e6.");
        return;
    }
    if (shape.halfExtents == halfExtents)
        return;
    shape.halfExtents = halfExtents;
    Rebuild(shape);
}

Vector3f Shape::GetDimensions() const
{
    return Impl(this).halfExtents;
}

void Shape::SetRadius(float radius)
{
    ShapeImpl& shape = Impl(this);
    if ((shape.type != kShapeSphere && shape.type != kShapeCapsule && shape.type != kShapeWheel) ||
        !IsShapeSize(radius))
    {
        KIT_ERROR(kErrorInvalidParameter, "Shape::SetRadius: a sphere, capsule or wheel takes a radius above 0, at "
                                          "most 1e6.");
        return;
    }
    if (shape.radius == radius)
        return;
    shape.radius = radius;
    Rebuild(shape);
}

float Shape::GetRadius() const
{
    return Impl(this).radius;
}

void Shape::SetHeight(float height)
{
    ShapeImpl& shape = Impl(this);
    // This is the length between the cap centres, not the total: the capsule's ends lie one radius
    // further out on each side.
    if (shape.type != kShapeCapsule || !IsShapeSize(height))
    {
        KIT_ERROR(kErrorInvalidParameter, "Shape::SetHeight: a capsule takes a height above 0, at most 1e6.");
        return;
    }
    if (shape.height == height)
        return;
    shape.height = height;
    Rebuild(shape);
}

float Shape::GetHeight() const
{
    return Impl(this).height;
}

Bounds Shape::GetWorldBounds() const
{
    const ShapeImpl& shape = Impl(this);
    btVector3 low, high;
    // The bounds are aligned to the world axes and grow as the shape turns: a cube of edge 1
    // turned 45 degrees about Y is about 1.41 wide in X and Z, before any margin.
    shape.collisionShape->getAabb(shape.actor->OriginTransform() * shape.LeafPose(), low, high);
    return Bounds{FromBullet(low), FromBullet(high)};
}

bool Shape::Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, RaycastHit& hit) const
{
    const ShapeImpl& shape = Impl(this);
    // Written as a negated comparison so that NaN is refused too. An infinite distance passes and
    // is clipped below.
    if (!IsFinite(origin) || !IsFinite(direction) || !(maxDistance >= 0.0f))
    {
        KIT_ERROR(kErrorInvalidParameter, "Shape::Raycast: non-finite ray or negative distance.");
        return false;
    }
    btTransform world = shape.actor->OriginTransform() * shape.LeafPose();
    btVector3 from = ToBullet(origin);
    // Bullet's hit fraction overflows on a ray of FLT_MAX: clip it to the shape.
    float length = maxDistance;
    if (length > 1.0e6f)
    {
        btVector3 low, high;
        shape.collisionShape->getAabb(world, low, high);
        // Distance to the centre of the bounds, plus their whole diagonal, plus 1: a shape 100
        // away with a diagonal of 2 is cast at 103. For a unit direction that reaches past its far
        // side, so clipping loses no hit.
        length = std::min(length, (0.5f * (low + high) - from).length() + (high - low).length() + 1.0f);
    }
    btVector3 to = from + ToBullet(direction) * length;
    btCollisionWorld::ClosestRayResultCallback callback(from, to);
    btCollisionObject* object = shape.triggerObject ? shape.triggerObject.get() : shape.actor->body.get();
    TriangleMeter& meter = shape.actor->scene->triangleMeter;
    MeteredQuery metered(meter);
    // The ray is tested against this one shape at its world pose, not against the scene, so
    // nothing in front of it can block the hit. Bullet takes the two ends as transforms, here
    // without rotation.
    RayTestShape(btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to), *object,
                 *shape.collisionShape, world, callback, meter);
    // As on the error path, hit keeps whatever the caller had in it.
    if (!callback.hasHit())
        return false;
    // The fraction is of the segment actually cast, so it is scaled by the clipped length and not
    // by maxDistance: 0.25 of 103 is a distance of 25.75.
    FillRaycastHit(const_cast<ShapeImpl*>(&shape), origin, direction, callback.m_closestHitFraction * length,
                   callback.m_hitNormalWorld, hit);
    return true;
}

} // namespace physkit
