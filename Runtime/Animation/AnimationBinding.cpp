/*
 * Connects the curves of animation clips to the fields and material properties they drive, then
 * blends and writes their values. RebuildBindings gives each distinct curve that finds a target a
 * slot, and the states keep their own curves by slot number. SampleAndApply rebuilds or re-sorts
 * when the dirty flags ask for it, blends the ordinary states, adds the additive ones, then
 * reports transform changes and wakes the written fields' owners. ReleaseBindings drops the slots
 * when a bound object is destroyed and asks for a rebuild. SampleAnimation binds and writes one
 * clip directly, without slots or blending.
 */
#include "Runtime/Animation/AnimationBinding.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/NotificationManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

#include <sparsehash/dense_hash_map>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_set>

namespace
{

const int kTransformClassID = 4;
const int kMaterialClassID = 21;
const int kScriptClassID = 114;
// States at or below this weight take no part in a blend, and a weight total at or below it is not
// used as a divisor.
const float kWeightEpsilon = 0.0001f;

// Identifies what a curve drives; equal identities from different clips share one slot. The
// strings are borrowed from the clip's curves, so an identity is valid while those stay in place
// and unchanged.
struct CurveID
{
    const char* path;
    int classID;
    const char* attribute;
    const Object* script;
    int hash;
};

struct CurveIDHash
{
    // The hash covers path, attribute and class but not the script, so curves that differ in
    // script alone collide here and are told apart by CurveIDEqual.
    size_t operator()(const CurveID& id) const { return size_t(unsigned(id.hash)); }
};

struct CurveIDEqual
{
    bool operator()(const CurveID& a, const CurveID& b) const
    {
        return a.hash == b.hash && a.classID == b.classID && a.script == b.script &&
               std::strcmp(a.path, b.path) == 0 && std::strcmp(a.attribute, b.attribute) == 0;
    }
};

typedef google::dense_hash_map<CurveID, int, CurveIDHash, CurveIDEqual> CurveIDMap;

const char* const kRotationAttribute = "m_LocalRotation";
const char* const kPositionAttribute = "m_LocalPosition";
const char* const kScaleAttribute = "m_LocalScale";

int CachedHash(int& cache, const std::string& path, const char* attribute, int classID)
{
    // Zero marks a hash not yet computed. The cached value is returned without looking at the
    // strings, so changing a curve's path or attribute requires setting its hash back to 0.
    if (cache == 0)
        cache = ElfHash(path.c_str()) ^ ElfHash(attribute) ^ classID;
    return cache;
}

CurveID MakeID(AnimationClip::QuaternionCurve& curve)
{
    return {curve.path.c_str(), kTransformClassID, kRotationAttribute, nullptr,
            CachedHash(curve.hash, curve.path, kRotationAttribute, kTransformClassID)};
}

CurveID MakeID(AnimationClip::Vector3Curve& curve, const char* attribute)
{
    return {curve.path.c_str(), kTransformClassID, attribute, nullptr,
            CachedHash(curve.hash, curve.path, attribute, kTransformClassID)};
}

CurveID MakeID(AnimationClip::FloatCurve& curve)
{
    return {curve.path.c_str(), curve.classID, curve.attribute.c_str(), curve.script.operator->(),
            CachedHash(curve.hash, curve.path, curve.attribute.c_str(), curve.classID)};
}

// Calls visit(id, curve, kind of curve) for every curve of the clip.
template <class Visit>
void ForEachCurve(AnimationClip& clip, Visit visit)
{
    // The order here decides how RebuildBindings numbers its slots. The curve addresses point into
    // the clip and the states keep them after the visit, so the clip's curve arrays must not be
    // reallocated while bindings exist.
    for (AnimationClip::QuaternionCurve& curve : clip.GetRotationCurves())
        visit(MakeID(curve), &curve.curve, curve.curve.GetKeyCount());
    for (AnimationClip::Vector3Curve& curve : clip.GetPositionCurves())
        visit(MakeID(curve, kPositionAttribute), &curve.curve, curve.curve.GetKeyCount());
    for (AnimationClip::Vector3Curve& curve : clip.GetScaleCurves())
        visit(MakeID(curve, kScaleAttribute), &curve.curve, curve.curve.GetKeyCount());
    for (AnimationClip::FloatCurve& curve : clip.GetFloatCurves())
        visit(MakeID(curve), &curve.curve, curve.curve.GetKeyCount());
}

// ---- Binding ---------------------------------------------------------------------------------------

struct Binding
{
    // An address, where the Bind functions set one. RebuildBindings replaces it with an index for
    // materials and script fields.
    void* target = nullptr;
    // The low 4 bits hold the kind proper; material kinds carry the property and component above
    // them, so mask with 0xF before comparing.
    int kind = kBindNone;
    Object* targetObject = nullptr;
    // Material kinds: the material slot of the renderer.
    int materialIndex = 0;
    // A script's field: the way to it, whose address above holds only until
    // script code runs.
    ScriptFieldTarget scriptField;
};

ScriptFieldAccess& ScriptFields()
{
    static ScriptFieldAccess s_Access;
    return s_Access;
}

// Type trees of the native classes, built on first use; never freed.
std::map<int, std::unique_ptr<TypeTree>>& TypeTreeCache()
{
    static std::map<int, std::unique_ptr<TypeTree>> s_Cache;
    return s_Cache;
}

int PackMaterialKind(int kind, int propertyID, int component)
{
    // Bits 0 to 3 hold the kind, bits 4 to 23 the property index and bits 28 up the component:
    // property 5 with component 2 adds 0x50 and 0x20000000. WriteMaterial takes the value apart
    // with the same shifts, so both must change together.
    return kind | ((propertyID & 0xFFFFF) << 4) | (component << 28);
}

// Parses an optional material slot in brackets, a property name and an optional suffix.
// "[2]._Color.g" gives slot 2, property "_Color" and colour component 1, while a bare "_Glow"
// gives a float in slot 0.
bool BindMaterialAttribute(const std::string& attribute, Binding& out)
{
    const char* name = attribute.c_str();
    int materialIndex = 0;
    if (name[0] == '[')
    {
        const char* close = std::strchr(name, '.');
        if (close == nullptr)
            return false;
        materialIndex = std::atoi(name + 1);
        name = close + 1;
    }
    std::string property(name);
    const size_t dot = property.find('.');
    int kind = kBindMaterialFloat;
    int component = 0;
    if (dot != std::string::npos)
    {
        const std::string suffix = property.substr(dot + 1);
        property.resize(dot);
        // The last character tells the two halves of a scale or offset apart: "_MainTex.offset.x"
        // gives component 2 and "_MainTex.offset.y" gives 3, after scale's 0 and 1.
        const bool endsInX = attribute.back() == 'x';
        // The first letter of the suffix decides; an empty suffix, as in "_Color.", reaches the
        // default and fails the binding.
        switch (suffix.empty() ? '\0' : suffix[0])
        {
        case 'a':
        case 'w': kind = kBindMaterialColor, component = 3; break;
        case 'b':
        case 'z': kind = kBindMaterialColor, component = 2; break;
        case 'g':
        case 'y': kind = kBindMaterialColor, component = 1; break;
        case 'x': kind = kBindMaterialColor, component = 0; break;
        case 'r':
            // A lone "r" is the red channel, while a longer suffix starting with r selects the
            // texture rotation.
            kind = suffix.size() > 1 ? kBindMaterialTextureRotation : kBindMaterialColor;
            component = 0;
            break;
        case 's': kind = kBindMaterialTextureScaleOffset, component = endsInX ? 0 : 1; break;
        case 'o': kind = kBindMaterialTextureScaleOffset, component = endsInX ? 2 : 3; break;
        default: return false;
        }
    }
    FastPropertyName id;
    id.Init(property.c_str());
    out.kind = PackMaterialKind(kind, id.index, component);
    out.materialIndex = materialIndex;
    return true;
}

// A script's array elements are described from a scratch value, not from
// the elements themselves (and a curve from an engine copy): their nodes'
// addresses are no place to write to.
bool IsInsideArray(const std::string& attribute)
{
    return attribute.find("Array.") != std::string::npos;
}

// Inside the script instance or an object it holds, which the script may
// replace and the collector then free: the binding keeps the way to the
// field, not only its address.
bool BindScriptField(Object& script, const std::string& attribute, void* address, Binding& out)
{
    const ScriptFieldAccess& access = ScriptFields();
    if (access.bind == nullptr)
        return false;
    // The caller must have set the kind already, since the size handed to the script side follows
    // from it.
    const size_t size = out.kind == kBindFloat ? sizeof(float) : sizeof(UInt8);
    out.scriptField = ScriptFieldTarget(access.bind(script, attribute.c_str(), address, size));
    out.target = address;
    return out.scriptField.IsBound();
}

// A float or bool field found through the object's type tree.
bool BindFieldAttribute(int classID, Object& object, const std::string& attribute, Binding& out)
{
    std::unique_ptr<TypeTree> scriptTree;
    const TypeTree* tree;
    if (classID == kScriptClassID)
    {
        // A script's fields depend on its script: a fresh tree each time.
        scriptTree = std::make_unique<TypeTree>();
        GenerateTypeTree(object, *scriptTree);
        tree = scriptTree.get();
    }
    else
    {
        // Keyed by the class the object reports, not by the curve's classID, because the field
        // offsets belong to the concrete type.
        std::unique_ptr<TypeTree>& cached = TypeTreeCache()[object.GetClassIDVirtual()];
        if (!cached)
        {
            cached = std::make_unique<TypeTree>();
            GenerateTypeTree(object, *cached);
        }
        tree = cached.get();
    }
    // The node belongs to the tree, and a script's tree dies with this function, so nothing may
    // keep a pointer to the node.
    const TypeTree* field = FindTypeTreeNodeByPath(*tree, attribute.c_str());
    if (field == nullptr)
        return false;
    // The kind decides how many bytes WriteFloatOrBool later writes, a whole float or a single
    // byte, so a field of another type is refused.
    if (field->typeName == "float")
        out.kind = kBindFloat;
    else if (field->typeName == "bool" || (field->typeName == "UInt8" && (field->metaFlags & 0x100) != 0))
        out.kind = kBindBool;
    else
        return false;
    // A nonnegative offset counts from the start of the native object, so the address is good for
    // as long as the object lives. A script field without one has a data pointer instead and goes
    // through BindScriptField.
    if (field->byteOffset >= 0)
        out.target = reinterpret_cast<char*>(&object) + field->byteOffset;
    else if (classID == kScriptClassID && field->dataPointer != nullptr && !IsInsideArray(attribute))
        return BindScriptField(object, attribute, field->dataPointer, out);
    else
        return false;
    return true;
}

bool BindAttribute(int classID, Object& object, const std::string& attribute, Binding& out)
{
    out.targetObject = &object;
    if (classID == kTransformClassID)
    {
        Transform& transform = static_cast<Transform&>(object);
        // Each match uses the comma operator: it stores the kind and the address, and the last
        // operand, true, is what gets returned.
        if (attribute == kPositionAttribute)
            return out.kind = kBindPosition, out.target = transform.GetLocalPositionAddress(), true;
        if (attribute == kScaleAttribute)
            return out.kind = kBindScale, out.target = transform.GetLocalScaleAddress(), true;
        if (attribute == kRotationAttribute)
            return out.kind = kBindRotation, out.target = transform.GetLocalRotationAddress(), true;
    }
    if (classID == kMaterialClassID)
        return BindMaterialAttribute(attribute, out);
    return BindFieldAttribute(classID, object, attribute, out);
}

// Goes from path to transform, from class to component, and from attribute to address or packed
// kind. An empty path means the root itself. False at any step, as when the hierarchy lacks the
// named child, leaves the curve unbound.
bool BindCurve(const CurveID& id, Transform& root, Transform::NameLookup& names, Binding& out)
{
    Transform* target = id.path[0] == '\0' ? &root : root.FindRelativeTransformWithPath(id.path, &names);
    if (target == nullptr)
        return false;
    Component* component;
    // A material is not a component, so its curves bind to the object's Renderer; the slot within
    // it comes from the attribute.
    if (id.classID == kTransformClassID)
        component = target;
    else if (id.classID == kMaterialClassID)
        component = target->GetGameObject()->QueryComponent(ClassID(Renderer));
    else
        component = FindComponentByClassOrScript(*target->GetGameObject(), id.classID, const_cast<Object*>(id.script));
    if (component == nullptr)
        return false;
    return BindAttribute(id.classID, *component, id.attribute, out);
}

void WriteMaterial(Renderer& renderer, int materialIndex, int packedKind, float value)
{
    Material* material = renderer.GetAndAssignInstantiatedMaterial(materialIndex);
    if (material == nullptr)
        return;
    const FastPropertyName id((packedKind >> 4) & 0xFFFFF);
    const int component = (packedKind >> 28) & 0xF;
    switch (packedKind & 0xF)
    {
    case kBindMaterialFloat: material->SetFloat(id, value); break;
    case kBindMaterialColor: material->SetColorComponent(id, component, value); break;
    case kBindMaterialTextureRotation: material->SetTextureRotation(id, value); break;
    case kBindMaterialTextureScaleOffset: material->SetTextureScaleOffsetComponent(id, component, value); break;
    default: break;
    }
}

void WriteFloatOrBool(void* target, int kind, float value)
{
    // A blended bool counts as true once it leaves the band from -0.001 to 0.001: 0.5 writes 1 and
    // 0.0005 writes 0. During a cross-fade, one state with true is therefore enough unless its
    // share is tiny.
    if (kind == kBindFloat)
        *static_cast<float*>(target) = value;
    else
        *static_cast<UInt8*>(target) = (value > 0.001f || value < -0.001f) ? 1 : 0;
}

// ---- Destroy notifications ---------------------------------------------------------------------

void OnBoundTargetDestroyed(Object*, void* receiver, const NotificationEntry&)
{
    // One destroyed target drops all of the animation's bindings, because the slots hold raw
    // pointers and their numbers are shared by the states. The next SampleAndApply binds what is
    // left.
    ReleaseBindings(*static_cast<Animation*>(receiver));
}

void RemoveDestroyNotifications(Animation& animation)
{
    if (NotificationManager* notifications = GetNotificationManager())
        notifications->RemoveNotifications(kOnDestroyedComponent, &animation);
}

// ---- Blending ------------------------------------------------------------------------------------

template <class T>
struct StackOrHeap
{
    explicit StackOrHeap(int count)
    {
        // The inline buffer has 2000 bytes, so 500 floats stay on the stack and 501 go to the
        // heap. Neither is initialised for the element types used here; callers fill entries
        // before reading them.
        if (count * sizeof(T) > sizeof(local))
        {
            heap.reset(new T[count]);
            data = heap.get();
        }
    }
    T local[2000 / sizeof(T)];
    std::unique_ptr<T[]> heap;
    // May point into this very object, so an instance must not be moved.
    T* data = local;
};

Quaternionf Nlerp(const Quaternionf& p, const Quaternionf& q, float t)
{
    // q and -q are the same rotation; taking the one nearer p makes the blend go the shorter way
    // round.
    const Quaternionf towards = Dot(p, q) < 0.0f ? -q : q;
    return NormalizeSafe(p + (towards - p) * t);
}

// The blended value of one binding over states with normalized weights.
template <class Apply>
void BlendBinding(const BoundCurve& bound, int slot, AnimationState* const* states, const float* weights, int count,
                  Apply apply)
{
    // A positive weight promises a non-null curve in the slot, since both callers give weight just
    // to states that have one. The kind also fixes the type the untyped curve pointer is cast to.
    switch (bound.kind & 0xF)
    {
    case kBindRotation:
    {
        Quaternionf acc(0.0f, 0.0f, 0.0f, 0.0f);
        for (int i = 0; i < count; ++i)
        {
            if (weights[i] <= 0.0f)
                continue;
            const void* curve = states[i]->GetCurves()[slot];
            Quaternionf q = static_cast<const AnimationCurveQuat*>(curve)->EvaluateClamp(states[i]->GetWrappedTime());
            // Opposite signs of nearly the same rotation would cancel in the sum, so each term is
            // flipped to agree with it. The first term meets a zero sum, gives a dot product of 0
            // and is kept as it is.
            if (Dot(q, acc) < 0.0f)
                q = -q;
            acc = acc + q * weights[i];
        }
        *static_cast<Quaternionf*>(bound.target) = NormalizeSafe(acc);
        break;
    }
    case kBindPosition:
    case kBindScale:
    {
        Vector3f acc(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < count; ++i)
            if (weights[i] > 0.0f)
                acc += static_cast<const AnimationCurveVec3*>(states[i]->GetCurves()[slot])
                           ->EvaluateClamp(states[i]->GetWrappedTime()) *
                       weights[i];
        *static_cast<Vector3f*>(bound.target) = acc;
        // The value was written straight to the scale's memory, so the transform has to be told to
        // work out its scale type again.
        if ((bound.kind & 0xF) == kBindScale)
            static_cast<Transform*>(bound.targetObject)->RecalculateScaleType();
        break;
    }
    default:
    {
        float acc = 0.0f;
        for (int i = 0; i < count; ++i)
            if (weights[i] > 0.0f)
                acc += static_cast<const AnimationCurve*>(states[i]->GetCurves()[slot])
                           ->EvaluateClamp(states[i]->GetWrappedTime()) *
                       weights[i];
        // The scalar is handed on rather than written here, because the target may be a table
        // index that ScalarWriter has to look up.
        apply(bound, acc);
        break;
    }
    }
}

// The owners of the fields an apply wrote, told (AwakeFromLoad) once the
// apply is over: telling a script's component that its enabled flag changed
// runs its OnEnable or OnDisable, which may destroy the animation, its
// bindings or the targets, or change the hierarchy the apply is walking.
class OwnersToWake
{
public:
    void Add(const Object& owner)
    {
        // An ID can be looked up again after scripts have run, whereas a pointer to a destroyed
        // owner would dangle.
        const SInt32 instanceID = owner.GetInstanceID();
        if (m_Seen.insert(instanceID).second)
            m_Owners.push_back(instanceID);
    }

