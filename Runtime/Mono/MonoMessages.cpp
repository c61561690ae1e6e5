/*
 * Turns three kinds of request into managed method calls on script components: messages sent by
 * method name, numbered engine messages, and delayed calls. By-name sends walk one object, its
 * ancestors or its whole subtree, and each step goes through SendScriptMessage to
 * InvokeMethodOrCoroutineChecked. Engine messages arrive through the handler registered by
 * InitializeScriptComponentClass, which finds the method in a per-message slot and shapes the data
 * to its parameter. Delayed calls are queued with a copied name that is looked up when they fire.
 * Any managed call may destroy its receiver, so the code takes IDs and references beforehand and
 * resolves or tests them afterwards.
 */
#include "Runtime/Mono/MonoMessages.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Export/ScriptLogDelivery.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/DeferredRelease.h"
#include "Runtime/Scripting/ManagedException.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptMessageQueue.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// Null until SetScriptCollisionConverter is called; collision messages then pass a null argument.
ScriptCollisionConverter* s_CollisionConverter = nullptr;

void LogException(MonoObject* exception, int instanceID)
{
    if (exception != nullptr)
        LogManagedException(exception, instanceID, "");
}

} // namespace

// ---- The argument-matching call ---------------------------------------------------------------

Coroutine* MonoBehaviour::InvokeMethodOrCoroutineChecked(MonoMethod* method, MonoObject* argument)
{
    // Kept in a local because the call below may destroy this component, after which liveness is
    // tested through the managed instance and no member is read first.
    MonoObject* instance = GetInstance();
    if (instance == nullptr || method == nullptr)
        return nullptr;
    MonoObject* result = CallMethodWithArgument(m_Class, instance, method, argument, this, true);
    // The method may have destroyed this component.
    if (result == nullptr || !IsAlive(instance))
        return nullptr;
    return TryCreateAndRunCoroutine(result, method);
}

// ---- SendMessage --------------------------------------------------------------------------------

namespace
{

MonoMethod* MethodNamed(const MonoScript::MethodMap* map, const char* methodName)
{
    if (map == nullptr)
        return nullptr;
    // The keys are compared by the map's own ordering or hashing, so a miss is the normal outcome
    // for a script that lacks the method.
    MonoScript::MethodMap::const_iterator found = map->find(methodName);
    return found != map->end() ? found->second : nullptr;
}

// The script components whose method map has the method.
class ScriptsWithMethod : public GameObject::ComponentFilter
{
public:
    explicit ScriptsWithMethod(const char* methodName) : m_MethodName(methodName) {}

    bool MatchesClass(int classID) const override { return classID == ClassID(MonoBehaviour); }
    bool MayMatchKey(const void* key) const override
    {
        // The key is cast without a check, so it must be the method map of a script component; a
        // null key simply never matches.
        return MethodNamed(static_cast<const MonoScript::MethodMap*>(key), m_MethodName) != nullptr;
    }

private:
    // Borrowed, not copied: the filter lives only for one search, within the lifetime of the
    // sender's string.
    const char* m_MethodName;
};

// Searched in a frame of its own: the sender's frame stays small, since a
// receiver may send on to the depth of the stack.
[[gnu::noinline]] int FindScriptWithMethod(const GameObject& gameObject, int from, const char* methodName)
{
    return gameObject.FindComponentFrom(from, ScriptsWithMethod(methodName));
}

} // namespace

bool SendScriptMessage(GameObject& gameObject, const char* methodName, MonoObject* argument)
{
    // Tested once on entry, so a receiver that deactivates the object does not stop delivery to
    // the scripts after it.
    if (!gameObject.IsActive())
        return false;
    // A receiver may destroy components or the game object itself: the
    // object is found again by ID and the list read again before each one.
    // Only a receiver runs scripts, so the object is found again only after
    // one. The search passes over scripts without the method (an object may
    // hold thousands of one script), but each component met is asked itself.
    PPtr<GameObject> self(&gameObject);
    GameObject* current = &gameObject;
    bool found = false;
    // With the method on components 1 and 4, the searches start at 0, 2 and 5 and give 1, 4 and
    // -1. A null object ends the loop the same way.
    for (int index = FindScriptWithMethod(*current, 0, methodName); index >= 0;
         index = current != nullptr ? FindScriptWithMethod(*current, index + 1, methodName) : -1)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(current->GetComponentPtrAtIndex(index));
        MonoMethod* method = behaviour != nullptr ? MethodNamed(behaviour->GetMethodMapIfLive(), methodName) : nullptr;
        // Skipping here still advances the index, and needs no new resolve because no script has
        // run.
        if (method == nullptr)
            continue;
        // Set before the call: the result says that a receiver existed, even if its method throws
        // or destroys the object.
        found = true;
        behaviour->InvokeMethodOrCoroutineChecked(method, argument);
        current = self.Resolve();
    }
    return found;
}

