#include "Runtime/Graphics/Transform.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace
{

// Stored pose fields are marked 0x800 in type trees.
const TransferMetaFlags kLocalPoseMetaFlags = 0x800;
// Children are owned (0x20) and followed when collecting dependencies.
const TransferMetaFlags kChildrenMetaFlags = kOwnerReferenceMask | kFollowReferenceMask | 0x20 | kHiddenMask;
// A copied hierarchy's root loses a father that was not copied with it.
const TransferMetaFlags kFatherMetaFlags = kOwnerReferenceMask | kClearUnmappedReferenceMask | kHiddenMask;

const float kScaleTypeTolerance = 1e-4f;
// The matrix cache is filled through a fixed array: no allocation per query.
const int kCacheChainCapacity = 32;
const int kCacheChainCollectLimit = kCacheChainCapacity - 1;
// Path searches nest through "../" and children; a cycle in damaged data must not recurse forever.
const int kMaxPathSearchNesting = 2000;
int s_PathSearchNesting = 0;

struct PathSearchNesting
{
    PathSearchNesting() { ++s_PathSearchNesting; }
    ~PathSearchNesting() { --s_PathSearchNesting; }
    bool TooDeep() const { return s_PathSearchNesting > kMaxPathSearchNesting; }
};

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

bool IsGameObjectActive(const Transform* transform)
{
    GameObject* gameObject = transform != nullptr ? transform->GetGameObject() : nullptr;
    return gameObject != nullptr && gameObject->IsActive();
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
      m_CachedTransformType(NoScale), m_HasCachedMatrix(false)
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
    transfer.Transfer(m_Children, "m_Children", kChildrenMetaFlags);
    transfer.Transfer(m_Father, "m_Father", kFatherMetaFlags);
    m_ScaleType = ComputeScaleType(m_LocalScale);
}

IMPLEMENT_OBJECT_SERIALIZE(Transform)

void Transform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Links read from a file are untrusted: a loop would make every hierarchy walk endless.
    if ((mode & kAwakeFromMainThreadLoad) != 0)
    {
        BreakFatherLoop();
        RepairAndInvalidateLoadedSubtree();
    }
    else
    {
        InvalidateTransformCache();
    }
    // Objects read from a file wake with bit 0 set: their listeners are being loaded with them.
    if ((mode & kAwakeFromMainThreadLoad) == 0)
        SendTransformChanged(kPositionRotationScaleChanged);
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

    // Before the father is asked to list this transform: a father in a loop is dropped.
    BreakFatherLoop();
    Transform* father = m_Father;
    if (father != nullptr && father->FindChildEntry(this) == father->m_Children.end())
        father->m_Children.push_back(this);

    DropInconsistentChildren();
}

void Transform::BreakFatherLoop()
{
    // Two walkers up the chain, one twice as fast (no allocation, linear in
    // the depth): they meet only when the chain never reaches a root.
    Transform* slow = this;
    Transform* fast = this;
    for (;;)
    {
        fast = fast->m_Father;
        if (fast == nullptr)
            return;
        fast = fast->m_Father;
        if (fast == nullptr)
            return;
        slow = slow->m_Father;
        if (slow == nullptr)
            return;
        if (slow == fast)
            break;
    }
    // The meeting point lies on the loop: cutting its link to its father opens
    // the loop (unless a transform loaded on the way has opened it already).
    Transform* loopFather = fast->m_Father;
    if (loopFather == nullptr)
        return;
    ErrorStringObject("CheckConsistency: Transform hierarchy loops back on itself, the parent is dropped",
                      fast);
    loopFather->EraseChild(fast);
    fast->m_Father = nullptr;
}

void Transform::DropInconsistentChildren()
{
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
    std::unordered_set<const Transform*> listed;
    for (size_t index = 0; index < m_Children.size();)
    {
        Transform* child = m_Children[index];
        if (child == nullptr)
            LogAssertMessage("CheckConsistency: Transform child can't be loaded", 0, __FILE__, __LINE__,
                             kLogModeError, GetInstanceID());
        else if (child->m_Father.Resolve() != this)
            ErrorStringObject("CheckConsistency: Transform child has another parent", child);
        else if (!listed.insert(child).second)
            ErrorStringObject("CheckConsistency: Transform child is listed twice", child);
        else
        {
            ++index;
            continue;
        }
        m_Children.erase(m_Children.begin() + index);
    }
}

void Transform::DropChildrenOfOtherFathers()
{
    m_Children.erase(std::remove_if(m_Children.begin(), m_Children.end(),
                                    [this](const ImmediatePtr<Transform>& child)
                                    {
                                        Transform* resolved = child;
                                        return resolved == nullptr || resolved->m_Father.Resolve() != this;
                                    }),
                     m_Children.end());
}

