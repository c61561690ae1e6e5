#pragma once
// The render loop's batcher for mesh renderers: consecutive mesh renderers
// drawn with one pass are drawn in runs with one call each. Renderers that
// share a statically combined mesh draw from its buffer with their subsets'
// indices gathered; small meshes are moved into world space on the CPU and
// drawn from the device's dynamic buffer. Everything else is drawn alone.
// Only meshes with 16-bit indices join a run. Main thread only.

#include "Runtime/Camera/DynamicBatcher.h"
#include "Runtime/Math/Matrix4x4.h"

#include <vector>

class MeshRenderer;

struct BatchEntry
{
    Matrix4x4f matrix;
    MeshRenderer* renderer;
    int subsetIndex;
    int transformType;
};

class MeshDynamicBatcher : public DynamicBatcher
{
public:
    void AddObject(BaseRenderer& renderer, int subsetIndex, const ChannelAssigns& channels, const VisibleNode& node,
                   int transformType) override;
    void Flush() override;

private:
    std::vector<BatchEntry> m_Entries;
    const ChannelAssigns* m_Channels = nullptr;
};

// Draws the entries in order, runs of two or more as one call each.
void RenderMeshBatch(const BatchEntry* entries, int count, const ChannelAssigns& channels);

// Admission limits.
const int kStaticBatchIndexBytes = 0x6000;
const int kMaxBatchedChannelVertices = 900;
const int kMaxDynamicBatchIndices = 32000;

// Makes the render loop's batcher this one.
void InstallMeshDynamicBatcher();
