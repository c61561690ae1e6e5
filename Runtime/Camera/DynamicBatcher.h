#pragma once
// The render loop hands each drawn object to a DynamicBatcher, which draws it
// alone or merged with its neighbours. This is the seam: the batcher here
// draws every object at once (SetupObjectMatrix, then the renderer's Render)
// and Flush has nothing left to draw. The mesh target installs the merging
// batcher through SetDynamicBatcherFactory; the camera target never links it.

#include "Runtime/Camera/Culler.h"

#include <memory>

class BaseRenderer;
class ChannelAssigns;

class DynamicBatcher
{
public:
    virtual ~DynamicBatcher() = default;
    // Draws or queues the object with the applied pass's channels.
    virtual void AddObject(BaseRenderer& renderer, int subsetIndex, const ChannelAssigns& channels,
                           const VisibleNode& node, int transformType);
    // Draws everything queued and empties the batch.
    virtual void Flush() {}
};

typedef std::unique_ptr<DynamicBatcher> (*DynamicBatcherFactory)(int capacity);
// Null restores the pass-through batcher.
void SetDynamicBatcherFactory(DynamicBatcherFactory factory);
std::unique_ptr<DynamicBatcher> CreateDynamicBatcher(int capacity);
