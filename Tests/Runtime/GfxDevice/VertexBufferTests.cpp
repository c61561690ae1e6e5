// Vertex buffers, the dynamic buffer, immediate geometry and client-array
// binding on a GL recorder.

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/MeshSubsetDrawing.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/DynamicVBOGLES.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/GfxTestFixtures.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <functional>
#include <vector>

namespace
{
// Binds each source named in the mask to the shader input of the same kind, which is what the
// tests below call a directly wired pass. Bits other than these four, tangents among them, are
// ignored, and a zero mask gives assigns with nothing bound.
ChannelAssigns DirectChannels(uint32_t sourceMask)
{
    ChannelAssigns channels;
    if (sourceMask & kVertexChannelMaskVertex)
        channels.Bind(kVertexChannelVertex, kShaderTargetVertex);
    if (sourceMask & kVertexChannelMaskNormal)
        channels.Bind(kVertexChannelNormal, kShaderTargetNormal);
    if (sourceMask & kVertexChannelMaskColor)
        channels.Bind(kVertexChannelColor, kShaderTargetColor);
    if (sourceMask & kVertexChannelMaskUV)
        channels.Bind(kVertexChannelUV, kShaderTargetTexCoord0);
    return channels;
}

// Three vertices of every channel, tangents included.
struct MeshData
{
    float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    float normals[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    uint8_t colors[12] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
    float uvs[6] = {0, 0, 1, 0, 0, 1};
    // All zero because no test reads the values; the array is there so that the streams offer a
    // tangent channel that the buffer can be seen to leave out.
    float tangents[12] = {};
    uint16_t indices[3] = {0, 1, 2};

    // The streams returned point into this object's arrays and copy nothing, so the MeshData must
    // outlive their use. Callers change single fields of the result, such as the index pointer and
    // element size, to describe variants of the same triangle.
    VertexStreams Streams()
    {
        VertexStreams streams = IndexedPositions(positions, 3, indices, 3);
        streams.channels[kVertexChannelNormal] = normals;
        streams.channels[kVertexChannelColor] = colors;
        streams.channels[kVertexChannelUV] = uvs;
        streams.channels[kVertexChannelTangent] = tangents;
        return streams;
    }
};

// A mesh with nothing to draw: no buffer, or a buffer and no submesh.
class MeshWithoutGeometry : public DrawableMesh
{
public:
    explicit MeshWithoutGeometry(VBO* vbo) : m_VBO(vbo) {}
    // Reports positions as available even when the buffer is null, so a caller has to test the
    // returned pointer and cannot go by the mask.
    VBO* GetSharedVBO(uint32_t, uint32_t& outAvailable) override
    {
        outAvailable = kVertexChannelMaskVertex;
        return m_VBO;
    }
    int GetSubMeshCount() const override { return 0; }
    // Has to return a reference, hence the empty member range; with a submesh count of 0 no index
    // is valid for it.
    const SubMeshRange& GetSubMesh(int) const override { return m_Range; }
    uint32_t GetHeldChannelMask() const override { return kVertexChannelMaskVertex; }

private:
    VBO* m_VBO;
    SubMeshRange m_Range = {};
};

// Stands in for a realloc that is out of memory: it returns null and leaves the old block alone,
// so the caller still owns that block and must keep using it.
void* FailingReallocate(void*, size_t)
{
    return nullptr;
}

// Fixture for all tests here. The device it creates advertises the vertex array object extension,
// which the tests counting GenVertexArraysOES and BindVertexArrayOES depend on.
class VertexBuffers : public RecordedDeviceTest
{
protected:
    void SetUp() override { CreateDevice("GL_OES_vertex_array_object", 2); }
    // The cast is unchecked and holds because the fixture's device is a GLES one. It gives access
    // to capacities, the lock state and the reallocation hook, which the tests need beyond the
    // DynamicVBO interface.
    DynamicGLESVBO& Dynamic() { return static_cast<DynamicGLESVBO&>(m_Device->GetDynamicVBO()); }
};
} // namespace

TEST_F(VertexBuffers, MeshDataIsInterleavedWithoutTangentsAndUploadedOnce)
{
    MeshData mesh;
    VBO* vbo = m_Device->CreateVBO();
    vbo->UpdateVertexData(mesh.Streams());
    // Three position floats, three normal floats, four colour bytes and two uv floats make 36
    // bytes a vertex. Tangents, had they been kept, would add four floats and make it 52.
    EXPECT_EQ(vbo->GetStride(), 12 + 12 + 4 + 8);
    EXPECT_EQ(vbo->GetVertexBufferSize(), 36 * 3);
    // One upload of the whole interleaved block: 3 vertices of 36 bytes are 108. The statistics
    // below must agree with the same call, one upload of 108 bytes.
    EXPECT_TRUE(m_GL.Has("BufferData", {GL_ARRAY_BUFFER, 108}));
    EXPECT_EQ(m_Device->GetStats().changes.vboUploads, 1);
    EXPECT_EQ(m_Device->GetStats().changes.vboUploadBytes, 108);

    VertexStreams mapped;
    EXPECT_EQ(vbo->MapVertexStreamsForRead(mapped), 36);
    // Nine floats are 36 bytes, one stride, so this steps from vertex 0's x to vertex 1's x, which
    // is 1 in the mesh data.
    const float* second = static_cast<const float*>(mapped.channels[kVertexChannelVertex]) + 9;
    EXPECT_EQ(second[0], 1.0f) << "vertex 1's position follows vertex 0's 36 bytes";
    EXPECT_EQ(mapped.channels[kVertexChannelTangent], nullptr);
    // Drops the first upload from the record, so that the count after the unmap concerns the
    // mapping alone.
    m_GL.Clear();
    vbo->UnmapVertexStreams();
    EXPECT_EQ(m_GL.Count("BufferData"), 0) << "a read-only mapping uploads nothing";

    // A mapping not marked as for reading may have been written to, so its unmap has to send the
    // block to the GL again, even though nothing was changed here.
    vbo->MapVertexStreams(mapped);
    vbo->UnmapVertexStreams();
    EXPECT_EQ(m_GL.Count("BufferData"), 1);
    m_Device->DeleteVBO(vbo);
    // Deleting a null buffer must be accepted, so owners need no check of their own.
    m_Device->DeleteVBO(nullptr);
}

// Draws the same range twice with the same wiring and then once with a crossed wiring. The first
// draw pays for creating and filling an array object, the second reuses it, and the third must go
// round it.
TEST_F(VertexBuffers, DirectlyWiredPassesRecordOneArrayObjectPerSourceMask)
{
    MeshData mesh;
    VBO* vbo = m_Device->CreateVBO();
    vbo->UpdateVertexData(mesh.Streams());
    vbo->UpdateIndexData(mesh.Streams());
    const ChannelAssigns channels = DirectChannels(kVertexChannelMaskVertex | kVertexChannelMaskUV);
    m_GL.Clear();

    vbo->DrawSubset(channels, 0, 3, false, 1, 0, 3, 0);
    EXPECT_EQ(m_GL.Count("GenVertexArraysOES"), 1);
    EXPECT_EQ(m_GL.Count("VertexPointer"), 1);
    // The expected list stops before the index pointer, which is the call's fourth argument and is
    // not checked here.
    EXPECT_TRUE(m_GL.Has("DrawElements", {GL_TRIANGLES, 3, GL_UNSIGNED_SHORT}));
    m_GL.Clear();

    vbo->DrawSubset(channels, 0, 3, false, 1, 0, 3, 0);
    EXPECT_EQ(m_GL.Count("GenVertexArraysOES"), 0);
    EXPECT_EQ(m_GL.Count("VertexPointer"), 0) << "the array object holds the arrays";
    EXPECT_EQ(m_GL.Count("EnableClientState"), 0);
    // The cast reaches a count that the VBO interface does not offer. It is still 1 because the
    // second draw had the same source mask as the first.
    EXPECT_EQ(static_cast<GLESVBO*>(vbo)->GetVertexArrayObjectCount(), 1u);

    // A pass that feeds uv into the normal input is not directly wired.
    ChannelAssigns crossed;
    crossed.Bind(kVertexChannelVertex, kShaderTargetVertex);
    crossed.Bind(kVertexChannelUV, kShaderTargetNormal);
    m_GL.Clear();
    // Array object 0 has to be bound before the pointers are set: while another is bound, GL
    // stores pointer calls in it, and the recorded object would then hold the crossed arrays for
    // later direct draws.
    vbo->DrawSubset(crossed, 0, 3, false, 1, 0, 3, 0);
    EXPECT_EQ(m_GL.Count("GenVertexArraysOES"), 0);
    EXPECT_TRUE(m_GL.Has("BindVertexArrayOES", {0}));
    EXPECT_EQ(m_GL.Count("NormalPointer"), 1);

    // New vertex data may change the layout: the array objects go.
    vbo->UpdateVertexData(mesh.Streams());
    EXPECT_EQ(static_cast<GLESVBO*>(vbo)->GetVertexArrayObjectCount(), 0u);
    // Two direct draws and one crossed draw, of one triangle each. Creating, reusing or dropping
    // array objects does not change these totals.
    EXPECT_EQ(m_Device->GetStats().drawStats.drawCalls, 3);
    EXPECT_EQ(m_Device->GetStats().drawStats.drawnTriangles, 3);
    m_Device->DeleteVBO(vbo);
}

TEST_F(VertexBuffers, SubsetsOutsideTheIndexDataAndLostBuffersDrawNothing)
{
    MeshData mesh;
    VBO* vbo = m_Device->CreateVBO();
    VertexStreams verticesOnly = mesh.Streams();
    // Removes the index pointer but leaves the count at 3, so the buffer has to go by the data it
    // was given and not by the count alone.
    verticesOnly.indexData = nullptr;
    vbo->UpdateVertexData(verticesOnly);
    const ChannelAssigns channels = DirectChannels(kVertexChannelMaskVertex);
    vbo->DrawSubset(channels, 0, 3, false, 1, 0, 3, 0);
    EXPECT_EQ(m_GL.Count("DrawElements"), 0) << "no index data yet";

    vbo->UpdateIndexData(mesh.Streams());
    {
        LogCapture log;
        // The second argument is a byte offset. Three 16-bit indices from byte 2 end at byte 8,
        // but the mesh has only 6 bytes of them, so the draw is dropped with one logged line.
        vbo->DrawSubset(channels, 2, 3, false, 1, 0, 3, 0);
        EXPECT_EQ(log.Size(), 1u);
    }
    EXPECT_EQ(m_GL.Count("DrawElements"), 0);
    m_Device->DeleteVBO(vbo);

    // Stays set for the rest of the test, which is why the healthy buffer is created, used and
    // deleted before it.
    m_GL.failGenBuffers = true;
    VBO* lost = m_Device->CreateVBO();
    lost->UpdateVertexData(mesh.Streams());
    lost->UpdateIndexData(mesh.Streams());
    EXPECT_TRUE(lost->IsVertexBufferLost());
    // Both updates were made, so the indices are there and the range is valid; the missing GL
    // buffer alone has to stop this draw.
    lost->DrawSubset(channels, 0, 3, false, 1, 0, 3, 0);
    EXPECT_EQ(m_GL.Count("DrawElements"), 0) << "its stored pointers are offsets, not addresses";
    m_Device->DeleteVBO(lost);
}

// A mesh stored with 32-bit indices: the GL draws 16-bit ones, so the buffer
// draws a narrowed copy; subsets are still given in the mesh's byte offsets.
TEST_F(VertexBuffers, ThirtyTwoBitIndicesAreDrawnNarrowed)
{
    MeshData mesh;
    // The second half reverses the first, so a draw that starts at the wrong index yields 0, 1, 2
    // or a mixture and not the expected 2, 1, 0.
    uint32_t wide[6] = {0, 1, 2, 2, 1, 0};
    VertexStreams streams = mesh.Streams();
    streams.indexData = wide;
    streams.indexElementSize = 4;
    streams.indexCount = 6;
    VBO* vbo = m_Device->CreateVBO();
    vbo->UpdateVertexData(streams);
    vbo->UpdateIndexData(streams);
    const ChannelAssigns channels = DirectChannels(kVertexChannelMaskVertex);
    // Byte 12 in the mesh's four-byte indices is index 3, so the draw covers wide[3] to wide[5].
    // In the narrowed copy the same index lies at byte 6, so the offset must be converted and not
    // passed on.
    vbo->DrawSubset(channels, 12, 3, false, 1, 0, 3, 0);
    ASSERT_EQ(m_GL.Count("DrawElements"), 1);
    const GLCall draw = m_GL.Find("DrawElements")[0];
    EXPECT_EQ(draw.args[1], 3);
    EXPECT_EQ(draw.args[2], GL_UNSIGNED_SHORT);
    // The recorded argument is read back as a real address, so the narrowed copy has to be in CPU
    // memory and still alive after the draw. The buffer is therefore deleted last.
    const uint16_t* drawn = reinterpret_cast<const uint16_t*>(uintptr_t(draw.args[3]));
    EXPECT_EQ(std::vector<uint16_t>(drawn, drawn + 3), (std::vector<uint16_t>{2, 1, 0}));
    {
        LogCapture log;
        // Byte 14 is not a multiple of 4. In the next call byte 16 is index 4, and three indices
        // from there would need index 6 of a mesh whose last is 5. Each call logs a line of its
        // own.
        vbo->DrawSubset(channels, 14, 3, false, 1, 0, 3, 0); // not on an index
        vbo->DrawSubset(channels, 16, 3, false, 1, 0, 3, 0); // past the last
        EXPECT_EQ(log.Size(), 2u);
    }
    EXPECT_EQ(m_GL.Count("DrawElements"), 1);
    m_Device->DeleteVBO(vbo);
}

// Counts of damaged or huge meshes stop the frame's totals at the largest int.
TEST_F(VertexBuffers, DrawStatisticsStopAtTheLargestInt)
{
    MeshData mesh;
    VBO* vbo = m_Device->CreateVBO();
    vbo->UpdateVertexData(mesh.Streams());
    vbo->UpdateIndexData(mesh.Streams());
    const ChannelAssigns channels = DirectChannels(kVertexChannelMaskVertex);
    GfxDeviceStats& stats = m_Device->GetStats();
    for (int i = 0; i < 2; ++i)
    {
        // The triangle and vertex counts given are the largest int while the index count stays 3.
        // The first round brings the totals to the limit, and the second would overflow them if
        // they were added without a check.
        vbo->DrawSubset(channels, 0, 3, false, INT32_MAX, 0, INT32_MAX, 0);
        stats.AddBatch(INT32_MAX, INT32_MAX, INT32_MAX, 0);
    }
    EXPECT_EQ(stats.drawStats.triangles, INT32_MAX);
    EXPECT_EQ(stats.drawStats.vertices, INT32_MAX);
    // One triangle for each of the two draws: this total follows the three indices really drawn
    // and not the triangle count the caller gave.
    EXPECT_EQ(stats.drawStats.drawnTriangles, 2);
    EXPECT_EQ(stats.batchStats.objects, INT32_MAX);
    EXPECT_EQ(stats.batchStats.primitives, INT32_MAX);
    EXPECT_EQ(stats.batchStats.vertices, INT32_MAX);
    m_Device->DeleteVBO(vbo);
}

TEST_F(VertexBuffers, ClientArrayBuffersDrawFromTheirCPUCopy)
{
    MeshData mesh;
    VBO* vbo = m_Device->CreateVBO();
    // Set before any data arrives, so the first update already knows to keep a CPU copy and to
    // generate no GL buffer.
    vbo->SetKind(kVBOKindClientArrays);
    vbo->UpdateVertexData(mesh.Streams());
    vbo->UpdateIndexData(mesh.Streams());
    EXPECT_EQ(m_GL.Count("GenBuffers"), 0);
    // Having no GL buffer is normal for this kind and must not be taken for the loss that a failed
    // GenBuffers causes.
    EXPECT_FALSE(vbo->IsVertexBufferLost());
    VertexStreams streams;
    vbo->GetVertexStreams(streams);
    m_GL.Clear();

    vbo->DrawSubset(DirectChannels(kVertexChannelMaskVertex), 0, 3, false, 1, 0, 3, 0);
    // With buffer 0 bound, GL reads the pointer given to VertexPointer as an address. With another
    // buffer bound it would take the same number as an offset into that buffer.
    EXPECT_TRUE(m_GL.Has("BindBuffer", {GL_ARRAY_BUFFER, 0}));
    ASSERT_EQ(m_GL.Count("VertexPointer"), 1);
    // The address is converted to double to compare with the recorded argument. It must be the
    // very pointer GetVertexStreams gave, which shows that the draw reads the buffer's own copy.
    EXPECT_EQ(m_GL.Find("VertexPointer")[0].args[3],
              double(reinterpret_cast<uintptr_t>(streams.channels[0])));
    m_Device->DeleteVBO(vbo);
}

// Walks through three chunks on one dynamic buffer. Each is released before the next is asked for,
// since a chunk handed out keeps the buffer locked.
TEST_F(VertexBuffers, ChunkReservationsAndGrowth)
{
    DynamicGLESVBO& dynamic = Dynamic();
    void* vertices = nullptr;
    void* indices = nullptr;
    // Asks for no vertices and no indices and still gets a chunk: the vertex count is raised to 8,
    // as the message below shows, while the index count stays 0 and the index pointer null.
    ASSERT_TRUE(dynamic.GetChunk(kVertexChannelMaskVertex, 0, 0, DynamicVBO::kDrawTriangleStrip, &vertices,
                                 &indices));
    EXPECT_EQ(indices, nullptr);
    {
        LogCapture log;
        dynamic.ReleaseChunk(9, 0);
        EXPECT_TRUE(log.Contains("more than the 8 and 0 it reserved"));
    }

    // 2731 twelve-byte vertices are 32772 bytes, padded by 4 to a multiple of 8.
    ASSERT_TRUE(dynamic.GetChunk(kVertexChannelMaskVertex, 2731, 0, DynamicVBO::kDrawTriangleStrip, &vertices,
                                 &indices));
    EXPECT_EQ(dynamic.GetVertexCapacity(), 32776u);
    // Releasing with zero counts gives the chunk back unused. The capacity it grew to is kept.
    dynamic.ReleaseChunk(0, 0);

    ASSERT_TRUE(dynamic.GetChunk(kVertexChannelMaskVertex, 3, 5000, DynamicVBO::kDrawIndexedTriangles,
                                 &vertices, &indices));
    EXPECT_NE(indices, nullptr);
    // 5000 indices of two bytes are 10000 bytes, already a multiple of 8, so no padding is added.
    EXPECT_EQ(dynamic.GetIndexCapacity(), 10000u);
    dynamic.ReleaseChunk(0, 0);
}

TEST_F(VertexBuffers, FailedGrowthRefusesTheChunkAndKeepsTheOldBlocks)
{
    DynamicGLESVBO& dynamic = Dynamic();
    // From here on each attempt to grow a block fails, so the requests below must be larger than
    // the initial blocks to reach this function.
    dynamic.SetReallocateFunction(&FailingReallocate);
    void* vertices = nullptr;
    void* indices = nullptr;
    EXPECT_FALSE(dynamic.GetChunk(kVertexChannelMaskVertex, 100000, 0, DynamicVBO::kDrawTriangleStrip,
                                  &vertices, &indices));
    EXPECT_EQ(dynamic.GetVertexCapacity(), size_t(kDynamicVBOInitialVertexBytes));
    // A refused chunk leaves the buffer unlocked, so the caller must not release it and may ask
    // again at once, as the next request does.
    EXPECT_FALSE(dynamic.IsLocked());

    LogCapture log;
    // Three vertices fit the existing block, so the request passes the vertex part and fails on
    // its 200000 bytes of indices. The lock must not be left behind by a request that got halfway.
    EXPECT_FALSE(dynamic.GetChunk(kVertexChannelMaskVertex, 3, 100000, DynamicVBO::kDrawIndexedTriangles,
                                  &vertices, &indices));
    EXPECT_TRUE(log.Contains("cannot grow the index buffer"));
    EXPECT_EQ(dynamic.GetIndexCapacity(), size_t(kDynamicVBOInitialIndexBytes));
    EXPECT_FALSE(dynamic.IsLocked());
}

TEST_F(VertexBuffers, EmptyChunksAreNotDrawnAndQuadsDrawWholeQuadsOnly)
{
    DynamicVBO& dynamic = m_Device->GetDynamicVBO();
    const ChannelAssigns channels = DirectChannels(kVertexChannelMaskVertex);
    void* vertices = nullptr;
    void* indices = nullptr;

    // An indexed mode with four vertices but no indices. The chunk is handed out and released
    // normally, and it is DrawChunk that finds nothing to draw.
    dynamic.GetChunk(kVertexChannelMaskVertex, 4, 0, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices);
    dynamic.ReleaseChunk(4, 0);
    dynamic.DrawChunk(channels, 2);
    EXPECT_EQ(m_GL.Count("DrawElements"), 0) << "an indexed chunk without indices";

    dynamic.GetChunk(kVertexChannelMaskVertex, 6, 0, DynamicVBO::kDrawQuads, &vertices, &indices);
    dynamic.ReleaseChunk(6, 0);
    dynamic.DrawChunk(channels, 1);
    // Six vertices hold one whole quad of four, drawn as two triangles through 6 indices. The two
    // vertices left over are not drawn.
    EXPECT_TRUE(m_GL.Has("DrawElements", {GL_TRIANGLES, 6, GL_UNSIGNED_SHORT})) << m_GL.Describe();
    // The indexed chunk without indices is missing from this total, so the statistics count the
    // quad draw alone. The vertices are counted as released, all 6, including the two that no quad
    // uses.
    EXPECT_EQ(m_Device->GetStats().drawStats.drawCalls, 1);
    EXPECT_EQ(m_Device->GetStats().drawStats.vertices, 6);
}

TEST_F(VertexBuffers, ClientArraysAreEnabledOnceAndMissingSourcesStayOff)
{
    DynamicVBO& dynamic = m_Device->GetDynamicVBO();
    ChannelAssigns channels = DirectChannels(kVertexChannelMaskVertex | kVertexChannelMaskColor);
    // Wires uv to the second texture coordinate although the chunks below carry no uv. The draw
    // has to go by what the chunk holds and not by what the pass asks for.
    channels.Bind(kVertexChannelUV, kShaderTargetTexCoord0 + 1);
    void* vertices = nullptr;
    void* indices = nullptr;
    for (int draw = 0; draw < 2; ++draw)
    {
        dynamic.GetChunk(kVertexChannelMaskVertex | kVertexChannelMaskColor, 3, 0,
                         DynamicVBO::kDrawTriangleStrip, &vertices, &indices);
        dynamic.ReleaseChunk(3, 0);
        dynamic.DrawChunk(channels, 1);
    }
    // Two identical draws give one enable for each array, because the enabled state is remembered
    // between draws. The pointers are set again for each draw, as the counts of 2 below show.
    EXPECT_EQ(m_GL.CountWith("EnableClientState", {GL_VERTEX_ARRAY}), 1);
    EXPECT_EQ(m_GL.CountWith("EnableClientState", {GL_COLOR_ARRAY}), 1);
    EXPECT_EQ(m_GL.CountWith("EnableClientState", {GL_TEXTURE_COORD_ARRAY}), 0) << "the chunk has no uv";
    EXPECT_EQ(m_GL.Count("VertexPointer"), 2);
    ASSERT_EQ(m_GL.Count("ColorPointer"), 2);
    const GLCall colors = m_GL.Find("ColorPointer")[0];
    EXPECT_EQ(colors.args[0], 4);
    EXPECT_EQ(colors.args[1], GL_UNSIGNED_BYTE);
    // A vertex here is 12 bytes of position and 4 of colour, so the stride is 16 and the colour
    // starts at byte 12.
    EXPECT_EQ(colors.args[2], 16);
    // The call examined is the first draw's, while the vertices pointer is from the second chunk.
    // They agree because both chunks start at the same address in a block that did not have to
    // grow.
    EXPECT_EQ(colors.args[3], double(reinterpret_cast<uintptr_t>(vertices) + 12));
}

TEST_F(VertexBuffers, GeneratedCoordinatesReadPositionsAsTexCoords)
{
    m_Device->BindTexture(0, 1, 2);
    // With object-space generation on, the texture coordinates come from the vertex positions,
    // although neither the chunk nor the pass below has any uv.
    m_Device->SetTextureTransform(0, 2, kTexGenObject, true, Matrix4x4f::identity);
    DynamicVBO& dynamic = m_Device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    dynamic.GetChunk(kVertexChannelMaskVertex, 3, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices);
    dynamic.ReleaseChunk(3, 0);
    m_GL.Clear();
    dynamic.DrawChunk(DirectChannels(kVertexChannelMaskVertex), 1);
    // Three floats at a stride of 12 from the chunk's very start: the texture coordinate array
    // points at the positions themselves, and no second copy is made.
    EXPECT_TRUE(
        m_GL.Has("TexCoordPointer", {3, GL_FLOAT, 12, double(reinterpret_cast<uintptr_t>(vertices))}));
    EXPECT_TRUE(m_GL.Has("EnableClientState", {GL_TEXTURE_COORD_ARRAY}));
}

TEST_F(VertexBuffers, ImmediateListsFlushAtPrimitiveBoundaries)
{
    m_Device->ImmediateBegin(kPrimitiveTriangles);
    // One vertex more than 252, which is 84 whole triangles. The full part is drawn while the list
    // is still open, and vertex 253 starts the next part, so no triangle is split.
    for (int i = 0; i < 253; ++i)
        m_Device->ImmediateVertex(float(i), 0, 0);
    ASSERT_EQ(m_GL.Count("DrawArrays"), 1);
    EXPECT_TRUE(m_GL.Has("DrawArrays", {GL_TRIANGLES, 0, 252}));
    m_Device->ImmediateEnd();
    // The vertex left over is still passed on at the end. GL draws no triangle from a count of 1.
    EXPECT_TRUE(m_GL.Has("DrawArrays", {GL_TRIANGLES, 0, 1}));
    m_GL.Clear();

    m_Device->ImmediateBegin(kPrimitiveQuads);
    // Vertices 0 to 3 form the one quad, and the last two are dropped. Quads go through
    // DrawElements, as six indices for two triangles, where the triangle list above used
    // DrawArrays.
    for (int i = 0; i < 6; ++i)
        m_Device->ImmediateVertex(float(i), 0, 0);
    m_Device->ImmediateEnd();
    EXPECT_TRUE(m_GL.Has("DrawElements", {GL_TRIANGLES, 6, GL_UNSIGNED_SHORT}))
        << "one whole quad of six vertices";
    EXPECT_EQ(m_GL.CountWith("DisableClientState", {GL_VERTEX_ARRAY}), 1);
}

// A strip cannot simply be cut: the triangles across the cut need the two vertices before it. The
// flush therefore repeats the last two vertices at the start of the next part.
TEST_F(VertexBuffers, ALongImmediateStripLosesNoTriangleAtTheFlush)
{
    m_Device->GetStats().ResetFrame();
    m_Device->ImmediateBegin(kPrimitiveTriangleStrip);
    for (int i = 0; i < 300; ++i)
        m_Device->ImmediateVertex(float(i), float(i % 2), 0);
    m_Device->ImmediateEnd();
    EXPECT_TRUE(m_GL.Has("DrawArrays", {GL_TRIANGLE_STRIP, 0, 252}));
    // 300 - 252 leaves 48 vertices, and the two repeated ones make 50. The second part starts at
    // vertex 250, an even one, so its triangles keep their winding.
    EXPECT_TRUE(m_GL.Has("DrawArrays", {GL_TRIANGLE_STRIP, 0, 50})) << "the last two vertices carried over";
    // The parts give 252 - 2 = 250 and 50 - 2 = 48 triangles, together the 298 that an uncut strip
    // of 300 vertices has.
    EXPECT_EQ(m_Device->GetStats().drawStats.drawnTriangles, 298);
    EXPECT_EQ(m_Device->GetStats().drawStats.drawCalls, 2);
}

// Every draw path of the device passes the frame's draw budget: past it the
// frame's further draws reach no GL, with one error for the first frame that
// skips and a count now and then for later ones; draws outside a frame are
// not metered.
TEST_F(VertexBuffers, TheFrameDrawBudgetSkipsEveryPathsDrawsPastIt)
{
    MeshData mesh;
    VBO* vbo = m_Device->CreateVBO();
    vbo->UpdateVertexData(mesh.Streams());
    vbo->UpdateIndexData(mesh.Streams());
    const ChannelAssigns channels = DirectChannels(kVertexChannelMaskVertex);
    DynamicVBO& dynamic = m_Device->GetDynamicVBO();
    // One triangle each, through the mesh buffer, the dynamic chunk and
    // immediate geometry.
    auto drawEveryPath = [&]() {
        vbo->DrawSubset(channels, 0, 3, false, 1, 0, 3, 0);
        void* vertices = nullptr;
        void* indices = nullptr;
        dynamic.GetChunk(kVertexChannelMaskVertex, 3, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices);
        dynamic.ReleaseChunk(3, 0);
        dynamic.DrawChunk(channels, 0);
        m_Device->ImmediateBegin(kPrimitiveTriangles);
        for (int i = 0; i < 3; ++i)
            m_Device->ImmediateVertex(float(i), 0, 0);
        m_Device->ImmediateEnd();
        // The mesh draw reaches the GL as DrawElements and the other two as DrawArrays, so the sum
        // is the number of paths let through, 0 to 3. Clearing the record makes each call count
        // from zero.
        const int drawn = m_GL.Count("DrawElements") + m_GL.Count("DrawArrays");
        m_GL.Clear();
        return drawn;
    };
    // A reference to the device's own budget, so assigning a fresh one to it in the loop resets
    // what the device meters by.
    GraphicsDrawBudget& budget = m_Device->GetDrawBudget();

    struct Case
    {
        const char* name;
        int drawCalls;
        int64_t triangles;
        // How many of the three paths reach the GL in each frame. The last case meets both limits
        // exactly and still draws all, so a limit is the last value allowed.
        int drawnPerFrame;
    };
    const Case cases[] = {
        {"draw calls", 2, 1000, 2},
        {"triangles", 1000, 1, 1},
        {"room for all", 3, 3, 3},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        budget = GraphicsDrawBudget();
        budget.SetLimits(test.drawCalls, test.triangles);
        LogCapture log;
        // Nine draws exceed the small limits but come before BeginFrameStats, and the fresh budget
        // has no frame open yet.
        for (int round = 0; round < 3; ++round)
            EXPECT_EQ(drawEveryPath(), 3) << "outside a frame nothing is metered";
        std::vector<int> linesAfterFrame;
        for (int frame = 1; frame <= 5; ++frame)
        {
            m_Device->BeginFrameStats(true);
            EXPECT_EQ(drawEveryPath(), test.drawnPerFrame);
            EXPECT_EQ(budget.IsFrameSpent(), test.drawnPerFrame < 3);
            // Log lines accumulate over the frames of a case, so the vector shows in which frames
            // a line was added.
            linesAfterFrame.push_back(int(log.Size()));
        }
        if (test.drawnPerFrame == 3)
        {
            EXPECT_EQ(log.Size(), 0u);
            continue;
        }
        // The first skipping frame errs; frames 2 and 4 give a count.
        EXPECT_EQ(linesAfterFrame, (std::vector<int>{1, 2, 2, 3, 3}));
        EXPECT_EQ(log.Count("Draw budget of a frame exceeded"), 1);
        // Each of the five frames skips the same draws: one a frame when two calls fit, 5 in all,
        // and two a frame when one triangle fits, 10 in all.
        EXPECT_EQ(budget.GetSkippedDraws(), 5 * (3 - test.drawnPerFrame));
        EXPECT_EQ(budget.GetSkippingFrames(), 5);
    }
    m_Device->DeleteVBO(vbo);
}

// A chunk is built only when the frame has room for the most triangles it
// can draw: one the budget would refuse is not handed out (its filling
// would cost what the draw does), its refusal counted once, and a chunk
// that fits is drawn and charged once.
TEST_F(VertexBuffers, AChunkTheFrameWouldRefuseIsNotHandedOut)
{
    // count: the vertices of the plain kinds, the indices of the indexed ones.
    struct Case
    {
        const char* name;
        int renderMode;
        uint32_t count;
        bool handedOut;
    };
    // Pairs on either side of the limit of 100 triangles. A strip of n vertices or indices has n -
    // 2, so 102 fits and 103 does not; 200 quad vertices are 50 quads or 100 triangles; 300 list
    // indices are 100 triangles.
    const Case cases[] = {
        {"strip of 100", DynamicVBO::kDrawTriangleStrip, 102, true},
        {"strip of 101", DynamicVBO::kDrawTriangleStrip, 103, false},
        {"50 quads", DynamicVBO::kDrawQuads, 200, true},
        {"51 quads", DynamicVBO::kDrawQuads, 204, false},
        {"100 indexed", DynamicVBO::kDrawIndexedTriangles, 300, true},
        {"101 indexed", DynamicVBO::kDrawIndexedTriangles, 303, false},
        {"indexed strip of 100", DynamicVBO::kDrawIndexedTriangleStrip, 102, true},
        {"indexed strip of 101", DynamicVBO::kDrawIndexedTriangleStrip, 103, false},
    };
    const ChannelAssigns channels = DirectChannels(kVertexChannelMaskVertex);
    DynamicVBO& dynamic = m_Device->GetDynamicVBO();
    GraphicsDrawBudget& budget = m_Device->GetDrawBudget();
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        budget = GraphicsDrawBudget();
        budget.SetLimits(10, 100);
        LogCapture log;
        m_Device->BeginFrameStats(true);
        const bool indexed = test.renderMode == DynamicVBO::kDrawIndexedTriangles ||
                             test.renderMode == DynamicVBO::kDrawIndexedTriangleStrip;
        // The indexed kinds get a fixed 8 vertices, so it is their index count alone that decides
        // whether the chunk fits.
        const uint32_t vertexCount = indexed ? 8 : test.count;
        const uint32_t indexCount = indexed ? test.count : 0;
        void* vertices = nullptr;
        void* indices = nullptr;
        EXPECT_EQ(test.handedOut, dynamic.GetChunk(kVertexChannelMaskVertex, vertexCount, indexCount,
                                                   test.renderMode, &vertices, &indices));
        EXPECT_EQ(test.handedOut ? 0 : 1, budget.GetSkippedDraws());
        EXPECT_EQ(test.handedOut ? 0 : 1, log.Count("Draw budget of a frame exceeded"));
        // Handing a chunk out takes nothing from the budget: it checks for room, and the charge
        // comes with DrawChunk.
        EXPECT_EQ(0, budget.GetFrameDrawCalls()) << "not charged before its draw";
        // A refused chunk must be neither filled, released nor drawn, because no pointers were
        // given for it.
        if (!test.handedOut)
            continue;
        // Position is the one channel asked for, so a vertex is three floats. The memory is filled
        // because the draw reads it to measure the view the vertices cover; the zero indices below
        // all name vertex 0, which exists.
        std::memset(vertices, 0, size_t(vertexCount) * 3 * sizeof(float));
        if (indices != nullptr)
            std::memset(indices, 0, size_t(indexCount) * sizeof(uint16_t));
        dynamic.ReleaseChunk(vertexCount, indexCount);
        dynamic.DrawChunk(channels, 100);
        EXPECT_EQ(1, budget.GetFrameDrawCalls());
        EXPECT_EQ(0, budget.GetSkippedDraws());
    }
}

