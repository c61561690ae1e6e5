#include "Runtime/Graphics/Transform.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/BaseClasses/RepairReport.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <functional>
#include <cstring>

namespace
{

// Stored pose fields are marked 0x800 in type trees.
const TransferMetaFlags kLocalPoseMetaFlags = 0x800;
// Children are owned (0x20) and followed when collecting dependencies.
const TransferMetaFlags kChildrenMetaFlags = kOwnerReferenceMask | kFollowReferenceMask | 0x20 | kHiddenMask;
// A copied hierarchy's root loses a father that was not copied with it.
const TransferMetaFlags kFatherMetaFlags = kOwnerReferenceMask | kClearUnmappedReferenceMask | kHiddenMask;

const float kScaleTypeTolerance = 1e-4f;
// The caches are filled through a chain that fits an ordinary hierarchy
// without allocation; a deeper one goes on on the heap.
const int kCacheChainCapacity = 32;
// World queries walk this many fathers with the exact per-level formulas;
// the ancestor above them contributes its cached world state, so that a
// query (and reparenting, which makes several) costs the same at any depth.
const int kExactWalkFathers = 32;
// The walks up father chains that look for loops, counted; marks from walks
// up to s_SoundChainMarksAbove are forgotten (BreakFatherLoop). Main thread.
UInt64 s_FatherChainWalks = 0;
UInt64 s_SoundChainMarksAbove = 0;

// 1/s, or 0 for a scale component too small to divide by.
float InverseScaleComponent(float scale)
{
    return Abs(scale) > kMathEpsilon ? 1.0f / scale : 0.0f;
}

Vector3f InverseScaleSafe(const Vector3f& scale)
{
    return Vector3f(InverseScaleComponent(scale.x), InverseScaleComponent(scale.y),
                    InverseScaleComponent(scale.z));
}

void MultiplyInto(const Matrix4x4f& left, Matrix4x4f& inOutRight)
{
    Matrix4x4f product;
    MultiplyMatrices4x4(&left, &inOutRight, &product);
    inOutRight = product;
}

float FiniteOrZero(float value)
{
    return IsFinite(value) ? value : 0.0f;
}

// The whole first segment of path equals name ("A" does not match "AB/x").
bool PathStartsWithName(const char* path, const char* name, size_t& outNameLength)
{
    outNameLength = std::strlen(name);
    if (std::strncmp(path, name, outNameLength) != 0)
        return false;
    char next = path[outNameLength];
    return next == '\0' || next == '/';
}

// FindActiveTransformWithPath, counting how deep the searches nest.
Transform* FindActiveTransformWithPathNested(const char* path);

bool IsGameObjectActive(const Transform* transform)
{
    GameObject* gameObject = transform != nullptr ? transform->GetGameObject() : nullptr;
    return gameObject != nullptr && gameObject->IsActive();
}

// A game object told that it will be destroyed is destroyed by the walk of
// the hierarchy it was in: moved out of it (by its own OnDisable or OnDestroy),
// it would be left half destroyed, and every later destruction of its new
// root refused; moved into it, it would go without being told.
bool IsBeingDestroyed(const Transform& transform)
{
    GameObject* gameObject = transform.GetGameObject();
    return gameObject != nullptr && gameObject->IsDestroying();
}

} // namespace

int ComputeScaleType(const Vector3f& scale)
{
    bool uniform =
        Abs(scale.x - scale.y) < kScaleTypeTolerance && Abs(scale.y - scale.z) < kScaleTypeTolerance;
    if (uniform)
    {
        if (Abs(scale.x - 1.0f) < kScaleTypeTolerance)
            return NoScale;
        return scale.x > 0.0f ? UniformScale : (NonUniformScale | OddNegativeScale);
    }
    // Written as "not greater" so that a NaN component counts as flipped.
    bool flipped = !(scale.x > 0.0f) || !(scale.y > 0.0f) || !(scale.z > 0.0f);
    return flipped ? (NonUniformScale | OddNegativeScale) : NonUniformScale;
}

// ---- Construction and stored form ----------------------------------------------------------------

// The pose is given its values by Reset or by reading; it starts as identity
// so that nothing ever reads indeterminate floats.
Transform::Transform(BaseAllocator* allocator, ObjectCreationMode mode)
    : Component(allocator, mode), m_LocalRotation(Quaternionf::identity()), m_LocalPosition(Vector3f::zero),
      m_LocalScale(Vector3f::one), m_ScaleType(NoScale), m_CachedWorldMatrix(Matrix4x4f::identity),
      m_CachedWorldToLocal(Matrix4x4f::identity), m_CachedWorldRotation(Quaternionf::identity()),
      m_CachedUniformScale(1.0f), m_CachedTransformType(NoScale), m_HasCachedMatrix(false),
      m_HasCachedWorldToLocal(false)
{
}

Transform::~Transform()
{
}

template <class TransferFunction> void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", kLocalPoseMetaFlags);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kLocalPoseMetaFlags);
    transfer.Transfer(m_LocalScale, "m_LocalScale", kLocalPoseMetaFlags);
    transfer.Transfer(m_Children.Stored(), "m_Children", kChildrenMetaFlags);
    transfer.Transfer(m_Father, "m_Father", kFatherMetaFlags);
    m_ScaleType = ComputeScaleType(m_LocalScale);
    if (transfer.IsReading())
        ForgetCheckedLinks();
    // A remap that wrote other references into the list (a copy taking its
    // own children) leaves slots that no longer match: the list is treated
    // as read until its repair (cloning drops the children of other fathers).
    else if (transfer.IsRemapPPtrTransfer() && m_ChildListState == kChildListRepaired && !m_Children.SlotsHold())
        m_ChildListState = kChildListAsRead;
}

