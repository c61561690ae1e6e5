// The internal call of KestromEngine.Graphics: a texture drawn in screen
// space (pixels, y down) by the GUI's textured-quad routine.

#include "Runtime/Export/GraphicsBindings.h"

#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstddef>

namespace
{

// The managed InternalDrawTextureArguments as the script hands it over.
struct ScriptDrawTextureArguments
{
    // The order follows the managed declaration, since the offsets are compared one by one. With
    // 8-byte references the rectangles start at 0 and 24, the texture at 16, the borders at 40 to
    // 52 and the colour at 56; 4 bytes of padding then put the material at 64, which makes 72 in
    // all.
    Rectf screenRect;
    MonoObject* texture;
    Rectf sourceRect;
    SInt32 leftBorder;
    SInt32 rightBorder;
    SInt32 topBorder;
    SInt32 bottomBorder;
    ColorRGBA32 color;
    MonoObject* material;
};

// Written by CheckGraphicsScriptLayout and read on each draw. It starts false, so a draw before
// the first check is dropped.
bool s_DrawTextureLayoutMatches = false;

// A missing texture is logged by the drawing routine; a missing material
// means its default GUI texture material.
void Graphics_DrawTexture(const ScriptDrawTextureArguments* arguments)
{
    // The flag is tested before a field is read: with other offsets, the texture and material
    // references would be taken from the wrong bytes and followed as pointers.
    if (!s_DrawTextureLayoutMatches || arguments == nullptr)
        return;
    DrawGUITexture(arguments->screenRect, MonoObjectToObject<Texture>(arguments->texture), arguments->sourceRect,
                   arguments->leftBorder, arguments->rightBorder, arguments->topBorder, arguments->bottomBorder,
                   arguments->color, MonoObjectToObject<Material>(arguments->material));
}

} // namespace

bool CheckGraphicsScriptLayout(const CommonScriptingClasses& classes)
{
    // Cleared first, so that a failed lookup below leaves drawing off even if an earlier set of
    // classes had matched.
    s_DrawTextureLayoutMatches = false;
    if (classes.mesh == nullptr)
        return false;
    // The record's class is looked up by name in the image the Mesh class comes from, which is why
    // a null mesh class ends the check.
    MonoClass* arguments = mono_class_from_name(mono_class_get_image(classes.mesh), "KestromEngine",
                                                "InternalDrawTextureArguments");
    if (arguments == nullptr)
        return false;
    using Record = ScriptDrawTextureArguments;
    // The total size is passed along with the offsets, as a field added after material would leave
    // the listed offsets unchanged.
    s_DrawTextureLayoutMatches = IsValueLayout(arguments,
                                               {{"screenRect", offsetof(Record, screenRect)},
                                                {"texture", offsetof(Record, texture)},
                                                {"sourceRect", offsetof(Record, sourceRect)},
                                                {"leftBorder", offsetof(Record, leftBorder)},
                                                {"rightBorder", offsetof(Record, rightBorder)},
                                                {"topBorder", offsetof(Record, topBorder)},
                                                {"bottomBorder", offsetof(Record, bottomBorder)},
                                                {"color", offsetof(Record, color)},
                                                {"material", offsetof(Record, material)}},
                                               sizeof(Record));
    // A mismatch is logged, while a class that is not found returns false without a message.
    if (!s_DrawTextureLayoutMatches)
        ErrorString("The managed draw-texture arguments do not match the engine's record: "
                    "Graphics.DrawTexture draws nothing");
    return s_DrawTextureLayoutMatches;
}

void RegisterGraphicsBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Graphics", "DrawTexture", Graphics_DrawTexture),
    };
    RegisterInternalCallTable(kCalls);
}
