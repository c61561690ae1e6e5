// The internal calls of KestromEngine.Animation, AnimationState,
// AnimationCurve, AnimationEvent and AnimationClip, and the delivery of clip
// events to script methods (the animation states' event handler, installed
// as the calls register).
//
// AnimationState, AnimationCurve and AnimationEvent objects hold a native
// record in their `ptr` field. Its offset is read from the runtime, per
// class: pointer sizes differ between platforms, and the state's field sits
// in its TrackedReference base.

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Scripting/DeferredRelease.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

const char* const kEventOutOfScope = "Animation Event is out of scope";
const char* const kEventMayNotBeModified =
    "AnimationEvents sent by an Animation Event callback may not modify the AnimationEvent data";

// ---- Record holders ----------------------------------------------------------------------------

// The offset of a holder class's field, looked up once per class (the
// classes change only when the assemblies reload). Finalizers reach it from
// the runtime's finalizer thread: the offset is published before the class
// it belongs to, and a field's offset is the same in every load.
class HolderField
{
public:
    explicit HolderField(const char* name) : m_Name(name) {}

    template <class T>
    T& In(MonoObject* holder)
    {
        MonoClass* klass = mono_object_get_class(holder);
        if (klass != m_Class.load(std::memory_order_acquire))
        {
            MonoClassField* field = mono_class_get_field_from_name(klass, m_Name);
            m_Offset.store(field != nullptr ? mono_field_get_offset(field) : 0, std::memory_order_relaxed);
            m_Class.store(klass, std::memory_order_release);
        }
        return *reinterpret_cast<T*>(reinterpret_cast<char*>(holder) + m_Offset.load(std::memory_order_relaxed));
    }

private:
    const char* m_Name;
    std::atomic<MonoClass*> m_Class{nullptr};
    std::atomic<uint32_t> m_Offset{0};
};

HolderField s_StateRecord("ptr");
HolderField s_CurveRecord("ptr");
HolderField s_EventRecord("ptr");
HolderField s_EventSource("source");

const int kEventMadeByScript = 1;

template <class T>
T* RecordOf(HolderField& field, MonoObject* holder)
{
    return holder != nullptr ? static_cast<T*>(LoadRecord(field.In<void*>(holder))) : nullptr;
}

// A state's holder, made on first use with the common class table's AnimationState.
MonoObject* StateToMonoObject(AnimationState* state)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (state == nullptr || manager == nullptr)
        return nullptr;
    MonoObject* holder = GetOrCreateTrackedReference(state, manager->GetCommonClasses().animationState);
    return holder;
}

AnimationState* SelfState(MonoObject* self)
{
    AnimationState* state = RecordOf<AnimationState>(s_StateRecord, self);
    if (state == nullptr)
        RaiseNullObjectException();
    return state;
}

// A curve whose record Cleanup freed raises instead of using freed memory.
AnimationCurve* SelfCurve(MonoObject* self)
{
    AnimationCurve* curve = RecordOf<AnimationCurve>(s_CurveRecord, self);
    if (curve == nullptr)
        RaiseNullObjectException();
    return curve;
}

bool KeyIndexInRange(const AnimationCurve& curve, int index)
{
    if (index >= 0 && index < curve.GetKeyCount())
        return true;
    RaiseOutOfRangeException("%s", "");
    return false;
}

// Scripts keep a curve's times finite: a NaN or infinite time would break
// the sort every search relies on.
bool IsFiniteKeyTime(float time)
{
    if (std::isfinite(time))
        return true;
    ErrorString(FormatString("AnimationCurve key time %f is not finite: the key is left out", time));
    return false;
}

// ---- Animation ------------------------------------------------------------------------------------

MonoBoolean Animation_IsPlaying(MonoObject* self, MonoString* name)
{
    Animation* animation = ScriptingSelf<Animation>(self);
    return animation != nullptr && animation->IsPlaying(MonoStringToCpp(name));
}

MonoBoolean Animation_Play(MonoObject* self, MonoString* name, int mode)
{
    Animation* animation = ScriptingSelf<Animation>(self);
    if (animation == nullptr)
        return false;
    const std::string stateName = MonoStringToCpp(name);
    if (mode == 1)
        animation->CrossFadeQueued(stateName, 0.0f, Animation::kCompleteOthers, Animation::kStopSameLayer);
    else
        animation->CrossFade(stateName, 0.0f, mode);
    return true;
}