void Transform::ForgetCheckedLinks()
{
    m_ChildListState = kChildListAsRead;
    // A transform checked before and read again may now close a loop through
    // transforms whose chains were found sound: no earlier check holds.
    // (A transform read for the first time was never checked: the loading
    // thread reads only those.)
    if (m_FatherChainMark != 0)
        s_SoundChainMarksAbove = s_FatherChainWalks;
}

IMPLEMENT_OBJECT_SERIALIZE(Transform)

void Transform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Links read from a file are untrusted: a loop would make every hierarchy
    // walk endless. The repairs were made when the object was loaded
    // (CheckConsistency); here they cost nothing then.
    if ((mode & kAwakeFromMainThreadLoad) != 0)
        RepairLoadedLinks();
    InvalidateTransformCache();
    // Objects read from a file wake with bit 0 set: their listeners are being
    // loaded with them. Waking moves nothing, so only this game object's
    // listeners are told: a cloned hierarchy wakes every transform of it, and
    // telling each one's whole subtree made cloning (and activating level by
    // level) quadratic in the depth.
    if ((mode & kAwakeFromMainThreadLoad) == 0)
        NotifyOwnListeners(kPositionRotationScaleChanged);
    m_ScaleType = ComputeScaleType(m_LocalScale);
}

void Transform::CheckConsistency()
{
    Super::CheckConsistency();
    for (int i = 0; i < 4; ++i)
        m_LocalRotation[i] = FiniteOrZero(m_LocalRotation[i]);
    for (int i = 0; i < 3; ++i)
    {
        m_LocalPosition[i] = FiniteOrZero(m_LocalPosition[i]);
        m_LocalScale[i] = FiniteOrZero(m_LocalScale[i]);
    }
    m_LocalRotation = NormalizeSafe(m_LocalRotation);
    m_ScaleType = ComputeScaleType(m_LocalScale);
    RepairLoadedLinks();
}

void Transform::RepairLoadedLinks()
{
    // Before the father is asked to list this transform: a father in a loop is dropped.
    BreakFatherLoop();
    RepairChildListOnce();
    Transform* father = m_Father;
    if (father == nullptr)
        return;
    father->RepairChildListOnce();
    // A father whose list is being repaired further up the stack is searched:
    // its slots are not set yet.
    bool listed = father->m_ChildListState == kChildListRepaired
                      ? father->m_Children.FindBySlot(this) != father->m_Children.end()
                      : father->FindChildEntry(this) != father->m_Children.end();
    if (!listed)
        father->m_Children.PushBack(this);
}

void Transform::BreakFatherLoop()
{
    // Each walk up the chain marks what it passes. It stops at a root, at a
    // transform an earlier walk found sound (marked since the marks were
    // last forgotten), or at one it marked itself: then the chain loops, and
    // the link that closes it is cut. Every transform is passed once per
    // load, however the chains share their fathers: the checks of a batch
    // cost in proportion to the transforms, not to depth times count.
    const UInt64 walk = ++s_FatherChainWalks;
    Transform* transform = this;
    for (;;)
    {
        if (transform->m_FatherChainMark == walk)
            break;
        if (transform->m_FatherChainMark > s_SoundChainMarksAbove)
            return;
        transform->m_FatherChainMark = walk;
        Transform* father = transform->m_Father;
        if (father == nullptr)
            return;
        transform = father;
    }
    Transform* loopFather = transform->m_Father;
    ErrorStringObject("CheckConsistency: Transform hierarchy loops back on itself, the parent is dropped",
                      transform);
    loopFather->EraseChild(transform);
    transform->SetFather(nullptr);
}

void Transform::RepairChildListOnce()
{
    if (m_ChildListState != kChildListAsRead)
        return;
    m_ChildListState = kChildListBeingRepaired;
    // Resolving an entry may load the child, whose own repair may add to this
    // list: every child is loaded first through a copy of its entry, never
    // through a reference into the list, which may move meanwhile.
    for (size_t index = 0; index < m_Children.size(); ++index)
    {
        ImmediatePtr<Transform> entry = m_Children[index];
        entry.Resolve();
    }
    // Only children that point back here, each once: then the child lists
    // mirror the father links and a walk down visits every transform once.
    // A child kept already stands at its slot among the kept ones.
    RepairFaultCount faults;
    const int selfID = GetInstanceID();
    m_Children.Filter(
        [this, selfID, &faults](const ImmediatePtr<Transform>& entry, size_t kept)
        {
            Transform* child = entry;
            const char* fault = nullptr;
            if (child == nullptr)
                fault = "CheckConsistency: Transform child can't be loaded";
            else if (child->m_Father.Resolve() != this)
                fault = "CheckConsistency: Transform child has another parent";
            else if (child->m_SlotInFather < kept &&
                     m_Children.Stored()[child->m_SlotInFather].GetInstanceID() == child->GetInstanceID())
                fault = "CheckConsistency: Transform child is listed twice";
            if (fault == nullptr)
                return true;
            if (faults.CountAndDescribe())
                LogAssertMessage(fault, 0, __FILE__, __LINE__, kLogModeError,
                                 child != nullptr ? child->GetInstanceID() : selfID);
            return false;
        });
    if (faults.Undescribed() > 0)
        ErrorStringObject(FormatString("CheckConsistency: %d more Transform child entries were dropped for the same "
                                       "kinds of fault",
                                       faults.Undescribed()),
                          this);
    m_ChildListState = kChildListRepaired;
}

void Transform::DropChildrenOfOtherFathers()
{
    m_Children.Filter(
        [this](const ImmediatePtr<Transform>& entry, size_t)
        {
            Transform* child = entry;
            return child != nullptr && child->m_Father.Resolve() == this;
        });
    m_ChildListState = kChildListRepaired;
}

void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
    m_ScaleType = ComputeScaleType(m_LocalScale);
}

