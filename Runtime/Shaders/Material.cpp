/*
 * Keeps two sets of values per material: saved maps that are serialized, and a runtime sheet that
 * the passes and most getters read. Loading fills the maps and AwakeFromLoad drops the sheet. The
 * next call that needs it goes through EnsureProperties to BuildProperties, which gets a fresh
 * sheet from the shader, lays the saved values over it and joins the bound shader's user list.
 * Setters write the sheet, and the saved maps only where an entry already exists. A direct change
 * to the saved maps shows only once the sheet is rebuilt.
 */
#include "Runtime/Shaders/Material.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Top bit of m_Queue: while it is set, BuildProperties and SetShader leave the queue alone instead
// of taking the shader's. The low 31 bits hold the queue, so 3000 with the bit is 0x80000BB8, and
// GetRenderQueue masks it back to 3000.
const int kQueueKeptBit = static_cast<int>(0x80000000u);
int s_DefaultMaterialID = 0;

// Looks up without inserting, as operator[] would: the setters take null to mean that the property
// has no saved entry. The pointer leads into the map node, so it must not be kept past a change
// that removes the entry.
template<class Map>
typename Map::mapped_type* FindSaved(Map& map, FastPropertyName id)
{
    const auto found = map.find(SerializedPropertyName(id));
    return found == map.end() ? nullptr : &found->second;
}

// True when a texture of the sheet keeps its "_ST" or "_TexelSize" vector there.
bool IsTextureAuxiliaryVector(const ShaderKit::PropertySheet& sheet, const ShaderKit::ShaderVector& vector)
{
    // Compares addresses, not numbers: the texture entry refers to the vector's own floats inside
    // the sheet. The vector must be the sheet's element itself, passed by reference; a copy would
    // never match.
    return std::any_of(sheet.GetTextures().begin(), sheet.GetTextures().end(), [&vector](const auto& texture) {
        return texture.second.scaleOffset == vector.v || texture.second.texelSize == vector.v;
    });
}
} // namespace

// ---- Stored forms --------------------------------------------------------------------------------

template<class TransferFunction>
void SerializedPropertyName::Transfer(TransferFunction& transfer)
{
    // Empty at the start of a read, so Init has to wait until Transfer has filled it. On a write
    // the name is fetched first.
    std::string name;
    if constexpr (!TransferFunction::IsReading())
        name = id.GetName();
    transfer.Transfer(name, "name");
    if constexpr (TransferFunction::IsReading())
        id.Init(name.c_str());
}

template<class TransferFunction>
void KestromTexEnv::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Texture);
    TRANSFER(m_Scale);
    TRANSFER(m_Offset);
}

template<class TransferFunction>
void KestromPropertySheet::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    // Emptied before a read so that earlier entries do not stay beside the stored ones. Rotations
    // and pivots, which have no stored form, are dropped with them.
    if constexpr (TransferFunction::IsReading())
        Clear();
    TRANSFER(m_TexEnvs);
    TRANSFER(m_Floats);
    TRANSFER(m_Colors);
}

void KestromPropertySheet::Clear()
{
    m_TexEnvs.clear();
    m_Floats.clear();
    m_Colors.clear();
}

namespace Kestrom
{

// Builds no sheet: m_RuntimeProperties stays null and the queue keeps its default value until
// BuildProperties runs.
Material::Material(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode), m_Queue(ShaderKit::kDefaultRenderQueue), m_UserNode(this)
{
}

// The sheet belongs to the material whether it came from CreatePropertySheet or from new. The node
// has to leave the user list, or the list would keep a link into freed memory.
Material::~Material()
{
    delete m_RuntimeProperties;
    m_UserNode.RemoveFromList();
}

// The queue, owner renderer and runtime sheet are not stored. BuildProperties takes the queue from
// the shader again unless its kept bit is set.
template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Shader, "m_Shader", kKeepReferenceMask);
    TRANSFER(m_SavedProperties);
}

IMPLEMENT_OBJECT_SERIALIZE(Material)

// ---- Creation ------------------------------------------------------------------------------------

