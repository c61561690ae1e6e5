/*
 * Turns a camera's visible nodes into draws. RenderLoop::Run copies the camera's state, makes a
 * record per renderer and material slot, splits the records into opaque and transparent lists by
 * queue, and passes each list to the vertex-lit loop with the skybox in between.
 * RenderLoopReplacementShader is a separate route that builds and sorts its own records and draws
 * them with one given shader. BorrowedRenderLoop lends RenderLoop objects from a shared pool, so
 * that a render nested in another works on lists of its own.
 */
#include "Runtime/Camera/RenderLoops/RenderLoop.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/GrabPasses.h"
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{

// The material or the default one for an empty slot; its shader or the default shader.
Material* ResolveSlotMaterial(BaseRenderer& renderer, int materialIndex, Shader*& outShader)
{
    // When neither the slot nor the default supplies a material, the result is null and outShader
    // is left untouched, so callers must test the material before using the shader.
    Material* material = renderer.GetMaterial(materialIndex).Resolve();
    if (material == nullptr)
        material = Material::GetDefaultMaterial();
    if (material == nullptr)
        return nullptr;
    outShader = material->GetShader();
    if (outShader == nullptr)
        outShader = Shader::GetDefault();
    return material;
}

float CameraSpaceDepth(const Matrix4x4f& worldToCamera, const Vector3f& p)
{
    // Elements 2, 6, 10 and 14 are the third row of a column-major matrix, so this computes just
    // the z of the transformed point.
    const float* m = worldToCamera.GetPtr();
    return m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
}

struct ReplacementRenderObject
{
    float cameraDepth;
    // Indexes the subshaders of the replacement shader, not those of the material's own shader.
    int subShaderIndex;
    Material* material;
    VisibleNode* visibleNode;
    Shader* shader;
    int materialIndex;
};

// The loops not lent: as many as renders have nested at most.
std::vector<std::unique_ptr<RenderLoop>>& IdleRenderLoops()
{
    static std::vector<std::unique_ptr<RenderLoop>> s_Idle;
    return s_Idle;
}

} // namespace

BorrowedRenderLoop::BorrowedRenderLoop()
{
    // Takes the loop returned last, and makes a new one when all are lent. The pool thus grows
    // with the depth of nesting, not with the number of renders.
    std::vector<std::unique_ptr<RenderLoop>>& idle = IdleRenderLoops();
    if (idle.empty())
        m_Loop.reset(new RenderLoop());
    else
    {
        m_Loop = std::move(idle.back());
        idle.pop_back();
    }
}

BorrowedRenderLoop::~BorrowedRenderLoop()
{
    // Ownership goes back to the pool. The loop still holds its old lists, which
    // BuildRenderObjects clears on the next run.
    IdleRenderLoops().push_back(std::move(m_Loop));
}

void DropIdleRenderLoops()
{
    // Loops that are lent at this moment are not in the pool, so they survive and join it when
    // their borrower ends.
    IdleRenderLoops().clear();
}

RenderLoop::RenderLoop()
    : m_Camera(nullptr), m_CameraPosition(0.0f, 0.0f, 0.0f), m_Orthographic(false), m_QueueLower(0),
      m_QueueUpper(kQueueTransparentFirst), m_VertexLit(new VertexLitRenderLoop())
{
    m_WorldToCamera.SetIdentity();
}

RenderLoop::~RenderLoop() = default;

void RenderLoop::BuildRenderObjects(const VisibleNodes& visible)
{
    m_Opaque.clear();
    m_Transparent.clear();
    for (VisibleNode* node : visible)
    {
        SceneNode* sceneNode = node != nullptr ? node->sceneNode : nullptr;
        if (sceneNode == nullptr || sceneNode->renderer == nullptr)
            continue;
        const Vector3f centre = sceneNode->worldAABB.GetCenter();
        float sortDistance;
        // Larger means nearer in the perspective case: a centre 5 units away gives -25 and one 10
        // away gives -100. The square root is left out because it would not change the order. Each
        // of the node's materials shares this one distance.
        if (m_Orthographic)
            sortDistance = CameraSpaceDepth(m_WorldToCamera, centre);
        else
        {
            const Vector3f d = centre - m_CameraPosition;
            sortDistance = -(d.x * d.x + d.y * d.y + d.z * d.z);
        }
        BaseRenderer& renderer = *sceneNode->renderer;
        const int materialCount = renderer.GetMaterialCount();
        const int staticBatchIndex = renderer.GetStaticBatchIndex();
        for (int i = 0; i < materialCount; ++i)
        {
            Shader* shader = nullptr;
            Material* material = ResolveSlotMaterial(renderer, i, shader);
            if (material == nullptr)
                continue;
            RenderObject object;
            object.material = material;
            // The queue picks the list: values up to and including kQueueOpaqueLast go to the
            // opaque one, higher values to the transparent one.
            object.queue = static_cast<SInt16>(material->GetRenderQueue());
            // The renderer maps a material slot to a subset, so the two numbers may differ and
            // both are kept.
            object.subsetIndex = static_cast<UInt16>(renderer.GetSubsetIndex(i));
            object.materialIndex = i;
            object.staticBatchIndex = staticBatchIndex;
            object.sortDistance = sortDistance;
            object.visibleNode = node;
            object.shader = shader;
            (object.queue <= kQueueOpaqueLast ? m_Opaque : m_Transparent).push_back(object);
        }
    }
}

