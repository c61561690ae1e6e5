#pragma once
// The components of one crowded game object, grouped by class and by the
// key of the messages they answer by name, each group in component order.
// A component is known by its place: a number its game object gives it when
// it joins, growing along the component list, so that a group's places stay
// sorted whatever is removed before them. The game object keeps the index
// up to date as components join and leave and drops it when its list is
// rewritten (ComponentIndex users: GameObject only).

#include <cstdint>
#include <vector>

#include "Runtime/Utilities/FrontGapVector.h"

class ComponentIndex
{
public:
    // The key of a pair whose component is not loaded yet: its group may
    // hold components of any key, so a search looks at each of them.
    static const void* const kUnknownKey;

    struct Group
    {
        int classID;
        const void* key;
        FrontGapVector<std::uint64_t> places; // ascending
    };

    void Add(int classID, const void* key, std::uint64_t place);
    // False when no group of that class and key holds the place.
    bool Remove(int classID, const void* key, std::uint64_t place);
    const std::vector<Group>& GetGroups() const { return m_Groups; }

private:
    std::vector<Group> m_Groups;
};
