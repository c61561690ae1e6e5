#pragma once
// Procedurally generated materials: SubstanceArchive holds a generator
// package as opaque bytes; ProceduralMaterial names its package, inputs and
// the textures it produces; ProceduralTexture carries its generation
// parameters and a baked copy of its pixels, which is what it shows:
// nothing here runs a generator, and the generation fields are stored data
// only. None of the three is in the class registry, so no data makes one.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/Material.h"

#include <set>
#include <string>
#include <vector>

class Texture2D;

constexpr int ClassID_SubstanceArchive = 184;
constexpr int ClassID_ProceduralMaterial = 185;
constexpr int ClassID_ProceduralTexture = 186;

class SubstanceArchive : public NamedObject
{
    DECLARE_OBJECT_CLASS(SubstanceArchive, NamedObject)
    DECLARE_OBJECT_SERIALIZE()

public:
    SubstanceArchive(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}
    std::vector<UInt8>& GetPackageData() { return m_PackageData; }

protected:
    ~SubstanceArchive() override = default;

private:
    std::vector<UInt8> m_PackageData;
};

struct SubstanceValue
{
    float scalar[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SubstanceEnumItem
{
    int value = 0;
    std::string text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SubstanceInput
{
    std::string name;
    int type = 1;
    SubstanceValue value;
    int internalType = 0;
    UInt32 internalIndex = 0;
    float minimum = -3.4028235e38f;
    float maximum = 3.4028235e38f;
    float step = 0.0f;
    std::vector<SubstanceEnumItem> enumValues;
    UInt32 flags = 8;
    std::set<UInt32> alteredTexturesUID;

    static const char* GetTypeString() { return "SubstanceInput"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class ProceduralTexture;

class ProceduralMaterial : public Material
{
    DECLARE_OBJECT_CLASS(ProceduralMaterial, Material)
    DECLARE_OBJECT_SERIALIZE()

public:
    ProceduralMaterial(BaseAllocator* allocator, ObjectCreationMode mode);

    UInt32 GetFlags() const { return m_Flags; }
    void SetFlags(UInt32 flags) { m_Flags = flags; }
    std::vector<SubstanceInput>& GetInputs() { return m_Inputs; }
    std::vector<PPtr<ProceduralTexture>>& GetTextures() { return m_Textures; }

protected:
    ~ProceduralMaterial() override = default;

private:
    PPtr<SubstanceArchive> m_SubstancePackage;
    int m_MaximumSize;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    std::vector<SubstanceInput> m_Inputs;
    UInt32 m_Flags;
    int m_CacheSize;
};

struct TextureParameters
{
    int width = 0;
    int height = 0;
    int mipLevels = 0;
    int textureFormat = 4; // RGBA32

    static const char* GetTypeString() { return "TextureParameters"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class ProceduralTexture : public Texture
{
    DECLARE_OBJECT_CLASS(ProceduralTexture, Texture)
    DECLARE_OBJECT_SERIALIZE()

public:
    ProceduralTexture(BaseAllocator* allocator, ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    int GetDimension() const override { return 2; }
    // No pixels can be read back.
    bool ExtractImage(ImageReference*, int) const override { return false; }
    int GetDataWidth() const override { return m_TextureParameters.width; }
    int GetDataHeight() const override { return m_TextureParameters.height; }
    bool HasMipMap() const override { return m_TextureParameters.mipLevels != 1; }
    void ReloadToGfxDevice() override { UploadBakedTexture(); }

    // Uploads the baked pixels, replacing what the device held. Baked data
    // that its parameters do not describe (format, sides, mip count, bytes)
    // is refused with a logged error and nothing is uploaded.
    void UploadBakedTexture();
    bool IsUploaded() const { return (m_Flags & kUploadedFlag) != 0; }

    TextureParameters& GetTextureParameters() { return m_TextureParameters; }
    TextureParameters& GetBakedParameters() { return m_BakedParameters; }
    std::vector<UInt8>& GetBakedData() { return m_BakedData; }
    int GetGenerationFormat() const { return m_Format; }
    void SetGenerationFormat(int format) { m_Format = format; }

protected:
    ~ProceduralTexture() override;

private:
    static const int kUploadedFlag = 2;

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    UInt64 m_SubstanceTextureUID;
    int m_Type;
    int m_AlphaSource;
    int m_Format;
    TextureParameters m_TextureParameters;
    std::vector<UInt8> m_BakedData;
    TextureParameters m_BakedParameters;
    int m_Flags;
};
