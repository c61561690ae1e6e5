/*
 * Does the native math behind the managed matrix and quaternion calls and registers it, together
 * with empty gizmo calls, under the managed names. Each math function reads its operands through
 * pointers, leaves them unchanged and returns a new value, so no state is shared between calls.
 * Most of the work goes to the engine's math library; what is added here is the handling of input
 * with no proper answer, such as a singular matrix or an axis of no length. The three registration
 * functions at the end are independent of each other.
 */
#include "Runtime/Export/MathBindings.h"

#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

namespace
{
// Lengths at or below these limits are treated as zero, because dividing by them would give a
// meaningless direction.
const float kAxisEpsilon = 1e-6f;
const float kForwardEpsilon = 1e-5f;
// The parts are in the order x, y, z, w, so the 1 is the real part.
const Quaternionf kIdentity(0.0f, 0.0f, 0.0f, 1.0f);
} // namespace

// ---- Gizmos ---------------------------------------------------------------------

void Gizmos_CUSTOM_INTERNAL_CALL_DrawLine(const Vector3f*, const Vector3f*) {}
// The empty bodies are still registered, because the runtime throws when a script calls an
// internal call it cannot resolve.
void Gizmos_CUSTOM_INTERNAL_CALL_DrawWireCube(const Vector3f*, const Vector3f*) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawCube(const Vector3f*, const Vector3f*) {}
void Gizmos_CUSTOM_INTERNAL_set_color(const ColorRGBAf*) {}
void Gizmos_CUSTOM_INTERNAL_set_matrix(const Matrix4x4f*) {}

// ---- Matrix4x4 -----------------------------------------------------------------

Matrix4x4f Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse(const Matrix4x4f* matrix)
{
    Matrix4x4f inverse;
    // Whatever a failed inversion left in the local matrix is dropped, and the input is returned.
    if (!InvertMatrix4x4_Full(*matrix, inverse))
        return *matrix;
    return inverse;
}

Matrix4x4f Matrix4x4_CUSTOM_INTERNAL_CALL_TRS(const Vector3f* position, const Quaternionf* rotation,
                                              const Vector3f* scale)
{
    Matrix4x4f matrix;
    matrix.SetTRS(*position, *rotation, *scale);
    return matrix;
}

// ---- Quaternion -------------------------------------------------------------------

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Inverse(const Quaternionf* rotation)
{
    return Conjugate(*rotation);
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis(float angle, const Vector3f* axis)
{
    // For 90 degrees about (0, 2, 0) this gives about 1.571 radians; the half angle has sine and
    // cosine 0.707, the length 2 makes s 0.354, and the result is (0, 0.707, 0, 0.707).
    float radians = angle / 360.0f * 2.0f * 3.1415927f;
    float length = Magnitude(*axis);
    // Written as a negated comparison so that a NaN length, which fails every comparison, gives
    // the identity too.
    if (!(length > kAxisEpsilon))
        return kIdentity;
    // Dividing by the length here normalises the axis and scales it by the sine in one step.
    float s = std::sin(radians * 0.5f) / length;
    return Quaternionf(axis->x * s, axis->y * s, axis->z * s, std::cos(radians * 0.5f));
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_FromToRotation(const Vector3f* from, const Vector3f* to)
{
    return FromToQuaternionSafe(*from, *to);
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(const Vector3f* forward, const Vector3f* upwards)
{
    Quaternionf result = kIdentity;
    // Tried first, as it is the one path that honours upwards; the paths below use forward alone.
    if (LookRotation(*forward, *upwards, result))
        return result;
    float length = Magnitude(*forward);
    // Forward is scaled to unit length to match the unit +Z beside it: (0, 5, 0) becomes (0, 1,
    // 0). A NaN length fails this test and ends in the log and the identity.
    if (length > kForwardEpsilon)
        return FromToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), *forward / length);
    LogString("Look rotation viewing vector is zero");
    return kIdentity;
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f* euler)
{
    return EulerToQuaternion(*euler);
}

Vector3f Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf* rotation)
{
    // Normalised first, since a script can hand over a quaternion of any length and the angles
    // should depend on its direction alone.
    return QuaternionToEuler(Normalize(*rotation));
}

// ---- Registration ---------------------------------------------------------------------

void RegisterGizmosBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Gizmos", "INTERNAL_CALL_DrawLine", Gizmos_CUSTOM_INTERNAL_CALL_DrawLine),
        KESTROM_CALL("Gizmos", "INTERNAL_CALL_DrawWireCube", Gizmos_CUSTOM_INTERNAL_CALL_DrawWireCube),
        KESTROM_CALL("Gizmos", "INTERNAL_CALL_DrawCube", Gizmos_CUSTOM_INTERNAL_CALL_DrawCube),
        KESTROM_CALL("Gizmos", "INTERNAL_set_color", Gizmos_CUSTOM_INTERNAL_set_color),
        KESTROM_CALL("Gizmos", "INTERNAL_set_matrix", Gizmos_CUSTOM_INTERNAL_set_matrix),
    };
    RegisterInternalCallTable(kCalls);
}

void RegisterMatrix4x4Bindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Matrix4x4", "INTERNAL_CALL_Inverse", Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse),
        KESTROM_CALL("Matrix4x4", "INTERNAL_CALL_TRS", Matrix4x4_CUSTOM_INTERNAL_CALL_TRS),
    };
    RegisterInternalCallTable(kCalls);
}

void RegisterQuaternionBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Quaternion", "INTERNAL_CALL_Inverse", Quaternion_CUSTOM_INTERNAL_CALL_Inverse),
        KESTROM_CALL("Quaternion", "INTERNAL_CALL_AngleAxis", Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis),
        KESTROM_CALL("Quaternion", "INTERNAL_CALL_FromToRotation", Quaternion_CUSTOM_INTERNAL_CALL_FromToRotation),
        KESTROM_CALL("Quaternion", "INTERNAL_CALL_LookRotation", Quaternion_CUSTOM_INTERNAL_CALL_LookRotation),
        KESTROM_CALL("Quaternion", "INTERNAL_CALL_Internal_FromEulerRad",
                     Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad),
        KESTROM_CALL("Quaternion", "INTERNAL_CALL_Internal_ToEulerRad",
                     Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad),
    };
    RegisterInternalCallTable(kCalls);
}