    // Each owner still alive, in the order first written; what an owner's
    // script destroys is not woken.
    void WakeAll()
    {
        for (SInt32 instanceID : m_Owners)
            if (Object* owner = Object::IDToPointer(instanceID))
                owner->AwakeFromLoad(kAwakeFromCreate);
        m_Owners.clear();
        m_Seen.clear();
    }

private:
    std::vector<SInt32> m_Owners;
    std::unordered_set<SInt32> m_Seen;
};

// Writes float, bool and material values; lists a field's owner to be told.
class ScalarWriter
{
public:
    ScalarWriter(AnimationBindingState& binding, OwnersToWake& owners) : m_Binding(binding), m_Owners(owners) {}
    // The last owner is still pending when the slots run out, so the destructor hands it over. The
    // writer must be gone before WakeAll runs, which holds because it is local to BlendActive or
    // BlendAll.
    ~ScalarWriter() { Flush(); }

    void operator()(const BoundCurve& bound, float value)
    {
        const int kind = bound.kind & 0xF;
        if (kind == kBindFloat || kind == kBindBool)
        {
            void* target = CurrentTarget(bound);
            // A script field that no longer resolves has its value dropped, and its owner is not
            // listed for this write.
            if (target == nullptr)
                return;
            // Consecutive writes to one owner cost a single Add: for owners A, A, B, A is handed
            // over when B arrives and B at the end.
            if (m_Pending != nullptr && m_Pending != bound.targetObject)
                Flush();
            WriteFloatOrBool(target, kind, value);
            m_Pending = bound.targetObject;
            return;
        }
        const AnimatedMaterial& entry = m_Binding.animatedMaterials[reinterpret_cast<size_t>(bound.target)];
        WriteMaterial(*entry.renderer, entry.materialIndex, bound.kind, value);
    }

