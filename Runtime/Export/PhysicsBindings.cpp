// The internal calls of KestromEngine.Physics (gravity, ray casts against
// the scene, ignoring collisions), the managed forms the physics calls
// write, and the collision conversion for the collision messages.

#include "Runtime/Export/PhysicsBindings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsMessages.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoMessages.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// Shortest ray direction accepted; anything at or below this length has no usable direction and
// would make the division in the ray cast meaningless.
const float kVectorEpsilon = 1e-5f;

// Guards the writes through the native mirrors of managed records. It stays false until a check
// succeeds, and each new check overwrites it.
bool s_LayoutsMatch = false;

struct FieldMirror
{
    const char* name;
    size_t offset;  // in the mirror, after the object header
};

// Goes on after a wrong field, so one run logs every field that differs. The runtime counts
// offsets from the start of the object, even for structs: a field at 12 in the mirror must be
// found at 12 + kScriptObjectHeaderSize.
bool CheckClassLayout(MonoClass* klass, const char* className, const FieldMirror* fields, size_t count)
{
    // Optional classes: an assembly without them gets no physics records, silently.
    if (klass == nullptr)
        return false;
    bool match = true;
    for (size_t i = 0; i < count; ++i)
    {
        MonoClassField* field = mono_class_get_field_from_name(klass, fields[i].name);
        size_t expected = kScriptObjectHeaderSize + fields[i].offset;
        if (field == nullptr || static_cast<size_t>(mono_field_get_offset(field)) != expected)
        {
            ErrorString(FormatString("%s.%s is not at offset %d of the engine's mirror", className, fields[i].name,
                                     static_cast<int>(expected)));
            match = false;
        }
    }
    return match;
}

// Takes the count from the array type, so adding a field to a table needs no second edit.
template <size_t kCount>
bool CheckClassLayout(MonoClass* klass, const char* className, const FieldMirror (&fields)[kCount])
{
    return CheckClassLayout(klass, className, fields, kCount);
}

MonoObject* WrapperOf(Object* object)
{
    return object != nullptr ? ObjectToMonoObject(object) : nullptr;
}

// ---- Physics --------------------------------------------------------------------------------------

void Physics_INTERNAL_get_gravity(Vector3f* value)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    *value = manager != nullptr ? manager->GetGravity() : Vector3f(0.0f, 0.0f, 0.0f);
}

MonoBoolean Physics_INTERNAL_CALL_Internal_Raycast(const Vector3f* origin, const Vector3f* direction,
                                                   ScriptRaycastHit* hitInfo, float distance, int layerMask)
{
    // Cleared first, so that on a miss the script sees no collider; the other fields keep what the
    // caller had in them.
    hitInfo->collider = nullptr;
    float length = Magnitude(*direction);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Written as a negated comparison so that a NaN length is refused too: NaN > 1e-5 is false,
    // whereas a test for length <= 1e-5 would let it through.
    if (!(length > kVectorEpsilon) || manager == nullptr)
        return false;
    RaycastHit hit;
    // The direction is normalised, so its length does not scale the reach: (0, 0, 2) becomes (0,
    // 0, 1), and a distance of 10 means 10 units, not 20.
    if (!manager->RaycastClosestShape(Ray(*origin, *direction / length), distance, hit, layerMask))
        return false;
    FillScriptRaycastHit(hit, *hitInfo);
    return true;
}

void Physics_IgnoreCollision(MonoObject* collider1, MonoObject* collider2, MonoBoolean ignore)
{
    Collider* first = ScriptingSelf<Collider>(collider1);
    if (first == nullptr)
        return;
    Collider* second = ScriptingSelf<Collider>(collider2);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (second == nullptr || manager == nullptr)
        return;
    // A zero flag is passed on as well and not skipped, so the manager hears of both settings for
    // the pair.
    manager->IgnoreCollision(*first, *second, ignore != 0);
}

} // namespace

