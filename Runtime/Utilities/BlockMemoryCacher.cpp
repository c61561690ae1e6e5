/*
 * Holds a file's contents in memory as a table of separately allocated blocks of kBlockSize bytes.
 * SetFileLength and write locks set how many blocks exist, both through SetBlockCount, while read
 * locks and DirectRead work with what is there. Growing replaces only the pointer table, so
 * addresses handed out by a lock stay valid; shrinking frees the blocks dropped from the end.
 */
#include "Runtime/Utilities/BlockMemoryCacher.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Utilities/Allocator.h"

BlockMemoryCacher::BlockMemoryCacher(BaseAllocator& allocator)
    : m_FileLength(0)
    , m_LockCount(0)
    , m_Allocator(&allocator)
    , m_Blocks(nullptr)
    , m_BlockCount(0)
    , m_BlockCapacity(0)
{
    ReserveBlocks(kInitialBlockCapacity);
}

BlockMemoryCacher::~BlockMemoryCacher()
{
    SetBlockCount(0);
    m_Allocator->Deallocate(m_Blocks);
}

void BlockMemoryCacher::LockCacheBlock(SInt32 block, UInt8** begin, UInt8** end)
{
    // Counted even when the block is out of range and both pointers come back null, so such a lock
    // needs its unlock too.
    ++m_LockCount;
    if (block < 0 || size_t(block) >= m_BlockCount)
    {
        *begin = *end = nullptr;
        return;
    }
    UInt32 blockStart = UInt32(block) * kBlockSize;
    // Compared before subtracting, as the unsigned difference would wrap. A block that starts at
    // or past the file length yields an empty range.
    UInt32 remaining = m_FileLength > blockStart ? m_FileLength - blockStart : 0;
    *begin = m_Blocks[block];
    *end = *begin + std::min(remaining, kBlockSize);
}

void BlockMemoryCacher::LockCacheBlockForWrite(SInt32 block, UInt8** begin, UInt8** end)
{
    ++m_LockCount;
    if (block < 0)
    {
        *begin = *end = nullptr;
        return;
    }
    // Adds blocks without changing m_FileLength: bytes written past the length stay outside the
    // ranges of read locks until SetFileLength raises it.
    if (m_BlockCount < size_t(block) + 1)
        SetBlockCount(size_t(block) + 1);
    *begin = m_Blocks[block];
    *end = *begin + kBlockSize;
}

void BlockMemoryCacher::UnlockCacheBlock(SInt32)
{
    --m_LockCount;
}

bool BlockMemoryCacher::SetFileLength(UInt32 length)
{
    m_FileLength = length;
    // Keeps at least one block, even for length 0; a length of exactly two blocks gives three, the
    // last one empty.
    SetBlockCount(length / kBlockSize + 1);
    return true;
}

void BlockMemoryCacher::DirectRead(void* destination, UInt32 position, size_t size)
{
    UInt8* out = static_cast<UInt8*>(destination);
    // Applies to the first chunk only; later chunks start at the beginning of their block.
    // Positions beyond the table read as zeros.
    size_t offset = position % kBlockSize;
    size_t block = position / kBlockSize;
    while (size != 0)
    {
        size_t chunk = std::min(size_t(kBlockSize) - offset, size);
        if (block < m_BlockCount)
            std::memcpy(out, m_Blocks[block] + offset, chunk);
        else
            std::memset(out, 0, chunk);
        out += chunk;
        size -= chunk;
        offset = 0;
        ++block;
    }
}

void BlockMemoryCacher::SetBlockCount(size_t count)
{
    while (m_BlockCount > count)
        m_Allocator->Deallocate(m_Blocks[--m_BlockCount]);
    // Doubling keeps growth amortised; a jump past twice the capacity (one
    // large length) is taken whole, so the table always has room.
    if (m_BlockCapacity < count)
        ReserveBlocks(std::max(m_BlockCapacity * 2, count));
    while (m_BlockCount < count)
        m_Blocks[m_BlockCount++] = static_cast<UInt8*>(m_Allocator->Allocate(kBlockSize));
}

void BlockMemoryCacher::ReserveBlocks(size_t capacity)
{
    UInt8** blocks = static_cast<UInt8**>(m_Allocator->Allocate(capacity * sizeof(UInt8*)));
    // Only the first m_BlockCount entries are set; on the constructor's call there are none and no
    // old table to free.
    if (m_BlockCount != 0)
        std::memcpy(blocks, m_Blocks, m_BlockCount * sizeof(UInt8*));
    if (m_Blocks != nullptr)
        m_Allocator->Deallocate(m_Blocks);
    m_Blocks = blocks;
    m_BlockCapacity = capacity;
}