void RenderLoop::Run(RenderLoopCamera& camera, const VisibleNodes& visible, int renderingPath)
{
    // These four members must be set before BuildRenderObjects, which reads the matrix, position
    // and projection kind to compute sort distances.
    m_Camera = &camera;
    m_WorldToCamera = camera.GetWorldToCameraMatrix();
    m_CameraPosition = camera.GetPosition();
    m_Orthographic = camera.GetOrthographic();
    BuildRenderObjects(visible);

    // The range is reset on each run because the previous one left it at the transparent half. It
    // is set before the vertex-lit loop is handed this object.
    m_QueueLower = 0;
    m_QueueUpper = kQueueTransparentFirst;
    if (renderingPath == kRenderingPathPrePass)
        ErrorString("Pre-pass rendering loop should never happen on this platform!");
    else if (renderingPath == kRenderingPathForward)
        ErrorString("Forward rendering loop should never happen on this platform!");
    else
        DoVertexLitRenderLoop(*m_VertexLit, *this, m_Opaque, true);

    // Sits between the two halves so that transparent objects blend over the sky.
    if (camera.GetClearFlags() == kCameraClearSkybox)
    {
        if (Material* skybox = camera.GetSkyboxMaterial())
            camera.RenderSkybox(*skybox);
    }

    m_QueueLower = kQueueTransparentFirst;
    m_QueueUpper = kQueueEnd;
    if (renderingPath == kRenderingPathVertexLit)
        DoVertexLitRenderLoop(*m_VertexLit, *this, m_Transparent, false);
    else
        ErrorString("Forward rendering loop should never happen on this platform!");
}

void DoRenderLoop(RenderLoop& loop, RenderLoopCamera& camera, const VisibleNodes& visible, int renderingPath)
{
    loop.Run(camera, visible, renderingPath);
}

void CleanupAfterRenderLoop()
{
    ReleaseGrabTextures();
}

void RenderLoopReplacementShader(const VisibleNodes& visible, Shader& replacement, const std::string& tag,
                                 const Matrix4x4f& worldToCamera)
{
    // An empty tag gives -1, which turns matching off: each material is then drawn with the
    // replacement's subshader 0.
    const int tagID = tag.empty() ? -1 : ShaderKit::GetTagID(tag.c_str());
    ShaderKit::IntShader* replacementKit = replacement.GetShaderKitShader();
    if (replacementKit == nullptr)
        return;

    // Per call: a replacement render is an editor-style pass, not the steady frame.
    std::vector<ReplacementRenderObject> records;
    records.reserve(visible.size());
    for (VisibleNode* node : visible)
    {
        SceneNode* sceneNode = node != nullptr ? node->sceneNode : nullptr;
        if (sceneNode == nullptr || sceneNode->renderer == nullptr)
            continue;
        BaseRenderer& renderer = *sceneNode->renderer;
        const float depth = CameraSpaceDepth(worldToCamera, sceneNode->worldAABB.GetCenter());
        const int materialCount = renderer.GetMaterialCount();
        for (int i = 0; i < materialCount; ++i)
        {
            Shader* shader = nullptr;
            Material* material = ResolveSlotMaterial(renderer, i, shader);
            if (material == nullptr)
                continue;
            int subShaderIndex = 0;
            if (tagID >= 0)
            {
                ShaderKit::IntShader* kit = shader->GetShaderKitShader();
                // Matching compares tag values: an object is kept if its own shader has the tag
                // and the replacement has a subshader with the same value. A shader without the
                // tag drops the object from this render.
                const int value = kit != nullptr ? kit->GetTag(tagID, true) : -1;
                if (value < 0)
                    continue;
                subShaderIndex = replacementKit->GetSubShaderWithTagValue(tagID, value);
                if (subShaderIndex < 0)
                    continue;
            }
            records.push_back({depth, subShaderIndex, material, node, &replacement, i});
        }
    }
    // Grouped by subshader first, then by descending camera-space z, so depth order holds within
    // one subshader but not across them. Records that tie on both may come out in any order.
    std::sort(records.begin(), records.end(), [](const ReplacementRenderObject& a, const ReplacementRenderObject& b) {
        if (a.subShaderIndex != b.subShaderIndex)
            return a.subShaderIndex < b.subShaderIndex;
        return a.cameraDepth > b.cameraDepth;
    });

    if (g_GfxDevice == nullptr)
        return;
    g_GfxDevice->SetViewMatrix(worldToCamera);
    // The row is looked up once and kept across calls. While it is below 0 the write in the loop
    // is skipped, and the next call searches again.
    static int s_ScaleRow = -1;
    if (s_ScaleRow < 0)
        FindBuiltinVectorName("kestrom_Scale", &s_ScaleRow);
    for (const ReplacementRenderObject& record : records)
    {
        if (s_ScaleRow >= 0)
        {
            float* scale = GetShaderKitBuiltinParams().vectors[s_ScaleRow];
            scale[0] = scale[1] = scale[2] = 0.0f;
            scale[3] = 1.0f;
        }
        BaseRenderer& renderer = *record.visibleNode->sceneNode->renderer;
        renderer.ApplyCustomProperties(record.materialIndex);
        const int passCount = replacementKit->GetSubShader(record.subShaderIndex).GetPassCount();
        for (int pass = 0; pass < passCount; ++pass)
        {
            // Tested before the pass is set, so a pass that would show nothing costs no state
            // change. It applies just to renderers whose Render does nothing but draw.
            if (renderer.RenderOnlyDraws() &&
                record.material->PassDrawsNothing(pass, record.shader, record.subShaderIndex))
                continue;
            // Takes the properties from the object's own material but the pass from the
            // replacement shader.
            const ChannelAssigns* channels =
                record.material->SetPassWithShader(pass, record.shader, record.subShaderIndex);
            if (channels == nullptr)
                continue;
            // Comes after the null check, so a pass that could not be set neither loads a matrix
            // nor draws.
            SetupObjectMatrix(record.visibleNode->worldMatrix, record.visibleNode->transformType);
            renderer.Render(renderer.GetSubsetIndex(record.materialIndex), *channels);
        }
    }
}
