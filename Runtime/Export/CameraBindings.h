#pragma once
// What the Camera and Light internal calls need of the cameras and lights.
// The camera subsystem installs the table when its classes register; until
// then no camera or light exists for scripts: every Camera and Light call
// raises the null-object exception and Camera.main is null.

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class Object;

struct ScriptCameraCalls
{
    // The camera's near clip distance.
    float (*getNearClipPlane)(Object& camera);
    // The camera's far clip distance.
    float (*getFarClipPlane)(Object& camera);
    float (*getOrthographicSize)(Object& camera);
    // Stores the size and marks the projection for recomputation.
    void (*setOrthographicSize)(Object& camera, float size);
    // Bit n is layer n.
    void (*setCullingMask)(Object& camera, int mask);
    // The camera's pixel rectangle on the screen.
    Rectf (*getScreenViewportRect)(Object& camera);
    // Only x and y of the point are used.
    Ray (*screenPointToRay)(Object& camera, const Vector3f& point);
    Vector3f (*screenToWorldPoint)(Object& camera, const Vector3f& point);
    Vector3f (*worldToScreenPoint)(Object& camera, const Vector3f& point);
    ColorRGBAf (*getLightColor)(Object& light);
    // Stores the colour and refreshes the light's derived values.
    void (*setLightColor)(Object& light, const ColorRGBAf& color);
};

// A camera's culling step calls the scripts' static "Terrain.CullAllTerrains"
// (int culling mask), when a loaded assembly defines it with that shape; an
// exception it throws is logged.
void CallScriptCullAllTerrains(uint32_t cullingMask);

// Null removes the table. The table must outlive its installation.
void SetScriptCameraCalls(const ScriptCameraCalls* calls);
const ScriptCameraCalls* GetScriptCameraCalls();

// The camera or light (by class ID) behind a script's self; null, with the
// null-object exception raised, when there is none or no table is installed.
Object* ScriptCameraTarget(MonoObject* self, int classID);
