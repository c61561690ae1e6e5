// The GUI layer, GUITexture and GUIText on a GL recorder: what each frame
// draws (the chunks' vertices, colours, texture coordinates and indexes as
// the draw reads them, with the matrices loaded at the time), the registry's
// pending changes, culling masks and depth order, the slice grid, texture
// scales, the text's fallbacks and placement, and hostile values.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Camera/RenderLayers/GUILayerTestSupport.h"
#include "Tests/Runtime/GfxDevice/GLRecorder.h"

namespace
{

// One draw as the GL read it.
struct DrawnChunk
{
    // Vertex i of the draw is entry i here, so the values in indices can be used directly as
    // subscripts. The vectors stop at the highest vertex the draw indexes.
    std::vector<Vector3f> positions;
    // Left empty when the draw had no colour array; tests read it with at(), so a missing array
    // throws instead of reading past the end. uvs is left empty in the same way.
    std::vector<ColorRGBA32> colors;
    std::vector<Vector2f> uvs;
    std::vector<UInt16> indices;
    Matrix4x4f projection;
    Matrix4x4f modelView;

    // Where vertex i lands in pixels of a viewport of the given size.
    Vector2f Pixel(size_t i, float width, float height) const
    {
        // Takes the vertex through the model-view matrix, then the projection, then divides by w
        // and stretches -1..1 over the viewport. With w 1, a clip x of 0 in a 480 pixel width
        // gives (0 + 1) * 0.5 * 480 = 240. y runs up from the bottom edge, as in GL.
        const Vector3f& p = positions[i];
        float clip[4];
        for (int row = 0; row < 4; ++row)
        {
            float eye[4];
            for (int k = 0; k < 4; ++k)
                eye[k] = modelView.Get(k, 0) * p.x + modelView.Get(k, 1) * p.y + modelView.Get(k, 2) * p.z +
                         modelView.Get(k, 3);
            clip[row] = projection.Get(row, 0) * eye[0] + projection.Get(row, 1) * eye[1] +
                        projection.Get(row, 2) * eye[2] + projection.Get(row, 3) * eye[3];
        }
        return Vector2f((clip[0] / clip[3] + 1.0f) * 0.5f * width,
                        (clip[1] / clip[3] + 1.0f) * 0.5f * height);
    }
};

// Reads every indexed draw through the recorder while its arrays are live.
class DrawCapture
{
public:
    // The recorder has a single onCall slot and the lambda keeps this, so captures must not
    // overlap: a second one would replace the first's hook and clear it when it ends.
    explicit DrawCapture(GLRecorder& gl) : m_GL(gl)
    {
        m_GL.onCall = [this](const GLCall& call) { Observe(call); };
    }
    // The recorder outlives the capture, so leaving the hook in place would let the next GL call
    // run on a destroyed object.
    ~DrawCapture() { m_GL.onCall = nullptr; }

    // One entry for each DrawElements seen, in call order. The tests rely on that order to check
    // which element was drawn over which.
    std::vector<DrawnChunk> chunks;

private:
    struct Array
    {
        // Null means the array is not in use, which is also the state before the first pointer
        // call and after the colour array is disabled.
        const uint8_t* pointer = nullptr;
        int stride = 0;
    };
    // The recorder hands arguments over as doubles. A double holds whole numbers exactly up to
    // 2^53, so an ordinary 48-bit user address survives the round trip.
    static const uint8_t* Address(double value) { return reinterpret_cast<const uint8_t*>(uintptr_t(value)); }

    // Mirrors the part of the GL state that a draw depends on: the matrix mode, the two matrices,
    // the active client texture unit and the array pointers. DrawElements then reads the vertices
    // through that mirror. Argument positions follow the GL signatures, for example size, type,
    // stride, pointer for the array calls.
    void Observe(const GLCall& call)
    {
        if (call.name == "MatrixMode")
            m_Mode = GLenum(call.args[0]);
        else if (call.name == "LoadMatrixf" || call.name == "LoadIdentity")
        {
            // The identity is the whole result for LoadIdentity; for LoadMatrixf the sixteen
            // recorded floats replace it.
            Matrix4x4f matrix;
            matrix.SetIdentity();
            if (call.name == "LoadMatrixf")
                std::memcpy(matrix.GetPtr(), call.floats.data(), sizeof(float) * 16);
            // Loads made in another mode, such as the texture matrix, are dropped here so that
            // they cannot overwrite either matrix Pixel uses.
            if (m_Mode == GL_PROJECTION)
                m_Projection = matrix;
            else if (m_Mode == GL_MODELVIEW)
                m_ModelView = matrix;
        }
        else if (call.name == "ClientActiveTexture")
            m_Unit = int(call.args[0]) - GL_TEXTURE0;
        else if (call.name == "VertexPointer")
            m_Vertices = {Address(call.args[3]), int(call.args[2])};
        else if (call.name == "ColorPointer")
            m_Colors = {Address(call.args[3]), int(call.args[2])};
        else if (call.name == "TexCoordPointer" && m_Unit == 0)
            m_UVs = {Address(call.args[3]), int(call.args[2])};
        else if (call.name == "DisableClientState" && GLenum(call.args[0]) == GL_COLOR_ARRAY)
            m_Colors = Array();
        else if (call.name == "DrawElements")
            Capture(int(call.args[1]), reinterpret_cast<const UInt16*>(Address(call.args[3])));
    }

