/*
 * Manages off-screen drawing targets and a pool of temporary ones. A texture holds a description
 * (size, formats, flags) and, once Create has run, the device surfaces made from it; SetActive and
 * GrabPixels call Create when the surfaces are missing. The size, format and cubemap setters
 * refuse while surfaces exist, whereas the power-of-two setter rebuilds them. The pool tracks its
 * textures by instance ID, moving each between a taken set and a free list, and GarbageCollect
 * destroys free ones that have gone unused for long enough.
 */
#include "Runtime/Camera/RenderTexture.h"

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <memory>

// Sections: stored form and loading - creation and release - setters -
// the active target - the temporary pool.

namespace
{

const int kTextureWrapClamp = 1;
const int kTextureWrapRepeat = 0;
const int kHideAndDontSave = 4;

// Null while the screen is the target. It does not own the texture; Release clears it, and since
// the destructor calls Release, it does not outlive the object.
RenderTexture* s_ActiveTexture = nullptr;

// A function-local static is built on first use, so the list exists whenever the first texture
// needs it.
List<RenderTexture>& AllRenderTextures()
{
    static List<RenderTexture> s_All;
    return s_All;
}

// The nearer of the powers of two around the side; halfway goes up.
int NearestPowerOfTwo(int side)
{
    // For 300 the neighbours are 256 and 512, at distances 44 and 212, so 256 wins. For 384 both
    // distances are 128 and the result is 512. A side of 1 has no lower neighbour and stays 1.
    const int above = NextPowerOfTwo(side);
    const int below = above / 2;
    if (below < 1)
        return above;
    return side - below < above - side ? below : above;
}

int ActiveTargetFormat()
{
    return g_GfxDevice != nullptr ? g_GfxDevice->GetActiveRenderTargetFormat() : kRTFormatARGB32;
}

} // namespace

// ---- Stored form and loading ------------------------------------------------------------------

RenderTexture::RenderTexture(BaseAllocator* allocator, ObjectCreationMode mode)
    : Texture(allocator, mode), m_Width(256), m_Height(256), m_DepthFormat(kDepthFormat24),
      m_ColorFormat(kRTFormatARGB32), m_IsPowerOfTwo(false), m_IsCubemap(false), m_MipMap(false),
      m_ColorHandle(nullptr), m_DepthHandle(nullptr), m_ColorBytes(0), m_DepthBytes(0), m_AllNode(this)
{
    m_TextureSettings.m_WrapMode = kTextureWrapClamp;
}

// The surfaces go first, then the node leaves the global list so ReleaseAll cannot reach a dead
// texture.
RenderTexture::~RenderTexture()
{
    Release();
    m_AllNode.RemoveFromList();
}

void RenderTexture::Reset()
{
    Super::Reset();
    m_TextureSettings.m_WrapMode = kTextureWrapClamp;
}

template <class TransferFunction> void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_IsPowerOfTwo, "m_IsPowerOfTwo", kNotEditableMask);
    transfer.Transfer(m_IsCubemap, "m_IsCubemap");
    transfer.Transfer(m_MipMap, "m_MipMap");
    // Pads after the three bools so the texture settings start aligned.
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)

void RenderTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Sides of at least 1 keep UpdateTexelSize, called at the end, from dividing by zero.
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    // Rounding comes before the cubemap rule below, so a cube's height copies the rounded width:
    // 300 x 200 rounds to 256 x 256, and a 500 x 200 cube ends as 512 x 512.
    if (m_IsPowerOfTwo)
    {
        m_Width = NearestPowerOfTwo(m_Width);
        m_Height = NearestPowerOfTwo(m_Height);
    }
    if (IsDepthRTFormat(m_ColorFormat))
        m_MipMap = false;
    if (m_IsCubemap)
        m_Height = m_Width;
    // Repeat is kept only for power-of-two colour textures; depth formats clamp whatever was
    // stored.
    if ((!m_IsPowerOfTwo && m_TextureSettings.m_WrapMode == kTextureWrapRepeat) ||
        IsDepthRTFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = kTextureWrapClamp;
    // Joining the list here and not in the constructor means ReleaseAll visits only textures that
    // have been through this step.
    AllRenderTextures().push_back(m_AllNode);
    UpdateTexelSize();
}

