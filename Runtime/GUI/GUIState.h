#pragma once
// Control IDs of the immediate-mode GUI. A control is recognised from one
// frame to the next by its ID, handed out in call order; each GUI user keeps
// an IDList of the (hint, ID) pairs it gave out last time, so a control
// keeps its ID while the ones around it come and go. Every script behaviour
// with OnGUI owns one list (GUIState); GUI code outside a behaviour uses the
// list of the global state. The counter behind fresh IDs is shared by all
// lists and only grows. Main thread only.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class IDList
{
public:
    void ResetIdx() { m_Index = 0; }
    // The remembered ID of the next entry with this hint from the index on,
    // or a fresh one appended.
    int CalculateNextFromHintList(int hint);
    // Moves the index to the first entry from the index on with this ID
    // (onto it, not past it); without one the index stays.
    void SkipToControlID(int id);

    int GetIndex() const { return m_Index; }
    size_t GetEntryCount() const { return m_Entries.size(); }

private:
    int m_Index = 0;
    std::vector<std::pair<int, int>> m_Entries; // hint, control ID
};

// One GUI user's record: its list, then the handle of the managed IDList that
// wraps it (whose native field holds this record's address).
struct GUIState
{
    IDList idList;
    uint32_t idListHandle = 0;
};

// The global record: the list for GUI code outside a behaviour and the
// counter every list takes fresh IDs from.
struct GlobalGUIState : GUIState
{
    int nextControlID = 1;
};

GlobalGUIState& GetGlobalGUIState();
// Back to its start: counter 1, an empty list, no handle (the owner of the
// handle frees it first).
void ResetGlobalGUIState();