    // Copies everything out during the call, because the pointers lead into the caller's memory,
    // which may be reused once the draw returns. Indexes are read as 16-bit without looking at the
    // type argument.
    void Capture(int indexCount, const UInt16* indices)
    {
        DrawnChunk chunk;
        chunk.indices.assign(indices, indices + indexCount);
        // DrawElements does not say how many vertices there are, so the count is the highest index
        // plus one: a quad's 0 2 1 1 2 3 gives 4, and a slice grid ending in 15 gives 16. Vertices
        // past the last one indexed go unnoticed.
        int vertexCount = 0;
        for (UInt16 index : chunk.indices)
            vertexCount = std::max(vertexCount, int(index) + 1);
        for (int i = 0; i < vertexCount; ++i)
        {
            Vector3f position;
            // The stride steps over the whole interleaved vertex while the copy takes just this
            // attribute's bytes; memcpy also avoids any demand on the address's alignment.
            std::memcpy(&position, m_Vertices.pointer + i * m_Vertices.stride, sizeof(position));
            chunk.positions.push_back(position);
            if (m_Colors.pointer != nullptr)
            {
                ColorRGBA32 color;
                std::memcpy(&color, m_Colors.pointer + i * m_Colors.stride, sizeof(color));
                chunk.colors.push_back(color);
            }
            if (m_UVs.pointer != nullptr)
            {
                Vector2f uv;
                std::memcpy(&uv, m_UVs.pointer + i * m_UVs.stride, sizeof(uv));
                chunk.uvs.push_back(uv);
            }
        }
        chunk.projection = m_Projection;
        chunk.modelView = m_ModelView;
        chunks.push_back(chunk);
    }

    GLRecorder& m_GL;
    // Starts as the mode GL itself starts in. A MatrixMode call made before the capture began is
    // not known here.
    GLenum m_Mode = GL_MODELVIEW;
    int m_Unit = 0;
    // Each capture starts from the identity, so a matrix loaded before it began does not show. The
    // code under test has to load its matrices inside the captured call for Pixel and the
    // modelView checks to mean anything.
    Matrix4x4f m_Projection = Matrix4x4f::identity;
    Matrix4x4f m_ModelView = Matrix4x4f::identity;
    Array m_Vertices, m_Colors, m_UVs;
};

// One recorder and device for the process: the built-in shaders are parsed
// once, against this device.
struct RecordedGL
{
    // The order matters: the recorder's limits are filled in before the device is created, and the
    // global device pointer is set before the texture stage services are installed.
    RecordedGL()
    {
        gl.integers[GL_MAX_TEXTURE_UNITS] = 2;
        gl.integers[GL_MAX_LIGHTS] = 8;
        ShaderKit::InitShaderKit();
        device.reset(GfxDevice::Create());
        // The global merely borrows the pointer; the unique_ptr beside the recorder stays the
        // owner.
        g_GfxDevice = device.get();
        ShaderKit::InstallTextureStageServices();
    }
    // Declared before the device so that it is constructed first and, by the language's rules,
    // would be destroyed last.
    GLRecorder gl;
    std::unique_ptr<GfxDevice> device;
};

RecordedGL& GetRecordedGL()
{
    // Created on first use and never deleted, so no destructor runs at process exit, when other
    // statics may already be gone. g_GfxDevice therefore stays valid for as long as tests run.
    static RecordedGL* s_GL = new RecordedGL();
    return *s_GL;
}

class GUILayerTest : public GUILayerFixture
{
protected:
    void SetUp() override
    {
        // The device has to exist before the base set-up runs, and the recorder is cleared after
        // it, so each test starts without the calls that set-up made.
        GetRecordedGL();
        GUILayerFixture::SetUp();
        GL().Clear();
    }
    void TearDown() override
    {
        // The byte order test switches this global on. Resetting it here covers the case where
        // that test stops at a failed ASSERT before its own reset; otherwise later tests would see
        // red and blue swapped.
        g_GraphicsCaps.needsBGRAVertexColors = false;
        GUILayerFixture::TearDown();
    }
    static GLRecorder& GL() { return GetRecordedGL().gl; }

    // The chunks one camera's GUI layer draws.
    std::vector<DrawnChunk> DrawLayer(Camera& camera)
    {
        // The hook lives for just this one render. The chunks are copied into the return value
        // before the capture is destroyed.
        DrawCapture capture(GL());
        GUILayer::RenderForCamera(camera);
        return capture.chunks;
    }
    // The same capture around any drawing code, for the DrawGUITexture functions that are called
    // without a camera or layer.
    std::vector<DrawnChunk> Capture(const std::function<void()>& draw)
    {
        DrawCapture capture(GL());
        draw();
        return capture.chunks;
    }
};

// The default size is the one a full-rectangle camera has in these tests; pass the camera's own
// pixel size when its rectangle is smaller.
Vector2f Pixel(const DrawnChunk& chunk, size_t i, float width = 480.0f, float height = 320.0f)
{
    return chunk.Pixel(i, width, height);
}

} // namespace

// ---- The layer and the registry ---------------------------------------------------------------

TEST_F(GUILayerTest, EnablingAndDisablingWithinAFrameLeavesTheElementOutAfterTheNextDraw)
{
    Camera& camera = MakeCamera("camera");
    Texture2D& texture = MakeTexture(8, 8);
    GUITexture& element = MakeGUITexture(&texture, Vector3f(0.5f, 0.5f, 0.0f), Vector2f(0.5f, 0.5f));
    // Making the element has queued one change, and nothing is registered until a draw takes the
    // queue in. The draw below both registers the element and shows it.
    EXPECT_EQ(1u, GUIElementRegistry::GetPendingCount());
    EXPECT_EQ(1u, DrawLayer(camera).size());

    element.SetEnabled(false);
    element.SetEnabled(true);
    element.SetEnabled(false);
    // Each toggle queues its own entry; they are not merged. The next draw works through remove,
    // add, remove in order, so the last one decides and the element ends up unregistered with the
    // queue empty.
    EXPECT_EQ(3u, GUIElementRegistry::GetPendingCount());
    EXPECT_TRUE(DrawLayer(camera).empty());
    EXPECT_TRUE(GUIElementRegistry::GetRegistered().empty());
    EXPECT_EQ(0u, GUIElementRegistry::GetPendingCount());

    // Enabling queues an add again, and deactivating the game object before the draw must cancel
    // it just as SetEnabled(false) does.
    element.SetEnabled(true);
    element.GetGameObject()->Deactivate(kNormalDeactivate);
    EXPECT_TRUE(DrawLayer(camera).empty());
}