int RenderTexture::GetDimension() const
{
    return m_IsCubemap ? kTexDimCube : kTexDim2D;
}

// Needs both sides to be at least 1. AwakeFromLoad clamps them beforehand, and Create rejects
// smaller ones before it gets here. A 256-pixel side gives a texel size of 1/256.
void RenderTexture::UpdateTexelSize()
{
    m_UVScaleX = m_UVScaleY = 1.0f;
    NotifyUVScaleChanged();
    m_TexelSizeX = 1.0f / float(m_Width);
    m_TexelSizeY = 1.0f / float(m_Height);
}

void RenderTexture::ApplySettings()
{
    // Cleared before the base class applies the settings, so a depth texture never passes on an
    // anisotropy level stored earlier.
    if (IsDepthRTFormat(m_ColorFormat))
        m_TextureSettings.m_Aniso = 0;
    Super::ApplySettings();
}

// ---- Creation and release -------------------------------------------------------------------------

void RenderTexture::DestroySurfaces()
{
    if (g_GfxDevice != nullptr)
    {
        g_GfxDevice->DestroyRenderSurface(m_ColorHandle);
        g_GfxDevice->DestroyRenderSurface(m_DepthHandle);
    }
    // Cleared even without a device, so no handle or byte count is left from surfaces that are
    // gone.
    m_ColorHandle = m_DepthHandle = nullptr;
    m_ColorBytes = m_DepthBytes = 0;
}

// The old surfaces are destroyed before the checks, so a refused Create leaves the texture with
// none, not with the previous ones. Each check logs its own message.
bool RenderTexture::Create()
{
    DestroySurfaces();
    if (m_IsPowerOfTwo && (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height)))
    {
        ErrorString("RenderTexture.Create failed: width or height is not a power of two");
        return false;
    }
    if (m_Width <= 0 || m_Height <= 0)
    {
        ErrorString("RenderTexture.Create failed: width & height must be larger than 0");
        return false;
    }
    if (m_IsCubemap && (!m_IsPowerOfTwo || m_Width != m_Height))
    {
        ErrorString(
            "RenderTexture.Create failed: cube maps must be power of two and width must match height");
        return false;
    }
    const int maxSize = g_GraphicsCaps.maxRenderTextureSize;
    if (m_Width > maxSize || m_Height > maxSize)
    {
        // Too large a size is refused for free-form textures but reduced for power-of-two ones,
        // because halving keeps a power of two.
        if (!m_IsPowerOfTwo)
        {
            ErrorString("RenderTexture.Create failed: requested size is too large.");
            return false;
        }
        // The loop below never takes a side under 4, so with a limit of 3 or less it would not
        // end.
        if (maxSize <= 3)
        {
            ErrorString("RenderTexture.Create failed: maxRenderTextureSize is too small");
            return false;
        }
        // Both sides are halved together to keep the shape: 8192 x 2048 under a limit of 4096
        // becomes 4096 x 1024. The reduced size replaces the stored one.
        while (m_Width > maxSize || m_Height > maxSize)
        {
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        }
    }
    // The range test must come first, since the format indexes the support table.
    if (m_ColorFormat < 0 || m_ColorFormat >= kRTFormatTableSize ||
        !g_GraphicsCaps.supportsRenderTextureFormat[m_ColorFormat])
    {
        ErrorString("RenderTexture.Create failed: format unsupported.");
        return false;
    }
    if (g_GfxDevice != nullptr)
    {
        // Past the memory budget the device has said so once; half a target is none.
        const GraphicsMemoryBudget& budget = g_GfxDevice->GetMemoryBudget();
        // A refusal shows as a change in this count. If the colour surface is refused, depth is
        // not attempted; if depth is refused, the colour surface already made is destroyed again.
        const int refusals = budget.GetRefusalCount();
        m_ColorHandle =
            g_GfxDevice->CreateRenderColorSurface(GetTextureID(), m_Width, m_Height, m_IsPowerOfTwo,
                                                  m_IsCubemap, m_MipMap, m_ColorFormat, m_ColorBytes);
        if (budget.GetRefusalCount() == refusals)
            m_DepthHandle = g_GfxDevice->CreateRenderDepthSurface(0, m_Width, m_Height, m_DepthFormat,
                                                                  m_IsPowerOfTwo, m_DepthBytes);
        if (budget.GetRefusalCount() != refusals)
        {
            DestroySurfaces();
            return false;
        }
    }
    if (!IsCreated())
    {
        ErrorString("RenderTexture.Create failed");
        return false;
    }
    // Sampling settings go on once the surfaces exist, and the texel size is worked out again
    // because the size may have been halved above.
    ApplySettings();
    UpdateTexelSize();
    return true;
}