int Transform::GetSupportedMessages()
{
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && gameObject->WillHandleMessage(kOnTransformChanged))
        return kTransformChangedNotification;
    return 0;
}

// ---- Local state ------------------------------------------------------------------------------------

void Transform::SetLocalPosition(const Vector3f& position)
{
    m_LocalPosition = position;
    SendTransformChanged(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    m_LocalRotation = NormalizeSafe(rotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    m_LocalScale = scale;
    m_ScaleType = ComputeScaleType(m_LocalScale);
    SendTransformChanged(kPositionRotationScaleChanged);
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees)
{
    Vector3f radians(Deg2Rad(degrees.x), Deg2Rad(degrees.y), Deg2Rad(degrees.z));
    SetLocalRotation(EulerToQuaternion(radians));
}

Vector3f Transform::GetLocalEulerAngles() const
{
    Vector3f radians = QuaternionToEuler(NormalizeSafe(m_LocalRotation));
    return Vector3f(Rad2Deg(radians.x), Rad2Deg(radians.y), Rad2Deg(radians.z));
}

void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    m_LocalPosition = position;
    m_LocalRotation = NormalizeSafe(rotation);
    m_LocalScale = scale;
    m_ScaleType = ComputeScaleType(m_LocalScale);
    SendTransformChanged(kPositionRotationScaleChanged);
}

// ---- World queries -------------------------------------------------------------------------------------

Vector3f Transform::GetPosition() const
{
    const Transform* father = m_Father;
    return father != nullptr ? father->TransformPoint(m_LocalPosition) : m_LocalPosition;
}

Quaternionf Transform::GetRotation() const
{
    Quaternionf rotation = m_LocalRotation;
    int walked = 0;
    for (const Transform* father = m_Father; father != nullptr; father = father->m_Father, ++walked)
    {
        if (walked == kExactWalkFathers)
            return father->WithWorldCache().m_CachedWorldRotation * rotation;
        rotation = father->m_LocalRotation * rotation;
    }
    return rotation;
}

void Transform::GetPositionAndRotation(Vector3f& outPosition, Quaternionf& outRotation) const
{
    WalkWorldPose(outPosition, outRotation);
}

int Transform::WalkWorldPose(Vector3f& outPosition, Quaternionf& outRotation) const
{
    Vector3f position = m_LocalPosition;
    Quaternionf rotation = m_LocalRotation;
    int scaleTypes = m_ScaleType;
    int walked = 0;
    for (const Transform* father = m_Father; father != nullptr; father = father->m_Father, ++walked)
    {
        if (walked == kExactWalkFathers)
        {
            const Transform& cached = father->WithWorldCache();
            position = cached.m_CachedWorldMatrix.MultiplyPoint3(position);
            rotation = cached.m_CachedWorldRotation * rotation;
            scaleTypes |= cached.m_CachedTransformType;
            break;
        }
        position = RotateVectorByQuat(father->m_LocalRotation, Scale(position, father->m_LocalScale)) +
                   father->m_LocalPosition;
        rotation = father->m_LocalRotation * rotation;
        scaleTypes |= father->m_ScaleType;
    }
    outPosition = position;
    outRotation = rotation;
    return scaleTypes;
}

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    Vector3f result = point;
    int walked = 0;
    for (const Transform* transform = this; transform != nullptr; transform = transform->m_Father, ++walked)
    {
        if (walked > kExactWalkFathers)
            return transform->WithWorldCache().m_CachedWorldMatrix.MultiplyPoint3(result);
        result = RotateVectorByQuat(transform->m_LocalRotation, Scale(result, transform->m_LocalScale)) +
                 transform->m_LocalPosition;
    }
    return result;
}

template <class Value, class FromCache, class Step>
Value Transform::FoldExactWalkDown(const Value& rootValue, FromCache fromCache, Step step) const
{
    const Transform* chain[kExactWalkFathers + 1];
    int count = 0;
    const Transform* above = this;
    while (above != nullptr && count <= kExactWalkFathers)
    {
        chain[count++] = above;
        above = above->m_Father;
    }
    Value value = above != nullptr ? fromCache(*above) : rootValue;
    for (int index = count - 1; index >= 0; --index)
        value = step(value, *chain[index]);
    return value;
}

Vector3f Transform::InverseTransformPointOneLevel(const Vector3f& point) const
{
    Vector3f local = RotateVectorByQuat(Conjugate(m_LocalRotation), point - m_LocalPosition);
    if (m_ScaleType != NoScale)
        local = Scale(local, InverseScaleSafe(m_LocalScale));
    return local;
}

// The root's inverse is applied first: the chain is walked from its top down.
Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    return FoldExactWalkDown(
        point,
        [&](const Transform& cached)
        { return cached.WithWorldToLocalCache().m_CachedWorldToLocal.MultiplyPoint3(point); },
        [](const Vector3f& local, const Transform& transform)
        { return transform.InverseTransformPointOneLevel(local); });
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(GetRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(Conjugate(GetRotation()), direction);
}

Matrix3x3f Transform::LocalRotationAndScale() const
{
    Matrix3x3f rotationAndScale;
    QuaternionToMatrix(m_LocalRotation, rotationAndScale);
    Matrix3x3f scale;
    scale.SetScale(m_LocalScale);
    rotationAndScale *= scale;
    return rotationAndScale;
}

// The father's product times this one's, from the top of the chain down.
Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    Matrix3x3f identity;
    identity.SetIdentity();
    return FoldExactWalkDown(
        identity,
        [](const Transform& cached)
        {
            Matrix3x3f world;
            return world.FromMatrix4x4(cached.WithWorldCache().m_CachedWorldMatrix);
        },
        [](Matrix3x3f world, const Transform& transform)
        { return world *= transform.LocalRotationAndScale(); });
}

