#include "Runtime/BaseClasses/DynamicBitset.h"

void DynamicBitset::resize(size_t bitCount, bool value)
{
    if (bitCount == 0)
    {
        m_BitCount = 0;
        std::vector<uint32_t>().swap(m_Words);
        return;
    }
    size_t oldCount = m_BitCount;
    m_Words.resize((bitCount + 31) / 32, value ? ~uint32_t(0) : 0);
    m_BitCount = bitCount;
    // Bits that were past the old end share a word with old bits: give them value too.
    for (size_t bit = oldCount; bit < bitCount && (bit & 31) != 0; ++bit)
        set(bit, value);
    ClearBitsPastEnd();
}

void DynamicBitset::assign(size_t bitCount, bool value)
{
    resize(0);
    resize(bitCount, value);
}

// Bits beyond the count in the last word stay 0, so whole-word comparisons
// and counts never see stray bits.
void DynamicBitset::ClearBitsPastEnd()
{
    size_t usedInLastWord = m_BitCount & 31;
    if (usedInLastWord != 0)
        m_Words.back() &= (uint32_t(1) << usedInLastWord) - 1;
}
