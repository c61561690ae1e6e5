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
// And beyond that, for a stored file, this many for each byte of the file:
// the allowance grows with the file, so a valid file of many script
// components is read whole however many it holds (a list element of eight
// empty class fields, four bytes stored, makes nine objects; three lists of
// 6,000 such elements need 2.25 an element's byte beyond their own).
const size_t kLoadObjectsPerFileByte = 8;

// What a stored file of that many bytes may make beyond its reads' bytes.
inline size_t LoadObjectAllowanceOfFile(size_t fileBytes)
{
    return kLoadObjectAllowance + kLoadObjectsPerFileByte * fileBytes;
}
// Bytes of pixels one load may make with no stored byte behind them (maps an
// object fills from a stored size alone): four default terrains' worth.
const size_t kLoadByteAllowance = size_t(16) << 20;
// Bytes one load may make by copying or packing other stored objects once
// for each object that names them (a terrain's detail atlas and prototype
// geometry, its trees' material copies): a file of many small objects that
// all name one large one would otherwise multiply it. One terrain at its
// largest atlas (2048 a side with mipmaps, 22 MB) and its prototypes fit.
const size_t kLoadCopyByteAllowance = size_t(64) << 20;

class LoadAllowance
{
public:
    explicit LoadAllowance(size_t objects = kLoadObjectAllowance, size_t bytes = kLoadByteAllowance,
                           size_t copyBytes = kLoadCopyByteAllowance)
        : m_Left(objects), m_BytesLeft(bytes), m_CopyBytesLeft(copyBytes), m_Refused(false), m_CopyRefused(false)
    {
    }
    LoadAllowance(const LoadAllowance&) = delete;
    LoadAllowance& operator=(const LoadAllowance&) = delete;

    // Takes count objects; false, and nothing is left, when they do not fit.
    bool Take(size_t count) { return TakeFrom(m_Left, count); }
    size_t GetLeft() const { return m_Left.load(std::memory_order_relaxed); }
    // The same for bytes of pixels made without stored bytes.
    bool TakeBytes(size_t count) { return TakeFrom(m_BytesLeft, count); }
    size_t GetBytesLeft() const { return m_BytesLeft.load(std::memory_order_relaxed); }
    // The same for bytes made by copying or packing other stored objects.
    bool TakeCopyBytes(size_t count) { return TakeFrom(m_CopyBytesLeft, count); }
    size_t GetCopyBytesLeft() const { return m_CopyBytesLeft.load(std::memory_order_relaxed); }
    // True for the first refusal only, so a load reports its damage once.
    bool IsFirstRefusal() { return !m_Refused.exchange(true, std::memory_order_relaxed); }
    // The same for what a load's objects copy of others (a file that has run
    // out of maps may still copy, and should hear of that once too).
    bool IsFirstCopyRefusal() { return !m_CopyRefused.exchange(true, std::memory_order_relaxed); }

private:
    static bool TakeFrom(std::atomic<size_t>& left, size_t count);

    std::atomic<size_t> m_Left;
    std::atomic<size_t> m_BytesLeft;
    std::atomic<size_t> m_CopyBytesLeft;
    std::atomic<bool> m_Refused;
    std::atomic<bool> m_CopyRefused;
};
