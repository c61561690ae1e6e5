// Actors of the physics kit: static actors and compound bodies.

#include "Platform/PhysicsKit/PhysicsKitInternal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace physkit
{

namespace
{

// Puts the kit's actors on top of Bullet: an actor owns one rigid body and one compound, solid
// shapes become children of the compound, trigger shapes get collision objects of their own, and
// wheels are merely counted. The body's transform is the frame of the centre of mass, so poses
// given by callers are multiplied by that frame on the way in and by its inverse on the way out.
// Adding, changing or removing a shape updates a running summary (layers, sweep radius, materials)
// and may leave bounds, summary or mass owed; Settle pays these debts, at once for actors with few
// shapes. Creation attaches the shapes before the body enters the world, and removal takes the
// body out before the shapes go, so neither disturbs a body in the world.
btVector3 AxisFactors(uint32_t flags, uint32_t xFlag, uint32_t yFlag, uint32_t zFlag)
{
    return btVector3((flags & xFlag) ? 0 : 1, (flags & yFlag) ? 0 : 1, (flags & zFlag) ? 0 : 1);
}

// The fallback serves when there is no SDK object; otherwise the parameter's current value is read
// at the moment of the call, so a later change of the parameter does not reach bodies made
// earlier.
float CurrentSdkParameter(int parameter, float fallback)
{
    const SdkImpl* sdk = GetSdkImpl();
    return sdk != nullptr ? sdk->parameters[parameter] : fallback;
}

// The inertia a mass and its shapes give, within what the body takes: one
// past the range (a tiny mass on small shapes, whose inverse would overflow;
// a huge one on large shapes) is cut into it, told.
btVector3 ClampedInertia(const btVector3& inertia)
{
    if (IsBodyInertia(FromBullet(inertia)))
        return inertia;
    KIT_ERROR(kErrorInvalidParameter, "Actor::UpdateMassFromShapes: the shapes give an inertia outside 1e-20 to 1e15; "
                                      "it is cut into that range.");
    btVector3 clamped;
    for (int axis = 0; axis < 3; ++axis)
    {
        // NaN passes through std::clamp unchanged, so non-finite parts are sorted out first and
        // take the upper bound. An axis of 1e-25 becomes 1e-20, and an infinite one becomes 1e15.
        clamped[axis] = std::isfinite(inertia[axis])
                            ? std::clamp<btScalar>(inertia[axis], kMinBodyInertia, kMaxBodyInertia)
                            : kMaxBodyInertia;
    }
    return clamped;
}

// A compound child this close to the body's frame is the body's shape.
bool IsNearIdentity(const btTransform& transform)
{
    const float kTolerance = 1.0e-6f;
    // Squared lengths are compared with the squared tolerance, which spares the square root. The
    // origin and the three basis rows are tested apart, so a small shift or a small turn alone is
    // enough to refuse.
    if (transform.getOrigin().length2() > kTolerance * kTolerance)
        return false;
    const btMatrix3x3& basis = transform.getBasis();
    for (int row = 0; row < 3; ++row)
    {
        btVector3 unit(0, 0, 0);
        unit[row] = 1.0f;
        if ((basis[row] - unit).length2() > kTolerance * kTolerance)
            return false;
    }
    return true;
}

} // namespace

// ---- Bodies and actor internals -------------------------------------------------------------------

void KitBody::Damp(float dt)
{
    // Dividing by 1 + damping * dt, rather than multiplying by 1 - damping * dt, keeps the
    // velocity's direction however large the damping or the step: damping 0.5 over 0.02 s divides
    // by 1.01, and damping 100 over the same step divides by 3.
    if (linearDamping > 0.0f)
        setLinearVelocity(getLinearVelocity() / (1.0f + linearDamping * dt));
    if (angularDamping > 0.0f)
        setAngularVelocity(getAngularVelocity() / (1.0f + angularDamping * dt));
}

// Scales the spin down to the body's own maximum and keeps its axis: 14 with a maximum of 7 is
// halved. A negative maximum means no limit. A body at rest is not above a maximum of 0, so the
// division is reached with a speed above 0.
void KitBody::LimitAngularVelocity()
{
    const btVector3 angular = getAngularVelocity();
    const btScalar speed = angular.length();
    if (speed > maxAngularVelocity && maxAngularVelocity >= 0.0f)
        setAngularVelocity(angular * (maxAngularVelocity / speed));
}

namespace
{
// The vector, or one as long as the limit in its direction. The length is
// taken over the vector scaled by its largest part: squaring a part of 1e20
// would overflow.
btVector3 LimitedLength(const btVector3& v, btScalar limit)
{
    // Infinity and NaN (a solver fed values past its range) carry no
    // direction worth keeping: the body stops rather than spread them.
    if (!std::isfinite(v.x()) || !std::isfinite(v.y()) || !std::isfinite(v.z()))
        return btVector3(0, 0, 0);
    const btVector3 magnitude = v.absolute();
    const btScalar largest = magnitude[magnitude.maxAxis()];
    // The factor is 1 / sqrt(3). A vector whose largest part is at most limit / sqrt(3) cannot be
    // longer than the limit, even with three equal parts, so the common slow body leaves here
    // without a square root or a division.
    if (!(largest > limit * btScalar(0.57735026))) // no longer than the limit in any direction
        return v;
    // With (3e20, 4e20, 0) and a limit of 1e5, the scaled vector is (0.75, 1, 0) with length 1.25,
    // and the result is that times 8e4, or (6e4, 8e4, 0), which is 1e5 long. The largest part is
    // above zero here for a limit of zero or more, so the division is defined.
    const btVector3 scaled = v / largest;
    const btScalar length = scaled.length();
    return largest * length > limit ? scaled * (limit / length) : v;
}
} // namespace

// Keeps a count per partner, because two bodies may share several joints: collisions between them
// return when the last joint is taken off, not the first. The change is added on attaching and
// taken back with the opposite sign on detaching.
void KitBody::CountJointTo(const btCollisionObject& other, int change)
{
    // The map's operator creates a missing entry at 0, so the first joint needs no case of its
    // own. Entries that fall to 0 are erased, since checkCollideWithOverride asks whether an entry
    // exists and not what it holds.
    const int count = (jointsTo[&other] += change);
    if (count == 0)
        jointsTo.erase(&other);
    // Bullet calls the override below just for objects with this flag set, so bodies without
    // joints do not pay for a map lookup per pair.
    m_checkCollideWith = !jointsTo.empty();
}

// Returning false tells Bullet to skip the pair. One remaining joint to the other object is enough
// for that.
bool KitBody::checkCollideWithOverride(const btCollisionObject* other) const
{
    return jointsTo.count(other) == 0;
}

// A cap on both velocities that holds whatever the body's own maximum is. It also clears
// non-finite values: LimitedLength turns a vector with an infinite or NaN part into zero.
void KitBody::LimitToKitSpeeds()
{
    setLinearVelocity(LimitedLength(getLinearVelocity(), kMaxSpeed));
    setAngularVelocity(LimitedLength(getAngularVelocity(), kMaxSpeed));
}

void ActorImpl::ApplySweepRadius()
{
    // A motion threshold of 0 turns Bullet's continuous test off for the body. Otherwise the body
    // is swept in a step where it moves farther than the radius, with a sphere of that same
    // radius.
    const float radius = scene->continuousCollision ? ccdRadius : 0.0f;
    body->setCcdMotionThreshold(radius);
    body->setCcdSweptSphereRadius(radius);
}

// The body stands at origin * centreOfMass, so multiplying by the inverse gives the origin back.
// With the centre exactly at the origin the product is skipped, which also returns the pose free
// of rounding.
btTransform ActorImpl::OriginTransform() const
{
    return centreAtOrigin ? body->getWorldTransform() : body->getWorldTransform() * inverseCentreOfMass;
}

// The frame, its inverse and the centreAtOrigin shortcut must agree, so the frame is to be changed
// through here. The shortcut is tested exactly, without a tolerance, because OriginTransform then
// leaves the frame out altogether. The body and the children are not moved here; SetBodyFrame does
// that.
void ActorImpl::SetCentreOfMass(const btTransform& frame)
{
    centreOfMass = frame;
    inverseCentreOfMass = frame.inverse();
    centreAtOrigin = frame.getOrigin().isZero() && frame.getBasis() == btMatrix3x3::getIdentity();
}

void ActorImpl::PlaceOrigin(const btTransform& origin, bool teleport)
{
    btTransform bodyTransform = origin * centreOfMass;
    body->setWorldTransform(bodyTransform);
    // For a kinematic body Bullet reads its velocity from the difference between the interpolation
    // transform and the world transform. Setting both makes a jump without speed; leaving the
    // first one behind, as MoveGlobalPose does, turns the same distance into a velocity that
    // pushes what it meets.
    if (teleport)
        body->setInterpolationWorldTransform(bodyTransform);
    SyncTriggers();
    UpdateBounds();
}

void ActorImpl::UpdateBounds()
{
    scene->PlaceBounds(body.get());
}

// Trigger objects are separate from the body and do not follow it by themselves, so they are
// placed anew when the actor's origin moves. The origin is worked out at the first trigger found
// and reused for the rest.
void ActorImpl::SyncTriggers()
{
    if (!hasTriggers)
        return;
    btTransform origin;
    bool known = false;
    for (ShapeImpl* shape : shapes)
    {
        if (!shape->triggerObject)
            continue;
        if (!known)
        {
            origin = OriginTransform();
            known = true;
        }
        shape->triggerObject->setWorldTransform(origin * shape->LeafPose());
        scene->PlaceBounds(shape->triggerObject.get());
    }
}

void ActorImpl::AttachShape(ShapeImpl* shape)
{
    if (shape->IsWheel())
    {
        // A wheel gets neither a compound child nor a collision object, so contacts do not see it;
        // the scene's count is what records it here.
        ++scene->wheelCount;
    }
    else if (shape->IsTrigger())
    {
        // A trigger shape is an object of its own: it reports overlaps only
        // and never pushes or weighs its actor.
        shape->triggerObject.reset(new btCollisionObject());
        shape->triggerObject->setCollisionShape(shape->collisionShape.get());
        shape->triggerObject->setUserIndex(kObjectTrigger);
        // The second user index carries a layer mask, here with a single bit: group 3 gives 8.
        // Bodies use the same field for the layers of all their solid shapes (see ApplySummary).
        shape->triggerObject->setUserIndex2(static_cast<int>(1u << shape->group));
        shape->triggerObject->setUserPointer(shape);
        int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        // A trigger on a dynamic actor moves along with it and is therefore kinematic to Bullet,
        // while one on a static actor is static. In both cases the missing contact response keeps
        // it from pushing.
        flags |= isDynamic ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        shape->triggerObject->setCollisionFlags(flags);
        shape->triggerObject->setActivationState(DISABLE_DEACTIVATION);
        shape->triggerObject->setWorldTransform(OriginTransform() * shape->LeafPose());
        scene->world->addCollisionObject(shape->triggerObject.get());
        ++scene->triggerObjectCount;
    }
    else
    {
        // Read before the child is added, so the count is the index the new child will get.
        // DetachShape and ReplaceBulletShape find the child through this number.
        shape->childIndex = compound->getNumChildShapes();
        // Bodies built one child at a time (a load) build the tree once.
        ++childrenAddedUnsettled;
        // The tree is given up once the children added since the last Settle are many and make up
        // more than half of the compound. With 100 children present and this the 51st new one, 2 *
        // 51 > 100 holds, so if 51 also exceeds kManyChildren the tree comes down until Settle
        // builds it again.
        if (childrenAddedUnsettled > int(kManyChildren) && 2 * childrenAddedUnsettled > shape->childIndex)
            compound->TakeDownTree();
        // Children are stored relative to the centre of mass, not to the actor's origin, hence the
        // inverse frame in front of the shape's pose.
        compound->addChildShape(inverseCentreOfMass * shape->LeafPose(), shape->collisionShape.get());
        TurnChildTiesAside(shape->childIndex);
        FitBodyToShapes();
        UpdateBounds();
    }
    // Counted after the shape is in place, for all three kinds. DetachShape takes the same shape
    // out with -1, so its kind, layer, material and sweep radius must not change in between
    // without the summary being told.
    CountInSummary(*shape, 1);
    ApplySummary();
}

// A child put into the compound's tree again: children of equal bounds (a
// body's colliders at one point) fill it balanced, not as a chain.
void ActorImpl::TurnChildTiesAside(int childIndex)
{
    // A child has a node just while the compound keeps a tree; without one there are no ties to
    // turn aside.
    if (btDbvtNode* leaf = compound->getChildList()[childIndex].m_node)
        TurnTiesAside(leaf);
}

// Bullet's pair algorithms read the shapes of the objects they are handed
// at each step, and one is chosen by the kinds of the shapes, which stay:
// the object keeps its place in the broadphase and its pairs. Its bounds
// change (a compound's shrink owed, as after a removal), and the points its
// contacts kept go: Bullet keeps a point while the two poses keep it, and
// a point on the old surface would hold or report what no longer touches.
void ActorImpl::ReplaceBulletShape(ShapeImpl& shape, const btCollisionShape* previous)
{
    btCollisionShape* replacement = shape.collisionShape.get();
    // A wheel has no Bullet object that could hold the old shape.
    if (shape.IsWheel())
        return;
    if (shape.triggerObject)
    {
        shape.triggerObject->setCollisionShape(replacement);
        scene->ForgetContactPointsOf(shape.triggerObject.get());
        scene->PlaceBounds(shape.triggerObject.get());
        return;
    }
    scene->ForgetContactPointsOf(body.get());
    btCompoundShapeChild& child = compound->getChildList()[shape.childIndex];
    child.m_childShape = replacement;
    child.m_childMargin = replacement->getMargin();
    // The transform is the one the child already has; the call is made so that the child's bounds
    // in the tree are taken from the new shape. The false leaves out Bullet's walk over the
    // children for the compound's own bounds, which are handled below.
    compound->updateChildTransform(shape.childIndex, child.m_transform, false);
    TurnChildTiesAside(shape.childIndex);
    // A body with a single child at its frame carries that child's shape directly, so it holds the
    // old pointer too and must be given the new one. Otherwise the body holds the compound, where
    // the child was just changed.
    if (body->getCollisionShape() == previous)
        body->setCollisionShape(replacement);
    // Grown at once; shrunk when the actor settles (meanwhile a superset).
    btVector3 low, high;
    replacement->getAabb(child.m_transform, low, high);
    compound->Enclose(low, high);
    boundsOwed = true;
    UpdateBounds();
    SettleIfFew();
}

void ActorImpl::DetachShape(ShapeImpl* shape)
{
    // Counted out first, while the shape still has its place and its state, so that what is
    // subtracted matches what was added.
    CountInSummary(*shape, -1);
    ApplySummary();
    if (shape->IsWheel())
    {
        --scene->wheelCount;
    }
    else if (shape->triggerObject)
    {
        scene->world->removeCollisionObject(shape->triggerObject.get());
        shape->triggerObject.reset();
        --scene->triggerObjectCount;
    }
    else
    {
        // By its index, without Bullet's search of the children and walk of
        // every child for the compound's bounds: those shrink when the actor
        // settles. The last child takes the place.
        const int last = compound->getNumChildShapes() - 1;
        if (shape->childIndex >= 0 && shape->childIndex <= last)
        {
            // Bullet fills the gap with the last child, so that child's shape is told its new
            // index beforehand: with children 0 to 4 and child 1 removed, child 4 becomes child 1.
            // If the shape is itself the last one, this line writes the index it already has, and
            // the index is cleared below.
            static_cast<ShapeImpl*>(compound->getChildShape(last)->getUserPointer())->childIndex = shape->childIndex;
            compound->removeChildShapeByIndex(shape->childIndex);
        }
        shape->childIndex = -1;
        boundsOwed = true;
        // Going from two solid shapes to one may let the body carry the remaining shape directly,
        // and a static actor then also moves its body's frame onto that shape.
        FitBodyToShapes();
    }
}

// The changed shape's old state left the summary in ShapeChanging.
void ActorImpl::ShapeChanged(const ShapeImpl& shape)
{
    CountInSummary(shape, 1);
    ApplySummary();
    SettleIfFew();
}

void ActorImpl::SettleIfFew()
{
    // Settling costs the shapes: with a few it is done at once, as a body of
    // one shape is told its mass right after it is made.
    if (shapes.size() < kManyChildren)
        Settle();
}

// Pays what earlier calls left owed. Bounds, summary and mass have a flag each, so an actor that
// owes nothing skips the loops over its shapes. The tree is built last, when computing the mass
// can no longer move the children.
void ActorImpl::Settle()
{
    if (boundsOwed)
    {
        boundsOwed = false;
        compound->recalculateLocalAabb();
        UpdateBounds();
    }
    if (summaryOwed)
    {
        summaryOwed = false;
        RefreshShapeSummary();
    }
    if (massOwed)
    {
        // Cleared before the work: ComputeMassFromShapes goes through SetCMassLocalPose, an entry
        // point callers use as well, and it must not find the same mass still owed.
        massOwed = false;
        ComputeMassFromShapes(owedDensity, owedTotalMass);
    }
    childrenAddedUnsettled = 0;
    compound->BuildTree();
}

// Lets a body with one solid shape at its own frame carry that shape without the compound around
// it, which spares Bullet a level in its collision tests. With no child, several children, or one
// child off the frame, the body carries the compound.
void ActorImpl::ChooseBodyShape()
{
    btCollisionShape* wanted = compound.get();
    if (compound->getNumChildShapes() == 1 && IsNearIdentity(compound->getChildTransform(0)))
        wanted = compound->getChildShape(0);
    if (body->getCollisionShape() == wanted)
        return;
    // Bullet keeps collision algorithms per pair for the shapes it found:
    // the body leaves the world and comes back with its new shape.
    btBroadphaseProxy* proxy = body->getBroadphaseHandle();
    // No broadphase proxy means the body is not in the world, as during CreateActor and
    // RemoveActor, and the shape can simply be exchanged.
    if (proxy == nullptr)
    {
        body->setCollisionShape(wanted);
        return;
    }
    // Read before the removal, which destroys the proxy. Adding the body without them would let
    // Bullet choose its default group and mask.
    const int filterGroup = proxy->m_collisionFilterGroup;
    const int filterMask = proxy->m_collisionFilterMask;
    scene->world->removeRigidBody(body.get());
    body->setCollisionShape(wanted);
    scene->world->addRigidBody(body.get(), filterGroup, filterMask);
}

// Checks the shape's own record of its actor and index against the list, which takes the same time
// however many shapes there are. The cast turns a negative index into a huge one, so the size test
// refuses it as well.
bool ActorImpl::HoldsShape(const ShapeImpl* shape) const
{
    return shape != nullptr && shape->actor == this && static_cast<size_t>(shape->shapeIndex) < shapes.size() &&
           shapes[shape->shapeIndex] == shape;
}

void ActorImpl::RemoveFromShapeList(ShapeImpl* shape)
{
    RemoveFromPlacedList(shapes, shape, &ShapeImpl::shapeIndex);
}

// Gives null while the body carries the compound. Otherwise the body's shape is a child's, whose
// user pointer leads to the ShapeImpl.
ShapeImpl* ActorImpl::DirectShape() const
{
    const btCollisionShape* shape = body->getCollisionShape();
    return shape != compound.get() ? static_cast<ShapeImpl*>(shape->getUserPointer()) : nullptr;
}

// Maps a child index reported by Bullet to a shape. A body that carries its shape directly has no
// children to tell apart, so the index is ignored there. An index out of range yields the first
// shape, or null for an actor without shapes; callers must be ready for null.
ShapeImpl* ActorImpl::ShapeOfChild(int childIndex) const
{
    if (ShapeImpl* direct = DirectShape())
        return direct;
    if (childIndex < 0 || childIndex >= compound->getNumChildShapes())
        return shapes.empty() ? nullptr : shapes.front();
    return static_cast<ShapeImpl*>(compound->getChildShape(childIndex)->getUserPointer());
}

// The same frame again only teleports the body: a body's mass asked for
// again and again (each trigger it is given) costs nothing per shape.
void ActorImpl::SetBodyFrame(const btTransform& frame)
{
    // Compared exactly: a frame that differs in the last bit takes the full path below.
    if (frame == centreOfMass)
    {
        // Only the teleport: the children and the triggers stand where they are.
        const btTransform bodyTransform = OriginTransform() * centreOfMass;
        body->setWorldTransform(bodyTransform);
        body->setInterpolationWorldTransform(bodyTransform);
        UpdateBounds();
        return;
    }
    // Must be read before SetCentreOfMass, because OriginTransform uses the inverse of the current
    // frame. The actor's origin then stays put while the body moves: with the origin at x = 10 and
    // the centre going from 0 to 2, the body goes from 10 to 12, and a child at local x = 2 goes
    // from 2 to 0 in the body's frame.
    btTransform origin = OriginTransform();
    SetCentreOfMass(frame);
    // Every child moves: many are put into a tree built again (moved one by
    // one in their stored order, they would make it a chain).
    const bool rebuildTree = compound->getNumChildShapes() > int(kManyChildren) && compound->TakeDownTree();
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
    {
        const ShapeImpl* shape = static_cast<const ShapeImpl*>(compound->getChildShape(i)->getUserPointer());
        compound->updateChildTransform(i, inverseCentreOfMass * shape->LeafPose(), false);
        TurnChildTiesAside(i);
    }
    if (rebuildTree)
        compound->BuildTree();
    // Done once after the loop; the false passed to updateChildTransform put it off for the single
    // children.
    compound->recalculateLocalAabb();
    // With the children moved, a lone child may now lie on the body's frame, or no longer do so,
    // and the body's shape is chosen again before it is placed.
    ChooseBodyShape();
    PlaceOrigin(origin, true);
}

// A static actor has no mass to fix its frame, so the frame is free to follow the shapes: onto a
// lone shape's pose, so that the body can carry it directly, and back to the identity with none or
// several. A dynamic actor keeps its centre of mass, and just the choice of shape is looked at
// again.
void ActorImpl::FitBodyToShapes()
{
    if (!isDynamic)
    {
        btTransform frame = btTransform::getIdentity();
        if (compound->getNumChildShapes() == 1)
            frame = static_cast<const ShapeImpl*>(compound->getChildShape(0)->getUserPointer())->LeafPose();
        if (!(frame == centreOfMass))
        {
            // SetBodyFrame chooses the body's shape itself, so nothing is left to do after it.
            SetBodyFrame(frame);
            return;
        }
    }
    ChooseBodyShape();
}

// Counts from zero. This is needed when the shape with the smallest sweep radius has gone, since
// the next smallest cannot be had by subtracting. The recount adds shapes but takes none away, so
// it cannot mark the summary as owed again.
void ActorImpl::RefreshShapeSummary()
{
    summaryCounts = SummaryCounts();
    solidLayers = 0;
    ccdRadius = 0.0f;
    for (const ShapeImpl* shape : shapes)
        CountInSummary(*shape, 1);
    ApplySummary();
}

// Adds a shape to the summary or takes it out without visiting the others. What can be undone by
// subtracting is kept as a count, and the flags and the layer mask are derived from these counts.
// ApplySummary must follow for the body to see the result.
void ActorImpl::CountInSummary(const ShapeImpl& shape, int change)
{
    SummaryCounts& counts = summaryCounts;
    if (shape.IsWheel())
    {
        counts.wheels += change;
    }
    else if (shape.IsTrigger())
    {
        counts.triggers += change;
    }
    else
    {
        int& inLayer = counts.solidInLayer[shape.group];
        inLayer += change;
        // The layer's bit stands while at least one solid shape is in the layer. With two shapes
        // in group 5, removing one leaves the bit of value 32 set, and removing the second clears
        // it.
        solidLayers = inLayer > 0 ? solidLayers | (1u << shape.group) : solidLayers & ~(1u << shape.group);
        // A height field's triangles carry materials of their own.
        if (shape.materialIndex != 0 || shape.type == kShapeHeightField)
            counts.otherMaterials += change;
    }
    hasTriggers = counts.triggers > 0;
    hasWheels = counts.wheels > 0;
    onlyDefaultMaterial = counts.otherMaterials == 0;
    const float radius = CCDSkeletonRadius(shape.ccdSkeleton);
    if (radius > 0.0f)
    {
        counts.swept += change;
        if ((shape.flags & kShapeDynamicDynamicCCD) != 0)
            counts.sweptAgainstBodies += change;
        ccdAgainstBodies = counts.sweptAgainstBodies > 0;
        // The body sweeps with the smallest radius among its shapes. With 0.2 and 0.5 it uses 0.2;
        // taking out the 0.5 changes nothing, while taking out the 0.2 leaves 0.2 in use and the
        // summary owed until the recount finds 0.5. When no swept shape is left the radius is 0 at
        // once.
        if (change > 0)
            ccdRadius = ccdRadius > 0.0f ? std::min(ccdRadius, radius) : radius;
        else if (counts.swept == 0)
            ccdRadius = 0.0f;
        else if (radius <= ccdRadius)
            summaryOwed = true; // the smallest radius left: the next is found when settling
    }
}

void ActorImpl::ApplySummary()
{
    // The layer mask of all solid shapes is kept on the Bullet object itself, where it can be read
    // without going through the actor.
    body->setUserIndex2(static_cast<int>(solidLayers));
    ApplySweepRadius();
    ApplyMaterialCombine(onlyDefaultMaterial);
}

// Bullet multiplies the friction and the restitution of the two bodies in a contact. Where that
// product is all the materials call for, the body gets roots to be multiplied (0.5 on both sides
// gives 0.25) and the per-contact callback is switched off. Another material, or default rules
// that no product can express, need the callback.
void ActorImpl::ApplyMaterialCombine(bool onlyDefaultMaterial)
{
    const SceneImpl::DefaultCombine& combine = scene->defaultCombine;
    const int flags = body->getCollisionFlags() & ~btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (!onlyDefaultMaterial || !combine.usable)
    {
        body->setCollisionFlags(flags | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        return;
    }
    body->setCollisionFlags(flags);
    body->setFriction(combine.frictionRoot);
    body->setRestitution(combine.restitutionRoot);
}

// Kinematic bodies reach Bullet's solver with zero mass (else it pushes
// them); their own mass is kept for when they turn dynamic again.
void ActorImpl::ApplyMassProperties()
{
    if (!isDynamic)
        return;
    if (IsKinematic())
    {
        // Bullet marks a body with zero mass as static, so the static flag is taken off again in
        // the next statement and the kinematic one set instead.
        body->setMassProps(0.0f, btVector3(0, 0, 0));
        body->setCollisionFlags((body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                btCollisionObject::CF_KINEMATIC_OBJECT);
        // A kinematic body is moved from outside and must not be put to sleep by Bullet between
        // two moves.
        body->setActivationState(DISABLE_DEACTIVATION);
    }
    else
    {
        body->setCollisionFlags(body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setMassProps(mass, massSpaceInertia);
        // setActivationState does not lead out of DISABLE_DEACTIVATION, so the state is forced;
        // otherwise a body that was once kinematic would not fall asleep again.
        if (body->getActivationState() == DISABLE_DEACTIVATION)
            body->forceActivationState(ACTIVE_TAG);
    }
    // The inertia in world axes is derived from the local one and the body's rotation, so it is
    // brought up to date when the mass or the inertia changes and not left until the next step.
    body->updateInertiaTensor();
    ApplyFactors();
}

// A frozen axis gets the factor 0 and a free one 1: a body frozen in Y alone has the linear factor
// (1, 0, 1). Bullet scales forces and impulses by it, but not velocities set directly, which is
// why PushLinear and PushAngular multiply by the factor themselves.
void ActorImpl::ApplyFactors()
{
    body->setLinearFactor(AxisFactors(bodyFlags, kBodyFrozenPositionX, kBodyFrozenPositionY, kBodyFrozenPositionZ));
    body->setAngularFactor(AxisFactors(bodyFlags, kBodyFrozenRotationX, kBodyFrozenRotationY, kBodyFrozenRotationZ));
}

// True means refused, with the error already raised, so callers just return. The operation text is
// the whole message the user gets.
bool ActorImpl::RefuseOnStatic(const char* operation) const
{
    if (isDynamic)
        return false;
    KIT_ERROR(kErrorInvalidOperation, operation);
    return true;
}

// ---- Scene: actors ----------------------------------------------------------------------------------

Actor* Scene::CreateActor(const ActorDesc& desc)
{
    SceneImpl& scene = *static_cast<SceneImpl*>(this);
    // The descriptor and its shapes are checked before anything is allocated or counted, so a
    // refusal leaves the scene as it was.
    if (!IsUsablePose(desc.globalPose) || (desc.body != nullptr && !desc.body->IsValid()) || desc.shapeCount < 0 ||
        (desc.shapeCount > 0 && desc.shapes == nullptr) || desc.group < 0 || desc.group > 0xFFFF)
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene::CreateActor: invalid actor descriptor.");
        return nullptr;
    }
    for (int i = 0; i < desc.shapeCount; ++i)
    {
        if (desc.shapes[i] == nullptr || !desc.shapes[i]->IsValid())
        {
            KIT_ERROR(kErrorInvalidParameter, "Scene::CreateActor: invalid shape descriptor.");
            return nullptr;
        }
        if (desc.body == nullptr && desc.shapes[i]->type == kShapeWheel)
        {
            KIT_ERROR(kErrorInvalidParameter, "Scene::CreateActor: a wheel needs a body.");
            return nullptr;
        }
    }
    if (desc.body == nullptr && desc.shapeCount == 0)
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene::CreateActor: a static actor needs a shape.");
        return nullptr;
    }

    ActorImpl* actor = new ActorImpl();
    actor->scene = &scene;
    actor->userData = desc.userData;
    actor->group = desc.group;
    scene.CountActorInGroup(desc.group, 1);
    actor->isDynamic = desc.body != nullptr;
    actor->compound.reset(new Pooled<KitCompoundShape>(true, std::max(desc.shapeCount, 1)));
    if (actor->isDynamic)
    {
        const BodyDesc& body = *desc.body;
        actor->mass = body.mass;
        actor->massSpaceInertia = ToBullet(body.massSpaceInertia);
        // Set before the shapes are created, because AttachShape stores the children relative to
        // this frame.
        actor->SetCentreOfMass(ToBullet(body.massLocalPose));
        actor->bodyFlags = body.flags;
        actor->solverIterationCount = body.solverIterationCount;
    }
    btRigidBody::btRigidBodyConstructionInfo info(actor->isDynamic ? actor->mass : 0.0f, nullptr,
                                                  actor->compound.get(),
                                                  actor->isDynamic ? actor->massSpaceInertia : btVector3(0, 0, 0));
    // The kit damps by itself (see KitBody); Bullet's friction and
    // restitution come per contact from the shapes' materials.
    info.m_linearDamping = 0.0f;
    info.m_angularDamping = 0.0f;
    actor->body.reset(new KitBody(info));
    KitBody& body = *actor->body;
    if (actor->isDynamic)
    {
        const BodyDesc& bodyDesc = *desc.body;
        body.linearDamping = bodyDesc.linearDamping;
        body.angularDamping = bodyDesc.angularDamping;
        // A negative value in the descriptor stands for the SDK's default, and 0 is a real limit
        // that stops the body from turning. The sleep velocities further down follow the same
        // rule.
        body.maxAngularVelocity = bodyDesc.maxAngularVelocity >= 0.0f
                                      ? bodyDesc.maxAngularVelocity
                                      : CurrentSdkParameter(kParamMaxAngularVelocity, 7.0f);
        scene.solverIterationsStale = true;
    }
    body.setUserIndex(kObjectActor);
    body.setUserIndex2(0);
    // The way back from Bullet: an object met in a contact or a query leads to its actor through
    // this pointer, and the user index tells it from a trigger, whose pointer leads to a shape.
    body.setUserPointer(actor);
    body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    // The descriptor gives the pose of the actor's origin, while Bullet wants that of the centre
    // of mass. It must stand before the shapes are made, since triggers are placed from it.
    body.setWorldTransform(ToBullet(desc.globalPose) * actor->centreOfMass);
    body.setInterpolationWorldTransform(body.getWorldTransform());

    // The body is not in the world yet, so changes of its Bullet shape while the shapes arrive
    // take the short way in ChooseBodyShape.
    for (int i = 0; i < desc.shapeCount; ++i)
        actor->CreateShape(*desc.shapes[i]);

    if (actor->isDynamic)
    {
        const BodyDesc& bodyDesc = *desc.body;
        // The SDK keeps the sleep thresholds squared, hence the root: the fallback 0.0225 gives
        // 0.15, and 0.0196 below gives 0.14.
        float sleepLinear = bodyDesc.sleepLinearVelocity >= 0.0f
                                ? bodyDesc.sleepLinearVelocity
                                : std::sqrt(CurrentSdkParameter(kParamSleepLinearVelocitySquared, 0.0225f));
        float sleepAngular = bodyDesc.sleepAngularVelocity >= 0.0f
                                 ? bodyDesc.sleepAngularVelocity
                                 : std::sqrt(CurrentSdkParameter(kParamSleepAngularVelocitySquared, 0.0196f));
        body.setSleepingThresholds(sleepLinear, sleepAngular);
        body.setLinearVelocity(ToBullet(bodyDesc.linearVelocity));
        body.setAngularVelocity(ToBullet(bodyDesc.angularVelocity));
        // Raised before addRigidBody, which hands the world's gravity to a dynamic body unless
        // this flag is set.
        if (bodyDesc.flags & kBodyDisableGravity)
            body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    }
    // Added as a dynamic body first, so that Bullet keeps it among the
    // moving ones even when it turns kinematic.
    scene.world->addRigidBody(&body);
    if (actor->isDynamic)
    {
        // Turns the body kinematic if its flags ask for it, now that it is in the world. Sleeping
        // comes after, since this call can change the activation state; a kinematic body stays
        // awake, as setActivationState does not lead out of DISABLE_DEACTIVATION.
        actor->ApplyMassProperties();
        if (desc.body->sleeping)
            body.setActivationState(ISLAND_SLEEPING);
    }
    AddToPlacedList(scene.actors, actor, &ActorImpl::sceneIndex);
    return actor;
}

void Scene::ReleaseActor(Actor* handle)
{
    SceneImpl& scene = *static_cast<SceneImpl*>(this);
    ActorImpl* actor = static_cast<ActorImpl*>(handle);
    if (actor == nullptr || actor->scene != &scene)
    {
        KIT_ERROR(kErrorInvalidOperation, "Scene::ReleaseActor: not an actor of this scene.");
        return;
    }
    // The controller needs its actor for as long as it exists, so the actor cannot be taken from
    // under it here; RemoveActor does not make this test.
    if (actor->ofController)
    {
        KIT_ERROR(kErrorInvalidOperation,
                  "Scene::ReleaseActor: the actor of a character controller goes with its controller; release that.");
        return;
    }
    scene.RemoveActor(actor);
}

void SceneImpl::RemoveActor(ActorImpl* actor)
{
    SceneImpl& scene = *this;
    // Cleared first, because ReleaseShape refuses to take a shape from a controller's actor, and
    // the loop below would then not come to an end.
    actor->ofController = false;
    // Out of the world first: its shapes then go without the body changing
    // its Bullet shape in the world on the way.
    scene.DetachJointsOf(actor);
    scene.world->removeRigidBody(actor->body.get());
    // Taken from the back, until the list is empty. ReleaseShape also removes the trigger objects
    // from the world and keeps the wheel and trigger counts of the scene right.
    while (!actor->shapes.empty())
        actor->ReleaseShape(actor->shapes.back());
    // Reports that name the actor are dropped before it is discarded, so that none is delivered
    // for it afterwards.
    scene.PurgeReportsOf(actor);
    scene.CountActorInGroup(actor->group, -1);
    scene.solverIterationsStale = true;
    RemoveFromPlacedList(scene.actors, actor, &ActorImpl::sceneIndex);
    scene.Discard(actor);
}

// ---- Actor ------------------------------------------------------------------------------------------

Scene& Actor::GetScene() const
{
    return *Unsettled(this).scene;
}

void* Actor::GetUserData() const
{
    return Unsettled(this).userData;
}

void Actor::SetUserData(void* userData)
{
    Unsettled(this).userData = userData;
}

bool Actor::IsDynamic() const
{
    return Unsettled(this).isDynamic;
}

Shape* Actor::CreateShape(const ShapeDesc& desc)
{
    ActorImpl& actor = Unsettled(this);
    if (!desc.IsValid())
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::CreateShape: invalid shape descriptor.");
        return nullptr;
    }
    // A wheel on a static actor is refused here too, since shapes can be added after CreateActor
    // made the same check.
    if (desc.type == kShapeWheel && !actor.isDynamic)
    {
        KIT_ERROR(kErrorInvalidOperation, "Actor::CreateShape: a wheel needs a body.");
        return nullptr;
    }
    ShapeImpl* shape = new ShapeImpl();
    shape->actor = &actor;
    shape->type = desc.type;
    shape->halfExtents = desc.dimensions;
    shape->radius = desc.radius;
    shape->height = desc.height;
    shape->capsuleFlags = desc.capsuleFlags;
    shape->localPose = ToBullet(desc.localPose);
    shape->flags = desc.flags;
    shape->group = desc.group;
    shape->materialIndex = desc.materialIndex;
    shape->ccdSkeleton = desc.ccdSkeleton;
    shape->userData = desc.userData;
    if (desc.type == kShapeConvex)
    {
        // Both the mesh handle and its data are kept; the geometry is reached through the data.
        shape->convexMesh = desc.convexMesh;
        shape->convexData = Impl(desc.convexMesh).data;
    }
    else if (desc.type == kShapeMesh)
    {
        shape->triangleMesh = desc.triangleMesh;
        shape->triangleData = Impl(desc.triangleMesh).data;
    }
    else if (desc.type == kShapeHeightField)
    {
        shape->heightField = desc.heightField;
        shape->heightData = Impl(desc.heightField).data;
        shape->heightScale = desc.heightScale;
        shape->rowScale = desc.rowScale;
        shape->columnScale = desc.columnScale;
        shape->materialIndexHighBits = desc.materialIndexHighBits;
        shape->holeMaterial = desc.holeMaterial;
    }
    shape->meshFlags = desc.meshFlags;
    shape->suspensionTravel = desc.suspensionTravel;
    shape->suspension = desc.suspension;
    shape->inverseWheelMass = desc.inverseWheelMass;
    shape->wheelFlags = desc.wheelFlags;
    shape->longitudalTire = desc.longitudalTireForceFunction;
    shape->lateralTire = desc.lateralTireForceFunction;
    // The order matters: AttachShape hands the Bullet shape to the compound or the trigger object,
    // so it must exist by then, and the shape must already be in the list that the recount and the
    // trigger update walk.
    shape->BuildCollisionShape();
    AddToPlacedList(actor.shapes, shape, &ShapeImpl::shapeIndex);
    actor.AttachShape(shape);
    return shape;
}

void Actor::ReleaseShape(Shape* handle)
{
    ActorImpl& actor = Unsettled(this);
    ShapeImpl* shape = static_cast<ShapeImpl*>(handle);
    if (!actor.HoldsShape(shape))
    {
        KIT_ERROR(kErrorInvalidOperation, "Actor::ReleaseShape: not a shape of this actor.");
        return;
    }
    if (actor.ofController)
    {
        KIT_ERROR(kErrorInvalidOperation, "Actor::ReleaseShape: a character controller keeps its capsule.");
        return;
    }
    // The shape leaves the compound and then the list before anything is settled, so a recount of
    // the summary no longer finds it. Pairs and reports that name it are dropped next, and
    // discarding comes last because the steps before still use the pointer.
    actor.DetachShape(shape);
    actor.RemoveFromShapeList(shape);
    actor.SettleIfFew();
    actor.scene->ForgetShapePairs(shape);
    actor.scene->PurgeReportsOf(shape);
    actor.scene->Discard(shape);
}

int Actor::GetShapeCount() const
{
    return static_cast<int>(Unsettled(this).shapes.size());
}

Shape* Actor::GetShape(int index) const
{
    const ActorImpl& actor = Unsettled(this);
    // The cast makes a negative index larger than any size, so one comparison covers both ends and
    // yields null.
    return static_cast<size_t>(index) < actor.shapes.size() ? actor.shapes[index] : nullptr;
}

void Actor::SetGroup(int group)
{
    ActorImpl& actor = Impl(this);
    if (group < 0 || group > 0xFFFF)
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::SetGroup: group outside 0-65535.");
        return;
    }
    // The scene counts actors per group, so the old group is counted down and the new one up.
    // Setting the same group again leaves the counts unchanged.
    actor.scene->CountActorInGroup(actor.group, -1);
    actor.group = group;
    actor.scene->CountActorInGroup(group, 1);
}

