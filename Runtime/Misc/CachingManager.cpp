/*
 * Keeps an index of cached download folders in step with the disk, and names, describes and evicts
 * those folders. CachingManager::SetUp creates the Cache, whose OpenWithIndexing starts a thread
 * that measures each folder and enters it through AddCachedFolder, oldest first. FreeSpace later
 * removes entries from the old end of that index. The index and byte count are shared with the
 * thread under m_Lock, while the atomic m_Ready both reports the end of indexing and asks the
 * thread to stop. Paths are built through JoinConfined, where an empty result means failure.
 */
#include "Runtime/Misc/CachingManager.h"

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

#include <nettle/sha1.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace
{

const char* const kCacheRootName = "KestromCache";
const char* const kSharedCacheName = "Shared";
const char* const kTempFolderName = "Temp";
const char* const kInfoFileName = "__info";
const char* const kLockFileName = "__lock";
const int kCacheInfoFormat = 1;

bool WriteTextFile(const std::string& path, const std::string& text)
{
    File file;
    if (!file.Open(path, kWritePermission, kSilentReturnOnOpenFail | kRetryOnOpenFail))
        return false;
    // The result is kept so that the file is closed whether or not the write succeeded.
    const bool written = file.Write(text.data(), text.size());
    file.Close();
    return written;
}

// The non-empty lines of a text file; empty when it cannot be read.
std::vector<std::string> ReadLines(const std::string& path)
{
    std::string text;
    if (!IsFileCreated(path) || !ReadStringFromFile(&text, path))
        return {};
    return Split(text, '\n');
}

// A folder itself, not a link to one.
bool IsRealFolder(const std::string& path)
{
    return !IsSymbolicLink(path) && IsDirectoryCreated(path);
}

// The sub-path is checked before anything is joined or created, so a rejected one leaves no folder
// behind. Without create the result is only a name, and nothing says that it exists.
std::string JoinConfined(const std::string& folder, const std::string& subPath, bool create)
{
    if (folder.empty() || !IsPathConfinedToFolder(subPath))
        return std::string();
    const std::string path = AppendPathName(folder, subPath);
    if (create && !CreateDirectoryRecursive(path))
        return std::string();
    return path;
}

} // namespace

int64_t SystemCacheClock()
{
    return int64_t(std::time(nullptr));
}

// ---- Names and info files -------------------------------------------------------------------------

std::string ComputeHashString(const std::string& bytes)
{
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&context, SHA1_DIGEST_SIZE, digest);
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : digest)
    {
        // High half first, so the byte 0xA3 becomes "a3" and the 20-byte digest becomes 40 digits.
        text.push_back(kHex[byte >> 4]);
        text.push_back(kHex[byte & 15]);
    }
    return text;
}

std::string GetCachedFolderName(const std::string& url, int version)
{
    const size_t slash = url.rfind('/');
    std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
    const size_t query = name.find('?');
    if (query != std::string::npos)
        name.resize(query);
    // For a last part "data.gz?x=1" and version 3 the hashed text is "data.gz@3". The host plays
    // no part in it, so equal file names from two hosts share a folder name;
    // DownloadInfoMatchesURL tells them apart.
    if (version != 0)
    {
        char suffix[16];
        std::snprintf(suffix, sizeof(suffix), "@%d", version);
        name += suffix;
    }
    return ComputeHashString(name);
}

