/*
 * Binds native functions to managed method names and keeps a list of the names bound.
 * RegisterInternalCalls runs each class's registration function, which passes its table to
 * RegisterInternalCallTable; there an entry's gate is filled before the runtime learns of the
 * call.
 */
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

namespace
{

int Strictness(EngineEntryKind kind)
{
    switch (kind)
    {
    case EngineEntryKind::kAnyThread:
        return 0;
    case EngineEntryKind::kMainThread:
        return 1;
    default:
        return 2;
    }
}

void FillGate(EngineEntryGate& gate, const char* fullName)
{
    const EngineEntryKind kind = ClassifyEngineEntry(fullName);
    // Name and kind change together, so the gate carries the name that gave it its kind; on a tie
    // the first name stays.
    if (gate.fullName == nullptr || Strictness(kind) > Strictness(gate.kind))
    {
        gate.fullName = fullName;
        gate.kind = kind;
    }
}

} // namespace

void RegisterInternalCallTable(const InternalCall* calls, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (calls[i].gate != nullptr)
            FillGate(*calls[i].gate, calls[i].fullName);
        AddInternalCall(calls[i].fullName, calls[i].function);
        // Only the pointer is kept, so the name's text must outlive the list; KESTROM_CALL
        // supplies string literals.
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
