/*
 * Reads and writes the stored forms of substance archives, procedural materials and their
 * textures, and turns a texture's baked pixels into a device texture. For a texture, Transfer
 * fills m_BakedData and m_BakedParameters, then AwakeFromLoad calls UploadBakedTexture, which
 * checks the byte count against the parameters before the device reads the buffer. Once m_TexID
 * holds an image, kUploadedFlag is set; a repeated upload and the destructor ask IsUploaded before
 * they delete the device texture. Nothing here generates pixels from a substance: only baked ones
 * are shown.
 */
#include "Runtime/Shaders/ProceduralMaterial.h"

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>

namespace
{

// The "m_Flags" bit 4 implies bit 1.
const UInt32 kImpliedFlagSource = 4;
const UInt32 kImpliedFlag = 1;

// Whether the baked bytes hold every level the parameters name; logs why not.
bool AreBakedPixelsComplete(const TextureParameters& baked, size_t byteCount)
{
    // Comes first because the mip and size calculations below need a known format and sides within
    // range. A width of 0 passes, as UploadBakedTexture has already turned it away.
    if (!IsValidTextureFormat(baked.textureFormat) || baked.width < 0 || baked.height <= 0 ||
        baked.width > kMaxTextureSide || baked.height > kMaxTextureSide)
    {
        ErrorString(FormatString("Procedural texture: baked pixels of %d x %d in format %d cannot be uploaded",
                                 baked.width, baked.height, baked.textureFormat));
        return false;
    }
    // A 4 x 2 texture has at most three levels: 4 x 2, 2 x 1 and 1 x 1.
    const int fullChain = CalculateMipMapCount(baked.width, baked.height, 1);
    if (baked.mipLevels < 0 || baked.mipLevels > fullChain)
    {
        ErrorString(FormatString("Procedural texture: %d mip levels where a %d x %d texture has at most %d",
                                 baked.mipLevels, baked.width, baked.height, fullChain));
        return false;
    }
    // A stored count of 0 means the base level alone.
    const int levels = baked.mipLevels > 0 ? baked.mipLevels : 1;
    // Summed in 64 bits so that a long chain of large levels does not overflow. A 4 x 2 texture
    // with three levels at 4 bytes a pixel needs 32 + 8 + 4 = 44 bytes; std::max keeps a side from
    // shrinking to 0.
    int64_t needed = 0;
    for (int level = 0; level < levels; ++level)
        needed += CalculateImageSize(std::max(baked.width >> level, 1), std::max(baked.height >> level, 1),
                                     baked.textureFormat);
    // Surplus bytes are accepted; only a shortfall, which would let the upload read past the
    // buffer, is refused.
    if (int64_t(byteCount) < needed)
    {
        ErrorString(FormatString("Procedural texture: %zu baked bytes where %lld are needed", byteCount,
                                 static_cast<long long>(needed)));
        return false;
    }
    return true;
}

} // namespace

// ---- SubstanceArchive ---------------------------------------------------------------------------------

template <class TransferFunction>
void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PackageData, "m_PackageData");
    // The byte array can have any length, so the stream is brought back to its alignment before
    // whatever follows.
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(SubstanceArchive)

// ---- ProceduralMaterial --------------------------------------------------------------------------------

template <class TransferFunction>
void SubstanceValue::Transfer(TransferFunction& transfer)
{
    // Each component goes under its own name, index included, so the four are stored as separate
    // fields and not as an array.
    transfer.Transfer(scalar[0], "scalar[0]");
    transfer.Transfer(scalar[1], "scalar[1]");
    transfer.Transfer(scalar[2], "scalar[2]");
    transfer.Transfer(scalar[3], "scalar[3]");
    transfer.Transfer(texture, "texture");
}

template <class TransferFunction>
void SubstanceEnumItem::Transfer(TransferFunction& transfer)
{
    transfer.TransferWithTypeName(value, "value", kIntTypeName);
    transfer.Transfer(text, "text");
}

template <class TransferFunction>
void SubstanceInput::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored order; swapping two of them would misread data stored
    // without field names.
    transfer.Transfer(name, "name");
    transfer.TransferWithTypeName(type, "type", kIntTypeName);
    transfer.Transfer(value, "value");
    transfer.TransferWithTypeName(internalType, "internalType", kIntTypeName);
    transfer.TransferWithTypeName(internalIndex, "internalIndex", kUnsignedIntTypeName);
    transfer.Transfer(minimum, "minimum");
    transfer.Transfer(maximum, "maximum");
    transfer.Transfer(step, "step");
    transfer.TransferWithTypeName(flags, "flags", kUnsignedIntTypeName);
    transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
    transfer.Transfer(enumValues, "enumValues");
}