    void* CurrentTarget(const BoundCurve& bound) const
    {
        if ((bound.kind & kBindScriptFieldFlag) == 0)
            return bound.target;
        // Here target is an index, and the address is fetched anew for each write because the
        // object holding the field may have been replaced since binding.
        return m_Binding.scriptFields[reinterpret_cast<size_t>(bound.target)].Resolve();
    }

    void Flush()
    {
        if (m_Pending != nullptr)
            m_Owners.Add(*m_Pending);
        m_Pending = nullptr;
    }

private:
    AnimationBindingState& m_Binding;
    OwnersToWake& m_Owners;
    Object* m_Pending = nullptr;
};

bool IsBlendCandidate(const AnimationState& state, int blendMode)
{
    // Callers pass 0 for the layered blend and 1 for the additive pass, so a state takes part in
    // at most one of them.
    return state.GetClip() != nullptr && state.GetEnabled() && state.GetWeight() > kWeightEpsilon &&
           state.GetBlendMode() == blendMode;
}

void SortStates(Animation::States& states)
{
    // Higher layers come first, because ComputeLayerWeights hands weight down from the front and
    // needs a layer's states side by side. Names break ties in descending order, and equal names
    // keep their order.
    std::stable_sort(states.begin(), states.end(), [](const AnimationState* a, const AnimationState* b) {
        if (a->GetLayer() != b->GetLayer())
            return a->GetLayer() > b->GetLayer();
        return a->GetName() > b->GetName();
    });
}

// The topmost marked transforms, depth first.
void CollectAffected(Transform& root, const std::unordered_set<Transform*>& marked,
                     std::vector<Transform*>& out)
{
    root.VisitSubtreeDepthFirst(
        [&](Transform& transform)
        {
            // Returning true goes on into the children, false skips them: with a parent and its
            // child both marked, the parent alone is listed.
            if (marked.count(&transform) == 0)
                return true;
            out.push_back(&transform);
            return false;
        });
}

// Fast path: every binding blends the active states its mask names.
void BlendActive(AnimationBindingState& binding, OwnersToWake& owners)
{
    float weights[kMaxActiveStates];
    bool contributing[kMaxActiveStates];
    // Slots with a zero mask are skipped, so 0 forces the weights to be computed for the first
    // slot that blends. Following slots with the same mask reuse them.
    UInt32 lastMask = 0;
    ScalarWriter writer(binding, owners);
    for (size_t slot = 0; slot < binding.boundCurves.size(); ++slot)
    {
        const BoundCurve& bound = binding.boundCurves[slot];
        if (bound.stateMask == 0)
            continue;
        if (bound.stateMask != lastMask)
        {
            for (int i = 0; i < binding.activeCount; ++i)
                contributing[i] = (bound.stateMask & (1u << i)) != 0;
            ComputeLayerWeights(binding.activeStates, binding.activeCount, contributing, weights);
            lastMask = bound.stateMask;
        }
        // Passed by reference so that one writer sees the whole run; a copy would keep its own
        // pending owner and flush it after each slot.
        BlendBinding(bound, int(slot), binding.activeStates, weights, binding.activeCount, std::ref(writer));
    }
}

// Slow path: more than 32 candidates; every binding looks at every state.
void BlendAll(AnimationBindingState& binding, Animation::States& states, OwnersToWake& owners)
{
    const int count = int(states.size());
    StackOrHeap<float> weights(count);
    StackOrHeap<bool> contributing(count);
    ScalarWriter writer(binding, owners);
    for (size_t slot = 0; slot < binding.boundCurves.size(); ++slot)
    {
        bool any = false;
        for (int i = 0; i < count; ++i)
        {
            // A 32-bit mask cannot cover this many states, so each slot tests each state directly.
            contributing.data[i] = IsBlendCandidate(*states[i], 0) && states[i]->GetCurves()[slot] != nullptr;
            any = any || contributing.data[i];
        }
        if (!any)
            continue;
        ComputeLayerWeights(states.data(), count, contributing.data, weights.data);
        for (int i = 0; i < count; ++i)
            if (weights.data[i] <= kWeightEpsilon)
                weights.data[i] = 0.0f;
        BlendBinding(binding.boundCurves[slot], int(slot), states.data(), weights.data, count, std::ref(writer));
    }
}

// Runs after the layered blend and starts from the value now in the target. Each state adds its
// curve's change since the first key, scaled by its weight clamped to 0..1: a position that began
// at 1 and is now 3 adds 1 at weight 0.5. Scalars and materials are left out.
void ApplyAdditive(AnimationBindingState& binding, Animation::States& states)
{
    std::vector<AnimationState*> additive;
    for (AnimationState* state : states)
        if (IsBlendCandidate(*state, 1))
            additive.push_back(state);
    if (additive.empty())
        return;
    for (size_t slot = 0; slot < binding.boundCurves.size(); ++slot)
    {
        const BoundCurve& bound = binding.boundCurves[slot];
        const int kind = bound.kind & 0xF;
        if (kind < kBindRotation || kind > kBindScale)
            continue;
        bool contributed = false;
        if (kind == kBindRotation)
        {
            Quaternionf current = *static_cast<Quaternionf*>(bound.target);
            for (AnimationState* state : additive)
            {
                const AnimationCurveQuat* curve = static_cast<const AnimationCurveQuat*>(state->GetCurves()[slot]);
                if (curve == nullptr)
                    continue;
                const float a = std::min(std::max(state->GetWeight(), 0.0f), 1.0f);
                // The conjugate takes out the first key's rotation and leaves the turn made since.
                // GetKey(0) needs a key to exist, which holds because RebuildBindings stores no
                // curve with fewer than two. Rotations do not commute, so the order of the states
                // affects the result.
                const Quaternionf delta = Conjugate(curve->GetKey(0).value) * curve->EvaluateClamp(state->GetWrappedTime());
                current = current * Nlerp(Quaternionf::identity(), delta, a);
                contributed = true;
            }
            if (contributed)
                *static_cast<Quaternionf*>(bound.target) = NormalizeSafe(current);
            continue;
        }
        Vector3f current = *static_cast<Vector3f*>(bound.target);
        for (AnimationState* state : additive)
        {
            const AnimationCurveVec3* curve = static_cast<const AnimationCurveVec3*>(state->GetCurves()[slot]);
            if (curve == nullptr)
                continue;
            const float a = std::min(std::max(state->GetWeight(), 0.0f), 1.0f);
            current += (curve->EvaluateClamp(state->GetWrappedTime()) - curve->GetKey(0).value) * a;
            contributed = true;
        }
        if (!contributed)
            continue;
        *static_cast<Vector3f*>(bound.target) = current;
        if (kind == kBindScale)
            static_cast<Transform*>(bound.targetObject)->RecalculateScaleType();
    }
}

// Collects the active list; false when more than 32 candidates force the slow path.
bool CollectActiveStates(AnimationBindingState& binding, Animation::States& states)
{
    // Gathered locally first, so that the list of the previous apply is still there for the
    // comparison below.
    AnimationState* active[kMaxActiveStates];
    int count = 0;
    for (AnimationState* state : states)
    {
        if (!IsBlendCandidate(*state, 0))
            continue;
        if (count == kMaxActiveStates)
            return false;
        active[count++] = state;
    }
    // The same states in the same order mean the masks are still right. With both counts 0 the
    // masks may be old, but then SampleAndApply skips the blend.
    if (count == binding.activeCount && std::equal(active, active + count, binding.activeStates))
        return true;
    std::copy(active, active + count, binding.activeStates);
    binding.activeCount = count;
    for (size_t slot = 0; slot < binding.boundCurves.size(); ++slot)
    {
        UInt32 mask = 0;
        // Bit i stands for activeStates[i]: if the first and third of three active states animate
        // the slot, the mask is 1 | 4 = 5.
        for (int i = 0; i < count; ++i)
            if (active[i]->GetCurves()[slot] != nullptr)
                mask |= 1u << i;
        binding.boundCurves[slot].stateMask = mask;
    }
    return true;
}

} // namespace