void Animation_CrossFade(MonoObject* self, MonoString* name, float fadeLength, int mode)
{
    if (Animation* animation = ScriptingSelf<Animation>(self))
        animation->CrossFade(MonoStringToCpp(name), fadeLength, mode);
}

void Animation_Blend(MonoObject* self, MonoString* name, float targetWeight, float fadeLength)
{
    if (Animation* animation = ScriptingSelf<Animation>(self))
        animation->Blend(MonoStringToCpp(name), targetWeight, fadeLength);
}

MonoObject* Animation_CrossFadeQueued(MonoObject* self, MonoString* name, float fadeLength, int queueMode, int mode)
{
    Animation* animation = ScriptingSelf<Animation>(self);
    if (animation == nullptr)
        return nullptr;
    return StateToMonoObject(animation->CrossFadeQueued(MonoStringToCpp(name), fadeLength, queueMode, mode));
}

int Animation_GetClipCount(MonoObject* self)
{
    Animation* animation = ScriptingSelf<Animation>(self);
    return animation != nullptr ? animation->GetClipCount() : 0;
}

MonoObject* Animation_GetState(MonoObject* self, MonoString* name)
{
    Animation* animation = ScriptingSelf<Animation>(self);
    return animation != nullptr ? StateToMonoObject(animation->GetState(MonoStringToCpp(name))) : nullptr;
}

MonoObject* Animation_GetStateAtIndex(MonoObject* self, int index)
{
    Animation* animation = ScriptingSelf<Animation>(self);
    if (animation == nullptr)
        return nullptr;
    if (index < 0 || index >= animation->GetStateCount())
    {
        RaiseKestromException("Animation State out of bounds!");
        return nullptr;
    }
    return StateToMonoObject(animation->GetStateAtIndex(index));
}

int Animation_GetStateCount(MonoObject* self)
{
    Animation* animation = ScriptingSelf<Animation>(self);
    return animation != nullptr ? animation->GetStateCount() : 0;
}

// ---- AnimationState ------------------------------------------------------------------------------

MonoString* AnimationState_get_name(MonoObject* self)
{
    AnimationState* state = SelfState(self);
    return state != nullptr ? CreateMonoString(state->GetName()) : nullptr;
}

MonoObject* AnimationState_get_clip(MonoObject* self)
{
    AnimationState* state = SelfState(self);
    return state != nullptr ? ObjectToMonoObject(state->GetClip()) : nullptr;
}

float AnimationState_get_length(MonoObject* self)
{
    AnimationState* state = SelfState(self);
    return state != nullptr ? state->GetLength() : 0.0f;
}

void AnimationState_set_speed(MonoObject* self, float speed)
{
    if (AnimationState* state = SelfState(self))
        state->SetSpeed(speed);
}

void AnimationState_set_time(MonoObject* self, float time)
{
    if (AnimationState* state = SelfState(self))
        state->SetTime(time);
}

float AnimationState_get_time(MonoObject* self)
{
    AnimationState* state = SelfState(self);
    return state != nullptr ? float(state->GetTime()) : 0.0f;
}

void AnimationState_set_wrapMode(MonoObject* self, int wrapMode)
{
    if (AnimationState* state = SelfState(self))
        state->SetWrapMode(wrapMode);
}

// ---- AnimationCurve ------------------------------------------------------------------------------

// The keys whose times are finite, in their order.
void SetFiniteKeys(AnimationCurve& curve, MonoArray* keys)
{
    const int count = GetArrayLengthOrZero(keys);
    const Keyframe* first = count > 0 ? reinterpret_cast<const Keyframe*>(mono_array_addr_with_size(keys, sizeof(Keyframe), 0)) : nullptr;
    std::vector<Keyframe> finite;
    finite.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        if (IsFiniteKeyTime(first[i].time))
            finite.push_back(first[i]);
    curve.SetKeys(finite.data(), finite.size());
}

void DeleteCurveRecord(void* record)
{
    delete static_cast<AnimationCurve*>(record);
}

void DeleteEventRecord(void* record)
{
    delete static_cast<AnimationEvent*>(record);
}

