#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

namespace
{

bool DeviceHasNPOTRenderTextures()
{
    return g_GraphicsCaps.npotSupport != kNPOTNone;
}

// Copies a picture, unblended and untouched by depth.
const char* const kCopyShaderText =
    "Shader \"Hidden/ImageFilterCopy\" { Properties { _MainTex (\"\", 2D) = \"white\" {} } "
    "SubShader { Pass { ZTest Always Cull Off ZWrite Off Lighting Off Fog { Mode Off } "
    "SetTexture [_MainTex] { combine texture } } } }";

// Draws source over the whole of destination (null: the screen). Only a
// chain whose last filter went before it ran needs it, so the copy's
// shader and material live for that one draw.
void CopyPicture(RenderTexture& source, RenderTexture* destination)
{
    Shader* shader = dynamic_pptr_cast<Shader>(Object::Produce(ClassID(Shader), 0, nullptr, CreateNormal));
    if (shader == nullptr)
        return;
    shader->Reset();
    shader->SetHideFlags(kEngineObjectHideFlags);
    Material* material = shader->SetScriptText(kCopyShaderText)
                             ? Material::CreateMaterialFromShader(shader, kEngineObjectHideFlags)
                             : nullptr;
    if (material != nullptr)
    {
        FastPropertyName mainTexture;
        mainTexture.Init("_MainTex");
        material->SetTexture(mainTexture, &source);
        RenderTexture::SetActive(destination);
        const Matrix4x4f savedProjection = g_GfxDevice->GetProjectionMatrix();
        const Matrix4x4f savedView = g_GfxDevice->GetViewMatrix();
        const Matrix4x4f savedWorld = g_GfxDevice->GetWorldMatrix();
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f);
        g_GfxDevice->SetWorldMatrix(Matrix4x4f::identity);
        const float quad[4][5] = {{0, 0, 0, 0, 0}, {0, 1, 0, 0, 1}, {1, 1, 0, 1, 1}, {1, 0, 0, 1, 0}};
        DynamicVBO& vbo = g_GfxDevice->GetDynamicVBO();
        void* vertices = nullptr;
        if (vbo.GetChunk(kVertexChannelMaskVertex | kVertexChannelMaskUV, 4, 0, DynamicVBO::kDrawQuads, &vertices,
                         nullptr))
        {
            std::memcpy(vertices, quad, sizeof(quad));
            vbo.ReleaseChunk(4, 0);
            if (const ChannelAssigns* channels = material->SetPass(0))
                vbo.DrawChunk(*channels, 2);
        }
        g_GfxDevice->SetProjectionMatrix(savedProjection);
        g_GfxDevice->SetViewMatrix(savedView);
        g_GfxDevice->SetWorldMatrix(savedWorld);
        DestroySingleObject(material);
    }
    DestroySingleObject(shader);
}

} // namespace

ImageFilters::~ImageFilters()
{
    ReleaseFirstTarget();
}

RenderTexture* ImageFilters::GetFirstTarget() const
{
    return m_FirstTarget.Resolve();
}

void ImageFilters::ReleaseFirstTarget()
{
    const int instanceID = m_FirstTarget.GetInstanceID();
    m_FirstTarget = PPtr<RenderTexture>();
    if (instanceID != 0)
        if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
            pool->ReleaseTempBufferByID(instanceID);
}

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    const int key = filter.order(*filter.object);
    auto position = m_Filters.begin();
    for (auto it = m_Filters.end(); it != m_Filters.begin();)
    {
        --it;
        if (it->order(*it->object) <= key)
        {
            position = it + 1;
            break;
        }
    }
    m_Filters.insert(position, filter);
}

void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    m_Filters.erase(std::remove(m_Filters.begin(), m_Filters.end(), filter), m_Filters.end());
}

RenderTexture* ImageFilters::GetTempBufferForFilters(bool withDepth)
{
    return GetRenderBufferManager().GetTempBuffer(-1, -1, withDepth ? kDepthFormat24 : kDepthFormatNone,
                                                  kRTFormatARGB32, false, false);
}

void ImageFilters::Prepare()
{
    ReleaseFirstTarget();
    if (m_Filters.empty())
        return;
    if (DeviceHasNPOTRenderTextures())
    {
        m_FirstTarget = GetTempBufferForFilters(true);
        return;
    }
    static bool s_Reported = false;
    if (!s_Reported)
    {
        s_Reported = true;
        ErrorString("can't use image filters (npot-RT are not supported or RT are disabled completely)");
    }
}

void ImageFilters::DoImageFilters(PPtr<RenderTexture> finalTarget)
{
    // Without a first target the camera drew straight into its real one.
    if (!DeviceHasNPOTRenderTextures() || m_FirstTarget.GetInstanceID() == 0)
        return;
    // A filter's script may add or remove filters (its own too), destroy a
    // later filter or the camera that owns this chain, or destroy any texture
    // it is handed: the chain walks a copy that names the filters by instance
    // ID, holds the textures by ID, finds each again after every call, and
    // touches nothing of this object once the first filter has run.
    struct Step
    {
        int instanceID;
        ImageFilter::RenderFunction render;
    };
    std::vector<Step> steps;
    steps.reserve(m_Filters.size());
    for (const ImageFilter& filter : m_Filters)
        steps.push_back({filter.object->GetInstanceID(), filter.render});
    // Every temporary this render borrowed, the first target first: all go
    // back at the end, whichever of them the last filter read.
    std::vector<int> borrowed(1, m_FirstTarget.GetInstanceID());
    PPtr<RenderTexture> source = m_FirstTarget;
    m_FirstTarget = PPtr<RenderTexture>();
    PPtr<RenderTexture> spare;
    bool finalTargetWritten = false;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const bool last = i + 1 == steps.size();
        PPtr<RenderTexture> destination = finalTarget;
        if (!last)
        {
            // No spare yet, or a script destroyed it: another one.
            if (spare.Resolve() == nullptr)
            {
                spare = GetTempBufferForFilters(false);
                if (spare.GetInstanceID() != 0)
                    borrowed.push_back(spare.GetInstanceID());
            }
            destination = spare;
        }
        Object* filter = Object::IDToPointer(steps[i].instanceID);
        if (filter == nullptr)
            continue;
        steps[i].render(*filter, source.Resolve(), destination.Resolve());
        finalTargetWritten = last;
        spare = source;
        source = destination;
    }
    // The last filter went before it ran (a script destroyed it during the
    // pass), or every filter went after the camera drew: the frame still
    // reaches its target, as the last picture the chain made.
    if (!finalTargetWritten)
        if (RenderTexture* picture = source.Resolve())
            CopyPicture(*picture, finalTarget.Resolve());
    // A temporary a script destroyed only leaves the pool's lent set.
    RenderBufferManager& pool = GetRenderBufferManager();
    for (int instanceID : borrowed)
        pool.ReleaseTempBufferByID(instanceID);
}
