#pragma once
// ShaderKit::TexEnv: the value of one texture property. Which texture (or
// which default texture) is bound, its dimension, how texture coordinates
// are generated, and the texture matrix built from scale, offset, pivot and
// rotation. The environment sits in its texture's list of users, so the
// texture pushes changes of its UV scale and mip bias into it; destroying
// either side first is safe, the list node unlinks itself.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

class GfxDevice;
struct BuiltinShaderParams;

// "NONE", "1D", "2D", "3D", "cubemap", "any"; "?" outside 0-5.
const char* GetTextureDimensionName(int dimension);
// 3 needs volume textures and 4 cube maps on the device; all else passes.
bool IsTextureDimensionSupported(int dimension);

// What a texture unit needs of an environment.
struct TexEnvDeviceState
{
    Matrix4x4f matrix;
    int textureHandle;
    int propertyID;
    float mipBias;
    uint8_t dimensionAndTexGen; // dimension in bits 0-3, texgen in bits 4-7
    uint8_t flags;              // bit 0: the matrix is the identity

    int GetDimension() const { return dimensionAndTexGen & 0x0F; }
    int GetTexGen() const { return dimensionAndTexGen >> 4; }
    bool IsIdentity() const { return (flags & 1) != 0; }
};

namespace ShaderKit
{
class PropertySheet;

class TexEnv : public TextureUser
{
public:
    TexEnv();

    // From a parsed texture property: its matrix-property name ("" for
    // none), default texture name ("" for none), dimension and texgen mode.
    void InitFromParsed(const char* matrixName, const char* defaultTextureName, int dimension, int texGen);
    // Copies all but the scale-and-offset vector and joins the source's texture.
    void InitFrom(const TexEnv& source);
    void ResetPlacement();

    // Assigns a texture (handle 0 = none, the default is resolved).
    void AssignTexture(int handle, int dimension, Texture* texture, float* scaleOffset);
    // For the built-in environments; logs a dimension mismatch and writes
    // the texel size into outTexelSize when given.
    void SetTexture(Texture* texture, float* outTexelSize = nullptr);
    // A raw device texture (immediate-mode GUI): leaves any texture's users.
    void SetTextureHandle(int handle, float uvScaleX, float uvScaleY);

    // TextureUser
    void SetUVScale(float x, float y) override;
    void SetMipBias(float bias) override { m_MipBias = bias; }

    void SetScale(float x, float y);
    void SetOffset(float x, float y);
    void SetPivot(float x, float y);
    void SetRotation(float degrees);
    // 0-1 scale x/y, 2-3 offset x/y.
    void SetPlacementComponent(int index, float value);
    void SetMatrix(const float matrix[16]);
    void SetTexGen(int mode) { m_TexGen = mode; }
    void SetMatrixProperty(int id)
    {
        m_MatrixProperty = id;
        m_IsIdentity = false;
    }
    void SetDeclaredDimension(int dimension) { m_DeclaredDimension = dimension; }
    void SetDimension(int dimension) { m_Dimension = dimension; }
    void SetScaleOffsetVector(float* vector) { m_ScaleOffset = vector; }
    void RebuildMatrix();

    void PrepareDeviceState(int propertyID, const PropertySheet* sheet, TexEnvDeviceState& out);
    static void ApplyToDevice(GfxDevice& device, int unit, const TexEnvDeviceState& state);

    int GetDimension() const { return m_Dimension; }
    int GetDeclaredDimension() const { return m_DeclaredDimension; }
    int GetTextureHandle() const { return m_TextureHandle; }
    int GetBoundHandle() const { return m_BoundHandle; }
    float GetUVScaleX() const { return m_UVScale[0]; }
    float GetUVScaleY() const { return m_UVScale[1]; }
    float GetMipBias() const { return m_MipBias; }
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    int GetMatrixProperty() const { return m_MatrixProperty; }
    float GetScaleX() const { return m_Scale[0]; }
    float GetScaleY() const { return m_Scale[1]; }
    float GetOffsetX() const { return m_Offset[0]; }
    float GetOffsetY() const { return m_Offset[1]; }
    float GetRotation() const { return m_Rotation; }
    bool IsIdentity() const { return m_IsIdentity; }
    int GetTexGen() const { return m_TexGen; }
    int GetDefaultTextureName() const { return m_DefaultTextureName; }
    bool IsLinkedToTexture() { return GetTextureUserNode().IsInList(); }

private:
    void LeaveTexture() { GetTextureUserNode().RemoveFromList(); }
    void JoinTexture(Texture& texture) { texture.AddTextureUser(*this); }
    int ResolveDefaultHandle() const;
    void SetPlacementPair(float (&target)[2], float x, float y, float neutral);

    int m_Dimension;
    int m_DeclaredDimension;
    int m_TextureHandle;
    int m_BoundHandle;
    float* m_ScaleOffset;
    float m_UVScale[2];
    float m_MipBias;
    Matrix4x4f m_Matrix;
    int m_MatrixProperty;
    float m_Scale[2];
    float m_Offset[2];
    float m_Pivot[2];
    float m_Rotation;
    bool m_IsIdentity;
    int m_TexGen;
    int m_DefaultTextureName;
};

// The environment for a pass's texture stage; a matrix property of the
// stage (-1 for none) replaces the environment's matrix.
TexEnv* ResolveStageTexEnv(int textureProperty, int matrixProperty, const PropertySheet* sheet);

} // namespace ShaderKit

// The built-in parameter block that tagged property IDs read: the device's,
// or before a device exists a process-wide stand-in.
BuiltinShaderParams& GetShaderKitBuiltinParams();
// The eleven environments of the built-in texture names, by row.
ShaderKit::TexEnv& GetBuiltinTexEnv(int row);
// Makes the built-in textures (once) and binds them to the environments of
// the built-in names, their texel sizes into the built-in block.
void InitializeBuiltinTextures();