int Actor::GetGroup() const
{
    return Impl(this).group;
}

Pose Actor::GetGlobalPose() const
{
    return FromBullet(Impl(this).OriginTransform());
}

void Actor::SetGlobalPose(const Pose& pose)
{
    if (!IsUsablePose(pose))
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::SetGlobalPose: a non-finite or far pose, or a zero rotation.");
        return;
    }
    Impl(this).PlaceOrigin(ToBullet(pose), true);
}

void Actor::SetGlobalPosition(const Vector3f& position)
{
    if (!CheckWithin(position, kMaxCoordinate,
                     "Actor::SetGlobalPosition: the position must be finite, each coordinate at most 1e15."))
        return;
    ActorImpl& actor = Impl(this);
    btTransform origin = actor.OriginTransform();
    // Only the position is replaced; the rotation read from the actor goes back as it was.
    origin.setOrigin(ToBullet(position));
    actor.PlaceOrigin(origin, true);
}

void Actor::SetGlobalOrientation(const Quaternionf& rotation)
{
    // A pose with the default position lets IsUsablePose judge the rotation alone. The quaternion
    // need not have unit length, since Bullet divides by its squared length when it makes the
    // matrix.
    Pose check;
    check.rotation = rotation;
    if (!IsUsablePose(check))
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::SetGlobalOrientation: non-finite or zero rotation.");
        return;
    }
    ActorImpl& actor = Impl(this);
    btTransform origin = actor.OriginTransform();
    origin.setRotation(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w));
    actor.PlaceOrigin(origin, true);
}

