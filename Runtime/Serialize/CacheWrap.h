#pragma once
// The cached reader and writer: cursors into one locked block of a CacheBase.
// Reading or writing a small element is a compare, a copy and a pointer bump
// inside the block; only an access that crosses the block end takes the slow
// path out of line. The reader is also where damaged data is caught: it is
// confined to a byte range, and any access outside the range or the stream is
// reported once and yields zero bytes instead of touching foreign memory.

#include <cstddef>
#include <cstring>
#include <string>

#include "Runtime/Serialize/CacheBase.h"

class CacheReader
{
public:
    CacheReader();
    ~CacheReader();
    CacheReader(const CacheReader&) = delete;
    CacheReader& operator=(const CacheReader&) = delete;

    // Confines reading to [position, position + length) and moves there.
    void InitRead(CacheBase& cache, UInt32 position, UInt32 length);
    // Checks the final position, gives the block back; returns the position.
    UInt32 End();

    UInt32 GetPosition() const
    {
        return UInt32(m_Cursor - m_BlockStart) + UInt32(m_Block) * m_CacheSize;
    }
    void SetPosition(UInt32 position);
    void Skip(UInt32 bytes);
    void Align();

    template<class T>
    void Read(T& data)
    {
        if (m_BlockEnd - m_Cursor >= ptrdiff_t(sizeof(T)))
        {
            std::memcpy(&data, m_Cursor, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
        {
            UpdateReadCache(&data, sizeof(T));
        }
    }

    // Bulk copy.
    void Read(void* data, size_t size)
    {
        if (m_BlockEnd - m_Cursor >= ptrdiff_t(size))
        {
            if (size != 0)
                std::memcpy(data, m_Cursor, size);
            m_Cursor += size;
        }
        else
        {
            ReadSlow(data, size);
        }
    }

    // Slow path of an element read that does not fit in the locked block.
    void UpdateReadCache(void* data, size_t size);

    // Stored counts size memory before anything is read. A count below 0 or
    // one that needs more bytes than the range has left is corrupted data:
    // reported like any other bad access, and false.
    bool ValidateCount(SInt32 count, size_t minimumElementBytes);
    // Reports corrupted data found by the caller (a resource-image range)
    // unless something was reported already; every later slow path reads zeros.
    void ReportCorruptedData();

    bool IsOutOfBounds() const { return m_OutOfBounds; }
    CacheBase* GetCache() const { return m_Cache; }
    UInt32 GetRangeEnd() const { return m_RangeEnd; }

private:
    void ReadSlow(void* data, size_t size);
    // The position of a slow-path read, or false with the destination zeroed
    // when the reader is unbound or the read leaves the range or the stream.
    bool BeginSlowRead(UInt8* destination, size_t size, UInt32& position);
    // Runs the three range tests; false once anything was out of bounds.
    bool CheckRange(UInt32 position, size_t size);
    void ReportOutOfBounds();
    void LockBlock(SInt32 block);
    void UnlockBlock();
    // Bytes of the locked block from the cursor up to its end (0 when beyond).
    size_t BytesLeftInBlock() const { return m_BlockEnd > m_Cursor ? size_t(m_BlockEnd - m_Cursor) : 0; }

    UInt8* m_Cursor;      // may run past the block end after a direct read
    UInt8* m_BlockStart;
    UInt8* m_BlockEnd;
    CacheBase* m_Cache;
    SInt32 m_Block;       // -1 when no block is locked
    UInt32 m_CacheSize;
    UInt32 m_RangeStart;
    UInt32 m_RangeEnd;
    bool m_OutOfBounds;
};

class CacheWriter
{
public:
    CacheWriter();
    ~CacheWriter();
    CacheWriter(const CacheWriter&) = delete;
    CacheWriter& operator=(const CacheWriter&) = delete;

    void InitWrite(CacheBase& cache);
    // Gives the block back and fixes the stream's length at the position.
    bool CompleteWriting();

    UInt32 GetPosition() const
    {
        return UInt32(m_Cursor - m_BlockStart) + UInt32(m_Block) * m_Cache->GetCacheSize();
    }
    void SetPosition(UInt32 position);
    void Align();

    // The fast path never writes a block's last byte, so a writer that ends
    // exactly on a block boundary already holds the next block.
    template<class T>
    void Write(const T& data)
    {
        if (m_BlockEnd - m_Cursor > ptrdiff_t(sizeof(T)))
        {
            std::memcpy(m_Cursor, &data, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
        {
            UpdateWriteCache(&data, sizeof(T));
        }
    }

    void Write(const void* data, size_t size)
    {
        if (m_BlockEnd - m_Cursor > ptrdiff_t(size))
        {
            if (size != 0)
                std::memcpy(m_Cursor, data, size);
            m_Cursor += size;
        }
        else
        {
            WriteSlow(data, size);
        }
    }

    // Slow path of an element write that reaches the block end.
    void UpdateWriteCache(const void* data, size_t size);

private:
    void WriteSlow(const void* data, size_t size);

    UInt8* m_Cursor;
    UInt8* m_BlockStart;
    UInt8* m_BlockEnd;
    SInt32 m_Block;
    CacheBase* m_Cache;
    bool m_Locked;
};

// A secondary data file beside a serialized file that large arrays are taken
// from. Loaded mode holds the whole file in memory; streamed mode keeps only
// the path, for data that is read from the file as it plays.
class ResourceImage
{
public:
    ResourceImage(const std::string& path, bool streamed);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    UInt8* GetData() const { return m_Data; }
    UInt32 GetSize() const { return m_Size; }
    const std::string& GetPath() const { return m_Path; }

private:
    UInt8* m_Data;
    UInt32 m_Size;
    std::string m_Path;
};

// The three images of one serialized file (ResourceImageKind); null = none.
struct ResourceImageGroup
{
    ResourceImage* resourceImages[kResourceImageKindCount] = {nullptr, nullptr, nullptr};
};
