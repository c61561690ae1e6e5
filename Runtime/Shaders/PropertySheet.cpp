/*
 * Stores shader values by property ID and answers lookups that fall back step by step to a
 * default. The texture setters first get or make an entry, then change its environment and write
 * the derived placement and size into the entry's two vectors, so both must be updated together.
 * The static getters read the given sheet, then the shared global one; textures have further steps
 * in between and end at a shared environment per dimension. InitShaderKit creates the global sheet
 * and those environments, and CleanupShaderKit deletes them.
 */
#include "Runtime/Shaders/PropertySheet.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/LogAssert.h"

#include <climits>
#include <cmath>
#include <string>

namespace ShaderKit
{

PropertySheet* g_GlobalProperties = nullptr;
// Indexed by dimension and filled by InitShaderKit; GetTexEnv hands these out when nothing else
// qualifies, and callers do not own them.
TexEnv* g_DefaultTexEnvs[6] = {};
int g_GlobalMaximumShaderLOD = INT_MAX;

namespace
{
// Scale 1, 1 and offset 0, 0: texture coordinates pass through unchanged.
const ShaderVector kDefaultScaleOffset = {{1.0f, 1.0f, 0.0f, 0.0f}};
const ShaderVector kDefaultTexelSize = {{1.0f, 1.0f, 1.0f, 1.0f}};

bool s_ShaderKitInitialized = false;

// Overwrites the four floats in place. Entries keep raw pointers to this storage, so the values
// change while the address must not.
void WriteVector(float* target, const ShaderVector& value)
{
    for (int i = 0; i < 4; ++i)
        target[i] = value.v[i];
}

Matrix4x4f IdentityMatrix()
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    return matrix;
}

// An environment without a texture (handle 0) does not qualify even when its dimension matches,
// which makes GetTexEnv go on to its next fallback.
bool Qualifies(const TexEnv* env, int wantedDimension)
{
    return env && env->GetTextureHandle() != 0 &&
           (wantedDimension == kTexDimAny || env->GetDimension() == wantedDimension);
}

// The auxiliary vectors of built-in names sit in the device's block.
bool IsInBuiltinBlock(const float* pointer)
{
    const BuiltinShaderParams& params = GetShaderKitBuiltinParams();
    const float* first = &params.vectors[0][0];
    return pointer >= first && pointer < first + kBuiltinVectorParamCount * 4;
}
} // namespace

// The copied environments need vectors of their own: the source's pointers lead into the source's
// map and would dangle once it is deleted. The initialiser list copies m_Vectors first, so the
// repointed vectors already hold the right values.
PropertySheet::PropertySheet(const PropertySheet& source)
    : m_Floats(source.m_Floats), m_Vectors(source.m_Vectors), m_Matrices(source.m_Matrices)
{
    for (const auto& entry : source.m_Textures)
    {
        const TexEnvProperty& from = entry.second;
        TexEnvProperty to;
        to.texEnv = new TexEnv();
        to.texEnv->InitFrom(*from.texEnv);
        to.scaleOffset = RepointAuxiliaryVector(source, from.scaleOffset);
        to.texelSize = RepointAuxiliaryVector(source, from.texelSize);
        // InitFrom reads the source's environment, so the copy is pointed at this sheet's vector
        // afterwards.
        to.texEnv->SetScaleOffsetVector(to.scaleOffset);
        m_Textures.emplace(entry.first, to);
    }
}

PropertySheet::~PropertySheet()
{
    // An environment leaves its texture's user list as it is deleted.
    for (auto& entry : m_Textures)
        delete entry.second.texEnv;
}

// Translates a pointer into the source's vectors to the same key in this sheet, by searching the
// source's map for the address. Pointers into the device's block are shared by all sheets and are
// kept as they are. Null, or an address found in neither place, gives null.
float* PropertySheet::RepointAuxiliaryVector(const PropertySheet& source, const float* pointer)
{
    if (!pointer || IsInBuiltinBlock(pointer))
        return const_cast<float*>(pointer);
    for (const auto& vector : source.m_Vectors)
    {
        if (vector.second.v == pointer)
            return m_Vectors[vector.first].v;
    }
    return nullptr;
}

// A missing vector starts as zeros, so setting component 2 to 5 on a new ID gives (0, 0, 5, 0).
// emplace leaves an existing vector alone and only the one component changes. A component outside
// 0-3 returns before anything is created.
void PropertySheet::SetVectorComponent(FastPropertyName id, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    auto inserted = m_Vectors.emplace(id.index, ShaderVector{{0.0f, 0.0f, 0.0f, 0.0f}});
    inserted.first->second.v[component] = value;
}