// Bullet derives a kinematic body's velocity from where the step finds it
// against where the last step left it; the target is placed now.
void Actor::MoveGlobalPose(const Pose& pose)
{
    ActorImpl& actor = Impl(this);
    if (!actor.IsKinematic() || !actor.isDynamic)
    {
        KIT_ERROR(kErrorInvalidOperation, "Actor::MoveGlobalPose: only kinematic bodies move to targets.");
        return;
    }
    if (!IsUsablePose(pose))
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::MoveGlobalPose: a non-finite or far pose, or a zero rotation.");
        return;
    }
    // With false the interpolation transform stays where the last step left it, which is what
    // gives the body a velocity towards the target. SetGlobalPose would move it without one.
    actor.PlaceOrigin(ToBullet(pose), false);
    actor.body->activate(true);
}

void Actor::MoveGlobalPosition(const Vector3f& position)
{
    // The missing half is taken from the current pose. As a target is placed at once, a position
    // followed by an orientation in the same step keeps both.
    Pose pose = GetGlobalPose();
    pose.position = position;
    MoveGlobalPose(pose);
}

void Actor::MoveGlobalOrientation(const Quaternionf& rotation)
{
    Pose pose = GetGlobalPose();
    pose.rotation = rotation;
    MoveGlobalPose(pose);
}