Material* Material::CreateMaterial()
{
    Material* material = dynamic_cast<Material*>(Object::Produce(ClassID(Material), 0, nullptr, CreateNormal));
    if (material == nullptr)
        return nullptr;
    // With no shader bound yet, Reset fills the saved maps from the default shader and builds a
    // sheet, which AwakeFromLoad drops again. The caller gets a material that has saved values but
    // no sheet and is in no user list.
    material->Reset();
    material->AwakeFromLoad(kAwakeFromCopy);
    return material;
}

Material* Material::CreateMaterialFromShader(Shader* shader, int hideFlags)
{
    Material* material = CreateMaterial();
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    // A null shader leaves the material unbound, so it draws with the default shader. Otherwise
    // m_Shader has to be set before BuildProperties, which finds the shader through it.
    if (shader != nullptr)
    {
        material->SetName(shader->GetName());
        material->m_Shader = shader;
        material->AddDefaultsOfShader(*shader);
    }
    material->BuildProperties();
    return material;
}

// The sheet is built anew from the saved maps, so values the source holds only in its runtime
// sheet do not come across, unlike in GetInstantiatedMaterial. The owner renderer and a kept queue
// are not taken over either.
Material* Material::CreateCopy(const Material& source, int hideFlags)
{
    Material* material = CreateMaterial();
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    KestromPropertySheet& saved = material->m_SavedProperties;
    saved.m_TexEnvs.insert(source.m_SavedProperties.m_TexEnvs.begin(), source.m_SavedProperties.m_TexEnvs.end());
    saved.m_Floats.insert(source.m_SavedProperties.m_Floats.begin(), source.m_SavedProperties.m_Floats.end());
    saved.m_Colors.insert(source.m_SavedProperties.m_Colors.begin(), source.m_SavedProperties.m_Colors.end());
    material->BuildProperties();
    return material;
}

size_t Material::GetCopyBytes() const
{
    // Each map entry is a tree node (links and colour, four words) around its
    // pair; the sheet built from the copy holds about as much again. The copy
    // takes the name too, which a load can make as long as it likes.
    const size_t nameBytes = std::strlen(GetName()) + 1;
    const size_t node = 4 * sizeof(void*);
    const KestromPropertySheet& saved = m_SavedProperties;
    // With 8-byte pointers a node costs 32 bytes. Ten floats whose pair takes 8 bytes come to 10 *
    // 40 = 400, doubled below to 800 for the sheet; a four-letter name adds 5.
    const size_t maps = saved.m_TexEnvs.size() * (node + sizeof(KestromPropertySheet::TexEnvMap::value_type)) +
                        saved.m_Floats.size() * (node + sizeof(KestromPropertySheet::FloatMap::value_type)) +
                        saved.m_Colors.size() * (node + sizeof(KestromPropertySheet::ColorMap::value_type));
    return nameBytes + 2 * maps;
}

Material* Material::GetDefaultMaterial()
{
    // Remembered by instance ID rather than by pointer, so a destroyed material is simply not
    // found and a new one is made, with no dangling pointer left behind.
    if (Material* existing = dynamic_cast<Material*>(Object::IDToPointer(s_DefaultMaterialID)))
        return existing;
    Material* material = CreateMaterial();
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(kEngineObjectHideFlags);
    s_DefaultMaterialID = material->GetInstanceID();
    return material;
}