bool SendScriptMessageUpwards(GameObject& gameObject, const char* methodName, MonoObject* argument)
{
    Transform* transform = gameObject.QueryComponent<Transform>();
    // The parent is read before the first send, since a receiver may destroy the starting object
    // and its transform with it.
    PPtr<Transform> ancestor(transform != nullptr ? transform->GetParent() : nullptr);
    bool found = SendScriptMessage(gameObject, methodName, argument);
    while (Transform* resolved = ancestor.Resolve())
    {
        // The send stands left of the "or" so that an earlier success cannot short-circuit it
        // away. An inactive ancestor receives nothing, but the walk goes on past it.
        if (GameObject* owner = resolved->GetGameObject())
            found = SendScriptMessage(*owner, methodName, argument) || found;
        // Resolved a second time because the send may have destroyed this ancestor, which ends the
        // walk. The parent is read only now, so an ancestor moved by a receiver is followed to its
        // new parent.
        resolved = ancestor.Resolve();
        ancestor = PPtr<Transform>(resolved != nullptr ? resolved->GetParent() : nullptr);
    }
    return found;
}

// Depth first in child order. Receivers may destroy anything and scripts
// build hierarchies as deep as they like: the pending levels are references
// on an explicit stack, each resolved again before it is read.
bool BroadcastScriptMessage(GameObject& gameObject, const char* methodName, MonoObject* argument)
{
    struct Level
    {
        // A reference, not a pointer, so a transform destroyed while its level waits resolves to
        // null and the level is dropped.
        PPtr<Transform> transform;
        int nextChild;
    };
    // Taken before the first send for the same reason as below. For a root with children A and B,
    // where A has child C, the order is root, A, C, B.
    std::vector<Level> levels(1, Level{PPtr<Transform>(gameObject.QueryComponent<Transform>()), 0});
    bool found = SendScriptMessage(gameObject, methodName, argument);
    while (!levels.empty())
    {
        // This refers into the vector, so it must not be used after the push at the end of the
        // pass, which may move the elements.
        Level& level = levels.back();
        Transform* resolved = level.transform.Resolve();
        // The child count is read afresh on each pass, so children added or removed by receivers
        // are taken into account.
        if (resolved == nullptr || level.nextChild >= resolved->GetChildrenCount())
        {
            levels.pop_back();
            continue;
        }
        // The position moves on before the send, so a child without a game object is not tried
        // again.
        Transform* child = resolved->GetChild(level.nextChild++);
        GameObject* owner = child != nullptr ? child->GetGameObject() : nullptr;
        if (owner == nullptr)
            continue;
        // Taken before the send, which may destroy the owner; its level then resolves to null and
        // is popped on the next pass.
        PPtr<Transform> ownerTransform(owner->QueryComponent<Transform>());
        found = SendScriptMessage(*owner, methodName, argument) || found;
        levels.push_back(Level{ownerTransform, 0});
    }
    return found;
}

bool SendScriptMessageManaged(GameObject& gameObject, MonoString* methodName, MonoObject* argument)
{
    // The temporary string lasts until the end of the full expression, so the character pointer
    // stays valid during the whole send.
    return SendScriptMessage(gameObject, MonoStringToCpp(methodName).c_str(), argument);
}

bool SendScriptMessageUpwardsManaged(GameObject& gameObject, MonoString* methodName, MonoObject* argument)
{
    return SendScriptMessageUpwards(gameObject, MonoStringToCpp(methodName).c_str(), argument);
}