std::string NormalizeCacheURL(const std::string& url)
{
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0)
        return std::string();
    std::string scheme = url.substr(0, schemeEnd);
    const size_t authorityStart = schemeEnd + 3;
    // The authority ends at the first of these marks, or at the end of the text when there is
    // none.
    const size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    std::string authority = url.substr(authorityStart, authorityEnd == std::string::npos
                                                           ? std::string::npos
                                                           : authorityEnd - authorityStart);
    // Searches from the right, so that user info which itself contains the mark is dropped whole.
    const size_t userInfo = authority.rfind('@');
    if (userInfo != std::string::npos)
        authority.erase(0, userInfo + 1);
    std::string path;
    if (authorityEnd != std::string::npos && url[authorityEnd] == '/')
    {
        const size_t pathEnd = url.find_first_of("?#", authorityEnd);
        path = url.substr(authorityEnd, pathEnd == std::string::npos ? std::string::npos : pathEnd - authorityEnd);
    }
    auto lower = [](std::string text) {
        // The unsigned char parameter matters: tolower is undefined for negative values, which a
        // plain char can hold for bytes above 127.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return text;
    };
    // The path keeps its case, while "Host:8080" becomes "host:8080". An empty path becomes "/",
    // so a URL with and without that lone slash compares equal. A port is kept as written, even a
    // default one.
    return lower(scheme) + "://" + lower(authority) + (path.empty() ? "/" : path);
}

size_t WriteDownloadInfo(const std::string& folder, const std::vector<std::string>& names, const std::string& url,
                         CacheClock clock)
{
    char header[64];
    // The leading -1 marks a download's info file: the cache's own one starts with an unsigned
    // expiry time.
    std::snprintf(header, sizeof(header), "%i\n%i\n%i\n", -1, int(clock()), int(names.size()));
    std::string text = header;
    for (const std::string& name : names)
        text += name + "\n";
    text += NormalizeCacheURL(url) + "\n";
    // The text is never empty, so a return of 0 can only mean failure.
    return WriteTextFile(AppendPathName(folder, kInfoFileName), text) ? text.size() : 0;
}

bool ReadDownloadInfo(const std::string& folder, int& outTime)
{
    const std::vector<std::string> lines = ReadLines(AppendPathName(folder, kInfoFileName));
    // The empty test must come first, as lines[0] is read next. On this path outTime is left
    // untouched, so callers set it beforehand.
    if (lines.empty() || std::atoi(lines[0].c_str()) >= 0 || lines.size() < 2)
        return false;
    // Set before the final test, so a file with only two lines yields its time although the result
    // is false.
    outTime = std::atoi(lines[1].c_str());
    return lines.size() >= 3;
}

bool DownloadInfoMatchesURL(const std::string& folder, const std::string& url)
{
    const std::vector<std::string> lines = ReadLines(AppendPathName(folder, kInfoFileName));
    int time = 0;
    // Success here guarantees at least three lines, which the read of lines[2] below relies on.
    if (!ReadDownloadInfo(folder, time))
        return false;
    const long count = std::atol(lines[2].c_str());
    // The URL stands after three header lines and the names: with two names it is lines[5], so at
    // least six lines are needed.
    if (count < 0 || size_t(count) + 3 >= lines.size())
        return false;
    const std::string wanted = NormalizeCacheURL(url);
    return !wanted.empty() && lines[size_t(count) + 3] == wanted;
}

int64_t GetDirectorySize(const std::string& path)
{
    if (!IsRealFolder(path))
        return 0;
    std::set<std::string> entries;
    GetFolderContentsAtPath(path, entries);
    int64_t size = 0;
    for (const std::string& entry : entries)
    {
        // Skipping links keeps the walk inside the folder and free of cycles.
        if (IsSymbolicLink(entry))
            continue;
        size += IsDirectoryCreated(entry) ? GetDirectorySize(entry) : int64_t(GetFileLength(entry));
    }
    return size;
}

// ---- Cache ------------------------------------------------------------------------------------------

Cache::Cache(const std::string& root, CacheClock clock)
    : m_Root(root), m_Clock(clock), m_Expiration(std::numeric_limits<int32_t>::max()), m_BytesUsed(0),
      m_MaximumBytes(std::numeric_limits<int64_t>::max()), m_ExpirationPeriod(kDefaultExpirationSeconds),
      m_Ready(false)
{
}

Cache::~Cache()
{
    // The thread works on this object's members, so it must have ended before they are destroyed.
    Stop();
}

void Cache::Stop()
{
    // Index polls this flag between entries, so setting it asks a running pass to end early. The
    // wait is still needed, because the folder being measured is finished first.
    m_Ready.store(true, std::memory_order_release);
    m_IndexingThread.WaitForExit();
}

