#include "Runtime/Camera/RenderLoops/RenderLoop.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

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
        const float* m = m_WorldToCamera.GetPtr();
        float sortDistance;
        if (m_Orthographic)
            sortDistance = m[2] * centre.x + m[6] * centre.y + m[10] * centre.z + m[14];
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
            Material* material = renderer.GetMaterial(i).Resolve();
            if (material == nullptr)
                material = Material::GetDefaultMaterial();
            if (material == nullptr)
                continue;
            Shader* shader = material->GetShader();
            if (shader == nullptr)
                shader = Shader::GetDefault();
            RenderObject object;
            object.material = material;
            object.queue = static_cast<SInt16>(material->GetRenderQueue());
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
    m_Camera = &camera;
    m_WorldToCamera = camera.GetWorldToCameraMatrix();
    m_CameraPosition = camera.GetPosition();
    m_Orthographic = camera.GetOrthographic();
    BuildRenderObjects(visible);

    m_QueueLower = 0;
    m_QueueUpper = kQueueTransparentFirst;
    if (renderingPath == kRenderingPathPrePass)
        ErrorString("Pre-pass rendering loop should never happen on this platform!");
    else if (renderingPath == kRenderingPathForward)
        ErrorString("Forward rendering loop should never happen on this platform!");
    else
        DoVertexLitRenderLoop(*m_VertexLit, *this, m_Opaque, true);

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
