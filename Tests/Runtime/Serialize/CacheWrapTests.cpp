// The cached reader and writer over block caches: block crossings, the byte
// range a reader is confined to, direct reads of whole blocks.

#include <gtest/gtest.h>

#include <numeric>

#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Tests/Common/LogCapture.h"

namespace
{
// Reports name the cache they came from: MemoryCacher goes by 'MemoryStream', while
// MemoryCacherReadBlocks further down goes by 'none'. The counts in these tests depend on that
// exact text.
const char* const kMemoryStreamCorrupted = "The file 'MemoryStream' is corrupted! Remove it and launch kestrom again!\n[Position out of bounds!]";

// A memory stream that counts how it is used.
class CountingCache : public MemoryCacher
{
public:
    CountingCache(std::vector<UInt8>& data, UInt32 length) : MemoryCacher(data, length) {}
    void LockCacheBlock(SInt32 block, UInt8** begin, UInt8** end) override
    {
        ++m_Locks;
        MemoryCacher::LockCacheBlock(block, begin, end);
    }
    void DirectRead(void* destination, UInt32 position, size_t size) override
    {
        // The size is noted before forwarding, so a test can tell one direct read of several
        // blocks from several smaller ones.
        m_DirectReads.push_back(size);
        MemoryCacher::DirectRead(destination, position, size);
    }
    int m_Locks = 0;
    std::vector<size_t> m_DirectReads;
};

// Byte i is i & 0xFF, so an expected value follows from its position: bytes 254 to 257 are FE, FF,
// 00, 01.
std::vector<UInt8> Sequence(size_t count)
{
    std::vector<UInt8> bytes(count);
    std::iota(bytes.begin(), bytes.end(), UInt8(0));
    return bytes;
}
}  // namespace

TEST(CacheReaderTest, ElementsSpanningTwoBlocksReadWhole)
{
    std::vector<UInt8> bytes = Sequence(600);
    MemoryCacher cache(bytes, 600);
    CacheReader reader;
    // The arguments are a start and a length, so the range runs from 254 up to 354. The start lies
    // two bytes before the 256-byte block boundary, which splits the first 4-byte read.
    reader.InitRead(cache, 254, 100);
    UInt32 value = 0;
    reader.Read(value);  // bytes 254, 255 | 256, 257
    // FE FF 00 01 read as a little-endian number.
    EXPECT_EQ(0x0100FFFEu, value);
    EXPECT_EQ(258u, reader.GetPosition());
    UInt8 next = 0;
    reader.Read(next);
    EXPECT_EQ(2, next);  // 258 & 0xFF
    // End gives the absolute position, not the bytes consumed: 254 + 4 + 1 = 259.
    EXPECT_EQ(259u, reader.End());
}

TEST(CacheReaderTest, ReadingPastTheRangeEndInsideTheFirstBlockYieldsZeros)
{
    std::vector<UInt8> bytes(64, 0x11);
    MemoryCacher cache(bytes, 64);
    LogCapture log;
    CacheReader reader;
    // The stream has 64 bytes and the range only 8, so the bytes after the range are present in
    // the locked block and only the range check can refuse them.
    reader.InitRead(cache, 0, 8);
    UInt32 value = 0;
    reader.Read(value);
    reader.Read(value);
    EXPECT_EQ(0x11111111u, value);  // the last element in range
    EXPECT_EQ(0u, log.Size());
    // Starts non-zero, so the 0 expected below proves that a refused read overwrites its
    // destination.
    UInt8 extra = 0xFF;
    reader.Read(extra);
    EXPECT_EQ(0, extra);
    EXPECT_EQ(1, log.Count(kMemoryStreamCorrupted));
    EXPECT_EQ(LogType_Error, log.Entries()[0].type);
    EXPECT_EQ(8u, reader.End());  // a failed access never moves the cursor
    EXPECT_EQ(1u, log.Size());
}

TEST(CacheReaderTest, BlocksAfterTheFirstAreAlsoCutAtTheRangeEnd)
{
    std::vector<UInt8> bytes(600, 0x33);
    MemoryCacher cache(bytes, 600);
    LogCapture log;
    CacheReader reader;
    // The range stops at 300, which is 44 bytes into block 1 (256 to 511). The read at 296 ends
    // exactly on the limit and must pass; the next one would cover 300 to 303.
    reader.InitRead(cache, 0, 300);
    reader.SetPosition(296);  // block 1
    UInt32 value = 0;
    reader.Read(value);
    EXPECT_EQ(0x33333333u, value);
    reader.Read(value);  // the next object's bytes are there, but not in range
    EXPECT_EQ(0u, value);
    EXPECT_EQ(1, log.Count(kMemoryStreamCorrupted));
    EXPECT_EQ(300u, reader.End());
}

