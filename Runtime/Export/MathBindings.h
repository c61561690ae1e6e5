#pragma once
// The native side of the managed Gizmos, Matrix4x4 and Quaternion calls.
// Value types cross by pointer and come back by value, as the platform's C
// convention returns them, which is what the runtime expects of an internal
// call. Exposed for tests of their math; scripts reach them by name.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// Gizmos draw nothing on this device.
void Gizmos_CUSTOM_INTERNAL_CALL_DrawLine(const Vector3f* from, const Vector3f* to);
void Gizmos_CUSTOM_INTERNAL_CALL_DrawWireCube(const Vector3f* center, const Vector3f* size);
void Gizmos_CUSTOM_INTERNAL_CALL_DrawCube(const Vector3f* center, const Vector3f* size);
void Gizmos_CUSTOM_INTERNAL_set_color(const ColorRGBAf* color);
void Gizmos_CUSTOM_INTERNAL_set_matrix(const Matrix4x4f* matrix);

// A singular matrix comes back unchanged.
Matrix4x4f Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse(const Matrix4x4f* matrix);
Matrix4x4f Matrix4x4_CUSTOM_INTERNAL_CALL_TRS(const Vector3f* position, const Quaternionf* rotation,
                                              const Vector3f* scale);

// The conjugate: a non-unit quaternion is not divided by its norm.
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Inverse(const Quaternionf* rotation);
// Degrees about an axis of any length above 1e-6; otherwise the identity.
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis(float angle, const Vector3f* axis);
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_FromToRotation(const Vector3f* from, const Vector3f* to);
// Falls back to the turn from +Z onto forward when up is parallel; a zero
// forward logs and gives the identity.
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(const Vector3f* forward, const Vector3f* upwards);
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f* euler);
Vector3f Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf* rotation);
