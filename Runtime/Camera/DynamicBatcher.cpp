/*
 * Builds batchers through one process-wide factory pointer, and falls back to the pass-through
 * batcher while that pointer is null.
 */
#include "Runtime/Camera/DynamicBatcher.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"

namespace
{
DynamicBatcherFactory s_Factory = nullptr;
}

void DynamicBatcher::AddObject(BaseRenderer& renderer, int subsetIndex, const ChannelAssigns& channels,
                               const VisibleNode& node, int transformType)
{
    // Goes first so that the object's matrix is in place when Render draws.
    SetupObjectMatrix(node.worldMatrix, transformType);
    renderer.Render(subsetIndex, channels);
}

void SetDynamicBatcherFactory(DynamicBatcherFactory factory)
{
    // Stored before the idle loops are dropped, so a batcher made from here on comes from the new
    // factory.
    s_Factory = factory;
    // Idle render loops hold the batcher of the factory before.
    DropIdleRenderLoops();
}

std::unique_ptr<DynamicBatcher> CreateDynamicBatcher(int capacity)
{
    if (s_Factory != nullptr)
        return s_Factory(capacity);
    return std::unique_ptr<DynamicBatcher>(new DynamicBatcher());
}
