// The internal calls of KestromEngine.Behaviour and of the script
// component's constructor.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Export/ExportUtility.h"

namespace
{

void Behaviour_set_enabled(MonoObject* self, MonoBoolean enabled)
{
    if (Behaviour* behaviour = ScriptingSelf<Behaviour>(self))
        behaviour->SetEnabled(enabled != 0);
}

// The engine binds script instances itself; a script's constructor has nothing to add.
void MonoBehaviour_ctor(MonoObject*) {}

} // namespace

void RegisterBehaviourBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Behaviour", "set_enabled", Behaviour_set_enabled),
    };
    RegisterInternalCallTable(kCalls);
}

void RegisterMonoBehaviourBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("MonoBehaviour", ".ctor", MonoBehaviour_ctor),
    };
    RegisterInternalCallTable(kCalls);
}
