#pragma once
// What one load may make that no stored byte stands behind, shared by all
// the reads of that load. An element without fields costs nothing in the
// stream, so a reader that bounded such elements per object would let a file
// of many small objects multiply the allowance by their number: a thousand
// script components of 32 bytes each once made 65 million objects. A stored
// file (a level, a bundle, shared assets) carries one allowance, and every
// object read from it takes from the same one.
//
// Taken from the loading thread and the main thread alike, so the count is
// atomic; nothing waits on it.

#include <atomic>
#include <cstddef>

// Objects one load may make beyond one for each byte it reads.
const size_t kLoadObjectAllowance = 65536;

class LoadAllowance
{
public:
    explicit LoadAllowance(size_t objects = kLoadObjectAllowance) : m_Left(objects), m_Refused(false) {}
    LoadAllowance(const LoadAllowance&) = delete;
    LoadAllowance& operator=(const LoadAllowance&) = delete;

    // Takes count objects; false, and nothing is left, when they do not fit.
    bool Take(size_t count);
    size_t GetLeft() const { return m_Left.load(std::memory_order_relaxed); }
    // True for the first refusal only, so a load reports its damage once.
    bool IsFirstRefusal() { return !m_Refused.exchange(true, std::memory_order_relaxed); }

private:
    std::atomic<size_t> m_Left;
    std::atomic<bool> m_Refused;
};
