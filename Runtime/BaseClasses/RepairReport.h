#pragma once
// Counts the faults one repair of loaded data finds in one list (a game
// object's components, a transform's children). The first few are described
// one by one and the rest only counted, so that a damaged file repeating a
// fault a million times logs a bounded number of lines.

class RepairFaultCount
{
public:
    static constexpr int kDescribedFaults = 3;

    // Counts a fault; true while it is among those described one by one.
    bool CountAndDescribe() { return ++m_Faults <= kDescribedFaults; }
    // The faults counted but not described.
    int Undescribed() const { return m_Faults > kDescribedFaults ? m_Faults - kDescribedFaults : 0; }

private:
    int m_Faults = 0;
};
