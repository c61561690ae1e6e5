#pragma once
// RenderTexture: a texture cameras and image filters draw into. It describes
// its size and formats; the device surfaces behind it (colour and depth) are
// made lazily, the first time it becomes the target or its pixels are
// wanted, and destroyed when it is released. One render texture at a time is
// the active target; none means the screen.
//
// RenderBufferManager: the process-wide pool of temporary render textures
// that cameras, image filters and grab passes borrow for a frame. A buffer not
// borrowed again within 15 frames is destroyed. Main thread only.

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Graphics/Texture.h"

#include <list>
#include <set>

struct FastPropertyName;
struct RenderSurface;
namespace ShaderKit
{
class TexEnv;
}

enum RenderTextureFormat
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatARGBHalf = 2,
    kRTFormatShadowMap = 3,
    kRTFormatRGB565 = 4,
    kRTFormatARGB4444 = 5,
    kRTFormatARGB1555 = 6,
    kRTFormatDefault = 7,
};

enum RenderTextureDepthFormat
{
    kDepthFormatNone = 0,
    kDepthFormat16 = 1,
    kDepthFormat24 = 2,
};

class RenderTexture : public Texture
{
    DECLARE_OBJECT_CLASS(RenderTexture, Texture)
    DECLARE_OBJECT_SERIALIZE()

public:
    RenderTexture(BaseAllocator* allocator, ObjectCreationMode mode);

    // Sizes to at least 1 (to powers of two when asked), joins the list of
    // all render textures, sets the UV scale and texel size.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    int GetDimension() const override;
    bool ExtractImage(ImageReference*, int) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    void ApplySettings() override;
    void ReloadToGfxDevice() override {}
    // What the memory statistics count for the object itself.
    static const int kRuntimeMemorySize = 136;

    // True when at least one surface exists afterwards; failures are logged.
    bool Create();
    void Release();
    bool IsCreated() const { return m_ColorHandle != nullptr || m_DepthHandle != nullptr; }
    RenderSurface* GetColorSurface() const { return m_ColorHandle; }
    RenderSurface* GetDepthSurface() const { return m_DepthHandle; }

    // Copies a rectangle of the current frame buffer into the texture at (0, 0).
    void GrabPixels(int x, int y, int width, int height);

    // Refused (logged) while the texture is created.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetColorFormat(int format);
    void SetDepthFormat(int format);
    void SetIsCubemap(bool cube);
    // Recreates a created texture.
    void SetIsPowerOfTwo(bool powerOfTwo);
    int GetColorFormat() const { return m_ColorFormat; }
    int GetDepthFormat() const { return m_DepthFormat; }
    bool GetIsCubemap() const { return m_IsCubemap; }
    bool GetIsPowerOfTwo() const { return m_IsPowerOfTwo; }
    void SetMipMap(bool mipmap) { m_MipMap = mipmap; }

    // Makes the texture (or the screen, null) the render target; flags bit 0
    // keeps the viewport. A texture that cannot be created leaves the screen.
    static void SetActive(RenderTexture* texture, int face = -1, int flags = 0);
    static RenderTexture* GetActive();
    // The screen becomes the target, then every render texture is released.
    static void ReleaseAll();
    // Puts the texture under the name on the global property sheet with an
    // identity placement; null without a global sheet.
    static ShaderKit::TexEnv* SetGlobalProperty(RenderTexture* texture, FastPropertyName name);

protected:
    ~RenderTexture() override;

private:
    void DestroySurfaces();
    void UpdateTexelSize();
    bool RefuseWhileCreated(const char* message);

    int m_Width;
    int m_Height;
    int m_DepthFormat;
    int m_ColorFormat;
    bool m_IsPowerOfTwo;
    bool m_IsCubemap;
    bool m_MipMap;

    RenderSurface* m_ColorHandle;
    RenderSurface* m_DepthHandle;
    int m_ColorBytes;
    int m_DepthBytes;
    ListNode<RenderTexture> m_AllNode;
};

class RenderBufferManager
{
public:
    RenderBufferManager() : m_Free(FreeAllocator(&m_NodePool)) {}
    ~RenderBufferManager();
    RenderBufferManager(const RenderBufferManager&) = delete;
    RenderBufferManager& operator=(const RenderBufferManager&) = delete;

    // width or height -1: the current camera's pixel viewport size on that side.
    // Null for a bad cube request or a -1 side without a current camera.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, bool cube,
                                 bool powerOfTwo);
    // Refuses (logged) a texture it did not lend; null is ignored.
    void ReleaseTempBuffer(RenderTexture* texture);
    // The same by instance ID, for holders that lent the texture to scripts:
    // a texture a script destroyed meanwhile only leaves the lent set. 0 is ignored.
    void ReleaseTempBufferByID(int instanceID);
    // Once per frame: destroys buffers free for more than 15 frames.
    void GarbageCollect();
    void DestroyAll();
    // Empties both collections without destroying (the objects are being deleted anyway).
    void Forget();

    size_t GetFreeCount() const { return m_Free.size(); }
    size_t GetTakenCount() const { return m_Taken.size(); }

private:
    // A new buffer the memory budget refuses is made again after the free ones are destroyed.
    void MakeRoomFor(RenderTexture& texture);
    void DestroyFree();

    struct FreeEntry
    {
        int frameStamp;
        int instanceID;
    };

    // The free list's nodes come from a "mempoolalloc" pool: a stamp, an ID and two links each.
    typedef DelayedCallNodeAllocator<FreeEntry> FreeAllocator;
    DelayedCallNodePool m_NodePool;
    std::list<FreeEntry, FreeAllocator> m_Free; // oldest release first
    std::set<int> m_Taken;
    int m_BufferCount = 0;
    int m_FrameCount = 0;
};

// Made by the player before graphics and deleted at shutdown.
void CreateRenderBufferManager();
void DeleteRenderBufferManager();
// Null outside that span.
RenderBufferManager* GetRenderBufferManagerPtr();
RenderBufferManager& GetRenderBufferManager();
