// One GUI layer frame of 200 elements (100 pixel-correct texts of 20
// characters, 100 nine-slice textures) on the no-op GL table: registry,
// depth sort, layout into the dynamic buffer, matrices and passes, against
// a plain loop issuing the same 200 chunks from vertices computed once
// (fill the chunk, apply the same pass, draw). Items are elements. The
// "allocations" counter counts every global operator new of the timed loop
// per frame: a steady frame allocates nothing. A row of many more elements
// whose depths fall keeps the depth sort's cost per element.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Benchmarks/NoopGLDevice.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/Allocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Common/CountingAllocator.h"
#include "Tests/Runtime/Camera/RenderLayers/GUILayerTestSupport.h"

namespace
{

// Sizes both the scene and the plain chunks, so the two sides stay comparable. The constructor's
// grid has ten columns and a row per ten elements, so a count above 100 would put rows at 1.05 and
// beyond.
const int kElementsOfEachKind = 100;
const char kText[] = "Score 0123456789 ABC"; // 20 characters

// One draw as raw bytes, copied straight into the dynamic buffer. The flag at the end selects both
// the vertex size and the pass, so it has to agree with the channel mask and the bytes.
struct PlainChunk
{
    uint32_t channels;
    std::vector<uint8_t> vertices;
    std::vector<UInt16> indices;
    int triangles;
    bool text;
};

// The scene and the precomputed chunks that the benchmarks share. The constructor builds the
// scene, renders one frame, then makes the chunks; ready turns true only when all of that
// succeeded, and otherwise error holds the text for SkipWithError.
struct LayerBench
{
    NoopGLDevice device;
    Camera* camera = nullptr;
    std::vector<PlainChunk> chunks;
    Material* textMaterial = nullptr;
    Material* textureMaterial = nullptr;
    // Borrowed from the first panel and used for every plain texture chunk, so that panel has to
    // outlive the benchmarks.
    const ShaderKit::PropertySheet* textureSheet = nullptr;
    bool ready = false;
    std::string error;

