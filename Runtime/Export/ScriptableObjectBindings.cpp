// The internal calls of KestromEngine.ScriptableObject.

#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Scripting/ScriptObjectServices.h"

namespace
{

// Bound as the managed constructor itself, so the managed object already exists when this runs;
// what remains is to make the engine object for it.
void ScriptableObject_ctor(MonoObject* self)
{
    CreateScriptableObjectFromManaged(self);
}

} // namespace

void RegisterScriptableObjectBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("ScriptableObject", ".ctor", ScriptableObject_ctor),
    };
    RegisterInternalCallTable(kCalls);
}