bool BroadcastScriptMessageManaged(GameObject& gameObject, MonoString* methodName, MonoObject* argument)
{
    return BroadcastScriptMessage(gameObject, MonoStringToCpp(methodName).c_str(), argument);
}

// ---- Engine messages ----------------------------------------------------------------------------

void SetScriptCollisionConverter(ScriptCollisionConverter* converter)
{
    s_CollisionConverter = converter;
}

namespace
{

bool IsNumberData(int type)
{
    // These types hold their value in the data word itself, where the others hold a pointer.
    return type == kMessageDataInt || type == kMessageDataBool || type == kMessageDataFloat;
}

MonoObject* BoxNumber(MessageData& data)
{
    // Whatever is neither float nor boolean is boxed as a 32-bit integer, so callers check
    // IsNumberData first.
    MonoClass* klass = data.type == kMessageDataFloat  ? mono_get_single_class()
                       : data.type == kMessageDataBool ? mono_get_boolean_class()
                                                       : mono_get_int32_class();
    // The number sits in the low bytes of the value word.
    return mono_value_box(mono_domain_get(), klass, &data.data);
}

// The argument for the message method's one parameter; false when the data cannot be passed.
bool MessageArgument(MonoBehaviour& behaviour, MonoMethod* method, MessageData& data, void** argument)
{
    // A null iterator makes Mono return the first parameter; the caller has already made sure that
    // there is one.
    void* iterator = nullptr;
    MonoType* parameter = mono_signature_get_params(mono_method_signature(method), &iterator);
    int typeCode = mono_type_get_type(parameter);
    if (typeCode == MONO_TYPE_OBJECT && IsNumberData(data.type))
    {
        // An object parameter takes the number boxed, never the number's address.
        *argument = BoxNumber(data);
        return true;
    }
    // Mono takes value types by address and reference types as the object pointer itself, hence
    // the address here and plain pointers below. The integer test also admits parameters outside
    // the primitive range, such as enums.
    if ((typeCode >= MONO_TYPE_BOOLEAN && typeCode <= MONO_TYPE_R8) || data.type == kMessageDataInt)
    {
        // Numbers and booleans sit in the low bytes of the value word.
        *argument = &data.data;
        return true;
    }
    if (data.type == kMessageDataCollision)
    {
        *argument = s_CollisionConverter != nullptr ? s_CollisionConverter(data.GetData<void*>()) : nullptr;
        return true;
    }
    if (data.type == kMessageDataControllerHit)
    {
        // A managed object made by the sender.
        MonoObject* object = data.GetData<MonoObject*>();
        MonoClass* expected = mono_class_from_mono_type(parameter);
        // A null object passes, as null fits a reference parameter. The class is checked here
        // because the native invoke takes the pointer as it is.
        if (object != nullptr && !mono_class_is_subclass_of(mono_object_get_class(object), expected, false))
        {
            LogAssertMessageString(
                FormatString("%s couldn't be called because the expected parameter %s doesn't match %s.",
                             mono_method_get_name(method), mono_class_get_name(mono_object_get_class(object)),
                             mono_class_get_name(expected)),
                0, __FILE__, __LINE__, kLogModeError, behaviour.GetInstanceID());
            return false;
        }
        *argument = object;
        return true;
    }
    *argument = ObjectToMonoObject(data.GetData<Object*>());
    // Remaining types are read as an engine object pointer and passed as its managed wrapper.
    return true;
}

} // namespace