void Actor::SaveBodyToDesc(BodyDesc& desc) const
{
    const ActorImpl& actor = Impl(this);
    if (actor.RefuseOnStatic("Actor::SaveBodyToDesc: a static actor has no body."))
        return;
    // The mass and the inertia come from the actor and not from Bullet, where a kinematic body has
    // zero mass. The frame is that of the centre of mass, as CreateActor expects it back.
    desc.massLocalPose = FromBullet(actor.centreOfMass);
    desc.massSpaceInertia = FromBullet(actor.massSpaceInertia);
    desc.mass = actor.mass;
    desc.linearVelocity = FromBullet(actor.body->getLinearVelocity());
    desc.angularVelocity = FromBullet(actor.body->getAngularVelocity());
    desc.linearDamping = actor.body->linearDamping;
    desc.angularDamping = actor.body->angularDamping;
    desc.maxAngularVelocity = actor.body->maxAngularVelocity;
    desc.sleepLinearVelocity = actor.body->getLinearSleepingThreshold();
    desc.sleepAngularVelocity = actor.body->getAngularSleepingThreshold();
    desc.flags = actor.bodyFlags;
    desc.solverIterationCount = actor.solverIterationCount;
    desc.sleeping = actor.body->getActivationState() == ISLAND_SLEEPING;
}

