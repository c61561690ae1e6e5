// The internal calls of KestromEngine.WWW: a script's web request. The
// managed WWW's first field is the engine request, which it holds one
// reference on from InitWWW until DestroyWWW.

#include <mono/metadata/object.h>

#include "PlatformDependent/iPhonePlayer/WWW.h"
#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/DeferredRelease.h"

namespace
{

const char kDisposed[] = "WWW class has already been disposed.";

WWW* RequestOf(MonoObject* self)
{
    return self != nullptr ? static_cast<WWW*>(NativeRecordOfHolder(self)) : nullptr;
}

// Names and values alternate; an odd last element is ignored, and a later
// name replaces an earlier value.
WWW::WWWHeaders HeadersFromArray(MonoArray* fields)
{
    WWW::WWWHeaders headers;
    int count = GetArrayLengthOrZero(fields);
    for (int i = 0; i + 1 < count; i += 2)
    {
        headers[MonoStringToCpp(mono_array_get(fields, MonoString*, i))] =
            MonoStringToCpp(mono_array_get(fields, MonoString*, i + 1));
    }
    return headers;
}

void ReleaseRequest(void* request)
{
    static_cast<WWW*>(request)->Release();
}

void WWW_InitWWW(MonoObject* self, MonoString* url, MonoArray* postData, MonoArray* headerFields)
{
    const char* post = postData != nullptr ? mono_array_addr(postData, char, 0) : nullptr;
    int postLength = postData != nullptr ? GetArrayLength(postData) : -1;
    WWW* request = WWW::Create(MonoStringToCpp(url).c_str(), post, postLength, HeadersFromArray(headerFields), 1,
                               false, 0);
    request->Retain();
    NativeRecordOfHolder(self) = request;
}

void CancelAndReleaseRequest(void* request)
{
    static_cast<WWW*>(request)->Cancel();
    static_cast<WWW*>(request)->Release();
}

// Dispose cancels; the finalizer only lets go. Either may run on any thread
// (the finalizer's, a script's own): the request is taken from its holder
// once, and cancelled and released on the main thread, where its transfer
// lives.
void WWW_DestroyWWW(MonoObject* self, MonoBoolean cancel)
{
    if (self == nullptr)
        return;
    void* request = TakeRecord(NativeRecordOfHolder(self));
    if (request == nullptr)
        return;
    if (cancel)
        ReleaseOnMainThread(&CancelAndReleaseRequest, request);
    else
        DeferRelease(&ReleaseRequest, request);
}

MonoString* WWW_get_error(MonoObject* self)
{
    WWW* request = RequestOf(self);
    if (request == nullptr)
        return CreateMonoString("WWW request was cancelled");
    const char* error = request->GetError();
    return error != nullptr ? CreateMonoString(error) : nullptr;
}

int WWW_get_size(MonoObject* self)
{
    WWW* request = RequestOf(self);
    if (request == nullptr)
    {
        RaiseNullException(kDisposed);
        return 0;
    }
    return request->IsDownloadFinished() ? request->GetSize() : 0;
}

MonoArray* WWW_get_bytes(MonoObject* self)
{
    WWW* request = RequestOf(self);
    if (request == nullptr)
    {
        RaiseNullException(kDisposed);
        return nullptr;
    }
    MonoClass* byteClass = GetMonoManager()->GetCommonClasses().systemByte;
    if (!request->IsDownloadFinished())
        return CreateScriptingArray(nullptr, 0, byteClass);
    return CreateScriptingArray(request->GetData(), static_cast<size_t>(request->GetSize()), byteClass);
}

// A disposed request has nothing left to wait for.
MonoBoolean WWW_get_isDone(MonoObject* self)
{
    WWW* request = RequestOf(self);
    return request == nullptr || request->IsDone();
}

int WWW_get_maximumSize(MonoObject* self)
{
    WWW* request = RequestOf(self);
    if (request == nullptr)
    {
        RaiseNullException(kDisposed);
        return 0;
    }
    uint32_t bytes = request->GetMaximumSize();
    return bytes > 0x7fffffffu ? 0x7fffffff : static_cast<int>(bytes);
}

// Negative sizes allow no body at all.
void WWW_set_maximumSize(MonoObject* self, int bytes)
{
    WWW* request = RequestOf(self);
    if (request == nullptr)
    {
        RaiseNullException(kDisposed);
        return;
    }
    request->SetMaximumSize(bytes > 0 ? static_cast<uint32_t>(bytes) : 0u);
}

} // namespace

void RegisterWWWBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("WWW", "InitWWW", WWW_InitWWW),
        KESTROM_CALL("WWW", "DestroyWWW", WWW_DestroyWWW),
        KESTROM_CALL("WWW", "get_error", WWW_get_error),
        KESTROM_CALL("WWW", "get_size", WWW_get_size),
        KESTROM_CALL("WWW", "get_bytes", WWW_get_bytes),
        KESTROM_CALL("WWW", "get_isDone", WWW_get_isDone),
        KESTROM_CALL("WWW", "get_maximumSize", WWW_get_maximumSize),
        KESTROM_CALL("WWW", "set_maximumSize", WWW_set_maximumSize),
    };
    RegisterInternalCallTable(kCalls);
}