TEST_F(GUILayerTest, TwoCamerasDrawAnElementTwiceEachWithItsOwnRectangle)
{
    Camera& left = MakeCamera("left", Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    Camera& bottom = MakeCamera("bottom", Rectf(0.0f, 0.0f, 1.0f, 0.25f));
    Texture2D& texture = MakeTexture(8, 8);
    MakeGUITexture(&texture, Vector3f(0.5f, 0.5f, 0.0f), Vector2f(1.0f, 1.0f));
    // Both cameras draw the same registered element one after the other, so the first draw must
    // neither use it up nor leave its own pixel size behind for the second.
    const std::vector<DrawnChunk> first = DrawLayer(left);
    const std::vector<DrawnChunk> second = DrawLayer(bottom);
    ASSERT_EQ(1u, first.size());
    ASSERT_EQ(1u, second.size());
    // The whole camera: its pixel size at the origin.
    EXPECT_EQ(Vector3f(240.0f, 320.0f, 0.0f), first[0].positions[15]);
    // Vertex 15 is the last of the 4 x 4 grid, the top right corner. A quarter of the 320 pixel
    // height is 80, while the width stays 480.
    EXPECT_EQ(Vector3f(480.0f, 80.0f, 0.0f), second[0].positions[15]);
    EXPECT_NEAR(240.0f, Pixel(first[0], 15, 240.0f, 320.0f).x, 1e-3f);
    EXPECT_NEAR(80.0f, Pixel(second[0], 15, 480.0f, 80.0f).y, 1e-3f);
}

TEST_F(GUILayerTest, CullingMasksDepthOrderAndMissingLayers)
{
    Camera& camera = MakeCamera("camera");
    Texture2D& texture = MakeTexture(8, 8);
    // Told apart by their colours' red byte.
    GUITexture& front = MakeGUITexture(&texture, Vector3f(0.5f, 0.5f, 1.0f), Vector2f(0.1f, 0.1f));
    // Red becomes 255 for z 1, 0 for z 0 and 128 for z 0.5 (0.5 * 255 = 127.5, rounded up). The
    // front element is made first, so drawing in creation order would fail the first case.
    front.SetColor(ColorRGBAf(1.0f, 0, 0, 1));
    GUITexture& back = MakeGUITexture(&texture, Vector3f(0.5f, 0.5f, 0.0f), Vector2f(0.1f, 0.1f));
    back.SetColor(ColorRGBAf(0.0f, 0, 0, 1));
    GUITexture& layered = MakeGUITexture(&texture, Vector3f(0.5f, 0.5f, 0.5f), Vector2f(0.1f, 0.1f), 5);
    layered.SetColor(ColorRGBAf(0.5f, 0, 0, 1));

    struct Case
    {
        const char* what;
        UInt32 mask;
        // The expected red bytes in drawing order, lowest z first, so one list checks both which
        // elements passed the mask and how they were sorted.
        std::vector<int> reds;
    };
    const Case cases[] = {
        {"every layer: z 0, 0.5, 1", ~0u, {0, 128, 255}},
        {"without layer 5", ~(1u << 5), {0, 255}},
        {"only layer 5", 1u << 5, {128}},
    };
    for (const Case& c : cases)
    {
        camera.SetCullingMask(c.mask);
        std::vector<int> reds;
        for (const DrawnChunk& chunk : DrawLayer(camera))
            reds.push_back(chunk.colors.at(0).r);
        EXPECT_EQ(c.reds, reds) << c.what;
    }

    // All layers are let through again, so the empty results that follow come from the GUI layer
    // being disabled or absent and not from the mask.
    camera.SetCullingMask(~0u);
    camera.GetGameObject()->QueryComponent<GUILayer>()->SetEnabled(false);
    EXPECT_TRUE(DrawLayer(camera).empty()) << "disabled layer";
    // The null ends the variable list of component names. This object has a camera but no
    // GUILayer, which must draw nothing rather than fail.
    GameObject* bare = CreateGameObject("bare", "Transform", "Camera", nullptr);
    m_GameObjects.push_back(bare);
    EXPECT_TRUE(DrawLayer(*bare->QueryComponent<Camera>()).empty()) << "no layer";
}

TEST_F(GUILayerTest, EqualDepthsKeepTheRegistrysOrderAndBrokenEntriesArePassedOver)
{
    Camera& camera = MakeCamera("camera");
    Texture2D& texture = MakeTexture(8, 8);
    // Pairs each element's instance ID with its red byte, because the registry's order is by ID
    // and the IDs need not rise in creation order.
    std::vector<std::pair<int, int>> idAndRed;
    for (int i = 0; i < 6; ++i)
    {
        GUITexture& element = MakeGUITexture(&texture, Vector3f(0.5f, 0.5f, 0.0f), Vector2f(0.1f, 0.1f));
        element.SetColor(ColorRGBAf(float(i * 10) / 255.0f, 0, 0, 1));
        idAndRed.push_back({element.GetInstanceID(), i * 10});
    }
    // Pairs compare by ID first, and IDs are unique, so the red byte never decides. The reds read
    // off afterwards are the order a draw with equal depths must keep.
    std::sort(idAndRed.begin(), idAndRed.end());
    std::vector<int> expected;
    for (const auto& entry : idAndRed)
        expected.push_back(entry.second);

    // Registered without a game object, and registered then destroyed behind
    // the registry's back (damaged data): neither is drawn nor dereferenced.
    GUITexture* loose =
        static_cast<GUITexture*>(Object::Produce(ClassID(GUITexture), 0, nullptr, CreateNormal));
    // The fixture keeps this one in its list, unlike the next object, which is destroyed inside
    // the test and must not be listed because its pointer is then dangling.
    m_Objects.push_back(loose);
    loose->SetTexture(&texture);
    loose->AddToManager();
    GUITexture* gone =
        static_cast<GUITexture*>(Object::Produce(ClassID(GUITexture), 0, nullptr, CreateNormal));
    gone->AddToManager();
    DestroySingleObject(gone);

    std::vector<int> reds;
    for (const DrawnChunk& chunk : DrawLayer(camera))
        reds.push_back(chunk.colors.at(0).r);
    // Comparing the whole list also proves the count: a chunk from either broken entry would make
    // it longer than six.
    EXPECT_EQ(expected, reds);
}

// A level stores its elements' depths in any order, and a damaged one may
// store a depth that is not a number: the order drawn is by depth whatever
// the order they come in, ties in the registry's order, and a depth that is
// not a number goes beneath the others without disordering them.
TEST_F(GUILayerTest, DepthsDrawInOrderWhateverOrderTheyComeIn)
{
    Camera& camera = MakeCamera("camera");
    Texture2D& texture = MakeTexture(8, 8);
    const int kElements = 5;
    std::vector<std::pair<int, GUITexture*>> byID;
    for (int i = 0; i < kElements; ++i)
    {
        GUITexture& element = MakeGUITexture(&texture, Vector3f(0.5f, 0.5f, 0.0f), Vector2f(0.1f, 0.1f));
        byID.push_back({element.GetInstanceID(), &element});
    }
    // In the registry's order, told apart by their colours' red byte.
    std::sort(byID.begin(), byID.end());
    // Coloured after sorting, so red i * 10 marks position i in the registry's order and the
    // expected lists below can be read as positions.
    for (int i = 0; i < kElements; ++i)
        byID[i].second->SetColor(ColorRGBAf(float(i * 10) / 255.0f, 0, 0, 1));

    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        std::vector<float> depths; // in the registry's order
        std::vector<int> reds;     // as drawn
    };
    // In the case with one NaN, the depths 2, NaN, 1, 0, 3 belong to reds 0, 10, 20, 30, 40. The
    // NaN goes first (10), then 0 (30), 1 (20), 2 (0) and 3 (40). In the last case the two NaNs
    // keep their order and come before even minus infinity.
    const Case cases[] = {
        {"rising", {0, 1, 2, 3, 4}, {0, 10, 20, 30, 40}},
        {"falling", {4, 3, 2, 1, 0}, {40, 30, 20, 10, 0}},
        {"falling in equal pairs", {1, 1, 0, 0, 2}, {20, 30, 0, 10, 40}},
        {"one not a number in the middle", {2, nan, 1, 0, 3}, {10, 30, 20, 0, 40}},
        {"infinities and two not numbers", {inf, -inf, 0, nan, nan}, {30, 40, 10, 20, 0}},
    };
    for (const Case& c : cases)
    {
        // The same elements are moved rather than made anew, so their IDs, and with them the tie
        // order, stay the same for every case.
        for (int i = 0; i < kElements; ++i)
            byID[i].second->GetGameObject()->QueryComponent<Transform>()->SetLocalPosition(
                Vector3f(0.5f, 0.5f, c.depths[i]));
        std::vector<int> reds;
        for (const DrawnChunk& chunk : DrawLayer(camera))
            reds.push_back(chunk.colors.at(0).r);
        EXPECT_EQ(c.reds, reds) << c.what;
    }
}