void Actor::SetMass(float mass)
{
    ActorImpl& actor = Impl(this);
    if (actor.RefuseOnStatic("Actor::SetMass: a static actor has no mass."))
        return;
    if (!IsBodyMass(mass))
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::SetMass: the mass must lie in 1e-7 to 1e15.");
        return;
    }
    // The inertia is left as it is; a caller who wants it to follow the mass sets it too or uses
    // UpdateMassFromShapes. On a kinematic body the new mass is stored and takes effect when the
    // body turns dynamic.
    actor.mass = mass;
    actor.ApplyMassProperties();
}

// Known without the owed work: an owed update sets exactly the mass it was
// given (each collider a body gains asks it, and must not settle the body).
float Actor::GetMass() const
{
    const ActorImpl& actor = Unsettled(this);
    if (!actor.isDynamic)
        return 0.0f;
    return actor.massOwed ? actor.owedTotalMass : actor.mass;
}

void Actor::SetCMassLocalPose(const Pose& pose)
{
    ActorImpl& actor = Impl(this);
    if (actor.RefuseOnStatic("Actor::SetCMassLocalPose: a static actor has no body.") || !IsUsablePose(pose))
        return;
    // The pose gives the centre and the directions of the principal axes together. The actor's
    // origin keeps its place in the world, and the mass and the inertia keep their values.
    actor.SetBodyFrame(ToBullet(pose));
}

