#pragma once
// Reading serialized files through a small block cache. Each file keeps a few
// blocks in memory and evicts the least recently used unlocked one; all
// FileCacherRead objects share a pool of at most five open files, closing the
// least recently used file when another one needs a slot.

#include <map>
#include <string>

#include "Runtime/Serialize/CacheBase.h"
#include "Runtime/Utilities/File.h"

class FileCacherRead : public CacheBase
{
public:
    // The persistent manager reads in 16384-byte blocks, two per file.
    FileCacherRead(const std::string& path, UInt32 cacheSize, UInt32 maxCachedBlocks);
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    void LockCacheBlock(SInt32 block, UInt8** begin, UInt8** end) override;
    // Read-only: locking for write hands out nothing.
    void LockCacheBlockForWrite(SInt32, UInt8** begin, UInt8** end) override { *begin = *end = nullptr; }
    void UnlockCacheBlock(SInt32 block) override;
    bool SetFileLength(UInt32) override { return false; }
    UInt32 GetFileLength() const override { return m_FileSize; }
    void DirectRead(void* destination, UInt32 position, size_t size) override;
    UInt32 GetCacheSize() const override { return m_CacheSize; }
    std::string GetPathName() const override { return m_Path; }

    // For tests and statistics.
    size_t GetCachedBlockCount() const { return m_CachedBlocks.size(); }
    bool IsBlockCached(SInt32 block) const { return m_CachedBlocks.count(block) != 0; }
    bool IsFileOpen() const { return m_File.IsOpen(); }

    // At most this many files are open for reading across all caches.
    static constexpr int kOpenFileSlots = 5;

private:
    struct CacheBlock
    {
        UInt8* data;
        SInt32 block;
        UInt32 lockCount;
        UInt32 lastUsed;
    };

    CacheBlock& LoadBlock(SInt32 block);
    void EvictLeastRecentlyUsed();
    // Valid bytes of a block: the last one may be short, those beyond are empty.
    UInt32 GetBlockLength(SInt32 block) const;

    std::map<SInt32, CacheBlock> m_CachedBlocks;
    UInt32 m_CacheSize;
    UInt32 m_MaxCachedBlocks;
    UInt32 m_FileSize;
    UInt32 m_UseCounter;
    std::string m_Path;
    File m_File;
};
