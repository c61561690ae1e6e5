// The internal calls of KestromEngine.Collider and its shapes (BoxCollider,
// SphereCollider, CapsuleCollider, MeshCollider): the trigger flag, world
// bounds, ray casts against one collider and the shapes' dimensions. A
// setter stores the value and the collider refreshes its kit shape.

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Export/PhysicsBindings.h"
#include "Runtime/Export/PropertyBindings.h"
#include "Runtime/Math/Ray.h"

namespace
{

// ---- Collider -------------------------------------------------------------------------------------

void Collider_INTERNAL_get_bounds(MonoObject* self, AABB* bounds)
{
    // The result goes out through the pointer, which is written only when self resolves to a
    // collider; otherwise the caller's value stays as it was.
    if (Collider* collider = ScriptingSelf<Collider>(self))
        *bounds = collider->GetBounds();
}

// Tests the ray against this one collider and fills hitInfo on a hit. False covers a miss, a
// missing collider and layouts that do not match alike; only the collider field has been touched
// by then.
MonoBoolean Collider_INTERNAL_CALL_Internal_Raycast(MonoObject* self, const Ray* ray, ScriptRaycastHit* hitInfo,
                                                    float distance)
{
    // Cleared before anything can fail, so a struct reused from an earlier hit does not keep its
    // old collider after a miss.
    hitInfo->collider = nullptr;
    Collider* collider = ScriptingSelf<Collider>(self);
    RaycastHit hit;
    // The order counts: the null test guards the cast, and the layout test stands before the first
    // write of hit data into the script's struct.
    if (collider == nullptr || !collider->Raycast(*ray, distance, hit) || !PhysicsScriptLayoutsMatch())
        return false;
    // Runs before the collider is set, so that self has the last word whatever this call writes.
    FillScriptRaycastHit(hit, *hitInfo);
    // The object the call was made on, not a wrapper looked up again.
    hitInfo->collider = self;
    return true;
}

// ---- MeshCollider ---------------------------------------------------------------------------------

MonoObject* MeshCollider_get_sharedMesh(MonoObject* self)
{
    MeshCollider* collider = ScriptingSelf<MeshCollider>(self);
    // The collider holds a reference to its mesh, not a bare pointer, and it is resolved anew at
    // each read.
    return collider != nullptr ? ObjectToMonoObject(collider->GetSharedMesh().Resolve()) : nullptr;
}

// The mesh's instance ID is read from its wrapper without converting it.
void MeshCollider_set_sharedMesh(MonoObject* self, MonoObject* mesh)
{
    // Only self has to be a live object here; the mesh is not checked. A null mesh is stored as
    // instance ID 0, meaning no mesh.
    if (MeshCollider* collider = ScriptingSelf<MeshCollider>(self))
        collider->SetSharedMesh(mesh != nullptr ? GetWrapperInstanceID(mesh) : 0);
}

} // namespace

// Needs no handwritten entries: each accessor is a template argument, and the template supplies
// the function that finds the collider and calls it. The INTERNAL_ names go with PropertyGetOut
// and PropertySetRef, whose values cross by pointer as in Collider_INTERNAL_get_bounds. Pairing a
// name with the wrong template would give the managed declaration a function of another signature.
void RegisterBoxColliderBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("BoxCollider", "INTERNAL_get_center",
                     PropertyGetOut<&BoxCollider::GetCenter>),
        KESTROM_CALL("BoxCollider", "INTERNAL_set_center",
                     PropertySetRef<&BoxCollider::SetCenter>),
        KESTROM_CALL("BoxCollider", "INTERNAL_get_size",
                     PropertyGetOut<&BoxCollider::GetSize>),
        KESTROM_CALL("BoxCollider", "INTERNAL_set_size",
                     PropertySetRef<&BoxCollider::SetSize>),
    };
    RegisterInternalCallTable(kCalls);
}

// Mixes both conventions: the center goes by pointer under its INTERNAL_ names, while radius,
// height and direction are passed directly through PropertyGet and PropertySet.
void RegisterCapsuleColliderBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("CapsuleCollider", "INTERNAL_get_center",
                     PropertyGetOut<&CapsuleCollider::GetCenter>),
        KESTROM_CALL("CapsuleCollider", "INTERNAL_set_center",
                     PropertySetRef<&CapsuleCollider::SetCenter>),
        KESTROM_CALL("CapsuleCollider", "get_radius",
                     PropertyGet<&CapsuleCollider::GetRadius>),
        KESTROM_CALL("CapsuleCollider", "set_radius",
                     PropertySet<&CapsuleCollider::SetRadius>),
        KESTROM_CALL("CapsuleCollider", "get_height",
                     PropertyGet<&CapsuleCollider::GetHeight>),
        KESTROM_CALL("CapsuleCollider", "set_height",
                     PropertySet<&CapsuleCollider::SetHeight>),
        KESTROM_CALL("CapsuleCollider", "get_direction",
                     PropertyGet<&CapsuleCollider::GetDirection>),
        KESTROM_CALL("CapsuleCollider", "set_direction",
                     PropertySet<&CapsuleCollider::SetDirection>),
    };
    RegisterInternalCallTable(kCalls);
}

// Holds what the shapes have in common, so the trigger flag, bounds and ray cast are registered
// once, under Collider, and the shapes' tables do not repeat them.
void RegisterColliderBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Collider", "get_isTrigger", PropertyGet<&Collider::GetIsTrigger>),
        KESTROM_CALL("Collider", "set_isTrigger", PropertySet<&Collider::SetIsTrigger>),
        KESTROM_CALL("Collider", "INTERNAL_get_bounds", Collider_INTERNAL_get_bounds),
        KESTROM_CALL("Collider", "INTERNAL_CALL_Internal_Raycast", Collider_INTERNAL_CALL_Internal_Raycast),
    };
    RegisterInternalCallTable(kCalls);
}

// The shared mesh has its own functions because a managed wrapper must be turned into an instance
// ID and back; the two flags need no such step and use the templates.
void RegisterMeshColliderBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("MeshCollider", "get_sharedMesh", MeshCollider_get_sharedMesh),
        KESTROM_CALL("MeshCollider", "set_sharedMesh", MeshCollider_set_sharedMesh),
        KESTROM_CALL("MeshCollider", "get_convex", PropertyGet<&MeshCollider::GetConvex>),
        KESTROM_CALL("MeshCollider", "set_convex", PropertySet<&MeshCollider::SetConvex>),
        KESTROM_CALL("MeshCollider", "get_smoothSphereCollisions",
                     PropertyGet<&MeshCollider::GetSmoothSphereCollisions>),
        KESTROM_CALL("MeshCollider", "set_smoothSphereCollisions",
                     PropertySet<&MeshCollider::SetSmoothSphereCollisions>),
    };
    RegisterInternalCallTable(kCalls);
}

// Follows the capsule's pattern: the center crosses by pointer, the radius directly. A new
// property needs its getter and setter listed here under the names the managed class declares.
void RegisterSphereColliderBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("SphereCollider", "INTERNAL_get_center",
                     PropertyGetOut<&SphereCollider::GetCenter>),
        KESTROM_CALL("SphereCollider", "INTERNAL_set_center",
                     PropertySetRef<&SphereCollider::SetCenter>),
        KESTROM_CALL("SphereCollider", "get_radius",
                     PropertyGet<&SphereCollider::GetRadius>),
        KESTROM_CALL("SphereCollider", "set_radius",
                     PropertySet<&SphereCollider::SetRadius>),
    };
    RegisterInternalCallTable(kCalls);
}
