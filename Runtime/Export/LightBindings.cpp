// The internal calls of KestromEngine.Light, through the cameras' table.

#include "Runtime/Export/CameraBindings.h"
#include "Runtime/Export/ExportUtility.h"

namespace
{

// Both accessors resolve their wrapper here, with the class ID limiting the target to a Light. A
// null answer makes them skip the call.
Object* SelfLight(MonoObject* self)
{
    return ScriptCameraTarget(self, ClassID(Light));
}

void Light_INTERNAL_get_color(MonoObject* self, ColorRGBAf* color)
{
    // With no light, the caller's colour is left as it was, since nothing is written to it.
    if (Object* light = SelfLight(self))
        *color = GetScriptCameraCalls()->getLightColor(*light);
}

void Light_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* color)
{
    if (Object* light = SelfLight(self))
        GetScriptCameraCalls()->setLightColor(*light, *color);
}

} // namespace

void RegisterLightBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Light", "INTERNAL_get_color", Light_INTERNAL_get_color),
        KESTROM_CALL("Light", "INTERNAL_set_color", Light_INTERNAL_set_color),
    };
    RegisterInternalCallTable(kCalls);
}
