#pragma once
// Transform: the component that places its game object in space and links
// game objects into a hierarchy. It holds the local pose (rotation, position
// and scale relative to its father), the ordered child list and the father.
// World queries walk the father chain (at most kExactWalkFathers fathers;
// above those they go on from the ancestor's cached world state, so a query
// costs the same at any depth); the world matrix is cached per transform for
// the renderers. Every change is told to the components of the
// game object and of all its descendants through "OnTransformChanged" with a
// change mask (TransformChangeMask).
//
// Main thread only. Read transfers may run on the loading thread before the
// object is integrated; they touch only the object being read.
//
// Sections: type bits and masks - class - local state - world queries -
// world setters - matrices - hierarchy - notification.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/InlineStack.h"

#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

// Bits of a local scale (m_ScaleType) or of a whole world transform.
enum TransformType
{
    NoScale = 1,          // scale is (1,1,1)
    UniformScale = 2,     // all components equal and positive, not 1
    NonUniformScale = 4,  // components differ, or uniform and not positive
    OddNegativeScale = 8, // local: a component is 0 or negative; world: an odd number of axes flipped
};

// The mask "OnTransformChanged" carries. Descendants always get kPositionChanged added.
enum TransformChangeMask
{
    kPositionChanged = 1,
    kRotationChanged = 2,
    kScaleChanged = 8, // always sent together with position and rotation
    kParentChanged = 32,
    kPositionRotationChanged = kPositionChanged | kRotationChanged,
    kPositionRotationScaleChanged = kPositionChanged | kRotationChanged | kScaleChanged,
};

// Options of Transform::SetParent.
enum SetParentOption
{
    kLocalPoseStays = 0,     // the local values stay, the world pose follows the new father
    kWorldPositionStays = 1, // the world pose stays (the script entry points pass this)
};

// The TransformType bits of a local scale: uniform within 1e-4, NaN counts as not positive.
int ComputeScaleType(const Vector3f& scale);

class Transform : public Component
{
    DECLARE_OBJECT_CLASS(Transform, Component)
    DECLARE_OBJECT_SERIALIZE()

public:
    // The ordered child list. Each entry is one word: an object pointer, or
    // an instance ID with bit 0 set until first followed. Every listed child
    // knows its slot, so that a child leaves without a search of its
    // siblings; a child leaves a repaired list by leaving a hole (a null
    // entry) in its slot, so that a removal from an end, the middle or
    // anywhere costs the same. Holes are closed when they outnumber the
    // children, paid for by the removals that opened them. While holes
    // stand, the child at an index is found through counts of children per
    // range of slots (a Fenwick tree, made when an index is first asked for).
    class ChildVector
    {
    public:
        typedef std::vector<ImmediatePtr<Transform>> Entries;
        // Iteration passes every slot, holes (null entries) included.
        typedef Entries::iterator iterator;
        typedef Entries::const_iterator const_iterator;

        size_t size() const { return m_Entries.size() - m_Holes; }
        bool empty() const { return size() == 0; }
        // The child at index in list order.
        const ImmediatePtr<Transform>& operator[](size_t index) const { return m_Entries[SlotOfIndex(index)]; }
        // Walks go slot by slot; a hole reads as null.
        size_t SlotCount() const { return m_Entries.size(); }
        const ImmediatePtr<Transform>& AtSlot(size_t slot) const { return m_Entries[slot]; }
        iterator begin() { return m_Entries.begin(); }
        iterator end() { return m_Entries.end(); }
        const_iterator begin() const { return m_Entries.begin(); }
        const_iterator end() const { return m_Entries.end(); }

        // Appends child, giving it its slot.
        void PushBack(Transform* child);
        // The entry of child found through its slot, or end(): only a list
        // whose slots are set (SetSlots) answers for every child.
        iterator FindBySlot(const Transform* child);
        // Takes out the entry at it; every listed child keeps a right slot.
        void Erase(iterator it);
        // The same in a list whose slots are not set.
        void EraseUnslotted(iterator it);
        // Keeps the entries keep(entry, index within the kept) names, in
        // order, and gives each its slot. keep may read the kept ones so far.
        template <class Keep> void Filter(Keep keep);
        // The entries as stored: holes are closed first.
        Entries& Stored();
        void Swap(ChildVector& other);
        // Whether every entry is a followed reference to a child that knows its slot.
        bool SlotsHold() const;

    private:
        static bool IsHole(const ImmediatePtr<Transform>& entry) { return !entry.IsTagged() && entry.Resolve() == nullptr; }
        size_t SlotOfIndex(size_t index) const;
        // The children in the first count slots, from the counts.
        size_t ChildrenInFirst(size_t count) const;
        void CountChildAt(size_t slot, UInt32 change);
        void MakeCounts() const;
        // Gives the entries from first on the slots where they stand.
        void SetSlotsFrom(size_t first);
        void CloseHoles();

