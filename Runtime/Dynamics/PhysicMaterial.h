#pragma once
// PhysicMaterial: the surface of colliders - dynamic and static friction,
// bounciness, how two materials combine them, and an optional second
// friction pair along a direction (anisotropic friction). Each loaded
// material owns one kit material in the main scene; colliders give their
// shapes its index. The physics manager's default material is copied into
// the kit's material 0, which every shape without a material uses.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Vector3.h"

namespace physkit
{
class Material;
struct MaterialDesc;
} // namespace physkit

class PhysicMaterial : public NamedObject
{
    DECLARE_OBJECT_CLASS(PhysicMaterial, NamedObject)
    DECLARE_OBJECT_SERIALIZE()

public:
    PhysicMaterial(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    // Creates the kit material or brings it up to date with the fields.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // -1 until the kit material exists.
    int GetMaterialIndex() const { return m_MaterialIndex; }
    physkit::Material* GetKitMaterial() const { return m_KitMaterial; }

    float GetDynamicFriction() const { return m_DynamicFriction; }
    void SetDynamicFriction(float friction);
    float GetStaticFriction() const { return m_StaticFriction; }
    void SetStaticFriction(float friction);
    // Kept as given; the kit gets it clamped to [0, 1].
    float GetBounciness() const { return m_Bounciness; }
    void SetBounciness(float bounciness);
    int GetFrictionCombine() const { return m_FrictionCombine; }
    void SetFrictionCombine(int mode);
    int GetBounceCombine() const { return m_BounceCombine; }
    void SetBounceCombine(int mode);
    // Shorter than 0.1: isotropic.
    const Vector3f& GetFrictionDirection2() const { return m_FrictionDirection2; }
    void SetFrictionDirection2(const Vector3f& direction);
    float GetDynamicFriction2() const { return m_DynamicFriction2; }
    void SetDynamicFriction2(float friction);
    float GetStaticFriction2() const { return m_StaticFriction2; }
    void SetStaticFriction2(float friction);

    // ---- Used by the physics manager -----------------------------------------------------------

    // Copies this material's kit descriptor into the kit's material 0.
    void CopyToKitDefaultMaterial();
    // Scene rebuild and teardown: saves the kit material into desc and
    // releases it; false when there was none.
    bool DetachKitMaterial(physkit::MaterialDesc& outDesc);
    // Scene rebuild: takes the material made in the new scene, then applies the fields.
    void AttachKitMaterial(physkit::Material* material);

protected:
    // Releases the kit material.
    ~PhysicMaterial() override;

private:
    void FillKitDesc(physkit::MaterialDesc& desc) const;
    // Pushes the fields when the kit material exists.
    void ApplyToKit();

    Vector3f m_FrictionDirection2;
    int m_FrictionCombine;
    int m_BounceCombine;
    float m_DynamicFriction;
    float m_StaticFriction;
    float m_Bounciness;
    float m_DynamicFriction2;
    float m_StaticFriction2;
    int m_MaterialIndex;
    physkit::Material* m_KitMaterial;
};