Material* Material::GetInstantiatedMaterial(Material* material, Object* renderer, bool allowInEditMode)
{
    if (material == nullptr)
        material = dynamic_cast<Material*>(GetBuiltinMaterial("Default-Diffuse.mat"));
    if (material == nullptr)
        return nullptr;
    // A null renderer gives 0, which is also the owner of a material never instantiated for a
    // renderer, so such a material is returned uncopied.
    const int rendererID = renderer != nullptr ? renderer->GetInstanceID() : 0;
    // Passing the renderer's own copy back in returns it. Passing the original again makes another
    // copy, so the caller has to hold on to the result.
    if (material->m_OwnerRenderer == rendererID)
        return material;
    // Only logs: the copy is made all the same.
    if (!allowInEditMode && !IsWorldPlaying())
        ErrorStringObject("Instantiating material due to calling renderer.material during edit mode. This will leak "
                          "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                          renderer);

    Material* copy = CreateMaterial();
    if (copy == nullptr)
        return nullptr;
    copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_OwnerRenderer = rendererID;
    delete copy->m_RuntimeProperties;
    // The sheet is duplicated rather than rebuilt, which keeps values that were set only at run
    // time. If the source has none, the copy stays without one until its first use.
    copy->m_RuntimeProperties =
        material->m_RuntimeProperties != nullptr ? new ShaderKit::PropertySheet(*material->m_RuntimeProperties) : nullptr;
    // Copied raw, kept bit included, so a queue that ignores the shader goes on doing so in the
    // copy.
    copy->m_Queue = material->m_Queue;
    copy->m_SavedProperties = material->m_SavedProperties;
    // The node joins the list here because BuildProperties, which normally does it, would throw
    // away the sheet just copied.
    copy->m_UserNode.RemoveFromList();
    if (Shader* shader = copy->ResolveShader())
        shader->AddUser(copy->m_UserNode);
    return copy;
}

// ---- Shader --------------------------------------------------------------------------------------

Shader* Material::ResolveShader() const
{
    // Null when no shader is bound or the reference leads to no Shader. Callers that must tell a
    // bound shader from the default one use this instead of GetShader.
    return dynamic_cast<Shader*>(static_cast<Object*>(m_Shader.Resolve()));
}

Shader* Material::GetShader() const
{
    Shader* shader = ResolveShader();
    // Can still be null when there is no default shader, so callers check the result.
    return shader != nullptr ? shader : Shader::GetDefault();
}

void Material::SetShader(Shader* shader)
{
    // Leaves the old shader's user list before the binding changes; BuildProperties joins the new
    // one.
    m_UserNode.RemoveFromList();
    if (shader != nullptr)
    {
        m_Shader = shader;
        // Fills only the gaps, so values saved under the old shader win: a float saved as 0.3
        // stays 0.3 even if the new shader's default is 0.7. It runs before BuildProperties so
        // that the new entries are there to be applied.
        AddDefaultsOfShader(*shader);
        BuildProperties();
        return;
    }
    m_Shader = PPtr<Shader>();
    // An unbound material draws with the default shader, so its queue follows that shader unless
    // it is marked as kept.
    if ((m_Queue & kQueueKeptBit) == 0)
        if (Shader* fallback = Shader::GetDefault())
            m_Queue = fallback->GetRenderQueue();
}

const std::string* Material::GetShaderDependency(const std::string& name) const
{
    // Asks the bound shader only: an unbound material gets null although it draws with the default
    // shader.
    Shader* shader = ResolveShader();
    return shader != nullptr ? shader->GetShaderKitShader()->GetDependency(name) : nullptr;
}

// Saved entries already present are never changed.
void Material::AddDefaultsOfShader(Shader& shader)
{
    const ShaderKit::PropertySheet* defaults = shader.GetShaderKitShader()->defaultProperties;
    if (defaults == nullptr)
        return;
    for (const auto& entry : defaults->GetFloats())
        m_SavedProperties.m_Floats.emplace(SerializedPropertyName(FastPropertyName(entry.first)), entry.second);
    for (const auto& entry : defaults->GetVectors())
    {
        // Texture placement is saved through m_Scale and m_Offset below. Saving the vector as a
        // colour too would give ApplySavedValues two sources for one value.
        if (IsTextureAuxiliaryVector(*defaults, entry.second))
            continue;
        const float* v = entry.second.v;
        m_SavedProperties.m_Colors.emplace(SerializedPropertyName(FastPropertyName(entry.first)),
                                           ColorRGBAf(v[0], v[1], v[2], v[3]));
    }
    for (const auto& entry : defaults->GetTextures())
    {
        // Scale sits on the matrix diagonal and offset in elements 12 and 13. A texture tiled 2 by
        // 3 and shifted by 0.5 in x has matrix[0] = 2, matrix[5] = 3 and matrix[12] = 0.5.
        const Matrix4x4f& matrix = entry.second.texEnv->GetMatrix();
        KestromTexEnv env;
        env.m_Scale = Vector2f(matrix[0], matrix[5]);
        env.m_Offset = Vector2f(matrix[12], matrix[13]);
        // m_Texture stays empty, which ApplySavedValues takes as a wish to keep the shader's
        // default texture.
        m_SavedProperties.m_TexEnvs.emplace(SerializedPropertyName(FastPropertyName(entry.first)), env);
    }
}

// ---- Runtime sheet -------------------------------------------------------------------------------

void Material::BuildProperties()
{
    // Ends the life of any reference obtained earlier from GetProperties.
    delete m_RuntimeProperties;
    m_RuntimeProperties = nullptr;
    Shader* shader = GetShader();
    if (shader == nullptr) // no class registry: nothing to draw with
    {
        // An empty sheet rather than null, because GetProperties dereferences the pointer straight
        // after this returns.
        m_RuntimeProperties = new ShaderKit::PropertySheet();
        return;
    }
    if ((m_Queue & kQueueKeptBit) == 0)
        m_Queue = shader->GetRenderQueue();
    m_RuntimeProperties = shader->CreatePropertySheet();
    ApplySavedValues();
    // Registers with the bound shader only; a material that merely falls back to the default
    // shader does not join its user list.
    if (Shader* bound = ResolveShader())
        bound->AddUser(m_UserNode);
}

// Only the properties the shader declares take saved values.
void Material::ApplySavedValues()
{
    ShaderKit::PropertySheet& sheet = *m_RuntimeProperties;
    // The names set here come from the table being walked, so the loop relies on the setter
    // overwriting the value in place. The vector loop below does the same.
    for (const auto& entry : sheet.GetFloats())
        if (const float* saved = FindSaved(m_SavedProperties.m_Floats, FastPropertyName(entry.first)))
            sheet.SetFloat(FastPropertyName(entry.first), *saved);
    for (const auto& entry : sheet.GetVectors())
        if (const ColorRGBAf* saved = FindSaved(m_SavedProperties.m_Colors, FastPropertyName(entry.first)))
            sheet.SetVector(FastPropertyName(entry.first), saved->r, saved->g, saved->b, saved->a);
    // IDs are gathered first so that the texture setters do not run while the texture table is
    // being walked.
    std::vector<int> textureIDs;
    for (const auto& entry : sheet.GetTextures())
        textureIDs.push_back(entry.first);
    for (int id : textureIDs)
    {
        const KestromTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, FastPropertyName(id));
        if (saved == nullptr)
            continue;
        Texture* texture = saved->m_Texture;
        const FastPropertyName name(id);
        if (texture != nullptr)
        {
            sheet.SetTextureWithPlacement(name, texture, saved->m_Scale.x, saved->m_Scale.y, saved->m_Offset.x,
                                          saved->m_Offset.y, saved->pivot.x, saved->pivot.y, saved->rotation);
            continue;
        }
        // No texture: the default one is drawn with the saved placement.
        sheet.SetTextureScale(name, saved->m_Scale.x, saved->m_Scale.y);
        sheet.SetTextureOffset(name, saved->m_Offset.x, saved->m_Offset.y);
        sheet.SetTextureRotation(name, saved->rotation);
    }
}

