/*
 * Runs managed methods from native code, converts arguments for calls by name, and stops script
 * calls before the stack runs out. InvokeScriptMethod and CallMethodWithArgument first ask
 * MayCallScript, then hold a GuardedScriptCall while the method runs. Both work on per-thread
 * state: the list of open calls and a count of refused ones. Once a nested call is refused, later
 * ones on that thread are refused too until no guarded call is open. CallMethodByName finds a
 * method and hands it to CallMethodWithArgument, which falls back to managed reflection when the
 * argument does not match directly.
 */
#include "Runtime/Scripting/ScriptingInvocation.h"

#include <cstring>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Export/ScriptLogDelivery.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ManagedException.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Threads/StackHeadroom.h"
#include "Runtime/Threads/ScriptCallWatch.h"
#include "Runtime/Threads/StackScopes.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// The guarded calls running on this thread, by stack position: a script
// that catches an exception past native frames skips their destructors.
thread_local StackScopeList t_GuardedCalls;
// Since the guard refused a call, how many more it refused; -1 while it
// refuses nothing.
thread_local int t_Skipped = -1;

// The refusal ends once no guarded call is left open, whether the outermost
// returned or an unwind took it: what was skipped meanwhile is told then.
void EndRefusingWhenOutermostReturned(size_t openCalls)
{
    // Nothing to do while no refusal is running or while a guarded call is still open further up
    // the stack.
    if (t_Skipped < 0 || openCalls != 0)
        return;
    const int skipped = t_Skipped;
    t_Skipped = -1;
    // The first refused call was logged as an error when it happened, so a count of 0 leaves
    // nothing more to tell.
    if (skipped > 0)
        WarningString(FormatString("%d further script calls (constructors, Awake, messages and others) were skipped "
                                   "while the stack unwound from the call that was refused; a script component "
                                   "whose constructor was skipped is left without its script.",
                                   skipped));
}

} // namespace

// The depth is taken in the initializer, before this call is added to the list, so 0 means that no
// other guarded call is open. Only that outermost call is reported to the watch; nested ones run
// within it.
__attribute__((noinline)) GuardedScriptCall::GuardedScriptCall(const char* what)
    : m_Outermost(t_GuardedCalls.Depth(KESTROM_STACK_HERE()) == 0)
{
    t_GuardedCalls.Open(this);
    if (m_Outermost)
        ScriptCallWatch::OutermostCallBegins(what, this);
}

// The call is closed before the depth is read, so the depth counts only calls still open around
// it. When the outermost one closes it is 0, and a running refusal ends here.
GuardedScriptCall::~GuardedScriptCall()
{
    t_GuardedCalls.Close(this);
    if (m_Outermost)
        ScriptCallWatch::OutermostCallEnds();
    EndRefusingWhenOutermostReturned(t_GuardedCalls.Depth(KESTROM_STACK_HERE()));
}

// Asks whether a script method may run now; false means the caller must skip it. Callers ask
// before opening their own GuardedScriptCall, so the depth seen here counts only the calls around
// the new one. Leftovers of an unwind are settled first, or a refusal whose outermost call is gone
// would also refuse this one.
__attribute__((noinline)) bool MayCallScript(const char* methodName, int contextInstanceID)
{
    const size_t openCalls = t_GuardedCalls.Depth(KESTROM_STACK_HERE());
    // An unwind that took the outermost call skipped its destructor.
    if (openCalls == 0)
        ScriptCallWatch::OutermostCallEnds();
    EndRefusingWhenOutermostReturned(openCalls);
    // While a refusal runs, calls are only counted, even if the stack has room again. If one call
    // is refused and three more follow, the count goes from 0 to 3, with one error logged now and
    // one warning about 3 skipped calls at the end.
    if (t_Skipped >= 0)
    {
        ++t_Skipped;
        return false;
    }
    if (!IsThreadStackNearlyFull(kRuntimeStackGuard))
    {
        // Script code runs next: the engine log entries waiting for it first.
        // Their callback may destroy the object about to be called.
        return DeliverWaitingLogEntriesBeforeCall(contextInstanceID);
    }
    // The refusal lasts only when there is an open call whose end can lift it. With none open,
    // just this one call is refused and the next is judged afresh.
    if (openCalls > 0)
        t_Skipped = 0;
    LogAssertMessageString(FormatString("%s was not called: scripts call back into the engine too deeply, and the "
                                        "stack is nearly full.",
                                        methodName),
                           0, __FILE__, __LINE__, kLogModeError, contextInstanceID);
    return false;
}