void Transform::RepairAndInvalidateLoadedSubtree()
{
    // A batch of loaded objects is woken one by one: the descendants may not
    // have been repaired yet, so each level is repaired before it is walked.
    m_HasCachedMatrix = false;
    DropInconsistentChildren();
    for (size_t index = 0; index < m_Children.size(); ++index)
    {
        Transform* child = m_Children[index];
        if (child != nullptr)
            child->RepairAndInvalidateLoadedSubtree();
    }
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
    for (const Transform* father = m_Father; father != nullptr; father = father->m_Father)
        rotation = father->m_LocalRotation * rotation;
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
    for (const Transform* father = m_Father; father != nullptr; father = father->m_Father)
    {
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
    for (const Transform* transform = this; transform != nullptr; transform = transform->m_Father)
        result = RotateVectorByQuat(transform->m_LocalRotation, Scale(result, transform->m_LocalScale)) +
                 transform->m_LocalPosition;
    return result;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    const Transform* father = m_Father;
    Vector3f local = father != nullptr ? father->InverseTransformPoint(point) : point;
    local = RotateVectorByQuat(Conjugate(m_LocalRotation), local - m_LocalPosition);
    if (m_ScaleType != NoScale)
        local = Scale(local, InverseScaleSafe(m_LocalScale));
    return local;
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(GetRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(Conjugate(GetRotation()), direction);
}

Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    Matrix3x3f rotationAndScale;
    QuaternionToMatrix(m_LocalRotation, rotationAndScale);
    Matrix3x3f scale;
    scale.SetScale(m_LocalScale);
    rotationAndScale *= scale;

    const Transform* father = m_Father;
    if (father == nullptr)
        return rotationAndScale;
    Matrix3x3f world = father->GetWorldRotationAndScale();
    world *= rotationAndScale;
    return world;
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
    const Transform* father = m_Father;
    SetLocalPosition(father != nullptr ? father->InverseTransformPoint(position) : position);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    const Transform* father = m_Father;
    Quaternionf local = father != nullptr ? Conjugate(father->GetRotation()) * rotation : rotation;
    m_LocalRotation = NormalizeSafe(local);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetWorldRotationAndScale(const Matrix3x3f& target)
{
    m_LocalScale = Vector3f::one;
    Matrix3x3f localScale = GetWorldRotationAndScale();
    localScale.Invert();
    localScale *= target;
    m_LocalScale = Vector3f(localScale[0], localScale[4], localScale[8]);
    m_ScaleType = ComputeScaleType(m_LocalScale);
    SendTransformChanged(kPositionRotationScaleChanged);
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

void Transform::CalculateDeepAncestorMatrix() const
{
    Matrix4x4f world;
    int bits = CalculateLocalMatrix(world);
    Matrix4x4f local;
    for (const Transform* ancestor = m_Father; ancestor != nullptr; ancestor = ancestor->m_Father)
    {
        if (ancestor->m_HasCachedMatrix)
        {
            MultiplyInto(ancestor->m_CachedWorldMatrix, world);
            bits |= ancestor->m_CachedTransformType;
            break;
        }
        bits |= ancestor->CalculateLocalMatrix(local);
        MultiplyInto(local, world);
    }
    m_CachedWorldMatrix = world;
    m_CachedTransformType = FinishTransformType(bits);
    m_HasCachedMatrix = true;
}

int Transform::CalculateTransformMatrix(Matrix4x4f& outMatrix) const
{
    if (m_HasCachedMatrix)
    {
        outMatrix = m_CachedWorldMatrix;
        return m_CachedTransformType;
    }

    // Entry 0 is this transform, then each father whose cache is invalid.
    const Transform* chain[kCacheChainCapacity];
    int count = 0;
    chain[count++] = this;
    const Transform* above = m_Father;
    while (above != nullptr && !above->m_HasCachedMatrix && count < kCacheChainCollectLimit)
    {
        chain[count++] = above;
        above = above->m_Father;
    }
    // A chain deeper than the array: the transform above it gets its cache first.
    if (above != nullptr && !above->m_HasCachedMatrix)
        above->CalculateDeepAncestorMatrix();

    Matrix4x4f local;
    int gatheredBits = 0;
    for (int index = count - 1; index >= 0; --index)
    {
        const Transform& transform = *chain[index];
        const Transform* cachedFather = index == count - 1 ? above : chain[index + 1];
        int localBits = transform.CalculateLocalMatrix(local);
        int bits = localBits;
        if (cachedFather != nullptr)
        {
            MultiplyMatrices4x4(&cachedFather->m_CachedWorldMatrix, &local, &transform.m_CachedWorldMatrix);
            bits |= cachedFather->m_CachedTransformType | gatheredBits;
        }
        else
        {
            transform.m_CachedWorldMatrix = local;
        }
        gatheredBits |= localBits;
        transform.m_CachedTransformType = transform.FinishTransformType(bits);
        transform.m_HasCachedMatrix = true;
    }
    outMatrix = m_CachedWorldMatrix;
    return m_CachedTransformType;
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f matrix;
    CalculateTransformMatrix(matrix);
    return matrix;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f matrix;
    matrix.SetTRInverse(m_LocalPosition, m_LocalRotation);
    if (m_ScaleType != NoScale)
    {
        Matrix4x4f inverseScale;
        inverseScale.SetScale(InverseScaleSafe(m_LocalScale));
        MultiplyInto(inverseScale, matrix);
    }
    const Transform* father = m_Father;
    if (father != nullptr)
    {
        Matrix4x4f fatherMatrix = father->GetWorldToLocalMatrix();
        Matrix4x4f product;
        MultiplyMatrices4x4(&matrix, &fatherMatrix, &product);
        matrix = product;
    }
    return matrix;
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
    for (const Transform* father = m_Father; father != nullptr; father = father->m_Father)
    {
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

bool Transform::SetParent(Transform* newFather, int options)
{
    if (newFather != nullptr && newFather->IsChildOf(this))
        return false;

    bool keepWorldPose = (options & kWorldPositionStays) != 0;
    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldRotationAndScale;
    if (keepWorldPose)
    {
        GetPositionAndRotation(worldPosition, worldRotation);
        worldRotationAndScale = GetWorldRotationAndScale();
    }

    Transform* oldFather = m_Father;
    if (oldFather != nullptr)
        oldFather->EraseChild(this);
    if (newFather != nullptr)
        newFather->m_Children.push_back(this);
    m_Father = newFather;

    if (keepWorldPose)
    {
        SetRotation(worldRotation);
        SetPosition(worldPosition);
        SetWorldRotationAndScale(worldRotationAndScale);
        SendTransformChanged(kParentChanged);
    }
    else
    {
        SendTransformChanged(kPositionRotationScaleChanged | kParentChanged);
    }
    InvalidateTransformCache();
    return true;
}

void Transform::DetachChildren()
{
    while (!m_Children.empty())
    {
        Transform* child = m_Children.front();
        // An entry that does not point back here would never leave the list through SetParent.
        if (child == nullptr || child->m_Father.Resolve() != this)
        {
            m_Children.erase(m_Children.begin());
            continue;
        }
        child->SetParent(nullptr, kWorldPositionStays);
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
    // Compared by instance ID, never by resolving: resolving an entry may load
    // that child, whose repair may add to this very list while it is searched.
    const int childID = child->GetInstanceID();
    return std::find_if(m_Children.begin(), m_Children.end(),
                        [childID](const ImmediatePtr<Transform>& entry) { return entry.GetInstanceID() == childID; });
}

void Transform::EraseChild(const Transform* child)
{
    ChildVector::iterator found = FindChildEntry(child);
    if (found != m_Children.end())
        m_Children.erase(found);
}

void Transform::RemoveFromParent()
{
    Transform* father = m_Father;
    if (father == nullptr)
        return;
    ChildVector& siblings = father->m_Children;
    if (!siblings.empty() && siblings.back().Resolve() == this)
        siblings.pop_back();
    else
        father->EraseChild(this);
}

Transform* Transform::FindRelativeTransformWithPath(const char* path) const
{
    PathSearchNesting nesting;
    if (nesting.TooDeep() || path == nullptr)
        return nullptr;
    if (path[0] == '/')
        return FindActiveTransformWithPath(path);

    if (path[0] == '.' && path[1] == '.')
    {
        Transform* father = m_Father;
        if (path[2] == '/')
            return father != nullptr ? father->FindRelativeTransformWithPath(path + 3) : nullptr;
        if (path[2] == '\0')
            return father;
        // Any other segment beginning with ".." is a child's name.
    }

    const char* separator = std::strchr(path, '/');
    size_t segmentLength = separator != nullptr ? static_cast<size_t>(separator - path) : std::strlen(path);
    for (size_t index = 0; index < m_Children.size(); ++index)
    {
        Transform* child = m_Children[index];
        if (child == nullptr)
            continue;
        const char* name = child->GetName();
        if (std::strlen(name) != segmentLength || std::memcmp(name, path, segmentLength) != 0)
            continue;
        // The first child of the name decides: no other child of the same name is tried.
        return separator != nullptr ? child->FindRelativeTransformWithPath(separator + 1) : child;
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
    SendMessageAny(message, data);
    // Index and count are read every step: a handler may change the hierarchy.
    for (size_t index = 0; index < m_Children.size(); ++index)
    {
        Transform* child = m_Children[index];
        if (child != nullptr)
            child->BroadcastMessageAny(message, data);
    }
}

// ---- Notification
// ---------------------------------------------------------------------------------------------

void Transform::SendTransformChanged(int mask)
{
    m_HasCachedMatrix = false;
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && (gameObject->GetSupportedMessages() & kTransformChangedNotification))
    {
        MessageData data(mask, kMessageDataInt);
        gameObject->SendMessageAny(kOnTransformChanged, data);
    }
    for (size_t index = 0; index < m_Children.size(); ++index)
    {
        Transform* child = m_Children[index];
        if (child != nullptr)
            child->SendTransformChanged(mask | kPositionChanged);
    }
}

void Transform::InvalidateTransformCache()
{
    m_HasCachedMatrix = false;
    for (size_t index = 0; index < m_Children.size(); ++index)
    {
        Transform* child = m_Children[index];
        if (child != nullptr)
            child->InvalidateTransformCache();
    }
}
