#pragma once
// Drawing one submesh of a mesh with the current pass's channel
// assignments. The device reaches the mesh only through the small interface
// below, which the mesh implements.

#include <cstdint>

class ChannelAssigns;
class VBO;

struct SubMeshRange
{
    int firstIndexByte;
    int indexCount;
    bool strip;
    int triangleCount;
    int firstVertex;
    int vertexCount;
};

class DrawableMesh
{
public:
    virtual ~DrawableMesh() = default;
    // The shared vertex buffer holding at least the required channels (built
    // or rebuilt as needed) and, in outAvailable, the channels it has; null
    // for a mesh without vertices.
    virtual VBO* GetSharedVBO(uint32_t requiredChannels, uint32_t& outAvailable) = 0;
    virtual int GetSubMeshCount() const = 0;
    virtual const SubMeshRange& GetSubMesh(int index) const = 0;
    // The channel mask the shared buffer holds now.
    virtual uint32_t GetHeldChannelMask() const = 0;
};

// Draws nothing when the mesh has no buffer.
void DrawMeshSubset(const ChannelAssigns& channels, DrawableMesh& mesh, int subsetIndex);
// The subset index is clamped to the last submesh; a mesh without submeshes
// draws nothing. vboChannels -1 means the mesh's held mask.
void DrawVBOSubset(VBO& vbo, DrawableMesh& mesh, const ChannelAssigns& channels, int subsetIndex,
                   uint32_t availableChannels, int vboChannels);
// A draw that finds nothing to draw (no mesh, no buffer, no submesh, no
// particles, fewer than two points of a line) is still charged to the
// frame's draw budget as one draw call: a stored file could otherwise ask for
// any number of them a frame.
void DrawNoMesh();