// The exception is handed to the caller, not logged. A refused call returns null with no exception
// set, which looks the same as a method that returned null.
MonoObject* InvokeScriptMethod(MonoMethod* method, MonoObject* instance, void** arguments, int contextInstanceID,
                               MonoObject** exception)
{
    *exception = nullptr;
    const char* name = mono_method_get_name(method);
    if (!MayCallScript(name, contextInstanceID))
        return nullptr;
    // A named local, so that the call stays open until the invoke has returned.
    GuardedScriptCall guarded(name);
    return mono_runtime_invoke(method, instance, arguments, exception);
}

MonoObject* InstantiateWrapperForClassID(int classID)
{
    MonoVTable* vtable = GetScriptingVTableForClassID(classID);
    // Mono allocates the object without running a constructor, so the wrapper is still unbound and
    // its managed fields are zero.
    return vtable != nullptr ? mono_object_new_specific(vtable) : nullptr;
}

MonoObject* CreateManagedObject(MonoClass* klass)
{
    return klass != nullptr ? mono_object_new(mono_domain_get(), klass) : nullptr;
}

// Returns a garbage collector handle that keeps the object alive until the caller frees it, or 0
// when no object could be made. A class without a matching constructor still gets its handle, and
// so does an object whose constructor threw, after the exception is logged.
uint32_t CreateObjectWithNativeHandle(void* nativeRecord, MonoClass* klass)
{
    MonoObject* object = CreateManagedObject(klass);
    if (object == nullptr)
        return 0;
    if (MonoMethod* constructor = FindOwnConstructor(klass, 1))
    {
        // mono_runtime_invoke takes value-type arguments by address, so the address of the pointer
        // is passed and the constructor receives the pointer itself.
        void* arguments[] = {&nativeRecord};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(constructor, object, arguments, &exception);
        if (exception != nullptr)
            LogManagedException(exception, 0, "");
    }
    // False asks for an unpinned handle: the object stays alive but the collector may move it, so
    // it has to be reached through the handle.
    return mono_gchandle_new(object, false);
}

MonoObject* CallStaticMethodByName(const char* className, const char* methodName, void** parameters)
{
    MonoManager* manager = GetMonoManagerPtr();
    static const char* const kNamespaces[] = {"KestromEngine", "KestromEditor", "KestromEditorInternal"};
    MonoClass* klass = nullptr;
    for (const char* nameSpace : kNamespaces)
    {
        // The first namespace with a match wins, in the order listed; later ones are not searched
        // once a class is found.
        if (klass == nullptr && manager != nullptr)
            klass = manager->FindClassInAllImages(nameSpace, className);
    }
    if (klass == nullptr)
    {
        ErrorString(FormatString("Couldn't call method %s because the class %s couldn't be found.", methodName, className));
        return nullptr;
    }
    // A method that is not found arrives as null, which MonoCallMethod logs.
    return MonoCallMethod(FindMethodByName(klass, methodName), parameters);
}

// For static methods, since it passes no instance. Null can mean a missing method, a logged
// exception, a void method or a returned null.
MonoObject* MonoCallMethod(MonoMethod* method, void** parameters)
{
    if (method == nullptr)
    {
        ErrorString("Failed to call function because it was null");
        return nullptr;
    }
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, parameters, &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, 0, "");
        return nullptr;
    }
    return result;
}

