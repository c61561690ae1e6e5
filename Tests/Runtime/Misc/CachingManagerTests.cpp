// The asset-bundle cache's folders in temporary folders, on a fixed clock:
// folder names, info files byte for byte, expiry while indexing, room made
// oldest first around downloads in use, abandoned scratch folders cleared,
// downloads stored while the index is built, and URLs of another origin.

#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace
{

const int64_t kNow = 1800000000;
const int64_t kDay = 86400;

int64_t FixedClock()
{
    return kNow;
}

std::string ReadText(const std::string& path)
{
    std::string text;
    ReadStringFromFile(&text, path);
    return text;
}

class CachingManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kestrom-cache-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Folder = pattern;
        m_Root = AppendPathName(m_Folder, "KestromCache");
    }
    void TearDown() override { RemoveRecursive(m_Folder); }

    // A stored download of the given bytes, stored days ago.
    std::string MakeDownload(const std::string& name, int64_t daysAgo, size_t bytes)
    {
        const std::string folder = AppendPathName(AppendPathName(m_Root, "Shared"), name);
        EXPECT_TRUE(CreateDirectoryRecursive(folder));
        const std::string content(bytes, 'x');
        EXPECT_TRUE(WriteBytesToFile(content.data(), content.size(), AppendPathName(folder, "data")));
        const std::string info = "-1\n" + std::to_string(kNow - daysAgo * kDay) + "\n1\ndata\n";
        EXPECT_TRUE(WriteBytesToFile(info.data(), info.size(), AppendPathName(folder, "__info")));
        return folder;
    }

    std::string m_Folder;
    std::string m_Root;
};

TEST_F(CachingManagerTest, AFolderIsNamedByTheSHA1OfTheURLsLastPartAndVersion)
{
    // Digests of "bundle.dat" and "bundle.dat@3" computed apart.
    EXPECT_EQ("46d5487803d16c8afac04f56c6ee17280cdb0c82",
              GetCachedFolderName("http://example.com/path/bundle.dat?x=1", 0));
    EXPECT_EQ("adf7f877764683ea37f9019fe55f33971925aa62",
              GetCachedFolderName("https://other.org/bundle.dat?y=2&z=3", 3));
    EXPECT_EQ(GetCachedFolderName("bundle.dat", 0), GetCachedFolderName("http://h/a/b/bundle.dat", 0));
    EXPECT_EQ("da39a3ee5e6b4b0d3255bfef95601890afd80709", ComputeHashString("")) << "SHA-1 of nothing";
}

TEST_F(CachingManagerTest, InfoTextsAreByteExact)
{
    const std::string folder = AppendPathName(m_Folder, "download");
    ASSERT_TRUE(CreateDirectoryAtPath(folder));
    const size_t written =
        WriteDownloadInfo(folder, {"a.bin", "b.bin"}, "HTTP://User:Secret@Example.COM:8080/x/bundle.dat?k=v#f",
                          &FixedClock);
    const std::string expected = "-1\n1800000000\n2\na.bin\nb.bin\nhttp://example.com:8080/x/bundle.dat\n";
    EXPECT_EQ(expected, ReadText(AppendPathName(folder, "__info")));
    EXPECT_EQ(expected.size(), written);
    int time = 0;
    EXPECT_TRUE(ReadDownloadInfo(folder, time));
    EXPECT_EQ(1800000000, time);

    // The cache's own info: expiry, format 1, the oldest download's time.
    MakeDownload("old", 10, 4);
    MakeDownload("new", 1, 4);
    Cache cache(m_Root, &FixedClock);
    cache.OpenWithIndexing("Shared");
    cache.WaitUntilReady();
    EXPECT_EQ(std::to_string(kNow + 12960000) + "\n1\n" + std::to_string(kNow - 10 * kDay) + "\n",
              ReadText(AppendPathName(AppendPathName(m_Root, "Shared"), "__info")));
}

