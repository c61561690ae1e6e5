#pragma once
// The closest-shape raycast of the physics world as rendering sees it: the
// world particle collider bounces particles off the hit point and normal and
// tells the hit collider's game object. The physics manager installs it when
// its class starts; without it nothing is ever hit.

#include "Runtime/Math/Vector3.h"

class Ray;
namespace Kestrom
{
class Component;
}

struct ClosestShapeHit
{
    Vector3f point;
    Vector3f normal;
    Kestrom::Component* collider = nullptr;
};

typedef bool (*ClosestShapeRaycastFunction)(const Ray& ray, float maxDistance, ClosestShapeHit& outHit,
                                            int layerMask);

// Null uninstalls. Main thread only.
void SetClosestShapeRaycastFunction(ClosestShapeRaycastFunction function);
// The closest collider on the layers of layerMask within maxDistance along the ray.
bool RaycastClosestShape(const Ray& ray, float maxDistance, ClosestShapeHit& outHit, int layerMask);
