#pragma once
// The engine's internal calls: native functions the runtime binds, by full
// name, to the managed methods declared as internal calls in the engine
// assembly. Every managed class with internal calls has one registration
// function in its binding unit, and one line in the list below.

#include <cstddef>
#include <vector>

#include "Runtime/Export/EngineEntryGate.h"

struct InternalCall
{
    // "KestromEngine." + class + "::" + member (KESTROM_INTERNAL_CALL_NAME).
    const char* fullName;
    const void* function;
    // The entry's gate, filled as it registers; null for calls that bypass
    // the engine's rule (test programs' own).
    EngineEntryGate* gate = nullptr;
};

#define KESTROM_INTERNAL_CALL_NAME(className, member) "KestromEngine." className "::" member
// One table entry: KESTROM_CALL("Quaternion", "INTERNAL_CALL_Inverse", Quaternion_CUSTOM_INTERNAL_CALL_Inverse).
// The runtime calls the entry's trampoline, which asks the engine's rule
// (EngineEntryGate.h) before it calls the function.
#define KESTROM_CALL(className, member, function)                                                  \
    {KESTROM_INTERNAL_CALL_NAME(className, member), (const void*)&EngineEntry<&function>::Call, \
     &EngineEntry<&function>::s_Gate}

// Adds one call to the runtime's table (the runtime copies the name). The
// runtime calls it directly, in its managed caller's state, in which native
// code may touch managed objects, as every internal call of the engine
// does; a call registered the plain way gets a wrapper as a P/Invoke does,
// which costs as much again and, under the thread-suspend policies that
// track thread states, moves the call out of that state.
void AddInternalCall(const char* fullName, const void* function);

// Adds the table's calls to the runtime's table, each gate told its name and
// kind (a function registered under two names keeps the stricter kind).
void RegisterInternalCallTable(const InternalCall* calls, size_t count);
template <size_t kCount>
void RegisterInternalCallTable(const InternalCall (&calls)[kCount])
{
    RegisterInternalCallTable(calls, kCount);
}

// The classes with internal calls, in case-insensitive alphabetical order of
// their managed names; X(Coroutine) also holds MonoBehaviour's coroutine and
// Invoke calls, X(AsyncOperation) the asset-bundle request's; X(Name) stands for `void RegisterNameBindings()`,
// defined by the class's binding unit. A binding unit adds its line here:
//
//   #define KESTROM_INTERNAL_CALL_CLASSES(X)  X(Animation) X(AnimationClip) ...
//
//   // Runtime/Export/AnimationBindings.cpp
//   void RegisterAnimationBindings()
//   {
//       static const InternalCall kCalls[] = {
//           {KESTROM_INTERNAL_CALL_NAME("Animation", "Stop"), (const void*)&Animation_Stop},
//       };
//       RegisterInternalCallTable(kCalls);
//   }
#define KESTROM_INTERNAL_CALL_CLASSES(X) \
    X(Animation) X(AnimationClip) X(AnimationCurve) X(AnimationEvent) X(AnimationState) \
    X(Application) X(AudioClip) X(AudioSource) X(ScriptableObject) X(ScriptUpdateLoop) X(Gizmos) X(Graphics) X(iPhoneInput) X(iPhoneKeyboard) X(iPhoneSettings) X(Matrix4x4) \
    X(Quaternion) X(Behaviour) X(Camera) X(Component) X(Debug) X(GameObject) X(GUI) X(GUIClip) X(GUISettings) X(GUIStyle) \
    X(GUIText) X(GUITexture) X(GUIUtility) X(IDList) X(Input) X(Light) X(MonoBehaviour) \
    X(Object) X(Random) X(Time) X(Transform) \
    X(Coroutine) X(AsyncOperation) X(WWW) \
    X(BoxCollider) X(CapsuleCollider) X(Collider) X(ConfigurableJoint) X(MeshCollider) X(Physics) X(Rigidbody) \
    X(SphereCollider) X(TextAsset) \
    X(Material) X(Mesh) X(MeshFilter) X(ParticleEmitter) X(PlayerPrefs) X(Renderer) X(RenderTexture) X(Screen) X(Shader) \
    X(SkinnedMeshRenderer) X(Texture) X(Texture2D)

#define KESTROM_DECLARE_BINDINGS_REGISTRATION(Name) void Register##Name##Bindings();
KESTROM_INTERNAL_CALL_CLASSES(KESTROM_DECLARE_BINDINGS_REGISTRATION)
#undef KESTROM_DECLARE_BINDINGS_REGISTRATION

// Registers every class's calls, once, as the runtime starts and before any
// managed code runs (InitializeMono).
void RegisterInternalCalls();
// How many calls the engine registered (the runtime additions' not counted).
size_t GetRegisteredInternalCallCount();
// Their full names, in registration order.
const std::vector<const char*>& GetRegisteredInternalCallNames();
