#include "Runtime/Camera/GrabPasses.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/TexEnv.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{

// By instance ID: the pool hands the same textures to image filters, whose
// scripts may keep one and destroy it while a later camera holds it here.
PPtr<RenderTexture> s_UnnamedGrab;
std::vector<std::pair<int, PPtr<RenderTexture>>> s_NamedGrabs;

RenderTexture* TakeGrabTexture(const Camera& camera)
{
    int width, height;
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        width = active->GetDataWidth();
        height = active->GetDataHeight();
    }
    else
    {
        const Rectf pixels = camera.GetScreenViewportRect();
        width = int(pixels.width + 0.5f);
        height = int(pixels.height + 0.5f);
    }
    // A grab is only ever copied into and sampled: it needs no depth surface.
    return GetRenderBufferManager().GetTempBuffer(width, height, kDepthFormatNone, kRTFormatARGB32, false,
                                                  false);
}

// False when the texture could not be made (past the device's memory
// budget, told there): the grab is skipped and the texture goes back.
bool FillFromCamera(RenderTexture& texture, const Camera& camera)
{
    RenderTexture* target = camera.GetCurrentTargetTexture();
    const Rectf rect = target != nullptr
                           ? Rectf(0.0f, 0.0f, float(target->GetDataWidth()), float(target->GetDataHeight()))
                           : camera.GetScreenViewportRect();
    int viewport[4];
    RectfToViewport(rect, viewport);
    texture.GrabPixels(viewport[0], viewport[1], viewport[2], viewport[3]);
    // This device samples with GL's bottom-up coordinates: the texel height stays positive.
    if (texture.GetColorSurface() != nullptr)
        return true;
    GetRenderBufferManager().ReleaseTempBuffer(&texture);
    return false;
}

// A fresh grab of the camera's picture; null when none could be made.
RenderTexture* GrabAnew(const Camera& camera)
{
    RenderTexture* texture = TakeGrabTexture(camera);
    return texture != nullptr && FillFromCamera(*texture, camera) ? texture : nullptr;
}

} // namespace

void GrabPassIntoTexture(int grabTextureProperty)
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;

    RenderTexture* texture = nullptr;
    if (grabTextureProperty < 0)
    {
        GetRenderBufferManager().ReleaseTempBufferByID(s_UnnamedGrab.GetInstanceID());
        texture = GrabAnew(*camera);
        s_UnnamedGrab = texture;
    }
    else
    {
        // One texture per name per camera; a name whose texture went (a
        // script destroyed it) grabs again into the same entry.
        auto entry = std::find_if(s_NamedGrabs.begin(), s_NamedGrabs.end(),
                                  [&](const auto& named) { return named.first == grabTextureProperty; });
        texture = entry != s_NamedGrabs.end() ? entry->second.Resolve() : nullptr;
        if (texture == nullptr)
        {
            texture = GrabAnew(*camera);
            if (entry != s_NamedGrabs.end())
            {
                GetRenderBufferManager().ReleaseTempBufferByID(entry->second.GetInstanceID());
                entry->second = texture;
            }
            else if (texture != nullptr)
                s_NamedGrabs.emplace_back(grabTextureProperty, texture);
        }
    }
    if (texture == nullptr)
        return;

    texture->SetFilterMode(kTexFilterBilinear);
    static FastPropertyName s_GrabTexture;
    if (s_GrabTexture.index < 0)
        s_GrabTexture.Init("_GrabTexture");
    ShaderKit::TexEnv* environment = RenderTexture::SetGlobalProperty(
        texture, grabTextureProperty < 0 ? s_GrabTexture : FastPropertyName(grabTextureProperty));
    if (environment == nullptr)
        return;
    // Projects the texture onto each vertex's screen position: B x P.
    Matrix4x4f bias;
    bias.SetZero();
    bias[0] = bias[5] = bias[10] = 0.5f;
    bias[12] = bias[13] = bias[14] = 0.5f;
    bias[15] = 1.0f;
    Matrix4x4f projected;
    MultiplyMatrices4x4(&bias, &camera->GetProjectionMatrix(), &projected);
    environment->SetMatrix(projected.GetPtr());
    environment->SetTexGen(kTexGenEyeLinear);
}

void ReleaseGrabTextures()
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool != nullptr)
    {
        pool->ReleaseTempBufferByID(s_UnnamedGrab.GetInstanceID());
        for (const auto& entry : s_NamedGrabs)
            pool->ReleaseTempBufferByID(entry.second.GetInstanceID());
    }
    s_UnnamedGrab = PPtr<RenderTexture>();
    s_NamedGrabs.clear();
}