void RenderTexture::Release()
{
    // Dropped before the surfaces are destroyed, so GetActive does not hand out the released
    // texture.
    if (s_ActiveTexture == this)
    {
        ErrorString("Releasing render texture that is set to be RenderTexture.active!");
        s_ActiveTexture = nullptr;
    }
    if (IsCreated())
        DestroySurfaces();
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    if (m_ColorHandle == nullptr)
    {
        // A depth-only target has no colour surface to copy into, and calling Create would destroy
        // the depth it holds.
        if (m_DepthHandle != nullptr)
            return;
        Create();
        if (m_ColorHandle == nullptr)
            return;
    }
    // A negative origin is cut off the size: x = -10 with width 100 becomes x = 0 with width 90. A
    // rectangle that ends up empty copies nothing.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
    if (g_GfxDevice != nullptr && width > 0 && height > 0)
        g_GfxDevice->CopyRenderSurfaceToTexture(m_ColorHandle, m_DepthHandle, x, y, width, height);
}

// ---- Setters ------------------------------------------------------------------------------------------

bool RenderTexture::RefuseWhileCreated(const char* message)
{
    if (!IsCreated())
        return false;
    ErrorString(message);
    return true;
}

void RenderTexture::SetWidth(int width)
{
    if (RefuseWhileCreated("Resizing of render texture that is loaded not supported!"))
        return;
    m_Width = width;
    // The width is stored as given and judged later by AwakeFromLoad or Create; only the division
    // is guarded, so a width of 0 gives a texel size of 1.
    m_TexelSizeX = 1.0f / float(std::max(width, 1));
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseWhileCreated("Resizing of render texture that is loaded not supported!"))
        return;
    m_Height = height;
    m_TexelSizeY = 1.0f / float(std::max(height, 1));
}

void RenderTexture::SetColorFormat(int format)
{
    if (RefuseWhileCreated("Changing format of render texture that is loaded not supported!"))
        return;
    // The default format is resolved now, from the target active at this moment, so a later change
    // of target does not alter it.
    m_ColorFormat = format == kRTFormatDefault ? ActiveTargetFormat() : format;
    if (IsDepthRTFormat(m_ColorFormat))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (RefuseWhileCreated("Setting depth of render texture that is loaded not supported!"))
        return;
    m_DepthFormat = format;
}

void RenderTexture::SetIsCubemap(bool cube)
{
    if (RefuseWhileCreated("Setting cubemap mode of render texture that is loaded not supported!"))
        return;
    m_IsCubemap = cube;
}

void RenderTexture::SetIsPowerOfTwo(bool powerOfTwo)
{
    if (m_IsPowerOfTwo == powerOfTwo)
        return;
    m_IsPowerOfTwo = powerOfTwo;
    // Create applies its size checks again, so switching this on for a created texture 300 pixels
    // wide leaves it without surfaces until its size is changed.
    if (IsCreated())
    {
        Release();
        Create();
    }
}

// ---- The active target -----------------------------------------------------------------------------