void Actor::SetMassSpaceInertia(const Vector3f& inertia)
{
    ActorImpl& actor = Impl(this);
    if (actor.RefuseOnStatic("Actor::SetMassSpaceInertia: a static actor has no body.") ||
        !IsBodyInertia(inertia))
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::SetMassSpaceInertia: each inertia must be 0 or lie in 1e-20 to 1e15.");
        return;
    }
    // The three values lie along the axes of the centre of mass frame, not along the actor's own
    // axes.
    actor.massSpaceInertia = ToBullet(inertia);
    actor.ApplyMassProperties();
}

// The total mass spread over the solid shapes by their volumes; the centre of
// mass and the principal inertia follow from Bullet's compound. One shape
// is its own principal frame, so that the body carries it directly. Owed
// until the actor is next asked or stepped: a body given its shapes one by
// one computes this once.
void Actor::UpdateMassFromShapes(float density, float totalMass)
{
    ActorImpl& actor = Unsettled(this);
    if (actor.RefuseOnStatic("Actor::UpdateMassFromShapes: a static actor has no mass."))
        return;
    if (!IsBodyMass(totalMass) || !std::isfinite(density) || density < 0.0f)
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::UpdateMassFromShapes: the total mass must lie in 1e-7 to 1e15.");
        return;
    }
    // Just noted here. A further call before the actor settles replaces the values, so the last
    // one counts, and shapes added in the meantime are included when the mass is computed.
    actor.massOwed = true;
    actor.owedDensity = density;
    actor.owedTotalMass = totalMass;
    actor.SettleIfFew();
}