// The making and the finalizer's release run on any thread (a field
// initializer on the loading thread, the finalizer thread), and a script may
// call either again by reflection on a curve the main thread is reading: the
// new record is filled before the holder shows it, and the one it replaces
// or lets go of is freed on the main thread.
void AnimationCurve_Init(MonoObject* self, MonoArray* keys)
{
    if (self == nullptr)
        return;
    AnimationCurve* fresh = new AnimationCurve();
    SetFiniteKeys(*fresh, keys);
    ReleaseOnMainThread(&DeleteCurveRecord, TakeRecord(s_CurveRecord.In<void*>(self), static_cast<void*>(fresh)));
}

// Takes the record from its holder as it lets go of it: a second Cleanup, or
// a call after it, finds no curve instead of freed memory.
void AnimationCurve_Cleanup(MonoObject* self)
{
    if (self != nullptr)
        ReleaseOnMainThread(&DeleteCurveRecord, TakeRecord(s_CurveRecord.In<void*>(self)));
}

void AnimationCurve_SetKeys(MonoObject* self, MonoArray* keys)
{
    AnimationCurve* curve = SelfCurve(self);
    if (curve == nullptr)
        return;
    SetFiniteKeys(*curve, keys);
}

MonoArray* AnimationCurve_GetKeys(MonoObject* self)
{
    AnimationCurve* curve = SelfCurve(self);
    MonoManager* manager = GetMonoManagerPtr();
    if (curve == nullptr || manager == nullptr)
        return nullptr;
    return CreateScriptingArray(curve->GetKeys().data(), size_t(curve->GetKeyCount()),
                                manager->GetCommonClasses().keyframe);
}

int AnimationCurve_get_length(MonoObject* self)
{
    AnimationCurve* curve = SelfCurve(self);
    return curve != nullptr ? curve->GetKeyCount() : 0;
}

Keyframe AnimationCurve_GetKey_Internal(MonoObject* self, int index)
{
    AnimationCurve* curve = SelfCurve(self);
    if (curve == nullptr || !KeyIndexInRange(*curve, index))
        return Keyframe();
    return curve->GetKey(index);
}

int AnimationCurve_AddKey(MonoObject* self, float time, float value)
{
    AnimationCurve* curve = SelfCurve(self);
    if (curve == nullptr || !IsFiniteKeyTime(time))
        return -1;
    return curve->AddKeySmoothed(time, value);
}

int AnimationCurve_CUSTOM_INTERNAL_CALL_AddKey_Internal(MonoObject* self, const Keyframe* key)
{
    AnimationCurve* curve = SelfCurve(self);
    if (curve == nullptr || !IsFiniteKeyTime(key->time))
        return -1;
    return curve->AddKey(*key);
}

int AnimationCurve_CUSTOM_INTERNAL_CALL_MoveKey(MonoObject* self, int index, const Keyframe* key)
{
    AnimationCurve* curve = SelfCurve(self);
    if (curve == nullptr || !KeyIndexInRange(*curve, index) || !IsFiniteKeyTime(key->time))
        return -1;
    return curve->MoveKey(index, *key);
}

void AnimationCurve_RemoveKey(MonoObject* self, int index)
{
    AnimationCurve* curve = SelfCurve(self);
    if (curve != nullptr && KeyIndexInRange(*curve, index))
        curve->RemoveKeys(index, index + 1);
}

void AnimationCurve_SmoothTangents(MonoObject* self, int index, float weight)
{
    AnimationCurve* curve = SelfCurve(self);
    if (curve != nullptr && KeyIndexInRange(*curve, index))
        curve->RecalculateSplineSlope(index, weight);
}

float AnimationCurve_Evaluate(MonoObject* self, float time)
{
    AnimationCurve* curve = SelfCurve(self);
    return curve != nullptr ? curve->Evaluate(time) : 0.0f;
}

int AnimationCurve_get_preWrapMode(MonoObject* self)
{
    AnimationCurve* curve = SelfCurve(self);
    return curve != nullptr ? curve->GetPreInfinity() : 0;
}

void AnimationCurve_set_preWrapMode(MonoObject* self, int wrapMode)
{
    if (AnimationCurve* curve = SelfCurve(self))
        curve->SetPreInfinity(wrapMode);
}

