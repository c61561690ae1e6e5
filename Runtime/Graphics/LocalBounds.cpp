/*
 * Answers through the one installed function pointer, zeroing the box first so that a caller who
 * ignores false still reads defined values.
 */
#include "Runtime/Graphics/LocalBounds.h"

namespace
{
LocalBoundsFunction s_LocalBoundsFunction = nullptr;
}

void SetLocalBoundsFunction(LocalBoundsFunction function)
{
    s_LocalBoundsFunction = function;
}

bool GetLocalBoundsFromRendererOrMesh(Kestrom::GameObject& gameObject, AABB& outBounds)
{
    outBounds = AABB();
    return s_LocalBoundsFunction != nullptr && s_LocalBoundsFunction(gameObject, outBounds);
}