ProceduralMaterial::ProceduralMaterial(BaseAllocator* allocator, ObjectCreationMode mode)
    : Material(allocator, mode), m_MaximumSize(9), m_Flags(0), m_CacheSize(0)
{
}

template <class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.TransferWithTypeName(m_MaximumSize, "m_MaximumSize", kIntTypeName);
    transfer.Transfer(m_Textures, "m_Textures");
    transfer.Transfer(m_Inputs, "m_Inputs");
    transfer.TransferWithTypeName(m_Flags, "m_Flags", kUnsignedIntTypeName);
    // Done on reads only and after the flags have arrived: a stored 4 becomes 5 in memory, while a
    // stored 2 stays 2.
    if (transfer.IsReading() && (m_Flags & kImpliedFlagSource) != 0)
        m_Flags |= kImpliedFlag;
    transfer.TransferWithTypeName(m_CacheSize, "m_CacheSize", kIntTypeName);
}

IMPLEMENT_OBJECT_SERIALIZE(ProceduralMaterial)

// ---- ProceduralTexture ----------------------------------------------------------------------------------

template <class TransferFunction>
void TextureParameters::Transfer(TransferFunction& transfer)
{
    transfer.TransferWithTypeName(width, "width", kIntTypeName);
    transfer.TransferWithTypeName(height, "height", kIntTypeName);
    transfer.TransferWithTypeName(mipLevels, "mipLevels", kIntTypeName);
    transfer.TransferWithTypeName(textureFormat, "textureFormat", kIntTypeName);
}

ProceduralTexture::ProceduralTexture(BaseAllocator* allocator, ObjectCreationMode mode)
    : Texture(allocator, mode), m_SubstanceTextureUID(0), m_Type(0), m_AlphaSource(0), m_Format(0), m_Flags(0)
{
}

ProceduralTexture::~ProceduralTexture()
{
    // The device can be gone before the last textures are, hence the null check.
    if (IsUploaded() && g_GfxDevice != nullptr)
        g_GfxDevice->DeleteTexture(m_TexID);
}

template <class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    // The texture base's own fields are not part of this form.
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    transfer.Transfer(m_SubstanceTextureUID, "m_SubstanceTextureUID");
    transfer.TransferWithTypeName(m_Type, "Type", kIntTypeName);
    transfer.TransferWithTypeName(m_AlphaSource, "AlphaSource", kIntTypeName);
    transfer.TransferWithTypeName(m_Format, "Format", kIntTypeName);
    // Any value other than 0 or 1 falls back to 0, on writes as well as reads.
    if (m_Format < 0 || m_Format > 1)
        m_Format = 0;
    transfer.Transfer(m_TextureParameters, "m_TextureParameters");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_BakedData, "m_BakedData");
    transfer.Align();
    // Separate from m_TextureParameters, whose width is zeroed after a read: the upload goes by
    // these values alone, so that reset does not hide the baked image.
    transfer.Transfer(m_BakedParameters, "m_BakedParameters");
    transfer.TransferWithTypeName(m_LightmapFormat, "m_LightmapFormat", kIntTypeName);
    // A loaded texture counts as not generated.
    if (transfer.IsReading())
        m_TextureParameters.width = 0;
}

IMPLEMENT_OBJECT_SERIALIZE(ProceduralTexture)

void ProceduralTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_SubstanceMaterial.Resolve();
    // Needs the baked bytes and parameters that Transfer has read by now.
    UploadBakedTexture();
}

void ProceduralTexture::UploadBakedTexture()
{
    const TextureParameters& baked = m_BakedParameters;
    // Width 0 means there is no baked image and is tested first, so that this ordinary case logs
    // nothing. An early return leaves an earlier upload and its flag as they were.
    if (baked.width == 0 || g_GfxDevice == nullptr || !AreBakedPixelsComplete(baked, m_BakedData.size()))
        return;
    // A second awake uploads into the same m_TexID, so the old device texture is released first.
    // That happens only after the new pixels have passed the check, so bad data does not cost the
    // texture its current image.
    if (IsUploaded())
        g_GfxDevice->DeleteTexture(m_TexID);
    const int levels = baked.mipLevels > 0 ? baked.mipLevels : 1;
    // Refused by the device's memory budget (it logs why): the question mark.
    if (!g_GfxDevice->UploadTexture2D(m_TexID, 2, m_BakedData.data(), baked.width, baked.height,
                                      baked.textureFormat, levels, true, GetMasterTextureLimit()))
        UploadQuestionMark(m_TexID, baked.mipLevels != 1, true);
    // Set for the question mark too, since it also occupies m_TexID and must be deleted later.
    // Transfer does not store m_Flags, so a newly loaded texture starts without this mark.
    m_Flags |= kUploadedFlag;
    // Comes after the upload because the settings are applied to the texture now in m_TexID.
    m_TextureSettings.Apply(m_TexID, 2, baked.mipLevels != 1);
}