// The result stays below 2^28 and is at least 2: the empty string gives 2 and "ab" gives 97 * 16 +
// 98 = 1650. Bytes above 127 count as negative numbers whether or not the platform's char is
// signed.
int ElfHash(const char* text)
{
    UInt32 h = 0;
    for (const signed char* c = reinterpret_cast<const signed char*>(text); *c != 0; ++c)
    {
        h = (h << 4) + UInt32(int(*c));
        const UInt32 g = h & 0xF0000000u;
        // The top four bits are folded into bits 4 to 7 and cleared, so the next shift by 4 loses
        // nothing.
        h = (h & 0x0FFFFFFFu) ^ (g >> 24);
    }
    return h < 2 ? 2 : int(h);
}

// Turns the weights of states sorted by descending layer into shares that sum to 1, or are all 0
// if no state contributes. Weight 0.25 on layer 1 over weight 1 on layer 0 gives 0.25 and 0.75;
// two states of weight 1 on one layer get 0.5 each.
void ComputeLayerWeights(AnimationState* const* states, int count, const bool* contributing, float* outWeights)
{
    if (count == 0)
        return;
    StackOrHeap<int> groupOf(count);
    StackOrHeap<float> groupSum(count);
    int group = 0;
    int previousLayer = states[0]->GetLayer();
    groupSum.data[0] = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const int layer = states[i]->GetLayer();
        if (contributing[i] && layer != previousLayer)
        {
            ++group;
            groupSum.data[group] = 0.0f;
        }
        previousLayer = layer;
        groupOf.data[i] = group;
        if (contributing[i])
            groupSum.data[group] += states[i]->GetWeight();
    }
    float remaining = 1.0f;
    for (int g = 0; g <= group; ++g)
    {
        const float sum = groupSum.data[g];
        // Dividing by at least 1 shrinks a group whose weights exceed 1 but does not stretch a
        // weaker one. For a first sum of 0.25 the scale is 1 and 0.75 remains; for a sum of 2 it
        // is 0.5 and nothing remains.
        groupSum.data[g] = remaining / std::max(sum, 1.0f); // now the group's scale
        remaining = std::max(0.0f, remaining * (1.0f - sum));
    }
    float total = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        outWeights[i] = contributing[i] ? states[i]->GetWeight() * groupSum.data[groupOf.data[i]] : 0.0f;
        total += outWeights[i];
    }
    // Spreads what the layers left unused, so a lone state of weight 0.5 ends with 1 and shows its
    // full value, not half of it.
    const float scale = total > kWeightEpsilon ? 1.0f / total : 0.0f;
    for (int i = 0; i < count; ++i)
        outWeights[i] *= scale;
}

