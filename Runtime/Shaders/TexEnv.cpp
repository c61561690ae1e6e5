/*
 * Keeps a texture binding with its placement and turns it into device state. Texture setters
 * choose the handle to bind, falling back to a named default, and enter the object in the
 * texture's list of users; placement setters keep a matrix and an identity flag up to date. For
 * drawing, ResolveStageTexEnv finds the environment, PrepareDeviceState fills a TexEnvDeviceState
 * and ApplyToDevice sends it to a texture unit. The built-in textures have one shared environment
 * per name row, filled by InitializeBuiltinTextures, which has to run before defaults can resolve
 * to them.
 */
#include "Runtime/Shaders/TexEnv.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstring>

namespace
{
const float kPlacementEpsilon = 0.000001f;
const float kSinglePrecisionPi = 3.1415927f;

BuiltinShaderParams s_StandInBuiltinParams;
ShaderKit::TexEnv s_BuiltinTexEnvs[kBuiltinTextureNameCount];
} // namespace

BuiltinShaderParams& GetShaderKitBuiltinParams()
{
    // Callers get a usable block even before there is a device. A reference kept while the device
    // is created would still point to the local block.
    return g_GfxDevice ? g_GfxDevice->GetBuiltinParamValues() : s_StandInBuiltinParams;
}

ShaderKit::TexEnv& GetBuiltinTexEnv(int row)
{
    // The row is not checked and must lie from 0 to kBuiltinTextureNameCount - 1, as it does for
    // IDs made from the texture name table.
    return s_BuiltinTexEnvs[row];
}

void InitializeBuiltinTextures()
{
    static bool s_Initialized = false;
    if (s_Initialized)
        return;
    // Later calls do nothing, so the texel sizes below reach only the parameter block that is
    // current at the first call.
    s_Initialized = true;
    CreateBuiltinTextures();
    // Rows of the built-in texture names (white, black, red, gray, grey,
    // grayscaleRamp, greyscaleRamp, bump, lightmap, kestrom_Lightmap,
    // kestrom_LightmapInd) and the texture each shows.
    static const BuiltinTextureKind kTextureOfRow[kBuiltinTextureNameCount] = {
        kBuiltinTextureWhite, kBuiltinTextureBlack,         kBuiltinTextureRed,           kBuiltinTextureGray,
        kBuiltinTextureGray,  kBuiltinTextureGrayscaleRamp, kBuiltinTextureGrayscaleRamp, kBuiltinTextureBump,
        kBuiltinTextureBlack, kBuiltinTextureBlack,         kBuiltinTextureBlack};
    // Their texel sizes follow in the same order from "white_TexelSize" on.
    const int firstTexelSizeRow = []
    {
        int row = 0;
        FindBuiltinVectorName("white_TexelSize", &row);
        return row;
    }();
    // With "white_TexelSize" at vector row 61, texture row 5 (grayscaleRamp) writes its size to
    // vector 66. This holds only while both name tables and kTextureOfRow keep the same order.
    for (int row = 0; row < kBuiltinTextureNameCount; ++row)
    {
        s_BuiltinTexEnvs[row].SetTexture(GetBuiltinTexture(kTextureOfRow[row]),
                                         GetShaderKitBuiltinParams().vectors[firstTexelSizeRow + row]);
    }
}

const char* GetTextureDimensionName(int dimension)
{
    // Indexed by the dimension value, so the order must follow the kTexDim constants.
    static const char* const kNames[] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    return dimension >= 0 && dimension <= kTexDimAny ? kNames[dimension] : "?";
}

bool IsTextureDimensionSupported(int dimension)
{
    if (dimension == kTexDim3D)
        return g_GraphicsCaps.has3DTextures;
    if (dimension == kTexDimCube)
        return g_GraphicsCaps.hasCubeMaps;
    return true;
}

