#pragma once
// The folders that keep downloaded compressed web streams, so that a later
// request for the same file is served from disk. Under the cache root
// ("KestromCache" in the Documents folder): "Shared" holds one folder per
// cached download, named by the SHA-1 of the URL's last part and version,
// with an "__info" file each, and the cache's own "__info"; "Temp" holds
// the scratch folders of downloads in progress, each held by its "__lock".
//
// Opening the cache starts a thread that indexes the downloads already on
// disk (deleting expired ones) while downloads may be stored: the index and
// the byte count change only under the cache's lock. Nothing here logs:
// failures come back as false, 0 or the empty path.
//
// A download's info file also names its normalised URL (scheme, host, port
// and path) after its file names, so that a download cached from one host
// never serves a request for a file of the same name from another.
// Without a Documents folder caching is off. Walks follow no symbolic link.

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Seconds since 1970; the clock is injectable for tests.
typedef int64_t (*CacheClock)();
int64_t SystemCacheClock();

struct CacheEntry
{
    std::string path;
    uint32_t size = 0;
    // From the download's info file; 0 when it is missing or malformed.
    uint32_t time = 0;

    // Oldest first; an equal time goes after those present (multiset order).
    bool operator<(const CacheEntry& other) const { return time < other.time; }
};

// The folder name of a download: the SHA-1 of the URL's part after its last
// "/", cut at its first "?", with "@version" when the version is not 0, as
// 40 lowercase hex digits.
std::string GetCachedFolderName(const std::string& url, int version);
// SHA-1 of the bytes as 40 lowercase hex digits.
std::string ComputeHashString(const std::string& bytes);
// The URL with its scheme and host in lower case, its port, and its path;
// no user info, query or fragment. Empty for a text that is no URL.
std::string NormalizeCacheURL(const std::string& url);

// Writes "__info" of the folder: -1, the time, the count and names, then the
// normalised URL; the bytes written, 0 on failure.
size_t WriteDownloadInfo(const std::string& folder, const std::vector<std::string>& names, const std::string& url,
                         CacheClock clock = &SystemCacheClock);
// The stored time; true when the file is well-formed.
bool ReadDownloadInfo(const std::string& folder, int& outTime);
// Whether the folder's download came from the URL (its normalised form).
bool DownloadInfoMatchesURL(const std::string& folder, const std::string& url);
// Total size of the files below a folder (links not followed); 0 for a file.
int64_t GetDirectorySize(const std::string& path);

class Cache
{
public:
    // 150 days.
    static const int kDefaultExpirationSeconds = 12960000;

    Cache(const std::string& root, CacheClock clock);
    // Stops the indexing (at the next entry) and waits for it.
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // Names the cache, reads its info file and starts indexing.
    void OpenWithIndexing(const std::string& name);
    // No indexing is running.
    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }
    // Waits for the indexing to end.
    void WaitUntilReady();

    // The cache's folder joined with the sub-path (made with create); empty
    // for a sub-path that could leave the folder, or one that cannot be made.
    std::string GetFolder(const std::string& subPath, bool create) const;
    // Makes room, oldest first, skipping downloads in use; true when there
    // is then room for the bytes.
    bool FreeSpace(int64_t bytesNeeded);
    // Enters a download into the index, or deletes it when it has expired.
    void AddCachedFolder(const std::string& folder, int64_t size);
    void WriteInfo(bool refreshExpiry);

    void SetMaximumBytes(int64_t bytes) { m_MaximumBytes = bytes; }
    int64_t GetBytesUsed() const;
    int32_t GetExpiration() const { return m_Expiration; }
    std::vector<CacheEntry> GetIndex() const;

private:
    static void* IndexThread(void* cache);
    void Index();
    void Stop();

    std::string m_Root;
    CacheClock m_Clock;
    std::string m_Name;
    int32_t m_Expiration;
    int64_t m_BytesUsed;
    int64_t m_MaximumBytes;
    int32_t m_ExpirationPeriod;
    Thread m_IndexingThread;
    mutable Mutex m_Lock;
    std::atomic<bool> m_Ready;
    std::multiset<CacheEntry> m_Index;
};

class CachingManager
{
public:
    // An empty root (no Documents folder) turns caching off.
    CachingManager(const std::string& root, CacheClock clock = &SystemCacheClock);
    ~CachingManager();
    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    // Opens "Shared" with indexing and clears abandoned scratch folders.
    void SetUp();
    bool IsEnabled() const { return !m_Root.empty(); }
    bool IsSetUp() const { return m_SetUp; }
    // Null while caching is off or before set-up.
    Cache* GetCurrentCache() { return m_Cache.get(); }
    const std::string& GetRoot() const { return m_Root; }

    // The root joined with the sub-path (made with create); empty for a
    // sub-path that could leave the root, or one that cannot be made.
    std::string GetCachingManagerPath(const std::string& subPath, bool create) const;
    // A fresh scratch folder under "Temp"; empty when it cannot be made.
    std::string GetCacheTempFolder() const;
    // Deletes every scratch folder no writer holds.
    void CleanupCacheTemp() const;

private:
    std::string m_Root;
    CacheClock m_Clock;
    std::unique_ptr<Cache> m_Cache;
    bool m_SetUp;
};

// The Documents folder joined with "KestromCache"; empty without Documents.
std::string GetCacheRootPath();
// The one manager, set up by the first call.
CachingManager& GetCachingManager();