TEST(CacheReaderTest, ARangeEndingWhereTheStreamEndsReportsBothTests)
{
    std::vector<UInt8> bytes(300, 0x22);
    MemoryCacher cache(bytes, 300);
    LogCapture log;
    CacheReader reader;
    // The range ends at 298 and the stream at 300. Eight bytes from 298 would reach 306, beyond
    // both, and each of the two checks files its own report.
    reader.InitRead(cache, 256, 42);  // up to 298
    reader.SetPosition(298);
    UInt8 value[8];
    memset(value, 0x77, sizeof(value));
    reader.Read(value, 8);  // 2 bytes exist, but the read leaves both range and stream
    EXPECT_EQ(2, log.Count(kMemoryStreamCorrupted));
    for (UInt8 byte : value)
        EXPECT_EQ(0, byte);
}

TEST(CacheReaderTest, AfterTheFirstBadAccessSlowPathsAreSilentZeros)
{
    std::vector<UInt8> bytes = Sequence(1024);
    MemoryCacher cache(bytes, 1024);
    LogCapture log;
    CacheReader reader;
    reader.InitRead(cache, 0, 1024);
    // Moving the cursor is checked at once, without waiting for a read. The refused move leaves
    // the cursor at 0, which is why the small read below finds bytes 0 to 3.
    reader.SetPosition(2000);  // past the stream and past the range: two reports
    EXPECT_EQ(2u, log.Size());
    EXPECT_TRUE(reader.IsOutOfBounds());

    // 300 bytes exceed a 256-byte block, so this read needs the slow path, which yields zeros once
    // an access has failed, even for bytes that exist.
    UInt8 bulk[300];
    memset(bulk, 0x55, sizeof(bulk));
    reader.Read(bulk, sizeof(bulk));  // a valid position, but it does not fit the block
    for (UInt8 byte : bulk)
        EXPECT_EQ(0, byte);
    UInt32 inBlock = 0;
    reader.Read(inBlock);  // fits in the locked block: still the bytes there
    EXPECT_EQ(0x03020100u, inBlock);
    // Still the two reports from SetPosition: the zeroed bulk read added none.
    EXPECT_EQ(2u, log.Size());
}

TEST(CacheReaderTest, BulkReadsCopyWholeBlocksDirectly)
{
    std::vector<UInt8> bytes = Sequence(2000);
    CountingCache cache(bytes, 2000);
    CacheReader reader;
    reader.InitRead(cache, 256, 1700);
    // Three whole blocks and a 10-byte tail. From the aligned start 256 the blocks go in a single
    // direct read of 768 bytes, and the tail is copied from a locked block, leaving the cursor at
    // 256 + 768 + 10 = 1034.
    std::vector<UInt8> out(3 * 256 + 10);
    reader.Read(out.data(), out.size());
    ASSERT_EQ(1u, cache.m_DirectReads.size());
    EXPECT_EQ(3u * 256, cache.m_DirectReads[0]);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + 256));
    EXPECT_EQ(256u + 3 * 256 + 10, reader.GetPosition());
    UInt8 next = 0;
    reader.Read(next);
    EXPECT_EQ(bytes[256 + 3 * 256 + 10], next);

    // An unaligned start: the head up to the boundary, then whole blocks.
    reader.SetPosition(300);
    // From 300 this takes 212 bytes up to 512, the whole block 512 to 767, and 132 bytes of the
    // next, ending at 900.
    std::vector<UInt8> second(600);
    reader.Read(second.data(), second.size());
    EXPECT_TRUE(std::equal(second.begin(), second.end(), bytes.begin() + 300));
    EXPECT_EQ(900u, reader.End());
}

