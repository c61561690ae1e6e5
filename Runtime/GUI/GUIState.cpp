/*
 * Hands out control IDs by matching each call's hint against the pairs remembered from the last
 * pass, and keeps the global record with the shared counter.
 */
#include "Runtime/GUI/GUIState.h"

namespace
{

GlobalGUIState s_GlobalGUIState;

} // namespace

int IDList::CalculateNextFromHintList(int hint)
{
    for (size_t i = size_t(m_Index); i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].first != hint)
            continue;
        m_Index = int(i) + 1;
        if (m_Entries[i].second != 0)
            return m_Entries[i].second;
        break;
    }
    const int id = GetGlobalGUIState().nextControlID++;
    m_Entries.emplace_back(hint, id);
    // The new pair goes at the end, so until ResetIdx later calls find nothing and get fresh IDs
    // too.
    m_Index = int(m_Entries.size());
    return id;
}

void IDList::SkipToControlID(int id)
{
    for (size_t i = size_t(m_Index); i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].second == id)
        {
            m_Index = int(i);
            return;
        }
    }
}

GlobalGUIState& GetGlobalGUIState()
{
    return s_GlobalGUIState;
}

void ResetGlobalGUIState()
{
    s_GlobalGUIState = GlobalGUIState();
}
