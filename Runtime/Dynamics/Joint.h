#pragma once
// Joint: the abstract component that connects its game object's Rigidbody
// to another body (the connected body) or, without one, to the world,
// through one kit joint in the main scene. The base owns what every kind
// shares: anchor and axis in the game object's local space, break force and
// torque, the connected body, the kit descriptor's actors and frames, and
// the kit joint's life across activation and deactivation. Each kind fills
// its own part of its kit descriptor in Create.
//
// When the kit breaks a joint, the break report clears the kit-joint
// pointer; the physics manager then tells the game object and destroys the
// component. Main thread only.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <memory>

namespace physkit
{
class Joint;
struct JointDesc;
struct JointLimitSoftDesc;
} // namespace physkit

class Rigidbody;

// Angles are stored in degrees and reach the kit in radians.
inline float JointDegreesToRadians(float degrees)
{
    return degrees / 360.0f * 2.0f * 3.1415927f;
}

struct JointSpring
{
    DECLARE_SERIALIZE(JointSpring)
    float spring = 0.0f;
    float damper = 0.0f;
    float targetPosition = 0.0f; // degrees
};

struct JointMotor
{
    DECLARE_SERIALIZE(JointMotor)
    float targetVelocity = 0.0f; // degrees per second
    float force = 0.0f;
    int freeSpin = 0;
};

struct JointLimits
{
    DECLARE_SERIALIZE(JointLimits)
    float min = 0.0f; // degrees
    float minBounce = 0.0f;
    float minHardness = 0.0f; // not stored
    float max = 0.0f;
    float maxBounce = 0.0f;
    float maxHardness = 0.0f; // not stored
};

struct SoftJointLimit
{
    DECLARE_SERIALIZE(SoftJointLimit)
    float limit = 0.0f;
    float bounciness = 0.0f;
    float spring = 0.0f;
    float damper = 0.0f;

    // The kit's soft limit, the limit turned into radians when it is an angle.
    void ToKit(physkit::JointLimitSoftDesc& desc, bool angle) const;
};

class Joint : public Component
{
    DECLARE_OBJECT_CLASS(Joint, Component)
    DECLARE_OBJECT_SERIALIZE()

public:
    // Kit descriptor parts SetupAxes computes.
    enum
    {
        kAxesAndNormals = 1,
        kAnchors = 2,
        kAllFrames = 3,
    };

    Joint(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;

    // ---- Overridable, in slot order ------------------------------------------------------------

    virtual void SetAxis(const Vector3f& axis);
    virtual void SetAnchor(const Vector3f& anchor);
    virtual void GetGlobalAnchorAndAxes(Vector3f& outAnchor, Vector3f& outAxis, Vector3f& outNormal) const;
    // Makes or reloads the kit joint from the settings.
    virtual void Create() = 0;

    // ---- Settings ----------------------------------------------------------------------------------

    const Vector3f& GetAxis() const { return m_Axis; }
    const Vector3f& GetAnchor() const { return m_Anchor; }
    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }
    // Stored; a live joint takes the new maxima at once.
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);
    Rigidbody* GetConnectedBody() const;
    // Stored; an active joint is made again for the new body.
    void SetConnectedBody(Rigidbody* body);

    // ---- Kit joint ------------------------------------------------------------------------------------

    physkit::Joint* GetKitJoint() const { return m_Joint; }
    void ReleaseJoint();
    // The break report: the kit released the joint itself.
    void ForgetBrokenKitJoint() { m_Joint = nullptr; }

protected:
    ~Joint() override;

    // The kind's descriptor in the kit's default state.
    virtual std::unique_ptr<physkit::JointDesc> MakeKitDesc() const = 0;

    // The fields every kind stores first ("m_ConnectedBody", then the anchor
    // and axis the kind keeps) and last (the break maxima).
    template <class TransferFunction>
    void TransferJointHead(TransferFunction& transfer, bool anchor, bool axis);
    template <class TransferFunction>
    void TransferJointTail(TransferFunction& transfer);

    // A simulating kit joint's descriptor into desc, so that what the kind
    // does not fill keeps its live value.
    void CopyKitJointIfSimulating(physkit::JointDesc& desc) const;
    // The shared part of every Create; false without a body of its own.
    bool SetupJoint(physkit::JointDesc& desc);
    void SetupAxes(physkit::JointDesc& desc, int which) const;
    // SetupJoint, then reload the kit joint or make one.
    void LoadOrCreate(physkit::JointDesc& desc);
    // The frames of a kind with a second axis of its own: the axis (x when
    // zero) and that axis made orthonormal, in world space or turned by the
    // Transform into it.
    void GetGlobalAnchorAndTwoAxes(const Vector3f& secondAxis, bool axesInWorldSpace, Vector3f& outAnchor,
                                   Vector3f& outAxis, Vector3f& outNormal) const;
    // SetAnchor and SetAxis: the live joint's frames recomputed.
    void ReloadFrames(int which);
    // What a kind changes in the live descriptor before its frames reload.
    virtual void PrepareFrameReload(physkit::JointDesc& desc) const { (void)desc; }
    void ReloadMaxima();
    // Setters of the kinds: an active joint is made again from its settings.
    void CreateIfActive();

    physkit::Joint* m_Joint;
    Vector3f m_Anchor;
    Vector3f m_Axis;
    bool m_FramesComputed;
    float m_BreakForce;
    float m_BreakTorque;
    PPtr<Rigidbody> m_ConnectedBody;
};

// a with a zero length replaced by (1, 0, 0).
Vector3f JointAxisOrDefault(const Vector3f& axis);

// For the kinds' sources, which include Rigidbody.h for the reference's type.
template <class TransferFunction>
void Joint::TransferJointHead(TransferFunction& transfer, bool anchor, bool axis)
{
    const TransferMetaFlags kJointSettingFlag = 2048;
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kJointSettingFlag);
    if (anchor)
        transfer.Transfer(m_Anchor, "m_Anchor", kJointSettingFlag);
    if (axis)
        transfer.Transfer(m_Axis, "m_Axis", kJointSettingFlag);
}

template <class TransferFunction>
void Joint::TransferJointTail(TransferFunction& transfer)
{
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
}