// Builds the name by appending the suffix, so "_MainTex" with "_ST" gives "_MainTex_ST". A
// built-in name yields the device's row with its contents untouched. Otherwise emplace applies the
// initial value only if the vector is new: one set before its texture keeps its value.
float* PropertySheet::GetOrCreateAuxiliaryVector(FastPropertyName id, const char* suffix,
                                                 const ShaderVector& initial)
{
    const std::string name = std::string(id.GetName()) + suffix;
    int row;
    if (FindBuiltinVectorName(name.c_str(), &row))
        return GetShaderKitBuiltinParams().vectors[row];
    FastPropertyName auxiliary;
    auxiliary.Init(name.c_str());
    return m_Vectors.emplace(auxiliary.index, initial).first->second.v;
}

// The entry owns the new environment until the destructor deletes it. The returned reference stays
// valid while other entries are added.
TexEnvProperty& PropertySheet::GetOrCreateTextureProperty(FastPropertyName id)
{
    auto found = m_Textures.find(id.index);
    if (found != m_Textures.end())
        return found->second;
    TexEnvProperty property;
    property.texEnv = new TexEnv();
    property.scaleOffset = GetOrCreateAuxiliaryVector(id, "_ST", kDefaultScaleOffset);
    property.texelSize = GetOrCreateAuxiliaryVector(id, "_TexelSize", kDefaultTexelSize);
    return m_Textures.emplace(id.index, property).first->second;
}

// Derives both vectors from the environment and the texture, so it has to run after any change to
// scale or offset. The scale written is the product of the user's scale and the environment's UV
// scale: 2 with a UV scale of 0.5 is written as 1. The offset is written unscaled.
void PropertySheet::WriteScaleOffsetAndTexelSize(TexEnvProperty& property, Texture& texture)
{
    const TexEnv& env = *property.texEnv;
    WriteVector(property.scaleOffset,
                {{env.GetScaleX() * env.GetUVScaleX(), env.GetScaleY() * env.GetUVScaleY(), env.GetOffsetX(),
                  env.GetOffsetY()}});
    // The last two components hold the size itself: a texture whose GL size is 256 by 128 gives z
    // = 256 and w = 128.
    WriteVector(property.texelSize,
                {{texture.GetTexelSizeX(), texture.GetTexelSizeY(), static_cast<float>(texture.GetGLWidth()),
                  static_cast<float>(texture.GetGLHeight())}});
}

// Only logs: the mismatched texture stays assigned. GetTexEnv compares the environment's actual
// dimension, not the declared one, so a lookup for the declared dimension passes over such an
// entry.
void PropertySheet::CheckDimension(FastPropertyName id, const TexEnv& env, Texture& texture) const
{
    const int declared = env.GetDeclaredDimension();
    if (declared == kTexDimAny || declared == texture.GetDimension())
        return;
    ErrorString(FormatString("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                             GetTextureDimensionName(texture.GetDimension()),
                             GetTextureDimensionName(declared), id.GetName()));
}

// Clearing keeps the entry and its environment, so pointers to them stay valid, and resets both
// vectors so that no values of the old texture linger. The caller writes the vectors only when a
// texture was assigned.
bool PropertySheet::AssignTextureOrClear(TexEnvProperty& property, Texture* texture)
{
    TexEnv& env = *property.texEnv;
    if (!texture)
    {
        env.AssignTexture(0, kTexDimNone, nullptr, nullptr);
        WriteVector(property.scaleOffset, kDefaultScaleOffset);
        WriteVector(property.texelSize, kDefaultTexelSize);
        return false;
    }
    env.AssignTexture(texture->GetTextureID(), texture->GetDimension(), texture, property.scaleOffset);
    return true;
}

TexEnv* PropertySheet::SetTexture(FastPropertyName id, Texture* texture)
{
    TexEnvProperty& property = GetOrCreateTextureProperty(id);
    if (AssignTextureOrClear(property, texture))
    {
        WriteScaleOffsetAndTexelSize(property, *texture);
        CheckDimension(id, *property.texEnv, *texture);
    }
    return property.texEnv;
}

// With a null texture the entry is cleared and the placement arguments are ignored.
void PropertySheet::SetTextureWithPlacement(FastPropertyName id, Texture* texture, float scaleX, float scaleY,
                                            float offsetX, float offsetY, float pivotX, float pivotY,
                                            float rotation)
{
    TexEnvProperty& property = GetOrCreateTextureProperty(id);
    if (!AssignTextureOrClear(property, texture))
        return;
    TexEnv& env = *property.texEnv;
    env.SetOffset(offsetX, offsetY);
    env.SetScale(scaleX, scaleY);
    env.SetPivot(pivotX, pivotY);
    env.SetRotation(rotation);
    // Written once, after the setters above, because the vector is computed from the environment's
    // scale and offset.
    WriteScaleOffsetAndTexelSize(property, *texture);
    CheckDimension(id, env, *texture);
}

