/*
 * Holds the surface settings as plain fields and mirrors them into one kit material of the main
 * scene. Each setter stores its field and goes through ApplyToKit to AwakeFromLoad, the one place
 * that pushes the fields to the kit, so a change costs a full push. Before the kit material
 * exists, setters change just the field, and the first AwakeFromLoad with a scene picks the values
 * up. On a scene rebuild the physics manager calls DetachKitMaterial while the old scene still
 * stands, then AttachKitMaterial with a material of the new one.
 */
#include "Runtime/Dynamics/PhysicMaterial.h"

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Dynamics/PhysicsManager.h"

namespace
{
const TransferMetaFlags kMaterialSettingFlag = 2048;
// A direction shorter than this means the material is isotropic.
const float kMinAnisotropyLength = 0.1f;
} // namespace

PhysicMaterial::PhysicMaterial(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode), m_FrictionDirection2(0.0f, 0.0f, 0.0f), m_FrictionCombine(0), m_BounceCombine(0),
      m_DynamicFriction(0.4f), m_StaticFriction(0.4f), m_Bounciness(0.0f), m_DynamicFriction2(0.0f),
      m_StaticFriction2(0.0f), m_MaterialIndex(-1), m_KitMaterial(nullptr)
{
}

PhysicMaterial::~PhysicMaterial()
{
    // The scene can be gone before the material is destroyed, since physics clean-up sets it to
    // null; there is then nothing left to release into.
    physkit::Scene* scene = GetPhysicsScene();
    if (m_KitMaterial != nullptr && scene != nullptr)
        scene->ReleaseMaterial(m_KitMaterial);
}

void PhysicMaterial::Reset()
{
    Super::Reset();
    m_DynamicFriction = 0.4f;
    m_StaticFriction = 0.4f;
    m_Bounciness = 0.0f;
    m_FrictionCombine = 0;
    m_BounceCombine = 0;
    m_FrictionDirection2 = Vector3f(0.0f, 0.0f, 0.0f);
    m_DynamicFriction2 = 0.0f;
    m_StaticFriction2 = 0.0f;
}

template <class TransferFunction>
void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DynamicFriction, "dynamicFriction", kMaterialSettingFlag);
    transfer.Transfer(m_StaticFriction, "staticFriction", kMaterialSettingFlag);
    transfer.Transfer(m_Bounciness, "bounciness", kMaterialSettingFlag);
    transfer.TransferWithTypeName(m_FrictionCombine, "frictionCombine", kIntTypeName);
    transfer.TransferWithTypeName(m_BounceCombine, "bounceCombine", kIntTypeName);
    transfer.Transfer(m_FrictionDirection2, "frictionDirection2");
    transfer.Transfer(m_DynamicFriction2, "dynamicFriction2");
    transfer.Transfer(m_StaticFriction2, "staticFriction2");
}

IMPLEMENT_OBJECT_SERIALIZE(PhysicMaterial)

void PhysicMaterial::FillKitDesc(physkit::MaterialDesc& desc) const
{
    desc.dynamicFriction = m_DynamicFriction;
    desc.staticFriction = m_StaticFriction;
    // The field keeps the value as given and the clamp touches just the kit's copy: 1.5 reaches
    // the kit as 1 and -0.2 as 0.
    desc.restitution = m_Bounciness < 0.0f ? 0.0f : (m_Bounciness > 1.0f ? 1.0f : m_Bounciness);
    desc.dynamicFrictionV = m_DynamicFriction2;
    desc.staticFrictionV = m_StaticFriction2;
    desc.frictionCombineMode = m_FrictionCombine;
    desc.restitutionCombineMode = m_BounceCombine;
}

