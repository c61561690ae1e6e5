// Character controllers: an upright capsule on a kinematic actor, moved by
// the kit's own sweeps (step up, slide, step down) against the scene.

#include "Platform/PhysicsKit/PhysicsKitInternal.h"

#include <algorithm>
#include <cmath>

namespace physkit
{

namespace
{
// Slides a move may take before it gives up the rest.
const int kMaxSlides = 4;
const float kTinyMove = 1.0e-6f;
// How far past a touched edge, and from how high, the ground under it is probed.
const float kEdgeProbeReach = 0.02f;
const float kEdgeProbeHeight = 0.05f;
// How far below a resting capsule's skin the ground it stands on is looked for.
const float kGroundReach = 0.05f;
// How much further a step must carry the capsule towards a wall than the
// move without stepping went for that wall to be the step's face.
const float kPastFace = 0.001f;
} // namespace

struct ControllerManagerImpl;

struct ControllerImpl final : Controller
{
    ControllerManagerImpl* manager = nullptr;
    SceneImpl* scene = nullptr;
    ActorImpl* actor = nullptr;
    // Its place in its manager's list.
    int managerIndex = -1;
    CapsuleControllerDesc desc;
    btVector3 position = btVector3(0, 0, 0);
    btVector3 filtered = btVector3(0, 0, 0);
    bool collision = true;
    // The moves running, a report's own moves nested in its move's: while
    // any runs, its hit reports must not release the controller.
    int moves = 0;
    bool Moving() const { return moves > 0; }
    std::unique_ptr<btCapsuleShape> sweepShape;

    struct Hit
    {
        float fraction = 1.0f;
        btVector3 point;
        btVector3 normal;
        ShapeImpl* shape = nullptr;
    };
    // A surface too steep to walk that a slide met: the point, and the
    // surface's level normal.
    struct Wall
    {
        btVector3 point;
        btVector3 normal;
    };
    // Whether a sweep or probe of the given groups meets the object.
    bool MayTouch(const btCollisionObject& object, uint32_t groupMask) const;
    bool Sweep(const btVector3& from, const btVector3& to, uint32_t groupMask, Hit& hit) const;
    // The height of the ground the capsule at from stands on.
    float GroundUnder(const btVector3& from, uint32_t groupMask) const;
    // Whether the capsule, moved to end and touching ground at the point,
    // stands on the edge of a step: walkable ground just past the point.
    bool OnStepEdge(const btVector3& end, const btVector3& point, uint32_t groupMask) const;
    // What one try of a move touched, told to the hit report once the move
    // has chosen its try and placed the capsule: a report may then release
    // anything but the controller and its actor without the move reading it.
    struct Touches
    {
        std::vector<ControllerShapeHit> hits;
        // The surfaces too steep to walk that a slide met, but a level
        // ceiling.
        Wall walls[kMaxSlides];
        int wallCount = 0;
    };
    // Whether a wall met has a walkable top under the capsule's lower cap,
    // its bottom at the given height; the top's height in top.
    bool TopOfWall(const Wall& wall, float bottom, uint32_t groupMask, float& top) const;
    void Record(const Hit& hit, const btVector3& move, Touches& touches);
    void Deliver(const Touches& touches);
    // Moves along move, sliding on what it meets; returns the end.
    btVector3 Slide(btVector3 from, btVector3 move, uint32_t groupMask, uint32_t& flags, Touches& touches);
    // Straight up or down by distance; the hit of a stop in hit.
    btVector3 Vertical(const btVector3& from, float distance, uint32_t groupMask, bool& stopped, Hit& hit,
                       Touches& touches);
    void Place();
};

struct ControllerManagerImpl final : ControllerManager
{
    std::vector<ControllerImpl*> controllers;
    int64_t releaseWork = 0;
};

inline ControllerImpl& Impl(Controller* controller) { return *static_cast<ControllerImpl*>(controller); }
inline const ControllerImpl& Impl(const Controller* controller) { return *static_cast<const ControllerImpl*>(controller); }
inline ControllerManagerImpl& Impl(ControllerManager* manager) { return *static_cast<ControllerManagerImpl*>(manager); }
inline const ControllerManagerImpl& Impl(const ControllerManager* manager)
{
    return *static_cast<const ControllerManagerImpl*>(manager);
}

namespace
{

btVector3 ToBullet(const ExtendedVec3& v)
{
    return btVector3(btScalar(v.x), btScalar(v.y), btScalar(v.z));
}

ExtendedVec3 Extended(const btVector3& v)
{
    ExtendedVec3 out;
    out.x = v.x();
    out.y = v.y();
    out.z = v.z();
    return out;
}

// Sweeps meet what the controller may touch (see MayTouch) but what its
// capsule starts inside of: it leaves that as it came in, unswept, but for
// a fixed object it would go deeper into (see SweepSkips).
struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback, QueryLayers
{
    SweepCallback(const btVector3& from, const btVector3& to, const ControllerImpl& controller, uint32_t groupMask)
        : ClosestConvexResultCallback(from, to), m_Controller(controller), m_GroupMask(groupMask),
          m_Start(btQuaternion::getIdentity(), from), m_End(btQuaternion::getIdentity(), to)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const btCollisionObject& object = *static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return MayMeet(object) && !SkipsFromInside(object);
    }
    bool MayMeet(const btCollisionObject& object) const override { return m_Controller.MayTouch(object, m_GroupMask); }
    bool SkipsAsStartedIn(const btCollisionObject& object) const override
    {
        return SweepSkips(*m_Controller.sweepShape, m_Start, m_End, object);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        // A surface the capsule moves away from or along does not stop it:
        // with no skin it rests on the floor it rises from.
        const btVector3 normal =
            normalInWorldSpace ? result.m_hitNormalLocal
                               : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        if (normal.dot(m_convexToWorld - m_convexFromWorld) >= 0.0f)
            return m_closestHitFraction;
        // A compound's child reports itself as part -1 with its index.
        childIndex = (result.m_localShapeInfo != nullptr && result.m_localShapeInfo->m_shapePart == -1)
                         ? result.m_localShapeInfo->m_triangleIndex
                         : -1;
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }

