#pragma once
// Actors and shapes that the kit's tests build alike.

#include "Platform/PhysicsKit/PhysicsKit.h"

#include <vector>

// An actor of the shapes at the place: a body of 1 kg spread as its shapes
// give it, or a static actor.
inline physkit::Actor* CreateActorOf(physkit::Scene& scene, const std::vector<physkit::ShapeDesc>& shapes,
                                     const Vector3f& at, bool dynamic)
{
    std::vector<const physkit::ShapeDesc*> pointers;
    for (const physkit::ShapeDesc& shape : shapes)
        pointers.push_back(&shape);
    physkit::BodyDesc body;
    body.mass = 1.0f;
    body.massSpaceInertia = Vector3f(1, 1, 1);
    physkit::ActorDesc desc;
    desc.globalPose.position = at;
    desc.body = dynamic ? &body : nullptr;
    desc.shapes = pointers.data();
    desc.shapeCount = static_cast<int>(pointers.size());
    physkit::Actor* actor = scene.CreateActor(desc);
    if (actor != nullptr && dynamic)
        actor->UpdateMassFromShapes(0.0f, 1.0f);
    return actor;
}

// A wheel of radius 0.3 at the place on its body, sprung at 100 N/m over
// 0.2 of travel, its tires gripping.
inline physkit::ShapeDesc Wheel(const Vector3f& position)
{
    physkit::ShapeDesc desc;
    desc.type = physkit::kShapeWheel;
    desc.radius = 0.3f;
    desc.suspensionTravel = 0.2f;
    desc.suspension.spring = 100.0f;
    desc.suspension.damper = 5.0f;
    desc.inverseWheelMass = 20.0f;
    desc.wheelFlags = physkit::kWheelLateralSlipVelocity | physkit::kWheelLongitudalSlipVelocity;
    desc.localPose.position = position;
    desc.longitudalTireForceFunction = {1.0f, 20000.0f, 2.0f, 10000.0f, 1.0f};
    desc.lateralTireForceFunction = desc.longitudalTireForceFunction;
    return desc;
}