void PhysicMaterial::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    physkit::Scene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    physkit::MaterialDesc desc;
    FillKitDesc(desc);
    if (m_KitMaterial != nullptr)
    {
        // Loading into the existing kit material keeps its index, so shapes that already use that
        // index follow the change.
        m_KitMaterial->LoadFromDesc(desc);
    }
    else
    {
        m_KitMaterial = scene->CreateMaterial(desc);
        if (m_KitMaterial == nullptr)
            return;
        m_MaterialIndex = m_KitMaterial->GetMaterialIndex();
    }

    // FillKitDesc leaves out the direction and the anisotropy flag, so they are set here after the
    // descriptor. A direction of (0, 0, 2) has length 2 and is passed as (0, 0, 1); one of length
    // 0.05 counts as isotropic, which also keeps a zero vector out of the division.
    float length = Magnitude(m_FrictionDirection2);
    // Read back first so that flags other than the anisotropic one survive.
    uint32_t flags = m_KitMaterial->GetFlags();
    if (length < kMinAnisotropyLength)
    {
        m_KitMaterial->SetDirOfAnisotropy(Vector3f(0.0f, 0.0f, 0.0f));
        flags &= ~physkit::kMaterialAnisotropic;
    }
    else
    {
        m_KitMaterial->SetDirOfAnisotropy(m_FrictionDirection2 / length);
        flags |= physkit::kMaterialAnisotropic;
    }
    m_KitMaterial->SetFlags(flags);

    // The kit's material 0 is a copy, not a link, so a change to the default material has to be
    // copied over again.
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr && manager->GetCachedDefaultMaterial() == this)
        CopyToKitDefaultMaterial();
}

void PhysicMaterial::CopyToKitDefaultMaterial()
{
    physkit::Scene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    // AwakeFromLoad may call back into this method when this is the cached default. The nesting
    // ends there, because by then the kit material exists; if its creation failed, AwakeFromLoad
    // returns before the call.
    if (m_KitMaterial == nullptr)
        AwakeFromLoad(kAwakeFromCreate);
    if (m_KitMaterial == nullptr)
        return;
    physkit::MaterialDesc desc;
    m_KitMaterial->SaveToDesc(desc);
    scene->GetMaterialFromIndex(0)->LoadFromDesc(desc);
}

bool PhysicMaterial::DetachKitMaterial(physkit::MaterialDesc& outDesc)
{
    physkit::Scene* scene = GetPhysicsScene();
    if (m_KitMaterial == nullptr || scene == nullptr)
        return false;
    // Saved before the release, since the descriptor is what the material is made from again in
    // the next scene.
    m_KitMaterial->SaveToDesc(outDesc);
    scene->ReleaseMaterial(m_KitMaterial);
    m_KitMaterial = nullptr;
    return true;
}

void PhysicMaterial::AttachKitMaterial(physkit::Material* material)
{
    m_KitMaterial = material;
    // The index is taken anew because the new scene numbers its materials itself. With a null
    // material, the AwakeFromLoad below tries to create one from the fields.
    m_MaterialIndex = material != nullptr ? material->GetMaterialIndex() : -1;
    AwakeFromLoad(kAwakeFromCreate);
}

void PhysicMaterial::ApplyToKit()
{
    if (m_KitMaterial != nullptr)
        AwakeFromLoad(kAwakeFromCreate);
}

void PhysicMaterial::SetDynamicFriction(float friction)
{
    m_DynamicFriction = friction;
    ApplyToKit();
}

void PhysicMaterial::SetStaticFriction(float friction)
{
    m_StaticFriction = friction;
    ApplyToKit();
}

void PhysicMaterial::SetBounciness(float bounciness)
{
    m_Bounciness = bounciness;
    ApplyToKit();
}

void PhysicMaterial::SetFrictionCombine(int mode)
{
    m_FrictionCombine = mode;
    ApplyToKit();
}

void PhysicMaterial::SetBounceCombine(int mode)
{
    m_BounceCombine = mode;
    ApplyToKit();
}

void PhysicMaterial::SetFrictionDirection2(const Vector3f& direction)
{
    m_FrictionDirection2 = direction;
    ApplyToKit();
}

void PhysicMaterial::SetDynamicFriction2(float friction)
{
    m_DynamicFriction2 = friction;
    ApplyToKit();
}

void PhysicMaterial::SetStaticFriction2(float friction)
{
    m_StaticFriction2 = friction;
    ApplyToKit();
}
