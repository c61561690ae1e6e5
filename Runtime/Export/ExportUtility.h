#pragma once
// What every internal call shares. An internal call:
// 1. resolves its managed `self` with ScriptingSelf<T>, which raises the
//    null-object exception when the wrapper is null, its object is gone or
//    of another class; it returns at once when given null, and converts
//    again at each later use of its target;
// 2. takes other object arguments with MonoObjectToObject<T>: null is "no
//    object" unless the class's bindings name a check;
// 3. takes strings through MonoStringToCpp (null is the empty string) and
//    arrays in place (count and first element; null counts as empty);
// 4. gives back engine objects through ObjectToMonoObject, strings through
//    CreateMonoString, value-type arrays through CreateScriptingArray;
// 5. takes and gives value types by pointer only (ref, out, or a result
//    pointer before the other arguments) and booleans as MonoBoolean;
// 6. raises with the Raise* functions (ManagedException.h) and returns right
//    after: the exception is thrown once the call is back in managed code.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Scripting/ManagedException.h"
#include "Runtime/Scripting/ScriptingUtility.h"

// The wrapper's engine object when it is of class T or derived from it.
template <class T>
T* MonoObjectToObject(MonoObject* wrapper)
{
    return dynamic_pptr_cast<T>(MonoObjectToObject(wrapper));
}

// The target of an instance call; null, with the null-object exception
// raised, when there is none.
template <class T>
T* ScriptingSelf(MonoObject* self)
{
    T* target = MonoObjectToObject<T>(self);
    if (target == nullptr)
        RaiseNullObjectException();
    return target;
}