void MonoBehaviour::HandleEngineMessage(Object* receiver, int messageID, MessageData& data)
{
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(receiver);
    MonoObject* instance = behaviour.GetInstance();
    // Each message ID has its own cache slot: message 3 is found at kScriptMessageSlotsStart + 3.
    // An empty slot means that the script lacks the method.
    MonoMethod* method = behaviour.GetMethodInCache(kScriptMessageSlotsStart + messageID);
    if (instance == nullptr || method == nullptr)
        return;
    const MessageIdentifier* message = GetMessageHandler().MessageIDToMessageIdentifier(messageID);
    // A disabled script is skipped only when the message is known and carries the option;
    // otherwise it still receives it.
    if (!behaviour.GetEnabled() && message != nullptr &&
        message->HasOption(MessageIdentifier::kDontSendToDisabled))
        return;

    void* arguments[1] = {nullptr};
    // A method without parameters is called with the data ignored, so it never fails on a type
    // mismatch.
    if (mono_signature_get_param_count(mono_method_signature(method)) != 0 &&
        !MessageArgument(behaviour, method, data, &arguments[0]))
        return;
    MonoObject* exception = nullptr;
    MonoObject* result = InvokeScriptMethod(method, instance, arguments, behaviour.GetInstanceID(), &exception);
    if (exception != nullptr)
    {
        // The ID comes from the managed wrapper, because the method may have destroyed the
        // component before it threw.
        LogManagedException(exception, GetWrapperInstanceID(instance), "");
        return;
    }
    // Message methods may be coroutines; the method may have destroyed its component.
    if (result != nullptr && IsAlive(instance))
        behaviour.TryCreateAndRunCoroutine(result, method);
}

void InitializeScriptComponentClass()
{
    // The handler casts its receiver to MonoBehaviour unchecked, which holds because it is
    // registered for that class ID.
    RegisterAllMessagesHandler(ClassID(MonoBehaviour), &MonoBehaviour::HandleEngineMessage,
                               &MonoBehaviour::CanHandleMessage);
}

void InstallScriptLoopHooks(bool install)
{
    PlayerLoopSeams& seams = GetPlayerLoopSeams();
    seams.scriptMessages.deliverQueuedScriptMessages = install ? &DeliverScriptMessages : nullptr;
    seams.scriptRecords.releaseFinalizedRecords = install ? &ReleaseDeferredRecords : nullptr;
    seams.scriptMessages.deliverWaitingLogEntries = install ? &DeliverWaitingLogEntriesSlow : nullptr;
    // With the hook cleared, the loop no longer delivers the waiting entries, so they are dropped.
    if (!install)
        DropWaitingLogEntries();
}

// ---- Invoke ---------------------------------------------------------------------------------------

namespace
{

const int kFixedStepAndUpdatePasses = DelayedCallManager::kRunFixedStep | DelayedCallManager::kRunAfterScripts;

void InvokeCallback(Object* object, void* name)
{
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(object);
    MonoObject* instance = behaviour.GetInstance();
    if (instance == nullptr)
        return;
    // Looked up at each firing, so a name without a parameterless instance method is queued all
    // the same and then does nothing. The result of the call is discarded, so no coroutine starts
    // here.
    MonoMethod* method = FindParameterlessInstanceMethod(behaviour.GetClass(), static_cast<char*>(name));
    if (method == nullptr)
        return;
    // Read before the call, so that an exception can still be logged under this ID if the method
    // destroys its component.
    const int instanceID = GetWrapperInstanceID(instance);
    MonoObject* exception = nullptr;
    InvokeScriptMethod(method, instance, nullptr, instanceID, &exception);
    LogException(exception, instanceID);
}

void FreeName(void* name)
{
    // Matches the strdup in InvokeDelayed, which allocates with malloc.
    std::free(name);
}

bool IsNamed(void* callName, void* name)
{
    // Compares the text as well as the key, so cancelling one name leaves calls queued under
    // another.
    return std::strcmp(static_cast<char*>(callName), static_cast<char*>(name)) == 0;
}

} // namespace

bool MonoBehaviour::InvokeDelayed(const char* name, float delay, float repeatRate)
{
    // Written as a negated "greater than" so that NaN is refused too. Zero is let through: 0 and
    // 0.5 pass, while 0.000005 and -1 raise the exception.
    if (!(repeatRate > 0.00001f) && repeatRate != 0.0f)
    {
        RaiseKestromException("Invoke repeat rate has to be larger than 0.00001F)");
        return false;
    }
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CallDelayed(&InvokeCallback, PPtr<Object>(this), delay, strdup(name), repeatRate, &FreeName,
                           kFixedStepAndUpdatePasses, DelayedCallKeyOfName(name));
    return true;
}

void MonoBehaviour::CancelInvoke(const char* name)
{
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallDelayedWithKey(PPtr<Object>(this), &InvokeCallback, DelayedCallKeyOfName(name), &IsNamed,
                                        const_cast<char*>(name));
}
