#pragma once
// Texture: the base of every texture asset (2D textures, cube maps, render
// textures, procedural textures). It holds the sampling settings, the
// device texture name, the part of the device texture the image covers and
// the list of texture environments that use it. Abstract: the class
// registry gets no producer for it.
//
// The global sampling limits live here too: the anisotropic filtering mode
// and the master texture limit, which the quality settings set.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Utilities/LinkedList.h"

class ImageReference;

// What a texture tells the texture environments that reference it. The
// shader system's texture environment implements it; each user sits in the
// list of at most one texture through its node.
class TextureUser
{
public:
    TextureUser() : m_TextureUserNode(this) {}
    virtual ~TextureUser() { m_TextureUserNode.RemoveFromList(); }
    TextureUser(const TextureUser&) = delete;
    TextureUser& operator=(const TextureUser&) = delete;

    virtual void SetMipBias(float bias) = 0;
    // The part of the device texture the image covers.
    virtual void SetUVScale(float x, float y) = 0;

    ListNode<TextureUser>& GetTextureUserNode() { return m_TextureUserNode; }

private:
    ListNode<TextureUser> m_TextureUserNode;
};

// Anisotropic filtering modes of the quality settings.
enum AnisotropicFilteringMode
{
    kAnisoDisabled = 0,
    kAnisoPerTexture = 1,
    kAnisoForceEnabled = 2,
};

class Texture : public NamedObject
{
    DECLARE_OBJECT_CLASS(Texture, NamedObject)

public:
    Texture(BaseAllocator* allocator, ObjectCreationMode mode);

    void CheckConsistency() override;
    void Reset() override;
    bool ShouldSkipReferenceTracking() const override { return true; }

    // ---- Operations of the texture kinds ------------------------------------------
    virtual int GetDimension() const = 0;
    // Copies one image, scaled to out's size, into out.
    virtual bool ExtractImage(ImageReference* out, int imageIndex = 0) const = 0;
    // The device texture that holds the padded copy, where one exists.
    virtual int GetUnscaledTextureID() const { return m_TexID; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual bool HasMipMap() const = 0;
    // Pushes the settings to the device and the mip bias to the users.
    virtual void ApplySettings();
    // Drops the device textures and uploads again.
    virtual void ReloadToGfxDevice() = 0;

    int GetTextureID() const { return m_TexID; }
    TextureSettings& GetSettings() { return m_TextureSettings; }
    const TextureSettings& GetSettings() const { return m_TextureSettings; }
    // Store the value; a change re-applies the settings.
    void SetFilterMode(int mode);
    void SetWrapMode(int mode);

    int GetLightmapFormat() const { return m_LightmapFormat; }
    void SetLightmapFormat(int format) { m_LightmapFormat = format; }
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }

    void AddTextureUser(TextureUser& user) { m_TextureUsers.push_back(user.GetTextureUserNode()); }
    void NotifyMipBiasChanged();
    void NotifyUVScaleChanged();

    // ---- Global sampling limits -------------------------------------------------------
    // The top mip levels that uploads skip (0 = full resolution).
    static int GetMasterTextureLimit();
    // A change is stored; with reloadTextures every texture, loaded or only
    // stored in an open file, is uploaded again.
    static void SetMasterTextureLimit(int limit, bool reloadTextures);
    static int GetAnisoLimit();
    // A change sets the user's anisotropy range and re-applies the settings
    // of every loaded texture.
    static void SetAnisoLimit(int mode);

protected:
    ~Texture() override;

    // What a name shows when the device refuses its pixels (past its memory
    // budget, told by the device): the question mark, with levels for a
    // mipmapped sampler.
    void UploadQuestionMark(int textureName, bool mipmapped, bool anew);

    TextureSettings m_TextureSettings;
    int m_TexID;
    int m_LightmapFormat;
    float m_UVScaleX;
    float m_UVScaleY;
    float m_TexelSizeX;
    float m_TexelSizeY;
    List<TextureUser> m_TextureUsers;
};
