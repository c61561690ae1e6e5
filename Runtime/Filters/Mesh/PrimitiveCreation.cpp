/*
 * Builds a complete primitive from one table row: the type number picks the name, collider class
 * and mesh, the object is created with its three components, and then mesh, collider and material
 * are set up in that order, each step only if its component is found.
 */
#include "Runtime/Filters/Mesh/PrimitiveCreation.h"

#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"

namespace
{

struct PrimitiveKind
{
    const char* name;
    const char* colliderClass;
    const char* mesh;
};

// There is no cylinder collider: a cylinder gets a capsule.
const PrimitiveKind kPrimitiveKinds[] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx"},    {"Capsule", "CapsuleCollider", "New-Capsule.fbx"},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx"}, {"Cube", "BoxCollider", "Cube.fbx"},
    {"Plane", "MeshCollider", "New-Plane.fbx"},
};

} // namespace

GameObject* CreatePrimitive(int type)
{
    if (type < kPrimitiveSphere || type > kPrimitivePlane)
        return nullptr;
    // The type is used directly as the row number, so the table must stay in the order of the
    // enum: type 3 gives the Cube row with its BoxCollider.
    const PrimitiveKind& kind = kPrimitiveKinds[type];
    GameObject* gameObject = CreateGameObject(kind.name, "MeshFilter", kind.colliderClass, "MeshRenderer", nullptr);
    if (gameObject == nullptr)
        return nullptr;

    if (MeshFilter* filter = gameObject->QueryComponent<MeshFilter>())
        filter->SetSharedMesh(dynamic_pptr_cast<Mesh>(GetBuiltinMesh(kind.mesh)));
    // The collider sizes itself from the mesh just given.
    if (Component* collider = gameObject->QueryComponent(ClassID(Collider)))
        ResetAndAwakeFromLoad(*collider);
    if (Renderer* renderer = gameObject->QueryComponent<Renderer>())
        renderer->SetMaterial(dynamic_pptr_cast<Material>(GetBuiltinMaterial("Default-Diffuse.mat")), 0);
    return gameObject;
}