// ---- GUITexture and DrawGUITexture ---------------------------------------------------------

namespace
{

struct SliceCase
{
    const char* what;
    // Borders in texels, passed to the draw by the direct cases. ExpectGrid does not read them, so
    // the element cases leave them at 0 even when the element has borders.
    int left, right, top, bottom;
    std::vector<float> xs, ys, us, vs; // columns and rows as the grid numbers them
};

// A failed ASSERT returns from this helper alone, which is enough to keep the loops from indexing
// past the vertices; the calling test carries on.
void ExpectGrid(const DrawnChunk& chunk, const SliceCase& c)
{
    const size_t columns = c.xs.size();
    ASSERT_EQ(columns * c.ys.size(), chunk.positions.size()) << c.what;
    for (size_t row = 0; row < c.ys.size(); ++row)
    {
        for (size_t column = 0; column < columns; ++column)
        {
            // Vertices run along a row first: with 4 columns, row 1 column 2 is vertex 6.
            // Positions are whole pixels and are compared for equality, while texture coordinates
            // get a small tolerance.
            const size_t i = row * columns + column;
            EXPECT_EQ(Vector3f(c.xs[column], c.ys[row], 0.0f), chunk.positions[i])
                << c.what << " vertex " << i;
            EXPECT_NEAR(c.us[column], chunk.uvs[i].x, 1e-6f) << c.what << " vertex " << i;
            EXPECT_NEAR(c.vs[row], chunk.uvs[i].y, 1e-6f) << c.what << " vertex " << i;
        }
    }
}

// Nine cells of a 4 x 4 vertex grid, two triangles each, 54 indexes. The cell whose first vertex
// is v uses v, v+4, v+1 and v+1, v+4, v+5. Vertices 3 and 7 start no cell because they close their
// row.
const std::vector<UInt16> kSliceIndices = {
    0, 4, 1,  1, 4,  5, 1, 5,  2,  2, 5,  6, 2, 6,  3,  3, 6,  7,  4,  8,  5,  5,  8,  9,  5,  9,  6,
    6, 9, 10, 6, 10, 7, 7, 10, 11, 8, 12, 9, 9, 12, 13, 9, 13, 10, 10, 13, 14, 10, 14, 11, 11, 14, 15};

// Gives the four floats x scale, y scale, x offset, y offset, or null when the sheet has no
// _MainTex. The pointer is borrowed from the sheet, so fetch it again after anything that may
// rebuild the sheet.
const float* MainTexScaleOffset(const ShaderKit::PropertySheet& sheet)
{
    FastPropertyName name;
    name.Init("_MainTex");
    const ShaderKit::TexEnvProperty* property = sheet.FindTextureProperty(name);
    return property != nullptr ? property->scaleOffset : nullptr;
}

} // namespace

