// The cameras' and lights' side of the Camera and Light internal calls.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RegisterCameraClasses.h"
#include "Runtime/Export/CameraBindings.h"

namespace
{

// Fills a table of plain functions that take an Object, cast it to a camera or light and forward
// to the member of that class. The casts are unchecked, so the caller must already know the
// object's type.
Camera& AsCamera(Object& object)
{
    return static_cast<Camera&>(object);
}

Light& AsLight(Object& object)
{
    return static_cast<Light&>(object);
}

// The entries are matched to the table's members by position, so their order must follow the
// declaration of ScriptCameraCalls. The ray entry passes on only x and y; the point's z is
// ignored.
const ScriptCameraCalls kCameraScriptCalls = {
    [](Object& camera) { return AsCamera(camera).GetNear(); },
    [](Object& camera) { return AsCamera(camera).GetFar(); },
    [](Object& camera) { return AsCamera(camera).GetOrthographicSize(); },
    [](Object& camera, float size) { AsCamera(camera).SetOrthographicSize(size); },
    [](Object& camera, int mask) { AsCamera(camera).SetCullingMask(static_cast<UInt32>(mask)); },
    [](Object& camera) { return AsCamera(camera).GetScreenViewportRect(); },
    [](Object& camera, const Vector3f& point) { return AsCamera(camera).ScreenPointToRay(point.x, point.y); },
    [](Object& camera, const Vector3f& point) { return AsCamera(camera).ScreenToWorldPoint(point); },
    [](Object& camera, const Vector3f& point) { return AsCamera(camera).WorldToScreenPoint(point); },
    [](Object& light) { return AsLight(light).GetColor(); },
    [](Object& light, const ColorRGBAf& color) { AsLight(light).SetColor(color); },
};

} // namespace

const ScriptCameraCalls& GetCameraScriptCallTable()
{
    return kCameraScriptCalls;
}
