/*
 * Collects work that a read leaves for the main thread. LoadFollowUpScope registers a list for the
 * current thread, LeaveForMainThread adds to the innermost one, and RunAll or DropAll later
 * empties it, handing each entry's data to its run or drop function.
 */
#include "Runtime/Serialize/LoadFollowUps.h"

#include <utility>

#include "Runtime/Threads/StackScopes.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
thread_local StackScopeList t_Reads;
}

LoadFollowUps::LoadFollowUps(LoadFollowUps&& other) noexcept
    : m_List(std::move(other.m_List)), m_Keys(std::move(other.m_Keys)), m_Refused(other.m_Refused)
{
    // A moved-from container need not be empty, and leftover keys would make later adds fail as
    // duplicates.
    other.m_List.clear();
    other.m_Keys.clear();
}

LoadFollowUps& LoadFollowUps::operator=(LoadFollowUps&& other) noexcept
{
    if (this != &other)
    {
        // Dropped first, or the replaced entries' data would never be released.
        DropAll();
        m_List = std::move(other.m_List);
        m_Keys = std::move(other.m_Keys);
        m_Refused = other.m_Refused;
        other.m_List.clear();
        other.m_Keys.clear();
    }
    return *this;
}

LoadFollowUps::~LoadFollowUps()
{
    DropAll();
}

bool LoadFollowUps::Add(const LoadFollowUp& followUp)
{
    if (IsFull() || !m_Keys.insert(followUp.key).second)
        return false;
    m_List.push_back(followUp);
    return true;
}

std::vector<LoadFollowUp> LoadFollowUps::Take()
{
    std::vector<LoadFollowUp> list = std::move(m_List);
    m_List.clear();
    m_Keys.clear();
    return list;
}

void LoadFollowUps::RunAll()
{
    // Take empties the list before the first call, so work added by a run function waits for the
    // next RunAll.
    for (const LoadFollowUp& followUp : Take())
        followUp.run(followUp.data);
}

void LoadFollowUps::DropAll()
{
    for (const LoadFollowUp& followUp : Take())
        followUp.drop(followUp.data);
}

LoadFollowUpScope::LoadFollowUpScope(LoadFollowUps& list) : m_List(list)
{
    t_Reads.Open(this);
}

LoadFollowUpScope::~LoadFollowUpScope()
{
    t_Reads.Close(this);
}

__attribute__((noinline)) LeftForMainThread LeaveForMainThread(const LoadFollowUp& followUp)
{
    const auto* read = static_cast<const LoadFollowUpScope*>(t_Reads.Innermost(KESTROM_STACK_HERE()));
    if (read == nullptr)
        return LeftForMainThread::kNoReadOpen;
    if (read->m_List.Add(followUp))
        return LeftForMainThread::kLeft;
    // Add kept nothing, so the data is released here; if the list isn't full, the key was a
    // duplicate, which counts as left.
    followUp.drop(followUp.data);
    if (!read->m_List.IsFull())
        return LeftForMainThread::kLeft;
    if (read->m_List.FirstRefusal())
        ErrorString(FormatString("A read on the loading thread left more than %zu pieces of work for the main thread; "
                             "the rest is not done",
                             kLoadFollowUpsPerRead));
    return LeftForMainThread::kRefused;
}
