// Wheel shapes: a suspension ray per wheel, cast before each step, whose
// spring, damper and two tire force functions give the body impulses. The
// wheel's spin is the kit's state; nothing drives or brakes it.
#include "Platform/PhysicsKit/PhysicsKitInternal.h"

#include <algorithm>
#include <cmath>

namespace physkit
{

namespace
{

// Below this forward speed the slip ratio and angle are taken against it,
// so that a wheel at rest does not divide by zero.
const float kMinSlipSpeed = 0.1f;

// The nearest thing a wheel's ray meets, its own actor and triggers aside:
// those fill no pile along its path either.
struct WheelRayCallback final : btCollisionWorld::ClosestRayResultCallback, QueryLayers
{
    WheelRayCallback(const btVector3& from, const btVector3& to, const btCollisionObject* own)
        : ClosestRayResultCallback(from, to), m_Own(own)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return MayMeet(*static_cast<const btCollisionObject*>(proxy->m_clientObject)) &&
               ClosestRayResultCallback::needsCollision(proxy);
    }
    bool MayMeet(const btCollisionObject& object) const override
    {
        return &object != m_Own && object.getUserIndex() != kObjectTrigger;
    }

    const btCollisionObject* m_Own;
};

float Sign(float value)
{
    return value < 0.0f ? -1.0f : 1.0f;
}

// The direction projected into the contact plane, or zero when it stands on it.
btVector3 InPlane(const btVector3& direction, const btVector3& normal)
{
    btVector3 projected = direction - normal * direction.dot(normal);
    float length = projected.length();
    return length > 1e-4f ? projected / length : btVector3(0, 0, 0);
}

// A tire impulse against the slip: the function's force over the step, no
// larger than what stops the slip (the denominator is the inverse mass the
// slip meets) nor than the wheel's load, so that a tire slides rather than
// tip the body over its own contact point.
float TireImpulse(const TireFunctionDesc& function, float slipInput, float slipVelocity, float denominator,
                  float load, float dt)
{
    if (denominator <= 0.0f)
        return 0.0f;
    float impulse = function.Evaluate(std::fabs(slipInput)) * dt;
    return std::min(std::min(impulse, std::fabs(slipVelocity) / denominator), load);
}

void UpdateWheel(ShapeImpl& wheel, btDiscreteDynamicsWorld& world, float dt)
{
    ActorImpl& actor = *wheel.actor;
    btRigidBody& body = *actor.body;
    const btTransform pose = actor.OriginTransform() * wheel.localPose;
    const btVector3 up = pose.getBasis() * btVector3(0, 1, 0);
    const float reach = wheel.suspensionTravel + wheel.radius;
    const btVector3 from = pose.getOrigin(), to = from - up * reach;
    WheelRayCallback ray(from, to, &body);
    world.rayTest(from, to, ray);
    wheel.wheelContact = ray.hasHit();
    if (!wheel.wheelContact)
        return;

    const btVector3 point = ray.m_hitPointWorld, normal = ray.m_hitNormalWorld.normalized();
    const btVector3 relative = point - body.getCenterOfMassPosition();
    const btRigidBody* ground = btRigidBody::upcast(ray.m_collisionObject);
    // The contact's velocity over the ground's, as the impulses so far left it.
    auto contactVelocity = [&]() {
        btVector3 velocity = body.getVelocityInLocalPoint(relative);
        if (ground != nullptr)
            velocity -= ground->getVelocityInLocalPoint(point - ground->getCenterOfMassPosition());
        return velocity;
    };

    // Suspension: compression from fully extended, the spring aiming at its target.
    const float distance = ray.m_closestHitFraction * reach;
    const float compression = std::min(std::max(reach - distance, 0.0f), wheel.suspensionTravel);
    const float force = wheel.suspension.spring * (compression - wheel.suspension.targetValue * wheel.suspensionTravel) -
                        wheel.suspension.damper * contactVelocity().dot(up);
    // The ground takes the push along its normal: along the tilted axis it
    // would drive the body over flat ground.
    const float load = std::max(force, 0.0f) * dt;
    if (load > 0.0f)
        body.applyImpulse(normal * load, relative);

    // Tires: the wheel rolls along its local Z and turns about its local X.
    const btVector3 forward = InPlane(pose.getBasis() * btVector3(0, 0, 1), normal);
    const btVector3 lateral = InPlane(pose.getBasis() * btVector3(1, 0, 0), normal);
    if (!forward.isZero())
    {
        const float forwardSpeed = contactVelocity().dot(forward);
        const float slip = forwardSpeed - wheel.wheelSpin * wheel.radius;
        const float input = (wheel.wheelFlags & kWheelLongitudalSlipVelocity) != 0
                                ? slip
                                : slip / std::max(std::fabs(forwardSpeed), kMinSlipSpeed);
        const float impulse = TireImpulse(wheel.longitudalTire, input, slip,
                                          body.computeImpulseDenominator(point, forward) + wheel.inverseWheelMass,
                                          load, dt);
        body.applyImpulse(forward * (-Sign(slip) * impulse), relative);
        wheel.wheelSpin += Sign(slip) * impulse * wheel.inverseWheelMass / wheel.radius;
    }
    if (!lateral.isZero())
    {
        const btVector3 velocity = contactVelocity();
        const float lateralSpeed = velocity.dot(lateral);
        const float input =
            (wheel.wheelFlags & kWheelLateralSlipVelocity) != 0
                ? lateralSpeed
                : std::atan2(std::fabs(lateralSpeed), std::max(std::fabs(velocity.dot(forward)), kMinSlipSpeed));
        const float impulse = TireImpulse(wheel.lateralTire, input, lateralSpeed,
                                          body.computeImpulseDenominator(point, lateral), load, dt);
        body.applyImpulse(lateral * (-Sign(lateralSpeed) * impulse), relative);
    }
}

// The wheel behind a handle, or null (reported) for another kind of shape.
ShapeImpl* WheelOf(Shape* shape, const char* operation)
{
    ShapeImpl& impl = Impl(shape);
    if (impl.IsWheel())
        return &impl;
    KIT_ERROR(kErrorInvalidOperation, operation);
    return nullptr;
}

} // namespace

