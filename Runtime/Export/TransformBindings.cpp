// The internal calls of KestromEngine.Transform: the local and world pose,
// matrices, conversions, turning, look-at and the hierarchy. Values cross
// by pointer and are copied straight from the transform, so reading or
// writing a pose allocates nothing on the managed heap.

#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// The shortest distance to a look-at target that still gives a direction; it also bounds the
// divisor there.
const float kVectorEpsilon = 1e-5f;

// The lookup the calls below start with. When it gives null they leave the hierarchy alone and
// return null, zero or false, or nothing at all.
Transform* Self(MonoObject* self)
{
    return ScriptingSelf<Transform>(self);
}

// ---- Values ---------------------------------------------------------------------------

template <class Value, Value (Transform::*kGetter)() const>
void Transform_Get(MonoObject* self, Value* value)
{
    // Without a transform the caller's value is left untouched, so what the script then sees is
    // whatever the managed side put there before the call.
    if (Transform* transform = Self(self))
        *value = (transform->*kGetter)();
}

// For getters that return a reference to a stored value. Their member pointer type differs from
// that of getters returning by value, so Transform_Get cannot take them. The assignment copies the
// value out, and no reference into the transform reaches the script.
template <class Value, const Value& (Transform::*kGetter)() const>
void Transform_GetStored(MonoObject* self, Value* value)
{
    if (Transform* transform = Self(self))
        *value = (transform->*kGetter)();
}

// The setter gets a reference to the caller's own storage, which is good for the length of the
// call.
template <class Value, void (Transform::*kSetter)(const Value&)>
void Transform_Set(MonoObject* self, const Value* value)
{
    if (Transform* transform = Self(self))
        (transform->*kSetter)(*value);
}

// ---- Operations -----------------------------------------------------------------------

template <Vector3f (Transform::*kConversion)(const Vector3f&) const>
Vector3f Transform_Convert(MonoObject* self, const Vector3f* vector)
{
    // One body serves points and directions, to world space and back; the member pointer alone
    // picks which. Without a transform the result is the zero vector.
    Transform* transform = Self(self);
    return transform != nullptr ? (transform->*kConversion)(*vector) : Vector3f(0.0f, 0.0f, 0.0f);
}

// Axis and angle are passed on as given: neither a normalization nor a change of unit happens
// here, so that is left to the transform's method.
template <void (Transform::*kRotation)(const Vector3f&, float)>
void Transform_RotateAbout(MonoObject* self, const Vector3f* axis, float angle)
{
    if (Transform* transform = Self(self))
        (transform->*kRotation)(*axis, angle);
}

// Up and forward nearly parallel: the shortest turn of +Z onto forward instead.
void Transform_INTERNAL_CALL_LookAt(MonoObject* self, const Vector3f* target, const Vector3f* up)
{
    Transform* transform = Self(self);
    if (transform == nullptr)
        return;
    // Points from the transform to the target in world space and is not of unit length: a target 5
    // units straight above gives (0, 5, 0).
    Vector3f forward = *target - transform->GetPosition();
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    if (!LookRotation(forward, *up, rotation))
    {
        // With that (0, 5, 0) and an up of (0, 1, 0) LookRotation has no roll to work from. The
        // length is 5, the unit direction (0, 1, 0), and the rotation becomes the turn of +Z onto
        // +Y.
        float length = Magnitude(forward);
        // Written as a negated test so that a NaN length returns here too; "length <=
        // kVectorEpsilon" would let it through to the division. A target at the transform's own
        // position has length 0 and leaves the rotation as it was.
        if (!(length > kVectorEpsilon))
            return;
        rotation = FromToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), forward / length);
    }
    // Looked up afresh before the write instead of using the pointer from the start; when the
    // lookup now gives null, nothing is written.
    if ((transform = Self(self)) != nullptr)
        transform->SetRotation(rotation);
}

// ---- Hierarchy ------------------------------------------------------------------------