TEST_F(GUILayerTest, DrawGUITextureEmitsAQuadOrTheSliceGridSnappedToPixels)
{
    Texture2D& texture = MakeTexture(32, 16);
    // x 10.4 .. 110.4 and y 20.6 .. 70.6 snap to 10 .. 110 and 21 .. 71; y
    // runs down, so the first row is the bottom edge with the texture's v.
    const Rectf screen(10.4f, 20.6f, 100.0f, 50.0f);
    const Rectf uv(0.25f, 0.5f, 0.5f, 0.25f);
    // With borders, x is 10, 10 + 8, 110 - 4, 110, and y is 71, 71 - 6, 21 + 2, 21: the first row
    // is the bottom edge, so the bottom border comes first. In texture coordinates a border is its
    // texels over the full 32 x 16 size, whatever part uv selects, hence 0.25 + 8/32 = 0.5 for the
    // second column.
    const SliceCase cases[] = {
        {"no borders", 0, 0, 0, 0, {10, 110}, {71, 21}, {0.25f, 0.75f}, {0.5f, 0.75f}},
        {"borders 8 4 2 6",
         8,
         4,
         2,
         6,
         {10, 18, 106, 110},
         {71, 65, 23, 21},
         {0.25f, 0.25f + 8.0f / 32, 0.75f - 4.0f / 32, 0.75f},
         {0.5f, 0.5f + 6.0f / 16, 0.75f - 2.0f / 16, 0.75f}},
    };
    for (const SliceCase& c : cases)
    {
        const std::vector<DrawnChunk> chunks = Capture(
            [&]
            {
                DrawGUITexture(screen, &texture, uv, c.left, c.right, c.top, c.bottom,
                               ColorRGBA32(1, 2, 3, 4), nullptr);
            });
        ASSERT_EQ(1u, chunks.size()) << c.what;
        ExpectGrid(chunks[0], c);
        // Without borders the function sends a plain quad of 4 vertices and 6 indexes; with them
        // it sends the 16 vertex grid. A left border of 0 is enough to tell the two cases apart.
        if (c.left == 0)
            EXPECT_EQ(std::vector<UInt16>({0, 2, 1, 1, 2, 3}), chunks[0].indices);
        else
            EXPECT_EQ(kSliceIndices, chunks[0].indices);
        EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), chunks[0].colors.at(0)) << c.what;
    }

    // The element always draws the grid; y runs up, the whole texture.
    Camera& camera = MakeCamera("camera");
    // The scale is left at 0, so the size comes from the pixel inset alone: the centre of 480 x
    // 320 is (240, 160), and an inset from -32 with size 64 gives 208..272 and 128..192.
    GUITexture& element = MakeGUITexture(&texture, Vector3f(0.5f, 0.5f, 0.0f));
    element.SetPixelInset(Rectf(-32.0f, -32.0f, 64.0f, 64.0f));
    std::vector<DrawnChunk> chunks = DrawLayer(camera);
    ASSERT_EQ(1u, chunks.size());
    // Zero borders make the outer and inner lines coincide, which is why each coordinate appears
    // twice while there are still 16 vertices.
    ExpectGrid(chunks[0], {"element, no borders",
                           0,
                           0,
                           0,
                           0,
                           {208, 208, 272, 272},
                           {128, 128, 192, 192},
                           {0, 0, 1, 1},
                           {0, 0, 1, 1}});
    EXPECT_EQ(kSliceIndices, chunks[0].indices);
    // The arguments are left, right, top, bottom. With y running up the bottom border now adds,
    // 128 + 6 = 134, and the top one subtracts, 192 - 2 = 190.
    element.SetBorders(8, 4, 2, 6);
    chunks = DrawLayer(camera);
    ASSERT_EQ(1u, chunks.size());
    ExpectGrid(chunks[0], {"element, borders",
                           0,
                           0,
                           0,
                           0,
                           {208, 216, 268, 272},
                           {128, 134, 190, 192},
                           {0, 8.0f / 32, 1 - 4.0f / 32, 1},
                           {0, 6.0f / 16, 1 - 2.0f / 16, 1}});
    EXPECT_NEAR(208.0f, Pixel(chunks[0], 0).x, 1e-3f);
    EXPECT_NEAR(192.0f, Pixel(chunks[0], 15).y, 1e-3f);
}

TEST_F(GUILayerTest, NonPowerOfTwoTexturesAreScaledToThePartTheyCover)
{
    struct Case
    {
        int width, height, flags, limit;
        float scaleX, scaleY;
    };
    // Sizes are padded to the next power of two, so 100 covers 100/128. With mipmaps, a limit of 1
    // drops the top level, and halving rounds down: 99 becomes 49 of 64. 100 halves evenly to the
    // same ratio, so the odd sizes are what show the rounding. Without mipmaps the limit changes
    // nothing.
    const Case cases[] = {
        {100, 60, 0, 1, 100.0f / 128, 60.0f / 64},
        {100, 60, kTextureInitMipMap, 1, 50.0f / 64, 30.0f / 32},
        {99, 61, 0, 1, 99.0f / 128, 61.0f / 64},
        {99, 61, kTextureInitMipMap, 1, 49.0f / 64, 30.0f / 32},
        {99, 61, kTextureInitMipMap, 0, 99.0f / 128, 61.0f / 64},
        {64, 32, kTextureInitMipMap, 1, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << c.width << "x" << c.height << " flags " << c.flags << " limit " << c.limit);
        // The limit is a setting shared by all textures, so every case sets its own instead of
        // inheriting the previous one, and does so before its texture is made.
        Texture::SetMasterTextureLimit(c.limit, false);
        Texture2D& texture = MakeTexture(c.width, c.height, c.flags);
        // The chunks are ignored; the draw is needed because it writes the texture's scale into
        // the shared GUI material, which is read straight afterwards.
        Capture(
            [&] {
                DrawGUITextureNoBorders(Rectf(0, 0, 10, 10), &texture, ColorRGBA32(255, 255, 255, 255),
                                        nullptr);
            });
        const float* scaleOffset = MainTexScaleOffset(GetGUITextureMaterial()->GetProperties());
        ASSERT_NE(nullptr, scaleOffset);
        EXPECT_FLOAT_EQ(c.scaleX, scaleOffset[0]);
        EXPECT_FLOAT_EQ(c.scaleY, scaleOffset[1]);
        EXPECT_EQ(0.0f, scaleOffset[2]);
        EXPECT_EQ(0.0f, scaleOffset[3]);

        GUITexture& element = MakeGUITexture(&texture, Vector3f(0.5f, 0.5f, 0.0f));
        // The element has a sheet of its own with the scale already in it, before any layer has
        // drawn.
        ASSERT_NE(nullptr, element.GetPropertySheet());
        const float* own = MainTexScaleOffset(*element.GetPropertySheet());
        ASSERT_NE(nullptr, own);
        EXPECT_FLOAT_EQ(c.scaleX, own[0]);
        EXPECT_FLOAT_EQ(c.scaleY, own[1]);
    }
}