    LayerBench()
    {
        SetConsoleMuted(true);
        if (!OpenGUIBuiltinResources(error))
            return;
        RenderManager* manager =
            static_cast<RenderManager*>(Object::Produce(ClassID(RenderManager), 0, nullptr, CreateNormal));
        SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
        // At 480 by 320, a panel scale of 0.08 comes to 38.4 by 25.6 pixels, close to the 40 by 26
        // slice that MakePlainChunks lays out.
        manager->SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        camera =
            CreateGameObject("Camera", "Transform", "Camera", "GUILayer", nullptr)->QueryComponent<Camera>();

        Texture2D* texture =
            static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, nullptr, CreateNormal));
        texture->Reset();
        texture->InitTexture(32, 32, kTexFormatRGBA32, 0);
        for (int i = 0; i < kElementsOfEachKind; ++i)
        {
            // Centres run from 0.05 to 0.95 on both axes; element 37 lands at x 0.75, y 0.35.
            const float x = float(i % 10) / 10.0f + 0.05f;
            const float y = float(i / 10) / 10.0f + 0.05f;
            GameObject* panel = CreateGameObject("Panel", "Transform", "GUITexture", nullptr);
            // Panels take depths 0, 1 and 2 in turn and labels 0.5, 1.5 and 2.5, so creation order
            // is not depth order and the sort has real work, with many equal depths.
            panel->QueryComponent<Transform>()->SetLocalPosition(Vector3f(x, y, float(i % 3)));
            panel->QueryComponent<Transform>()->SetLocalScale(Vector3f(0.08f, 0.08f, 1.0f));
            GUITexture* element = panel->QueryComponent<GUITexture>();
            element->SetTexture(texture);
            element->SetBorders(8, 8, 8, 8);
            GameObject* label = CreateGameObject("Label", "Transform", "GUIText", nullptr);
            label->QueryComponent<Transform>()->SetLocalPosition(Vector3f(x, y, float(i % 3) + 0.5f));
            label->QueryComponent<GUIText>()->SetText(kText);
            if (i == 0)
                textureSheet = element->GetPropertySheet();
        }
        device.Silence();
        // One frame wakes the fonts and materials; the chunks are then laid out once.
        GUILayer::RenderForCamera(*camera);
        textMaterial = GetBuiltinFont()->GetMaterial().Resolve();
        textureMaterial = GetGUITextureMaterial();
        MakePlainChunks(*texture);
        ready = textMaterial != nullptr && textureMaterial != nullptr && textureSheet != nullptr;
        if (!ready)
            error = "no built-in font or GUI texture material";
    }

    // Lays out one text and one slice, then copies their bytes for each element. Every copy has
    // the same position, since the plain loop measures issuing chunks, not placing them.
    void MakePlainChunks(Texture2D& texture)
    {
        TextLayout layout;
        layout.SetFont(GetBuiltinFont());
        layout.SetText(kText);
        layout.lineSpacing = 1.0f;
        layout.pixelCorrect = true;
        const size_t units = std::strlen(kText);
        // Room for a quad per character: 20 characters need at most 80 vertices and 120 indices.
        // Only the counts that Generate returns are copied later.
        std::vector<TextVertex> textVertices(units * 4);
        std::vector<UInt16> textIndices(units * 6);
        int vertexCount = 0, indexCount = 0;
        AABB bounds;
        layout.Generate(textVertices.data(), textIndices.data(), vertexCount, indexCount, bounds);
        GUITextureVertex slice[kGUITextureSliceVertices];
        UInt16 sliceIndices[kGUITextureSliceIndices];
        // Edge positions in pixels, then in texture coordinates. The 8 pixel border of the 32
        // pixel texture gives 8 / 32 = 0.25, matching the SetBorders call on the panels.
        const GUITextureSliceGrid grid = {
            {0, 8, 32, 40}, {0, 8, 18, 26}, {0, 0.25f, 0.75f, 1}, {0, 0.25f, 0.75f, 1}};
        FillGUITextureSliceVertices(grid, ColorRGBA32(128, 128, 128, 128), slice, sliceIndices);
        for (int i = 0; i < kElementsOfEachKind; ++i)
        {
            // Panels and labels alternate in the list, so the plain loop changes pass at every
            // chunk.
            PlainChunk panel;
            panel.channels = kVertexChannelMaskVertex | kVertexChannelMaskColor | kVertexChannelMaskUV;
            panel.vertices.assign(reinterpret_cast<const uint8_t*>(slice),
                                  reinterpret_cast<const uint8_t*>(slice + kGUITextureSliceVertices));
            panel.indices.assign(sliceIndices, sliceIndices + kGUITextureSliceIndices);
            // Nine slices of two triangles each.
            panel.triangles = 18;
            panel.text = false;
            chunks.push_back(panel);
            PlainChunk label;
            // Text vertices carry no colour channel, unlike the panels', so the two kinds differ
            // in stride.
            label.channels = kVertexChannelMaskVertex | kVertexChannelMaskUV;
            label.vertices.assign(reinterpret_cast<const uint8_t*>(textVertices.data()),
                                  reinterpret_cast<const uint8_t*>(textVertices.data() + vertexCount));
            label.indices.assign(textIndices.begin(), textIndices.begin() + indexCount);
            label.triangles = indexCount / 3;
            label.text = true;
            chunks.push_back(label);
        }
    }
};

LayerBench& Bench()
{
    // Built on first use and never deleted, so no destructor of the scene or the device runs at
    // exit.
    static LayerBench* s_Bench = new LayerBench();
    return *s_Bench;
}

