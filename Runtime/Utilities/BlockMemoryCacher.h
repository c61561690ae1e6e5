#pragma once
// A growable in-memory stream of fixed 256-byte blocks, the medium that
// cloning writes each source object into and reads its copy back from. The
// blocks and the block table come from the allocator given at construction
// (cloning passes per-frame temporary memory, whose release costs nothing),
// and the blocks that a stream leaves behind are reused by the next one
// written from position 0, so one cacher serves a whole clone.

#include "Runtime/Serialize/CacheBase.h"

class BaseAllocator;

class BlockMemoryCacher : public CacheBase
{
public:
    static constexpr UInt32 kBlockSize = 256;

    explicit BlockMemoryCacher(BaseAllocator& allocator);
    // Gives every block back, last first, then the block table.
    ~BlockMemoryCacher() override;
    BlockMemoryCacher(const BlockMemoryCacher&) = delete;
    BlockMemoryCacher& operator=(const BlockMemoryCacher&) = delete;

    // A block beyond the table is empty (begin == end), never a read of it.
    void LockCacheBlock(SInt32 block, UInt8** begin, UInt8** end) override;
    void LockCacheBlockForWrite(SInt32 block, UInt8** begin, UInt8** end) override;
    void UnlockCacheBlock(SInt32 block) override;
    // Keeps length / 256 + 1 blocks: a length on a block boundary keeps one spare.
    bool SetFileLength(UInt32 length) override;
    UInt32 GetFileLength() const override { return m_FileLength; }
    // Bytes that no block holds read as zeros.
    void DirectRead(void* destination, UInt32 position, size_t size) override;
    UInt32 GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }

    // Introspection for tests.
    SInt32 GetLockCount() const { return m_LockCount; }
    size_t GetBlockCount() const { return m_BlockCount; }
    size_t GetBlockCapacity() const { return m_BlockCapacity; }

private:
    static constexpr size_t kInitialBlockCapacity = 256;

    // Frees blocks at and above count (last first), grows the table when
    // needed and allocates the new blocks; contents are not cleared.
    void SetBlockCount(size_t count);
    void ReserveBlocks(size_t capacity);

    UInt32 m_FileLength;
    SInt32 m_LockCount;
    BaseAllocator* m_Allocator;
    UInt8** m_Blocks;
    size_t m_BlockCount;
    size_t m_BlockCapacity;
};