TEST_F(GUILayerTest, AMasterLimitChangeRebuildsTheSheetAtTheNextDraw)
{
    Camera& camera = MakeCamera("camera");
    Texture2D& texture = MakeTexture(99, 61, kTextureInitMipMap);
    GUITexture& element = MakeGUITexture(&texture, Vector3f(0.5f, 0.5f, 0.0f), Vector2f(0.5f, 0.5f));
    // The starting point with no level dropped. Since 99 is odd, the value differs once the top
    // level goes (99/128 against 49/64), so a rebuild can be seen.
    EXPECT_FLOAT_EQ(99.0f / 128, MainTexScaleOffset(*element.GetPropertySheet())[0]);
    // Changing the limit does not reach into existing sheets. The element picks the change up when
    // it is drawn, so code that reads the sheet in between gets the old scale.
    Texture::SetMasterTextureLimit(1, false);
    EXPECT_FLOAT_EQ(99.0f / 128, MainTexScaleOffset(*element.GetPropertySheet())[0]) << "not before the draw";
    ASSERT_EQ(1u, DrawLayer(camera).size());
    EXPECT_FLOAT_EQ(49.0f / 64, MainTexScaleOffset(*element.GetPropertySheet())[0]);
}

TEST_F(GUILayerTest, NullTexturesByteOrderAndHostileRectangles)
{
    {
        LogCapture log;
        EXPECT_TRUE(Capture(
                        [] {
                            DrawGUITexture_wrap(Rectf(0, 0, 10, 10), nullptr, 1, 1, 1, 1,
                                                ColorRGBA32(0, 0, 0, 0), nullptr);
                        })
                        .empty());
        // The error is expected although the colour's alpha is 0, so the null check must come
        // before the test that skips invisible quads. The second count shows that this is the only
        // error.
        EXPECT_EQ(1, log.Count("DrawGUITexture: texture is null"));
        EXPECT_EQ(1, log.CountOfType(LogType_Error));
    }

    Camera& camera = MakeCamera("camera");
    Texture2D& texture = MakeTexture(32, 32);
    GUITexture& element = MakeGUITexture(&texture, Vector3f(0.5f, 0.5f, 0.0f), Vector2f(0.5f, 0.5f));
    element.SetColor(ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    // The bytes are read back in RGBA order, so a BGRA vertex shows red and blue exchanged: (255,
    // 128, 0, 255) reads as (0, 128, 255, 255). Elements and direct quads are checked separately,
    // and alpha keeps its place.
    g_GraphicsCaps.needsBGRAVertexColors = true;
    std::vector<DrawnChunk> chunks = DrawLayer(camera);
    ASSERT_EQ(1u, chunks.size());
    EXPECT_EQ(ColorRGBA32(0, 128, 255, 255), chunks[0].colors[0]);
    chunks = Capture(
        [&] { DrawGUITextureNoBorders(Rectf(0, 0, 4, 4), &texture, ColorRGBA32(9, 8, 7, 6), nullptr); });
    ASSERT_EQ(1u, chunks.size());
    EXPECT_EQ(ColorRGBA32(7, 8, 9, 6), chunks[0].colors[0]);
    g_GraphicsCaps.needsBGRAVertexColors = false;

    // A NaN inset and borders wider than the texture and the rectangle draw
    // their grid (nothing to see, nothing read out of bounds); a cleared
    // texture draws nothing.
    element.SetPixelInset(Rectf(std::nanf(""), 0.0f, 10.0f, std::nanf("")));
    element.SetBorders(100, 100, 40, 40);
    EXPECT_EQ(1u, DrawLayer(camera).size());
    // Borders of 40 on each side overlap in a 50 x 10 rectangle and exceed the 32 texel texture.
    // The alpha of 1 matters: with 0 the quad would be skipped and the test would show nothing.
    EXPECT_EQ(1u, Capture(
                      [&] {
                          DrawGUITexture_wrap(Rectf(0, 0, 50, 10), &texture, 40, 40, 40, 40,
                                              ColorRGBA32(0, 0, 0, 1), nullptr);
                      })
                      .size());
    EXPECT_FALSE(std::isnan(SnapGUIEdge(-0.7f)));
    // Edges round as floor(x + 0.5) does, below zero too: -0.7 gives floor(-0.2) = -1 where
    // truncation would give 0, and the half -0.5 goes up to 0.
    EXPECT_EQ(-1.0f, SnapGUIEdge(-0.7f));
    EXPECT_EQ(0.0f, SnapGUIEdge(-0.5f));
    element.SetTexture(nullptr);
    EXPECT_TRUE(DrawLayer(camera).empty());
}

// ---- GUIText ------------------------------------------------------------------------------------

TEST_F(GUILayerTest, TextFontAndMaterialFallBackToTheBuiltinFont)
{
    Font* builtin = GetBuiltinFont();
    ASSERT_NE(nullptr, builtin);
    Material* builtinMaterial = builtin->GetMaterial().Resolve();
    ASSERT_NE(nullptr, builtinMaterial);
    Font* bare = static_cast<Font*>(Object::Produce(ClassID(Font), 0, nullptr, CreateNormal));
    m_Objects.push_back(bare);
    Font* withMaterial = static_cast<Font*>(Object::Produce(ClassID(Font), 0, nullptr, CreateNormal));
    m_Objects.push_back(withMaterial);
    // Copies of the built-in material differ from it just by identity, so comparing pointers tells
    // which fallback was taken.
    Material* fontMaterial = Material::CreateCopy(*builtinMaterial, 0);
    m_Objects.push_back(fontMaterial);
    withMaterial->SetMaterial(PPtr<Material>(fontMaterial));
    Material* own = Material::CreateCopy(*builtinMaterial, 0);
    m_Objects.push_back(own);

    struct Case
    {
        const char* what;
        Font* font;
        Material* material;
        Font* expectedFont;
        Material* expectedMaterial;
    };
    // The font and the material fall back separately. The text's own material wins, then the
    // material of the font in use, then the built-in font's; a font without a material is still
    // kept as the font.
    const Case cases[] = {
        {"neither", nullptr, nullptr, builtin, builtinMaterial},
        {"a font with a material", withMaterial, nullptr, withMaterial, fontMaterial},
        {"a font without one", bare, nullptr, bare, builtinMaterial},
        {"a material only", nullptr, own, builtin, own},
        {"both", bare, own, bare, own},
    };
    GUIText& text = MakeGUIText("Hi", Vector3f(0, 0, 0));
    for (const Case& c : cases)
    {
        // Both are set in every case, null included, so nothing carries over from the case before.
        text.SetFont(c.font);
        text.SetMaterial(c.material);
        Font* font = nullptr;
        Material* material = nullptr;
        text.GetFontAndMaterial(font, material);
        EXPECT_EQ(c.expectedFont, font) << c.what;
        EXPECT_EQ(c.expectedMaterial, material) << c.what;
    }
}

TEST_F(GUILayerTest, PixelCorrectTextLandsOnWholePixelsOfTheCamera)
{
    GUIText& text = MakeGUIText("Hi", Vector3f(0.5f, 0.5f, 0.0f));
    text.SetPixelOffset(Vector2f(3.4f, -2.6f));
    struct Case
    {
        const char* what;
        Rectf normalized;
        float x, y;
    };
    // floor(3.4 + 0.5 * width + 0.5), floor(-2.6 + 0.5 * height + 0.5).
    const Case cases[] = {{"480 x 320", Rectf(0, 0, 1, 1), 243.0f, 157.0f},
                          {"left half", Rectf(0, 0, 0.5f, 1), 123.0f, 157.0f}};
    for (const Case& c : cases)
    {
        // The text is shared by the cases while the camera is new, so the different origin comes
        // from the camera's width alone: 3.4 + 240 + 0.5 = 243.9 gives 243, and 3.4 + 120 + 0.5 =
        // 123.9 gives 123.
        Camera& camera = MakeCamera(c.what, c.normalized);
        const std::vector<DrawnChunk> chunks = DrawLayer(camera);
        ASSERT_EQ(1u, chunks.size()) << c.what;
        EXPECT_EQ(c.x, chunks[0].modelView.Get(0, 3)) << c.what;
        EXPECT_EQ(c.y, chunks[0].modelView.Get(1, 3)) << c.what;
        // A rect font: one glyph unit is one pixel.
        EXPECT_EQ(1.0f, chunks[0].modelView.Get(0, 0)) << c.what;
        // Two glyphs of six indexes each. Whole vertex positions together with the whole
        // translation and the scale of 1 put every glyph corner on a pixel boundary.
        EXPECT_EQ(12u, chunks[0].indices.size()) << c.what;
        for (const Vector3f& position : chunks[0].positions)
        {
            EXPECT_EQ(std::floor(position.x), position.x) << c.what;
            EXPECT_EQ(std::floor(position.y), position.y) << c.what;
        }
        camera.GetGameObject()->QueryComponent<GUILayer>()->SetEnabled(false);
    }

    // The screen rectangle takes the window's size, whatever the camera's:
    // anchored upper left, the text hangs below its origin.
    const Rectf rect = text.GetScreenRect(Rectf(0, 0, 240, 320));
    // The rectangle passed in is 240 wide, yet x is the 243 of the full window and not 123.
    EXPECT_EQ(243.0f, rect.x);
    EXPECT_EQ(157.0f, rect.y + rect.height);
    // The expected size is measured with a separate layout of the same font, text and line
    // spacing, so the test holds no glyph metrics. end is a required output that goes unused.
    TextLayout layout;
    layout.SetFont(GetBuiltinFont());
    layout.SetText("Hi");
    layout.lineSpacing = 1.0f;
    size_t end;
    EXPECT_FLOAT_EQ(layout.MeasureLine(0, end), rect.width);
    EXPECT_FLOAT_EQ(layout.GetLineHeight(), rect.height);
}

TEST_F(GUILayerTest, ScaledTextShrinksRectFontsAndFollowsTheTransformsScale)
{
    Camera& camera = MakeCamera("camera");
    GUIText& text = MakeGUIText("H", Vector3f(0.25f, 0.75f, 0.0f));
    // Drawn before the switch to scaled text, as the full-size width the scaled glyph is compared
    // with.
    const std::vector<DrawnChunk> pixelCorrect = DrawLayer(camera);
    text.SetPixelCorrect(false);
    text.SetPixelOffset(Vector2f(48.0f, -32.0f));
    text.GetGameObject()->QueryComponent<Transform>()->SetLocalScale(Vector3f(2.0f, 3.0f, 1.0f));
    const std::vector<DrawnChunk> scaled = DrawLayer(camera);
    ASSERT_EQ(1u, pixelCorrect.size());
    ASSERT_EQ(1u, scaled.size());
    const float pixelWidth = pixelCorrect[0].positions[1].x - pixelCorrect[0].positions[0].x;
    const float scaledWidth = scaled[0].positions[1].x - scaled[0].positions[0].x;
    EXPECT_GT(pixelWidth, 0.0f);
    // The glyph is laid out at a tenth of its size, and the transform's scale is not in the
    // vertices: it goes into the matrix below, multiplied by 0.05.
    EXPECT_FLOAT_EQ(0.1f * pixelWidth, scaledWidth);
    const DrawnChunk& chunk = scaled[0];
    EXPECT_FLOAT_EQ(0.05f * 2.0f, chunk.modelView.Get(0, 0));
    EXPECT_FLOAT_EQ(0.05f * 3.0f, chunk.modelView.Get(1, 1));
    // Position and offset are fractions of the camera here: 48 of 480 pixels adds 0.1, and -32 of
    // 320 takes 0.1 away.
    EXPECT_FLOAT_EQ(0.25f + 48.0f / 480, chunk.modelView.Get(0, 3));
    EXPECT_FLOAT_EQ(0.75f - 32.0f / 320, chunk.modelView.Get(1, 3));
    // The projection spans 0..1 both ways.
    EXPECT_FLOAT_EQ(2.0f, chunk.projection.Get(0, 0));
    // With a scale of 2 and an offset of -1, x 0 lands on -1 and x 1 on 1.
    EXPECT_FLOAT_EQ(-1.0f, chunk.projection.Get(0, 3));

    const Rectf rect = text.GetScreenRect(camera.GetScreenViewportRect());
    EXPECT_NEAR((0.25f + 48.0f / 480) * 480, rect.x, 1e-3f);
    // The block's width: advances at a tenth, times 0.05 x 2, in window pixels.
    TextLayout layout;
    layout.SetFont(GetBuiltinFont());
    layout.SetText("H");
    layout.characterSize = 0.1f;
    size_t end;
    // The 0.1f in this product is the matrix scale 0.05 * 2, not the character size, which
    // MeasureLine has already applied; 480 turns the fraction into pixels.
    EXPECT_NEAR(layout.MeasureLine(0, end) * 0.1f * 480, rect.width, 1e-3f);
}

TEST_F(GUILayerTest, EmptyInvalidAndOverlongTextsDrawNothing)
{
    Camera& camera = MakeCamera("camera");
    GUIText& text = MakeGUIText("", Vector3f(0.5f, 0.5f, 0.0f));
    EXPECT_TRUE(DrawLayer(camera).empty());
    EXPECT_EQ(Rectf(0, 0, 0, 0), text.GetScreenRect(Rectf(0, 0, 480, 320)));

    {
        LogCapture log;
        // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte, so the string is
        // rejected when it is set and later draws stay silent.
        text.SetText("bad \xC3\x28 byte");
        EXPECT_EQ(1, log.CountOfType(LogType_Error));
        EXPECT_TRUE(DrawLayer(camera).empty());
        EXPECT_TRUE(DrawLayer(camera).empty());
        EXPECT_EQ(1, log.CountOfType(LogType_Error)) << "reported once, when set";
    }
    {
        LogCapture log;
        // Over the limit of 16380 characters the whole text is dropped rather than cut. Unlike bad
        // UTF-8, this is drawn twice before the count is checked, so the error must not repeat
        // each frame.
        text.SetText(std::string(20000, 'x'));
        EXPECT_TRUE(DrawLayer(camera).empty());
        EXPECT_TRUE(DrawLayer(camera).empty());
        EXPECT_EQ(1, log.CountOfType(LogType_Error));
        EXPECT_EQ(1, log.Count("16380"));
    }
    // The most a text can draw: 16,380 quads fill the 16-bit indexes.
    text.SetText(std::string(16380, 'x'));
    std::vector<DrawnChunk> chunks = DrawLayer(camera);
    ASSERT_EQ(1u, chunks.size());
    EXPECT_EQ(16380u * 6, chunks[0].indices.size());

    // An anchor outside 0..8 lays out as the first.
    text.SetText("Hi");
    // The baseline is drawn with the anchor the text was made with; the out-of-range 12 must then
    // give the very same vertices.
    const std::vector<DrawnChunk> anchored = DrawLayer(camera);
    text.SetAnchor(12);
    chunks = DrawLayer(camera);
    ASSERT_EQ(1u, chunks.size());
    ASSERT_EQ(1u, anchored.size());
    EXPECT_EQ(anchored[0].positions, chunks[0].positions);
}

// ---- What shows nothing -------------------------------------------------------------------------

// An element or quad faded to alpha 0 (a screen fade's overlay at rest)
// sends no draw; the least alpha the device would see still draws.
TEST_F(GUILayerTest, TexturesAndTextsFadedToZeroAlphaDrawNothing)
{
    Camera& camera = MakeCamera("camera");
    Texture2D& texture = MakeTexture(8, 8);
    GUITexture& element = MakeGUITexture(&texture, Vector3f(0.5f, 0.5f, 0.0f), Vector2f(1.0f, 1.0f));
    GUIText& text = MakeGUIText("Hi", Vector3f(0.5f, 0.5f, 0.0f));
    // A private copy, because the test changes the material's alpha and the built-in one is shared
    // with every text that falls back to it.
    Material* textMaterial = Material::CreateCopy(*GetBuiltinFont()->GetMaterial().Resolve(), 0);
    m_Objects.push_back(textMaterial);
    text.SetMaterial(textMaterial);
    FastPropertyName color;
    color.Init("_Color");
    struct Case
    {
        const char* what;
        float alpha;
        // Counts the texture and the text together, so 1 means that one of the two was skipped. In
        // the middle case that is the texture, whose alpha has become byte 0, while the text still
        // draws.
        size_t layerChunks;
        size_t quadChunks;
    };
    // A fifth of a 255th rounds to the byte 0 the vertices carry; the text's
    // constant alpha reaches the device as a float, where only 0 hides it.
    const Case cases[] = {
        {"clear", 0.0f, 0, 0}, {"below a byte", 0.2f / 255.0f, 1, 0}, {"one byte", 1.0f / 255.0f, 2, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        element.SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, c.alpha));
        textMaterial->SetColor(color, ColorRGBAf(1.0f, 1.0f, 1.0f, c.alpha));
        EXPECT_EQ(c.layerChunks, DrawLayer(camera).size());
        // The colour is already bytes when it reaches the function, so 0.2/255 arrives as alpha 0
        // and is skipped, while 1/255 arrives as 1 and draws.
        const ColorRGBA32 quadColor = ColorRGBA32::FromColorRGBAf(ColorRGBAf(1.0f, 1.0f, 1.0f, c.alpha));
        EXPECT_EQ(c.quadChunks, Capture(
                                    [&] {
                                        DrawGUITexture(Rectf(0, 0, 10, 10), &texture, Rectf(0, 0, 1, 1), 0, 0,
                                                       0, 0, quadColor, nullptr);
                                    })
                                    .size());
    }
}