Matrix3x3f Transform::GetWorldScale() const
{
    Matrix3x3f inverseRotation;
    QuaternionToMatrix(Conjugate(GetRotation()), inverseRotation);
    inverseRotation *= GetWorldRotationAndScale();
    return inverseRotation;
}

Vector3f Transform::GetWorldScaleLossy() const
{
    Matrix3x3f scale = GetWorldScale();
    return Vector3f(scale[0], scale[4], scale[8]);
}

// ---- World setters --------------------------------------------------------------------------------------

void Transform::SetPosition(const Vector3f& position)
{
    StoreWorldPosition(position);
    SendTransformChanged(kPositionChanged);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    StoreWorldRotation(rotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetWorldRotationAndScale(const Matrix3x3f& target)
{
    StoreWorldRotationAndScale(target);
    SendTransformChanged(kPositionRotationScaleChanged);
}

void Transform::StoreWorldPosition(const Vector3f& position)
{
    const Transform* father = m_Father;
    m_LocalPosition = father != nullptr ? father->InverseTransformPoint(position) : position;
}

void Transform::StoreWorldRotation(const Quaternionf& rotation)
{
    const Transform* father = m_Father;
    Quaternionf local = father != nullptr ? Conjugate(father->GetRotation()) * rotation : rotation;
    m_LocalRotation = NormalizeSafe(local);
}

// The world rotation-and-scale walks this transform's exact chain only from
// its local values, never from its own (perhaps stale) cache.
void Transform::StoreWorldRotationAndScale(const Matrix3x3f& target)
{
    m_LocalScale = Vector3f::one;
    Matrix3x3f localScale = GetWorldRotationAndScale();
    localScale.Invert();
    localScale *= target;
    m_LocalScale = Vector3f(localScale[0], localScale[4], localScale[8]);
    m_ScaleType = ComputeScaleType(m_LocalScale);
}

void Transform::WorldPoseToLocal(Vector3f& inOutPosition, Quaternionf& inOutRotation) const
{
    const Transform* father = m_Father;
    if (father != nullptr)
    {
        inOutPosition = father->InverseTransformPoint(inOutPosition);
        inOutRotation = Conjugate(father->GetRotation()) * inOutRotation;
    }
    inOutRotation = NormalizeSafe(inOutRotation);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationSilently(position, rotation);
    SendTransformChanged(kPositionRotationChanged);
}

void Transform::SetPositionAndRotationSilently(const Vector3f& position, const Quaternionf& rotation)
{
    Vector3f localPosition = position;
    Quaternionf localRotation = rotation;
    WorldPoseToLocal(localPosition, localRotation);
    m_LocalPosition = localPosition;
    m_LocalRotation = localRotation;
}

void Transform::RotateAround(const Vector3f& worldAxis, float angle)
{
    Vector3f localAxis = InverseTransformDirection(worldAxis);
    if (SqrMagnitude(localAxis) <= kMathEpsilon)
        return;
    Quaternionf turn = AxisAngleToQuaternion(Normalize(localAxis), angle);
    m_LocalRotation = Normalize(m_LocalRotation * turn);
    SendTransformChanged(kRotationChanged);
}

void Transform::RotateAroundLocal(const Vector3f& localAxis, float angle)
{
    if (SqrMagnitude(localAxis) <= kMathEpsilon)
        return;
    Quaternionf turn = AxisAngleToQuaternion(Normalize(localAxis), angle);
    m_LocalRotation = Normalize(turn * m_LocalRotation);
    SendTransformChanged(kRotationChanged);
}

// ---- Matrices
// ----------------------------------------------------------------------------------------------

int Transform::CalculateLocalMatrix(Matrix4x4f& outMatrix) const
{
    if (m_ScaleType == NoScale)
        outMatrix.SetTR(m_LocalPosition, m_LocalRotation);
    else
        outMatrix.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    return m_ScaleType;
}

int Transform::FinishTransformType(int bits) const
{
    if (bits & NonUniformScale)
        bits &= ~UniformScale;
    if (bits & OddNegativeScale)
    {
        Vector3f lossy = GetWorldScaleLossy();
        int negativeAxes = (lossy.x < 0.0f ? 1 : 0) + (lossy.y < 0.0f ? 1 : 0) + (lossy.z < 0.0f ? 1 : 0);
        if (negativeAxes % 2 == 0)
            bits &= ~OddNegativeScale;
    }
    return bits;
}

const Transform& Transform::WithWorldCache() const
{
    if (!m_HasCachedMatrix)
        FillWorldCaches();
    return *this;
}

const Transform& Transform::WithWorldToLocalCache() const
{
    if (!m_HasCachedWorldToLocal)
        FillWorldToLocalCaches();
    return *this;
}

template <class IsCached, class Fill> void Transform::FillCachesDown(IsCached isCached, Fill fill) const
{
    InlineStack<const Transform*, kCacheChainCapacity> chain;
    const Transform* above = this;
    while (above != nullptr && !isCached(*above))
    {
        chain.Push(above);
        above = above->m_Father;
    }
    for (; !chain.Empty(); chain.Pop())
    {
        const Transform& transform = *chain.Top();
        fill(transform, above);
        above = &transform;
    }
}

// Every transform on the way is filled, so that the next query of any of them is a copy.
void Transform::FillWorldCaches() const
{
    Matrix4x4f local;
    int gatheredBits = 0;
    FillCachesDown(
        [](const Transform& transform) { return transform.m_HasCachedMatrix; },
        [&](const Transform& transform, const Transform* above)
        {
            int localBits = transform.CalculateLocalMatrix(local);
            int bits = localBits;
            if (above != nullptr)
            {
                MultiplyMatrices4x4(&above->m_CachedWorldMatrix, &local, &transform.m_CachedWorldMatrix);
                transform.m_CachedWorldRotation = above->m_CachedWorldRotation * transform.m_LocalRotation;
                transform.m_CachedUniformScale = above->m_CachedUniformScale * transform.m_LocalScale.x;
                bits |= above->m_CachedTransformType | gatheredBits;
            }
            else
            {
                transform.m_CachedWorldMatrix = local;
                transform.m_CachedWorldRotation = transform.m_LocalRotation;
                transform.m_CachedUniformScale = transform.m_LocalScale.x;
            }
            gatheredBits |= localBits;
            // The parity test walks the exact chain, whose cached top is filled already.
            transform.m_CachedTransformType = transform.FinishTransformType(bits);
            transform.m_HasCachedMatrix = true;
        });
}

Matrix4x4f Transform::LocalWorldToLocalMatrix() const
{
    Matrix4x4f matrix;
    matrix.SetTRInverse(m_LocalPosition, m_LocalRotation);
    if (m_ScaleType != NoScale)
    {
        Matrix4x4f inverseScale;
        inverseScale.SetScale(InverseScaleSafe(m_LocalScale));
        MultiplyInto(inverseScale, matrix);
    }
    return matrix;
}

void Transform::FillWorldToLocalCaches() const
{
    FillCachesDown([](const Transform& transform) { return transform.m_HasCachedWorldToLocal; },
                   [](const Transform& transform, const Transform* above)
                   {
                       Matrix4x4f local = transform.LocalWorldToLocalMatrix();
                       if (above != nullptr)
                           MultiplyMatrices4x4(&local, &above->m_CachedWorldToLocal,
                                               &transform.m_CachedWorldToLocal);
                       else
                           transform.m_CachedWorldToLocal = local;
                       transform.m_HasCachedWorldToLocal = true;
                   });
}

int Transform::CalculateTransformMatrix(Matrix4x4f& outMatrix) const
{
    const Transform& cached = WithWorldCache();
    outMatrix = cached.m_CachedWorldMatrix;
    return cached.m_CachedTransformType;
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f matrix;
    CalculateTransformMatrix(matrix);
    return matrix;
}

// This one's inverse times the father's, from the top of the chain down.
Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    return FoldExactWalkDown(
        Matrix4x4f::identity,
        [](const Transform& cached) { return cached.WithWorldToLocalCache().m_CachedWorldToLocal; },
        [](const Matrix4x4f& fathers, const Transform& transform)
        {
            Matrix4x4f local = transform.LocalWorldToLocalMatrix();
            Matrix4x4f product;
            MultiplyMatrices4x4(&local, &fathers, &product);
            return product;
        });
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Matrix4x4f matrix;
    CalculateTransformMatrixNoScale(matrix);
    return matrix;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    WalkWorldPose(position, rotation);
    Matrix4x4f matrix;
    return matrix.SetTRInverse(position, rotation);
}

int Transform::CalculateTransformMatrixNoScale(Matrix4x4f& outMatrix) const
{
    Vector3f position;
    Quaternionf rotation;
    int scaleTypes = WalkWorldPose(position, rotation);
    outMatrix.SetTR(position, rotation);
    return FinishTransformType(scaleTypes);
}

int Transform::CalculateTransformMatrixUniformScale(Matrix4x4f& outMatrix, float& outUniformScale) const
{
    Matrix4x4f world;
    int bits = CalculateLocalMatrix(world);
    float uniformScale = m_LocalScale.x;
    Matrix4x4f local;
    int walked = 0;
    for (const Transform* father = m_Father; father != nullptr; father = father->m_Father, ++walked)
    {
        if (walked == kExactWalkFathers)
        {
            const Transform& cached = father->WithWorldCache();
            MultiplyInto(cached.m_CachedWorldMatrix, world);
            bits |= cached.m_CachedTransformType;
            uniformScale *= cached.m_CachedUniformScale;
            break;
        }
        bits |= father->CalculateLocalMatrix(local);
        MultiplyInto(local, world);
        uniformScale *= father->m_LocalScale.x;
    }
    if (bits & NonUniformScale)
    {
        bits &= ~UniformScale;
        world = GetLocalToWorldMatrixNoScale();
        uniformScale = 1.0f;
    }
    outMatrix = world;
    outUniformScale = uniformScale;
    return bits;
}

namespace
{
// The world matrix seen from the unscaled world frame, without translation: its scale part.
void ExtractScaleMatrix(const Transform& transform, const Matrix4x4f& world, Matrix4x4f& outMatrix)
{
    Matrix4x4f unscaledInverse = transform.GetWorldToLocalMatrixNoScale();
    MultiplyMatrices4x4(&unscaledInverse, &world, &outMatrix);
    outMatrix[12] = 0.0f;
    outMatrix[13] = 0.0f;
    outMatrix[14] = 0.0f;
}
} // namespace

int Transform::CalculateNonUniformScaleMatrix(Matrix4x4f& outMatrix) const
{
    Matrix4x4f world;
    int type = CalculateTransformMatrix(world);
    if (type & NonUniformScale)
        ExtractScaleMatrix(*this, world, outMatrix);
    else
        outMatrix.SetIdentity();
    return type;
}

int Transform::CalculateScaleMatrix(Matrix4x4f& outMatrix) const
{
    Matrix4x4f world;
    int type = CalculateTransformMatrix(world);
    if (type & (UniformScale | NonUniformScale))
        ExtractScaleMatrix(*this, world, outMatrix);
    else
        outMatrix.SetIdentity();
    return type;
}

// ---- Hierarchy
// ------------------------------------------------------------------------------------------------

namespace
{
uint64_t s_FatherChangeCount = 0;
} // namespace

uint64_t Transform::GetFatherChangeCount()
{
    return s_FatherChangeCount;
}

void Transform::SetFather(Transform* father)
{
    m_Father = father;
    ++s_FatherChangeCount;
}

bool Transform::SetParent(Transform* newFather, int options)
{
    if (newFather != nullptr && IsSelfOrDescendant(*newFather))
        return false;
    if (IsBeingDestroyed(*this) || (newFather != nullptr && IsBeingDestroyed(*newFather)))
    {
        ErrorStringObject("Can't change the parent of a transform while its game object or its new parent's is being "
                          "destroyed.",
                          this);
        return false;
    }
    if (m_Father != nullptr)
        m_Father->EraseChild(this);
    LinkUnder(newFather, options);
    return true;
}

void Transform::LinkUnder(Transform* newFather, int options)
{
    // The world pose is read through m_Father, which still names the old
    // father whether or not its list holds this transform any more.
    bool keepWorldPose = (options & kWorldPositionStays) != 0;
    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldRotationAndScale;
    if (keepWorldPose)
    {
        GetPositionAndRotation(worldPosition, worldRotation);
        worldRotationAndScale = GetWorldRotationAndScale();
    }

    if (newFather != nullptr)
        newFather->m_Children.PushBack(this);
    SetFather(newFather);

    if (keepWorldPose)
    {
        // What SetRotation, SetPosition and SetWorldRotationAndScale store,
        // then their masks and the father's, each listener getting them in
        // that order, in one walk of the subtree instead of four.
        StoreWorldRotation(worldRotation);
        StoreWorldPosition(worldPosition);
        StoreWorldRotationAndScale(worldRotationAndScale);
        const int masks[] = {kRotationChanged, kPositionChanged, kPositionRotationScaleChanged, kParentChanged};
        SendTransformChangedMasks(masks, 4);
    }
    else
    {
        SendTransformChanged(kPositionRotationScaleChanged | kParentChanged);
    }
    InvalidateTransformCache();
}

void Transform::DetachChildren()
{
    DetachChildrenWhere([](Transform& child) { return !IsBeingDestroyed(child); });
}

void Transform::DetachChildrenWhere(const std::function<bool(Transform&)>& leaves)
{
    // The list is split in one pass, not erased from entry by entry: a
    // father of a million children would move the rest of the list for each
    // one. Children leave in list order, each as SetParent(nullptr) takes it;
    // only engine listeners hear them (no script runs), so nothing sees the
    // list while it is split.
    ChildVector children;
    children.Swap(m_Children);
    // Resolving an entry may load a child whose repair adds to the new list:
    // those entries follow the ones taken out.
    std::vector<Transform*> leaving;
    ChildVector staying;
    for (ImmediatePtr<Transform>& entry : children)
    {
        Transform* child = entry;
        // An entry that does not point back here is dropped, as SetParent never took it out.
        if (child == nullptr || child->m_Father.Resolve() != this)
            continue;
        if (leaves(*child))
            leaving.push_back(child);
        else
            staying.PushBack(child);
    }
    for (ImmediatePtr<Transform>& entry : m_Children)
    {
        if (Transform* child = entry)
            staying.PushBack(child);
    }
    m_Children.Swap(staying);
    m_ChildListState = kChildListRepaired;
    for (Transform* child : leaving)
        child->LinkUnder(nullptr, kWorldPositionStays);
}

bool Transform::IsSelfOrDescendant(const Transform& candidate) const
{
    // Up from candidate costs its depth, down through this subtree its size:
    // the two walks go in step and the first to finish answers, so the test
    // costs the smaller (hanging a new leaf under a deep chain stays cheap).
    if (&candidate == this)
        return true;
    struct Level
    {
        const Transform* transform;
        size_t nextChild;
    };
    InlineStack<Level, 16> below;
    below.Push(Level{this, 0});
    const Transform* up = candidate.m_Father;
    for (;;)
    {
        if (up == nullptr)
            return false;
        if (up == this)
            return true;
        up = up->m_Father;

        if (below.Empty())
            return false;
        Level& level = below.Top();
        if (level.nextChild >= level.transform->m_Children.SlotCount())
        {
            below.Pop();
            continue;
        }
        const Transform* child = level.transform->m_Children.AtSlot(level.nextChild++);
        if (child == &candidate)
            return true;
        if (child != nullptr)
            below.Push(Level{child, 0});
    }
}

Transform* Transform::GetRoot()
{
    Transform* root = this;
    for (Transform* father = m_Father; father != nullptr; father = father->m_Father)
        root = father;
    return root;
}

int Transform::GetHierarchyDepth() const
{
    int depth = 0;
    for (const Transform* father = m_Father; father != nullptr; father = father->m_Father)
        ++depth;
    return depth;
}

bool Transform::IsChildOf(const Transform* other) const
{
    for (const Transform* transform = this; transform != nullptr; transform = transform->m_Father)
    {
        if (transform == other)
            return true;
    }
    return false;
}

Transform::ChildVector::iterator Transform::FindChildEntry(const Transform* child)
{
    if (m_ChildListState == kChildListRepaired)
        return m_Children.FindBySlot(child);
    // Compared by instance ID, never by resolving: resolving an entry may load
    // that child, whose repair may add to this very list while it is searched.
    const int childID = child->GetInstanceID();
    return std::find_if(m_Children.begin(), m_Children.end(),
                        [childID](const ImmediatePtr<Transform>& entry) { return entry.GetInstanceID() == childID; });
}

void Transform::EraseChild(const Transform* child)
{
    ChildVector::iterator found = FindChildEntry(child);
    if (found == m_Children.end())
        return;
    // A list as read has no slots to keep right (its repair sets them).
    if (m_ChildListState == kChildListRepaired)
        m_Children.Erase(found);
    else
        m_Children.EraseUnslotted(found);
}

void Transform::RemoveFromParent()
{
    if (Transform* father = m_Father)
        father->EraseChild(this);
}

// ---- Child list ---------------------------------------------------------------------------------------

void Transform::ChildVector::PushBack(Transform* child)
{
    child->m_SlotInFather = m_Entries.size();
    m_Entries.push_back(child);
    if (m_ChildCounts.empty())
        return;
    // The new node counts its own slot and the others of its range.
    const size_t node = m_Entries.size();
    const size_t rangeStart = node - (node & (~node + 1));
    m_ChildCounts.push_back(UInt32(1 + ChildrenInFirst(node - 1) - ChildrenInFirst(rangeStart)));
}

Transform::ChildVector::iterator Transform::ChildVector::FindBySlot(const Transform* child)
{
    const size_t slot = child->m_SlotInFather;
    if (slot >= m_Entries.size() || m_Entries[slot].GetInstanceID() != child->GetInstanceID())
        return end();
    return m_Entries.begin() + slot;
}

void Transform::ChildVector::Erase(iterator it)
{
    const size_t slot = size_t(it - m_Entries.begin());
    *it = ImmediatePtr<Transform>();
    ++m_Holes;
    if (!m_ChildCounts.empty())
        CountChildAt(slot, UInt32(-1));
    // The list ends with a child: trailing holes go at once.
    while (!m_Entries.empty() && IsHole(m_Entries.back()))
    {
        m_Entries.pop_back();
        --m_Holes;
    }
    // A shorter tree still counts its slots: no range passes its end.
    if (m_ChildCounts.size() > m_Entries.size())
        m_ChildCounts.resize(m_Entries.size());
    // Holes never outnumber the children: memory stays in proportion to
    // the children, and closing them is paid for by the removals that
    // opened them.
    if (m_Holes > size())
        CloseHoles();
}

template <class Keep> void Transform::ChildVector::Filter(Keep keep)
{
    CloseHoles();
    m_ChildCounts.clear();
    size_t kept = 0;
    for (size_t index = 0; index < m_Entries.size(); ++index)
    {
        if (!keep(m_Entries[index], kept))
            continue;
        if (kept != index)
            m_Entries[kept] = m_Entries[index];
        m_Entries[kept]->m_SlotInFather = kept;
        ++kept;
    }
    m_Entries.resize(kept);
}

void Transform::ChildVector::EraseUnslotted(iterator it)
{
    m_ChildCounts.clear();
    m_Entries.erase(it);
}

Transform::ChildVector::Entries& Transform::ChildVector::Stored()
{
    CloseHoles();
    // The caller may rewrite the entries.
    m_ChildCounts.clear();
    return m_Entries;
}

void Transform::ChildVector::Swap(ChildVector& other)
{
    m_Entries.swap(other.m_Entries);
    std::swap(m_Holes, other.m_Holes);
    m_ChildCounts.swap(other.m_ChildCounts);
}

bool Transform::ChildVector::SlotsHold() const
{
    for (size_t slot = 0; slot < m_Entries.size(); ++slot)
    {
        const ImmediatePtr<Transform>& entry = m_Entries[slot];
        if (m_Holes > 0 && IsHole(entry))
            continue;
        if (entry.IsTagged() || entry.Resolve() == nullptr || entry.Resolve()->m_SlotInFather != slot)
            return false;
    }
    return true;
}

size_t Transform::ChildVector::SlotOfIndex(size_t index) const
{
    if (m_Holes == 0)
        return index;
    if (m_ChildCounts.size() != m_Entries.size())
        MakeCounts();
    // Down the tree: the last slot before which fewer than index + 1 children stand.
    const size_t count = m_ChildCounts.size();
    size_t step = 1;
    while (step * 2 <= count)
        step *= 2;
    size_t slot = 0;
    size_t wanted = index + 1;
    for (; step > 0; step /= 2)
    {
        if (slot + step <= count && m_ChildCounts[slot + step - 1] < wanted)
        {
            slot += step;
            wanted -= m_ChildCounts[slot - 1];
        }
    }
    return slot;
}

size_t Transform::ChildVector::ChildrenInFirst(size_t count) const
{
    size_t children = 0;
    for (size_t node = count; node > 0; node -= node & (~node + 1))
        children += m_ChildCounts[node - 1];
    return children;
}

void Transform::ChildVector::CountChildAt(size_t slot, UInt32 change)
{
    for (size_t node = slot + 1; node <= m_ChildCounts.size(); node += node & (~node + 1))
        m_ChildCounts[node - 1] += change;
}

void Transform::ChildVector::MakeCounts() const
{
    const size_t count = m_Entries.size();
    m_ChildCounts.assign(count, 0);
    for (size_t node = 1; node <= count; ++node)
    {
        m_ChildCounts[node - 1] += IsHole(m_Entries[node - 1]) ? 0 : 1;
        const size_t parent = node + (node & (~node + 1));
        if (parent <= count)
            m_ChildCounts[parent - 1] += m_ChildCounts[node - 1];
    }
}

void Transform::ChildVector::SetSlotsFrom(size_t first)
{
    for (size_t slot = first; slot < m_Entries.size(); ++slot)
        m_Entries[slot]->m_SlotInFather = slot;
}

void Transform::ChildVector::CloseHoles()
{
    if (m_Holes == 0)
        return;
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(), IsHole), m_Entries.end());
    m_Holes = 0;
    m_ChildCounts.clear();
    SetSlotsFrom(0);
}