// Updates the two scale floats directly, since no texture is at hand here to recompute the whole
// entry. The environment keeps the plain scale and the vector gets it multiplied by the UV scale.
void PropertySheet::SetTextureScale(FastPropertyName id, float x, float y)
{
    TexEnvProperty& property = GetOrCreateTextureProperty(id);
    property.texEnv->SetScale(x, y);
    property.scaleOffset[0] = x * property.texEnv->GetUVScaleX();
    property.scaleOffset[1] = y * property.texEnv->GetUVScaleY();
}

void PropertySheet::SetTextureOffset(FastPropertyName id, float x, float y)
{
    TexEnvProperty& property = GetOrCreateTextureProperty(id);
    property.texEnv->SetOffset(x, y);
    property.scaleOffset[2] = x;
    property.scaleOffset[3] = y;
}

// Components 0 and 1 are the scale, 2 and 3 the offset. Only the scale takes the UV factor: with a
// UV scale of 0.5 in x, setting component 0 to 4 writes 2, while setting component 2 to 4 writes
// 4.
void PropertySheet::SetTextureScaleOffsetComponent(FastPropertyName id, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    TexEnvProperty& property = GetOrCreateTextureProperty(id);
    property.texEnv->SetPlacementComponent(component, value);
    float factor = 1.0f;
    if (component == 0)
        factor = property.texEnv->GetUVScaleX();
    else if (component == 1)
        factor = property.texEnv->GetUVScaleY();
    property.scaleOffset[component] = value * factor;
}

// Rotation lives in the environment alone; the scale and offset vector has no place for it.
void PropertySheet::SetTextureRotation(FastPropertyName id, float degrees)
{
    GetOrCreateTextureProperty(id).texEnv->SetRotation(degrees);
}

// Null means no entry, which lets the fallback getters tell a stored 0 from a missing value.
const float* PropertySheet::FindFloat(FastPropertyName id) const
{
    auto found = m_Floats.find(id.index);
    return found != m_Floats.end() ? &found->second : nullptr;
}

const ShaderVector* PropertySheet::FindVector(FastPropertyName id) const
{
    auto found = m_Vectors.find(id.index);
    return found != m_Vectors.end() ? &found->second : nullptr;
}

const Matrix4x4f* PropertySheet::FindMatrix(FastPropertyName id) const
{
    auto found = m_Matrices.find(id.index);
    return found != m_Matrices.end() ? &found->second : nullptr;
}

const TexEnvProperty* PropertySheet::FindTextureProperty(FastPropertyName id) const
{
    auto found = m_Textures.find(id.index);
    return found != m_Textures.end() ? &found->second : nullptr;
}

TexEnv* PropertySheet::FindTexEnv(FastPropertyName id) const
{
    const TexEnvProperty* property = FindTextureProperty(id);
    return property ? property->texEnv : nullptr;
}

// With 4-byte ints and floats, three floats and two vectors add 3 * 8 + 2 * 20 = 64 bytes to the
// sheet's own size.
size_t PropertySheet::GetMemoryUsage() const
{
    return sizeof(*this) + m_Floats.size() * (sizeof(int) + sizeof(float)) +
           m_Vectors.size() * (sizeof(int) + sizeof(ShaderVector)) +
           m_Matrices.size() * (sizeof(int) + sizeof(Matrix4x4f)) +
           m_Textures.size() * (sizeof(int) + sizeof(TexEnvProperty));
}

// A value in the sheet hides the global one even when it is 0. A built-in ID is answered from the
// device's block alone: a vector gives its x component, any other kind gives 0.
float PropertySheet::GetFloat(const PropertySheet* sheet, int id)
{
    FastPropertyName name(id);
    if (id == -1)
        return 0.0f;
    if (name.IsBuiltin())
        return name.IsBuiltinVector() ? GetShaderKitBuiltinParams().vectors[name.BuiltinRow()][0] : 0.0f;
    const float* value = sheet ? sheet->FindFloat(name) : nullptr;
    if (!value && g_GlobalProperties)
        value = g_GlobalProperties->FindFloat(name);
    return value ? *value : 0.0f;
}

ShaderVector PropertySheet::GetVector(const PropertySheet* sheet, int id)
{
    FastPropertyName name(id);
    if (id == -1)
        return {};
    if (name.IsBuiltin())
    {
        if (!name.IsBuiltinVector())
            return {};
        const float* builtin = GetShaderKitBuiltinParams().vectors[name.BuiltinRow()];
        return {{builtin[0], builtin[1], builtin[2], builtin[3]}};
    }
    const ShaderVector* value = sheet ? sheet->FindVector(name) : nullptr;
    if (!value && g_GlobalProperties)
        value = g_GlobalProperties->FindVector(name);
    return value ? *value : ShaderVector{};
}