MonoObject* Transform_get_parent(MonoObject* self)
{
    Transform* transform = Self(self);
    return transform != nullptr ? ObjectToMonoObject(transform->GetParent()) : nullptr;
}

// A missing parent moves the transform to the root; a parent below it
// changes nothing. Transforms of stored prefabs keep their links: a script
// changing them would change the asset every later copy is made from.
void Transform_set_parent(MonoObject* self, MonoObject* parent)
{
    Transform* transform = Self(self);
    if (transform == nullptr)
        return;
    // Read with MonoObjectToObject, not with ScriptingSelf as for self: a null father is a valid
    // request here, and the tests below allow for it.
    Transform* father = MonoObjectToObject<Transform>(parent);
    // Both ends are tested, since a new link changes both: hanging a scene transform below a
    // stored prefab would alter the prefab's children just as moving one of its own transforms
    // would.
    if (transform->IsPersistent() || (father != nullptr && father->IsPersistent()))
    {
        ErrorStringObject("Setting the parent of a transform which resides in a prefab is disabled to prevent data "
                          "corruption.",
                          transform);
        return;
    }
    // The flag asks for the world position to be kept, so the local position may come out
    // different under the new father.
    transform->SetParent(father, kWorldPositionStays);
}

MonoObject* Transform_get_root(MonoObject* self)
{
    Transform* transform = Self(self);
    return transform != nullptr ? ObjectToMonoObject(transform->GetRoot()) : nullptr;
}

// Registered under two names, get_childCount and GetChildCount, so a change here reaches both the
// property and the method.
int Transform_GetChildCount(MonoObject* self)
{
    Transform* transform = Self(self);
    return transform != nullptr ? transform->GetChildrenCount() : 0;
}

MonoObject* Transform_GetChild(MonoObject* self, int index)
{
    Transform* transform = Self(self);
    if (transform == nullptr)
        return nullptr;
    // Tested before GetChild sees the index: with 3 children 0 to 2 pass, while -1 and 3 raise the
    // exception. A transform without children refuses every index.
    if (index < 0 || index >= transform->GetChildrenCount())
    {
        RaiseKestromException("Transform child out of bounds");
        return nullptr;
    }
    return ObjectToMonoObject(transform->GetChild(index));
}

void Transform_DetachChildren(MonoObject* self)
{
    if (Transform* transform = Self(self))
        transform->DetachChildren();
}

MonoBoolean Transform_IsChildOf(MonoObject* self, MonoObject* parent)
{
    Transform* transform = Self(self);
    if (transform == nullptr)
        return false;
    // The parent is required here, unlike in set_parent: without one the answer is false.
    Transform* ancestor = ScriptingSelf<Transform>(parent);
    return ancestor != nullptr && Self(self)->IsChildOf(ancestor);
}

MonoObject* Transform_Find(MonoObject* self, MonoString* name)
{
    // The name is converted before the transform is looked up, so no transform pointer is held
    // across the conversion. The local string must live until the search is over, because the
    // search reads its characters through c_str().
    std::string path = MonoStringToCpp(name);
    Transform* transform = Self(self);
    return transform != nullptr ? ObjectToMonoObject(transform->FindRelativeTransformWithPath(path.c_str())) : nullptr;
}

} // namespace