// Every path charges the frame the share of the view its vertices' box
// covers times the layers they lie in, read through the pass's vertex
// source; a mesh range is measured again once its vertices change; past
// the fill budget draws are refused like any other.
TEST_F(VertexBuffers, EveryPathChargesTheViewItsVerticesFill)
{
    // With both matrices identity, positions are already clip coordinates, so the square from -1
    // to 1 in x and y covers exactly one view.
    m_Device->SetProjectionMatrix(Matrix4x4f::identity);
    m_Device->SetViewMatrix(Matrix4x4f::identity);
    // A square filling the view; its UVs a speck in one corner.
    float positions[12] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    float uvs[8] = {0, 0, 0.1f, 0, 0.1f, 0.1f, 0, 0.1f};
    uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    VertexStreams streams = IndexedPositions(positions, 4, indices, 6);
    streams.channels[kVertexChannelUV] = uvs;
    VBO* vbo = m_Device->CreateVBO();
    vbo->UpdateVertexData(streams);
    vbo->UpdateIndexData(streams);
    const ChannelAssigns channels = DirectChannels(kVertexChannelMaskVertex | kVertexChannelMaskUV);
    ChannelAssigns uvAsPosition;
    uvAsPosition.Bind(kVertexChannelUV, kShaderTargetVertex);
    // Index 99 lies past the four vertices. The charge expected for it is still the whole view,
    // measured from the indices that do name a vertex.
    const uint16_t pastTheVertices[6] = {0, 1, 2, 0, 2, 99};
    auto drawSquare = [&] { vbo->DrawSubset(channels, 0, 6, false, 2, 0, 4, 0); };
    auto immediateSquares = [&](int layers) {
        m_Device->ImmediateBegin(kPrimitiveQuads);
        for (int layer = 0; layer < layers; ++layer)
            for (int corner = 0; corner < 4; ++corner)
                m_Device->ImmediateVertex(positions[corner * 3], positions[corner * 3 + 1], 0.001f * layer);
        m_Device->ImmediateEnd();
    };
    GraphicsDrawBudget& budget = m_Device->GetDrawBudget();
    struct Case
    {
        const char* name;
        // The functions capture by reference, so the draws see the positions, buffer and channels
        // as they are when called and not as they were when the table was built.
        std::function<void()> draw;
        double screens;
    };
    const Case cases[] = {
        {"a mesh's square", drawSquare, 1},
        {"the same range again", drawSquare, 1},
        {"its UVs wired as positions", [&] { vbo->DrawSubset(uvAsPosition, 0, 6, false, 2, 0, 4, 0); }, 0.0025},
        {"custom indices, one past the vertices",
         [&] { vbo->DrawCustomIndexed(channels, pastTheVertices, 6, false, 2, 0, 4, 4, 0); }, 1},
        {"a dynamic chunk of the square",
         [&] {
             DynamicVBO& dynamic = m_Device->GetDynamicVBO();
             void* vertices = nullptr;
             void* chunkIndices = nullptr;
             ASSERT_TRUE(dynamic.GetChunk(kVertexChannelMaskVertex, 4, 0, DynamicVBO::kDrawQuads, &vertices,
                                          &chunkIndices));
             // 48 bytes, four vertices of 12, match the chunk's layout because position is its one
             // channel.
             std::memcpy(vertices, positions, sizeof(positions));
             dynamic.ReleaseChunk(4, 0);
             dynamic.DrawChunk(DirectChannels(kVertexChannelMaskVertex), 2);
             // A released chunk may be drawn again without being refilled, and each draw is
             // charged, hence 2 views for one square.
             dynamic.DrawChunk(DirectChannels(kVertexChannelMaskVertex), 2);
         },
         2},
        {"immediate squares three deep", [&] { immediateSquares(3); }, 3},
    };
    m_Device->BeginFrameStats(true);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Charges add up over the frame, so each case is judged by the difference it makes and not
        // by the total.
        const double before = budget.GetFrameScreens();
        test.draw();
        EXPECT_NEAR(budget.GetFrameScreens() - before, test.screens, 0.01);
    }

    // New vertices, a speck: the kept range is measured again.
    for (float& coordinate : positions)
        coordinate *= 0.01f;
    // The streams point at the positions array, so the shrunken values reach the buffer through
    // this update. Without it the buffer would keep the old vertices and the range measured from
    // them.
    vbo->UpdateVertexData(streams);
    const double before = budget.GetFrameScreens();
    drawSquare();
    // The side is now 0.02 of a view 2 wide, so the share is 0.01 * 0.01 = 0.0001. A kept
    // measurement would charge 1 again.
    EXPECT_NEAR(budget.GetFrameScreens() - before, 0.0001, 0.0001);
    for (float& coordinate : positions)
        coordinate *= 100.0f;
    vbo->UpdateVertexData(streams);

    // Two squares fill 2 views and fit. The third would bring the frame to 3 and is refused, as is
    // the immediate square after it: two draws reach the GL and two are skipped.
    budget.SetFillLimit(2.5);
    LogCapture log;
    m_GL.Clear();
    m_Device->BeginFrameStats(true);
    for (int draw = 0; draw < 3; ++draw)
        drawSquare();
    immediateSquares(1);
    EXPECT_EQ(m_GL.Count("DrawElements"), 2);
    EXPECT_TRUE(budget.IsFrameSpent());
    EXPECT_EQ(log.Count("Draw budget of a frame exceeded"), 1);
    EXPECT_EQ(budget.GetSkippedDraws(), 2);
    m_Device->DeleteVBO(vbo);
}