    int childIndex = -1;

private:
    const ControllerImpl& m_Controller;
    uint32_t m_GroupMask;
    btTransform m_Start, m_End;
};

struct ProbeCallback final : btCollisionWorld::ClosestRayResultCallback, QueryLayers
{
    ProbeCallback(const btVector3& from, const btVector3& to, const ControllerImpl& controller, uint32_t groupMask)
        : ClosestRayResultCallback(from, to), m_Controller(controller), m_GroupMask(groupMask)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return MayMeet(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    bool MayMeet(const btCollisionObject& object) const override { return m_Controller.MayTouch(object, m_GroupMask); }

private:
    const ControllerImpl& m_Controller;
    uint32_t m_GroupMask;
};

ShapeImpl* ShapeOfHit(const btCollisionObject* object, int childIndex)
{
    return static_cast<const ActorImpl*>(object->getUserPointer())->ShapeOfChild(childIndex);
}

} // namespace

bool CapsuleControllerDesc::IsValid() const
{
    return IsWithin(float(position.x), kMaxCoordinate) && IsWithin(float(position.y), kMaxCoordinate) &&
           IsWithin(float(position.z), kMaxCoordinate) && IsShapeSize(radius) && IsShapeSize(height) &&
           slopeLimit >= 0.0f && slopeLimit <= 1.0f && IsShapeSize(skinWidth, true) && IsShapeSize(stepOffset, true);
}

// ---- Moving --------------------------------------------------------------------------------------------

// Solid shapes of the groups asked for that collide with the controller's
// group; never the controller's own actor or triggers.
bool ControllerImpl::MayTouch(const btCollisionObject& object, uint32_t groupMask) const
{
    if (&object == actor->body.get() || object.getUserIndex() != kObjectActor)
        return false;
    const ActorImpl* other = static_cast<const ActorImpl*>(object.getUserPointer());
    const uint32_t ownGroup = 1u << actor->shapes[0]->group;
    return (other->solidLayers & groupMask & scene->RowOfLayers(ownGroup)) != 0;
}

bool ControllerImpl::Sweep(const btVector3& from, const btVector3& to, uint32_t groupMask, Hit& hit) const
{
    if ((to - from).length2() < kTinyMove * kTinyMove)
        return false;
    SweepCallback callback(from, to, *this, groupMask);
    btTransform start(btQuaternion::getIdentity(), from), end(btQuaternion::getIdentity(), to);
    scene->world->convexSweepTest(sweepShape.get(), start, end, callback);
    if (!callback.hasHit())
        return false;
    hit.fraction = callback.m_closestHitFraction;
    hit.point = callback.m_hitPointWorld;
    hit.normal = callback.m_hitNormalWorld.safeNormalize();
    hit.shape = ShapeOfHit(callback.m_hitCollisionObject, callback.childIndex);
    return true;
}

void ControllerImpl::Record(const Hit& hit, const btVector3& move, Touches& touches)
{
    if (desc.callback == nullptr || hit.shape == nullptr)
        return;
    ControllerShapeHit report;
    report.controller = this;
    report.shape = hit.shape;
    report.worldPosition = Extended(hit.point);
    report.worldNormal = FromBullet(hit.normal);
    const float length = move.length();
    report.direction = length > 0.0f ? FromBullet(move / length) : Vector3f(0, 0, 0);
    report.length = length;
    touches.hits.push_back(report);
}

// A report may release shapes that later records name: they are skipped
// (the scene keeps their memory until the move's reports end).
void ControllerImpl::Deliver(const Touches& touches)
{
    for (const ControllerShapeHit& hit : touches.hits)
    {
        if (desc.callback == nullptr || static_cast<ShapeImpl*>(hit.shape)->released)
            continue;
        desc.callback->OnShapeHit(hit);
    }
}

btVector3 ControllerImpl::Slide(btVector3 from, btVector3 move, uint32_t groupMask, uint32_t& flags,
                                Touches& touches)
{
    for (int slide = 0; slide < kMaxSlides && move.length2() > kTinyMove * kTinyMove; ++slide)
    {
        Hit hit;
        if (!Sweep(from, from + move, groupMask, hit))
            return from + move;
        const float length = move.length();
        const float advance = std::max(0.0f, hit.fraction * length - desc.skinWidth);
        from += move * (advance / length);
        Record(hit, move, touches);
        flags |= kControllerCollisionSides;
        // A surface too steep to walk is a wall: the slide along it stays level.
        btVector3 normal = hit.normal;
        if (normal.y() < desc.slopeLimit)
        {
            normal.setY(0.0f);
            if (normal.length2() < kTinyMove)
                break;
            normal.normalize();
            touches.walls[touches.wallCount++] = Wall{hit.point, normal};
        }
        const btVector3 left = move * (1.0f - advance / length);
        move = left - normal * left.dot(normal);
    }
    return from;
}

btVector3 ControllerImpl::Vertical(const btVector3& from, float distance, uint32_t groupMask, bool& stopped, Hit& hit,
                                   Touches& touches)
{
    stopped = false;
    const btVector3 move(0.0f, distance, 0.0f);
    if (!Sweep(from, from + move, groupMask, hit))
        return from + move;
    stopped = true;
    Record(hit, move, touches);
    const float advance = std::max(0.0f, hit.fraction * std::fabs(distance) - desc.skinWidth);
    return from + btVector3(0.0f, distance > 0.0f ? advance : -advance, 0.0f);
}

// What the capsule stands on is found straight under its axis when that is
// walkable ground within its skin width (a resting capsule keeps anything
// from none to its skin width above the ground, and may touch a step's edge
// with its side); else it is what the capsule comes down onto, the edge it
// is perched on or the slope under its round bottom; else, with nothing
// under it, the ground is taken a skin width below its bottom.
float ControllerImpl::GroundUnder(const btVector3& from, uint32_t groupMask) const
{
    const float bottom = from.y() - 0.5f * desc.height - desc.radius;
    const float reach = desc.skinWidth + kGroundReach;
    const btVector3 axisFrom(from.x(), bottom + desc.radius, from.z());
    const btVector3 axisTo(from.x(), bottom - reach, from.z());
    ProbeCallback under(axisFrom, axisTo, *this, groupMask);
    scene->world->rayTest(axisFrom, axisTo, under);
    if (under.hasHit() && under.m_hitNormalWorld.normalized().y() >= desc.slopeLimit)
        return under.m_hitPointWorld.y();
    Hit hit;
    if (Sweep(from, from - btVector3(0.0f, reach, 0.0f), groupMask, hit))
        return hit.point.y();
    return bottom - desc.skinWidth;
}

// The wall's top is probed just behind its face, from above: a ray from
// inside a wall taller than that finds nothing or no walkable ground.
bool ControllerImpl::TopOfWall(const Wall& wall, float bottom, uint32_t groupMask, float& top) const
{
    const btVector3 behind = wall.point - wall.normal * kEdgeProbeReach;
    const btVector3 from(behind.x(), bottom + desc.radius, behind.z());
    const btVector3 to(behind.x(), wall.point.y() - kEdgeProbeHeight, behind.z());
    ProbeCallback probe(from, to, *this, groupMask);
    scene->world->rayTest(from, to, probe);
    if (!probe.hasHit() || probe.m_closestHitFraction <= 0.0f ||
        probe.m_hitNormalWorld.normalized().y() < desc.slopeLimit)
        return false;
    top = probe.m_hitPointWorld.y();
    return true;
}

// The capsule's round bottom meets a step's edge with a tilted contact, as it
// meets a steep slope: the ground just past the touched point, away from the
// capsule's axis, tells them apart.
bool ControllerImpl::OnStepEdge(const btVector3& end, const btVector3& point, uint32_t groupMask) const
{
    btVector3 outward(point.x() - end.x(), 0.0f, point.z() - end.z());
    if (outward.length2() < kTinyMove * kTinyMove)
        return false;
    const btVector3 past = point + outward.normalized() * kEdgeProbeReach;
    const btVector3 from = past + btVector3(0.0f, kEdgeProbeHeight, 0.0f);
    const btVector3 to = past - btVector3(0.0f, kEdgeProbeHeight, 0.0f);
    ProbeCallback probe(from, to, *this, groupMask);
    scene->world->rayTest(from, to, probe);
    return probe.hasHit() && probe.m_hitNormalWorld.normalized().y() >= desc.slopeLimit;
}

void ControllerImpl::Place()
{
    actor->PlaceOrigin(btTransform(btQuaternion::getIdentity(), position), true);
}

uint32_t Controller::Move(const Vector3f& displacement, uint32_t groupMask, float minDistance)
{
    ControllerImpl& controller = Impl(this);
    if (!IsWithin(displacement, kMaxShapeSize))
    {
        KIT_ERROR(kErrorInvalidParameter, "Controller::Move: the displacement must be finite, each part at most 1e6.");
        return 0;
    }
    const btVector3 move = ToBullet(displacement);
    if (move.length() < minDistance)
        return 0;
    if (!controller.collision)
    {
        controller.position += move;
        controller.Place();
        return 0;
    }
    // Until the move's reports end, nothing they release is freed, and
    // neither the controller nor its scene may go.
    struct MovingScope
    {
        ControllerImpl& controller;
        explicit MovingScope(ControllerImpl& moved) : controller(moved)
        {
            ++controller.moves;
            controller.scene->BeginReports();
        }
        ~MovingScope()
        {
            --controller.moves;
            controller.scene->EndReports();
        }
    } scope(controller);
    const btVector3 start = controller.position;
    const btVector3 level(move.x(), 0.0f, move.z());
    const float rise = std::max(0.0f, move.y());
    const float fall = std::max(0.0f, -move.y());

    // Climb by the step offset, walk, and come down again onto what is there.
    struct Try
    {
        btVector3 end;
        uint32_t flags = 0;
        ControllerImpl::Hit ground;
        bool grounded = false;
        ControllerImpl::Touches touches;
        // The height of the capsule's bottom as it slid.
        float slidAt = 0.0f;
    };
    auto attempt = [&](float step, Try& t) {
        bool stopped = false;
        ControllerImpl::Hit above;
        btVector3 p = controller.Vertical(start, step + rise, groupMask, stopped, above, t.touches);
        if (stopped && rise > 0.0f)
            t.flags |= kControllerCollisionUp;
        const float climbed = std::max(0.0f, p.y() - start.y() - rise);
        t.slidAt = p.y() - 0.5f * controller.desc.height - controller.desc.radius;
        p = controller.Slide(p, level, groupMask, t.flags, t.touches);
        p = controller.Vertical(p, -(climbed + fall), groupMask, t.grounded, t.ground, t.touches);
        if (t.grounded)
            t.flags |= kControllerCollisionDown;
        t.end = p;
    };
    const float step = level.length2() > 0.0f ? controller.desc.stepOffset : 0.0f;
    Try stepped;
    attempt(step, stepped);
    const Try* chosen = &stepped;
    Try unstepped;
    // Stepping must not carry the capsule up a slope it cannot walk (an edge
    // above the offset, the top of a wall the capsule's side leans on, is no
    // step), nor onto ground higher than the step offset above what it stood
    // on (and what the move itself rises). But walkable ground rises under a
    // move by its own slope, which may be more than the offset, and a long
    // move may climb several steps of a stair: a rise onto walkable ground
    // is refused only when the rise itself stops the move without stepping,
    // that is when that move meets a wall the stepped move went past, whose
    // top is higher than the offset. A wall both moves slide along, beside
    // the ramp, a wall too high for the stepped move to reach its top, and a
    // ceiling, are no step. A stepped move that ends in the air higher than
    // the offset above where it began (its slide rode up an edge) is refused.
    const ControllerImpl::Hit& ground = stepped.ground;
    const bool walkable = ground.normal.y() >= controller.desc.slopeLimit;
    const float highest = controller.desc.stepOffset + rise + kTinyMove;
    auto tooSteep = [&]() { return !walkable && !controller.OnStepEdge(stepped.end, ground.point, groupMask); };
    auto climbsAStepTooHigh = [&](float standing) {
        const btVector3 further = stepped.end - unstepped.end;
        for (int i = 0; i < unstepped.touches.wallCount; ++i)
        {
            const ControllerImpl::Wall& wall = unstepped.touches.walls[i];
            float top = 0.0f;
            if (further.dot(wall.normal) < -kPastFace && controller.TopOfWall(wall, stepped.slidAt, groupMask, top) &&
                top - standing > highest)
                return true;
        }
        return false;
    };
    if (step > 0.0f && !stepped.grounded && stepped.end.y() - start.y() > highest)
    {
        attempt(0.0f, unstepped);
        chosen = &unstepped;
    }
    else if (step > 0.0f && stepped.grounded && stepped.end.y() > start.y() + kTinyMove)
    {
        if (tooSteep())
        {
            attempt(0.0f, unstepped);
            chosen = &unstepped;
        }
        else
        {
            const float standing = controller.GroundUnder(start, groupMask);
            if (ground.point.y() - standing > highest)
            {
                attempt(0.0f, unstepped);
                if (!walkable || climbsAStepTooHigh(standing))
                    chosen = &unstepped;
            }
        }
    }
    controller.position = chosen->end;
    controller.Place();
    // The refused try's touches are told too: the capsule met them.
    if (chosen != &stepped)
        controller.Deliver(stepped.touches);
    controller.Deliver(chosen->touches);
    return chosen->flags;
}

// ---- Controller ---------------------------------------------------------------------------------------

Actor* Controller::GetActor() const
{
    return Impl(this).actor;
}

void* Controller::GetUserData() const
{
    return Impl(this).desc.userData;
}

void Controller::SetPosition(const ExtendedVec3& position)
{
    ControllerImpl& controller = Impl(this);
    if (!IsWithin(float(position.x), kMaxCoordinate) || !IsWithin(float(position.y), kMaxCoordinate) ||
        !IsWithin(float(position.z), kMaxCoordinate))
    {
        KIT_ERROR(kErrorInvalidParameter, "Controller::SetPosition: the position must be finite, each coordinate at "
                                          "most 1e15.");
        return;
    }
    controller.position = ToBullet(position);
    controller.Place();
}

ExtendedVec3 Controller::GetPosition() const
{
    return Extended(Impl(this).position);
}

ExtendedVec3 Controller::GetFilteredPosition() const
{
    return Extended(Impl(this).filtered);
}

void Controller::SetCollision(bool enabled)
{
    Impl(this).collision = enabled;
}

float Controller::GetSlopeLimit() const
{
    return Impl(this).desc.slopeLimit;
}

void Controller::SetRadius(float radius)
{
    ControllerImpl& controller = Impl(this);
    if (!IsShapeSize(radius))
    {
        KIT_ERROR(kErrorInvalidParameter, "Controller::SetRadius: a radius above 0, at most 1e6, is needed.");
        return;
    }
    controller.desc.radius = radius;
    controller.sweepShape.reset(new btCapsuleShape(radius, controller.desc.height));
    controller.actor->GetShape(0)->SetRadius(radius);
}

void Controller::SetHeight(float height)
{
    ControllerImpl& controller = Impl(this);
    if (!IsShapeSize(height))
    {
        KIT_ERROR(kErrorInvalidParameter, "Controller::SetHeight: a height above 0, at most 1e6, is needed.");
        return;
    }
    controller.desc.height = height;
    controller.sweepShape.reset(new btCapsuleShape(controller.desc.radius, height));
    controller.actor->GetShape(0)->SetHeight(height);
}

// ---- Manager -------------------------------------------------------------------------------------------

ControllerManager* ControllerManager::Create()
{
    return new ControllerManagerImpl();
}

void ControllerManager::Release()
{
    ControllerManagerImpl& manager = Impl(this);
    for (const ControllerImpl* controller : manager.controllers)
    {
        if (controller->Moving())
        {
            KIT_ERROR(kErrorInvalidOperation, "ControllerManager::Release: called from a controller's own move.");
            return;
        }
    }
    while (!manager.controllers.empty())
        ReleaseController(manager.controllers.back());
    delete &manager;
}

Controller* ControllerManager::CreateController(Scene* scene, const CapsuleControllerDesc& desc)
{
    if (scene == nullptr || !desc.IsValid())
    {
        KIT_ERROR(kErrorInvalidParameter, "ControllerManager::CreateController: invalid controller descriptor.");
        return nullptr;
    }
    ShapeDesc capsule;
    capsule.type = kShapeCapsule;
    capsule.radius = desc.radius;
    capsule.height = desc.height;
    const ShapeDesc* shapes[] = {&capsule};
    BodyDesc body;
    body.mass = 1.0f;
    body.massSpaceInertia = Vector3f(1.0f, 1.0f, 1.0f);
    body.flags = kBodyKinematic;
    ActorDesc actorDesc;
    actorDesc.globalPose.position = FromBullet(ToBullet(desc.position));
    actorDesc.body = &body;
    actorDesc.shapes = shapes;
    actorDesc.shapeCount = 1;
    Actor* actor = scene->CreateActor(actorDesc);
    if (actor == nullptr)
        return nullptr;
    ControllerImpl* controller = new ControllerImpl();
    controller->manager = &Impl(this);
    controller->scene = &Impl(scene);
    controller->actor = &Impl(actor);
    controller->actor->ofController = true;
    controller->desc = desc;
    controller->position = controller->filtered = ToBullet(desc.position);
    controller->sweepShape.reset(new btCapsuleShape(desc.radius, desc.height));
    AddToPlacedList(Impl(this).controllers, controller, &ControllerImpl::managerIndex);
    return controller;
}

void ControllerManager::ReleaseController(Controller* handle)
{
    if (handle == nullptr)
        return;
    ControllerManagerImpl& manager = Impl(this);
    ControllerImpl* controller = &Impl(handle);
    if (controller->Moving())
    {
        KIT_ERROR(kErrorInvalidOperation, "ControllerManager::ReleaseController: called from the controller's own move.");
        return;
    }
    if (controller->manager != &manager)
    {
        KIT_ERROR(kErrorInvalidOperation, "ControllerManager::ReleaseController: not a controller of this manager.");
        return;
    }
    RemoveFromPlacedList(manager.controllers, controller, &ControllerImpl::managerIndex);
    ++manager.releaseWork;
    // The scene may have gone first (physics clean-up releases scenes).
    const SdkImpl* sdk = GetSdkImpl();
    if (sdk != nullptr && std::find(sdk->scenes.begin(), sdk->scenes.end(), controller->scene) != sdk->scenes.end())
        controller->scene->RemoveActor(controller->actor);
    delete controller;
}

int ControllerManager::GetControllerCount() const
{
    return int(Impl(this).controllers.size());
}

int64_t ControllerManager::GetReleaseWork() const
{
    return Impl(this).releaseWork;
}

void ControllerManager::UpdateControllers()
{
    for (ControllerImpl* controller : Impl(this).controllers)
        controller->filtered = controller->position;
}

} // namespace physkit
