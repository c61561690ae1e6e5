/*
 * Queues messages sent by native code and turns each one into a call on a game object's scripts.
 * KestromSendMessage packs its texts into one record and PushScriptMessages appends it under the
 * mutex; DeliverScriptMessages later walks the same vector under that mutex, finds the target,
 * converts the argument to a managed value and sends it. The vector is emptied only after the
 * walk, so a record keeps its index for the whole drain. ConvertScriptMessageArgument and
 * ConvertArray call each other for nested arrays, bounded by one shared counter.
 */
#include "Runtime/Scripting/ScriptMessageQueue.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoMessages.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

const int kMaxArgumentNesting = 10;

struct ScriptMessageQueue
{
    // Recursive: the drain holds it while scripts run, and a script may push.
    Mutex mutex;
    std::vector<ScriptMessage> messages;
};

// Made on first use, by a push or the first drain (the language makes that safe across threads).
ScriptMessageQueue& Queue()
{
    static ScriptMessageQueue s_Queue;
    return s_Queue;
}

// Only the drain converts, on the main thread.
int s_Nesting = 0;

// An empty list gives an array of length 0, not null. An element that converts to null leaves its
// slot null, so positions still match the source. Elements go in through mono_array_setref because
// the garbage collector has to learn of references stored in an array.
MonoObject* ConvertArray(const std::vector<ScriptMessageArgument>& elements)
{
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_object_class(), elements.size());
    for (size_t i = 0; i < elements.size(); ++i)
        mono_array_setref(array, i, ConvertScriptMessageArgument(elements[i]));
    return reinterpret_cast<MonoObject*>(array);
}

} // namespace

ScriptMessageArgument ScriptMessageArgument::FromString(const char* text)
{
    ScriptMessageArgument argument;
    argument.type = kString;
    argument.intValue = -1;
    argument.floatValue = -1.0f;
    // A std::string must not be built from a null pointer, so null becomes the empty text here.
    argument.stringValue = text != nullptr ? text : "";
    return argument;
}

MonoObject* ConvertScriptMessageArgument(const ScriptMessageArgument& argument)
{
    MonoObject* result = nullptr;
    // The outermost argument counts as level 1 and each enclosing array adds one. An integer
    // inside 9 arrays is at level 10 and is still boxed; inside 10 arrays it would be at level 11
    // and becomes null. The decrement below stands outside this branch, so a refused level is
    // taken back too.
    if (++s_Nesting <= kMaxArgumentNesting)
    {
        switch (argument.type)
        {
        case ScriptMessageArgument::kInteger:
            result = mono_value_box(mono_domain_get(), mono_get_int32_class(), const_cast<int*>(&argument.intValue));
            break;
        case ScriptMessageArgument::kFloat:
            result =
                mono_value_box(mono_domain_get(), mono_get_single_class(), const_cast<float*>(&argument.floatValue));
            break;
        case ScriptMessageArgument::kString:
            result = reinterpret_cast<MonoObject*>(CreateMonoString(argument.stringValue));
            break;
        case ScriptMessageArgument::kArray:
            result = ConvertArray(argument.array);
            break;
        // kNone, like a value outside the enum, leaves the result null.
        default:
            break;
        }
    }
    --s_Nesting;
    return result;
}

void PushScriptMessages(const ScriptMessage* messages, size_t count)
{
    ScriptMessageQueue& queue = Queue();
    Mutex::AutoLock lock(queue.mutex);
    queue.messages.insert(queue.messages.end(), messages, messages + count);
}

void DeliverScriptMessages()
{
    ScriptMessageQueue& queue = Queue();
    Mutex::AutoLock lock(queue.mutex);
    // By index, the length read again each time: a script may push during
    // delivery, which may also move the records.
    for (size_t i = 0; i < queue.messages.size(); ++i)
    {
        const char* objectName = queue.messages[i].objectName.c_str();
        Transform* transform = FindActiveTransformWithPath(objectName);
        if (transform == nullptr || transform->GetGameObject() == nullptr)
        {
            // The message is not kept for a later frame: the walk goes on and the clear at the end
            // drops it.
            PrintfConsole("SendMessage: object %s not found!\n", objectName);
            continue;
        }
        MonoObject* value = ConvertScriptMessageArgument(queue.messages[i].argument);
        bool received = SendScriptMessage(*transform->GetGameObject(), queue.messages[i].methodName.c_str(), value);
        // The names are read through the index again, since the scripts just called may have
        // pushed messages and moved the records.
        if (!received)
            PrintfConsole("SendMessage: object %s does not have receiver for function %s!\n",
                          queue.messages[i].objectName.c_str(), queue.messages[i].methodName.c_str());
    }
    queue.messages.clear();
}

extern "C" void KestromSendMessage(const char* objectName, const char* methodName, const char* message)
{
    ScriptMessage record;
    record.objectName = objectName != nullptr ? objectName : "";
    record.methodName = methodName != nullptr ? methodName : "";
    record.argument = ScriptMessageArgument::FromString(message);
    PushScriptMessages(&record, 1);
}