void RenderTexture::SetActive(RenderTexture* texture, int face, int flags)
{
    if (texture != nullptr && !texture->IsCreated())
        texture->Create();
    // If creation failed, the screen becomes the target instead of a texture without surfaces.
    if (texture != nullptr && !texture->IsCreated())
        texture = nullptr;
    if (g_GfxDevice != nullptr)
    {
        RenderSurface* color = texture != nullptr ? texture->m_ColorHandle : nullptr;
        RenderSurface* depth = texture != nullptr ? texture->m_DepthHandle : nullptr;
        // When the device turns the targets down, s_ActiveTexture keeps its old value and so still
        // names the previous target.
        if (!g_GfxDevice->SetRenderTargets(color, depth, std::max(face, 0)))
            return;
    }
    s_ActiveTexture = texture;
    // Bit 0 of the flags leaves the viewport alone, for callers that set their own.
    if ((flags & 1) != 0 || g_GfxDevice == nullptr)
        return;
    if (texture != nullptr)
        g_GfxDevice->SetViewport(0, 0, texture->m_Width, texture->m_Height);
    else if (RenderManager* manager = GetRenderManagerPtr())
    {
        // Going back to the screen restores the viewport of the camera being rendered, not the
        // whole window. Without a manager the viewport is left as it was.
        const int* viewport = manager->GetCurrentViewport();
        g_GfxDevice->SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
}

RenderTexture* RenderTexture::GetActive()
{
    return s_ActiveTexture;
}

void RenderTexture::ReleaseAll()
{
    // Switching to the screen first keeps Release from reporting the active texture. The textures
    // stay alive and linked, and get new surfaces when they are next made active.
    SetActive(nullptr);
    for (ListNode<RenderTexture>& node : AllRenderTextures())
        node->Release();
}

ShaderKit::TexEnv* RenderTexture::SetGlobalProperty(RenderTexture* texture, FastPropertyName name)
{
    if (ShaderKit::g_GlobalProperties == nullptr)
        return nullptr;
    ShaderKit::TexEnv* environment = ShaderKit::g_GlobalProperties->SetTexture(name, texture);
    if (environment != nullptr)
        environment->ResetPlacement();
    return environment;
}

// ---- The temporary pool ---------------------------------------------------------------------------

namespace
{

std::unique_ptr<RenderBufferManager> s_RenderBufferManager;

} // namespace

RenderBufferManager::~RenderBufferManager()
{
    DestroyAll();
}

// Looks for a free buffer with exactly the requested properties before making a new one. The
// result is in the taken set and stays there until it is released.
RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat, int colorFormat,
                                                  bool cube, bool powerOfTwo)
{
    if (colorFormat == kRTFormatDefault)
        colorFormat = ActiveTargetFormat();
    // A side of -1 stands for that side of the current camera's viewport, and the other side can
    // still be given in pixels. Cubemaps need explicit sides, so they get null in that branch.
    if (width > 0 && height > 0)
    {
        if (cube && (!IsPowerOfTwo(width) || width != height))
            return nullptr;
    }
    else
    {
        if (cube)
            return nullptr;
        RenderManager* manager = GetRenderManagerPtr();
        Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
        if (camera == nullptr)
            return nullptr;
        const Rectf viewport = camera->GetScreenViewportRect();
        // Rounds to the nearest pixel: 639.6 becomes 640.
        if (width == -1)
            width = int(viewport.width + 0.5f);
        if (height == -1)
            height = int(viewport.height + 0.5f);
    }

    for (auto entry = m_Free.begin(); entry != m_Free.end(); ++entry)
    {
        RenderTexture* texture = PPtr<RenderTexture>::FromInstanceID(entry->instanceID).Resolve();
        // Entries whose texture no longer exists are passed over here and dropped later by
        // GarbageCollect.
        if (texture == nullptr || texture->GetDepthFormat() != depthFormat ||
            texture->GetColorFormat() != colorFormat || texture->GetIsCubemap() != cube ||
            texture->GetIsPowerOfTwo() != powerOfTwo || texture->GetDataWidth() != width ||
            texture->GetDataHeight() != height)
            continue;
        m_Free.erase(entry);
        m_Taken.insert(texture->GetInstanceID());
        // Sampling settings left by the last user are undone, but the surfaces are kept and not
        // cleared, so old pixels may still be there.
        texture->GetSettings().Reset();
        texture->GetSettings().m_WrapMode = kTextureWrapClamp;
        return texture;
    }

    ++m_BufferCount;
    RenderTexture* texture =
        dynamic_pptr_cast<RenderTexture>(Object::Produce(ClassID(RenderTexture), 0, nullptr, CreateNormal));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    // The setters are accepted because the new texture has no surfaces yet.
    texture->SetIsPowerOfTwo(powerOfTwo);
    texture->SetHideFlags(kHideAndDontSave);
    texture->SetName(FormatString("TempBuffer %d", m_BufferCount).c_str());
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetIsCubemap(cube);
    // Runs after the setters, so it corrects the finished description and links the texture into
    // the global list.
    texture->AwakeFromLoad(kAwakeFromCopy);
    m_Taken.insert(texture->GetInstanceID());
    MakeRoomFor(*texture);
    return texture;
}