// Fill is counted in pixels, in views of the screen: a draw filling the
// viewport of a large render texture fills as many views as the texture
// holds screens; one filling a small camera's rectangle, its share.
TEST_F(VertexBuffers, FillIsCountedInViewsOfTheScreen)
{
    m_Device->SetProjectionMatrix(Matrix4x4f::identity);
    m_Device->SetViewMatrix(Matrix4x4f::identity);
    float positions[12] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    auto drawSquare = [&] {
        m_Device->ImmediateBegin(kPrimitiveQuads);
        for (int corner = 0; corner < 4; ++corner)
            m_Device->ImmediateVertex(positions[corner * 3], positions[corner * 3 + 1], 0);
        m_Device->ImmediateEnd();
    };
    int outBytes = 0;
    RenderSurface* color = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 1024, 1024, true, false,
                                                              false, 0 /* ARGB32 */, outBytes);
    RenderSurface* depth =
        m_Device->CreateRenderDepthSurface(m_Device->CreateTextureID(), 1024, 1024, 1 /* 16 bits */, true, outBytes);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    struct Case
    {
        const char* name;
        // Width and height of the screen, the unit in which fill is counted; zeros mean that no
        // size is known.
        int screen[2];
        int viewport[4];
        bool toTexture;
        double screens;
    };
    const Case cases[] = {
        {"the screen unknown: viewports", {0, 0}, {0, 0, 4096, 4096}, false, 1},
        {"the screen's viewport", {320, 480}, {0, 0, 320, 480}, false, 1},
        {"a corner camera's quarter", {320, 480}, {160, 240, 160, 240}, false, 0.25},
        {"a 4096 x 4096 render texture", {320, 480}, {0, 0, 4096, 4096}, true, 4096.0 * 4096 / (320 * 480)},
        {"no viewport set: the render texture's pixels", {512, 512}, {0, 0, 0, 0}, true, 4},
    };
    GraphicsDrawBudget& budget = m_Device->GetDrawBudget();
    // High enough that no case is refused, since the charges build up in one frame and a refused
    // draw would spoil the differences measured.
    budget.SetFillLimit(1e9);
    m_Device->BeginFrameStats(true);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        m_Device->SetScreenSize(test.screen[0], test.screen[1]);
        m_Device->SetRenderTargets(test.toTexture ? color : nullptr, test.toTexture ? depth : nullptr, 0);
        m_Device->SetViewport(test.viewport[0], test.viewport[1], test.viewport[2], test.viewport[3]);
        const double before = budget.GetFrameScreens();
        drawSquare();
        // The tolerance is one percent of the expected value, because the cases run from a quarter
        // of a view to over a hundred.
        EXPECT_NEAR(budget.GetFrameScreens() - before, test.screens, 0.01 * test.screens);
    }

    // Within the budget in viewports, past it in pixels: refused with one error.
    budget.SetFillLimit(GraphicsDrawBudget::kDefaultScreens);
    m_Device->SetScreenSize(320, 480);
    m_Device->SetRenderTargets(color, depth, 0);
    m_Device->SetViewport(0, 0, 4096, 4096);
    LogCapture log;
    m_Device->BeginFrameStats(true);
    drawSquare();
    EXPECT_TRUE(budget.IsFrameSpent());
    EXPECT_EQ(log.Count("Draw budget of a frame exceeded"), 1);
    // The targets are unset before the surfaces are destroyed, so the device does not go on
    // rendering to surfaces that are gone.
    m_Device->SetRenderTargets(nullptr, nullptr, 0);
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
}

