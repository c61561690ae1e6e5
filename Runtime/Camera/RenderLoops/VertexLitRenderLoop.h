#pragma once
// Vertex-lit pass execution: one queue run of a camera. Each render object
// gets its lightmap state, its light block and one pass entry per usable
// pass of the subshader its shader chose; the entries are sorted in the
// run's order and executed, consecutive entries with the same state sharing
// one batch of the dynamic batcher, Renderables called as the queue number
// passes them. Buffers keep their storage from run to run.

#include "Runtime/Camera/LightSelection.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Math/Vector4.h"

class DynamicBatcher;
class LightmapSettings;

enum
{
    kPassEntryPassMask = 0xFF,
    kPassEntryFirstPass = 0x10000,
    kPassEntryMultiPass = 0x20000,
};

struct RenderPassEntry
{
    int objectIndex;
    UInt32 flags;
};

struct RenderObjectData
{
    UInt32 lightBlockOffset;
    int subShaderIndex;
};

class VertexLitRenderLoop
{
public:
    VertexLitRenderLoop();
    ~VertexLitRenderLoop();
    VertexLitRenderLoop(const VertexLitRenderLoop&) = delete;
    VertexLitRenderLoop& operator=(const VertexLitRenderLoop&) = delete;

    // Builds, sorts and executes the entries of one run.
    void Run(RenderLoop& loop, std::vector<RenderObject>& objects, bool opaque);
    void ExecutePasses();

    const std::vector<RenderPassEntry>& GetPassEntries() const { return m_Entries; }
    DynamicBatcher& GetBatcher() { return *m_Batcher; }

private:
    void BuildPassEntries();
    // Sorts the entries in the run's order (opaque or transparent).
    void SortPassEntries(bool opaque);

    RenderLoop* m_Loop;
    std::vector<RenderObject>* m_Objects;
    std::vector<RenderObjectData> m_Data;
    LightByteBuffer m_LightBlocks;
    LightByteBuffer m_Scratch;
    // The last block whose lights were all weighed this pass: what objects
    // past the frame's light work share.
    size_t m_SharedLightBlock = kNoLightBlock;
    std::vector<RenderPassEntry> m_Entries;
    std::unique_ptr<DynamicBatcher> m_Batcher;
};

void DoVertexLitRenderLoop(VertexLitRenderLoop& state, RenderLoop& loop, std::vector<RenderObject>& objects,
                           bool opaque);

// The pass filter: required options present, light mode 0-3 fitting the
// object's lightmap state.
bool IsPassUsable(int options, int requirements, bool lightmapped, bool rgbmLightmaps);
// Binds the index's lightmap (keywords, built-in textures, tiling and its
// matrix when asked); true when the index names one.
bool LightmapSetup(const LightmapSettings* settings, int lightmapIndex, const Vector4f& tilingOffset,
                   bool setMatrix);
// The device world matrix, then its normal scaling and winding from the
// transform type (2 uniform scale, 4 non-uniform, 8 mirrored).
void SetupObjectMatrix(const Matrix4x4f& worldMatrix, int transformType);
// True while ExecutePasses draws objects (not while it calls Renderables).
bool IsInsideRenderLoop();