TEST(CacheWriterTest, WritingUpToABlockEndHoldsTheNextBlock)
{
    std::vector<UInt8> bytes;
    // Writing starts from an empty vector, which the cache enlarges a whole block at a time as
    // blocks are locked.
    MemoryCacher cache(bytes, 0);
    CacheWriter writer;
    writer.InitWrite(cache);
    std::vector<UInt8> data = Sequence(256);
    // Leaves exactly four bytes of block 0 for the next write.
    writer.Write(data.data(), 252);
    UInt32 last = 0xAABBCCDD;
    writer.Write(last);  // the block's last bytes go through the slow path
    EXPECT_EQ(256u, writer.GetPosition());
    EXPECT_EQ(512u, bytes.size());  // block 1 is locked for writing already
    EXPECT_EQ(1, cache.GetLockCount());
    // Completing releases the held block and cuts the vector from 512 bytes back to the 256
    // written. Until then its size says nothing about the amount of data.
    EXPECT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(0, cache.GetLockCount());
    ASSERT_EQ(256u, bytes.size());
    // The low byte comes first: DD at 252, AA at 255.
    EXPECT_EQ(0xDD, bytes[252]);
    EXPECT_EQ(0xAA, bytes[255]);
}

TEST(CacheWriterTest, LargeWritesAndAlignmentCrossBlocks)
{
    std::vector<UInt8> bytes;
    MemoryCacher cache(bytes, 0);
    CacheWriter writer;
    writer.InitWrite(cache);
    UInt8 one = 7;
    writer.Write(one);
    // Moves the cursor from 1 to the next multiple of four; the padding is written as zeros, as
    // bytes[3] shows below.
    writer.Align();
    EXPECT_EQ(4u, writer.GetPosition());
    std::vector<UInt8> data = Sequence(700);
    // Covers 4 to 703 and so crosses the boundaries at 256 and 512.
    writer.Write(data.data(), data.size());
    UInt16 split = 0x1234;
    // Goes back to overwrite the last byte of block 1 and the first of block 2: 0x34 lands at 511
    // and 0x12 at 512.
    writer.SetPosition(511);
    writer.Write(split);
    // Returns to the end of the data, 4 + 700 = 704, before completing; the final size checked
    // below matches this position.
    writer.SetPosition(704);
    EXPECT_TRUE(writer.CompleteWriting());
    ASSERT_EQ(704u, bytes.size());
    EXPECT_EQ(7, bytes[0]);
    EXPECT_EQ(0, bytes[3]);
    EXPECT_EQ(0x34, bytes[511]);
    EXPECT_EQ(0x12, bytes[512]);
    // Element 600 was written at 4 + 600 = 604, in the block that was visited again for the
    // overwrite, so its earlier contents must have survived.
    EXPECT_EQ(data[600], bytes[604]);
}

TEST(MemoryCacherReadBlocksTest, ReadsAcrossItsBlocksAndNotBeyond)
{
    const UInt32 blockSize = MemoryCacherReadBlocks::kBlockSize;
    std::vector<UInt8> first(blockSize, 1);
    std::vector<UInt8> second(10, 2);
    UInt8* blocks[] = {first.data(), second.data()};
    // The cache reads through a table of block pointers; the total length tells it that the last
    // block holds only 10 bytes.
    MemoryCacherReadBlocks cache(blocks, blockSize + 10);
    LogCapture log;
    CacheReader reader;
    reader.InitRead(cache, blockSize - 2, 12);
    UInt32 value = 0;
    reader.Read(value);
    EXPECT_EQ(0x02020101u, value);
    // Eight of the range's 12 bytes are left, so nine is one too many. The whole destination is
    // zeroed, without delivering the eight that exist.
    std::vector<UInt8> rest(9, 0xEE);
    reader.Read(rest.data(), rest.size());  // one byte past both the range and the stream
    EXPECT_EQ(std::vector<UInt8>(9, 0), rest);
    EXPECT_EQ(2, log.Count("The file 'none' is corrupted!"));
    EXPECT_EQ(blockSize + 2, reader.End());

    std::vector<UInt8> direct(12, 0xEE);
    // Bypasses the reader, so neither its range nor its earlier failure matters. Two bytes come
    // from the first block and ten from the second, making index 1 the last 1 and index 2 the
    // first 2.
    cache.DirectRead(direct.data(), blockSize - 2, direct.size());
    EXPECT_EQ(1, direct[1]);
    EXPECT_EQ(2, direct[2]);
    EXPECT_EQ(2, direct[11]);
}

TEST(ResourceImageTest, AnUnreadableFileIsReported)
{
    LogCapture log;
    // A failed load shows only as size 0 and one logged message, so callers have to check the
    // size.
    ResourceImage image("/nonexistent/kestrom/image.resource", false);
    EXPECT_EQ(0u, image.GetSize());
    EXPECT_EQ(1, log.Count("Resource image couldn't be loaded completely"));
}
