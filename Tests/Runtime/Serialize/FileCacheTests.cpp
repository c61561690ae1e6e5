// Reading files through the block cache and the pool of open files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Common/LogCapture.h"

namespace
{
// Gives each test a temporary folder of its own and removes it with its contents afterwards. File
// contents follow a formula, so tests work out expected bytes from positions instead of keeping a
// copy.
class FileCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/kestrom-filecache-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Folder = folder;
    }
    void TearDown() override { DeleteFileOrDirectory(m_Folder); }

    // A file whose byte i is (i * 7) & 0xFF.
    std::string MakeFile(const std::string& name, size_t size)
    {
        std::vector<UInt8> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = UInt8(i * 7);
        std::string path = AppendPathName(m_Folder, name);
        EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path));
        return path;
    }
    // Must stay the same formula as in MakeFile, since the expected values come from here.
    static UInt8 ByteAt(size_t i) { return UInt8(i * 7); }

    std::string m_Folder;
};

// Counts as one use of the block: it becomes the most recently used, and being unlocked again it
// may be evicted.
void LockAndUnlock(FileCacherRead& cache, SInt32 block)
{
    UInt8* begin;
    UInt8* end;
    cache.LockCacheBlock(block, &begin, &end);
    cache.UnlockCacheBlock(block);
}
}  // namespace

TEST_F(FileCacheTest, TheLastBlockHoldsOnlyTheFilesTail)
{
    // One byte more than a 16384-byte block, so block 1 holds a single byte and its end pointer
    // must stop there, not at the full block size.
    FileCacherRead cache(MakeFile("data", 16385), 16384, 2);
    EXPECT_EQ(16385u, cache.GetFileLength());
    UInt8* begin;
    UInt8* end;
    cache.LockCacheBlock(1, &begin, &end);
    ASSERT_EQ(1, end - begin);
    EXPECT_EQ(ByteAt(16384), *begin);
    cache.UnlockCacheBlock(1);
}

TEST_F(FileCacheTest, LockedBlocksAreNeverEvictedAndUnlockingEvictsTheLeastRecent)
{
    FileCacherRead cache(MakeFile("data", 5 * 1024), 1024, 2);
    UInt8* begin;
    UInt8* end;
    cache.LockCacheBlock(0, &begin, &end);
    cache.LockCacheBlock(1, &begin, &end);
    // The limit is two blocks, but both are locked, so the cache exceeds it for now instead of
    // failing or dropping one in use.
    cache.LockCacheBlock(2, &begin, &end);
    EXPECT_EQ(3u, cache.GetCachedBlockCount());
    cache.UnlockCacheBlock(0);  // the only unlocked block goes
    EXPECT_FALSE(cache.IsBlockCached(0));
    EXPECT_EQ(2u, cache.GetCachedBlockCount());
    cache.UnlockCacheBlock(2);
    cache.UnlockCacheBlock(1);

    LockAndUnlock(cache, 2);   // 1 is now the least recently used
    // A third block again exceeds the limit, and with nothing locked the oldest, block 1, has to
    // go.
    LockAndUnlock(cache, 4);
    EXPECT_TRUE(cache.IsBlockCached(2));
    EXPECT_TRUE(cache.IsBlockCached(4));
    EXPECT_FALSE(cache.IsBlockCached(1));
}

