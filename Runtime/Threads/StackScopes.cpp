/*
 * Prunes lazily: each public call first pops the scopes lying below the address it is given, which
 * also keeps the vector in descending order.
 */
#include "Runtime/Threads/StackScopes.h"

#include <functional>

void StackScopeList::DropBelow(const void* address, bool inclusive)
{
    // std::less orders unrelated pointers totally, which the built-in operator does not promise.
    std::less<const void*> below;
    while (!m_Scopes.empty() && (below(m_Scopes.back(), address) || (inclusive && m_Scopes.back() == address)))
        m_Scopes.pop_back();
}

void StackScopeList::Open(const void* scope)
{
    DropBelow(scope, true);
    m_Scopes.push_back(scope);
}

void StackScopeList::Close(const void* scope)
{
    DropBelow(scope, true);
}

size_t StackScopeList::Depth(const void* here)
{
    DropBelow(here, false);
    return m_Scopes.size();
}

const void* StackScopeList::Innermost(const void* here)
{
    DropBelow(here, false);
    return m_Scopes.empty() ? nullptr : m_Scopes.back();
}