        Entries m_Entries;
        size_t m_Holes = 0;
        // Fenwick tree: entry i - 1 counts the children in slots
        // (i - lowest bit of i, i]. Empty until wanted, dropped by any change
        // other than a removal or an append.
        mutable std::vector<UInt32> m_ChildCounts;
    };

    Transform(BaseAllocator* allocator, ObjectCreationMode mode);

    // ---- Object and component slots --------------------------------------------------------

    // Clears the caches of the hierarchy below; unless loaded from a file
    // (bit 0 of mode) it also tells the listeners (mask 11). Loaded links are
    // repaired first, so that damaged data cannot make the walks loop.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Repairs a freshly loaded transform: finite pose, unit rotation, a
    // consistent father and child list (bad children are logged and dropped).
    void CheckConsistency() override;
    // Identity pose; sends nothing.
    void Reset() override;
    // kTransformChangedNotification when some component of the game object handles "OnTransformChanged".
    int GetSupportedMessages() override;

    // ---- Local state ---------------------------------------------------------------------------

    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    int GetScaleType() const { return m_ScaleType; }

    void SetLocalPosition(const Vector3f& position);
    // Stored safely normalised (identity when shorter than 1e-5).
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    // Degrees, rotation order Y * X * Z.
    void SetLocalEulerAngles(const Vector3f& degrees);
    // Degrees, each in [0, 360) up to the wrap tolerance.
    Vector3f GetLocalEulerAngles() const;
    // All three at once with one notification (network state synchronisation).
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);

    // ---- World queries (walk the father chain) ------------------------------------------------

    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& outPosition, Quaternionf& outRotation) const;
    Vector3f TransformPoint(const Vector3f& point) const;
    // A scale component of about 0 inverts to 0 instead of dividing by zero.
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    // matrix(rotation) * diag(scale), times the father's, up the chain.
    Matrix3x3f GetWorldRotationAndScale() const;
    // The world rotation-and-scale with the world rotation taken out.
    Matrix3x3f GetWorldScale() const;
    // The diagonal of GetWorldScale.
    Vector3f GetWorldScaleLossy() const;

    // ---- World setters ----------------------------------------------------------------------------

    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    // The local scale that matches target as far as a diagonal scale allows.
    void SetWorldRotationAndScale(const Matrix3x3f& target);
    // Both with one notification (mask 3; the physics integration).
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    // No notification and the cache flag is left alone (the physics manager
    // writes poses back this way and sends its own masks).
    void SetPositionAndRotationSilently(const Vector3f& position, const Quaternionf& rotation);
    // Axis in world space, angle in radians; a too short axis does nothing.
    void RotateAround(const Vector3f& worldAxis, float angle);
    // Axis in local space, angle in radians; a too short axis does nothing.
    void RotateAroundLocal(const Vector3f& localAxis, float angle);

    // ---- Matrices ------------------------------------------------------------------------------------

    // Cached: the local-to-world matrix and its TransformType bits. Fills the
    // cache of every invalid transform on the way up, so sibling and ancestor
    // queries reuse it (an ordinary chain without allocation).
    int CalculateTransformMatrix(Matrix4x4f& outMatrix) const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    // The view matrix of cameras.
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    int CalculateTransformMatrixNoScale(Matrix4x4f& outMatrix) const;
    // Renderers separate non-uniform scale from the matrix with it: with bit
    // NonUniformScale set the matrix has no scale and the uniform scale is 1.
    int CalculateTransformMatrixUniformScale(Matrix4x4f& outMatrix, float& outUniformScale) const;
    // The pure scale part of the world matrix when it is non-uniform, else identity.
    int CalculateNonUniformScaleMatrix(Matrix4x4f& outMatrix) const;
    // The same whenever there is any scale.
    int CalculateScaleMatrix(Matrix4x4f& outMatrix) const;
    // Whether the world matrix cache is valid (for tests and statistics).
    bool HasCachedMatrix() const { return m_HasCachedMatrix; }

    // ---- Hierarchy ------------------------------------------------------------------------------------

    Transform* GetParent() const { return m_Father; }
    // False, changing nothing, when newFather is this transform or one of its
    // descendants, or (with an error) when this game object or newFather's is
    // being destroyed. The same father again moves this to the end of its children.
    // Costs in proportion to this subtree, whatever the depth of either father.
    bool SetParent(Transform* newFather, int options = kWorldPositionStays);
    // Grows at every father change anywhere, before anyone hears of it: what
    // was found by walking up the hierarchy holds while the count stays.
    // Main thread.
    static uint64_t GetFatherChangeCount();
    // Detaches every child with its world pose kept, in list order, but for
    // those being destroyed; costs in proportion to the children, however many.
    void DetachChildren();
    // The same for the children leaves(child) names; the others keep their order.
    void DetachChildrenWhere(const std::function<bool(Transform&)>& leaves);
    Transform* GetRoot();
    int GetHierarchyDepth() const;
    // True when other is this transform or one of its ancestors.
    bool IsChildOf(const Transform* other) const;

    int GetChildrenCount() const { return static_cast<int>(m_Children.size()); }
    // Null for an index outside 0 to count - 1 (the script binding raises its exception then).
    Transform* GetChild(int index) const
    {
        return static_cast<size_t>(index) < m_Children.size() ? m_Children[index].Resolve() : nullptr;
    }
    const ChildVector& GetChildren() const { return m_Children; }
    // Position of child in the child list, or the end.
    ChildVector::iterator FindChildEntry(const Transform* child);

    // Drops, silently, the child entries whose father is another transform:
    // a copy keeps only the children copied with it (cloning).
    void DropChildrenOfOtherFathers();

    // Takes this transform out of its father's child list without a message;
    // m_Father stays. Destroying a whole hierarchy uses it on the root.
    void RemoveFromParent();

    // Finds children by name for many paths in a row (a clip's curves): a
    // father of many children has the first child of each name indexed when
    // first passed, instead of a walk of its children for every path, so
    // that binding N curves to N children costs N. Valid while the
    // hierarchy and its names do not change.
    class NameLookup
    {
    public:
        Transform* FindChildNamed(const Transform& father, const char* name, size_t length);

    private:
        typedef std::unordered_map<std::string_view, Transform*> ChildrenByName;
        std::unordered_map<const Transform*, ChildrenByName> m_Fathers;
    };

    // "a/b" (children by exact name), "../c", "..", and "/Root/x" (from the
    // active roots). Null when nothing matches; a path of any length is
    // followed, one name at a time, through lookup when given.
    Transform* FindRelativeTransformWithPath(const char* path, NameLookup* lookup = nullptr) const;

    // To this game object's components, then depth first to every descendant's.
    void BroadcastMessageAny(const MessageIdentifier& message, MessageData& data);

    // Calls visit(transform) for this transform, then for every descendant,
    // depth first in child order, as a recursion would, but with one entry
    // per level on an explicit stack. visit returns whether to go below the
    // transform it was given. A child list is read when the walk reaches it.
    // The stack holds pointers: a visit must not run script code (a walk
    // that does holds instance IDs instead, GameObjectUtility).
    template <class Visit> void VisitSubtreeDepthFirst(Visit visit);

    // ---- Notification -------------------------------------------------------------------------------

    // Clears this cache, tells this game object's listeners (only when its
    // supported-message mask has kTransformChangedNotification) and the
    // descendants with kPositionChanged added. Writers of the pose fields
    // (animation) call it after writing.
    void SendTransformChanged(int mask);

    // ---- Animation ----------------------------------------------------------------------------------

    // The pose fields themselves: the animation binding writes them directly,
    // then calls RecalculateScaleType (after a scale) and SendTransformChanged.
    Quaternionf* GetLocalRotationAddress() { return &m_LocalRotation; }
    Vector3f* GetLocalPositionAddress() { return &m_LocalPosition; }
    Vector3f* GetLocalScaleAddress() { return &m_LocalScale; }
    void RecalculateScaleType() { m_ScaleType = ComputeScaleType(m_LocalScale); }
    // Clears the caches of this transform and all descendants, sending
    // nothing. Caches fill from the root down, so a transform with a valid
    // cache has a father with one: the walk stops below a transform whose
    // caches are already clear, and waking a hierarchy level by level stays
    // linear.
    void InvalidateTransformCache();

