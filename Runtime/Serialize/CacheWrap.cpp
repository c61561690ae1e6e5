/*
 * Moves bytes between callers and a CacheBase, with the reader and the writer each holding one
 * locked block at a time. InitRead binds the reader to a byte range; slow reads check that range
 * first and zero the destination when it is exceeded. The first overrun latches m_OutOfBounds,
 * which fails further checks until the next InitRead. The writer locks blocks as its cursor
 * advances, and CompleteWriting sets the stream length from the cursor. ResourceImage holds a
 * whole file in memory, or just its path when streamed.
 */
#include "Runtime/Serialize/CacheWrap.h"

#include <algorithm>
#include <cstdlib>

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

// ---------------------------------------------------------------- CacheReader

CacheReader::CacheReader()
    : m_Cursor(nullptr)
    , m_BlockStart(nullptr)
    , m_BlockEnd(nullptr)
    , m_Cache(nullptr)
    , m_Block(-1)
    , m_CacheSize(0)
    , m_RangeStart(0)
    , m_RangeEnd(0)
    , m_OutOfBounds(false)
{
}

CacheReader::~CacheReader()
{
    UnlockBlock();
}

void CacheReader::InitRead(CacheBase& cache, UInt32 position, UInt32 length)
{
    // Released while m_Cache still names the cache that holds the lock.
    UnlockBlock();
    m_Cache = &cache;
    m_CacheSize = cache.GetCacheSize();
    m_RangeStart = position;
    // A range running past 4 GB is cut there: no position can lie beyond it.
    m_RangeEnd = UInt32(std::min<uint64_t>(uint64_t(position) + length, UINT32_MAX));
    m_OutOfBounds = false;
    // Locked before SetPosition, which leaves the cursor untouched when the position is out of
    // range. The range must be set by now, because LockBlock clips the block to it.
    LockBlock(SInt32(position / m_CacheSize));
    SetPosition(position);
}

UInt32 CacheReader::End()
{
    if (m_Cache == nullptr)
        return 0;
    UInt32 position = GetPosition();
    // Align advances the cursor without a check, so an overrun after the last field is caught
    // here. Ending exactly on the range end passes.
    CheckRange(position, 0);
    UnlockBlock();
    return position;
}

void CacheReader::LockBlock(SInt32 block)
{
    m_Cache->LockCacheBlock(block, &m_BlockStart, &m_BlockEnd);
    m_Block = block;
    m_Cursor = m_BlockStart;
    // Every block ends at the range end, not only the first: a fast-path read
    // can then never see bytes of the neighbouring object, and an overrun is
    // caught at the element that makes it.
    uint64_t blockPosition = uint64_t(block) * m_CacheSize;
    uint64_t validBytes = size_t(m_BlockEnd - m_BlockStart);
    // With 1024-byte blocks and a range end of 1500, block 1 starts at 1024 and keeps 476 bytes; a
    // block wholly past the range becomes empty.
    if (m_RangeEnd < blockPosition + validBytes)
        m_BlockEnd = m_RangeEnd > blockPosition ? m_BlockStart + (m_RangeEnd - blockPosition) : m_BlockStart;
}

void CacheReader::UnlockBlock()
{
    if (m_Block != -1)
        m_Cache->UnlockCacheBlock(m_Block);
    m_Block = -1;
}

void CacheReader::SetPosition(UInt32 position)
{
    if (!CheckRange(position, 0))
        return;
    SInt32 block = SInt32(position / m_CacheSize);
    if (block != m_Block)
    {
        UnlockBlock();
        LockBlock(block);
    }
    m_Cursor = m_BlockStart + (position - UInt32(block) * m_CacheSize);
}

void CacheReader::Skip(UInt32 bytes)
{
    // After Align or a direct read the cursor can already be past m_BlockEnd; such a skip goes
    // through SetPosition, which checks the range and relocks.
    if (BytesLeftInBlock() >= bytes && m_Cursor <= m_BlockEnd)
        m_Cursor += bytes;
    else if (m_Cache != nullptr)
        SetPosition(UInt32(std::min<uint64_t>(uint64_t(GetPosition()) + bytes, UINT32_MAX)));
}

void CacheReader::Align()
{
    // Block sizes are multiples of 4, so the block offset decides.
    size_t misalignment = size_t(m_Cursor - m_BlockStart) & 3;
    if (misalignment != 0)
        m_Cursor += 4 - misalignment;
}

