/*
 * Keeps a thread's open deferrals in a list that each scope joins on construction and leaves on
 * destruction; a script read in between is appended to the innermost scope's vector, which the
 * scope's creator owns.
 */
#include "Runtime/BaseClasses/DeferredScriptConstruction.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Threads/StackScopes.h"

namespace
{
// By stack position: a copy a managed unwind left never lists again.
thread_local StackScopeList t_Deferrals;
}

ScriptConstructionDeferral::ScriptConstructionDeferral(std::vector<DeferredScriptConstruction>& listed)
    : m_Listed(listed)
{
    t_Deferrals.Open(this);
}

ScriptConstructionDeferral::~ScriptConstructionDeferral()
{
    t_Deferrals.Close(this);
}

__attribute__((noinline)) bool DeferScriptConstruction(const Object& script, void (*construct)(Object& script))
{
    const void* innermost = t_Deferrals.Innermost(KESTROM_STACK_HERE());
    if (innermost == nullptr)
        return false;
    // This is the pointer the constructor gave to Open, so the casts just restore its type.
    auto* deferral = static_cast<ScriptConstructionDeferral*>(const_cast<void*>(innermost));
    deferral->m_Listed.push_back(DeferredScriptConstruction{script.GetInstanceID(), construct});
    return true;
}
