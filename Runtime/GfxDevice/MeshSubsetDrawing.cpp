/*
 * Turns a mesh and a submesh index into one DrawSubset call. DrawMeshSubset asks the mesh for a
 * buffer covering the pass's sources and passes it to DrawVBOSubset, which picks the index range
 * and works out which sources are missing. Without a buffer or a submesh, control ends in
 * DrawNoMesh instead.
 */
#include "Runtime/GfxDevice/MeshSubsetDrawing.h"

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"

void DrawMeshSubset(const ChannelAssigns& channels, DrawableMesh& mesh, int subsetIndex)
{
    uint32_t available = 0;
    VBO* vbo = mesh.GetSharedVBO(channels.GetSourceMask(), available);
    if (vbo)
        DrawVBOSubset(*vbo, mesh, channels, subsetIndex, available, -1);
    else
        DrawNoMesh();
}

void DrawNoMesh()
{
    ChargeFrameDrawWork();
}

void DrawVBOSubset(VBO& vbo, DrawableMesh& mesh, const ChannelAssigns& channels, int subsetIndex,
                   uint32_t availableChannels, int vboChannels)
{
    const int count = mesh.GetSubMeshCount();
    if (count <= 0)
    {
        DrawNoMesh();
        return;
    }
    // Compared unsigned, so a negative index clamps to the last one too.
    const unsigned last = static_cast<unsigned>(count - 1);
    const int index = static_cast<unsigned>(subsetIndex) > last ? static_cast<int>(last) : subsetIndex;
    const SubMeshRange& subMesh = mesh.GetSubMesh(index);
    // A channel counts as present only when both masks have it: sources 0b111 with available 0b011
    // and held 0b110 leave 0b101 missing.
    const uint32_t held = vboChannels == -1 ? mesh.GetHeldChannelMask() : static_cast<uint32_t>(vboChannels);
    // Sources the pass reads that the buffer does not carry.
    const uint32_t missing = channels.GetSourceMask() & ~(availableChannels & held);
    vbo.DrawSubset(channels, subMesh.firstIndexByte, subMesh.indexCount, subMesh.strip, subMesh.triangleCount,
                   subMesh.firstVertex, subMesh.vertexCount, missing);
}
