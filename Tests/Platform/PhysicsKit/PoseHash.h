#pragma once
// A hash of actors' poses to the last bit: a simulation pinned by it moves
// when any contact, order or sum of a step does.

#include "Platform/PhysicsKit/PhysicsKit.h"

#include <cstdint>
#include <cstring>
#include <vector>

inline uint64_t HashPoses(const std::vector<physkit::Actor*>& actors)
{
    uint64_t hash = 1469598103934665603ull;
    for (const physkit::Actor* actor : actors)
    {
        physkit::Pose pose = actor->GetGlobalPose();
        const float values[] = {pose.position.x, pose.position.y, pose.position.z, pose.rotation.x,
                                pose.rotation.y, pose.rotation.z, pose.rotation.w};
        unsigned char bytes[sizeof(values)];
        std::memcpy(bytes, values, sizeof(values));
        for (unsigned char byte : bytes)
            hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash;
}
