#pragma once
// CharacterController: the collider of a walking character. Instead of a
// shape of its own it owns a kit capsule controller (an upright kinematic
// capsule with slope limit, step offset and skin width), made from the
// component's settings and kept at the Transform's position and scale. Once
// per frame the physics manager writes the controllers' filtered positions
// back into their Transforms. Rotation never reaches the capsule.
//
// Moves report the shapes they touch; for a game object that handles
// "OnControllerColliderHit" each touch is kept as a hit record.

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Utilities/LinkedList.h"

#include <vector>

namespace physkit
{
class Controller;
}

// One touch of a controller's move.
struct ControllerHitRecord
{
    Collider* collider;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength;
};

class CharacterController : public Collider
{
    DECLARE_OBJECT_CLASS(CharacterController, Collider)
    DECLARE_OBJECT_SERIALIZE()

public:
    CharacterController(BaseAllocator* allocator, ObjectCreationMode mode);

    // The kit's controller manager, from physics start-up to clean-up.
    static void CreateControllerManager();
    static void ReleaseControllerManager();
    // The per-frame write-back of every controller's filtered position.
    static void UpdateControllers();
    // The records kept since the last clear, in order.
    static std::vector<ControllerHitRecord>& GetHitRecords();

    void Reset() override;
    // Radius and height from the renderer's or mesh's local bounds.
    void SmartReset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Create(const Rigidbody* ignoreRigidbody) override;
    void Cleanup() override;
    void ScaleChanged() override;
    void TransformChanged(int mask) override;

    // Moves the controller (the Transform follows at the next write-back);
    // answers the kit's collision flags, 0 without a controller.
    uint32_t Move(const Vector3f& motion);

    physkit::Controller* GetController() const { return m_Controller; }
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetSlopeLimit() const { return m_SlopeLimit; }
    void SetSlopeLimit(float degrees) { m_SlopeLimit = degrees; }
    float GetStepOffset() const { return m_StepOffset; }
    void SetStepOffset(float offset) { m_StepOffset = offset; }
    float GetSkinWidth() const { return m_SkinWidth; }
    void SetSkinWidth(float width) { m_SkinWidth = width; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    // The kit capsule's radius and height between the caps.
    float GetScaledRadius() const;
    float GetScaledHeight() const;

protected:
    ~CharacterController() override;

private:
    void ApplyScaledSize();
    void PlaceAtTransform();

    physkit::Controller* m_Controller;
    float m_MinMoveDistance;
    float m_SkinWidth;
    float m_SlopeLimit;
    float m_StepOffset;
    float m_Height;
    float m_Radius;
    Vector3f m_Center;
    bool m_DetectCollisions;
    ListNode<CharacterController> m_ControllerNode;
};