bool CacheReader::CheckRange(UInt32 position, size_t size)
{
    // Once failed, later checks fail without repeating the message.
    if (m_OutOfBounds)
        return false;
    // Computed wide: position + size must not wrap past 4 GB into range.
    uint64_t end = uint64_t(position) + size;
    if (end > m_Cache->GetFileLength())
        ReportOutOfBounds();
    if (end > m_RangeEnd)
        ReportOutOfBounds();
    if (position < m_RangeStart)
        ReportOutOfBounds();
    return !m_OutOfBounds;
}

void CacheReader::ReportOutOfBounds()
{
    FatalErrorString("The file '" + m_Cache->GetPathName() +
                     "' is corrupted! Remove it and launch kestrom again!\n[Position out of bounds!]");
    m_OutOfBounds = true;
}

void CacheReader::ReportCorruptedData()
{
    if (!m_OutOfBounds && m_Cache != nullptr)
        ReportOutOfBounds();
    m_OutOfBounds = true;
}

bool CacheReader::ValidateCount(SInt32 count, size_t minimumElementBytes)
{
    if (count == 0)
        return true;
    if (m_Cache == nullptr || m_OutOfBounds)
        return false;
    uint64_t position = GetPosition();
    uint64_t bytesLeft = position < m_RangeEnd ? m_RangeEnd - position : 0;
    // With 100 bytes left and 4-byte elements, a count of 25 passes and 26 is reported.
    if (count < 0 || uint64_t(count) * minimumElementBytes > bytesLeft)
    {
        ReportCorruptedData();
        return false;
    }
    return true;
}

bool CacheReader::BeginSlowRead(UInt8* destination, size_t size, UInt32& position)
{
    if (m_Cache != nullptr)
    {
        position = GetPosition();
        if (CheckRange(position, size))
            return true;
    }
    std::memset(destination, 0, size);
    return false;
}

// Copies an element that lies in one block or straddles two; size must not exceed m_CacheSize,
// since no third block is visited. With 1024-byte blocks, 4 bytes at 1022 take 2 from block 0,
// then SetPosition(1026) locks block 1 and the other 2 come from its start, leaving the cursor
// right after them.
void CacheReader::UpdateReadCache(void* data, size_t size)
{
    UInt8* destination = static_cast<UInt8*>(data);
    UInt32 position;
    if (!BeginSlowRead(destination, size, position))
        return;
    // The cursor may stand outside the locked block, so the block holding position is locked
    // first.
    SetPosition(position);
    size_t inFirstBlock = std::min(size, BytesLeftInBlock());
    if (inFirstBlock != 0)
        std::memcpy(destination, m_Cursor, inFirstBlock);
    if (inFirstBlock == size)
    {
        m_Cursor += size;
        return;
    }
    // The element continues in the next block: its tail lies from that
    // block's start up to position + size.
    SetPosition(UInt32(position + size));
    size_t rest = size - inFirstBlock;
    size_t available = size_t(m_BlockEnd - m_BlockStart);
    size_t copied = std::min(rest, available);
    if (copied != 0)
        std::memcpy(destination + inFirstBlock, m_BlockStart, copied);
    // Only a cache that hands out less than its stream length leaves a gap.
    if (copied < rest)
        std::memset(destination + inFirstBlock + copied, 0, rest - copied);
}

// Splits a large read into a head up to the block boundary, whole blocks and a tail. With
// 1024-byte blocks, 3000 bytes at 1000 become 24, 2048 and 928.
void CacheReader::ReadSlow(void* data, size_t size)
{
    UInt8* destination = static_cast<UInt8*>(data);
    UInt32 position;
    if (!BeginSlowRead(destination, size, position))
        return;

    // The part up to the next block boundary.
    UInt32 offsetInBlock = position % m_CacheSize;
    if (offsetInBlock != 0)
    {
        size_t head = std::min<size_t>(size, m_CacheSize - offsetInBlock);
        UpdateReadCache(destination, head);
        destination += head;
        position += UInt32(head);
        size -= head;
    }

    // Whole blocks go straight from the cache into the destination; the
    // locked block stays and the cursor runs ahead of it.
    uint64_t end = std::min<uint64_t>(m_Cache->GetFileLength(), uint64_t(position) + size);
    uint64_t wholeBlocks = end > position ? (end - position) / m_CacheSize : 0;
    if (wholeBlocks > 0)
    {
        size_t bytes = size_t(wholeBlocks * m_CacheSize);
        m_Cache->DirectRead(destination, position, bytes);
        m_Cursor += bytes;
        destination += bytes;
        size -= bytes;
    }

    while (size != 0)
    {
        size_t chunk = std::min<size_t>(size, m_CacheSize);
        UpdateReadCache(destination, chunk);
        destination += chunk;
        size -= chunk;
    }
}

