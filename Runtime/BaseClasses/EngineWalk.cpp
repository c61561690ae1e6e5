/*
 * Tracks the open walks per thread: scopes join the list when constructed and leave it when
 * destroyed.
 */
#include "Runtime/BaseClasses/EngineWalk.h"

#include "Runtime/Threads/StackScopes.h"

namespace
{
thread_local StackScopeList t_Walks;
}

EngineWalkScope::EngineWalkScope(const char* what, EngineWalkRefuses refuses) : m_What(what), m_Refuses(refuses)
{
    t_Walks.Open(this);
}

EngineWalkScope::~EngineWalkScope()
{
    t_Walks.Close(this);
}

// Kept out of line, so the stack position comes from its own frame.
__attribute__((noinline)) const EngineWalkScope* CurrentEngineWalk()
{
    return static_cast<const EngineWalkScope*>(t_Walks.Innermost(KESTROM_STACK_HERE()));
}