void SetScriptFieldAccess(const ScriptFieldAccess& access)
{
    // Records are resolved and released through the functions installed at that moment, so a
    // replacement has to understand the records that already exist.
    ScriptFields() = access;
}

ScriptFieldTarget& ScriptFieldTarget::operator=(ScriptFieldTarget&& other) noexcept
{
    if (this != &other)
    {
        // Takes over the old record and releases it at the end of this block, once the new one is
        // in place. The check above keeps a target assigned to itself from losing its record.
        ScriptFieldTarget released(std::move(*this));
        m_Record = std::exchange(other.m_Record, nullptr);
    }
    return *this;
}

ScriptFieldTarget::~ScriptFieldTarget()
{
    if (m_Record != nullptr && ScriptFields().release != nullptr)
        ScriptFields().release(m_Record);
}

void* ScriptFieldTarget::Resolve() const
{
    return m_Record != nullptr && ScriptFields().resolve != nullptr ? ScriptFields().resolve(m_Record) : nullptr;
}

void ReleaseBindings(Animation& animation)
{
    AnimationBindingState& binding = animation.GetBinding();
    if (binding.boundCurves.empty())
        return;
    RemoveDestroyNotifications(animation);
    binding.boundCurves.clear();
    binding.animatedMaterials.clear();
    // Destroying the entries hands their records back through the release function.
    binding.scriptFields.clear();
    binding.affectedTransforms.clear();
    binding.activeCount = 0;
    // The states' curve arrays are indexed by the slots just dropped, so they go too, and the
    // dirty flag makes the next SampleAndApply build both again.
    for (AnimationState* state : animation.GetStates())
        state->ReleaseCurves();
    animation.SetDirty(Animation::kRebuildBindings);
}