// Saved maps stay, so the next use rebuilds from them, but values that live only in the sheet are
// lost, those from ApplyPropertyBlock included. Calling it without a sheet does no harm, as
// deleting null does nothing.
void Material::ClearProperties()
{
    delete m_RuntimeProperties;
    m_RuntimeProperties = nullptr;
    m_UserNode.RemoveFromList();
}

void Material::Reset()
{
    Super::Reset();
    ClearProperties();
    // Has to come before the defaults are added, since AddDefaultsOfShader skips names that
    // already have an entry. The shader binding itself is kept.
    m_SavedProperties.Clear();
    if (Shader* shader = GetShader())
        AddDefaultsOfShader(*shader);
    BuildProperties();
}

int Material::GetRenderQueue()
{
    // m_Queue is brought up to date only when the sheet is built, so without this a fresh or just
    // loaded material would report a stale queue.
    EnsureProperties();
    return m_Queue & ~kQueueKeptBit;
}

size_t Material::GetRuntimeMemorySize() const
{
    return sizeof(Material) + (m_RuntimeProperties != nullptr ? m_RuntimeProperties->GetMemoryUsage() : 0);
}

void Material::ClearAllProperties()
{
    std::vector<Object*> materials;
    Object::FindObjectsOfType(ClassID(Material), &materials);
    // The cast is unchecked and relies on the search returning only materials. Each one rebuilds
    // its sheet when next used.
    for (Object* material : materials)
        static_cast<Material*>(material)->ClearProperties();
}