// A draw that finds nothing to draw still costs its caller the way to the
// device: every path charges it as one draw call, asks nothing of the GL,
// and past the budget is refused like any other.
TEST_F(VertexBuffers, EveryEmptyDrawIsChargedAsADrawCall)
{
    MeshData mesh;
    VBO* filled = m_Device->CreateVBO();
    filled->UpdateVertexData(mesh.Streams());
    filled->UpdateIndexData(mesh.Streams());
    VBO* unfilled = m_Device->CreateVBO();
    const ChannelAssigns channels = DirectChannels(kVertexChannelMaskVertex);
    DynamicVBO& dynamic = m_Device->GetDynamicVBO();
    MeshWithoutGeometry noBuffer(nullptr);
    // Has a filled buffer but reports no submeshes, so it is the submesh count that stops this
    // draw, where the mesh above is stopped by its missing buffer.
    MeshWithoutGeometry noSubmesh(filled);
    struct Case
    {
        const char* name;
        std::function<void()> draw;
        // Log lines expected about a range outside the index data. The other empty draws are
        // ordinary and stay silent.
        int errors;
    };
    const Case cases[] = {
        {"no indices in the range", [&] { filled->DrawSubset(channels, 0, 0, false, 0, 0, 3, 0); }, 0},
        {"a range past the indices", [&] { filled->DrawSubset(channels, 2, 3, false, 1, 0, 3, 0); }, 1},
        {"a buffer never filled", [&] { unfilled->DrawSubset(channels, 0, 3, false, 1, 0, 3, 0); }, 0},
        {"no custom indices", [&] { filled->DrawCustomIndexed(channels, nullptr, 3, false, 1, 0, 3, 3, 0); }, 0},
        {"a chunk of no vertices",
         [&] {
             void* vertices = nullptr;
             void* indices = nullptr;
             // The result is ignored on purpose: this is the fifth case, so the three calls
             // allowed are already spent. Getting, releasing and drawing the chunk must still
             // count as one skipped draw together.
             dynamic.GetChunk(kVertexChannelMaskVertex, 3, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices);
             dynamic.ReleaseChunk(0, 0);
             dynamic.DrawChunk(channels, 0);
         },
         0},
        {"immediate geometry of no vertices",
         [&] {
             m_Device->ImmediateBegin(kPrimitiveTriangles);
             m_Device->ImmediateEnd();
         },
         0},
        {"a mesh without a buffer", [&] { DrawMeshSubset(channels, noBuffer, 0); }, 0},
        {"a mesh without submeshes", [&] { DrawMeshSubset(channels, noSubmesh, 0); }, 0},
        {"no mesh at all", [] { DrawNoMesh(); }, 0},
    };
    GraphicsDrawBudget& budget = m_Device->GetDrawBudget();
    budget.SetLimits(3, 1000);
    for (int frame = 0; frame < 2; ++frame)
    {
        m_Device->BeginFrameStats(true);
        int charged = 0;
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.name);
            LogCapture log;
            test.draw();
            EXPECT_EQ(log.Count("Mesh subset out of range"), test.errors);
            ++charged;
            // The first three cases are charged and the count then stays at 3. The frame is spent
            // from the fourth case on, when a draw is first refused, and not when the limit is
            // reached.
            EXPECT_EQ(budget.GetFrameDrawCalls(), std::min(charged, 3));
            EXPECT_EQ(budget.IsFrameSpent(), charged > 3);
        }
        // The record is not cleared between frames, so this covers all draws made since the test
        // began.
        EXPECT_EQ(m_GL.Count("DrawElements") + m_GL.Count("DrawArrays"), 0);
        EXPECT_EQ(budget.GetFrameTriangles(), 0);
    }
    // Nine cases less the three that fit leave six refused in each of two frames, 12 in all. The
    // skipped count runs on across frames, unlike the draw calls.
    EXPECT_EQ(budget.GetSkippedDraws(), 2 * (int64_t(sizeof(cases) / sizeof(cases[0])) - 3));
    m_Device->DeleteVBO(filled);
    m_Device->DeleteVBO(unfilled);
}

