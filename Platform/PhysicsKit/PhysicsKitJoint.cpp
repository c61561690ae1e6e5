// Joints of the physics kit: revolute and D6 joints on Bullet's
// six-degree-of-freedom spring constraint, the distance joint as one row of
// its own, and breaking by the force and torque each joint carried.

#include "Platform/PhysicsKit/PhysicsKitInternal.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace physkit
{

namespace
{

// Turns joint descriptors into Bullet constraints and looks after them until they break or are
// released. A descriptor passes IsValid, LoadFromDesc stores it in the joint, and Configure builds
// the constraint the first time and afterwards only sets its limits and drives anew. PrepareJoints
// has to run before the solver, to refresh the frames and clear the feedback, and
// BreakOverloadedJoints after it, to read what the solver left there. The scene and both actors
// list a joint, and the joint keeps its place in each list so that it can be taken out without a
// search.
const int kTwist = 3;
const int kSwing1 = 4;
const int kSwing2 = 5;
// Bullet's way of saying "free": a lower limit above the upper one.
const float kFreeLow = 1.0f;
const float kFreeHigh = -1.0f;

bool AllFinite(std::initializer_list<float> values)
{
    for (float value : values)
    {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

bool IsUsableDirection(const Vector3f& v)
{
    // The squared length is compared, so a vector must be longer than 1e-6. FrameBasis normalizes
    // the axis and would divide by zero on an empty one.
    return IsFinite(v) && SqrMagnitude(v) > 1e-12f;
}

bool IsValidSoftLimit(const JointLimitSoftDesc& limit)
{
    // Spring and damping must not be negative, since ApplyLimitSoftness divides by a sum of the
    // two.
    return AllFinite({limit.value, limit.restitution, limit.spring, limit.damping}) && limit.spring >= 0.0f &&
           limit.damping >= 0.0f;
}

bool IsValidDrive(const JointDriveDesc& drive)
{
    // A comparison with NaN is false, so spring and damping need no test of their own for it. The
    // force limit may be infinite, unlike the two constants, which have an upper bound.
    return drive.spring >= 0.0f && drive.spring <= kMaxSpringConstant && drive.damping >= 0.0f &&
           drive.damping <= kMaxSpringConstant && !std::isnan(drive.forceLimit) && drive.forceLimit >= 0.0f;
}

bool IsValidMotion(int motion)
{
    // The motions are compared as numbers, locked the lowest and free the highest. OrderFor relies
    // on the same order to find the most restricted axis.
    return motion >= kMotionLocked && motion <= kMotionFree;
}

// The order of low and high only matters while the limit is on, but both must be finite either
// way. A reversed pair must not get through with the limit on, because Bullet would read it as a
// free axis.
bool IsValidKindPart(const RevoluteJointDesc& desc)
{
    return AllFinite({desc.limit.low.value, desc.limit.high.value, desc.limit.low.restitution,
                      desc.limit.high.restitution}) &&
           IsSpring(desc.spring) &&
           // The default target (the largest float) only stands while the motor is off.
           ((desc.flags & kRevoluteMotorEnabled) == 0 || std::fabs(desc.motor.velTarget) < FLT_MAX) &&
           !std::isnan(desc.motor.velTarget) && !std::isnan(desc.motor.maxForce) && desc.motor.maxForce >= 0.0f &&
           desc.spring.spring >= 0.0f && desc.spring.damper >= 0.0f &&
           ((desc.flags & kRevoluteLimitEnabled) == 0 || desc.limit.low.value <= desc.limit.high.value);
}

// Minimum and maximum are only held against each other when both bounds are on: a minimum of 5
// with a maximum of 2 passes if just one of the two flags is set.
bool IsValidKindPart(const DistanceJointDesc& desc)
{
    return AllFinite({desc.minDistance, desc.maxDistance}) && IsSpring(desc.spring) &&
           desc.minDistance >= 0.0f && desc.maxDistance >= 0.0f && desc.spring.spring >= 0.0f &&
           desc.spring.damper >= 0.0f &&
           ((desc.flags & (kDistanceMinEnabled | kDistanceMaxEnabled)) !=
                (kDistanceMinEnabled | kDistanceMaxEnabled) ||
            desc.minDistance <= desc.maxDistance);
}

bool IsValidKindPart(const D6JointDesc& desc)
{
    for (int motion : {desc.xMotion, desc.yMotion, desc.zMotion, desc.swing1Motion, desc.swing2Motion,
                       desc.twistMotion})
    {
        if (!IsValidMotion(motion))
            return false;
    }
    for (const JointLimitSoftDesc* limit :
         {&desc.linearLimit, &desc.swing1Limit, &desc.swing2Limit, &desc.twistLimit.low, &desc.twistLimit.high})
    {
        if (!IsValidSoftLimit(*limit))
            return false;
    }
    for (const JointDriveDesc* drive :
         {&desc.xDrive, &desc.yDrive, &desc.zDrive, &desc.swingDrive, &desc.twistDrive, &desc.slerpDrive})
    {
        if (!IsValidDrive(*drive))
            return false;
    }
    // The orientation need not be of unit length, as EulerAngles normalizes it, but it must have a
    // length to divide by.
    const Quaternionf& q = desc.driveOrientation;
    return IsWithin(desc.drivePosition, kMaxCoordinate) && IsWithin(desc.driveLinearVelocity, kMaxSpeed) &&
           IsWithin(desc.driveAngularVelocity, kMaxSpeed) && AllFinite({q.x, q.y, q.z, q.w}) &&
           q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w > 1e-12f && desc.linearLimit.value >= 0.0f &&
           desc.twistLimit.low.value <= desc.twistLimit.high.value;
}

// The casts trust the type field to name the descriptor's real class. Each cast also picks the
// overload for that class, so the call does not come back here. A type outside the three is
// refused.
bool IsValidKindPart(const JointDesc& desc)
{
    switch (desc.type)
    {
        case kJointRevolute: return IsValidKindPart(static_cast<const RevoluteJointDesc&>(desc));
        case kJointDistance: return IsValidKindPart(static_cast<const DistanceJointDesc&>(desc));
        case kJointD6: return IsValidKindPart(static_cast<const D6JointDesc&>(desc));
    }
    return false;
}

// X along the axis, Y along the normal made orthogonal to it, Z their cross.
btMatrix3x3 FrameBasis(const Vector3f& axis, const Vector3f& normal)
{
    btVector3 x = ToBullet(axis).normalized();
    btVector3 y = ToBullet(normal);
    // Takes the part along x out of the normal: for the axis (1, 0, 0) and the normal (1, 1, 0)
    // the dot product is 1, y becomes (0, 1, 0) and z (0, 0, 1).
    y -= x * x.dot(y);
    // A normal parallel to the axis leaves nothing to normalize, so any direction square to the
    // axis stands in for it.
    if (y.length2() < 1e-12f)
    {
        btVector3 z;
        btPlaneSpace1(x, y, z);
    }
    y.normalize();
    btVector3 z = x.cross(y);
    // The constructor takes its values row by row, so this order puts x, y and z in the columns:
    // the matrix turns joint directions into the actor's.
    return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}

// The middle of Bullet's three angles only reaches 90 degrees: the most
// restricted axis goes there.
RotateOrder OrderFor(int twistMotion, int swing1Motion, int swing2Motion)
{
    // The middle letter of the order is the axis chosen: Y is swing 1, Z swing 2, X the twist. A
    // tie goes to swing 1, then to swing 2. With the twist free, swing 1 limited and swing 2
    // locked, the first test fails, the second holds and the order is XZY.
    if (swing1Motion <= twistMotion && swing1Motion <= swing2Motion)
        return RO_XYZ;
    if (swing2Motion <= twistMotion)
        return RO_XZY;
    return RO_YXZ;
}

// The result is indexed by axis, not by the order of turning, so element 0 is the twist whichever
// order is used. The order has to be the constraint's own, or the same angles would mean another
// orientation.
btVector3 EulerAngles(const Quaternionf& q, RotateOrder order)
{
    btMatrix3x3 m(btQuaternion(q.x, q.y, q.z, q.w).normalized());
    btVector3 angles(0, 0, 0);
    switch (order)
    {
        case RO_XYZ: btGeneric6DofSpring2Constraint::matrixToEulerXYZ(m, angles); break;
        case RO_XZY: btGeneric6DofSpring2Constraint::matrixToEulerXZY(m, angles); break;
        case RO_YXZ: btGeneric6DofSpring2Constraint::matrixToEulerYXZ(m, angles); break;
        default: break;
    }
    return angles;
}

// The soft limit's stop as ERP and CFM for a step of h; spring 0 is hard:
// Bullet's own stop (the solver's ERP, no CFM), also after a soft one.
// Bullet caps the speed towards a limit at ERP times the distance left per
// step, so a stop brakes a body as it nears the limit, and the CFM gives no
// visible way past it: a soft limit is a gentler approach, not a spring
// beyond the limit.
void ApplyLimitSoftness(btGeneric6DofSpring2Constraint& constraint, int index, const JointLimitSoftDesc& limit,
                        float h)
{
    const float kHardStopERP = 0.2f;
    constraint.setBounce(index, limit.restitution);
    // Leaving here also keeps a limit with neither spring nor damping away from the division
    // below.
    if (limit.spring <= 0.0f)
    {
        constraint.setParam(BT_CONSTRAINT_STOP_ERP, kHardStopERP, index);
        constraint.setParam(BT_CONSTRAINT_STOP_CFM, 0.0f, index);
        return;
    }
    // With h = 0.02, a spring of 100 and a damping of 2 the denominator is 4, the ERP 0.5 and the
    // CFM 0.25. Raising the damping to 6 makes it 8 and halves both.
    float denominator = h * limit.spring + limit.damping;
    constraint.setParam(BT_CONSTRAINT_STOP_ERP, h * limit.spring / denominator, index);
    constraint.setParam(BT_CONSTRAINT_STOP_CFM, 1.0f / denominator, index);
}

void SetMotion(btGeneric6DofSpring2Constraint& constraint, int index, int motion, float low, float high)
{
    // A locked axis is a range of no width. The low and high passed in count only for a limited
    // axis, so callers may hand them over whatever the motion is.
    if (motion == kMotionLocked)
        constraint.setLimit(index, 0.0f, 0.0f);
    else if (motion == kMotionLimited)
        constraint.setLimit(index, low, high);
    else
        constraint.setLimit(index, kFreeLow, kFreeHigh);
}

// Position drives are springs at the target, velocity drives motors with the force limit.
void ApplyDrive(btGeneric6DofSpring2Constraint& constraint, int index, const JointDriveDesc& drive,
                float targetPosition, float targetVelocity)
{
    // The two bits are independent, and a drive with both runs a spring and a motor on the same
    // axis. Each is switched off explicitly when its bit is missing, since the constraint may
    // still carry it from an earlier descriptor.
    bool position = (drive.driveType & kDrivePosition) != 0;
    constraint.enableSpring(index, position);
    if (position)
    {
        constraint.setStiffness(index, drive.spring);
        constraint.setDamping(index, drive.damping);
        constraint.setEquilibriumPoint(index, targetPosition);
    }
    bool velocity = (drive.driveType & kDriveVelocity) != 0;
    constraint.enableMotor(index, velocity);
    if (velocity)
    {
        // Bullet's angular motors turn body A against B: actor 1 against actor 0.
        constraint.setTargetVelocity(index, index >= kTwist ? -targetVelocity : targetVelocity);
        constraint.setMaxMotorForce(index, drive.forceLimit);
    }
}

void ConfigureRevolute(btGeneric6DofSpring2Constraint& constraint, const RevoluteJointDesc& desc)
{
    // Everything but the twist is locked, which leaves a hinge about the joint's X axis.
    for (int i = 0; i < 3; ++i)
        constraint.setLimit(i, 0.0f, 0.0f);
    constraint.setLimit(kSwing1, 0.0f, 0.0f);
    constraint.setLimit(kSwing2, 0.0f, 0.0f);
    if (desc.flags & kRevoluteLimitEnabled)
    {
        constraint.setLimit(kTwist, desc.limit.low.value, desc.limit.high.value);
        // One bounce per axis: the livelier of the two stops.
        constraint.setBounce(kTwist, std::max(desc.limit.low.restitution, desc.limit.high.restitution));
    }
    else
    {
        // Set even though a new axis may be free already: a reload that drops the limit has to
        // undo the old one.
        constraint.setLimit(kTwist, kFreeLow, kFreeHigh);
    }
    // The spring and the motor are the twist axis' position and velocity drives.
    JointDriveDesc drive;
    // With the motor flag off the velocity bit stays clear, and ApplyDrive then never reads the
    // motor's target, which may still be its huge default.
    drive.driveType = ((desc.flags & kRevoluteSpringEnabled) ? kDrivePosition : 0) |
                      ((desc.flags & kRevoluteMotorEnabled) ? kDriveVelocity : 0);
    drive.spring = desc.spring.spring;
    drive.damping = desc.spring.damper;
    drive.forceLimit = desc.motor.maxForce;
    ApplyDrive(constraint, kTwist, drive, desc.spring.targetValue, desc.motor.velTarget);
}

void ConfigureD6(btGeneric6DofSpring2Constraint& constraint, const D6JointDesc& desc, float h)
{
    // The order follows from the motions, so it is set on each configuration, and the target
    // angles further down are taken in the same one.
    constraint.setRotationOrder(OrderFor(desc.twistMotion, desc.swing1Motion, desc.swing2Motion));
    const int linearMotions[] = {desc.xMotion, desc.yMotion, desc.zMotion};
    const JointDriveDesc* linearDrives[] = {&desc.xDrive, &desc.yDrive, &desc.zDrive};
    float linearLimit = desc.linearLimit.value;
    for (int i = 0; i < 3; ++i)
    {
        // Each limited axis gets the range on its own: a limit of 2 on all three lets the anchor
        // move in a box 4 wide, not in a ball of radius 2.
        SetMotion(constraint, i, linearMotions[i], -linearLimit, linearLimit);
        ApplyLimitSoftness(constraint, i, desc.linearLimit, h);
        ApplyDrive(constraint, i, *linearDrives[i], desc.drivePosition[i], desc.driveLinearVelocity[i]);
    }
    SetMotion(constraint, kTwist, desc.twistMotion, desc.twistLimit.low.value, desc.twistLimit.high.value);
    SetMotion(constraint, kSwing1, desc.swing1Motion, -desc.swing1Limit.value, desc.swing1Limit.value);
    SetMotion(constraint, kSwing2, desc.swing2Motion, -desc.swing2Limit.value, desc.swing2Limit.value);
    // A soft twist pair has one stop per axis in Bullet: the low one's softness.
    ApplyLimitSoftness(constraint, kTwist, desc.twistLimit.low, h);
    ApplyLimitSoftness(constraint, kSwing1, desc.swing1Limit, h);
    ApplyLimitSoftness(constraint, kSwing2, desc.swing2Limit, h);
    bool slerp = (desc.flags & kD6SlerpDrive) != 0;
    // The slerp drive replaces both others on all three angular axes. Without it the twist has a
    // drive of its own and the two swings share one.
    const JointDriveDesc* angularDrives[] = {slerp ? &desc.slerpDrive : &desc.twistDrive,
                                             slerp ? &desc.slerpDrive : &desc.swingDrive,
                                             slerp ? &desc.slerpDrive : &desc.swingDrive};
    btVector3 targetAngles = EulerAngles(desc.driveOrientation, OrderFor(desc.twistMotion, desc.swing1Motion,
                                                                         desc.swing2Motion));
    for (int i = 0; i < 3; ++i)
        ApplyDrive(constraint, kTwist + i, *angularDrives[i], targetAngles[i], desc.driveAngularVelocity[i]);
}

} // namespace

// ---- The distance row --------------------------------------------------------------------------------

// Keeps the anchors' distance within [min, max] with one row along the line
// between them; a spring makes the row give.
class DistanceConstraint final : public btTypedConstraint
{
public:
    // None of Bullet's own types describes this constraint. The solver works from the rows that
    // getInfo1 and getInfo2 report.
    DistanceConstraint(btRigidBody& a, btRigidBody& b) : btTypedConstraint(MAX_CONSTRAINT_TYPE, a, b) {}

    // The pivots are relative to each body's centre of mass, and the descriptor is copied.
    // SyncFrames calls this again before each step, so changed anchors and bounds arrive by this
    // way alone.
    void Set(const btVector3& pivotInA, const btVector3& pivotInB, const DistanceJointDesc& desc)
    {
        m_PivotInA = pivotInA;
        m_PivotInB = pivotInB;
        m_Desc = desc;
    }
    // The step turns the spring into ERP and CFM, so Configure must pass it on whenever it
    // changes.
    void SetStep(float h) { m_Step = h; }

    void getInfo1(btConstraintInfo1* info) override
    {
        // The solver asks for the row count before the rows themselves, so what is measured here
        // is what getInfo2 uses. Both have to see the same m_Active, or the row count and the row
        // written would disagree.
        Measure();
        info->m_numConstraintRows = m_Active ? 1 : 0;
        info->nub = 6 - info->m_numConstraintRows;
    }

    // Along n, from A's anchor to B's: J v is the speed at which the anchors
    // close in.
    void getInfo2(btConstraintInfo2* info) override
    {
        if (!m_Active)
            return;
        btVector3 n = m_Direction;
        btVector3 rA = m_WorldA - m_rbA.getCenterOfMassPosition();
        btVector3 rB = m_WorldB - m_rbB.getCenterOfMassPosition();
        btVector3 angularA = rA.cross(n);
        btVector3 angularB = rB.cross(n);
        // The row can only push one way. Past the maximum a positive impulse draws the anchors
        // together; for the minimum the signs flip and the same impulse drives them apart.
        float sign = m_PullsIn ? 1.0f : -1.0f;
        for (int k = 0; k < 3; ++k)
        {
            info->m_J1linearAxis[k] = sign * n[k];
            info->m_J1angularAxis[k] = sign * angularA[k];
            info->m_J2linearAxis[k] = -sign * n[k];
            info->m_J2angularAxis[k] = -sign * angularB[k];
        }
        bool soft = IsSoft();
        // The share of an overshoot to be corrected in one step. At 50 steps a second and a rate
        // of 0.2, an overshoot of 0.1 asks for a speed of 1 back towards the range. A distance
        // still 0.1 short of the bound gives -5: the anchors may approach it at up to 5 before the
        // row resists.
        float rate = info->erp;
        float cfm = 0.0f;
        if (soft)
        {
            float denominator = m_Step * m_Desc.spring.spring + m_Desc.spring.damper;
            rate = m_Step * m_Desc.spring.spring / denominator;
            cfm = 1.0f / denominator;
        }
        // Within the range: only what would cross the bound in this step is stopped.
        info->m_constraintError[0] = info->fps * m_Violation * (m_Violation > 0.0f ? rate : 1.0f);
        info->cfm[0] = cfm;
        // A lower limit of zero makes the row one-sided: it never holds the anchors at a bound
        // they are moving away from.
        info->m_lowerLimit[0] = 0.0f;
        info->m_upperLimit[0] = SIMD_INFINITY;
    }

    // The base class demands both of these. Softness comes from the descriptor alone, so nothing
    // is stored or reported.
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0.0f; }

private:
    // The nearer bound of the range gives the row. A hard bound is
    // speculative: it only stops what would cross it within the step, so
    // nothing overshoots and drifts back.
    void Measure()
    {
        m_WorldA = m_rbA.getCenterOfMassTransform() * m_PivotInA;
        m_WorldB = m_rbB.getCenterOfMassTransform() * m_PivotInB;
        btVector3 delta = m_WorldB - m_WorldA;
        float distance = delta.length();
        m_Active = false;
        // Anchors that coincide have no line between them, and the division below would fail. The
        // row is left out for this step.
        if (distance < 1e-6f)
            return;
        m_Direction = delta / distance;
        bool maxOn = (m_Desc.flags & kDistanceMaxEnabled) != 0;
        bool minOn = (m_Desc.flags & kDistanceMinEnabled) != 0;
        if (!maxOn && !minOn)
            return;
        // A bound that is off counts as infinitely far, so it is never the nearer one. With a
        // range of 1 to 3 and a distance of 2.5, toMax is 0.5 and toMin 1.5: the maximum gives the
        // row and the violation is -0.5. At 3.2 the violation is 0.2.
        float toMax = maxOn ? m_Desc.maxDistance - distance : SIMD_INFINITY;
        float toMin = minOn ? distance - m_Desc.minDistance : SIMD_INFINITY;
        m_Active = true;
        m_PullsIn = toMax <= toMin;
        // Positive: past the bound by this much.
        m_Violation = m_PullsIn ? -toMax : -toMin;
        // A spring only acts past the bound.
        if (IsSoft() && m_Violation <= 0.0f)
            m_Active = false;
    }

    // The sum is the denominator in getInfo2, so a spring switched on with neither stiffness nor
    // damping is treated as a hard bound instead of dividing by zero.
    bool IsSoft() const
    {
        return (m_Desc.flags & kDistanceSpringEnabled) != 0 && m_Step * m_Desc.spring.spring + m_Desc.spring.damper > 0.0f;
    }
    btVector3 m_PivotInA = btVector3(0, 0, 0);
    btVector3 m_PivotInB = btVector3(0, 0, 0);
    btVector3 m_WorldA = btVector3(0, 0, 0);
    btVector3 m_WorldB = btVector3(0, 0, 0);
    btVector3 m_Direction = btVector3(1, 0, 0);
    float m_Violation = 0.0f;
    bool m_Active = false;
    bool m_PullsIn = true;
    float m_Step = 0.02f;
    DistanceJointDesc m_Desc;
};

// ---- Descriptors -------------------------------------------------------------------------------------

bool JointDesc::IsValid() const
{
    // Actor 0 must exist, while a null actor 1 ties the joint to the world. The break limits may
    // be infinite; BreakOverloadedJoints takes the largest float or more in both as unbreakable.
    if (actors[0] == nullptr || actors[0] == actors[1] || std::isnan(maxForce) || std::isnan(maxTorque) ||
        maxForce < 0.0f || maxTorque < 0.0f)
        return false;
    for (int i = 0; i < 2; ++i)
    {
        if (!IsWithin(localAnchor[i], kMaxCoordinate) || !IsUsableDirection(localAxis[i]) || !IsUsableDirection(localNormal[i]))
            return false;
    }
    return IsValidKindPart(*this);
}

// ---- JointImpl -----------------------------------------------------------------------------------------

const JointDesc& JointImpl::Desc() const
{
    // The joint holds a descriptor of each kind, and the type picks the one in use.
    switch (type)
    {
        case kJointRevolute: return revolute;
        case kJointDistance: return distance;
        case kJointD6: break;
    }
    return d6;
}

JointDesc& JointImpl::Desc()
{
    // Sharing the const version keeps the choice in one place. Casting const away is allowed
    // because this overload runs only on a joint that is not const.
    return const_cast<JointDesc&>(static_cast<const JointImpl*>(this)->Desc());
}

// Descriptors give anchors in the actor's frame, but a Bullet body's origin is its centre of mass.
// With that centre at (0, 1, 0) and not turned, an anchor at (0, 3, 0) becomes (0, 2, 0). Without
// an actor the anchor is a place in the world and stays as it is.
btTransform JointImpl::FrameInBody(int actorIndex) const
{
    const JointDesc& desc = Desc();
    btTransform frame(FrameBasis(desc.localAxis[actorIndex], desc.localNormal[actorIndex]),
                      ToBullet(desc.localAnchor[actorIndex]));
    const ActorImpl* actor = actors[actorIndex];
    return actor != nullptr ? actor->inverseCentreOfMass * frame : frame;
}

// Needs a constraint to exist. The casts hold because Configure chose the constraint's class by
// the same type. A distance joint takes only the origins, so its axes have no effect.
void JointImpl::SyncFrames()
{
    // Bullet's A is actor 1 (or the world), B actor 0.
    if (type == kJointDistance)
    {
        static_cast<DistanceConstraint&>(*constraint)
            .Set(FrameInBody(1).getOrigin(), FrameInBody(0).getOrigin(), distance);
        return;
    }
    static_cast<btGeneric6DofSpring2Constraint&>(*constraint).setFrames(FrameInBody(1), FrameInBody(0));
}

void JointImpl::Configure()
{
    // A broken joint may still take a new descriptor, but that does not bring its constraint back.
    if (state != kJointSimulating)
        return;
    if (!constraint)
    {
        // A simulating joint has an actor 0: IsValid demands one, and DetachJointsOf marks the
        // joint broken before it clears the pointer.
        btRigidBody& bodyB = *actors[0]->body;
        btRigidBody& bodyA = actors[1] != nullptr ? *actors[1]->body : btTypedConstraint::getFixedBody();
        if (type == kJointDistance)
            constraint.reset(new DistanceConstraint(bodyA, bodyB));
        else
            constraint.reset(new btGeneric6DofSpring2Constraint(bodyA, bodyB, FrameInBody(1), FrameInBody(0)));
        constraint->setUserConstraintPtr(this);
        constraint->setJointFeedback(&feedback);
        constraint->enableFeedback(true);
        // False leaves Bullet's own switch for collisions between linked bodies alone;
        // CountBodiesApart sees to that instead.
        scene->world->addConstraint(constraint.get(), false);
        CountBodiesApart(1);
    }
    // Needed after a new constraint too: the distance constraint's constructor takes no pivots and
    // gets them only here.
    SyncFrames();
    if (type == kJointRevolute)
        ConfigureRevolute(static_cast<btGeneric6DofSpring2Constraint&>(*constraint), revolute);
    else if (type == kJointD6)
        ConfigureD6(static_cast<btGeneric6DofSpring2Constraint&>(*constraint), d6, step);
    else
        static_cast<DistanceConstraint&>(*constraint).SetStep(step);
}

void JointImpl::StopActing()
{
    // May be called repeatedly. A joint that breaks and is then deleted comes here twice, and
    // without this test the second call would lower the bodies' joint count again.
    if (!constraint)
        return;
    scene->world->removeConstraint(constraint.get());
    CountBodiesApart(-1);
    constraint.reset();
}

void JointImpl::CountBodiesApart(int change)
{
    // A joint to the world has no second body to keep apart from.
    if (actors[1] == nullptr)
        return;
    KitBody& a = *actors[0]->body;
    KitBody& b = *actors[1]->body;
    a.CountJointTo(b, change);
    b.CountJointTo(a, change);
    // Only this pair's answer changed: the rest of each body's pairs stand.
    if (change > 0 && a.getBroadphaseHandle() != nullptr && b.getBroadphaseHandle() != nullptr)
        scene->broadphase->Unpair(a.getBroadphaseHandle(), b.getBroadphaseHandle(), scene->dispatcher.get());
    // Asked after both counts have dropped, so the pair returns only if nothing else still keeps
    // these bodies apart. A body without a broadphase handle has no pairs to mend.
    if (change < 0 && a.checkCollideWithOverride(&b) && a.getBroadphaseHandle() != nullptr &&
        b.getBroadphaseHandle() != nullptr)
        scene->broadphase->PairIfMeeting(a.getBroadphaseHandle(), b.getBroadphaseHandle());
}

void JointImpl::WakeActors()
{
    for (ActorImpl* actor : actors)
    {
        // A sleeping body would not react to a changed drive or limit until something else woke
        // it.
        if (actor != nullptr && actor->isDynamic)
            actor->body->activate(true);
    }
}

// ---- Scene: joints -------------------------------------------------------------------------------------

void Scene::SetUserNotify(UserNotify* notify)
{
    Impl(this).userNotify = notify;
}

Joint* Scene::CreateJoint(const JointDesc& desc)
{
    SceneImpl& scene = Impl(this);
    if (!desc.IsValid())
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene::CreateJoint: a descriptor the kit cannot honour.");
        return nullptr;
    }
    for (Actor* actor : desc.actors)
    {
        if (actor != nullptr && Impl(actor).scene != &scene)
        {
            KIT_ERROR(kErrorInvalidParameter, "Scene::CreateJoint: the actors must belong to this scene.");
            return nullptr;
        }
    }
    JointImpl* joint = new JointImpl();
    joint->scene = &scene;
    // LoadFromDesc compares the descriptor with the joint's type and actors, so these must be in
    // place before it is called.
    joint->type = desc.type;
    joint->userData = desc.userData;
    for (int i = 0; i < 2; ++i)
        joint->actors[i] = static_cast<ActorImpl*>(desc.actors[i]);
    joint->LoadFromDesc(desc);
    scene.ListJoint(joint);
    return joint;
}

void Scene::ReleaseJoint(Joint* handle)
{
    SceneImpl& scene = Impl(this);
    JointImpl* joint = static_cast<JointImpl*>(handle);
    // Looked up by address without reading the joint, so a handle from another scene, or one
    // released before, ends in an error.
    if (scene.listedJoints.count(handle) == 0)
    {
        KIT_ERROR(kErrorInvalidOperation, "Scene::ReleaseJoint: not a joint of this scene.");
        return;
    }
    scene.UnlistJoint(joint);
    scene.DeleteJoint(joint);
}

int Scene::GetJointCount() const
{
    const SceneImpl& scene = Impl(this);
    // Released joints leave null entries behind, which must not be counted.
    return static_cast<int>(scene.joints.size() - scene.jointHoles);
}

void SceneImpl::ListJoint(JointImpl* joint)
{
    // The places noted here are what UnlistJoint uses to find the entries, so whatever moves an
    // entry has to update them.
    joint->placeInScene = joints.size();
    joints.push_back(joint);
    listedJoints.insert(joint);
    for (int end = 0; end < 2; ++end)
    {
        if (ActorImpl* actor = joint->actors[end])
        {
            joint->placeInActor[end] = actor->joints.size();
            actor->joints.emplace_back(joint, end);
        }
    }
}

void SceneImpl::UnlistJoint(JointImpl* joint)
{
    for (int end = 0; end < 2; ++end)
    {
        ActorImpl* actor = joint->actors[end];
        if (actor == nullptr)
            continue;
        // The actor's last entry moves into the place.
        std::vector<std::pair<JointImpl*, int>>& list = actor->joints;
        // With entries a, b, c and a leaving, c is copied to place 0, told its new place and
        // dropped from the end. The entry's second value says which end of the moved joint this
        // actor is. If the leaving joint is itself the last, it is merely written over itself.
        const size_t place = joint->placeInActor[end];
        list[place] = list.back();
        list[place].first->placeInActor[list[place].second] = place;
        list.pop_back();
    }
    // A hole instead of a swap keeps the scene's order, which DetachJointsOf sorts by.
    joints[joint->placeInScene] = nullptr;
    listedJoints.erase(joint);
    // Closing only when over half the entries are holes spreads the cost of moving the rest. With
    // four entries the third release closes them: 3 * 2 exceeds 4, while 2 * 2 does not.
    if (++jointHoles * 2 > joints.size())
        CloseJointHoles();
}

void SceneImpl::CloseJointHoles()
{
    // The write position never passes the read position, so the list can be packed in place and in
    // order.
    size_t kept = 0;
    for (JointImpl* joint : joints)
    {
        if (joint == nullptr)
            continue;
        joint->placeInScene = kept;
        joints[kept++] = joint;
    }
    joints.resize(kept);
    jointHoles = 0;
}

void SceneImpl::DeleteJoint(JointImpl* joint)
{
    // The constraint points at this joint's feedback and must leave the world first.
    // BreakOverloadedJoints may still read the released flag of a joint discarded earlier in its
    // pass, so Discard has to keep the memory readable until then.
    joint->StopActing();
    Discard(joint);
}

void SceneImpl::PrepareJoints(float dt)
{
    for (JointImpl* joint : joints)
    {
        if (joint == nullptr || !joint->constraint)
            continue;
        // With a steady step only the frames are renewed; the full configuration runs again just
        // when the step differs from the last one.
        if (joint->step != dt)
        {
            // Soft limits and springs as ERP and CFM depend on the step.
            joint->step = dt;
            joint->Configure();
        }
        else
        {
            joint->SyncFrames();
        }
        // A joint the solver passes over, as when its bodies sleep, would otherwise keep an old
        // load and could break on it.
        joint->feedback.m_appliedForceBodyA.setZero();
        joint->feedback.m_appliedTorqueBodyA.setZero();
        joint->feedback.m_appliedForceBodyB.setZero();
        joint->feedback.m_appliedTorqueBodyB.setZero();
    }
}

// What actor 0 felt through the joint: the force, and the torque about the
// anchor (Bullet's feedback torque is about the centre of mass and holds the
// force's moment too).
void SceneImpl::BreakOverloadedJoints(float dt)
{
    // Gathered first and broken afterwards, because OnJointBreak may create or release joints and
    // so change the list being walked.
    std::vector<std::pair<JointImpl*, float>> broken;
    for (JointImpl* joint : joints)
    {
        if (joint == nullptr)
            continue;
        const JointDesc& desc = joint->Desc();
        if (!joint->constraint || (desc.maxForce >= FLT_MAX && desc.maxTorque >= FLT_MAX))
            continue;
        const btRigidBody& body = *joint->actors[0]->body;
        btVector3 force = joint->feedback.m_appliedForceBodyB;
        // Only the rotation is applied: the arm runs from the centre of mass to the anchor, in
        // world directions.
        btVector3 arm = body.getCenterOfMassTransform().getBasis() * joint->FrameInBody(0).getOrigin();
        // With an arm of 2 along x and a force of 10 along y the moment is 20 about z, so a
        // feedback torque of 25 leaves 5 for the joint itself.
        btVector3 torque = joint->feedback.m_appliedTorqueBodyB - arm.cross(force);
        float forceSize = force.length();
        float torqueSize = torque.length();
        // The force is tested first and a joint is entered once even if both limits are exceeded.
        // The value passed on is an impulse: a force of 500 over a step of 0.02 gives 10.
        if (forceSize > desc.maxForce)
            broken.emplace_back(joint, forceSize * dt);
        else if (torqueSize > desc.maxTorque)
            broken.emplace_back(joint, torqueSize * dt);
    }
    for (const auto& entry : broken)
    {
        // An earlier answer may have released this joint or its actor.
        JointImpl* joint = entry.first;
        if (joint->released)
            continue;
        // Stopped and marked before the call, so the receiver already finds the joint broken. If
        // it does not answer true, the joint stays listed in that state until it is released.
        joint->StopActing();
        joint->state = kJointBroken;
        if (userNotify != nullptr && userNotify->OnJointBreak(entry.second, *joint))
        {
            // The receiver may have released this very joint during the call, and unlisting it
            // again would use places that no longer belong to it.
            if (listedJoints.count(joint) != 0)
            {
                UnlistJoint(joint);
                DeleteJoint(joint);
            }
        }
    }
}

void SceneImpl::DetachJointsOf(ActorImpl* actor)
{
    // In the scene's order, as a walk of all the joints met them.
    std::vector<JointImpl*> named;
    named.reserve(actor->joints.size());
    for (const std::pair<JointImpl*, int>& entry : actor->joints)
        named.push_back(entry.first);
    // Only this actor's list is emptied. The joints stay in the scene and in the other actor's
    // list, and UnlistJoint later skips the end that has become null.
    actor->joints.clear();
    std::sort(named.begin(), named.end(),
              [](const JointImpl* a, const JointImpl* b) { return a->placeInScene < b->placeInScene; });
    named.erase(std::unique(named.begin(), named.end()), named.end());
    for (JointImpl* joint : named)
    {
        // Must come before the pointers are cleared, since CountBodiesApart reads both actors'
        // bodies.
        joint->StopActing();
        joint->state = kJointBroken;
        for (int i = 0; i < 2; ++i)
        {
            if (joint->actors[i] == actor)
            {
                joint->actors[i] = nullptr;
                // The stored descriptor is cleared as well, or SaveToDesc would hand out a pointer
                // to an actor that is gone.
                joint->Desc().actors[i] = nullptr;
            }
        }
    }
}

// ---- Joint ------------------------------------------------------------------------------------------

Scene& Joint::GetScene() const
{
    return *Impl(this).scene;
}

JointType Joint::GetType() const
{
    return Impl(this).type;
}

JointState Joint::GetState() const
{
    return Impl(this).state;
}

void* Joint::GetUserData() const
{
    return Impl(this).userData;
}

void Joint::SetUserData(void* userData)
{
    JointImpl& joint = Impl(this);
    joint.userData = userData;
    // Kept in the descriptor too, so that SaveToDesc returns the current value.
    joint.Desc().userData = userData;
}

Actor* Joint::GetActor(int index) const
{
    return index == 0 || index == 1 ? Impl(this).actors[index] : nullptr;
}

void Joint::LoadFromDesc(const JointDesc& desc)
{
    JointImpl& joint = Impl(this);
    // Both checks come before any change, so a refused descriptor leaves the joint as it was.
    if (desc.type != joint.type || !desc.IsValid())
    {
        KIT_ERROR(kErrorInvalidParameter, "Joint::LoadFromDesc: a descriptor the kit cannot honour.");
        return;
    }
    if (joint.state == kJointSimulating && (desc.actors[0] != joint.actors[0] || desc.actors[1] != joint.actors[1]))
    {
        KIT_ERROR(kErrorInvalidOperation, "Joint::LoadFromDesc: a joint keeps its actors.");
        return;
    }
    switch (joint.type)
    {
        case kJointRevolute: joint.revolute = static_cast<const RevoluteJointDesc&>(desc); break;
        case kJointDistance: joint.distance = static_cast<const DistanceJointDesc&>(desc); break;
        case kJointD6: joint.d6 = static_cast<const D6JointDesc&>(desc); break;
    }
    // A broken joint accepts a descriptor naming other actors, so the joint's own are written back
    // over them.
    for (int i = 0; i < 2; ++i)
        joint.Desc().actors[i] = joint.actors[i];
    joint.userData = desc.userData;
    joint.Configure();
    joint.WakeActors();
}

void Joint::SaveToDesc(JointDesc& desc) const
{
    const JointImpl& joint = Impl(this);
    // The caller's type field decides which class the reference is cast to below, so it must match
    // the object actually passed.
    if (desc.type != joint.type)
    {
        KIT_ERROR(kErrorInvalidParameter, "Joint::SaveToDesc: a descriptor of another kind.");
        return;
    }
    switch (joint.type)
    {
        case kJointRevolute: static_cast<RevoluteJointDesc&>(desc) = joint.revolute; break;
        case kJointDistance: static_cast<DistanceJointDesc&>(desc) = joint.distance; break;
        case kJointD6: static_cast<D6JointDesc&>(desc) = joint.d6; break;
    }
}

void Joint::SetDriveOrientation(const Quaternionf& orientation)
{
    JointImpl& joint = Impl(this);
    if (joint.type != kJointD6)
    {
        KIT_ERROR(kErrorInvalidOperation, "Joint::SetDriveOrientation: only D6 joints have drives.");
        return;
    }
    // Works on a copy and goes through LoadFromDesc, so an orientation without length is refused
    // with the old one still in force, and an accepted one also wakes the actors.
    D6JointDesc desc = joint.d6;
    desc.driveOrientation = orientation;
    LoadFromDesc(desc);
}

} // namespace physkit