std::string Cache::GetFolder(const std::string& subPath, bool create) const
{
    const std::string folder = JoinConfined(m_Root, m_Name, create);
    if (subPath.empty() || folder.empty())
        return folder;
    return JoinConfined(folder, subPath, create);
}

void Cache::OpenWithIndexing(const std::string& name)
{
    // The old pass must be over before m_Name changes, since the thread reads it without a lock.
    Stop();
    m_Name = name;
    // Serves as the default, one full period from now, and is replaced when the info file can be
    // read.
    m_Expiration = int32_t(m_Clock() + m_ExpirationPeriod);
    const std::vector<std::string> lines = ReadLines(AppendPathName(GetFolder("", false), kInfoFileName));
    // WriteInfo stores the value as unsigned 32-bit text; reading it wide and narrowing it
    // restores the same bits.
    if (!lines.empty())
        m_Expiration = int32_t(std::strtoull(lines[0].c_str(), nullptr, 10));
    {
        Mutex::AutoLock lock(m_Lock);
        m_Index.clear();
        m_BytesUsed = 0;
    }
    // Must come before Run: Stop left the flag true, and a thread that saw it would quit at its
    // first entry.
    m_Ready.store(false, std::memory_order_release);
    m_IndexingThread.Run(&Cache::IndexThread, this);
}

void Cache::WaitUntilReady()
{
    m_IndexingThread.WaitForExit();
}

void* Cache::IndexThread(void* cache)
{
    static_cast<Cache*>(cache)->Index();
    return nullptr;
}

void Cache::Index()
{
    std::set<std::string> entries;
    GetFolderContentsAtPath(GetFolder("", false), entries);
    for (const std::string& entry : entries)
    {
        // True here only when Stop has asked for an early end; the index then holds just the
        // entries handled so far.
        if (IsReady())
            break;
        if (IsRealFolder(entry))
            AddCachedFolder(entry, GetDirectorySize(entry));
    }
    // WriteInfo reads the index and takes no lock itself, so it is held here. The flag is set
    // last, with release order, so whoever sees it true through IsReady also sees the finished
    // index.
    Mutex::AutoLock lock(m_Lock);
    WriteInfo(false);
    m_Ready.store(true, std::memory_order_release);
}

void Cache::AddCachedFolder(const std::string& folder, int64_t size)
{
    int time = 0;
    // The result is ignored on purpose of the flow below: without a readable time, time stays 0.
    ReadDownloadInfo(folder, time);
    // With the default period and a clock at 1700000000, times below 1687040000 have expired. A
    // time of 0 means unknown and does not expire, but it sorts first and so is evicted first.
    if (time > 0 && int64_t(time) < m_Clock() - m_ExpirationPeriod)
    {
        RemoveRecursive(folder);
        return;
    }
    CacheEntry entry;
    entry.path = folder;
    entry.size = uint32_t(size);
    entry.time = uint32_t(std::max(time, 0));
    // Taken only now, so that reading and deleting folders does not hold up other users of the
    // index.
    Mutex::AutoLock lock(m_Lock);
    m_BytesUsed += size;
    m_Index.insert(entry);
}

bool Cache::FreeSpace(int64_t bytesNeeded)
{
    Mutex::AutoLock lock(m_Lock);
    // Compares the free room rather than the sum, which could overflow when the maximum is the
    // largest 64-bit value. With a maximum of 100, 90 used and 30 needed, evicting sizes 15 and 10
    // raises the free room from 10 to 25 to 35, and the loop ends.
    for (auto entry = m_Index.begin(); entry != m_Index.end() && m_MaximumBytes - m_BytesUsed < bytesNeeded;)
    {
        // A folder that has already vanished counts as gone, so its bytes are released too. One
        // that is in use or cannot be removed stays in the index and the next older-first
        // candidate is tried.
        const bool gone = !IsDirectoryCreated(entry->path) ||
                          (!IsFileOrDirectoryInUse(entry->path) && RemoveRecursive(entry->path) == 0);
        if (!gone)
        {
            ++entry;
            continue;
        }
        m_BytesUsed -= entry->size;
        // erase returns the following entry; the erased iterator may not be advanced.
        entry = m_Index.erase(entry);
    }
    return m_MaximumBytes - m_BytesUsed >= bytesNeeded;
}