namespace
{

// A number converted to another of the three number types a call by name converts.
union ConvertedNumber
{
    int32_t asInt;
    float asFloat;
    double asDouble;
};

// Goes through double, which holds every 32-bit int and every float exactly, so only the last step
// can lose anything. False for any type other than these three: a bool or a long is not converted.
bool ConvertNumber(MonoObject* argument, int fromCode, int toCode, ConvertedNumber* converted)
{
    double value;
    switch (fromCode)
    {
    case MONO_TYPE_I4: value = *static_cast<int32_t*>(mono_object_unbox(argument)); break;
    case MONO_TYPE_R4: value = *static_cast<float*>(mono_object_unbox(argument)); break;
    case MONO_TYPE_R8: value = *static_cast<double*>(mono_object_unbox(argument)); break;
    default: return false;
    }
    switch (toCode)
    {
    // The lower test is negated so that NaN, which fails every comparison, lands in it and becomes
    // 0. Between the bounds the cast is defined: 2.9 gives 2, -2.9 gives -2, and -2147483648.5
    // still truncates to -2147483648. A value of 3e9 becomes 2147483647.
    case MONO_TYPE_I4:
        // Truncated toward zero; beyond the int range (and NaN) it saturates instead of being undefined.
        if (!(value > -2147483649.0))
            value = value != value ? 0.0 : -2147483648.0;
        else if (value >= 2147483648.0)
            value = 2147483647.0;
        converted->asInt = static_cast<int32_t>(value);
        return true;
    // Large ints may be rounded: 16777217 becomes 16777216, as a float has 24 significant bits.
    case MONO_TYPE_R4: converted->asFloat = static_cast<float>(value); return true;
    case MONO_TYPE_R8: converted->asDouble = value; return true;
    default: return false;
    }
}

// Whether the argument can be passed for a parameter of type `type`, and the
// value to pass: unboxed for primitives and value types. A number of another
// type is converted into *converted when that is given.
bool MatchArgument(MonoType* type, MonoObject* argument, void** value, ConvertedNumber* converted)
{
    // The argument must not be null, because its class is read at once; CallMethodWithArgument
    // turns null away before it gets here.
    MonoClass* argumentClass = mono_object_get_class(argument);
    MonoClass* parameterClass = mono_class_from_mono_type(type);
    int typeCode = mono_type_get_type(type);
    // Mono numbers these codes consecutively, so the range takes in bool, char, the integers up to
    // 64 bits, float and double. Equal types pass the boxed value in place; the rest succeed only
    // through ConvertNumber.
    if (typeCode >= MONO_TYPE_BOOLEAN && typeCode <= MONO_TYPE_R8)
    {
        int argumentCode = mono_type_get_type(mono_class_get_type(argumentClass));
        if (argumentCode == typeCode)
        {
            *value = mono_object_unbox(argument);
            return true;
        }
        if (converted == nullptr || !ConvertNumber(argument, argumentCode, typeCode, converted))
            return false;
        *value = converted;
        return true;
    }
    switch (typeCode)
    {
    case MONO_TYPE_VALUETYPE:
        // Structs and enums must be of exactly the parameter's class, as the raw bytes are passed.
        if (argumentClass != parameterClass)
            return false;
        *value = mono_object_unbox(argument);
        return true;
    case MONO_TYPE_CLASS:
        // Interfaces are not considered here, so an argument for an interface parameter does not
        // match and goes through reflection.
        if (!mono_class_is_subclass_of(argumentClass, parameterClass, false))
            return false;
        *value = argument;
        return true;
    case MONO_TYPE_STRING:
        if (argumentClass != mono_get_string_class())
            return false;
        *value = argument;
        return true;
    case MONO_TYPE_OBJECT:
        *value = argument;
        return true;
    // Arrays, generic types and other kinds are left to the reflection path.
    default:
        return false;
    }
}

int ContextInstanceID(Object* contextObject)
{
    return contextObject != nullptr ? contextObject->GetInstanceID() : 0;
}

void ReportParameterCountMismatch(const char* methodName, MonoClass* klass, uint32_t parameterCount, bool hasArgument,
                                  Object* contextObject)
{
    std::string message = FormatString("Failed to call function %s of class %s\n", methodName, mono_class_get_name(klass));
    // Both texts take the same two values. A two-parameter OnHit called with an argument gives
    // "Calling function OnHit with 1 parameter but the function requires 2."
    message += FormatString(hasArgument ? "Calling function %s with 1 parameter but the function requires %d."
                                        : "Calling function %s with no parameters but the function requires %d.",
                            methodName, static_cast<int>(parameterCount));
    LogAssertMessageString(message, 0, __FILE__, __LINE__, kLogModeError, ContextInstanceID(contextObject));
}

// The managed side's reflection finds the method by name and converts the argument.
MonoObject* InvokeThroughReflection(MonoClass* klass, MonoObject* instance, bool isInstanceMethod, const char* methodName,
                                    MonoObject* argument, MonoObject** exception)
{
    MonoManager* manager = GetMonoManager();
    MonoMethod* invoke = nullptr;
    if (manager != nullptr)
        invoke = isInstanceMethod ? manager->GetCommonClasses().invokeMember : manager->GetCommonClasses().invokeStatic;
    if (invoke == nullptr)
    {
        ErrorString("Failed to call function because it was null");
        return nullptr;
    }
    // The managed helper is itself invoked without an instance and gets its target as the first
    // argument: the object for an instance method, the type object of the class for a static one.
    void* target = isInstanceMethod ? static_cast<void*>(instance)
                                    : static_cast<void*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)));
    void* arguments[] = {target, CreateMonoString(methodName), argument};
    return mono_runtime_invoke(invoke, nullptr, arguments, exception);
}

} // namespace

