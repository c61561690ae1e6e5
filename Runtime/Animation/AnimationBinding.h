#pragma once
// Curve binding and blending: turns the clip curves of an Animation's
// states into writes to real memory. Binding resolves every distinct curve
// (transform path, component class, attribute) of every state's clip to a
// target object and an address once, and gives every state one curve slot
// per binding; sampling evaluates the weighted states, blends them by layer
// and weight, adds the additive states on top, writes transforms, component
// fields and material properties and tells the changed objects.
//
// Bindings hold raw addresses into their targets: each bound target's
// destruction releases them (an "OnDestroyedComponent" notification), and
// the next sample rebinds. Fields of script instances are bound to their
// address inside the managed object, which stays put because the collector
// does not move objects.
//
// Main thread only.

#include "Runtime/Serialize/SerializeTypes.h"

#include <cstddef>
#include <utility>
#include <vector>

class Animation;
class AnimationClip;
class AnimationState;
class Object;
class Renderer;
class Transform;
namespace Kestrom
{
class GameObject;
}

enum BoundCurveKind
{
    kBindNone = 0,
    kBindFloat = 1,
    kBindRotation = 2,
    kBindPosition = 3,
    kBindScale = 4,
    kBindBool = 5,
    kBindMaterialFloat = 6,
    kBindMaterialColor = 7,
    kBindMaterialTextureRotation = 8,
    kBindMaterialTextureScaleOffset = 9,
};

struct BoundCurve
{
    // The animated value; for material kinds the index into the animated materials.
    void* target = nullptr;
    // Low 4 bits the BoundCurveKind; material kinds keep the property ID in
    // bits 4-23 and the component in bits 28-31.
    int kind = kBindNone;
    // Bit l set when active state l has a curve for this binding.
    UInt32 stateMask = 0;
    Object* targetObject = nullptr;
};

// Set in a float or bool binding's kind when its target is an index into the
// script fields of the binding state, not an address.
const int kBindScriptFieldFlag = 1 << 4;

// The scripting layer's help with a script's fields, which lie in managed
// objects the script holds (its instance or a nested object it may replace at
// any time): a binding keeps the way to the field and writes where it is now.
struct ScriptFieldAccess
{
    // A record of the way from script to the field of size bytes at address (and a
    // hold on the object that contains it); nullptr when the address is not
    // inside an object the script holds.
    void* (*bind)(Object& script, const char* attribute, void* address, std::size_t size) = nullptr;
    // The field's address in the object the script holds now; nullptr when
    // the script or the object is gone.
    void* (*resolve)(void* record) = nullptr;
    void (*release)(void* record) = nullptr;
};
// Until it is set, script fields outside the native part are not animated.
void SetScriptFieldAccess(const ScriptFieldAccess& access);

// One script field's record; released with the binding.
class ScriptFieldTarget
{
public:
    ScriptFieldTarget() = default;
    explicit ScriptFieldTarget(void* record) : m_Record(record) {}
    ScriptFieldTarget(ScriptFieldTarget&& other) noexcept : m_Record(other.m_Record) { other.m_Record = nullptr; }
    ScriptFieldTarget& operator=(ScriptFieldTarget&& other) noexcept;
    ScriptFieldTarget(const ScriptFieldTarget&) = delete;
    ScriptFieldTarget& operator=(const ScriptFieldTarget&) = delete;
    ~ScriptFieldTarget();

    bool IsBound() const { return m_Record != nullptr; }
    void* Resolve() const;

private:
    void* m_Record = nullptr;
};

struct AnimatedMaterial
{
    int materialIndex;
    Renderer* renderer;
};

enum
{
    kMaxActiveStates = 32
};

// What binding leaves in a component.
struct AnimationBindingState
{
    std::vector<BoundCurve> boundCurves;
    std::vector<AnimatedMaterial> animatedMaterials;
    std::vector<ScriptFieldTarget> scriptFields;
    // The top-most transforms carrying a binding, told after each sample.
    std::vector<Transform*> affectedTransforms;
    // 1 position, 2 rotation, 8 scale.
    int transformChannels = 0;
    AnimationState* activeStates[kMaxActiveStates] = {};
    int activeCount = 0;
};

// The classic ELF string hash of the bytes read as signed chars; 0 and 1 become 2.
int ElfHash(const char* text);

void RebuildBindings(Animation& animation);
// Drops the bindings and their destroy notifications; the next sample rebinds.
void ReleaseBindings(Animation& animation);
// The per-frame application (rebinds and re-sorts first when dirty). The
// owners of the fields it wrote are told last, and their scripts may destroy
// the animation: a caller finds it again by instance ID afterwards.
void SampleAndApply(Animation& animation);
// Poses the hierarchy of gameObject from clip at time (wrapped with the clip's wrap mode).
void SampleAnimation(Kestrom::GameObject& gameObject, AnimationClip& clip, float time);

// Normalized blend weights of states (in sorted order) for the contributing
// ones (mask bit i for states[i]): higher layers take weight first, a lower
// layer gets what remains, and the result sums to 1 (or is all 0).
void ComputeLayerWeights(AnimationState* const* states, int count, const bool* contributing, float* outWeights);
