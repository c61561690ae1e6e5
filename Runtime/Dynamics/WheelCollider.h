#pragma once
// WheelCollider: a vehicle wheel on the actor of a Rigidbody - a kit wheel
// shape with a radius, a suspension of given travel and spring, a wheel mass
// and two tire friction curves (forward and sideways) that the kit evaluates
// against the wheel's slip velocities. Without a Rigidbody on the game object
// or above it the wheel has no shape. It is never a trigger and never uses
// the Collider's material: its shape always takes the physics manager's
// frictionless material, since the tires make its grip.
//
// Built but not registered: level data and scripts cannot make one.

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Joint.h"

constexpr int ClassID_WheelCollider = 146;

// The kit's tire force function, in the kit's order.
struct WheelFrictionCurve
{
    DECLARE_SERIALIZE(WheelFrictionCurve)
    float extremumSlip;
    float extremumValue;
    float asymptoteSlip;
    float asymptoteValue;
    float stiffnessFactor;

    bool operator==(const WheelFrictionCurve& other) const;
    bool operator!=(const WheelFrictionCurve& other) const { return !(*this == other); }
};

class WheelCollider : public Collider
{
    DECLARE_OBJECT_CLASS(WheelCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()

public:
    WheelCollider(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    // Centre, radius and travel from the renderer's or mesh's local bounds.
    void SmartReset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Create(const Rigidbody* ignoreRigidbody) override;
    void ScaleChanged() override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;
    bool GetRelativeToParentPose(const Transform& colliderTransform, const Transform& bodyTransform,
                                 Vector3f& outPosition, Quaternionf& outRotation) const override;

    // Each setter stores, pushes to the shape when there is one, and wakes the body.
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    void SetSuspensionDistance(float distance);
    const JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    void SetSuspensionSpring(const JointSpring& spring);
    float GetMass() const { return m_Mass; }
    // At least 0.00001.
    void SetMass(float mass);
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    void SetForwardFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }
    void SetSidewaysFriction(const WheelFrictionCurve& curve);

    // The kit's radius and travel under the Transform's lossy scale (y).
    float GetScaledRadius() const;
    float GetScaledSuspensionDistance() const;

protected:
    ~WheelCollider() override;

private:
    void WakeBody();

    Vector3f m_Center;
    JointSpring m_SuspensionSpring;
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;
    float m_Radius;
    float m_SuspensionDistance;
    float m_Mass;
};