MonoObject* CallMethodWithArgument(MonoClass* klass, MonoObject* instance, MonoMethod* method, MonoObject* argument,
                                   Object* contextObject, bool convertNumbers)
{
    if (method == nullptr)
    {
        ErrorString("Failed to call function because it was null");
        return nullptr;
    }
    const char* methodName = mono_method_get_name(method);
    MonoMethodSignature* signature = mono_method_signature(method);
    bool isInstanceMethod = mono_signature_is_instance(signature);
    if (isInstanceMethod)
    {
        if (instance == nullptr)
        {
            LogAssertMessageString(FormatString("Failed to call function %s because the instance was null", methodName), 0,
                                   __FILE__, __LINE__, kLogModeError, ContextInstanceID(contextObject));
            return nullptr;
        }
        // The instance's own class replaces whatever was passed, so klass matters only for static
        // methods, where the error text and the reflection call need it.
        klass = mono_object_get_class(instance);
    }
    else if (klass == nullptr)
    {
        ErrorString(FormatString("Failed to call function %s because the class was null", methodName));
        return nullptr;
    }
    MonoObject* target = isInstanceMethod ? instance : nullptr;

    uint32_t parameterCount = mono_signature_get_param_count(signature);
    // A method without parameters accepts any call, and an argument given to it is dropped. With
    // one parameter an argument is required, so null is reported as a call without parameters.
    // Methods with two or more parameters are always refused.
    if (parameterCount != 0 && (parameterCount != 1 || argument == nullptr))
    {
        ReportParameterCountMismatch(methodName, klass, parameterCount, argument != nullptr, contextObject);
        return nullptr;
    }
    if (!MayCallScript(methodName, ContextInstanceID(contextObject)))
        return nullptr;
    GuardedScriptCall guarded(methodName);
    MonoObject* exception = nullptr;
    MonoObject* result = nullptr;
    void* value = nullptr;
    if (parameterCount == 0)
    {
        result = mono_runtime_invoke(method, target, nullptr, &exception);
    }
    else
    {
        // Has to start as null: mono_signature_get_params keeps its position there and then
        // returns the first parameter's type.
        void* iterator = nullptr;
        // Declared outside the match because value may point into it, and it has to last until the
        // invoke has read it.
        ConvertedNumber converted;
        if (MatchArgument(mono_signature_get_params(signature, &iterator), argument, &value,
                          convertNumbers ? &converted : nullptr))
        {
            void* arguments[] = {value};
            result = mono_runtime_invoke(method, target, arguments, &exception);
        }
        else
        {
            result = InvokeThroughReflection(klass, instance, isInstanceMethod, methodName, argument, &exception);
        }
    }
    if (exception != nullptr)
    {
        LogManagedException(exception, GetWrapperInstanceID(instance), "");
        return nullptr;
    }
    return result;
}

MonoObject* CallMethodByName(MonoObject* instance, const char* methodName, MonoObject* argument, Object* contextObject)
{
    if (instance == nullptr)
    {
        LogAssertMessageString(FormatString("Failed to call function %s because the instance was null", methodName), 0,
                               __FILE__, __LINE__, kLogModeError, ContextInstanceID(contextObject));
        return nullptr;
    }
    MonoMethod* method = nullptr;
    // mono_class_get_methods lists only the methods a class declares itself, so base classes are
    // walked as well. Starting from the instance's own class makes a redeclared method win over
    // the inherited one.
    for (MonoClass* klass = mono_object_get_class(instance); klass != nullptr && method == nullptr;
         klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoMethod* candidate = mono_class_get_methods(klass, &iterator))
        {
            // The name alone selects: among overloads the first listed instance method is taken,
            // whatever its parameters. Static methods of that name are passed over.
            if (std::strcmp(mono_method_get_name(candidate), methodName) == 0 &&
                mono_signature_is_instance(mono_method_signature(candidate)))
            {
                method = candidate;
                break;
            }
        }
    }
    // When nothing was found, method is still null and the callee logs that.
    return CallMethodWithArgument(nullptr, instance, method, argument, contextObject);
}
