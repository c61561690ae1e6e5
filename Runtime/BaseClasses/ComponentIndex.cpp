#include "Runtime/BaseClasses/ComponentIndex.h"

#include <algorithm>

namespace
{
const char s_UnknownKeyTag = 0;
}

const void* const ComponentIndex::kUnknownKey = &s_UnknownKeyTag;

// A joining component takes the highest place so far: the search from the
// back finds where it goes at once.
void ComponentIndex::Add(int classID, const void* key, std::uint64_t place)
{
    std::vector<Group>::iterator group =
        std::find_if(m_Groups.begin(), m_Groups.end(),
                     [&](const Group& each) { return each.classID == classID && each.key == key; });
    if (group == m_Groups.end())
    {
        m_Groups.push_back(Group{classID, key, {}});
        group = m_Groups.end() - 1;
    }
    FrontGapVector<std::uint64_t>& places = group->places;
    if (places.empty() || places.back() < place)
        places.push_back(place);
    else
        places.insert(std::lower_bound(places.begin(), places.end(), place), place);
}

bool ComponentIndex::Remove(int classID, const void* key, std::uint64_t place)
{
    for (std::vector<Group>::iterator group = m_Groups.begin(); group != m_Groups.end(); ++group)
    {
        if (group->classID != classID || group->key != key)
            continue;
        FrontGapVector<std::uint64_t>& places = group->places;
        std::vector<std::uint64_t>::iterator found = std::lower_bound(places.begin(), places.end(), place);
        if (found == places.end() || *found != place)
            return false;
        places.erase(found);
        // Scripts come and go: groups left empty must not pile up.
        if (places.empty())
            m_Groups.erase(group);
        return true;
    }
    return false;
}