// ---- Passes --------------------------------------------------------------------------------------

int Material::GetPassCount()
{
    Shader* shader = GetShader();
    if (shader == nullptr)
        return 0;
    // Counts the passes of the first subshader, the one SetPass applies from, and needs no runtime
    // sheet.
    ShaderKit::IntShader* parsed = shader->GetShaderKitShader();
    return parsed->GetFirstSubShaderPassCount();
}

const ChannelAssigns* Material::SetPass(int passIndex)
{
    EnsureProperties();
    Shader* shader = GetShader();
    return shader != nullptr ? shader->ApplyPass(0, passIndex, m_RuntimeProperties) : nullptr;
}

const ChannelAssigns* Material::SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex)
{
    // The sheet was built for this material's own shader, so a property that only the given shader
    // declares is absent unless it was set later.
    EnsureProperties();
    return shader != nullptr ? shader->ApplyPass(subShaderIndex, passIndex, m_RuntimeProperties) : nullptr;
}

bool Material::DrawsNothing(bool vertexAlphaIsZero)
{
    EnsureProperties();
    Shader* shader = GetShader();
    return shader != nullptr && shader->DrawsNothing(m_RuntimeProperties, vertexAlphaIsZero);
}

bool Material::PassDrawsNothing(int passIndex, Shader* shader, int subShaderIndex, bool vertexAlphaIsZero)
{
    EnsureProperties();
    return shader != nullptr &&
           shader->PassDrawsNothing(subShaderIndex, passIndex, m_RuntimeProperties, vertexAlphaIsZero);
}

// ---- Values --------------------------------------------------------------------------------------

bool Material::HasProperty(FastPropertyName id)
{
    return GetProperties().HasProperty(id);
}

float Material::GetFloat(FastPropertyName id)
{
    // Reads the sheet, so run-time values and overrides show; an undeclared, unset property gives
    // 0.
    const float* value = GetProperties().FindFloat(id);
    return value != nullptr ? *value : 0.0f;
}

void Material::SetFloat(FastPropertyName id, float value)
{
    ShaderKit::PropertySheet& sheet = GetProperties();
    // Only an entry that exists is updated; none is added. A property unknown to the saved maps
    // therefore lives in the sheet alone and vanishes with ClearProperties. The other setters
    // follow the same pattern.
    if (float* saved = FindSaved(m_SavedProperties.m_Floats, id))
        *saved = value;
    sheet.SetFloat(id, value);
}

ColorRGBAf Material::GetColor(FastPropertyName id)
{
    const ShaderKit::ShaderVector* value = GetProperties().FindVector(id);
    return value != nullptr ? ColorRGBAf(value->v[0], value->v[1], value->v[2], value->v[3])
                            : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
}

void Material::SetColor(FastPropertyName id, const ColorRGBAf& color)
{
    ShaderKit::PropertySheet& sheet = GetProperties();
    if (ColorRGBAf* saved = FindSaved(m_SavedProperties.m_Colors, id))
        *saved = color;
    sheet.SetVector(id, color.r, color.g, color.b, color.a);
}

void Material::SetColorComponent(FastPropertyName id, int component, float value)
{
    // Guards the pointer indexing below, which relies on r, g, b and a lying in memory in that
    // order: component 2 writes b.
    if (component < 0 || component > 3)
        return;
    ShaderKit::PropertySheet& sheet = GetProperties();
    if (ColorRGBAf* saved = FindSaved(m_SavedProperties.m_Colors, id))
        (&saved->r)[component] = value;
    sheet.SetVectorComponent(id, component, value);
}