bool TireFunctionDesc::IsValid() const
{
    return std::isfinite(extremumSlip) && std::isfinite(extremumValue) && std::isfinite(asymptoteSlip) &&
           std::isfinite(asymptoteValue) && std::isfinite(stiffnessFactor) && extremumSlip > 0.0f &&
           extremumSlip < asymptoteSlip && extremumValue > 0.0f && asymptoteValue > 0.0f && stiffnessFactor >= 0.0f;
}

float TireFunctionDesc::Evaluate(float slip) const
{
    float value;
    if (slip <= extremumSlip)
        value = extremumValue * slip / extremumSlip;
    else if (slip < asymptoteSlip)
        value = extremumValue + (asymptoteValue - extremumValue) * (slip - extremumSlip) / (asymptoteSlip - extremumSlip);
    else
        value = asymptoteValue;
    return value * stiffnessFactor;
}

void SceneImpl::UpdateWheels(float dt)
{
    if (wheelCount == 0)
        return;
    for (ActorImpl* actor : actors)
    {
        if (!actor->hasWheels || !actor->isDynamic || actor->IsKinematic() || !actor->body->isActive())
            continue;
        for (ShapeImpl* shape : actor->shapes)
            if (shape->IsWheel())
                UpdateWheel(*shape, *world, dt);
    }
}

// ---- Shape: wheels -------------------------------------------------------------------------------------

void Shape::SetSuspensionTravel(float travel)
{
    if (ShapeImpl* wheel = WheelOf(this, "Shape::SetSuspensionTravel: not a wheel."))
    {
        if (!IsShapeSize(travel, true))
            KIT_ERROR(kErrorInvalidParameter, "Shape::SetSuspensionTravel: the travel must lie in 0 to 1e6.");
        else
            wheel->suspensionTravel = travel;
    }
}

float Shape::GetSuspensionTravel() const
{
    return Impl(this).suspensionTravel;
}

void Shape::SetSuspension(const SpringDesc& spring)
{
    if (ShapeImpl* wheel = WheelOf(this, "Shape::SetSuspension: not a wheel."))
    {
        if (!IsSpring(spring))
            KIT_ERROR(kErrorInvalidParameter, "Shape::SetSuspension: spring and damper must be in 0 to 1e15, the "
                                              "target in -1e6 to 1e6.");
        else
            wheel->suspension = spring;
    }
}

SpringDesc Shape::GetSuspension() const
{
    return Impl(this).suspension;
}

void Shape::SetInverseWheelMass(float inverseMass)
{
    if (ShapeImpl* wheel = WheelOf(this, "Shape::SetInverseWheelMass: not a wheel."))
    {
        if (!IsInverseWheelMass(inverseMass))
            KIT_ERROR(kErrorInvalidParameter, "Shape::SetInverseWheelMass: the inverse mass must be above 0, at most 1e7.");
        else
            wheel->inverseWheelMass = inverseMass;
    }
}

float Shape::GetInverseWheelMass() const
{
    return Impl(this).inverseWheelMass;
}

uint32_t Shape::GetWheelFlags() const
{
    return Impl(this).wheelFlags;
}

void Shape::SetLongitudalTireForceFunction(const TireFunctionDesc& function)
{
    if (ShapeImpl* wheel = WheelOf(this, "Shape::SetLongitudalTireForceFunction: not a wheel."))
    {
        if (!function.IsValid())
            KIT_ERROR(kErrorInvalidParameter, "Shape::SetLongitudalTireForceFunction: invalid tire function.");
        else
            wheel->longitudalTire = function;
    }
}

TireFunctionDesc Shape::GetLongitudalTireForceFunction() const
{
    return Impl(this).longitudalTire;
}

void Shape::SetLateralTireForceFunction(const TireFunctionDesc& function)
{
    if (ShapeImpl* wheel = WheelOf(this, "Shape::SetLateralTireForceFunction: not a wheel."))
    {
        if (!function.IsValid())
            KIT_ERROR(kErrorInvalidParameter, "Shape::SetLateralTireForceFunction: invalid tire function.");
        else
            wheel->lateralTire = function;
    }
}

TireFunctionDesc Shape::GetLateralTireForceFunction() const
{
    return Impl(this).lateralTire;
}

float Shape::GetWheelSpin() const
{
    return Impl(this).wheelSpin;
}

bool Shape::GetWheelContact() const
{
    return Impl(this).wheelContact;
}

} // namespace physkit
