#include "Runtime/Export/RegisterInternalCalls.h"

#include <mono/metadata/loader.h>

namespace
{
std::vector<const char*> s_RegisteredCallNames;
}

void AddInternalCall(const char* fullName, const void* function)
{
    mono_dangerous_add_raw_internal_call(fullName, function);
}

void RegisterInternalCallTable(const InternalCall* calls, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        AddInternalCall(calls[i].fullName, calls[i].function);
        s_RegisteredCallNames.push_back(calls[i].fullName);
    }
}

void RegisterInternalCalls()
{
#define KESTROM_CALL_BINDINGS_REGISTRATION(Name) Register##Name##Bindings();
    KESTROM_INTERNAL_CALL_CLASSES(KESTROM_CALL_BINDINGS_REGISTRATION)
#undef KESTROM_CALL_BINDINGS_REGISTRATION
}

size_t GetRegisteredInternalCallCount()
{
    return s_RegisteredCallNames.size();
}

const std::vector<const char*>& GetRegisteredInternalCallNames()
{
    return s_RegisteredCallNames;
}
