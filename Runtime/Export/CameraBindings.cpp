// The internal calls of KestromEngine.Camera, through the cameras' table.

#include "Runtime/Export/CameraBindings.h"

#include "Runtime/Export/ExportUtility.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ManagedException.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>

namespace
{

// Shared by the camera entries below: null until SetScriptCameraCalls installs a table, and null
// again once that table is removed. The pointer is borrowed and read without a lock. An instance
// entry may follow it only after SelfCamera has returned a camera, because that result also proves
// a table is installed.
const ScriptCameraCalls* s_CameraCalls = nullptr;

// Null means the null-object exception has already been raised, so a caller only has to return
// some default value and must not raise again.
Object* SelfCamera(MonoObject* self)
{
    return ScriptCameraTarget(self, ClassID(Camera));
}

// Searched anew at each call: the first enabled camera of the active objects tagged "MainCamera".
MonoObject* Camera_get_main()
{
    // A static property has no self to check, so the table is tested here directly and its absence
    // raises nothing. The table serves only as a sign that cameras exist; the search itself does
    // not go through it.
    return s_CameraCalls != nullptr ? ObjectToMonoObject(FindMainCamera()) : nullptr;
}

float Camera_get_nearClipPlane(MonoObject* self)
{
    Object* camera = SelfCamera(self);
    // The 0 only fills the return value beside the raised exception; it is not a clip distance.
    // The other getters do the same.
    return camera != nullptr ? s_CameraCalls->getNearClipPlane(*camera) : 0.0f;
}

float Camera_get_farClipPlane(MonoObject* self)
{
    Object* camera = SelfCamera(self);
    return camera != nullptr ? s_CameraCalls->getFarClipPlane(*camera) : 0.0f;
}

float Camera_get_orthographicSize(MonoObject* self)
{
    Object* camera = SelfCamera(self);
    return camera != nullptr ? s_CameraCalls->getOrthographicSize(*camera) : 0.0f;
}

void Camera_set_orthographicSize(MonoObject* self, float size)
{
    if (Object* camera = SelfCamera(self))
        s_CameraCalls->setOrthographicSize(*camera, size);
}

void Camera_set_cullingMask(MonoObject* self, int mask)
{
    // The mask is passed on unchanged: 5 has bits 0 and 2 set and so selects layers 0 and 2.
    if (Object* camera = SelfCamera(self))
        s_CameraCalls->setCullingMask(*camera, mask);
}

float Camera_get_pixelWidth(MonoObject* self)
{
    Object* camera = SelfCamera(self);
    return camera != nullptr ? s_CameraCalls->getScreenViewportRect(*camera).width : 0.0f;
}

float Camera_get_pixelHeight(MonoObject* self)
{
    Object* camera = SelfCamera(self);
    return camera != nullptr ? s_CameraCalls->getScreenViewportRect(*camera).height : 0.0f;
}

Ray Camera_INTERNAL_CALL_ScreenPointToRay(MonoObject* self, const Vector3f* position)
{
    Object* camera = SelfCamera(self);
    // The position is read only once a camera is found, and without a null test, so the managed
    // side must pass a valid pointer.
    return camera != nullptr ? s_CameraCalls->screenPointToRay(*camera, *position) : Ray();
}

// The table field is a template argument, so each conversion becomes a plain function that can be
// registered by itself. The field is read at call time, so a table installed later takes effect
// without registering again.
template <Vector3f (*ScriptCameraCalls::*kConversion)(Object&, const Vector3f&)>
Vector3f Camera_Convert(MonoObject* self, const Vector3f* position)
{
    Object* camera = SelfCamera(self);
    return camera != nullptr ? (s_CameraCalls->*kConversion)(*camera, *position) : Vector3f(0.0f, 0.0f, 0.0f);
}

} // namespace

namespace
{

// The one shape the camera calls: static, one 32-bit integer.
bool IsCullAllTerrainsShape(MonoMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    if (signature == nullptr || mono_signature_is_instance(signature) || mono_signature_get_param_count(signature) != 1)
        return false;
    // Mono's parameter iteration starts from a null iterator and keeps its position there.
    void* iterator = nullptr;
    MonoType* parameter = mono_signature_get_params(signature, &iterator);
    // The type must match exactly: a method taking an unsigned integer (U4) is turned down. The
    // return type plays no part, since the caller ignores the result.
    return parameter != nullptr && mono_type_get_type(parameter) == MONO_TYPE_I4;
}

} // namespace

void CallScriptCullAllTerrains(uint32_t cullingMask)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* method = manager != nullptr ? manager->GetCommonClasses().cullAllTerrains : nullptr;
    // The shape is checked before every call because the arguments go out as untyped pointers,
    // which carry nothing to tell a wrong parameter type.
    if (method == nullptr || !IsCullAllTerrainsShape(method))
        return;
    // The bits are kept and only the sign changes: 0xFFFFFFFF, every layer, reaches the script as
    // -1. The array below points at this local, so it has to live until the invocation returns.
    int32_t mask = static_cast<int32_t>(cullingMask);
    void* arguments[] = {&mask};
    MonoObject* exception = nullptr;
    InvokeScriptMethod(method, nullptr, arguments, 0, &exception);
    if (exception != nullptr)
        LogManagedException(exception, 0, "");
}

void SetScriptCameraCalls(const ScriptCameraCalls* calls)
{
    s_CameraCalls = calls;
}

const ScriptCameraCalls* GetScriptCameraCalls()
{
    return s_CameraCalls;
}

Object* ScriptCameraTarget(MonoObject* self, int classID)
{
    Object* target = MonoObjectToObject(self);
    // The null test must come before IsDerivedFrom. The class test matters because the table's
    // functions take a plain Object and cannot tell a light from a camera by its type.
    if (target == nullptr || s_CameraCalls == nullptr || !target->IsDerivedFrom(classID))
    {
        RaiseNullObjectException();
        return nullptr;
    }
    return target;
}

void RegisterCameraBindings()
{
    // Nothing here reads s_CameraCalls, so the entries may be registered before a table is
    // installed.
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Camera", "get_main", Camera_get_main),
        KESTROM_CALL("Camera", "get_nearClipPlane", Camera_get_nearClipPlane),
        KESTROM_CALL("Camera", "get_farClipPlane", Camera_get_farClipPlane),
        KESTROM_CALL("Camera", "get_orthographicSize", Camera_get_orthographicSize),
        KESTROM_CALL("Camera", "set_orthographicSize", Camera_set_orthographicSize),
        KESTROM_CALL("Camera", "set_cullingMask", Camera_set_cullingMask),
        KESTROM_CALL("Camera", "get_pixelWidth", Camera_get_pixelWidth),
        KESTROM_CALL("Camera", "get_pixelHeight", Camera_get_pixelHeight),
        KESTROM_CALL("Camera", "INTERNAL_CALL_ScreenPointToRay", Camera_INTERNAL_CALL_ScreenPointToRay),
        KESTROM_CALL("Camera", "INTERNAL_CALL_ScreenToWorldPoint",
                     Camera_Convert<&ScriptCameraCalls::screenToWorldPoint>),
        KESTROM_CALL("Camera", "INTERNAL_CALL_WorldToScreenPoint",
                     Camera_Convert<&ScriptCameraCalls::worldToScreenPoint>),
    };
    RegisterInternalCallTable(kCalls);
}