void BM_GUILayerFrame(benchmark::State& state)
{
    LayerBench& bench = Bench();
    if (!bench.ready)
    {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    GUILayer::RenderForCamera(*bench.camera); // the first frame may grow buffers
    GetTemporaryBlockAllocator().Reset(false);
    // Read after the warm-up frame, so that buffers growing once do not count against the steady
    // frames.
    const long before = GetCountedAllocations();
    for (auto _ : state)
    {
        GUILayer::RenderForCamera(*bench.camera);
        GetTemporaryBlockAllocator().Reset(false);
    }
    // An average: 500 allocations over 1,000 frames show as 0.5. The lower bound of 1 keeps the
    // division defined when no iteration ran.
    state.counters["allocations"] =
        double(GetCountedAllocations() - before) / double(std::max<int64_t>(state.iterations(), 1));
    state.SetItemsProcessed(state.iterations() * 2 * kElementsOfEachKind);
}
BENCHMARK(BM_GUILayerFrame);

void BM_GUILayerPlainChunks(benchmark::State& state)
{
    LayerBench& bench = Bench();
    if (!bench.ready)
    {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    DynamicVBO& vbo = g_GfxDevice->GetDynamicVBO();
    for (auto _ : state)
    {
        for (const PlainChunk& chunk : bench.chunks)
        {
            void* vertices = nullptr;
            void* indices = nullptr;
            // The bytes carry no vertex count, so it is recovered by dividing by the size of the
            // matching vertex type.
            const uint32_t stride = chunk.text ? sizeof(TextVertex) : sizeof(GUITextureVertex);
            const uint32_t vertexCount = uint32_t(chunk.vertices.size() / stride);
            if (!vbo.GetChunk(chunk.channels, vertexCount, uint32_t(chunk.indices.size()),
                              DynamicVBO::kDrawIndexedTriangles, &vertices, &indices))
                continue;
            std::memcpy(vertices, chunk.vertices.data(), chunk.vertices.size());
            std::memcpy(indices, chunk.indices.data(), chunk.indices.size() * sizeof(UInt16));
            // Both copies have to be finished before the release, and the draw below uses the
            // chunk just released.
            vbo.ReleaseChunk(vertexCount, uint32_t(chunk.indices.size()));
            // Text goes through its material's pass; textures apply the shader's pass directly
            // with the shared property sheet. Either may yield no channels, and then nothing is
            // drawn.
            const ChannelAssigns* channels =
                chunk.text ? bench.textMaterial->SetPass(0)
                           : bench.textureMaterial->GetShader()->ApplyPass(0, 0, bench.textureSheet);
            if (channels != nullptr)
                vbo.DrawChunk(*channels, chunk.triangles);
        }
    }
    state.SetItemsProcessed(state.iterations() * 2 * kElementsOfEachKind);
}
BENCHMARK(BM_GUILayerPlainChunks);

// A frame of the layer over as many elements again, with no texture (nothing
// drawn: the registry walk and the depth sort) and depths falling in the
// registry's order, as a stored level may store them. Per element at 1,000
// and 100,000 within 2x: the sort must not depend on the order depths come in.
void BM_GUILayerFallingDepths(benchmark::State& state)
{
    LayerBench& bench = Bench();
    if (!bench.ready)
    {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    const int count = int(state.range(0));
    std::vector<GameObject*> elements;
    elements.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        elements.push_back(CreateGameObject("Falling", "Transform", "GUITexture", nullptr));
    // Depths falling in the order the layer walks the registry.
    GUIElementRegistry::ApplyPendingChanges();
    // The walk covers the shared scene's 200 elements too: with 1,000 new ones, depths run from
    // 1,200 down to 1. Whole numbers of this size are exact in a float, so no two depths merge.
    float depth = float(GUIElementRegistry::GetRegistered().size());
    for (int instanceID : GUIElementRegistry::GetRegistered())
    {
        GUIElement* element = dynamic_pptr_cast<GUIElement>(Object::IDToPointer(instanceID));
        if (element != nullptr && element->GetElementTransform() != nullptr)
            element->GetElementTransform()->SetLocalPosition(Vector3f(0.5f, 0.5f, depth));
        // Falls even for an entry that was skipped, which leaves a gap but keeps the order
        // strictly descending.
        depth -= 1.0f;
    }
    // An untimed frame takes the first sort of the new depths and any buffer growth out of the
    // measurement.
    GUILayer::RenderForCamera(*bench.camera);
    GetTemporaryBlockAllocator().Reset(false);
    for (auto _ : state)
    {
        GUILayer::RenderForCamera(*bench.camera);
        GetTemporaryBlockAllocator().Reset(false);
    }
    // Each frame also handles the shared elements, so a count of 1,000 makes 1,200 items.
    state.SetItemsProcessed(state.iterations() * (count + 2 * kElementsOfEachKind));
    // The library may call this function several times while it settles the iteration count;
    // without the removal, each call would add its elements to those of the last.
    for (GameObject* element : elements)
        DestroyObjectHighLevel(element);
}
BENCHMARK(BM_GUILayerFallingDepths)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
