#pragma once
// The scripting host's ways of making managed objects and calling into
// managed code. A managed exception never passes into the engine: each call
// logs it (ManagedException.h) and yields null.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

class Object;

// An object of the class bound to the class ID, no constructor run; null when
// no managed class is bound to it.
MonoObject* InstantiateWrapperForClassID(int classID);
// Null for a null class.
MonoObject* CreateManagedObject(MonoClass* klass);
// Runs the class's one-parameter constructor with the record's address;
// returns a normal handle on the object (0 when it could not be made).
uint32_t CreateObjectWithNativeHandle(void* nativeRecord, MonoClass* klass);

// Scripts that call back into the engine, which calls scripts again
// (SendMessage from a receiver, StartCoroutine from a coroutine's first
// step, AddComponent from Awake), nest without a bound of their own. Every
// path that calls a script from such a chain asks here first: near the end
// of the thread's stack the call is refused with an error naming the method
// against the context object, and false returned. The frames above unwind as
// usual, so an endless recursion logs once. A call let through first hands
// the engine log entries waiting for scripts to their callback
// (ScriptLogDelivery.h), which is script code too: false, without a word,
// when it destroyed the context object. Whatever else the caller holds that
// a script may free, it holds across this call as across the script's.
bool MayCallScript(const char* methodName, int contextInstanceID);
// Held around a call that MayCallScript let through. Once the guard has
// refused, every further call on the thread is refused without a word until
// the outermost held call returns: a recursion that calls more than once per
// level (a constructor that copies, whose copy constructs) unwinds at once
// instead of descending again from every level, and still logs once.
// The outermost held call on a watched thread (ScriptCallWatch.h: the
// loading thread) is told to its watch, named by `what`.
class GuardedScriptCall
{
public:
    explicit GuardedScriptCall(const char* what);
    ~GuardedScriptCall();
    GuardedScriptCall(const GuardedScriptCall&) = delete;
    GuardedScriptCall& operator=(const GuardedScriptCall&) = delete;

private:
    bool m_Outermost;
};
// Calls a script method behind that guard: null, with *exception null, when
// the call is refused. A managed exception is left in *exception for the
// caller, which logs it against its own object.
MonoObject* InvokeScriptMethod(MonoMethod* method, MonoObject* instance, void** arguments, int contextInstanceID,
                               MonoObject** exception);

// Static methods by name, in the engine's namespaces over every loaded image.
MonoObject* CallStaticMethodByName(const char* className, const char* methodName, void** parameters);
MonoObject* MonoCallMethod(MonoMethod* method, void** parameters);
// A method of no or one parameter. An argument the method cannot take
// directly is handed to the managed side's reflection (SetupCoroutine), which
// converts it. contextObject names the engine object in messages. With
// convertNumbers, an int, float or double argument also fits an int, float
// or double parameter directly (an int from a float or double truncated).
MonoObject* CallMethodWithArgument(MonoClass* klass, MonoObject* instance, MonoMethod* method,
                                   MonoObject* argument, Object* contextObject, bool convertNumbers = false);
// An instance method of that name in the instance's class or its bases.
MonoObject* CallMethodByName(MonoObject* instance, const char* methodName, MonoObject* argument,
                             Object* contextObject);