TEST_F(CachingManagerTest, ADownloadFromAnotherURLOfTheSameNameMisses)
{
    const std::string folder = MakeDownload(GetCachedFolderName("http://a.example/bundle.dat", 0), 0, 1);
    ASSERT_GT(WriteDownloadInfo(folder, {"data"}, "http://a.example/bundle.dat?t=1", &FixedClock), 0u);
    EXPECT_TRUE(DownloadInfoMatchesURL(folder, "http://A.example/bundle.dat"));
    EXPECT_TRUE(DownloadInfoMatchesURL(folder, "http://user@a.example/bundle.dat?other=2"));
    EXPECT_FALSE(DownloadInfoMatchesURL(folder, "http://evil.example/bundle.dat"));
    EXPECT_FALSE(DownloadInfoMatchesURL(folder, "http://a.example/other/bundle.dat"));
    EXPECT_FALSE(DownloadInfoMatchesURL(folder, "http://a.example:81/bundle.dat"));
    // An info file without the line (written before it existed) matches nothing.
    MakeDownload("legacy", 0, 1);
    EXPECT_FALSE(DownloadInfoMatchesURL(AppendPathName(AppendPathName(m_Root, "Shared"), "legacy"),
                                        "http://a.example/bundle.dat"));
}

TEST_F(CachingManagerTest, IndexingDeletesDownloadsOlderThanTheExpiryAndCountsTheRest)
{
    const std::string expired = MakeDownload("expired", 151, 100);
    const std::string kept = MakeDownload("kept", 149, 30);
    const std::string fresh = MakeDownload("fresh", 0, 7);
    // A first line that is not negative is malformed: time 0, never expired.
    const std::string malformed = MakeDownload("malformed", 400, 5);
    const std::string bad = "3\n1\n1\ndata\n";
    ASSERT_TRUE(WriteBytesToFile(bad.data(), bad.size(), AppendPathName(malformed, "__info")));
    int time = -5;
    EXPECT_FALSE(ReadDownloadInfo(malformed, time));

    CachingManager manager(m_Root, &FixedClock);
    manager.SetUp();
    ASSERT_TRUE(manager.IsSetUp());
    Cache& cache = *manager.GetCurrentCache();
    cache.WaitUntilReady();
    EXPECT_TRUE(cache.IsReady());
    EXPECT_FALSE(IsDirectoryCreated(expired));
    EXPECT_TRUE(IsDirectoryCreated(kept));
    const std::vector<CacheEntry> index = cache.GetIndex();
    ASSERT_EQ(3u, index.size());
    EXPECT_EQ(malformed, index[0].path) << "time 0 comes first";
    EXPECT_EQ(0u, index[0].time);
    EXPECT_EQ(kept, index[1].path);
    EXPECT_EQ(fresh, index[2].path);
    const int64_t infoBytes = int64_t(GetFileLength(AppendPathName(kept, "__info")) +
                                      GetFileLength(AppendPathName(fresh, "__info")) + bad.size());
    EXPECT_EQ(30 + 7 + 5 + infoBytes, cache.GetBytesUsed());
    EXPECT_TRUE(cache.FreeSpace(1 << 30)) << "the shared cache's maximum needs no room made";
    EXPECT_EQ(3u, cache.GetIndex().size());
}

TEST_F(CachingManagerTest, FreeSpaceRemovesTheOldestFirstAndSkipsDownloadsInUse)
{
    const std::string oldest = MakeDownload("oldest", 30, 100);
    const std::string held = MakeDownload("held", 20, 100);
    const std::string middle = MakeDownload("middle", 10, 100);
    const std::string newest = MakeDownload("newest", 1, 100);
    Cache cache(m_Root, &FixedClock);
    cache.OpenWithIndexing("Shared");
    cache.WaitUntilReady();
    const int64_t used = cache.GetBytesUsed();
    const int64_t perDownload = used / 4;
    cache.SetMaximumBytes(used);

    File lock;
    ASSERT_TRUE(lock.Open(AppendPathName(held, "data"), kReadPermission));
    ASSERT_TRUE(lock.Lock(kFileLockExclusive, false));
    // Room for two downloads: the oldest goes, the held one stays, the middle one goes.
    EXPECT_TRUE(cache.FreeSpace(2 * perDownload));
    EXPECT_FALSE(IsDirectoryCreated(oldest));
    EXPECT_TRUE(IsDirectoryCreated(held));
    EXPECT_FALSE(IsDirectoryCreated(middle));
    EXPECT_TRUE(IsDirectoryCreated(newest));
    EXPECT_EQ(used - 2 * perDownload, cache.GetBytesUsed());
    // More than can be freed while one is held: false, the held one kept.
    EXPECT_FALSE(cache.FreeSpace(4 * perDownload));
    EXPECT_TRUE(IsDirectoryCreated(held));
    EXPECT_FALSE(IsDirectoryCreated(newest));
    lock.Close();
    // A folder deleted behind the cache's back is simply dropped.
    RemoveRecursive(held);
    EXPECT_TRUE(cache.FreeSpace(used));
    EXPECT_EQ(0, cache.GetBytesUsed());
}

