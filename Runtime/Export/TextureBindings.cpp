// The internal calls of KestromEngine.Texture, Texture2D and RenderTexture:
// textures made by scripts, their pixels and sizes.
//
// Pixel access checks the readable flag here, before the texture sees the
// call: a texture made unreadable by Apply(_, true) may still hold its
// pixels for a moment, and scripts must not reach them either way.

#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/Texture2D.h"

#include <mono/metadata/object.h>

namespace
{

// ---- Texture --------------------------------------------------------------------------

void Texture_set_wrapMode(MonoObject* self, int mode)
{
    // The mode goes on as the script gave it; no range is checked here.
    if (Texture* texture = ScriptingSelf<Texture>(self))
        texture->SetWrapMode(mode);
}

// The getter is a template argument, so each side of each texture class becomes a plain function
// of its own that fits a call table row. A wrapper without a texture answers 0.
template <class T, int (T::*kSide)() const>
int Texture_GetSide(MonoObject* texture)
{
    T* target = ScriptingSelf<T>(texture);
    return target != nullptr ? (target->*kSide)() : 0;
}

// ---- Texture2D --------------------------------------------------------------------------

void Texture2D_Internal_Create(MonoObject* self, int width, int height, int format, MonoBoolean mipmap)
{
    // Asked before anything is created: a refused second constructor call must not leave behind a
    // new texture that no wrapper holds.
    if (RefuseRemakingBoundWrapper(self, "KestromEngine.Texture2D::.ctor"))
        return;
    Texture2D* texture = Texture2D::CreateForScript(width, height, format, mipmap != 0);
    if (texture == nullptr)
    {
        RaiseKestromException("Failed to create texture because of invalid parameters.");
        return;
    }
    // Bound last, so a failed creation leaves the wrapper without a texture.
    BindWrapper(self, texture);
}

// The texture when scripts may touch its pixels; else null, with the
// exception raised.
Texture2D* ReadableSelf(MonoObject* self)
{
    Texture2D* texture = ScriptingSelf<Texture2D>(self);
    // A missing texture skips this message, which needs its name, and comes back as null below;
    // callers test for null alone and need not know which case it was.
    if (texture != nullptr && !texture->IsReadable())
    {
        RaiseKestromException(
            "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
            "can make the texture readable in the Texture Import Settings.",
            texture->GetName());
        return nullptr;
    }
    return texture;
}

void Texture2D_INTERNAL_CALL_SetPixel(MonoObject* self, int x, int y, const ColorRGBAf* color)
{
    // Writes to mip level 0 alone.
    if (Texture2D* texture = ReadableSelf(self))
        texture->SetPixel(0, x, y, *color);
}

void Texture2D_SetPixels(MonoObject* self, int x, int y, int blockWidth, int blockHeight, MonoArray* colors,
                         int mipLevel)
{
    Texture2D* texture = ReadableSelf(self);
    if (texture == nullptr)
        return;
    // The count is the array's real length, not the size of the block: a 2 by 2 block given 3
    // colors reaches SetPixels as 3, beside a width and height of 2. A null or empty array becomes
    // count 0 with a null pointer, as there is no first element to take the address of.
    const int count = GetArrayLengthOrZero(colors);
    const ColorRGBAf* first = count != 0 ? mono_array_addr(colors, ColorRGBAf, 0) : nullptr;
    texture->SetPixels(x, y, blockWidth, blockHeight, count, first, mipLevel, 0);
}

// Apply goes through ReadableSelf as well, so once a texture has become unreadable another Apply
// raises the exception instead of running.
void Texture2D_Apply(MonoObject* self, MonoBoolean updateMipmaps, MonoBoolean makeNoLongerReadable)
{
    if (Texture2D* texture = ReadableSelf(self))
        texture->Apply(updateMipmaps != 0, makeNoLongerReadable != 0);
}

MonoBoolean Texture2D_LoadImage(MonoObject* self, MonoArray* data)
{
    // ScriptingSelf and not ReadableSelf: the readable flag does not stop a load.
    Texture2D* texture = ScriptingSelf<Texture2D>(self);
    if (texture == nullptr)
        return false;
    // Formats 10 to 12 are the ones a script load asks to keep compressed.
    const int format = texture->GetTextureFormat();
    // Taken from the format the texture has before the load: 10 and 12 give true, 9 and 13 give
    // false.
    const bool compress = format >= 10 && format <= 12;
    // Null or empty data is passed on as a null pointer with size 0, and the script gets the
    // decoder's own answer.
    const int size = GetArrayLengthOrZero(data);
    const uint8_t* bytes = size != 0 ? mono_array_addr(data, uint8_t, 0) : nullptr;
    return LoadImageIntoTexture(*texture, bytes, size_t(size), compress);
}

} // namespace

void RegisterTextureBindings()
{
    // The template rows stand in parentheses because the preprocessor would otherwise split them
    // at the comma between the template arguments.
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Texture", "set_wrapMode", Texture_set_wrapMode),
        KESTROM_CALL("Texture", "Internal_GetWidth", (Texture_GetSide<Texture, &Texture::GetDataWidth>)),
        KESTROM_CALL("Texture", "Internal_GetHeight", (Texture_GetSide<Texture, &Texture::GetDataHeight>)),
    };
    RegisterInternalCallTable(kCalls);
}

void RegisterTexture2DBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Texture2D", "Internal_Create", Texture2D_Internal_Create),
        KESTROM_CALL("Texture2D", "INTERNAL_CALL_SetPixel", Texture2D_INTERNAL_CALL_SetPixel),
        KESTROM_CALL("Texture2D", "SetPixels", Texture2D_SetPixels),
        KESTROM_CALL("Texture2D", "Apply", Texture2D_Apply),
        KESTROM_CALL("Texture2D", "LoadImage", Texture2D_LoadImage),
    };
    RegisterInternalCallTable(kCalls);
}

void RegisterRenderTextureBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("RenderTexture", "Internal_GetWidth",
                     (Texture_GetSide<RenderTexture, &RenderTexture::GetDataWidth>)),
        KESTROM_CALL("RenderTexture", "Internal_GetHeight",
                     (Texture_GetSide<RenderTexture, &RenderTexture::GetDataHeight>)),
    };
    RegisterInternalCallTable(kCalls);
}
