// Drawing a submesh through the mesh interface: the subset index clamps to
// the last submesh, the buffer's missing sources reach the draw, and a mesh
// without buffer or submeshes draws nothing.

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/MeshSubsetDrawing.h"
#include "Runtime/GfxDevice/VBO.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Records the subset draws; everything else is unused.
class RecordingVBO : public VBO
{
public:
    // What one DrawSubset call received, without the channel assigns and the bool. DrawSubset
    // fills it by position, so the order of the fields must match the list there.
    struct Draw
    {
        int firstIndexByte, indexCount, triangleCount, firstVertex, vertexCount;
        uint32_t missing;
    };
    void DrawSubset(const ChannelAssigns&, int firstIndexByte, int indexCount, bool, int triangleCount,
                    int firstVertex, int vertexCount, uint32_t missingSources) override
    {
        draws.push_back(
            {firstIndexByte, indexCount, triangleCount, firstVertex, vertexCount, missingSources});
    }
    // The overrides from here on do nothing or report failure, false or zero. If DrawMeshSubset
    // drew by another route, draws would stay empty and the test's count of one would fail.
    void UpdateVertexData(const VertexStreams&) override {}
    void UpdateIndexData(const VertexStreams&) override {}
    void DrawCustomIndexed(const ChannelAssigns&, const uint16_t*, int, bool, int, int, int, int,
                           uint32_t) override
    {
    }
    bool MapVertexStreams(VertexStreams&) override { return false; }
    void UnmapVertexStreams() override {}
    bool IsVertexBufferLost() const override { return false; }
    int MapVertexStreamsForRead(VertexStreams&) override { return 0; }
    bool GetVertexStreams(VertexStreams&) override { return false; }
    void FinishVertexAccess() override {}
    int GetVertexBufferSize() const override { return 0; }

    std::vector<Draw> draws;
};

// A stand-in mesh of the given submeshes, each 3 triangles further on.
class StandInMesh : public DrawableMesh
{
public:
    StandInMesh(int subMeshCount, bool hasBuffer, uint32_t channels)
        : m_HasBuffer(hasBuffer), m_Channels(channels)
    {
        // Nine 16-bit indices take 18 bytes, so submesh 2 starts at index byte 36 and vertex 18.
        // The byte offset is thus twice the first vertex, which the test relies on.
        for (int i = 0; i < subMeshCount; ++i)
            m_SubMeshes.push_back({i * 18, 9, false, 3, i * 9, 9});
    }
    VBO* GetSharedVBO(uint32_t requiredChannels, uint32_t& outAvailable) override
    {
        // The request is recorded and the held channels are reported even when no buffer is
        // returned, so a test can see that the mesh was asked.
        requested = requiredChannels;
        outAvailable = m_Channels;
        // The buffer is a member of the mesh, so the pointer is good for as long as the mesh lives
        // and the caller must not delete it.
        return m_HasBuffer ? &vbo : nullptr;
    }
    int GetSubMeshCount() const override { return static_cast<int>(m_SubMeshes.size()); }
    const SubMeshRange& GetSubMesh(int index) const override { return m_SubMeshes[index]; }
    uint32_t GetHeldChannelMask() const override { return m_Channels; }

    RecordingVBO vbo;
    uint32_t requested = 0;

private:
    std::vector<SubMeshRange> m_SubMeshes;
    bool m_HasBuffer;
    uint32_t m_Channels;
};

TEST(MeshSubsetDrawing, SubsetIndicesClampToTheLastSubmesh)
{
    ChannelAssigns channels;
    channels.Bind(kVertexChannelVertex, kShaderTargetVertex);
    // UV is bound although the meshes below hold positions alone. That makes UV the one missing
    // source in each draw.
    channels.Bind(kVertexChannelUV, kShaderTargetTexCoord0);
    const uint32_t positionsOnly = kVertexChannelMaskVertex;
    struct Case
    {
        int subMeshes;
        int subset;
        int drawnFirstVertex; // -1: nothing drawn
    };
    // With three submeshes, subset 7 and subset -1 both end at submesh 2, whose first vertex is 2
    // * 9 = 18; a negative index goes to the last submesh, not the first. The final row has no
    // submesh to clamp to.
    const Case cases[] = {{3, 7, 18}, {3, 1, 9}, {3, -1, 18}, {1, 0, 0}, {0, 0, -1}};
    for (const Case& c : cases)
    {
        StandInMesh mesh(c.subMeshes, true, positionsOnly);
        DrawMeshSubset(channels, mesh, c.subset);
        // This is checked for the mesh without submeshes too. Its requested mask starts at 0, so
        // the buffer must be asked for before the empty mesh is given up on.
        EXPECT_EQ(channels.GetSourceMask(), mesh.requested);
        if (c.drawnFirstVertex < 0)
        {
            EXPECT_TRUE(mesh.vbo.draws.empty()) << c.subMeshes;
            continue;
        }
        // Stops the test on a wrong count, since the lines below read draws[0].
        ASSERT_EQ(1u, mesh.vbo.draws.size()) << c.subset;
        EXPECT_EQ(c.drawnFirstVertex, mesh.vbo.draws[0].firstVertex) << c.subset;
        EXPECT_EQ(c.drawnFirstVertex * 2, mesh.vbo.draws[0].firstIndexByte);
        EXPECT_EQ(3, mesh.vbo.draws[0].triangleCount);
        // Missing means requested but not held: the vertex and UV bits less the vertex bit leave
        // UV.
        EXPECT_EQ(1u << kVertexChannelUV, mesh.vbo.draws[0].missing);
    }

    // This mesh has submeshes, so the null buffer is the one reason left for drawing nothing.
    StandInMesh withoutBuffer(2, false, positionsOnly);
    DrawMeshSubset(channels, withoutBuffer, 0);
    EXPECT_TRUE(withoutBuffer.vbo.draws.empty());
}
} // namespace
