#pragma once
// What the physics internal calls share: the managed forms the engine writes
// in place (RaycastHit, ContactPoint, Collision) and the collision
// conversion for the collision messages.
//
// The native mirrors below are laid out as the managed declarations
// (sequential, 64-bit references). CheckPhysicsScriptLayouts compares them
// with the runtime's field offsets once the engine assembly is loaded; on a
// mismatch nothing is written into those managed forms.

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingTypes.h"

#include <cstddef>

struct CommonScriptingClasses;
struct RaycastHit;

struct ScriptRaycastHit
{
    Vector3f point;
    Vector3f normal;
    int faceID;
    float distance;
    Vector2f uv;
    MonoObject* collider;
};

struct ScriptContactPoint
{
    Vector3f point;
    Vector3f normal;
    MonoObject* thisCollider;
    MonoObject* otherCollider;
};

// The fields of a managed Collision after its object header.
struct ScriptCollision
{
    Vector3f relativeVelocity;
    MonoObject* rigidbody;
    MonoObject* collider;
    MonoArray* contacts;
};

// A managed object's header: its class table and its lock word.
const size_t kScriptObjectHeaderSize = 2 * sizeof(void*);

// Logs each field whose runtime offset differs from its mirror's; false
// when one does or a class is missing (not logged: the classes are
// optional). Remembered for the writers below.
bool CheckPhysicsScriptLayouts(const CommonScriptingClasses& classes);
bool PhysicsScriptLayoutsMatch();

// The engine's hit into the script's, the collider as its wrapper.
void FillScriptRaycastHit(const RaycastHit& hit, ScriptRaycastHit& outHit);

// A new managed Collision from a native collision record (CollisionRecord),
// seen from the side the record names; null without the Collision and
// ContactPoint classes. Installed as the script manager's collision converter.
MonoObject* ConvertCollision(void* nativeCollision);