// Works in three passes: collect the distinct identities, bind each and number the successes, then
// store each state's curves under those numbers. If B fails among A, B and C, A gets slot 0 and C
// slot 1. Without a root transform nothing binds, and the dirty flag is cleared all the same.
void RebuildBindings(Animation& animation)
{
    AnimationBindingState& binding = animation.GetBinding();
    const Animation::States& states = animation.GetStates();
    // dense_hash_map needs its empty key before the first insert and its deleted key before the
    // first erase, and the two must differ, hence the two class numbers.
    CurveIDMap map(1024);
    // No clip curve has a negative class.
    map.set_empty_key(CurveID{"", -1, "", nullptr, 0});
    map.set_deleted_key(CurveID{"", -2, "", nullptr, 0});
    if (!binding.boundCurves.empty())
        RemoveDestroyNotifications(animation);

    Transform* root = animation.GetGameObject() ? animation.GetGameObject()->QueryComponent<Transform>() : nullptr;
    std::vector<CurveID> ids;
    if (root != nullptr)
    {
        for (AnimationState* state : states)
            if (state->GetClip() != nullptr)
                ForEachCurve(*state->GetClip(), [&](const CurveID& id, const void*, int) {
                    // The value is a position in ids for now; the binding loop overwrites it with
                    // the slot number.
                    if (map.insert(std::make_pair(id, int(ids.size()))).second)
                        ids.push_back(id);
                });
    }

    // Bind each distinct curve; the failing ones leave the map.
    binding.boundCurves.clear();
    binding.animatedMaterials.clear();
    binding.scriptFields.clear();
    binding.affectedTransforms.clear();
    binding.transformChannels = 0;
    std::unordered_set<Transform*> marked;
    Transform::NameLookup names;
    // Each renderer's material slot once, found without a walk of those so far.
    std::map<std::pair<Renderer*, int>, size_t> materialPlaces;
    for (const CurveID& id : ids)
    {
        Binding bound;
        if (!BindCurve(id, *root, names, bound))
        {
            map.erase(id);
            continue;
        }
        if (id.classID == kTransformClassID)
        {
            marked.insert(static_cast<Transform*>(bound.targetObject));
            // These bits become the mask for SendTransformChanged: clips that both move and rotate
            // give 1 | 2 = 3.
            binding.transformChannels |= (bound.kind == kBindRotation) ? 2 : (bound.kind == kBindPosition) ? 1 : 8;
        }
        if ((bound.kind & 0xF) >= kBindMaterialFloat)
        {
            Renderer* renderer = static_cast<Renderer*>(bound.targetObject);
            // emplace keeps an existing entry, so the red and green curves of one material slot
            // share a place and differ in their packed kind.
            std::pair<std::map<std::pair<Renderer*, int>, size_t>::iterator, bool> place = materialPlaces.emplace(
                std::make_pair(renderer, bound.materialIndex), binding.animatedMaterials.size());
            if (place.second)
                binding.animatedMaterials.push_back(AnimatedMaterial{bound.materialIndex, renderer});
            bound.target = reinterpret_cast<void*>(place.first->second);
        }
        if (bound.scriptField.IsBound())
        {
            // The record moves to the shared array and its index replaces the address. The flag
            // tells CurrentTarget how to read the number.
            bound.target = reinterpret_cast<void*>(binding.scriptFields.size());
            bound.kind |= kBindScriptFieldFlag;
            binding.scriptFields.push_back(std::move(bound.scriptField));
        }
        map[id] = int(binding.boundCurves.size());
        binding.boundCurves.push_back(BoundCurve{bound.target, bound.kind, 0, bound.targetObject});
    }
    if (root != nullptr)
        CollectAffected(*root, marked, binding.affectedTransforms);

    if (NotificationManager* notifications = GetNotificationManager())
    {
        std::unordered_set<Object*> registered;
        for (const BoundCurve& bound : binding.boundCurves)
            if (bound.targetObject != nullptr && registered.insert(bound.targetObject).second)
                notifications->AddNotification(kOnDestroyedComponent, &OnBoundTargetDestroyed, &animation,
                                               bound.targetObject);
    }

    const int slots = int(binding.boundCurves.size());
    for (AnimationState* state : states)
    {
        state->AllocateCurves(slots);
        if (state->GetClip() == nullptr)
            continue;
        const void** curves = const_cast<const void**>(state->GetCurves());
        ForEachCurve(*state->GetClip(), [&](const CurveID& id, const void* curve, int keyCount) {
            // Such a curve may still have given rise to a slot in the first pass, but it is not
            // stored and so adds nothing to a blend.
            if (keyCount < 2)
                return;
            // Identities that failed to bind were erased and are not found here. If a clip holds
            // the same identity twice, the later curve replaces the earlier one.
            CurveIDMap::const_iterator found = map.find(id);
            if (found != map.end())
                curves[found->second] = curve;
        });
    }
    // New slots start with an empty mask, so the active list is emptied to make
    // CollectActiveStates compute the masks.
    binding.activeCount = 0;
    animation.ClearDirty(Animation::kRebuildBindings);
}

