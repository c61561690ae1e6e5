#pragma once
// A growable set of bits in 32-bit words: bit n is bit (n mod 32) of word
// n / 32. The class registry keeps its derivation matrix in one and the
// message handler its support matrix; both hand the raw word pointer to their
// hot bit tests, so the words stay contiguous.

#include <cstddef>
#include <cstdint>
#include <vector>

class DynamicBitset
{
public:
    DynamicBitset() : m_BitCount(0) {}

    // New bits take value; existing bits keep theirs. Resizing to 0 frees the words.
    void resize(size_t bitCount, bool value = false);
    // Resizes to bitCount bits, all set to value.
    void assign(size_t bitCount, bool value);

    void set(size_t bit) { m_Words[bit >> 5] |= WordBit(bit); }
    void reset(size_t bit) { m_Words[bit >> 5] &= ~WordBit(bit); }
    void set(size_t bit, bool value)
    {
        if (value)
            set(bit);
        else
            reset(bit);
    }
    bool test(size_t bit) const { return (m_Words[bit >> 5] & WordBit(bit)) != 0; }

    size_t size() const { return m_BitCount; }
    size_t word_count() const { return m_Words.size(); }
    const uint32_t* words() const { return m_Words.empty() ? nullptr : m_Words.data(); }

private:
    static uint32_t WordBit(size_t bit) { return uint32_t(1) << (bit & 31); }
    void ClearBitsPastEnd();

    size_t m_BitCount;
    std::vector<uint32_t> m_Words;
};
