#pragma once
// ShaderKit::PropertySheet: the floats, vectors, matrices and textures that
// shader passes read, keyed by property ID. Lookups fall back from the
// device's built-in block (tagged IDs) to the sheet, then the global sheet,
// then a default, so a missing value never fails.
//
// A texture entry owns its environment and points at its "_ST" and
// "_TexelSize" vectors. Those live in this sheet's vector map (std::map keeps
// its nodes in place, so the pointers stay good as entries are added) or, for
// built-in names, in the device's block.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

#include <cstddef>
#include <map>

class Texture;

namespace ShaderKit
{
class TexEnv;

// x, y, z, w (a colour is r, g, b, a).
struct ShaderVector
{
    float v[4];
};

struct TexEnvProperty
{
    TexEnv* texEnv;
    float* scaleOffset;
    float* texelSize;
};

class PropertySheet
{
public:
    PropertySheet() = default;
    PropertySheet(const PropertySheet& source);
    PropertySheet& operator=(const PropertySheet&) = delete;
    ~PropertySheet();

    void SetFloat(FastPropertyName id, float value) { m_Floats[id.index] = value; }
    void SetVector(FastPropertyName id, float x, float y, float z, float w)
    {
        m_Vectors[id.index] = {{x, y, z, w}};
    }
    void SetMatrix(FastPropertyName id, const Matrix4x4f& matrix) { m_Matrices[id.index] = matrix; }
    void SetVectorComponent(FastPropertyName id, int component, float value);

    TexEnv* SetTexture(FastPropertyName id, Texture* texture);
    void SetTextureWithPlacement(FastPropertyName id, Texture* texture, float scaleX, float scaleY,
                                 float offsetX, float offsetY, float pivotX, float pivotY, float rotation);
    void SetTextureScale(FastPropertyName id, float x, float y);
    void SetTextureOffset(FastPropertyName id, float x, float y);
    void SetTextureScaleOffsetComponent(FastPropertyName id, int component, float value);
    void SetTextureRotation(FastPropertyName id, float degrees);
    TexEnvProperty& GetOrCreateTextureProperty(FastPropertyName id);

    // This sheet only.
    bool HasFloat(FastPropertyName id) const { return m_Floats.count(id.index) != 0; }
    bool HasVector(FastPropertyName id) const { return m_Vectors.count(id.index) != 0; }
    bool HasMatrix(FastPropertyName id) const { return m_Matrices.count(id.index) != 0; }
    bool HasTexture(FastPropertyName id) const { return m_Textures.count(id.index) != 0; }
    bool HasProperty(FastPropertyName id) const
    {
        return HasFloat(id) || HasVector(id) || HasMatrix(id) || HasTexture(id);
    }
    const float* FindFloat(FastPropertyName id) const;
    const ShaderVector* FindVector(FastPropertyName id) const;
    const Matrix4x4f* FindMatrix(FastPropertyName id) const;
    TexEnv* FindTexEnv(FastPropertyName id) const;
    const TexEnvProperty* FindTextureProperty(FastPropertyName id) const;
    // The sheet object and each entry's key and value (no environments, no
    // map overhead).
    size_t GetMemoryUsage() const;

    // The sheet's own entries, keyed by property ID.
    const std::map<int, float>& GetFloats() const { return m_Floats; }
    const std::map<int, ShaderVector>& GetVectors() const { return m_Vectors; }
    const std::map<int, TexEnvProperty>& GetTextures() const { return m_Textures; }

    // Lookups with fallback; sheet may be null (global sheet and defaults only).
    static float GetFloat(const PropertySheet* sheet, int id);
    static ShaderVector GetVector(const PropertySheet* sheet, int id);
    static Matrix4x4f GetMatrix(const PropertySheet* sheet, int id);
    static void GetTextureDimensionAndTexGen(const PropertySheet* sheet, int id, int& outDimension,
                                             int& outTexGen);
    // Never null once the ShaderKit is initialised.
    static TexEnv* GetTexEnv(const PropertySheet* sheet, int id, int wantedDimension);

private:
    // False when texture is null (the entry is cleared).
    bool AssignTextureOrClear(TexEnvProperty& property, Texture* texture);
    void WriteScaleOffsetAndTexelSize(TexEnvProperty& property, Texture& texture);
    void CheckDimension(FastPropertyName id, const TexEnv& env, Texture& texture) const;
    float* GetOrCreateAuxiliaryVector(FastPropertyName id, const char* suffix, const ShaderVector& initial);
    float* RepointAuxiliaryVector(const PropertySheet& source, const float* pointer);

    std::map<int, float> m_Floats;
    std::map<int, ShaderVector> m_Vectors;
    std::map<int, Matrix4x4f> m_Matrices;
    std::map<int, TexEnvProperty> m_Textures;
};

extern PropertySheet* g_GlobalProperties;
// Entry d stands for texture dimension d (0-5), with no texture.
extern TexEnv* g_DefaultTexEnvs[6];
extern int g_GlobalMaximumShaderLOD;

// Once per run; later calls return at once.
void InitShaderKit();
// Frees the global sheet, the default environments, the name and keyword
// maps and the tag registry.
void CleanupShaderKit();

} // namespace ShaderKit
