#pragma once
// Rigidbody: makes its game object a simulated body. It owns one kit actor
// with a body, to which the colliders of the game object and of its
// children attach their shapes; keeps the serialized body settings and
// pushes them into the actor; keeps the actor in step with the Transform
// when scripts or the hierarchy move it; and takes part in the physics
// manager's pose write-back and interpolation. While its game object is
// inactive the actor lives in the inactive scene, keeping its state.
//
// Every operation does nothing while there is no actor. Main thread only.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"

namespace physkit
{
class Actor;
} // namespace physkit

class Transform;
struct RigidbodyInterpolationInfo;

class Rigidbody : public Component
{
    DECLARE_OBJECT_CLASS(Rigidbody, Component)
    DECLARE_OBJECT_SERIALIZE()

public:
    enum Interpolation
    {
        kNoInterpolation = 0,
        kInterpolate = 1,
        kExtrapolate = 2,
    };
    // Frozen position and rotation bits; stored constraints keep only these.
    enum Constraints
    {
        kFreezePositionX = 2,
        kFreezePositionY = 4,
        kFreezePositionZ = 8,
        kFreezeRotationX = 16,
        kFreezeRotationY = 32,
        kFreezeRotationZ = 64,
        kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
        kConstraintsMask = 126,
    };

    Rigidbody(BaseAllocator* allocator, ObjectCreationMode mode);
    // Registers the "OnTransformChanged" handler.
    static void InitializeClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;
    // The actor's group follows the collision messages its scripts handle.
    void SupportedMessagesDidChange(int mask) override;

    // ---- Body -----------------------------------------------------------------------------------

    // Makes sure the actor exists in the scene that matches active.
    void Create(bool active);
    // Colliders are cleaned up; with reattach they rebuild elsewhere.
    void ReleaseActor(bool reattach);
    physkit::Actor* GetActor() const { return m_Actor; }

    void SetMass(float mass);
    float GetMass() const;
    void SetDrag(float drag);
    float GetDrag() const;
    void SetAngularDrag(float drag);
    float GetAngularDrag() const;
    void SetUseGravity(bool use);
    bool GetUseGravity() const;
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const;
    void SetConstraints(int constraints);
    int GetConstraints() const;
    void SetFreezeRotation(bool freeze);
    bool GetFreezeRotation() const;
    void SetCollisionDetectionMode(int mode);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetInterpolation(UInt8 interpolation);
    UInt8 GetInterpolation() const { return m_Interpolate; }

    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    // Teleports: an interpolated body skips interpolation until the next fixed step.
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    // Kinematic bodies move to the target; others are placed there.
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    // Mode 0 force, 1 impulse, 2 velocity change, 5 acceleration; nothing on kinematic bodies.
    void AddForce(const Vector3f& force, int mode = 0);
    void AddRelativeForce(const Vector3f& force, int mode = 0);
    void AddTorque(const Vector3f& torque, int mode = 0);
    void AddRelativeTorque(const Vector3f& torque, int mode = 0);
    bool IsSleeping() const;

    void SetPoseFromTransform();
    void UpdateInterpolationNode();
    // Mass and inertia from the solid shapes that are not raycast colliders.
    void UpdateMassFromShapes();
    // The colliders whose shapes weigh the body count themselves in and out,
    // so that whether any does is known however many triggers it holds.
    void CountWeighingCollider(int change) { m_WeighingColliders += change; }
    // A kinematic actor last moved to follow its Transform: the write-back leaves it alone.
    bool IsTransformDriven() const { return m_TransformDriven != 0; }
    RigidbodyInterpolationInfo* GetInterpolationInfo() const { return m_InterpolationInfo; }
    ListNode<Rigidbody>& GetDepthNode() { return m_DepthNode; }
    // The Transform the write-back moves; kept while the body is in a
    // write-back list (a game object's Transform stays for its life).
    Transform* GetWriteBackTransform() const { return m_WriteBackTransform; }

    // Handler of "OnTransformChanged".
    void TransformChanged(int mask);

protected:
    ~Rigidbody() override;

private:
    void CheckStoredMass();
    void RecreateCollidersItCarries();
    void SetSkipInterpolation();
    template <class Value>
    void FollowTransformValue(const Value& value, void (physkit::Actor::*place)(const Value&),
                              void (physkit::Actor::*move)(const Value&), bool animated);
    Transform& GetTransform() const;
    void LeaveDepthList();

    ListNode<Rigidbody> m_DepthNode;
    Transform* m_WriteBackTransform;
    physkit::Actor* m_Actor;
    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_InMainScene;
    bool m_AutomaticMass;
    bool m_UseGravity;
    bool m_IsKinematic;
    int m_Constraints;
    int m_CollisionDetection;
    int m_AppliedCollisionDetection;
    UInt8 m_Interpolate;
    int m_TransformDriven;
    RigidbodyInterpolationInfo* m_InterpolationInfo;
    int m_WeighingColliders = 0;
};
