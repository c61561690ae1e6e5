// The internal calls of KestromEngine.Material and Shader: material
// properties set and read by name, and shaders found by name.

#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/ScriptMapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <mono/metadata/object.h>

namespace
{

// Short ASCII names (every name a shader declares) are converted on the
// stack: setting a colour by name each frame allocates nothing.
FastPropertyName ScriptingPropertyName(MonoString* name)
{
    // Filled by one of two paths that both end in Init with a C string, so the result does not
    // depend on which path ran.
    FastPropertyName id;
    // A null name counts as length 0: the loop never touches the null units, and the name becomes
    // the empty string on the stack path.
    const int32_t length = name != nullptr ? mono_string_length(name) : 0;
    const mono_unichar2* units = name != nullptr ? mono_string_chars(name) : nullptr;
    char text[256];
    // One place is kept for the terminator, so 255 characters still fit the buffer and 256 take
    // the converting path.
    bool ascii = length < int32_t(sizeof(text));
    for (int32_t i = 0; ascii && i < length; ++i)
    {
        // UTF-16 units below 128 have the same value in one byte. The first unit above that, such
        // as 233 for an accented e, ends the loop, and the half-filled buffer is dropped in favour
        // of a full conversion.
        ascii = units[i] < 128;
        text[i] = static_cast<char>(units[i]);
    }
    if (ascii)
    {
        text[length] = '\0';
        id.Init(text);
    }
    else
    {
        // The converted string is a temporary that dies at the end of this statement, while the id
        // is used after it.
        id.Init(MonoStringToCpp(name).c_str());
    }
    return id;
}

// The material is resolved first, and a call on a missing one does nothing. The shader is passed
// on as it resolves, with no test here.
void Material_set_shader(MonoObject* self, MonoObject* shader)
{
    if (Material* material = ScriptingSelf<Material>(self))
        material->SetShader(MonoObjectToObject<Shader>(shader));
}

void Material_INTERNAL_CALL_SetColor(MonoObject* self, MonoString* name, const ColorRGBAf* color)
{
    if (Material* material = ScriptingSelf<Material>(self))
        material->SetColor(ScriptingPropertyName(name), *color);
}

// A missing material reads as transparent black, not as an error.
ColorRGBAf Material_GetColor(MonoObject* self, MonoString* name)
{
    Material* material = ScriptingSelf<Material>(self);
    return material != nullptr ? material->GetColor(ScriptingPropertyName(name)) : ColorRGBAf(0, 0, 0, 0);
}

void Material_SetTexture(MonoObject* self, MonoString* name, MonoObject* texture)
{
    if (Material* material = ScriptingSelf<Material>(self))
        material->SetTexture(ScriptingPropertyName(name), MonoObjectToObject<Texture>(texture));
}

MonoObject* Material_GetTexture(MonoObject* self, MonoString* name)
{
    Material* material = ScriptingSelf<Material>(self);
    return material != nullptr ? ObjectToMonoObject(material->GetTexture(ScriptingPropertyName(name)))
                               : nullptr;
}

// One body serves offset and scale. The setter is a template argument and not a parameter, so each
// instance is a plain function of the signature the runtime calls.
template <void (Material::*kSetter)(FastPropertyName, const Vector2f&)>
void Material_SetTextureVector(MonoObject* self, MonoString* name, const Vector2f* value)
{
    if (Material* material = ScriptingSelf<Material>(self))
        (material->*kSetter)(ScriptingPropertyName(name), *value);
}

// Gives null while there is no script mapper, so a script can get null for a reason other than an
// unknown name.
MonoObject* Shader_Find(MonoString* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper != nullptr ? ObjectToMonoObject(mapper->FindShader(MonoStringToCpp(name))) : nullptr;
}

} // namespace

void RegisterMaterialBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Material", "set_shader", Material_set_shader),
        KESTROM_CALL("Material", "INTERNAL_CALL_SetColor", Material_INTERNAL_CALL_SetColor),
        KESTROM_CALL("Material", "GetColor", Material_GetColor),
        KESTROM_CALL("Material", "SetTexture", Material_SetTexture),
        KESTROM_CALL("Material", "GetTexture", Material_GetTexture),
        KESTROM_CALL("Material", "INTERNAL_CALL_SetTextureOffset",
                     Material_SetTextureVector<&Material::SetTextureOffset>),
        KESTROM_CALL("Material", "INTERNAL_CALL_SetTextureScale",
                     Material_SetTextureVector<&Material::SetTextureScale>),
    };
    // The table is static, so its entries outlive this call.
    RegisterInternalCallTable(kCalls);
}

void RegisterShaderBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Shader", "Find", Shader_Find),
    };
    RegisterInternalCallTable(kCalls);
}
