/*
 * Finds shaders by name in a table that is filled by deserialization. The stored map goes from
 * shader to name; reading it rebuilds a second index from name to shaders, which the searches use.
 * A search follows the references under the requested name and, if none gives a shader, translates
 * the name through the alias table and searches once more. Removal has to clear a shader from both
 * maps, or the index would keep offering it.
 */
#include "Runtime/Serialize/ScriptMapper.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Serialize/SerializeMultimap.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

struct ShaderAlias
{
    const char* oldName;
    const char* currentName;
};

// Searched in this order; old names match exactly, leading spaces included.
const ShaderAlias kShaderAliases[] = {
    {" VertexLit", "VertexLit"},
    {" Diffuse", "Diffuse"},
    {" Glossy", "Specular"},
    {" Bumped", "Bumped Diffuse"},
    {" BumpedSpecular", "Bumped Specular"},
    {"ParallaxBump/Diffuse", "Parallax Diffuse"},
    {"ParallaxBump/Specular", "Parallax Specular"},
    {"Alpha/VertexLit", "Transparent/VertexLit"},
    {"Alpha/Diffuse", "Transparent/Diffuse"},
    {"Alpha/Glossy", "Transparent/Specular"},
    {"Alpha/Bumped", "Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Reflective/Specular"},
    {"Reflective/Bumped", "Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Decal"},
};

// Hide flags of the engine's own internal resources.
const int kInternalResourceHideFlags = 1 | 4 | 8;

} // namespace

// ---- ShaderReference -----------------------------------------------------------

const char* ShaderReference::GetTypeString()
{
    return "PPtr<Shader>";
}

Object* ShaderReference::Resolve() const
{
    // The ID alone does not prove the type, so an object of an unrelated class is treated like a
    // missing one.
    Object* object = ResolveInstanceID(m_InstanceID);
    if (object == nullptr || !object->IsDerivedFrom(ClassID(Shader)))
        return nullptr;
    return object;
}

// ---- NameToObjectMap -----------------------------------------------------------

template<class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    // When references are remapped the visit works on a copy, so the keys here stay as they are
    // and still agree with the name index.
    TransferAssociativeKeepingEntries(m_ObjectToName, "m_ObjectToName", transfer);
    if constexpr (TransferFunction::IsReading())
        RebuildNameIndex();
}

void NameToObjectMap::RebuildNameIndex()
{
    // Without the clear, a second read would add to the names of the first.
    m_NameToObject.clear();
    // The source map runs in ascending instance ID, and the end hint puts each entry after those
    // with an equal name. Shaders 10 and 12 of one name are therefore listed as 10, 12, the order
    // Find depends on.
    for (const auto& entry : m_ObjectToName)
        m_NameToObject.insert(m_NameToObject.end(), NameToObject::value_type(entry.second, entry.first));
}

Object* NameToObjectMap::Find(const std::string& name) const
{
    Object* result = nullptr;
    auto range = m_NameToObject.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
    {
        // An entry that gives no shader is skipped, so it cannot hide a usable one of the same
        // name.
        Object* shader = it->second.Resolve();
        if (shader == nullptr)
            continue;
        // All three bits must be set: flags of 5 leave 5 after the mask of 13, so that shader
        // counts as an ordinary one.
        bool isInternal = (shader->GetHideFlags() & kInternalResourceHideFlags) == kInternalResourceHideFlags;
        // The loop runs to the end because a later ordinary shader replaces an earlier result. For
        // internal 10, ordinary 12, ordinary 14 and internal 16 the result goes 10, 12, 14 and
        // stays 14.
        if (!isInternal || result == nullptr)
            result = shader;
    }
    return result;
}

bool NameToObjectMap::Remove(int instanceID)
{
    bool erasedName = false;
    // The index is keyed by name, so finding an instance ID takes a walk over all of it.
    for (auto it = m_NameToObject.begin(); it != m_NameToObject.end();)
    {
        if (it->second.GetInstanceID() == instanceID)
        {
            // Erasing invalidates the iterator; the returned one already points at the next entry,
            // so only the other branch advances.
            it = m_NameToObject.erase(it);
            erasedName = true;
        }
        else
        {
            ++it;
        }
    }
    m_ObjectToName.erase(ShaderReference(instanceID));
    return erasedName;
}

// ---- ScriptMapper ----------------------------------------------------------------

ScriptMapper::ScriptMapper(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode), m_Shaders(this)
{
}

ScriptMapper::~ScriptMapper() = default;

template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    // The base class's fields come first in the stream; writing and reading share this order.
    Super::Transfer(transfer);
    TRANSFER(m_Shaders);
}

IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)

Object* ScriptMapper::FindShader(const std::string& name)
{
    // The name is tried as given first, so a shader that really bears an old name wins over its
    // translation. " Glossy" with no such shader is searched again as "Specular".
    if (Object* shader = m_Shaders.Find(name))
        return shader;
    // One translation at most: a current name is never looked up as an old one.
    const char* currentName = FindShaderAlias(name);
    return currentName != nullptr ? m_Shaders.Find(currentName) : nullptr;
}

bool ScriptMapper::RemoveShader(Object* shader)
{
    // A null shader becomes ID 0, the ID of an empty reference.
    return m_Shaders.Remove(shader != nullptr ? shader->GetInstanceID() : 0);
}

// The comparison is exact, so " Glossy" is translated but "Glossy" is not. The result points to a
// string literal, which the caller must not free.
const char* FindShaderAlias(const std::string& oldName)
{
    for (const ShaderAlias& alias : kShaderAliases)
    {
        if (oldName == alias.oldName)
            return alias.currentName;
    }
    return nullptr;
}

ScriptMapper* GetScriptMapperPtr()
{
    return dynamic_pptr_cast<ScriptMapper>(GetManagerPtrFromContext(ManagerContext::kScriptMapper));
}

ScriptMapper* GetScriptMapper()
{
    // The lookup is the silent one; only the report is added here, so callers still have to expect
    // null.
    ScriptMapper* scriptMapper = GetScriptMapperPtr();
    Assert(scriptMapper != nullptr);
    return scriptMapper;
}