void RenderBufferManager::MakeRoomFor(RenderTexture& texture)
{
    // Free pooled buffers stay charged until they age out; a new one the
    // budget refuses gets their memory instead, once, rather than waiting
    // for frames of buffers nobody uses.
    if (m_Free.empty() || g_GfxDevice == nullptr)
        return;
    const GraphicsMemoryBudget& budget = g_GfxDevice->GetMemoryBudget();
    const int refusals = budget.GetRefusalCount();
    // A failure that leaves the refusal count unchanged has another cause, so emptying the pool
    // would not help. If the pool was empty to begin with, creation is left to the first use.
    if (texture.Create() || budget.GetRefusalCount() == refusals)
        return;
    DestroyFree();
    texture.Create();
}

// Destroying a RenderTexture does not touch the pool, so the list can be walked meanwhile and
// cleared afterwards.
void RenderBufferManager::DestroyFree()
{
    for (const FreeEntry& entry : m_Free)
        if (Object* texture = Object::IDToPointer(entry.instanceID))
            DestroySingleObject(texture);
    m_Free.clear();
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // Erasing also catches a second release of the same buffer: its ID has already left the set,
    // so it cannot enter the free list twice.
    if (m_Taken.erase(texture->GetInstanceID()) == 0)
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer",
                          texture);
        return;
    }
    // The surfaces are kept for reuse; the frame stamp is what GarbageCollect measures age from.
    m_Free.push_back({m_FrameCount, texture->GetInstanceID()});
}

void RenderBufferManager::ReleaseTempBufferByID(int instanceID)
{
    if (instanceID == 0)
        return;
    RenderTexture* texture = PPtr<RenderTexture>::FromInstanceID(instanceID).Resolve();
    // When the texture is already gone there is nothing to reuse, so its ID is simply forgotten.
    if (texture != nullptr)
        ReleaseTempBuffer(texture);
    else
        m_Taken.erase(instanceID);
}

// Each call counts as one frame. A buffer released at frame 100 survives through frame 115 and is
// destroyed by the call that reaches 116.
void RenderBufferManager::GarbageCollect()
{
    ++m_FrameCount;
    for (auto entry = m_Free.begin(); entry != m_Free.end();)
    {
        const int age = m_FrameCount - entry->frameStamp;
        // A negative age, from a stamp ahead of the counter, counts as expired.
        if (age <= 15 && age >= 0)
        {
            ++entry;
            continue;
        }
        Object* texture = Object::IDToPointer(entry->instanceID);
        // The entry leaves the list before its texture is destroyed, and erase supplies the next
        // position for the loop.
        entry = m_Free.erase(entry);
        if (texture != nullptr)
            DestroySingleObject(texture);
    }
}

// Buffers still taken are destroyed too, so pointers held by their users are dead after this.
void RenderBufferManager::DestroyAll()
{
    DestroyFree();
    for (int instanceID : m_Taken)
        if (Object* texture = Object::IDToPointer(instanceID))
            DestroySingleObject(texture);
    m_Taken.clear();
}

// Drops the IDs without destroying the textures, so a later DestroyAll, including the
// destructor's, has nothing left to act on.
void RenderBufferManager::Forget()
{
    m_Free.clear();
    m_Taken.clear();
}

void CreateRenderBufferManager()
{
    if (!s_RenderBufferManager)
        s_RenderBufferManager.reset(new RenderBufferManager());
}

// Runs the destructor and with it DestroyAll, so it has to be called while objects can still be
// looked up and destroyed.
void DeleteRenderBufferManager()
{
    s_RenderBufferManager.reset();
}

RenderBufferManager* GetRenderBufferManagerPtr()
{
    return s_RenderBufferManager.get();
}

// Makes the pool on demand, unlike the pointer version, which returns null when there is none.
RenderBufferManager& GetRenderBufferManager()
{
    CreateRenderBufferManager();
    return *s_RenderBufferManager;
}