Transform* Transform::FindRelativeTransformWithPath(const char* path, NameLookup* lookup) const
{
    // One name at a time, in a loop: a valid path of any length is followed.
    // Only a path that starts over from the roots ("a//b") nests, through
    // FindActiveTransformWithPath, and that nesting is bounded.
    const Transform* current = this;
    while (path != nullptr)
    {
        if (path[0] == '/')
            return FindActiveTransformWithPathNested(path);
        if (path[0] == '.' && path[1] == '.')
        {
            if (path[2] == '/')
            {
                current = current->m_Father;
                if (current == nullptr)
                    return nullptr;
                path += 3;
                continue;
            }
            if (path[2] == '\0')
                return current->m_Father;
            // Any other segment beginning with ".." is a child's name.
        }
        const char* separator = std::strchr(path, '/');
        const size_t length = separator != nullptr ? size_t(separator - path) : std::strlen(path);
        Transform* child =
            lookup != nullptr ? lookup->FindChildNamed(*current, path, length) : current->FindChildNamed(path, length);
        if (child == nullptr || separator == nullptr)
            return child;
        current = child;
        path = separator + 1;
    }
    return nullptr;
}

Transform* Transform::NameLookup::FindChildNamed(const Transform& father, const char* name, size_t length)
{
    // A few children are walked as fast as they are looked up.
    const size_t kIndexedChildCount = 16;
    if (father.m_Children.size() < kIndexedChildCount)
        return father.FindChildNamed(name, length);
    std::pair<std::unordered_map<const Transform*, ChildrenByName>::iterator, bool> made =
        m_Fathers.emplace(&father, ChildrenByName());
    ChildrenByName& children = made.first->second;
    if (made.second)
    {
        for (size_t slot = 0; slot < father.m_Children.SlotCount(); ++slot)
        {
            // The first child of a name decides, as in the walk.
            if (Transform* child = father.m_Children.AtSlot(slot))
                children.emplace(std::string_view(child->GetName()), child);
        }
    }
    ChildrenByName::const_iterator found = children.find(std::string_view(name, length));
    return found != children.end() ? found->second : nullptr;
}

