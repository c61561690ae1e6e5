// The internal calls of KestromEngine.GUIText and KestromEngine.GUITexture:
// the text's own material, the texture's colour (which tweens drive) and
// texture.

#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"

namespace
{

// The text's material made its own: a copy named "... (Instance)" on the
// first read, which the text then draws with; the copy itself afterwards.
MonoObject* GUIText_get_material(MonoObject* self)
{
    GUIText* text = ScriptingSelf<GUIText>(self);
    if (text == nullptr)
        return nullptr;
    Material* material = text->GetMaterial();
    if (material == nullptr)
        material = dynamic_pptr_cast<Material>(GetBuiltinMaterial("Font.mat"));
    // No material anywhere: nothing to instance (the default renderer material
    // would not draw text).
    if (material == nullptr)
        return nullptr;
    Material* instance = Material::GetInstantiatedMaterial(material, text, true);
    if (instance != nullptr && instance != material)
        text->SetMaterial(instance);
    return ObjectToMonoObject(instance);
}

void GUITexture_INTERNAL_get_color(MonoObject* self, ColorRGBAf* color)
{
    if (GUITexture* texture = ScriptingSelf<GUITexture>(self))
        *color = texture->GetColor();
}

void GUITexture_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* color)
{
    if (GUITexture* texture = ScriptingSelf<GUITexture>(self))
        texture->SetColor(*color);
}

void GUITexture_set_texture(MonoObject* self, MonoObject* value)
{
    if (GUITexture* texture = ScriptingSelf<GUITexture>(self))
        texture->SetTexture(MonoObjectToObject<Texture>(value));
}

} // namespace

void RegisterGUITextBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("GUIText", "get_material", GUIText_get_material),
    };
    RegisterInternalCallTable(kCalls);
}

void RegisterGUITextureBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("GUITexture", "INTERNAL_get_color", GUITexture_INTERNAL_get_color),
        KESTROM_CALL("GUITexture", "INTERNAL_set_color", GUITexture_INTERNAL_set_color),
        KESTROM_CALL("GUITexture", "set_texture", GUITexture_set_texture),
    };
    RegisterInternalCallTable(kCalls);
}
