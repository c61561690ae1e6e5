#pragma once
// Actors and shapes that the kit's tests build alike.

#include "Platform/PhysicsKit/PhysicsKit.h"

#include <cmath>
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

// A kinematic platform of unit-square box tiles in a square, their tops at
// y 0, carrying a crate (a box of half extents 0.3) on each tile.
struct TiledPlatform
{
    physkit::Actor* platform = nullptr;
    std::vector<physkit::Shape*> tiles;
    std::vector<physkit::Actor*> crates;
};

inline TiledPlatform PlatformUnderCrates(physkit::Scene& scene, int count)
{
    const int side = int(std::ceil(std::sqrt(double(count))));
    physkit::BodyDesc body;
    body.mass = 1.0f;
    body.massSpaceInertia = Vector3f(1, 1, 1);
    body.flags = physkit::kBodyKinematic;
    std::vector<physkit::ShapeDesc> tiles(static_cast<size_t>(count));
    std::vector<const physkit::ShapeDesc*> tileShapes;
    for (int i = 0; i < count; ++i)
    {
        tiles[size_t(i)].type = physkit::kShapeBox;
        tiles[size_t(i)].dimensions = Vector3f(0.5f, 0.1f, 0.5f);
        tiles[size_t(i)].localPose.position = Vector3f(float(i % side), -0.1f, float(i / side));
        tileShapes.push_back(&tiles[size_t(i)]);
    }
    physkit::ActorDesc desc;
    desc.body = &body;
    desc.shapes = tileShapes.data();
    desc.shapeCount = count;
    TiledPlatform made;
    made.platform = scene.CreateActor(desc);
    if (made.platform == nullptr)
        return made;
    for (int i = 0; i < made.platform->GetShapeCount(); ++i)
        made.tiles.push_back(made.platform->GetShape(i));
    physkit::ShapeDesc box;
    box.type = physkit::kShapeBox;
    box.dimensions = Vector3f(0.3f, 0.3f, 0.3f);
    const physkit::ShapeDesc* boxes[] = {&box};
    physkit::BodyDesc crateBody;
    crateBody.mass = 1.0f;
    crateBody.massSpaceInertia = Vector3f(1, 1, 1);
    for (int i = 0; i < count; ++i)
    {
        physkit::ActorDesc crate;
        crate.body = &crateBody;
        crate.shapes = boxes;
        crate.shapeCount = 1;
        crate.globalPose.position = Vector3f(float(i % side), 0.3f, float(i / side));
        made.crates.push_back(scene.CreateActor(crate));
    }
    return made;
}

// The edits a script (or an animation of the tiles' game objects) makes to
// every tile of a platform each step: its layer toggled between 0 and 1,
// its local pose nudged down (even rounds, the first included) and back, or
// each crate's pair with the first tile ignored (even rounds) and restored.
enum class TileEdit
{
    kNone,
    kLayer,
    kPose,
    kIgnore,
};

inline void EditEveryTile(physkit::Scene& scene, const TiledPlatform& made, TileEdit edit, int round)
{
    for (size_t i = 0; i < made.tiles.size() && edit != TileEdit::kNone; ++i)
    {
        physkit::Shape& tile = *made.tiles[i];
        if (edit == TileEdit::kLayer)
        {
            tile.SetGroup(tile.GetGroup() == 0 ? 1 : 0);
        }
        else if (edit == TileEdit::kPose)
        {
            physkit::Pose pose = tile.GetLocalPose();
            pose.position.y = round % 2 == 0 ? -0.1001f : -0.1f;
            tile.SetLocalPose(pose);
        }
        else
        {
            scene.SetShapePairFlags(made.crates[i]->GetShape(0), made.tiles[0],
                                    round % 2 != 0 ? 0u : uint32_t(physkit::kShapePairIgnore));
        }
    }
}