TEST_F(CachingManagerTest, SetUpDeletesAbandonedScratchFoldersAndKeepsHeldOnes)
{
    CachingManager manager(m_Root, &FixedClock);
    const std::string noLock = manager.GetCacheTempFolder();
    const std::string idleLock = manager.GetCacheTempFolder();
    const std::string heldLock = manager.GetCacheTempFolder();
    ASSERT_FALSE(noLock.empty());
    EXPECT_EQ(32u, GetLastPathNameComponent(noLock).size()) << "a GUID's 32 hex digits";
    EXPECT_NE(noLock, idleLock);
    ASSERT_TRUE(WriteBytesToFile("", 0, AppendPathName(idleLock, "__lock")));
    ASSERT_TRUE(WriteBytesToFile("", 0, AppendPathName(heldLock, "__lock")));
    File writer;
    ASSERT_TRUE(writer.Open(AppendPathName(heldLock, "__lock"), kReadPermission));
    ASSERT_TRUE(writer.Lock(kFileLockExclusive, false));
    // A link inside Temp goes; what it points at is not followed.
    const std::string outside = AppendPathName(m_Folder, "outside");
    ASSERT_TRUE(CreateDirectoryAtPath(outside));
    ASSERT_EQ(0, symlink(outside.c_str(), AppendPathName(AppendPathName(m_Root, "Temp"), "link").c_str()));

    manager.SetUp();
    manager.GetCurrentCache()->WaitUntilReady();
    EXPECT_FALSE(IsDirectoryCreated(noLock));
    EXPECT_FALSE(IsDirectoryCreated(idleLock));
    EXPECT_TRUE(IsDirectoryCreated(heldLock));
    EXPECT_TRUE(IsDirectoryCreated(outside));
    writer.Close();
}

TEST_F(CachingManagerTest, PathsCannotLeaveTheRootAndNoDocumentsTurnsCachingOff)
{
    CachingManager manager(m_Root, &FixedClock);
    EXPECT_EQ(AppendPathName(m_Root, "Temp/x"), manager.GetCachingManagerPath("Temp/x", false));
    for (const char* hostile : {"../escape", "Shared/../../escape", "/etc"})
        EXPECT_EQ("", manager.GetCachingManagerPath(hostile, true)) << hostile;
    EXPECT_FALSE(IsDirectoryCreated(AppendPathName(m_Folder, "escape")));
    manager.SetUp();
    EXPECT_EQ("", manager.GetCurrentCache()->GetFolder("../../escape", true));
    manager.GetCurrentCache()->WaitUntilReady();

    // No Documents folder: nothing is opened or deleted, not even "Temp" here.
    const std::string working = AppendPathName(m_Folder, "Temp");
    ASSERT_TRUE(CreateDirectoryRecursive(AppendPathName(working, "keep")));
    CachingManager off("", &FixedClock);
    off.SetUp();
    EXPECT_FALSE(off.IsEnabled());
    EXPECT_EQ(nullptr, off.GetCurrentCache());
    EXPECT_EQ("", off.GetCacheTempFolder());
    off.CleanupCacheTemp();
    EXPECT_TRUE(IsDirectoryCreated(AppendPathName(working, "keep")));
}

TEST_F(CachingManagerTest, DownloadsStoredWhileTheIndexIsBuiltAreAllCounted)
{
    for (int i = 0; i < 40; ++i)
        MakeDownload("on-disk-" + std::to_string(i), i, 10);
    std::vector<std::string> added;
    for (int i = 0; i < 40; ++i)
        added.push_back(MakeDownload("../added-" + std::to_string(i), 0, 10));
    Cache cache(m_Root, &FixedClock);
    cache.OpenWithIndexing("Shared");
    std::thread writer([&cache, &added] {
        for (const std::string& folder : added)
            cache.AddCachedFolder(folder, 10);
    });
    writer.join();
    cache.WaitUntilReady();
    EXPECT_EQ(80u, cache.GetIndex().size());
}

} // namespace