void Cache::WriteInfo(bool refreshExpiry)
{
    // Only a named cache writes: its root is no cache folder.
    const std::string folder = GetFolder("", false);
    if (m_Name.empty() || !IsDirectoryCreated(folder))
        return;
    if (refreshExpiry)
        m_Expiration = int32_t(m_Clock() + m_ExpirationPeriod);
    // The index is ordered by time, so its first entry is the oldest; 0 stands for an empty index.
    const unsigned long long oldest = m_Index.empty() ? 0ull : m_Index.begin()->time;
    char text[96];
    std::snprintf(text, sizeof(text), "%llu\n%d\n%llu\n", (unsigned long long)(uint32_t(m_Expiration)),
                  kCacheInfoFormat, oldest);
    WriteTextFile(AppendPathName(folder, kInfoFileName), text);
}

int64_t Cache::GetBytesUsed() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_BytesUsed;
}

std::vector<CacheEntry> Cache::GetIndex() const
{
    Mutex::AutoLock lock(m_Lock);
    // Returns a copy, oldest first, so the caller can walk it without the lock while indexing goes
    // on.
    return std::vector<CacheEntry>(m_Index.begin(), m_Index.end());
}

// ---- Manager ----------------------------------------------------------------------------------------

CachingManager::CachingManager(const std::string& root, CacheClock clock)
    : m_Root(root), m_Clock(clock), m_SetUp(false)
{
}

CachingManager::~CachingManager() = default;

void CachingManager::SetUp()
{
    // Destroying a previous cache waits for its thread, so two passes never run for this manager
    // at once.
    m_Cache.reset();
    if (!IsEnabled())
        return;
    m_Cache.reset(new Cache(m_Root, m_Clock));
    // Set before indexing starts; the largest value means no practical limit.
    m_Cache->SetMaximumBytes(std::numeric_limits<int64_t>::max());
    m_Cache->OpenWithIndexing(kSharedCacheName);
    CleanupCacheTemp();
    m_SetUp = true;
}

std::string CachingManager::GetCachingManagerPath(const std::string& subPath, bool create) const
{
    return JoinConfined(m_Root, subPath, create);
}

std::string CachingManager::GetCacheTempFolder() const
{
    KestromGUID guid;
    CreateGUID(guid);
    // A new GUID for each call gives every download its own folder.
    return GetCachingManagerPath(AppendPathName(kTempFolderName, GUIDToString(guid)), true);
}

void CachingManager::CleanupCacheTemp() const
{
    const std::string temp = GetCachingManagerPath(kTempFolderName, false);
    std::set<std::string> entries;
    if (temp.empty() || !IsRealFolder(temp) || !GetFolderContentsAtPath(temp, entries))
        return;
    for (const std::string& entry : entries)
    {
        // All three conditions must hold to spare an entry. A folder without its lock file counts
        // as abandoned, and stray files are removed as well.
        if (IsRealFolder(entry) && IsFileCreated(AppendPathName(entry, kLockFileName)) &&
            IsFileOrDirectoryInUse(entry))
            continue;
        RemoveRecursive(entry);
    }
}

std::string GetCacheRootPath()
{
    const std::string documents = GetPersistentDataPath();
    return documents.empty() ? std::string() : AppendPathName(documents, kCacheRootName);
}

CachingManager& GetCachingManager()
{
    // The language runs this initialiser once, even when several threads call at the same time.
    // The manager is never deleted, so the reference stays valid until the process ends.
    static CachingManager* s_Manager = [] {
        CachingManager* manager = new CachingManager(GetCacheRootPath());
        manager->SetUp();
        return manager;
    }();
    return *s_Manager;
}