void SampleAndApply(Animation& animation)
{
    if (animation.GetDirtyFlags() & Animation::kRebuildBindings)
        RebuildBindings(animation);
    AnimationBindingState& binding = animation.GetBinding();
    Animation::States& states = animation.GetMutableStates();
    if (animation.GetDirtyFlags() & Animation::kResortStates)
    {
        SortStates(states);
        animation.ClearDirty(Animation::kResortStates);
        // Mask bits follow the order of the states, so after a sort they have to be assigned
        // again.
        binding.activeCount = 0;
    }
    if (binding.boundCurves.empty())
        return;
    OwnersToWake owners;
    if (CollectActiveStates(binding, states))
    {
        if (binding.activeCount != 0)
            BlendActive(binding, owners);
    }
    else
    {
        // The stored list is out of date on this path; emptying it makes the fast path compute new
        // masks when the candidates fit again.
        binding.activeCount = 0;
        BlendAll(binding, states, owners);
    }
    // Additive states build on the blended result, so they must follow it, yet come before the
    // transforms are told of the change.
    ApplyAdditive(binding, states);
    const int mask = binding.transformChannels | (animation.GetAnimatePhysics() ? 16 : 0);
    for (Transform* transform : binding.affectedTransforms)
        transform->SendTransformChanged(mask);
    // Last: nothing of the animation is read after its owners' scripts ran.
    owners.WakeAll();
}