Transform* Transform::FindChildNamed(const char* name, size_t length) const
{
    for (size_t slot = 0; slot < m_Children.SlotCount(); ++slot)
    {
        Transform* child = m_Children.AtSlot(slot);
        if (child == nullptr)
            continue;
        const char* childName = child->GetName();
        // The first child of the name decides: no other child of the same name is tried.
        if (std::strlen(childName) == length && std::memcmp(childName, name, length) == 0)
            return child;
    }
    return nullptr;
}

namespace
{
Transform* FindActiveTransformInList(List<GameObject>& list, const char* path, bool rootsOnly)
{
    for (List<GameObject>::iterator it = list.begin(); it != list.end(); ++it)
    {
        GameObject& gameObject = **it;
        size_t nameLength;
        if (!PathStartsWithName(path, gameObject.GetName(), nameLength))
            continue;
        Transform* transform = gameObject.QueryComponent<Transform>();
        if (transform == nullptr || (rootsOnly && transform->GetParent() != nullptr))
            continue;
        const char* rest = path + nameLength;
        if (*rest == '/')
            ++rest;
        if (*rest == '\0')
        {
            if (gameObject.IsActive())
                return transform;
            continue;
        }
        Transform* found = transform->FindRelativeTransformWithPath(rest);
        if (found != nullptr && IsGameObjectActive(found))
            return found;
    }
    return nullptr;
}

// A path that starts over from the roots inside a relative one nests once per
// start; a script's path may hold any number of them.
const int kMaxPathRestarts = 2000;
int s_PathRestarts = 0;

Transform* FindActiveTransformWithPathNested(const char* path)
{
    if (s_PathRestarts >= kMaxPathRestarts)
    {
        ErrorString(FormatString("Transform.Find: the path starts over from the roots more than %d times; "
                                 "nothing is found",
                                 kMaxPathRestarts));
        return nullptr;
    }
    ++s_PathRestarts;
    Transform* found = FindActiveTransformWithPath(path);
    --s_PathRestarts;
    return found;
}
} // namespace