namespace ShaderKit
{

TexEnv::TexEnv()
    : m_Dimension(kTexDimNone), m_DeclaredDimension(kTexDimAny), m_TextureHandle(0), m_BoundHandle(0),
      m_ScaleOffset(nullptr), m_UVScale{1.0f, 1.0f}, m_MipBias(0.0f), m_TexGen(kTexGenNone),
      m_DefaultTextureName(-1)
{
    ResetPlacement();
}

// No setter below turns m_IsIdentity back on: a scale of 2 set back to 1 leaves an identity matrix
// with the flag off, which merely forgoes the shortcut.
void TexEnv::ResetPlacement()
{
    m_Matrix.SetIdentity();
    m_MatrixProperty = -1;
    m_IsIdentity = true;
    m_Scale[0] = m_Scale[1] = 1.0f;
    m_Offset[0] = m_Offset[1] = 0.0f;
    m_Pivot[0] = m_Pivot[1] = 0.0f;
    m_Rotation = 0.0f;
}

// The default name is only stored here; it is resolved at the next assignment with handle 0. A
// null or empty matrixName means the environment uses its own matrix.
void TexEnv::InitFromParsed(const char* matrixName, const char* defaultTextureName, int dimension, int texGen)
{
    FastPropertyName defaultName;
    defaultName.Init(defaultTextureName);
    m_DefaultTextureName = defaultName.index;
    ResetPlacement();
    if (matrixName && matrixName[0])
    {
        FastPropertyName matrixProperty;
        matrixProperty.Init(matrixName);
        m_MatrixProperty = matrixProperty.index;
        m_IsIdentity = false;
    }
    m_Dimension = m_DeclaredDimension = dimension;
    m_TexGen = texGen;
}

void TexEnv::InitFrom(const TexEnv& source)
{
    m_Dimension = source.m_Dimension;
    m_DeclaredDimension = source.m_DeclaredDimension;
    m_TextureHandle = source.m_TextureHandle;
    m_BoundHandle = source.m_BoundHandle;
    m_UVScale[0] = source.m_UVScale[0];
    m_UVScale[1] = source.m_UVScale[1];
    m_MipBias = source.m_MipBias;
    m_Matrix = source.m_Matrix;
    m_MatrixProperty = source.m_MatrixProperty;
    std::memcpy(m_Scale, source.m_Scale, sizeof(m_Scale));
    std::memcpy(m_Offset, source.m_Offset, sizeof(m_Offset));
    std::memcpy(m_Pivot, source.m_Pivot, sizeof(m_Pivot));
    m_Rotation = source.m_Rotation;
    m_IsIdentity = source.m_IsIdentity;
    m_TexGen = source.m_TexGen;
    m_DefaultTextureName = source.m_DefaultTextureName;
    // SetUVScale writes through this pointer, so a copied one would make this object overwrite the
    // source's values.
    m_ScaleOffset = nullptr;
    LeaveTexture();
    // There is no Texture pointer at hand to join, so the copy enters the user list through the
    // source's node, after leaving its own old list. The const_cast is needed because that relinks
    // the source's node.
    ListNode<TextureUser>& sourceNode = const_cast<TexEnv&>(source).GetTextureUserNode();
    if (sourceNode.IsInList())
        sourceNode.InsertAfter(GetTextureUserNode());
}

// Built-in names resolve through the shared environments, others through the global properties. A
// result of 0 is left for PrepareDeviceState to replace.
int TexEnv::ResolveDefaultHandle() const
{
    if (m_DefaultTextureName == -1)
        return 0;
    FastPropertyName name(m_DefaultTextureName);
    if (name.IsBuiltinTexture())
        return GetBuiltinTexEnv(name.BuiltinRow()).m_BoundHandle;
    const TexEnv* global = g_GlobalProperties ? g_GlobalProperties->FindTexEnv(name) : nullptr;
    return global ? global->m_BoundHandle : 0;
}

// The default is looked up at this moment and its handle kept. The old user list is left before
// the new one is joined, and without a texture the UV scale and mip bias stay neutral.
void TexEnv::AssignTexture(int handle, int dimension, Texture* texture, float* scaleOffset)
{
    m_TextureHandle = handle;
    m_ScaleOffset = scaleOffset;
    m_BoundHandle = handle != 0 ? handle : ResolveDefaultHandle();
    m_UVScale[0] = m_UVScale[1] = 1.0f;
    m_MipBias = 0.0f;
    m_Dimension = dimension;
    LeaveTexture();
    if (texture)
    {
        m_UVScale[0] = texture->GetUVScaleX();
        m_UVScale[1] = texture->GetUVScaleY();
        m_MipBias = texture->GetSettings().m_MipBias;
        JoinTexture(*texture);
    }
}

void TexEnv::SetTexture(Texture* texture, float* outTexelSize)
{
    if (!texture)
    {
        AssignTexture(0, kTexDimNone, nullptr, nullptr);
        return;
    }
    AssignTexture(texture->GetTextureID(), texture->GetDimension(), texture, nullptr);
    // The assignment is already done, so a mismatch is reported but the texture stays bound. An
    // undeclared dimension (kTexDimAny) accepts every texture.
    if (m_DeclaredDimension != kTexDimAny && m_DeclaredDimension != texture->GetDimension())
    {
        ErrorString(FormatString("Error assigning %s texture to %s texture property: Dimensions must match",
                                 GetTextureDimensionName(texture->GetDimension()),
                                 GetTextureDimensionName(m_DeclaredDimension)));
    }
    if (outTexelSize)
    {
        outTexelSize[0] = texture->GetTexelSizeX();
        outTexelSize[1] = texture->GetTexelSizeY();
        outTexelSize[2] = static_cast<float>(texture->GetGLWidth());
        outTexelSize[3] = static_cast<float>(texture->GetGLHeight());
    }
}

// Binds a bare handle with no Texture behind it, so the object leaves its user list and the caller
// has to supply the UV scale.
void TexEnv::SetTextureHandle(int handle, float uvScaleX, float uvScaleY)
{
    m_BoundHandle = handle;
    m_MipBias = 0.0f;
    LeaveTexture();
    m_UVScale[0] = uvScaleX;
    m_UVScale[1] = uvScaleY;
    m_ScaleOffset = nullptr;
}

// The scale written out includes the UV scale: 2 at a UV scale of 0.5 gives 1. m_Matrix needs no
// rebuild, because PrepareDeviceState applies the UV scale itself.
void TexEnv::SetUVScale(float x, float y)
{
    m_UVScale[0] = x;
    m_UVScale[1] = y;
    if (m_ScaleOffset)
    {
        m_ScaleOffset[0] = m_Scale[0] * x;
        m_ScaleOffset[1] = m_Scale[1] * y;
        m_ScaleOffset[2] = m_Offset[0];
        m_ScaleOffset[3] = m_Offset[1];
    }
}

// Both components must be near neutral to snap; a scale of (1.0000001, 2) is stored as given.
void TexEnv::SetPlacementPair(float (&target)[2], float x, float y, float neutral)
{
    // Values within a hair of neutral snap to it and keep a known identity.
    if (std::fabs(x - neutral) < kPlacementEpsilon && std::fabs(y - neutral) < kPlacementEpsilon)
    {
        target[0] = target[1] = neutral;
    }
    else
    {
        target[0] = x;
        target[1] = y;
        m_IsIdentity = false;
    }
    RebuildMatrix();
}

void TexEnv::SetScale(float x, float y)
{
    SetPlacementPair(m_Scale, x, y, 1.0f);
}

void TexEnv::SetOffset(float x, float y)
{
    SetPlacementPair(m_Offset, x, y, 0.0f);
}

// The identity flag can stay: with scale 1 and no rotation the pivot cancels out of the
// translation in RebuildMatrix.
void TexEnv::SetPivot(float x, float y)
{
    m_Pivot[0] = x;
    m_Pivot[1] = y;
    RebuildMatrix();
}

void TexEnv::SetRotation(float degrees)
{
    m_Rotation = degrees;
    if (std::fabs(degrees) >= kPlacementEpsilon)
        m_IsIdentity = false;
    RebuildMatrix();
}

// Indices 0 and 1 are the scale, 2 and 3 the offset, so index 3 sets m_Offset[1]; others are
// ignored. Unlike SetPlacementPair, this clears the identity flag even for a neutral value.
void TexEnv::SetPlacementComponent(int index, float value)
{
    if (index < 0 || index > 3)
        return;
    m_IsIdentity = false;
    float* target = index < 2 ? &m_Scale[index] : &m_Offset[index - 2];
    *target = value;
    if (m_Rotation != 0.0f)
    {
        RebuildMatrix();
        return;
    }
    float* entries = m_Matrix.GetPtr();
    entries[0] = m_Scale[0];
    entries[5] = m_Scale[1];
    entries[12] = m_Offset[0];
    entries[13] = m_Offset[1];
}

// Dropping the matrix property makes this matrix the one in use. The scale, offset, pivot and
// rotation fields are kept, so the next setter that calls RebuildMatrix replaces it.
void TexEnv::SetMatrix(const float matrix[16])
{
    m_MatrixProperty = -1;
    std::memcpy(m_Matrix.GetPtr(), matrix, sizeof(float) * 16);
    m_IsIdentity = false;
}

// Builds a column-major matrix that scales and rotates about the pivot, then adds the offset; the
// pivot itself lands on pivot plus offset. With scale 2, pivot 0.5 and no rotation, m[12] is 0.5 -
// 0.5 * 2 = -0.5, so 0.5 maps to 2 * 0.5 - 0.5 = 0.5.
void TexEnv::RebuildMatrix()
{
    float s = 0.0f;
    float c = 1.0f;
    if (m_Rotation != 0.0f)
    {
        const float angle = m_Rotation / 360.0f * 2.0f * kSinglePrecisionPi;
        s = std::sin(angle);
        c = std::cos(angle);
    }
    const float sx = m_Scale[0], sy = m_Scale[1];
    const float px = m_Pivot[0], py = m_Pivot[1];
    float* m = m_Matrix.GetPtr();
    std::memset(m, 0, sizeof(float) * 16);
    m[0] = sx * c;
    m[1] = -(s * sx);
    m[4] = sy * s;
    m[5] = sy * c;
    m[12] = px + m_Offset[0] - px * (sx * c) - (sy * s) * py;
    m[13] = py + m_Offset[1] + (s * sx) * px - py * (sy * c);
    m[10] = 1.0f;
    m[15] = 1.0f;
}

void TexEnv::PrepareDeviceState(int propertyID, const PropertySheet* sheet, TexEnvDeviceState& out)
{
    // The fallback is stored in the members, so it is chosen once and lasts until another texture
    // is assigned. The dimension changes with it to match the fallback handle.
    if (m_BoundHandle == 0)
    {
        m_BoundHandle = GetDefaultTextureID(m_DeclaredDimension);
        m_Dimension = m_DeclaredDimension == kTexDimNone || m_DeclaredDimension == kTexDimAny
                          ? kTexDim2D
                          : m_DeclaredDimension;
    }
    out.textureHandle = m_BoundHandle;
    out.propertyID = propertyID;
    out.matrix = m_MatrixProperty == -1 ? m_Matrix : PropertySheet::GetMatrix(sheet, m_MatrixProperty);
    bool identity = m_IsIdentity && m_MatrixProperty == -1;
    // Scales the first two rows of the copy in out, translation included: an offset of 0.5 at UV
    // scale 0.5 becomes 0.25. m_Matrix is untouched, so repeated calls do not accumulate.
    if (m_UVScale[0] != 1.0f || m_UVScale[1] != 1.0f)
    {
        identity = false;
        float* m = out.matrix.GetPtr();
        for (int column = 0; column < 4; ++column)
        {
            m[column * 4 + 0] *= m_UVScale[0];
            m[column * 4 + 1] *= m_UVScale[1];
        }
    }
    // The dimension takes the low four bits and the texgen mode the high four: 2 and 1 pack to
    // 0x12.
    out.dimensionAndTexGen = static_cast<uint8_t>((m_Dimension & 0x0F) | ((m_TexGen & 0x0F) << 4));
    out.flags = identity ? 1 : 0;
    out.mipBias = m_MipBias;
}

void TexEnv::ApplyToDevice(GfxDevice& device, int unit, const TexEnvDeviceState& state)
{
    device.BindTexture(unit, state.textureHandle, state.GetDimension());
    // Units from kMaxSupportedTextureUnits on get a texture and a bias but no transform.
    if (unit < kMaxSupportedTextureUnits)
        device.SetTextureTransform(unit, state.GetDimension(), state.GetTexGen(), state.IsIdentity(),
                                   state.matrix);
    device.SetTextureBias(unit, state.mipBias);
}

// The matrix property is set on the environment itself, not on a copy, so its device state has to
// be prepared before another stage resolves it with a different matrix. The result can be null.
TexEnv* ResolveStageTexEnv(int textureProperty, int matrixProperty, const PropertySheet* sheet)
{
    TexEnv* env = PropertySheet::GetTexEnv(sheet, textureProperty, kTexDimAny);
    if (env && matrixProperty != -1)
        env->SetMatrixProperty(matrixProperty);
    return env;
}

} // namespace ShaderKit