void ActorImpl::ComputeMassFromShapes(float, float totalMass)
{
    int childCount = compound->getNumChildShapes();
    std::vector<btScalar> masses(childCount);
    float volume = 0.0f;
    for (int i = 0; i < childCount; ++i)
    {
        // Triggers and wheels are not children of the compound, so they take no share of the mass.
        masses[i] = static_cast<const ShapeImpl*>(compound->getChildShape(i)->getUserPointer())->Volume();
        volume += masses[i];
    }
    mass = totalMass;
    // Written as a negation so that a NaN volume also ends here. With nothing to spread the mass
    // over, the body keeps the total mass, its centre lies at the origin and the inertia is 1
    // about each axis.
    if (childCount == 0 || !(volume > 0.0f))
    {
        SetCMassLocalPose(Pose());
        massSpaceInertia = btVector3(1, 1, 1);
        ApplyMassProperties();
        return;
    }
    if (childCount == 1)
    {
        const ShapeImpl& shape = *static_cast<const ShapeImpl*>(compound->getChildShape(0)->getUserPointer());
        btVector3 inertia;
        shape.collisionShape->calculateLocalInertia(totalMass, inertia);
        // Putting the body's frame on the shape's pose makes the child's transform the identity,
        // which is what ChooseBodyShape needs to let the body carry the shape directly. The
        // inertia above was taken about these same axes.
        SetBodyFrame(shape.LeafPose());
        massSpaceInertia = ClampedInertia(inertia);
        ApplyMassProperties();
        return;
    }
    // Turns volumes into masses: volumes 1 and 3 with a total of 8 become 2 and 6.
    for (btScalar& share : masses)
        share *= totalMass / volume;
    // Child transforms are relative to the current centre of mass; take them
    // back to the origin's frame first.
    btTransform oldCentre = centreOfMass;
    btTransform principal;
    btVector3 inertia;
    // Bullet finds the common centre and the axes in which the inertia has no mixed terms, in the
    // frame the children are stored in at this moment. Multiplying by the old centre of mass frame
    // therefore has to come before that frame is replaced.
    compound->calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    Pose centre = FromBullet(oldCentre * principal);
    if (!IsUsablePose(centre))
    {
        // Shapes too large for the mass's spread to be computed in floats.
        KIT_ERROR(kErrorInvalidParameter, "Actor::UpdateMassFromShapes: the shapes' principal axes are not finite; "
                                          "the centre of mass stays at the origin.");
        centre = Pose();
        inertia = btVector3(1, 1, 1);
    }
    // The frame goes first: ApplyMassProperties derives the world inertia from the body's
    // rotation, which this call may change.
    SetCMassLocalPose(centre);
    massSpaceInertia = ClampedInertia(inertia);
    ApplyMassProperties();
}

void Actor::SetLinearDamping(float damping)
{
    ActorImpl& actor = Impl(this);
    if (actor.RefuseOnStatic("Actor::SetLinearDamping: a static actor has no body."))
        return;
    if (!std::isfinite(damping) || damping < 0.0f)
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::SetLinearDamping: damping must be finite and not negative.");
        return;
    }
    // Stored on the kit's body and used by KitBody::Damp; Bullet's own damping stays at the 0
    // given in CreateActor, so the two do not add up. A value of 0 switches damping off.
    actor.body->linearDamping = damping;
}

float Actor::GetLinearDamping() const
{
    return Impl(this).body->linearDamping;
}

void Actor::SetAngularDamping(float damping)
{
    ActorImpl& actor = Impl(this);
    if (actor.RefuseOnStatic("Actor::SetAngularDamping: a static actor has no body."))
        return;
    if (!std::isfinite(damping) || damping < 0.0f)
    {
        KIT_ERROR(kErrorInvalidParameter, "Actor::SetAngularDamping: damping must be finite and not negative.");
        return;
    }
    actor.body->angularDamping = damping;
}

float Actor::GetAngularDamping() const
{
    return Impl(this).body->angularDamping;
}