Transform* FindActiveTransformWithPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    bool rootsOnly = path[0] == '/';
    if (rootsOnly)
        ++path;
    if (*path == '\0')
        return nullptr;
    GameObjectManager& manager = GetGameObjectManager();
    Transform* found = FindActiveTransformInList(manager.m_TaggedNodes, path, rootsOnly);
    return found != nullptr ? found : FindActiveTransformInList(manager.m_ActiveNodes, path, rootsOnly);
}

void Transform::BroadcastMessageAny(const MessageIdentifier& message, MessageData& data)
{
    // Child lists are read as the walk reaches them: a handler may change the hierarchy below.
    VisitSubtreeDepthFirst(
        [&](Transform& transform)
        {
            transform.SendMessageAny(message, data);
            return true;
        });
}

// ---- Notification
// ---------------------------------------------------------------------------------------------

void Transform::NotifyOwnListeners(int mask)
{
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && (gameObject->GetSupportedMessages() & kTransformChangedNotification))
    {
        MessageData data(mask, kMessageDataInt);
        gameObject->SendMessageAny(kOnTransformChanged, data);
    }
}

void Transform::SendTransformChanged(int mask)
{
    SendTransformChangedMasks(&mask, 1);
}

void Transform::SendTransformChangedMasks(const int* masks, int count)
{
    // Only engine components listen ("OnTransformChanged" is engine-only): no script runs in the walk.
    VisitSubtreeDepthFirst(
        [this, masks, count](Transform& transform)
        {
            transform.ClearWorldCaches();
            int added = &transform == this ? 0 : kPositionChanged;
            for (int index = 0; index < count; ++index)
                transform.NotifyOwnListeners(masks[index] | added);
            return true;
        });
}

void Transform::InvalidateTransformCache()
{
    VisitSubtreeDepthFirst(
        [this](Transform& transform)
        {
            bool hadCaches = transform.m_HasCachedMatrix || transform.m_HasCachedWorldToLocal;
            transform.ClearWorldCaches();
            return hadCaches || &transform == this;
        });
}