void RegisterTransformBindings()
{
    // Which template a row uses follows from its getter's signature: values computed on the fly go
    // through Transform_Get, and the local position, rotation and scale, returned by reference,
    // through Transform_GetStored. A getter whose return type changes must move to the other one
    // or the row no longer compiles. The lossy scale and both matrices have no setter row.
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Transform", "INTERNAL_get_position", (Transform_Get<Vector3f, &Transform::GetPosition>)),
        KESTROM_CALL("Transform", "INTERNAL_set_position", (Transform_Set<Vector3f, &Transform::SetPosition>)),
        KESTROM_CALL("Transform", "INTERNAL_get_localPosition",
                     (Transform_GetStored<Vector3f, &Transform::GetLocalPosition>)),
        KESTROM_CALL("Transform", "INTERNAL_set_localPosition",
                     (Transform_Set<Vector3f, &Transform::SetLocalPosition>)),
        KESTROM_CALL("Transform", "INTERNAL_get_rotation", (Transform_Get<Quaternionf, &Transform::GetRotation>)),
        KESTROM_CALL("Transform", "INTERNAL_set_rotation", (Transform_Set<Quaternionf, &Transform::SetRotation>)),
        KESTROM_CALL("Transform", "INTERNAL_get_localRotation",
                     (Transform_GetStored<Quaternionf, &Transform::GetLocalRotation>)),
        KESTROM_CALL("Transform", "INTERNAL_set_localRotation",
                     (Transform_Set<Quaternionf, &Transform::SetLocalRotation>)),
        KESTROM_CALL("Transform", "INTERNAL_get_localEulerAngles",
                     (Transform_Get<Vector3f, &Transform::GetLocalEulerAngles>)),
        KESTROM_CALL("Transform", "INTERNAL_set_localEulerAngles",
                     (Transform_Set<Vector3f, &Transform::SetLocalEulerAngles>)),
        KESTROM_CALL("Transform", "INTERNAL_get_localScale", (Transform_GetStored<Vector3f, &Transform::GetLocalScale>)),
        KESTROM_CALL("Transform", "INTERNAL_set_localScale", (Transform_Set<Vector3f, &Transform::SetLocalScale>)),
        KESTROM_CALL("Transform", "INTERNAL_get_lossyScale", (Transform_Get<Vector3f, &Transform::GetWorldScaleLossy>)),
        KESTROM_CALL("Transform", "INTERNAL_get_localToWorldMatrix",
                     (Transform_Get<Matrix4x4f, &Transform::GetLocalToWorldMatrix>)),
        KESTROM_CALL("Transform", "INTERNAL_get_worldToLocalMatrix",
                     (Transform_Get<Matrix4x4f, &Transform::GetWorldToLocalMatrix>)),
        KESTROM_CALL("Transform", "INTERNAL_CALL_TransformDirection",
                     (Transform_Convert<&Transform::TransformDirection>)),
        KESTROM_CALL("Transform", "INTERNAL_CALL_InverseTransformDirection",
                     (Transform_Convert<&Transform::InverseTransformDirection>)),
        KESTROM_CALL("Transform", "INTERNAL_CALL_TransformPoint", (Transform_Convert<&Transform::TransformPoint>)),
        KESTROM_CALL("Transform", "INTERNAL_CALL_InverseTransformPoint",
                     (Transform_Convert<&Transform::InverseTransformPoint>)),
        KESTROM_CALL("Transform", "INTERNAL_CALL_RotateAround", (Transform_RotateAbout<&Transform::RotateAround>)),
        KESTROM_CALL("Transform", "INTERNAL_CALL_RotateAroundLocal",
                     (Transform_RotateAbout<&Transform::RotateAroundLocal>)),
        KESTROM_CALL("Transform", "INTERNAL_CALL_LookAt", Transform_INTERNAL_CALL_LookAt),
        KESTROM_CALL("Transform", "get_parent", Transform_get_parent),
        KESTROM_CALL("Transform", "set_parent", Transform_set_parent),
        KESTROM_CALL("Transform", "get_root", Transform_get_root),
        KESTROM_CALL("Transform", "get_childCount", Transform_GetChildCount),
        KESTROM_CALL("Transform", "GetChildCount", Transform_GetChildCount),
        KESTROM_CALL("Transform", "GetChild", Transform_GetChild),
        KESTROM_CALL("Transform", "DetachChildren", Transform_DetachChildren),
        KESTROM_CALL("Transform", "IsChildOf", Transform_IsChildOf),
        KESTROM_CALL("Transform", "Find", Transform_Find),
    };
    RegisterInternalCallTable(kCalls);
}
