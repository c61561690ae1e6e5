#pragma once
// Block caches over memory: a growable byte array that objects are written
// into and read back from, and a run of fixed blocks owned by the caller.

#include <vector>

#include "Runtime/Serialize/CacheBase.h"

// Reads and writes a byte array that the caller owns, 256 bytes per block.
// Locking a block for write grows the array; SetFileLength trims it.
class MemoryCacher : public CacheBase
{
public:
    static constexpr UInt32 kBlockSize = 256;

    MemoryCacher(std::vector<UInt8>& data, UInt32 length);

    void LockCacheBlock(SInt32 block, UInt8** begin, UInt8** end) override;
    void LockCacheBlockForWrite(SInt32 block, UInt8** begin, UInt8** end) override;
    void UnlockCacheBlock(SInt32 block) override;
    bool SetFileLength(UInt32 length) override;
    UInt32 GetFileLength() const override { return m_Length; }
    void DirectRead(void* destination, UInt32 position, size_t size) override;
    UInt32 GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }

    SInt32 GetLockCount() const { return m_LockCount; }

private:
    std::vector<UInt8>* m_Data;
    UInt32 m_Length;
    SInt32 m_LockCount;
};

// Reads a stream held in blocks of 102400 bytes (the last one may be short);
// the block pointers and the blocks belong to the caller.
class MemoryCacherReadBlocks : public CacheBase
{
public:
    static constexpr UInt32 kBlockSize = 102400;

    MemoryCacherReadBlocks(UInt8** blocks, UInt32 totalSize);

    void LockCacheBlock(SInt32 block, UInt8** begin, UInt8** end) override;
    void LockCacheBlockForWrite(SInt32, UInt8** begin, UInt8** end) override;
    void UnlockCacheBlock(SInt32) override {}
    bool SetFileLength(UInt32) override { return false; }
    UInt32 GetFileLength() const override { return m_TotalSize; }
    void DirectRead(void* destination, UInt32 position, size_t size) override;
    UInt32 GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "none"; }

private:
    UInt32 GetBlockCount() const { return (m_TotalSize + kBlockSize - 1) / kBlockSize; }

    UInt8** m_Blocks;
    UInt32 m_TotalSize;
};