int AnimationCurve_get_postWrapMode(MonoObject* self)
{
    AnimationCurve* curve = SelfCurve(self);
    return curve != nullptr ? curve->GetPostInfinity() : 0;
}

void AnimationCurve_set_postWrapMode(MonoObject* self, int wrapMode)
{
    if (AnimationCurve* curve = SelfCurve(self))
        curve->SetPostInfinity(wrapMode);
}

// ---- AnimationEvent and AnimationClip ------------------------------------------------------------

// A constructor runs once: called again by reflection, on the script's own
// event or on one the engine lent a handler, it keeps the record there.
void AnimationEvent_CUSTOM_ctor(MonoObject* self)
{
    if (self == nullptr || LoadRecord(s_EventRecord.In<void*>(self)) != nullptr)
        return;
    AnimationEvent* fresh = new AnimationEvent();
    if (!PublishRecordIfEmpty(s_EventRecord.In<void*>(self), static_cast<void*>(fresh)))
    {
        delete fresh;
        return;
    }
    __atomic_store_n(&s_EventSource.In<int>(self), kEventMadeByScript, __ATOMIC_RELEASE);
}

// Only a record the script made is its to let go of: the event lent to a
// handler is the engine's.
void AnimationEvent_Destroy(MonoObject* self)
{
    if (self == nullptr || __atomic_load_n(&s_EventSource.In<int>(self), __ATOMIC_ACQUIRE) != kEventMadeByScript)
        return;
    ReleaseOnMainThread(&DeleteEventRecord, TakeRecord(s_EventRecord.In<void*>(self)));
}

// The record a setter may write: a script's own, still alive.
AnimationEvent* WritableEvent(MonoObject* self)
{
    if (self == nullptr)
    {
        RaiseNullObjectException();
        return nullptr;
    }
    if (s_EventSource.In<int>(self) != kEventMadeByScript)
    {
        RaiseKestromException("%s", kEventMayNotBeModified);
        return nullptr;
    }
    AnimationEvent* event = RecordOf<AnimationEvent>(s_EventRecord, self);
    if (event == nullptr)
        RaiseNullException("%s", kEventOutOfScope);
    return event;
}

void AnimationEvent_set_time(MonoObject* self, float time)
{
    if (AnimationEvent* event = WritableEvent(self))
        event->time = time;
}

void AnimationEvent_set_functionName(MonoObject* self, MonoString* name)
{
    if (AnimationEvent* event = WritableEvent(self))
        event->functionName = MonoStringToCpp(name);
}

void AnimationEvent_set_stringParameter(MonoObject* self, MonoString* data)
{
    if (AnimationEvent* event = WritableEvent(self))
        event->data = MonoStringToCpp(data);
}

// A null event raises as a missing record does, instead of reading through null.
void AnimationClip_AddEvent(MonoObject* self, MonoObject* eventHolder)
{
    AnimationClip* clip = ScriptingSelf<AnimationClip>(self);
    if (clip == nullptr)
        return;
    AnimationEvent* event = RecordOf<AnimationEvent>(s_EventRecord, eventHolder);
    if (event == nullptr)
    {
        RaiseNullException("%s", kEventOutOfScope);
        return;
    }
    AnimationEvent copy = *event;
    copy.firingState = nullptr;
    clip->AddRuntimeEvent(copy);
}

// ---- Event delivery ------------------------------------------------------------------------------

const char* const kBadEventSignature =
    "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters and the "
    "parameter can only be: string, float, int, enum, Object and AnimationEvent.";

// The argument of a one-parameter handler; false for a parameter type
// events cannot fill.
bool PrepareEventArgument(MonoType* type, AnimationEvent& event, const CommonScriptingClasses& common,
                          void*& argument, MonoObject*& lentHolder)
{
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_I4: argument = &event.intParameter; return true;
    case MONO_TYPE_R4: argument = &event.floatParameter; return true;
    case MONO_TYPE_STRING: argument = CreateMonoString(event.data); return true;
    case MONO_TYPE_VALUETYPE:
        if (!mono_class_is_enum(mono_class_from_mono_type(type)))
            return false;
        argument = &event.intParameter;
        return true;
    case MONO_TYPE_CLASS: break;
    default: return false;
    }
    MonoClass* klass = mono_class_from_mono_type(type);
    if (klass == common.animationEvent && klass != nullptr)
    {
        lentHolder = CreateManagedObject(klass);
        if (lentHolder == nullptr)
            return false;
        s_EventRecord.In<void*>(lentHolder) = &event;
        s_EventSource.In<int>(lentHolder) = 0;
        argument = lentHolder;
        return true;
    }
    if (common.object == nullptr || !mono_class_is_subclass_of(klass, common.object, false))
        return false;
    MonoObject* reference = InstanceIDToMonoObject(event.objectReferenceParameter.GetInstanceID());
    // An object of another class than the parameter's arrives as null.
    argument = reference != nullptr && mono_object_isinst(reference, klass) != nullptr ? reference : nullptr;
    return true;
}

