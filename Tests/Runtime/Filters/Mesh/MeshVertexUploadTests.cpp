// The mesh's lazy device buffer on a recording buffer: which channels are
// served or stood in for, and when vertex and index data are sent.

#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"

#include "Runtime/GfxDevice/VBO.h"

#include <gtest/gtest.h>

namespace
{
// Records the uploads: the channels of each vertex upload and the index counts.
class UploadRecordingVBO : public VBO
{
public:
    // Records which channels came with the upload and marks the buffer as filled, so
    // NeedsVertexData answers false until a test resets the flag.
    void UpdateVertexData(const VertexStreams& streams) override
    {
        vertexUploads.push_back(GetPresentChannelMask(streams));
        last = streams;
        holdsData = true;
    }
    void UpdateIndexData(const VertexStreams& streams) override { indexUploads.push_back(streams.indexCount); }
    void DrawSubset(const ChannelAssigns&, int, int, bool, int, int, int, uint32_t) override {}
    void DrawCustomIndexed(const ChannelAssigns&, const uint16_t*, int, bool, int, int, int, int, uint32_t) override
    {
    }
    // The mapping and drawing calls do nothing or report failure, which leaves the two Update
    // methods as the only way data reaches this buffer.
    bool MapVertexStreams(VertexStreams&) override { return false; }
    void UnmapVertexStreams() override {}
    bool IsVertexBufferLost() const override { return false; }
    bool NeedsVertexData() const override { return !holdsData; }
    int MapVertexStreamsForRead(VertexStreams&) override { return 0; }
    bool GetVertexStreams(VertexStreams&) override { return false; }
    void FinishVertexAccess() override {}
    int GetVertexBufferSize() const override { return 0; }

    std::vector<uint32_t> vertexUploads;
    std::vector<uint32_t> indexUploads;
    // A copy of the last streams, in which the channels are pointers into the sender's data; the
    // tests read and compare them straight after GetVBO.
    VertexStreams last;
    bool holdsData = false;
};

class MeshVertexUploadTest : public MeshTest
{
protected:
    // Hands the buffer to the mesh and returns a plain pointer for inspection; the tests do not
    // delete it themselves.
    Mesh* MakeTriangle(UploadRecordingVBO*& outVBO)
    {
        Mesh* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
        outVBO = new UploadRecordingVBO;
        mesh->SetSharedVBO(outVBO);
        return mesh;
    }
};
} // namespace

TEST_F(MeshVertexUploadTest, AColourlessMeshServesOpaqueWhiteAndKeepsIt)
{
    UploadRecordingVBO* vbo;
    Mesh* mesh = MakeTriangle(vbo);
    // Starts with bits set so that the zero checked below proves GetVBO wrote the value.
    UInt32 missing = 0xff;
    ASSERT_EQ(vbo, mesh->GetVBO(kMeshChannelVertex | kMeshChannelColor, missing));
    EXPECT_EQ(0u, missing);
    const ColorRGBA32* colors = static_cast<const ColorRGBA32*>(vbo->last.channels[kVertexChannelColor]);
    ASSERT_NE(nullptr, colors);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), colors[2]);
    EXPECT_EQ(7u, vbo->last.channelFormats[kVertexChannelColor]);
    // The white colours stay on the mesh as a real channel, so the mesh now reports colours
    // although none were set.
    EXPECT_NE(0u, mesh->GetAvailableChannels() & kMeshChannelColor);
}

TEST_F(MeshVertexUploadTest, TheSecondUVSetFallsBackToTheFirstAndNeitherIsReportedMissing)
{
    UploadRecordingVBO* vbo;
    Mesh* mesh = MakeTriangle(vbo);
    UInt32 missing = 0;
    mesh->GetVBO(kMeshChannelVertex | kMeshChannelUV | kMeshChannelUV1, missing);
    // With no UVs at all there is nothing to fall back to, so both sets are reported missing.
    EXPECT_EQ(UInt32(kMeshChannelUV | kMeshChannelUV1), missing);

    const Vector2f uv[3] = {{0, 0}, {1, 0}, {0, 1}};
    mesh->SetUVs(uv, 3);
    mesh->GetVBO(kMeshChannelUV1, missing);
    EXPECT_EQ(0u, missing);
    // Equal pointers show that the second set is served from the first set's data, not from a
    // copy.
    EXPECT_EQ(vbo->last.channels[kVertexChannelUV], vbo->last.channels[kVertexChannelUV2]);
}

TEST_F(MeshVertexUploadTest, NewChannelsUploadOnceAndIndexEditsSendIndicesOnly)
{
    UploadRecordingVBO* vbo;
    Mesh* mesh = MakeTriangle(vbo);
    const Vector3f normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh->SetNormals(normals, 3);
    UInt32 missing = 0;
    // The first request uploads positions and indices. Asking for normals then uploads again with
    // both channels, since positions must stay available. The two requests after that are already
    // covered and send nothing, which leaves two vertex uploads and one index upload.
    mesh->GetVBO(kMeshChannelVertex, missing);
    mesh->GetVBO(kMeshChannelNormal, missing);
    mesh->GetVBO(kMeshChannelNormal, missing);
    mesh->GetVBO(kMeshChannelVertex, missing);
    EXPECT_EQ((std::vector<uint32_t>{kVertexChannelMaskVertex, kVertexChannelMaskVertex | kVertexChannelMaskNormal}),
              vbo->vertexUploads);
    EXPECT_EQ(1u, vbo->indexUploads.size());

    const UInt32 reversed[3] = {2, 1, 0};
    // Changing triangles leaves the vertices as they were, so the next request raises only the
    // index count, from 1 to 2.
    mesh->SetTriangles(reversed, 3, 0, false);
    mesh->GetVBO(kMeshChannelVertex, missing);
    EXPECT_EQ(2u, vbo->vertexUploads.size());
    EXPECT_EQ(2u, vbo->indexUploads.size());
}

// Vertices alone are not enough: GetVBO returns null, and a direct upload returns false before
// anything reaches the buffer.
TEST_F(MeshVertexUploadTest, AMeshWithoutIndicesHasNoBuffer)
{
    Mesh* mesh = MakeMesh();
    const Vector3f vertices[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->SetVertices(vertices, 3);
    mesh->SetSharedVBO(new UploadRecordingVBO);
    UInt32 missing = 0;
    EXPECT_EQ(nullptr, mesh->GetVBO(kMeshChannelVertex, missing));
    UploadRecordingVBO other;
    EXPECT_FALSE(mesh->UploadToVBO(kMeshChannelVertex, missing, other));
    EXPECT_TRUE(other.vertexUploads.empty());
}

// The device dropped the buffer while the mesh was unchanged: both vertex
// and index data are sent again rather than drawing nothing.
TEST_F(MeshVertexUploadTest, ALostBufferIsRefilledWithoutAnEdit)
{
    UploadRecordingVBO* vbo;
    Mesh* mesh = MakeTriangle(vbo);
    UInt32 missing = 0;
    mesh->GetVBO(kMeshChannelVertex, missing);
    // Stands in for the device losing the contents: NeedsVertexData is true again although no
    // channel or index has changed.
    vbo->holdsData = false;
    EXPECT_EQ(vbo, mesh->GetVBO(kMeshChannelVertex, missing));
    EXPECT_EQ(2u, vbo->vertexUploads.size());
    EXPECT_EQ(2u, vbo->indexUploads.size());
}
