// The internal calls of KestromEngine.ScriptUpdateLoop.

#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Mono/ScriptUpdateBatch.h"

// The table is static because it must outlast this call if the registrar keeps pointers to its
// rows rather than copying them.
void RegisterScriptUpdateLoopBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("ScriptUpdateLoop", "CallThroughEngine", CallScriptThroughEngine),
        KESTROM_CALL("ScriptUpdateLoop", "LogException", LogScriptUpdateException),
    };
    RegisterInternalCallTable(kCalls);
}