void Actor::RaiseBodyFlag(uint32_t flags)
{
    ActorImpl& actor = Impl(this);
    if (actor.RefuseOnStatic("Actor::RaiseBodyFlag: a static actor has no body."))
        return;
    // The earlier flags are kept to tell a real change from a repeat: raising kBodyKinematic on a
    // body that is already kinematic must not wipe its velocity or join it to the world anew.
    uint32_t old = actor.bodyFlags;
    actor.bodyFlags |= flags;
    if ((flags & kBodyDisableGravity) && !(old & kBodyDisableGravity))
    {
        // The flag stops Bullet from handing out the world's gravity later on, but the body still
        // holds the gravity it was given, so that is set to zero as well.
        actor.body->setFlags(actor.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        actor.body->setGravity(btVector3(0, 0, 0));
    }
    if ((flags & kBodyKinematic) && !(old & kBodyKinematic))
    {
        actor.scene->solverIterationsStale = true;
        // The body starts its kinematic life at rest: the old velocities go, and the interpolation
        // transform is set to the current one so that Bullet does not read a movement out of their
        // difference.
        actor.body->setLinearVelocity(btVector3(0, 0, 0));
        actor.body->setAngularVelocity(btVector3(0, 0, 0));
        actor.body->setInterpolationWorldTransform(actor.body->getWorldTransform());
        actor.ApplyMassProperties();
        // It no longer meets static or kinematic objects (see SceneImpl::ObjectsMayCollide).
        actor.scene->Rejoin(actor.body.get());
    }
    // Outside the two cases above, since the frozen axes are flags too and may have changed alone.
    actor.ApplyFactors();
}

void Actor::ClearBodyFlag(uint32_t flags)
{
    ActorImpl& actor = Impl(this);
    if (actor.RefuseOnStatic("Actor::ClearBodyFlag: a static actor has no body."))
        return;
    uint32_t old = actor.bodyFlags;
    actor.bodyFlags &= ~flags;
    if ((flags & kBodyDisableGravity) && (old & kBodyDisableGravity))
    {
        actor.body->setFlags(actor.body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        // Lowering the flag does not give the body its gravity back, so the world's current value
        // is set by hand. If the body is kinematic, Bullet keeps the acceleration and works out
        // the force when setMassProps gives the body its mass again.
        actor.body->setGravity(actor.scene->world->getGravity());
    }
    if ((flags & kBodyKinematic) && (old & kBodyKinematic))
    {
        actor.scene->solverIterationsStale = true;
        // The mass and the inertia kept on the actor go back to Bullet, including values set while
        // the body was kinematic, and the body may fall asleep again.
        actor.ApplyMassProperties();
        // The static and kinematic objects it touches are paired again at once.
        actor.scene->Rejoin(actor.body.get());
    }
    actor.ApplyFactors();
}

uint32_t Actor::GetBodyFlags() const
{
    return Impl(this).bodyFlags;
}

namespace
{

// Velocities, forces and torques reach dynamic, non-kinematic bodies only,
// within their limit, and wake them.
bool CanPush(ActorImpl& actor, const Vector3f& vector, float limit, const char* operation)
{
    // One text serves all three refusals, so it has to name every condition. The static test comes
    // first, then the vector, then the kinematic state.
    if (actor.RefuseOnStatic(operation))
        return false;
    if (!CheckWithin(vector, limit, operation))
        return false;
    if (actor.IsKinematic())
    {
        KIT_ERROR(kErrorInvalidOperation, operation);
        return false;
    }
    return true;
}

// The setter is passed as a member pointer, so linear and angular velocity share the checks and
// the waking. The body is activated after the change, since a sleeping body is not moved by a new
// velocity alone.
void SetVelocity(ActorImpl& actor, const Vector3f& velocity, void (btRigidBody::*set)(const btVector3&),
                 const char* operation)
{
    if (!CanPush(actor, velocity, kMaxSpeed, operation))
        return;
    ((*actor.body).*set)(ToBullet(velocity));
    actor.body->activate(true);
}

} // namespace

void Actor::SetLinearVelocity(const Vector3f& velocity)
{
    SetVelocity(Impl(this), velocity, &btRigidBody::setLinearVelocity,
                "Actor::SetLinearVelocity: needs a dynamic, non-kinematic body and a velocity of at most 1e5 a part.");
}

Vector3f Actor::GetLinearVelocity() const
{
    const ActorImpl& actor = Impl(this);
    return actor.isDynamic ? FromBullet(actor.body->getLinearVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Actor::SetAngularVelocity(const Vector3f& velocity)
{
    SetVelocity(Impl(this), velocity, &btRigidBody::setAngularVelocity,
                "Actor::SetAngularVelocity: needs a dynamic, non-kinematic body and a velocity of at most 1e5 a part.");
}

Vector3f Actor::GetAngularVelocity() const
{
    const ActorImpl& actor = Impl(this);
    return actor.isDynamic ? FromBullet(actor.body->getAngularVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

namespace
{

// The smooth modes have no step length here: they act as their plain forms.
enum ForceMode
{
    kForce = 0,
    kImpulse = 1,
    kVelocityChange = 2,
    kSmoothImpulse = 3,
    kSmoothVelocityChange = 4,
    kAcceleration = 5,
};

// Impulses and velocity changes act on the velocity at once, while forces and accelerations are
// gathered by Bullet and act over the coming step. A mode not listed counts as a plain force.
void PushLinear(ActorImpl& actor, const btVector3& force, int mode)
{
    btRigidBody& body = *actor.body;
    switch (mode)
    {
    case kImpulse:
    case kSmoothImpulse:
        body.applyCentralImpulse(force);
        break;
    case kVelocityChange:
    case kSmoothVelocityChange:
        // Setting the velocity passes by Bullet's factor, so the change is multiplied by it here;
        // without that, a push would move the body along a frozen axis.
        body.setLinearVelocity(body.getLinearVelocity() + force * body.getLinearFactor());
        break;
    case kAcceleration:
        // Force is mass times acceleration: an acceleration of 10 on a mass of 2 becomes a force
        // of 20, and the mass drops out again when Bullet integrates.
        body.applyCentralForce(force * actor.mass);
        break;
    case kForce:
    default:
        body.applyCentralForce(force);
        break;
    }
    body.activate(true);
}

void PushAngular(ActorImpl& actor, const btVector3& torque, int mode)
{
    btRigidBody& body = *actor.body;
    switch (mode)
    {
    case kImpulse:
    case kSmoothImpulse:
        body.applyTorqueImpulse(torque);
        break;
    case kVelocityChange:
    case kSmoothVelocityChange:
        body.setAngularVelocity(body.getAngularVelocity() + torque * body.getAngularFactor());
        break;
    case kAcceleration:
    {
        // The torque for an angular acceleration is the inertia times that acceleration. Bullet
        // keeps just the inverse inertia in world axes, so it is inverted back first.
        btMatrix3x3 inverse = body.getInvInertiaTensorWorld();
        body.applyTorque(inverse.inverse() * torque);
        break;
    }
    case kForce:
    default:
        body.applyTorque(torque);
        break;
    }
    body.activate(true);
}

} // namespace

namespace
{
// Velocity changes and accelerations have one limit; forces and impulses
// grow with what they move (see kMaxForce).
float PushLimit(const ActorImpl& actor, int mode, bool angular)
{
    // These modes act regardless of mass, so their limit does not grow with it. For forces the
    // mass counts, and for torques the largest of the three inertias; by the messages below, a
    // mass of 5 allows 5e10 a part and a mass of 0.5 still 1e10.
    if (mode == kVelocityChange || mode == kSmoothVelocityChange || mode == kAcceleration)
        return kMaxForce;
    const btVector3& inertia = actor.massSpaceInertia;
    return MaxForceFor(angular ? inertia[inertia.maxAxis()] : actor.mass);
}
} // namespace

float Actor::GetPushLimit(int mode, bool angular) const
{
    return PushLimit(Impl(this), mode, angular);
}

void Actor::AddForce(const Vector3f& force, int mode)
{
    ActorImpl& actor = Impl(this);
    if (CanPush(actor, force, PushLimit(actor, mode, false),
                "Actor::AddForce: needs a dynamic, non-kinematic body and a force of at most 1e10 a part, times its "
                "mass above 1 (velocity changes and accelerations: 1e10)."))
        PushLinear(actor, ToBullet(force), mode);
}

void Actor::AddLocalForce(const Vector3f& force, int mode)
{
    ActorImpl& actor = Impl(this);
    if (CanPush(actor, force, PushLimit(actor, mode, false),
                "Actor::AddLocalForce: needs a dynamic, non-kinematic body and a force of at most 1e10 a part, times its "
                "mass above 1 (velocity changes and accelerations: 1e10)."))
        PushLinear(actor, actor.OriginTransform().getBasis() * ToBullet(force), mode);
}

void Actor::AddTorque(const Vector3f& torque, int mode)
{
    ActorImpl& actor = Impl(this);
    if (CanPush(actor, torque, PushLimit(actor, mode, true),
                "Actor::AddTorque: needs a dynamic, non-kinematic body and a torque of at most 1e10 a part, times its "
                "largest inertia above 1 (velocity changes and accelerations: 1e10)."))
        PushAngular(actor, ToBullet(torque), mode);
}

void Actor::AddLocalTorque(const Vector3f& torque, int mode)
{
    ActorImpl& actor = Impl(this);
    if (CanPush(actor, torque, PushLimit(actor, mode, true),
                "Actor::AddLocalTorque: needs a dynamic, non-kinematic body and a torque of at most 1e10 a part, times its "
                "largest inertia above 1 (velocity changes and accelerations: 1e10)."))
        PushAngular(actor, actor.OriginTransform().getBasis() * ToBullet(torque), mode);
}

bool Actor::IsSleeping() const
{
    const ActorImpl& actor = Impl(this);
    // A static actor counts as asleep, so callers need not ask for its kind first.
    return !actor.isDynamic || actor.body->getActivationState() == ISLAND_SLEEPING;
}

void Actor::WakeUp(float)
{
    ActorImpl& actor = Impl(this);
    // A kinematic body is kept awake by DISABLE_DEACTIVATION and a static one has nothing to wake,
    // so both are passed over without an error.
    if (actor.isDynamic && !actor.IsKinematic())
        actor.body->activate(true);
}

void Actor::PutToSleep()
{
    ActorImpl& actor = Impl(this);
    if (!actor.isDynamic || actor.IsKinematic())
        return;
    // The velocities are cleared before the state is set, so that a body woken later starts from
    // rest and does not go on with its old movement.
    actor.body->setLinearVelocity(btVector3(0, 0, 0));
    actor.body->setAngularVelocity(btVector3(0, 0, 0));
    actor.body->setActivationState(ISLAND_SLEEPING);
}

// Bullet's solver iterates the whole world alike: each step takes the largest
// count among the moving bodies (see SceneImpl::SolverIterations).
void Actor::SetSolverIterationCount(int count)
{
    // A count below 1 is ignored without an error and the former one stays.
    if (count < 1)
        return;
    ActorImpl& actor = Impl(this);
    actor.solverIterationCount = count;
    // The scene's largest count is merely marked as out of date here, so setting the counts of
    // many bodies in a row does not search them anew each time.
    actor.scene->solverIterationsStale = true;
}

int Actor::GetSolverIterationCount() const
{
    return Impl(this).solverIterationCount;
}

} // namespace physkit