void SampleAnimation(GameObject& gameObject, AnimationClip& clip, float time)
{
    Transform* root = gameObject.QueryComponent<Transform>();
    if (root == nullptr)
        return;
    const float t = WrapAnimationTime(time, clip.GetRange(), clip.GetWrapMode());
    std::vector<AnimatedMaterial> materials;
    Transform::NameLookup names;
    OwnersToWake owners;
    // Each curve is bound, evaluated and written at once, so if two curves share a target the
    // later write wins.
    ForEachCurve(clip, [&](const CurveID& id, const void* curve, int keyCount) {
        Binding bound;
        if (keyCount < 2 || !BindCurve(id, *root, names, bound))
            return;
        switch (bound.kind & 0xF)
        {
        case kBindRotation:
            *static_cast<Quaternionf*>(bound.target) =
                NormalizeSafe(static_cast<const AnimationCurveQuat*>(curve)->EvaluateClamp(t));
            static_cast<Transform*>(bound.targetObject)->SendTransformChanged(kPositionRotationChanged);
            return;
        case kBindPosition:
        case kBindScale:
            *static_cast<Vector3f*>(bound.target) = static_cast<const AnimationCurveVec3*>(curve)->EvaluateClamp(t);
            if ((bound.kind & 0xF) == kBindScale)
                static_cast<Transform*>(bound.targetObject)->RecalculateScaleType();
            static_cast<Transform*>(bound.targetObject)->SendTransformChanged(kPositionRotationScaleChanged);
            return;
        case kBindFloat:
        case kBindBool:
            // The address is fresh from BindCurve and no owner has been woken yet, so a script
            // field can be written without Resolve.
            WriteFloatOrBool(bound.target, bound.kind & 0xF, static_cast<const AnimationCurve*>(curve)->EvaluateClamp(t));
            owners.Add(*bound.targetObject);
            return;
        default:
            WriteMaterial(*static_cast<Renderer*>(bound.targetObject), bound.materialIndex, bound.kind,
                          static_cast<const AnimationCurve*>(curve)->EvaluateClamp(t));
            return;
        }
    });
    // Once the clip's curves are all read: an owner's script may destroy the clip.
    owners.WakeAll();
}
