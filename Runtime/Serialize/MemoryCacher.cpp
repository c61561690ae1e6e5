/*
 * Serves a byte stream block by block. A lock hands out the begin and end of one block, while
 * DirectRead copies a range and zeroes what lies past the end. One cache works on a growable
 * array, where a write lock makes room and SetFileLength settles the final length; the other reads
 * fixed blocks and refuses writes with an empty range.
 */
#include "Runtime/Serialize/MemoryCacher.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------- MemoryCacher

MemoryCacher::MemoryCacher(std::vector<UInt8>& data, UInt32 length)
    : m_Data(&data)
    , m_Length(length)
    , m_LockCount(0)
{
}

void MemoryCacher::LockCacheBlock(SInt32 block, UInt8** begin, UInt8** end)
{
    // Blocks beyond the stream (or beyond the array, should the length claim
    // more than it holds) are empty.
    size_t available = std::min<size_t>(m_Length, m_Data->size());
    size_t offset = std::min<size_t>(size_t(block) * kBlockSize, available);
    *begin = m_Data->data() + offset;
    *end = *begin + std::min<size_t>(available - offset, kBlockSize);
    ++m_LockCount;
}

void MemoryCacher::LockCacheBlockForWrite(SInt32 block, UInt8** begin, UInt8** end)
{
    // The array grows by whole blocks, so block 2 needs 3 * 256 = 768 bytes. Growing may move the
    // array, which ends pointers from earlier locks; m_Length stays as it was until SetFileLength.
    size_t needed = (size_t(block) + 1) * kBlockSize;
    if (m_Data->size() < needed)
        m_Data->resize(needed);
    *begin = m_Data->data() + size_t(block) * kBlockSize;
    *end = *begin + kBlockSize;
    ++m_LockCount;
}

void MemoryCacher::UnlockCacheBlock(SInt32)
{
    --m_LockCount;
}

bool MemoryCacher::SetFileLength(UInt32 length)
{
    m_Length = length;
    m_Data->resize(length);
    return true;
}

void MemoryCacher::DirectRead(void* destination, UInt32 position, size_t size)
{
    if (size == 0)
        return;
    // A read past the array copies what is there and zeroes the rest.
    size_t available = m_Data->size() > position ? std::min(size, m_Data->size() - position) : 0;
    // An empty vector may have a null data pointer, which memcpy must not get even for zero bytes.
    if (available != 0)
        std::memcpy(destination, m_Data->data() + position, available);
    std::memset(static_cast<UInt8*>(destination) + available, 0, size - available);
}

// ------------------------------------------------------ MemoryCacherReadBlocks

MemoryCacherReadBlocks::MemoryCacherReadBlocks(UInt8** blocks, UInt32 totalSize)
    : m_Blocks(blocks)
    , m_TotalSize(totalSize)
{
}

void MemoryCacherReadBlocks::LockCacheBlock(SInt32 block, UInt8** begin, UInt8** end)
{
    // With 250000 bytes there are 3 blocks, and the last one holds 250000 - 204800 = 45200 bytes.
    if (block < 0 || UInt32(block) >= GetBlockCount())
    {
        // The block table has no entry here: an empty block, not a read of it.
        *begin = *end = nullptr;
        return;
    }
    *begin = m_Blocks[block];
    *end = *begin + std::min<UInt32>(m_TotalSize - UInt32(block) * kBlockSize, kBlockSize);
}

void MemoryCacherReadBlocks::LockCacheBlockForWrite(SInt32, UInt8** begin, UInt8** end)
{
    *begin = *end = nullptr;
}

void MemoryCacherReadBlocks::DirectRead(void* destination, UInt32 position, size_t size)
{
    UInt8* out = static_cast<UInt8*>(destination);
    // Added in 64 bits, so position plus size cannot wrap before it is capped.
    uint64_t end = std::min<uint64_t>(uint64_t(position) + size, m_TotalSize);
    uint64_t at = position;
    while (at < end)
    {
        UInt32 block = UInt32(at / kBlockSize);
        UInt32 offset = UInt32(at % kBlockSize);
        // A chunk ends with its block: 20 bytes from position 102390 come as 10 from block 0 and
        // 10 from block 1.
        size_t chunk = size_t(std::min<uint64_t>(kBlockSize - offset, end - at));
        std::memcpy(out, m_Blocks[block] + offset, chunk);
        out += chunk;
        at += chunk;
    }
    size_t copied = size_t(at > position ? at - position : 0);
    if (copied < size)
        std::memset(out, 0, size - copied);
}