void CallEventHandler(int behaviourID, AnimationEvent& event, const CommonScriptingClasses& common)
{
    MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(Object::IDToPointer(behaviourID));
    MonoObject* instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    MonoMethod* method = instance != nullptr ? behaviour->FindMethod(event.functionName.c_str()) : nullptr;
    if (method == nullptr)
        return;
    MonoMethodSignature* signature = mono_method_signature(method);
    const uint32_t parameterCount = mono_signature_get_param_count(signature);
    void* iterator = nullptr;
    void* argument = nullptr;
    MonoObject* lentHolder = nullptr;
    const bool accepted =
        parameterCount == 0 ||
        (parameterCount == 1 &&
         PrepareEventArgument(mono_signature_get_params(signature, &iterator), event, common, argument, lentHolder));
    if (!accepted)
    {
        ErrorStringObject(FormatString(kBadEventSignature, event.functionName.c_str(),
                                       behaviour->GetScriptClassName().c_str()),
                          behaviour);
        return;
    }
    MonoObject* exception = nullptr;
    MonoObject* result =
        InvokeScriptMethod(method, instance, parameterCount == 1 ? &argument : nullptr, behaviourID, &exception);
    // The script may keep the event, but not its borrowed record.
    if (lentHolder != nullptr)
        s_EventRecord.In<void*>(lentHolder) = nullptr;
    if (exception != nullptr)
    {
        LogManagedException(exception, behaviourID, "");
        return;
    }
    // The handler may have destroyed its component.
    if (result == nullptr || !MonoBehaviour::IsAlive(instance))
        return;
    if (MonoBehaviour* alive = dynamic_pptr_cast<MonoBehaviour>(Object::IDToPointer(behaviourID)))
        alive->TryCreateAndRunCoroutine(result, method);
}

// Handlers may destroy components, the game object or the clip: they get a
// copy of the event, and the components are found again by ID before each
// call.
void DeliverAnimationEvent(AnimationEvent& clipEvent, AnimationState& state, Animation* animation)
{
    MonoManager* manager = GetMonoManagerPtr();
    GameObject* gameObject = animation != nullptr ? animation->GetGameObject() : nullptr;
    if (manager == nullptr || gameObject == nullptr || !gameObject->IsActive())
        return;
    std::vector<int> receivers;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        if (gameObject->GetComponentClassIDAtIndex(i) == ClassID(MonoBehaviour))
            receivers.push_back(gameObject->GetComponentPtrAtIndex(i)->GetInstanceID());
    AnimationEvent event = clipEvent;
    event.firingState = &state;
    for (int behaviourID : receivers)
        CallEventHandler(behaviourID, event, manager->GetCommonClasses());
}

// ---- Animated script fields ----------------------------------------------------------------------

// The way from a script to one of its animated fields: the references it
// follows to the object holding the field, the field's place in that object,
// and a hold on that object, so that what the animation writes into is always
// an object the script holds or held (never memory the collector gave back).
struct AnimatedScriptField
{
    int behaviourID = 0;
    std::vector<MonoClassField*> references;
    size_t offset = 0;
    size_t size = 0;
    MonoObject* holder = nullptr;
    uint32_t holderHandle = 0;
};

// Instance fields only: a static of the same name (one hiding a base's
// field) lies in no object, and its offset is no place in the holder. Each
// class's own fields are read once (the runtime's lookup by name would search
// the parents again at every step).
MonoClassField* FindFieldInClassOrParents(MonoClass* klass, const char* name)
{
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
            if ((mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC) == 0 && std::strcmp(mono_field_get_name(field), name) == 0)
                return field;
    }
    return nullptr;
}

