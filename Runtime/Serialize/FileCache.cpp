#include "Runtime/Serialize/FileCache.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

// ------------------------------------------------------------- open-file pool
// Shared by every FileCacherRead; used under the persistent manager's mutex,
// which serialises all file reading, so the pool takes no lock of its own.

namespace
{
struct OpenFileSlot
{
    File* file;
    UInt32 lastUsed;  // 0 when free
};

OpenFileSlot s_OpenFiles[FileCacherRead::kOpenFileSlots];
UInt32 s_OpenFileUseCounter = 0;

// Opens the file unless it holds a slot already, closing the least recently
// used file when no slot is free.
void MakeFileCurrent(File& file, const std::string& path)
{
    ++s_OpenFileUseCounter;
    for (OpenFileSlot& slot : s_OpenFiles)
    {
        if (slot.file == &file)
        {
            slot.lastUsed = s_OpenFileUseCounter;
            return;
        }
    }

    OpenFileSlot* oldest = &s_OpenFiles[0];
    for (OpenFileSlot& slot : s_OpenFiles)
    {
        if (slot.lastUsed < oldest->lastUsed)
            oldest = &slot;
    }
    if (oldest->file != nullptr)
        oldest->file->Close();
    oldest->file = &file;
    oldest->lastUsed = s_OpenFileUseCounter;
    // A file that cannot be opened keeps its slot without a stream: its reads
    // fail until another file takes the slot.
    if (!file.Open(path, kReadPermission, kSilentReturnOnOpenFail))
        ErrorString(FormatString("Could not open file %s for read", path.c_str()));
}

void RemoveFromOpenFiles(File& file)
{
    for (OpenFileSlot& slot : s_OpenFiles)
    {
        if (slot.file == &file)
        {
            slot.file->Close();
            slot.file = nullptr;
            slot.lastUsed = 0;
        }
    }
}
}  // namespace

// ------------------------------------------------------------- FileCacherRead

FileCacherRead::FileCacherRead(const std::string& path, UInt32 cacheSize, UInt32 maxCachedBlocks)
    : m_CacheSize(cacheSize)
    , m_MaxCachedBlocks(maxCachedBlocks)
    , m_FileSize(UInt32(std::min<size_t>(::GetFileLength(path), UINT32_MAX)))
    , m_UseCounter(0)
    , m_Path(PathToAbsolutePath(path))
{
}

FileCacherRead::~FileCacherRead()
{
    for (auto& entry : m_CachedBlocks)
        delete[] entry.second.data;
    RemoveFromOpenFiles(m_File);
}

UInt32 FileCacherRead::GetBlockLength(SInt32 block) const
{
    uint64_t start = uint64_t(block) * m_CacheSize;
    return start < m_FileSize ? UInt32(std::min<uint64_t>(m_CacheSize, m_FileSize - start)) : 0;
}

FileCacherRead::CacheBlock& FileCacherRead::LoadBlock(SInt32 block)
{
    if (m_CachedBlocks.size() >= m_MaxCachedBlocks)
        EvictLeastRecentlyUsed();
    CacheBlock& entry = m_CachedBlocks[block];
    entry.data = new UInt8[m_CacheSize];
    entry.block = block;
    entry.lockCount = 0;
    entry.lastUsed = 0;
    UInt32 length = GetBlockLength(block);
    size_t read = 0;
    if (length >= 1)
    {
        MakeFileCurrent(m_File, m_Path);
        read = m_File.Read(long(uint64_t(block) * m_CacheSize), entry.data, length);
    }
    // A failed read leaves zeros, never stale heap bytes.
    std::memset(entry.data + read, 0, m_CacheSize - read);
    return entry;
}

void FileCacherRead::LockCacheBlock(SInt32 block, UInt8** begin, UInt8** end)
{
    auto found = m_CachedBlocks.find(block);
    CacheBlock& entry = found != m_CachedBlocks.end() ? found->second : LoadBlock(block);
    entry.lastUsed = ++m_UseCounter;
    ++entry.lockCount;
    *begin = entry.data;
    *end = entry.data + GetBlockLength(block);
}

void FileCacherRead::UnlockCacheBlock(SInt32 block)
{
    auto found = m_CachedBlocks.find(block);
    if (found == m_CachedBlocks.end() || found->second.lockCount == 0)
        return;
    if (--found->second.lockCount == 0 && m_CachedBlocks.size() > m_MaxCachedBlocks)
        EvictLeastRecentlyUsed();
}

void FileCacherRead::EvictLeastRecentlyUsed()
{
    // The first in block order wins a tie; a locked block is never taken, so
    // the map outgrows its limit while every block is locked.
    auto victim = m_CachedBlocks.end();
    for (auto it = m_CachedBlocks.begin(); it != m_CachedBlocks.end(); ++it)
    {
        if (it->second.lockCount == 0 && (victim == m_CachedBlocks.end() || it->second.lastUsed < victim->second.lastUsed))
            victim = it;
    }
    if (victim == m_CachedBlocks.end())
        return;
    delete[] victim->second.data;
    m_CachedBlocks.erase(victim);
}

void FileCacherRead::DirectRead(void* destination, UInt32 position, size_t size)
{
    if (uint64_t(position) + size > m_FileSize)
        LogAssertMessage("m_FileSize - position < size", 0, __FILE__, __LINE__, kLogModeFatal);
    MakeFileCurrent(m_File, m_Path);
    size_t read = m_File.Read(long(position), destination, size);
    // Whatever lies past the end of the file reads as zeros.
    std::memset(static_cast<UInt8*>(destination) + read, 0, size - read);
}