bool CheckPhysicsScriptLayouts(const CommonScriptingClasses& classes)
{
    const FieldMirror hitFields[] = {
        {"m_Point", offsetof(ScriptRaycastHit, point)},       {"m_Normal", offsetof(ScriptRaycastHit, normal)},
        {"m_FaceID", offsetof(ScriptRaycastHit, faceID)},     {"m_Distance", offsetof(ScriptRaycastHit, distance)},
        {"m_UV", offsetof(ScriptRaycastHit, uv)},             {"m_Collider", offsetof(ScriptRaycastHit, collider)},
    };
    const FieldMirror contactFields[] = {
        {"m_Point", offsetof(ScriptContactPoint, point)},
        {"m_Normal", offsetof(ScriptContactPoint, normal)},
        {"m_ThisCollider", offsetof(ScriptContactPoint, thisCollider)},
        {"m_OtherCollider", offsetof(ScriptContactPoint, otherCollider)},
    };
    const FieldMirror collisionFields[] = {
        {"m_RelativeVelocity", offsetof(ScriptCollision, relativeVelocity)},
        {"m_Rigidbody", offsetof(ScriptCollision, rigidbody)},
        {"m_Collider", offsetof(ScriptCollision, collider)},
        {"m_Contacts", offsetof(ScriptCollision, contacts)},
    };
    bool match = CheckClassLayout(classes.raycastHit, "RaycastHit", hitFields);
    // The call stands before "&& match" on purpose: the other way round, short-circuiting would
    // skip this class after an earlier failure and its wrong fields would go unlogged.
    match = CheckClassLayout(classes.contactPoint, "ContactPoint", contactFields) && match;
    match = CheckClassLayout(classes.collision, "Collision", collisionFields) && match;
    // Sizes are asked for only after the field checks pass, which also rules out null classes.
    // They matter because contacts are written into a managed array at the mirror's stride.
    // Collision is a reference type, reached through its object address, so it needs no such test.
    if (match)
    {
        uint32_t alignment = 0;
        match = mono_class_value_size(classes.raycastHit, &alignment) == static_cast<int32_t>(sizeof(ScriptRaycastHit)) &&
                mono_class_value_size(classes.contactPoint, &alignment) ==
                    static_cast<int32_t>(sizeof(ScriptContactPoint));
        if (!match)
            ErrorString("RaycastHit or ContactPoint is not the size of the engine's mirror");
    }
    // Stored on failure too, so an assembly that does not match switches off what an earlier one
    // had enabled.
    s_LayoutsMatch = match;
    return match;
}

bool PhysicsScriptLayoutsMatch()
{
    return s_LayoutsMatch;
}

void FillScriptRaycastHit(const RaycastHit& hit, ScriptRaycastHit& outHit)
{
    // Without matching layouts the output is left exactly as the caller passed it.
    if (!s_LayoutsMatch)
        return;
    outHit.point = hit.point;
    outHit.normal = hit.normal;
    outHit.faceID = static_cast<int>(hit.faceIndex);
    outHit.distance = hit.distance;
    outHit.uv = Vector2f(hit.u, hit.v);
    outHit.collider = WrapperOf(hit.collider);
}

MonoObject* ConvertCollision(void* nativeCollision)
{
    MonoManager* manager = GetMonoManagerPtr();
    // Null tells the caller there is no managed collision, either for lack of a record or because
    // the layouts were not confirmed.
    if (nativeCollision == nullptr || manager == nullptr || !s_LayoutsMatch)
        return nullptr;
    const CommonScriptingClasses& classes = manager->GetCommonClasses();
    const CollisionRecord& record = *static_cast<const CollisionRecord*>(nativeCollision);
    MonoDomain* domain = mono_domain_get();
    MonoObject* collision = mono_object_new(domain, classes.collision);
    // The contact structs lie inline in the array, so this one allocation holds them all. A record
    // with no points gives an empty array, not null.
    MonoArray* contacts = mono_array_new(domain, classes.contactPoint, record.points.size());
    // The collector scans the stack, so the new objects held by locals stay alive while wrappers are made.
    ScriptCollision& fields =
        *reinterpret_cast<ScriptCollision*>(reinterpret_cast<char*>(collision) + kScriptObjectHeaderSize);
    // The mirror starts after the object header, hence the offset added above; writing from the
    // object's own address would overwrite the header.
    fields.relativeVelocity = record.GetRelativeVelocity();
    fields.rigidbody = WrapperOf(record.GetOtherBody());
    fields.collider = WrapperOf(record.GetOtherCollider());
    fields.contacts = contacts;
    // The record is shared by both bodies, and side is the receiver's index in each pair of
    // colliders. With side 1, thisCollider is colliders[1] and otherCollider is colliders[1 - 1] =
    // colliders[0].
    const int receiver = record.side;
    for (size_t i = 0; i < record.points.size(); ++i)
    {
        const ContactPointRecord& point = record.points[i];
        // Element i lies i * sizeof(ScriptContactPoint) bytes after the first, which is right only
        // because the layout check compared that size with the managed one.
        ScriptContactPoint& contact =
            *reinterpret_cast<ScriptContactPoint*>(mono_array_addr_with_size(contacts, sizeof(ScriptContactPoint), i));
        contact.point = point.point;
        contact.normal = record.GetNormal(point);
        contact.thisCollider = WrapperOf(point.colliders[receiver]);
        contact.otherCollider = WrapperOf(point.colliders[1 - receiver]);
    }
    return collision;
}

void RegisterPhysicsBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Physics", "INTERNAL_get_gravity", Physics_INTERNAL_get_gravity),
        KESTROM_CALL("Physics", "INTERNAL_CALL_Internal_Raycast", Physics_INTERNAL_CALL_Internal_Raycast),
        KESTROM_CALL("Physics", "IgnoreCollision", Physics_IgnoreCollision),
    };
    RegisterInternalCallTable(kCalls);
    // May be installed before the layouts are checked, since ConvertCollision tests the flag on
    // each call and returns null until it is set.
    SetScriptCollisionConverter(&ConvertCollision);
}
