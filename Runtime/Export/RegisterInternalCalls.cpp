#include "Runtime/Export/RegisterInternalCalls.h"

#include <mono/metadata/loader.h>

namespace
{
size_t s_RegisteredCallCount = 0;
}

void RegisterInternalCallTable(const InternalCall* calls, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        mono_add_internal_call(calls[i].fullName, calls[i].function);
    s_RegisteredCallCount += count;
}

void RegisterInternalCalls()
{
#define KESTROM_CALL_BINDINGS_REGISTRATION(Name) Register##Name##Bindings();
    KESTROM_INTERNAL_CALL_CLASSES(KESTROM_CALL_BINDINGS_REGISTRATION)
#undef KESTROM_CALL_BINDINGS_REGISTRATION
}

size_t GetRegisteredInternalCallCount()
{
    return s_RegisteredCallCount;
}
