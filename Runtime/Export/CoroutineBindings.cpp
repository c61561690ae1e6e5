// The internal calls of coroutines and delayed invocation: MonoBehaviour's
// StartCoroutine, StartCoroutine_Auto, StopCoroutine, Invoke,
// InvokeRepeating and CancelInvoke, the Coroutine handle's release, and the
// asynchronous-operation handles (AsyncOperation, AssetBundleCreateRequest).

#include <utility>

#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleCreateOperation.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/DeferredRelease.h"

namespace
{

// ---- MonoBehaviour ----------------------------------------------------------------------------

void MonoBehaviour_Invoke(MonoObject* self, MonoString* methodName, float time)
{
    if (MonoBehaviour* behaviour = ScriptingSelf<MonoBehaviour>(self))
        behaviour->InvokeDelayed(MonoStringToCpp(methodName).c_str(), time, 0.0f);
}

void MonoBehaviour_InvokeRepeating(MonoObject* self, MonoString* methodName, float time, float repeatRate)
{
    if (MonoBehaviour* behaviour = ScriptingSelf<MonoBehaviour>(self))
        behaviour->InvokeDelayed(MonoStringToCpp(methodName).c_str(), time, repeatRate);
}

// A null name is the empty name, as every string argument.
void MonoBehaviour_CancelInvoke(MonoObject* self, MonoString* methodName)
{
    if (MonoBehaviour* behaviour = ScriptingSelf<MonoBehaviour>(self))
        behaviour->CancelInvoke(MonoStringToCpp(methodName).c_str());
}

MonoObject* MonoBehaviour_StartCoroutine(MonoObject* self, MonoString* methodName, MonoObject* value)
{
    MonoBehaviour* behaviour = ScriptingSelf<MonoBehaviour>(self);
    if (behaviour == nullptr)
        return nullptr;
    return behaviour->StartCoroutineByNameManaged(MonoStringToCpp(methodName).c_str(), value);
}

MonoObject* MonoBehaviour_StartCoroutine_Auto(MonoObject* self, MonoObject* routine)
{
    if (routine == nullptr)
    {
        RaiseNullObjectException();
        return nullptr;
    }
    MonoBehaviour* behaviour = ScriptingSelf<MonoBehaviour>(self);
    return behaviour != nullptr ? behaviour->StartCoroutineManaged(routine) : nullptr;
}

void MonoBehaviour_StopCoroutine(MonoObject* self, MonoString* methodName)
{
    if (MonoBehaviour* behaviour = ScriptingSelf<MonoBehaviour>(self))
        behaviour->StopCoroutine(MonoStringToCpp(methodName).c_str());
}

// ---- Holders ------------------------------------------------------------------------------------

// The holder's record, taken from it: the finalizers' releases run once per
// holder even when a script calls them by reflection before its finalizer
// does, and whatever reads the holder afterwards finds no record.
void* TakeRecordOfHolder(MonoObject* self)
{
    return self != nullptr ? TakeRecord(NativeRecordOfHolder(self)) : nullptr;
}

// The finalizer thread: the record is released on the main thread.
void Coroutine_ReleaseCoroutine(MonoObject* self)
{
    if (void* record = TakeRecordOfHolder(self))
        ReleaseCoroutineFromFinalizer(static_cast<Coroutine*>(record));
}

void ReleaseOperation(void* record)
{
    static_cast<AsyncOperation*>(record)->Release();
}

// The finalizer thread, or a script's by reflection: released on the main
// thread, which reads the holder's operation when a coroutine yields it and
// then holds it (a release on another thread between the two could free it).
void AsyncOperation_InternalDestroy(MonoObject* self)
{
    ReleaseOnMainThread(&ReleaseOperation, TakeRecordOfHolder(self));
}

MonoObject* AssetBundleCreateRequest_get_assetBundle(MonoObject* self)
{
    AsyncOperation* operation = static_cast<AsyncOperation*>(NativeRecordOfHolder(self));
    if (operation == nullptr)
        return nullptr;
    return ObjectToMonoObject(static_cast<AssetBundleCreateOperation*>(operation)->GetAssetBundle());
}

} // namespace

void RegisterCoroutineBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("MonoBehaviour", "Invoke", MonoBehaviour_Invoke),
        KESTROM_CALL("MonoBehaviour", "InvokeRepeating", MonoBehaviour_InvokeRepeating),
        KESTROM_CALL("MonoBehaviour", "CancelInvoke", MonoBehaviour_CancelInvoke),
        KESTROM_CALL("MonoBehaviour", "StartCoroutine", MonoBehaviour_StartCoroutine),
        KESTROM_CALL("MonoBehaviour", "StartCoroutine_Auto", MonoBehaviour_StartCoroutine_Auto),
        KESTROM_CALL("MonoBehaviour", "StopCoroutine", MonoBehaviour_StopCoroutine),
        KESTROM_CALL("Coroutine", "ReleaseCoroutine", Coroutine_ReleaseCoroutine),
    };
    RegisterInternalCallTable(kCalls);
}

void RegisterAsyncOperationBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("AsyncOperation", "InternalDestroy", AsyncOperation_InternalDestroy),
        KESTROM_CALL("AssetBundleCreateRequest", "get_assetBundle", AssetBundleCreateRequest_get_assetBundle),
    };
    RegisterInternalCallTable(kCalls);
}