// The default is identity rather than zeros, so that a missing matrix leaves positions unchanged
// instead of collapsing them.
Matrix4x4f PropertySheet::GetMatrix(const PropertySheet* sheet, int id)
{
    FastPropertyName name(id);
    if (id == -1)
        return IdentityMatrix();
    if (name.IsBuiltin())
    {
        if (!name.IsBuiltinMatrix())
            return IdentityMatrix();
        Matrix4x4f matrix;
        const float* builtin = GetShaderKitBuiltinParams().matrices[name.BuiltinRow()];
        for (int i = 0; i < 16; ++i)
            matrix.GetPtr()[i] = builtin[i];
        return matrix;
    }
    const Matrix4x4f* value = sheet ? sheet->FindMatrix(name) : nullptr;
    if (!value && g_GlobalProperties)
        value = g_GlobalProperties->FindMatrix(name);
    return value ? *value : IdentityMatrix();
}

// Reports the first environment found, with or without a texture in it, and -1 for both results
// when there is none. The shared default environments are not consulted.
void PropertySheet::GetTextureDimensionAndTexGen(const PropertySheet* sheet, int id, int& outDimension,
                                                 int& outTexGen)
{
    FastPropertyName name(id);
    const TexEnv* env = nullptr;
    if (name.IsBuiltinTexture())
        env = &GetBuiltinTexEnv(name.BuiltinRow());
    else if (!name.IsBuiltin() && id != -1)
    {
        env = sheet ? sheet->FindTexEnv(name) : nullptr;
        if (!env && g_GlobalProperties)
            env = g_GlobalProperties->FindTexEnv(name);
    }
    outDimension = env ? env->GetDimension() : -1;
    outTexGen = env ? env->GetTexGen() : -1;
}

// Tries candidates in order and returns the first that has a texture of the wanted dimension. An
// entry of the sheet that is empty or of another dimension does not end the search.
TexEnv* PropertySheet::GetTexEnv(const PropertySheet* sheet, int id, int wantedDimension)
{
    FastPropertyName name(id);
    if (name.IsBuiltinTexture() && Qualifies(&GetBuiltinTexEnv(name.BuiltinRow()), wantedDimension))
        return &GetBuiltinTexEnv(name.BuiltinRow());
    TexEnv* own = sheet && !name.IsBuiltin() ? sheet->FindTexEnv(name) : nullptr;
    if (Qualifies(own, wantedDimension))
        return own;
    if (own && own->GetDefaultTextureName() != -1)
    {
        FastPropertyName defaultName(own->GetDefaultTextureName());
        TexEnv* named = nullptr;
        if (defaultName.IsBuiltinTexture())
            named = &GetBuiltinTexEnv(defaultName.BuiltinRow());
        else if (g_GlobalProperties)
            named = g_GlobalProperties->FindTexEnv(defaultName);
        if (Qualifies(named, wantedDimension))
            return named;
    }
    TexEnv* global = g_GlobalProperties && !name.IsBuiltin() ? g_GlobalProperties->FindTexEnv(name) : nullptr;
    if (Qualifies(global, wantedDimension))
        return global;
    // A wanted dimension outside the table uses the kTexDimAny slot, which keeps the index in
    // range.
    const int slot = wantedDimension >= 0 && wantedDimension <= kTexDimAny ? wantedDimension : kTexDimAny;
    return g_DefaultTexEnvs[slot];
}

// The flag makes repeated calls harmless; without it a second call would leak the sheet and the
// environments. CleanupShaderKit resets it, so a later call builds everything anew.
void InitShaderKit()
{
    if (s_ShaderKitInitialized)
        return;
    s_ShaderKitInitialized = true;
    g_GlobalMaximumShaderLOD = INT_MAX;
    g_GlobalProperties = new PropertySheet();
    for (int dimension = 0; dimension <= kTexDimAny; ++dimension)
    {
        g_DefaultTexEnvs[dimension] = new TexEnv();
        g_DefaultTexEnvs[dimension]->SetDimension(dimension);
        g_DefaultTexEnvs[dimension]->SetDeclaredDimension(dimension);
    }
}

void CleanupShaderKit()
{
    delete g_GlobalProperties;
    g_GlobalProperties = nullptr;
    // Iterates by reference so that the table's slots themselves become null, not copies of them.
    for (TexEnv*& env : g_DefaultTexEnvs)
    {
        delete env;
        env = nullptr;
    }
    CleanupPropertyNameMap();
    ClearTagNames();
    ShaderKeywordMap::Cleanup();
    s_ShaderKitInitialized = false;
}

} // namespace ShaderKit