protected:
    // Frees only the child vector: destroying a hierarchy detaches and orders
    // the destruction before this runs (game-object utilities).
    ~Transform() override;

private:
    // The local matrix (TR when the scale type is NoScale, else TRS); returns the scale type.
    int CalculateLocalMatrix(Matrix4x4f& outMatrix) const;
    // Clears UniformScale under NonUniformScale; keeps OddNegativeScale only
    // when an odd number of the lossy world scale's components are negative.
    int FinishTransformType(int bits) const;
    // World position and rotation in one walk up the chain; returns the OR of the local scale types.
    int WalkWorldPose(Vector3f& outPosition, Quaternionf& outRotation) const;
    // matrix(local rotation) * diag(local scale).
    Matrix3x3f LocalRotationAndScale() const;
    // The inverse of the local matrix, a scale component of about 0 inverting to 0.
    Matrix4x4f LocalWorldToLocalMatrix() const;
    // One level of InverseTransformPoint: a point in the father's space into this one's.
    Vector3f InverseTransformPointOneLevel(const Vector3f& point) const;
    // A world query that goes from the root down: this transform and up to
    // kExactWalkFathers fathers are folded in with step(value, transform),
    // top first, starting from rootValue at a root or from fromCache(the
    // ancestor above them) when the chain goes on.
    template <class Value, class FromCache, class Step>
    Value FoldExactWalkDown(const Value& rootValue, FromCache fromCache, Step step) const;
    // Fills a cache of this transform and of every father whose cache is
    // invalid, from the first valid one (or a root) down: fill(transform,
    // the father with a valid cache, or null).
    template <class IsCached, class Fill> void FillCachesDown(IsCached isCached, Fill fill) const;
    // The world caches, filled first when invalid.
    const Transform& WithWorldCache() const;
    const Transform& WithWorldToLocalCache() const;
    // Fill every invalid cache from the first valid one (or a root) down to this transform.
    void FillWorldCaches() const;
    void FillWorldToLocalCaches() const;
    void ClearWorldCaches() const
    {
        m_HasCachedMatrix = false;
        m_HasCachedWorldToLocal = false;
    }
    // "OnTransformChanged" to this game object's listeners only.
    void NotifyOwnListeners(int mask);
    // SendTransformChanged with several masks in one walk: each listener gets them in order.
    void SendTransformChangedMasks(const int* masks, int count);
    // The world setters' new local values, stored without a message.
    void StoreWorldPosition(const Vector3f& position);
    void StoreWorldRotation(const Quaternionf& rotation);
    void StoreWorldRotationAndScale(const Matrix3x3f& target);
    // Whether candidate is this transform or lies below it.
    bool IsSelfOrDescendant(const Transform& candidate) const;
    // A world pose in this transform's father space.
    void WorldPoseToLocal(Vector3f& inOutPosition, Quaternionf& inOutRotation) const;
    void EraseChild(const Transform* child);
    // The first child named by the length bytes at name, or null.
    Transform* FindChildNamed(const char* name, size_t length) const;
    // SetParent's work once this transform has left its old father's list.
    void LinkUnder(Transform* newFather, int options);
    // Every change of m_Father goes through here, for the father-change count.
    void SetFather(Transform* father);
    // Repairs of loaded links, each reported as an error (a list's repeated
    // faults counted after the first few). Each costs in proportion to what
    // it repairs once per load, and nothing when called again: the father
    // chain is checked for a loop, the own child list repaired, and the
    // father made to list this transform.
    void RepairLoadedLinks();
    // A father chain that never reaches a root loses the link where the loop closes.
    void BreakFatherLoop();
    // Once per list read from a file: drops child entries that cannot be
    // loaded, do not point back here or repeat an earlier entry, and sets the
    // slots of the children kept.
    void RepairChildListOnce();
    // After a read: the child list and the father chain are checked again.
    void ForgetCheckedLinks();

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    int m_ScaleType;
    ChildVector m_Children;
    ImmediatePtr<Transform> m_Father;
    // Where this transform stands in its father's list (an index into the
    // vector under it); right whenever the father's slots are set.
    size_t m_SlotInFather = 0;
    // The child list as read from a file is repaired once, before anything
    // relies on the slots (kChildListRepaired for every list made here).
    enum ChildListState : UInt8
    {
        kChildListRepaired,
        kChildListAsRead,
        kChildListBeingRepaired,
    };
    ChildListState m_ChildListState = kChildListRepaired;
    // The walk that last checked this transform's father chain for a loop
    // (BreakFatherLoop); one counter for all transforms.
    UInt64 m_FatherChainMark = 0;
    // The caches are filled from const queries: they are not part of the
    // observable state. The world rotation and the product of the x scales
    // are filled with the matrix; the world-to-local matrix only when a deep
    // query asks for it.
    mutable Matrix4x4f m_CachedWorldMatrix;
    mutable Matrix4x4f m_CachedWorldToLocal;
    mutable Quaternionf m_CachedWorldRotation;
    mutable float m_CachedUniformScale;
    mutable int m_CachedTransformType;
    mutable bool m_HasCachedMatrix;
    mutable bool m_HasCachedWorldToLocal;
};

template <class Visit> void Transform::VisitSubtreeDepthFirst(Visit visit)
{
    if (!visit(*this))
        return;
    struct Level
    {
        Transform* transform;
        size_t nextChild;
    };
    InlineStack<Level, 16> levels;
    levels.Push(Level{this, 0});
    while (!levels.Empty())
    {
        Level& level = levels.Top();
        ChildVector& children = level.transform->m_Children;
        if (level.nextChild >= children.SlotCount())
        {
            levels.Pop();
            continue;
        }
        Transform* child = children.AtSlot(level.nextChild++);
        if (child != nullptr && visit(*child))
            levels.Push(Level{child, 0});
    }
}

// From the active game objects (tagged list first, then the others): a
// leading "/" limits the search to roots. The first path segment must be a
// game object's whole name.
Transform* FindActiveTransformWithPath(const char* path);