TEST_F(FileCacheTest, ASixthFileClosesTheLeastRecentlyUsedOne)
{
    std::vector<std::unique_ptr<FileCacherRead>> caches;
    for (int i = 0; i < 6; ++i)
        caches.emplace_back(new FileCacherRead(MakeFile("file" + std::to_string(i), 3000), 1024, 2));
    // Five files fill the pool of open files; the sixth cache exists but has not been read through
    // yet.
    for (int i = 0; i < 5; ++i)
        LockAndUnlock(*caches[i], 0);
    // Block 1 is not cached yet, so the file really has to be read, which renews its place in the
    // pool.
    LockAndUnlock(*caches[0], 1);  // file 1 becomes the least recently used
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(caches[i]->IsFileOpen()) << i;

    LockAndUnlock(*caches[5], 0);
    EXPECT_FALSE(caches[1]->IsFileOpen());
    EXPECT_TRUE(caches[5]->IsFileOpen());

    // Reading file 1 again opens it again, at the cost of file 2.
    UInt8* begin;
    UInt8* end;
    // Block 2 was never loaded, so the file is needed again. By now the order of use is 2, 3, 4,
    // 0, 5, and file 2 is closed.
    caches[1]->LockCacheBlock(2, &begin, &end);
    EXPECT_TRUE(caches[1]->IsFileOpen());
    EXPECT_FALSE(caches[2]->IsFileOpen());
    EXPECT_EQ(ByteAt(2048), *begin);
    caches[1]->UnlockCacheBlock(2);

    // A destroyed cache leaves the pool: its slot is the first to be taken.
    caches[3].reset();
    // File 2 takes the slot that file 3 left, so none of the other four has to close.
    LockAndUnlock(*caches[2], 1);
    for (int i : {0, 1, 2, 4, 5})
        EXPECT_TRUE(caches[i]->IsFileOpen()) << i;
}

TEST_F(FileCacheTest, ReaderOverAFileCrossesBlocksAndReadsLargeRangesDirectly)
{
    std::string path = MakeFile("data", 10000);
    FileCacherRead cache(path, 1024, 2);
    CacheReader reader;
    // The first four bytes end exactly at the block boundary 1024, so the bulk read starts
    // aligned.
    reader.InitRead(cache, 1020, 8000);
    UInt32 value = 0;
    reader.Read(value);
    EXPECT_EQ(UInt32(ByteAt(1020)) | UInt32(ByteAt(1021)) << 8 | UInt32(ByteAt(1022)) << 16 | UInt32(ByteAt(1023)) << 24,
              value);
    // From 1024 this spans four whole blocks, up to 5120, and 904 bytes of the next, ending at
    // 6024.
    std::vector<UInt8> bulk(5000);
    reader.Read(bulk.data(), bulk.size());
    for (size_t i = 0; i < bulk.size(); ++i)
        ASSERT_EQ(ByteAt(1024 + i), bulk[i]) << i;
    // A read larger than the whole cache must not push it over its limit of two blocks.
    EXPECT_LE(cache.GetCachedBlockCount(), 2u);
    EXPECT_EQ(6024u, reader.End());
}

TEST_F(FileCacheTest, DirectReadPastTheEndReportsAndZeroFills)
{
    FileCacherRead cache(MakeFile("data", 100), 1024, 2);
    LogCapture log;
    std::vector<UInt8> out(20, 0xEE);
    // Asks for 90 to 109 of a 100-byte file: ten bytes are real, and the other ten must be zeroed
    // over the 0xEE filling.
    cache.DirectRead(out.data(), 90, out.size());
    EXPECT_EQ(1, log.Count("m_FileSize - position < size"));
    EXPECT_EQ(ByteAt(99), out[9]);
    EXPECT_EQ(0, out[10]);
}

TEST_F(FileCacheTest, AMissingFileIsReportedAndReadsAsOutOfBounds)
{
    LogCapture log;
    std::string path = AppendPathName(m_Folder, "missing");
    FileCacherRead cache(path, 1024, 2);
    EXPECT_EQ(0u, cache.GetFileLength());
    std::vector<UInt8> out(4, 0xEE);
    cache.DirectRead(out.data(), 0, out.size());
    // Counted after both the constructor and the direct read, which together log the failure to
    // open once.
    EXPECT_EQ(1, log.Count("Could not open file " + path + " for read"));
    EXPECT_EQ(std::vector<UInt8>(4, 0), out);

    CacheReader reader;
    reader.InitRead(cache, 0, 16);
    UInt32 value = 1;
    reader.Read(value);
    EXPECT_EQ(0u, value);
    // Four bytes fit the range of 16 but not a stream of length 0, so only the stream check
    // reports.
    EXPECT_EQ(1, log.Count("The file '" + path + "' is corrupted!"));
    reader.End();
}