// ---------------------------------------------------------------- CacheWriter

CacheWriter::CacheWriter()
    : m_Cursor(nullptr)
    , m_BlockStart(nullptr)
    , m_BlockEnd(nullptr)
    , m_Block(0)
    , m_Cache(nullptr)
    , m_Locked(false)
{
}

CacheWriter::~CacheWriter()
{
    if (m_Locked)
        m_Cache->UnlockCacheBlock(m_Block);
}

void CacheWriter::InitWrite(CacheBase& cache)
{
    if (m_Locked)
        m_Cache->UnlockCacheBlock(m_Block);
    m_Cache = &cache;
    m_Block = 0;
    m_Cache->LockCacheBlockForWrite(0, &m_BlockStart, &m_BlockEnd);
    m_Cursor = m_BlockStart;
    m_Locked = true;
}

bool CacheWriter::CompleteWriting()
{
    if (m_Cache == nullptr)
        return false;
    // The cursor decides the length, so bytes written beyond it before a move back are not
    // counted.
    UInt32 length = GetPosition();
    if (m_Locked)
        m_Cache->UnlockCacheBlock(m_Block);
    m_Locked = false;
    return m_Cache->SetFileLength(length);
}

void CacheWriter::SetPosition(UInt32 position)
{
    UInt32 blockSize = m_Cache->GetCacheSize();
    SInt32 block = SInt32(position / blockSize);
    // m_Block is 0 even before a block is locked, so m_Locked has to tell whether one is held.
    if (block != m_Block || !m_Locked)
    {
        if (m_Locked)
            m_Cache->UnlockCacheBlock(m_Block);
        m_Cache->LockCacheBlockForWrite(block, &m_BlockStart, &m_BlockEnd);
        m_Block = block;
        m_Locked = true;
    }
    m_Cursor = m_BlockStart + (position - UInt32(block) * blockSize);
}

void CacheWriter::Align()
{
    static const UInt8 kZero = 0;
    while (((m_Cursor - m_BlockStart) & 3) != 0)
        Write(kZero);
}

void CacheWriter::UpdateWriteCache(const void* data, size_t size)
{
    const UInt8* source = static_cast<const UInt8*>(data);
    UInt32 position = GetPosition();
    size_t inFirstBlock = m_BlockEnd > m_Cursor ? std::min(size, size_t(m_BlockEnd - m_Cursor)) : 0;
    if (inFirstBlock != 0)
        std::memcpy(m_Cursor, source, inFirstBlock);
    // Locks the next block when the data reaches or crosses the block end. For 4 bytes at 1022
    // with 1024-byte blocks, 2 are copied above, the cursor lands at offset 2 of block 1, and the
    // remaining 2 go just before it.
    SetPosition(UInt32(position + size));
    size_t rest = size - inFirstBlock;
    if (rest != 0)
        std::memcpy(m_Cursor - rest, source + inFirstBlock, rest);
}

void CacheWriter::WriteSlow(const void* data, size_t size)
{
    const UInt8* source = static_cast<const UInt8*>(data);
    size_t blockSize = m_Cache->GetCacheSize();
    while (size != 0)
    {
        // UpdateWriteCache spans at most two blocks; with a larger chunk, m_Cursor - rest would
        // point before the block's start.
        size_t chunk = std::min(size, blockSize);
        UpdateWriteCache(source, chunk);
        source += chunk;
        size -= chunk;
    }
}

// -------------------------------------------------------------- ResourceImage

ResourceImage::ResourceImage(const std::string& path, bool streamed)
    : m_Data(nullptr)
    , m_Size(0)
{
    if (streamed)
    {
        // m_Data stays null, which GetResourceImageData takes as nothing to hand out.
        m_Path = path;
        return;
    }
    // Capped rather than truncated to the low 32 bits. An empty file still gets a one-byte
    // allocation, since null data marks a streamed image.
    m_Size = UInt32(std::min<size_t>(GetFileLength(path), UINT32_MAX));
    // Zeroed, so a file that cannot be read whole leaves no stale bytes.
    m_Data = static_cast<UInt8*>(std::calloc(m_Size == 0 ? 1 : m_Size, 1));
    if (!ReadFromFile(path, m_Data, m_Size))
        ErrorString("Resource image couldn't be loaded completely");
}

// Arrays filled through assign_external point into m_Data, so the image must outlive them.
ResourceImage::~ResourceImage()
{
    std::free(m_Data);
}