Texture* Material::GetTexture(FastPropertyName id)
{
    EnsureProperties();
    // Unlike GetFloat and GetColor this reads the saved entry, so a texture without one gives null
    // even if the sheet draws with it.
    const KestromTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, id);
    return saved != nullptr ? static_cast<Texture*>(saved->m_Texture) : nullptr;
}

void Material::SetTexture(FastPropertyName id, Texture* texture)
{
    ShaderKit::PropertySheet& sheet = GetProperties();
    // A null texture is saved as instance ID 0, an empty reference, and a later rebuild then falls
    // back to the shader's default texture.
    if (KestromTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, id))
        saved->m_Texture = PPtr<Texture>::FromInstanceID(texture != nullptr ? texture->GetInstanceID() : 0);
    sheet.SetTexture(id, texture);
}

void Material::SetTextureScale(FastPropertyName id, const Vector2f& scale)
{
    ShaderKit::PropertySheet& sheet = GetProperties();
    if (KestromTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, id))
        saved->m_Scale = scale;
    sheet.SetTextureScale(id, scale.x, scale.y);
}

void Material::SetTextureOffset(FastPropertyName id, const Vector2f& offset)
{
    ShaderKit::PropertySheet& sheet = GetProperties();
    if (KestromTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, id))
        saved->m_Offset = offset;
    sheet.SetTextureOffset(id, offset.x, offset.y);
}

void Material::SetTextureRotation(FastPropertyName id, float degrees)
{
    ShaderKit::PropertySheet& sheet = GetProperties();
    // Not serialized, but kept in the saved entry so that it outlives a rebuild of the sheet.
    if (KestromTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, id))
        saved->rotation = degrees;
    sheet.SetTextureRotation(id, degrees);
}

void Material::SetTextureScaleOffsetComponent(FastPropertyName id, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    ShaderKit::PropertySheet& sheet = GetProperties();
    if (KestromTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, id))
    {
        // Component 3, for example, is not below 2 and is odd, so it writes m_Offset.y.
        Vector2f& pair = component < 2 ? saved->m_Scale : saved->m_Offset;
        (component % 2 == 0 ? pair.x : pair.y) = value;
    }
    sheet.SetTextureScaleOffsetComponent(id, component, value);
}

// ---- Property blocks -----------------------------------------------------------------------------

void ApplyPropertyBlock(const uint8_t* block, size_t usedLength, Material& material)
{
    enum
    {
        kHeaderBytes = 8
    };
    // The saved maps are left alone, so these overrides last until the sheet is rebuilt or a
    // setter replaces them.
    ShaderKit::PropertySheet& sheet = material.GetProperties();
    size_t offset = 0;
    // offset never passes usedLength, so the unsigned subtraction cannot wrap. A vector and a
    // float in 36 bytes move it from 0 to 24 to 36, where the loop ends.
    while (usedLength - offset >= kHeaderBytes && offset < usedLength)
    {
        int32_t header[2];
        // Copied out because the bytes need not be aligned for an int. header[0] is the property
        // ID and header[1] the type.
        std::memcpy(header, block + offset, sizeof(header));
        const FastPropertyName id(header[0]);
        const size_t payload = header[1] == 0 ? 4 : header[1] == 1 ? 16 : header[1] == 2 ? 64 : 0;
        // Subtracts instead of adding so that nothing can overflow; the loop condition guarantees
        // the eight header bytes. Entries applied before this point stay applied.
        if (payload == 0 || usedLength - offset - kHeaderBytes < payload)
            return; // an unknown type, or an entry running past the used length
        // Sixteen floats are 64 bytes, the largest payload, so the copy below always fits.
        float values[16];
        std::memcpy(values, block + offset + kHeaderBytes, payload);
        if (header[1] == 0)
            sheet.SetFloat(id, values[0]);
        else if (header[1] == 1)
            sheet.SetVector(id, values[0], values[1], values[2], values[3]);
        else
        {
            Matrix4x4f matrix;
            std::copy(values, values + 16, &matrix[0]);
            sheet.SetMatrix(id, matrix);
        }
        offset += kHeaderBytes + payload;
    }
}

} // namespace Kestrom