// Many buffers of one mesh shape under a budget with room for three: the
// rest are refused with one error between them, draw nothing, and every
// buffer gives its charge back when deleted.
TEST_F(VertexBuffers, BuffersPastTheMemoryBudgetGetOneErrorAndDrawNothing)
{
    GraphicsMemoryBudget& budget = m_Device->GetMemoryBudget();
    // What the device holds before any mesh buffer exists. All limits below are set relative to
    // it, and usage has to return to it after the deletes.
    const int64_t before = budget.GetUsed();
    const int vertexBytes = 36 * 3; // the CPU copy, without tangents
    for (int kind : {int(kVBOKindBufferObject), int(kVBOKindClientArrays)})
    {
        // A buffer object is charged twice, for its CPU copy and for the GL's, while client arrays
        // have the CPU copy alone.
        const int copies = kind == kVBOKindClientArrays ? 1 : 2;
        // Exactly three buffers: 3 * 2 * 108 = 648 bytes for buffer objects and 324 for client
        // arrays. Nothing is left for indices, so the three can draw only because 16-bit indices
        // are not charged.
        budget.SetLimit(before + 3 * copies * vertexBytes);
        MeshData mesh;
        std::vector<VBO*> buffers;
        m_GL.Clear();
        LogCapture log;
        for (int i = 0; i < 200; ++i)
        {
            VBO* vbo = m_Device->CreateVBO();
            vbo->SetKind(kind);
            vbo->UpdateVertexData(mesh.Streams());
            vbo->UpdateIndexData(mesh.Streams());
            vbo->DrawSubset(DirectChannels(kVertexChannelMaskVertex), 0, 3, false, 1, 0, 3, 0);
            buffers.push_back(vbo);
        }
        // The refused buffer is described as vertex count by stride, and the 197 refusals of a
        // round share this one line.
        EXPECT_EQ(1, log.Count("Graphics memory budget exceeded: a vertex buffer of 3x36")) << kind;
        EXPECT_EQ(3, m_GL.Count("DrawElements")) << kind;
        EXPECT_TRUE(buffers.back()->NeedsVertexData()) << "its owner sends the data again, and is refused again";
        VertexStreams mapped;
        // Mapping a refused buffer is allowed and gives null channels, so whoever writes through a
        // mapping has to check the pointer. The unmap is still called to close the mapping.
        buffers.back()->MapVertexStreams(mapped);
        EXPECT_EQ(nullptr, mapped.channels[kVertexChannelVertex]) << "skinning finds nothing to write into";
        buffers.back()->UnmapVertexStreams();
        for (VBO* vbo : buffers)
            m_Device->DeleteVBO(vbo);
        EXPECT_EQ(before, budget.GetUsed()) << kind;
    }

    // Narrowed 32-bit indices are a copy of their own.
    MeshData mesh;
    uint32_t wide[3] = {0, 1, 2};
    VertexStreams streams = mesh.Streams();
    streams.indexData = wide;
    streams.indexElementSize = 4;
    // The vertex data takes both its copies, 216 bytes, and 5 are left. Three indices narrowed to
    // 16 bits need 6, so the index update fails by a single byte.
    budget.SetLimit(before + 2 * vertexBytes + 5);
    VBO* narrowed = m_Device->CreateVBO();
    narrowed->UpdateVertexData(streams);
    {
        LogCapture log;
        narrowed->UpdateIndexData(streams);
        EXPECT_EQ(1, log.Count("Graphics memory budget exceeded: an index buffer"));
    }
    m_GL.Clear();
    // The vertices are in place but the narrowed indices were refused, so there is nothing valid
    // to index with and the draw is dropped.
    narrowed->DrawSubset(DirectChannels(kVertexChannelMaskVertex), 0, 3, false, 1, 0, 3, 0);
    EXPECT_EQ(0, m_GL.Count("DrawElements"));
    m_Device->DeleteVBO(narrowed);
    EXPECT_EQ(before, budget.GetUsed());

    // The streaming buffer grows only within the budget.
    DynamicGLESVBO& dynamic = Dynamic();
    // Leaves room for 1000 bytes more, while 100000 positions of 12 bytes need 1200000, so the
    // budget refuses the growth before memory is the question.
    budget.SetLimit(budget.GetUsed() + 1000);
    void* vertices = nullptr;
    void* indices = nullptr;
    LogCapture log;
    EXPECT_FALSE(dynamic.GetChunk(kVertexChannelMaskVertex, 100000, 0, DynamicVBO::kDrawTriangleStrip, &vertices,
                                  &indices));
    EXPECT_EQ(1, log.Count("Graphics memory budget exceeded: a vertex buffer"));
    EXPECT_EQ(dynamic.GetVertexCapacity(), size_t(kDynamicVBOInitialVertexBytes));
    EXPECT_FALSE(dynamic.IsLocked());
    // With the limit raised the very same request succeeds, which shows that the refusal left the
    // streaming buffer unlocked and usable.
    budget.SetLimit(GraphicsMemoryBudget::kDefaultBytes);
    ASSERT_TRUE(dynamic.GetChunk(kVertexChannelMaskVertex, 100000, 0, DynamicVBO::kDrawTriangleStrip, &vertices,
                                 &indices));
    dynamic.ReleaseChunk(0, 0);
    // The starting usage already includes the streaming buffer's initial block, so the growth adds
    // the new capacity less those initial bytes and not the whole capacity on top.
    EXPECT_EQ(before + int64_t(dynamic.GetVertexCapacity()) - kDynamicVBOInitialVertexBytes, budget.GetUsed());
}