bool IsInsideObject(MonoObject* object, const void* address, size_t size)
{
    const char* begin = reinterpret_cast<const char*>(object);
    const char* at = static_cast<const char*>(address);
    const size_t objectSize = size_t(mono_class_instance_size(mono_object_get_class(object)));
    return at >= begin + sizeof(MonoObject) && at + size <= begin + objectSize;
}

MonoObject* ReadReference(MonoObject* object, MonoClassField* field)
{
    return *reinterpret_cast<MonoObject**>(reinterpret_cast<char*>(object) + mono_field_get_offset(field));
}

void HoldObject(AnimatedScriptField& field, MonoObject* holder)
{
    if (field.holderHandle != 0)
        mono_gchandle_free(field.holderHandle);
    field.holder = holder;
    field.holderHandle = mono_gchandle_new(holder, false);
}

// The class a reference field declares, whose fields lie at the same
// places in every object the field may hold (of that class or derived);
// null for a field that holds no object of its own.
MonoClass* DeclaredClassOf(MonoClassField* field)
{
    MonoType* type = mono_field_get_type(field);
    return mono_type_get_type(type) == MONO_TYPE_CLASS ? mono_class_from_mono_type(type) : nullptr;
}

// Follows the attribute's names through the script's object references,
// nested objects in nested objects included, until the field's address lies
// in the object reached (a struct's fields lie inline). Each later name is
// found on the class the reference before it declares, as the stored fields
// were, so that the way holds for whatever object of that class a script
// puts there later.
void* BindAnimatedScriptField(Object& script, const char* attribute, void* address, size_t size)
{
    MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&script);
    MonoObject* holder = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    if (holder == nullptr)
        return nullptr;
    auto field = std::make_unique<AnimatedScriptField>();
    field->behaviourID = script.GetInstanceID();
    MonoClass* klass = mono_object_get_class(holder);
    std::string rest(attribute);
    for (size_t dot = rest.find('.'); dot != std::string::npos && !IsInsideObject(holder, address, size);
         dot = rest.find('.'))
    {
        MonoClassField* reference = FindFieldInClassOrParents(klass, rest.substr(0, dot).c_str());
        MonoClass* declared = reference != nullptr ? DeclaredClassOf(reference) : nullptr;
        MonoObject* next = declared != nullptr ? ReadReference(holder, reference) : nullptr;
        if (next == nullptr)
            return nullptr;
        field->references.push_back(reference);
        holder = next;
        klass = declared;
        rest.erase(0, dot + 1);
    }
    if (!IsInsideObject(holder, address, size))
        return nullptr;
    field->size = size;
    field->offset = size_t(static_cast<char*>(address) - reinterpret_cast<char*>(holder));
    HoldObject(*field, holder);
    return field.release();
}

// Where the field is now: a replaced nested object is followed (and held in
// place of the old one); a missing one is written to nowhere.
void* ResolveAnimatedScriptField(void* record)
{
    AnimatedScriptField& field = *static_cast<AnimatedScriptField*>(record);
    MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(Object::IDToPointer(field.behaviourID));
    MonoObject* holder = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    for (size_t i = 0; holder != nullptr && i < field.references.size(); ++i)
        holder = ReadReference(holder, field.references[i]);
    if (holder == nullptr)
        return nullptr;
    if (holder != field.holder)
    {
        char* address = reinterpret_cast<char*>(holder) + field.offset;
        if (!IsInsideObject(holder, address, field.size))
            return nullptr;
        HoldObject(field, holder);
    }
    return reinterpret_cast<char*>(holder) + field.offset;
}

void ReleaseAnimatedScriptField(void* record)
{
    std::unique_ptr<AnimatedScriptField> field(static_cast<AnimatedScriptField*>(record));
    // Bindings released after the runtime went down have no handles left to free.
    if (field->holderHandle != 0 && IsMonoInitialized())
        mono_gchandle_free(field->holderHandle);
}

} // namespace

void RegisterAnimationBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Animation", "Play", Animation_Play),
        KESTROM_CALL("Animation", "CrossFade", Animation_CrossFade),
        KESTROM_CALL("Animation", "Blend", Animation_Blend),
        KESTROM_CALL("Animation", "CrossFadeQueued", Animation_CrossFadeQueued),
        KESTROM_CALL("Animation", "IsPlaying", Animation_IsPlaying),
        KESTROM_CALL("Animation", "GetClipCount", Animation_GetClipCount),
        KESTROM_CALL("Animation", "GetState", Animation_GetState),
        KESTROM_CALL("Animation", "GetStateAtIndex", Animation_GetStateAtIndex),
        KESTROM_CALL("Animation", "GetStateCount", Animation_GetStateCount),
    };
    RegisterInternalCallTable(kCalls);
    SetAnimationEventHandler(&DeliverAnimationEvent);
    ScriptFieldAccess fields;
    fields.bind = &BindAnimatedScriptField;
    fields.resolve = &ResolveAnimatedScriptField;
    fields.release = &ReleaseAnimatedScriptField;
    SetScriptFieldAccess(fields);
}

void RegisterAnimationClipBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("AnimationClip", "AddEvent", AnimationClip_AddEvent),
    };
    RegisterInternalCallTable(kCalls);
}

void RegisterAnimationCurveBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("AnimationCurve", "Init", AnimationCurve_Init),
        KESTROM_CALL("AnimationCurve", "Cleanup", AnimationCurve_Cleanup),
        KESTROM_CALL("AnimationCurve", "Evaluate", AnimationCurve_Evaluate),
        KESTROM_CALL("AnimationCurve", "AddKey", AnimationCurve_AddKey),
        KESTROM_CALL("AnimationCurve", "INTERNAL_CALL_AddKey_Internal", AnimationCurve_CUSTOM_INTERNAL_CALL_AddKey_Internal),
        KESTROM_CALL("AnimationCurve", "INTERNAL_CALL_MoveKey", AnimationCurve_CUSTOM_INTERNAL_CALL_MoveKey),
        KESTROM_CALL("AnimationCurve", "RemoveKey", AnimationCurve_RemoveKey),
        KESTROM_CALL("AnimationCurve", "get_length", AnimationCurve_get_length),
        KESTROM_CALL("AnimationCurve", "SetKeys", AnimationCurve_SetKeys),
        KESTROM_CALL("AnimationCurve", "GetKey_Internal", AnimationCurve_GetKey_Internal),
        KESTROM_CALL("AnimationCurve", "GetKeys", AnimationCurve_GetKeys),
        KESTROM_CALL("AnimationCurve", "SmoothTangents", AnimationCurve_SmoothTangents),
        KESTROM_CALL("AnimationCurve", "get_preWrapMode", AnimationCurve_get_preWrapMode),
        KESTROM_CALL("AnimationCurve", "set_preWrapMode", AnimationCurve_set_preWrapMode),
        KESTROM_CALL("AnimationCurve", "get_postWrapMode", AnimationCurve_get_postWrapMode),
        KESTROM_CALL("AnimationCurve", "set_postWrapMode", AnimationCurve_set_postWrapMode),
    };
    RegisterInternalCallTable(kCalls);
}

void RegisterAnimationEventBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("AnimationEvent", ".ctor", AnimationEvent_CUSTOM_ctor),
        KESTROM_CALL("AnimationEvent", "Destroy", AnimationEvent_Destroy),
        KESTROM_CALL("AnimationEvent", "set_time", AnimationEvent_set_time),
        KESTROM_CALL("AnimationEvent", "set_functionName", AnimationEvent_set_functionName),
        KESTROM_CALL("AnimationEvent", "set_stringParameter", AnimationEvent_set_stringParameter),
    };
    RegisterInternalCallTable(kCalls);
}

void RegisterAnimationStateBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("AnimationState", "get_name", AnimationState_get_name),
        KESTROM_CALL("AnimationState", "get_clip", AnimationState_get_clip),
        KESTROM_CALL("AnimationState", "get_length", AnimationState_get_length),
        KESTROM_CALL("AnimationState", "set_speed", AnimationState_set_speed),
        KESTROM_CALL("AnimationState", "get_time", AnimationState_get_time),
        KESTROM_CALL("AnimationState", "set_time", AnimationState_set_time),
        KESTROM_CALL("AnimationState", "set_wrapMode", AnimationState_set_wrapMode),
    };
    RegisterInternalCallTable(kCalls);
}
