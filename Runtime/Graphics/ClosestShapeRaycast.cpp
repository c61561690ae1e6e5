/*
 * Forwards each raycast to one installed function pointer; with none installed it returns false
 * and leaves outHit untouched.
 */
#include "Runtime/Graphics/ClosestShapeRaycast.h"

namespace
{
ClosestShapeRaycastFunction s_Raycast = nullptr;
}

void SetClosestShapeRaycastFunction(ClosestShapeRaycastFunction function)
{
    s_Raycast = function;
}

bool RaycastClosestShape(const Ray& ray, float maxDistance, ClosestShapeHit& outHit, int layerMask)
{
    return s_Raycast != nullptr && s_Raycast(ray, maxDistance, outHit, layerMask);
}
