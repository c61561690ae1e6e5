/*
 * Runs the File class and the path-level file helpers against a real scratch folder. The fixture
 * makes that folder the base path, so a bare name such as data resolves into it, and swaps the
 * pause between open retries for a counter, so failing opens are counted without waiting. The
 * tests then check results, positions, log messages and the seek count, and the folder is deleted
 * after each one.
 */
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Common/LogCapture.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace
{
int s_RetrySleeps = 0;
// Stands in for the real pause: it returns at once, so retries cost no time, and checks the length
// asked for.
void CountRetrySleep(double seconds)
{
    EXPECT_DOUBLE_EQ(0.2, seconds);
    ++s_RetrySleeps;
}

// A scratch folder per test, used as the base folder so that relative paths
// resolve into it.
class FileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char folder[] = "/tmp/kestrom-file-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Folder = folder;
        m_SavedBase = GetBasePath();
        SetBasePath(m_Folder);
        s_RetrySleeps = 0;
        File::SetRetrySleepFunction(CountRetrySleep);
    }
    void TearDown() override
    {
        File::SetRetrySleepFunction(nullptr);
        SetBasePath(m_SavedBase);
        DeleteFileOrDirectory(m_Folder);
    }

    // A failed ASSERT_TRUE leaves only this helper; the calling test records the failure and goes
    // on.
    void WriteText(const std::string& name, const std::string& text)
    {
        ASSERT_TRUE(WriteBytesToFile(text.data(), text.size(), name));
    }

    std::string m_Folder;
    std::string m_SavedBase;
};
}

TEST_F(FileTest, PositionedReadsSeekOnlyWhenThePositionChanges)
{
    WriteText("data", "0123456789abcdefghij");
    File file;
    ASSERT_TRUE(file.Open("data", kReadPermission));
    char buffer[10];
    // The count belongs to the class, not to one file, so tests compare it with an earlier value.
    unsigned seeks = File::GetSeekCount();
    EXPECT_EQ(10u, file.Read(0, buffer, 10));
    // The first read ended at 10, which is the offset asked for here, so no seek is needed.
    EXPECT_EQ(10u, file.Read(10, buffer, 10));
    EXPECT_EQ("abcdefghij", std::string(buffer, 10));
    EXPECT_EQ(seeks, File::GetSeekCount());

    EXPECT_EQ(5u, file.Read(5, buffer, 5));
    EXPECT_EQ("56789", std::string(buffer, 5));
    EXPECT_EQ(seeks + 1, File::GetSeekCount());
    file.Close();
}

TEST_F(FileTest, ReadAtOrPastTheEndGivesNothingAndKeepsAValidPosition)
{
    WriteText("data", "abc");
    File file;
    ASSERT_TRUE(file.Open("data", kReadPermission));
    char buffer[8];
    EXPECT_EQ(3u, file.Read(0, buffer, 8));
    EXPECT_EQ(3, file.GetPosition());
    EXPECT_EQ(0u, file.Read(3, buffer, 8));
    EXPECT_EQ(3, file.GetPosition());
    // An offset beyond the end is kept as the position, 100 in a 3-byte file, and the next read at
    // 1 still finds the last two bytes.
    EXPECT_EQ(0u, file.Read(100, buffer, 8));
    EXPECT_EQ(100, file.GetPosition());
    EXPECT_EQ(2u, file.Read(1, buffer, 8));
    file.Close();
}

TEST_F(FileTest, CloseTwiceAndUseWhileClosed)
{
    LogCapture log;
    File file;
    EXPECT_TRUE(file.Close());
    ASSERT_TRUE(file.Open("new", kWritePermission));
    EXPECT_EQ("new", file.GetPath());
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(file.Close());
    EXPECT_EQ("", file.GetPath());
    EXPECT_EQ(0u, log.Size());

    char buffer[4] = {};
    EXPECT_EQ(0u, file.Read(0, buffer, 4));
    EXPECT_FALSE(file.Write(0, buffer, 4));
    EXPECT_FALSE(file.Write(buffer, 4));
    EXPECT_EQ(1, log.Count("Reading failed because the file was not opened"));
    EXPECT_EQ(2, log.Count("Writing failed because the file was not opened"));
}

TEST_F(FileTest, FailedOpenRetriesOnlyWithTheRetryFlagAndLogsUnlessSilent)
{
    struct Case
    {
        int flags;
        int sleeps;
        int messages;
    };
    // Retrying adds four pauses but no extra messages; the silent flag drops the message and
    // leaves the pauses alone.
    const Case cases[] = {{0, 0, 1}, {kRetryOnOpenFail, 4, 1}, {kRetryOnOpenFail | kSilentReturnOnOpenFail, 4, 0},
                          {kSilentReturnOnOpenFail, 0, 0}};
    for (const Case& c : cases)
    {
        LogCapture log;
        s_RetrySleeps = 0;
        File file;
        EXPECT_FALSE(file.Open("missing", kReadPermission, c.flags));
        EXPECT_EQ(c.sleeps, s_RetrySleeps) << c.flags;
        EXPECT_EQ(c.messages, log.Count("Failed to open file at path: missing")) << c.flags;
        EXPECT_EQ(static_cast<size_t>(c.messages), log.Size());
    }
}

TEST_F(FileTest, WritesAppendAndReadBack)
{
    File file;
    ASSERT_TRUE(file.Open("out", kWritePermission));
    EXPECT_TRUE(file.Write("hello", 5));
    // Overwrites the first byte and leaves the position after it, at 1, with the other four bytes
    // intact.
    EXPECT_TRUE(file.Write(0, "J", 1));
    EXPECT_EQ(1, file.GetPosition());
    file.Close();

    ASSERT_TRUE(file.Open("out", kAppendPermission));
    EXPECT_EQ(5, file.GetPosition());
    EXPECT_TRUE(file.Write(" world", 6));
    file.Close();

    ASSERT_TRUE(file.Open("out", kReadWritePermission));
    // Opening for reading and writing keeps the contents: only byte 6, the w of world, is
    // replaced.
    EXPECT_TRUE(file.Write(6, "W", 1));
    file.Close();

    std::string text;
    ASSERT_TRUE(ReadStringFromFile(&text, "out"));
    EXPECT_EQ("Jello World", text);
    EXPECT_EQ(11u, GetFileLength("out"));
    EXPECT_EQ(0u, GetFileLength("missing"));
    EXPECT_FALSE(ReadStringFromFile(&text, "missing"));
}

TEST_F(FileTest, AFolderIsNoFileToReadWhole)
{
    ASSERT_TRUE(CreateDirectoryAtPath("folder"));
    std::string text = "kept";
    char byte;
    EXPECT_EQ(0u, GetFileLength("folder"));
    EXPECT_FALSE(ReadStringFromFile(&text, "folder"));
    EXPECT_FALSE(ReadFromFile("folder", &byte, 1));
}

TEST_F(FileTest, ShortWriteForgetsThePositionSoTheNextPositionedWriteSeeks)
{
    File file;
    // This Linux device opens normally but refuses writes as if the disk were full.
    ASSERT_TRUE(file.Open("/dev/full", kWritePermission));
    std::vector<char> block(1 << 16, 'x');
    EXPECT_FALSE(file.Write(block.data(), block.size()));
    // The position is unknown after a short write, and -1 matches no offset, so the next
    // positioned write has to seek.
    EXPECT_EQ(-1, file.GetPosition());

    unsigned seeks = File::GetSeekCount();
    file.Write(0, "a", 1);
    EXPECT_EQ(seeks + 1, File::GetSeekCount());
    file.Close();
}

TEST_F(FileTest, ReadFromFileNeedsEnoughBytes)
{
    WriteText("data", "abcdef");
    char buffer[8] = {};
    EXPECT_TRUE(ReadFromFile("data", buffer, 4));
    EXPECT_EQ("abcd", std::string(buffer));
    EXPECT_FALSE(ReadFromFile("data", buffer, 7));
    EXPECT_FALSE(ReadFromFile("missing", buffer, 1));
}

TEST_F(FileTest, FoldersAreCreatedListedAndDeleted)
{
    WriteText("plain", "x");
    EXPECT_FALSE(CreateDirectoryAtPath("plain"));
    EXPECT_TRUE(CreateDirectoryAtPath("dir"));
    EXPECT_TRUE(CreateDirectoryAtPath("dir"));
    // Only the last step of the path is created here; CreateDirectoryRecursive makes the missing
    // parents too.
    EXPECT_FALSE(CreateDirectoryAtPath("missing/child"));
    EXPECT_TRUE(CreateDirectoryRecursive(AppendPathName(m_Folder, "deep/er/est")));
    EXPECT_TRUE(IsDirectoryCreated("deep/er/est"));
    EXPECT_FALSE(CreateDirectoryRecursive("plain/child"));
    EXPECT_TRUE(IsFileCreated("plain"));
    EXPECT_FALSE(IsFileCreated("dir"));

    WriteText("dir/a.txt", "a");
    WriteText("dir/.hidden", "h");
    WriteText("dir/old~", "o");
    ASSERT_TRUE(CreateDirectoryAtPath("dir/sub"));
    std::set<std::string> contents;
    ASSERT_TRUE(GetFolderContentsAtPath("dir", contents));
    // Entries carry the folder's path in front, and .hidden and old~ are left out as ignored
    // names.
    EXPECT_EQ(std::set<std::string>({"dir/a.txt", "dir/sub"}), contents);
    EXPECT_FALSE(GetFolderContentsAtPath("nowhere", contents));

    // Ignored names are removed like any other member.
    EXPECT_TRUE(DeleteFileOrDirectory("dir"));
    EXPECT_FALSE(IsDirectoryCreated("dir"));
    EXPECT_FALSE(DeleteFileOrDirectory("dir"));
}

TEST_F(FileTest, FileInUseWhileAnotherHolderHasItLocked)
{
    ASSERT_TRUE(CreateDirectoryAtPath("folder"));
    WriteText("folder/locked", "x");
    EXPECT_FALSE(IsFileOrDirectoryInUse("folder/locked"));
    EXPECT_FALSE(IsFileOrDirectoryInUse("folder"));

    File holder;
    ASSERT_TRUE(holder.Open("folder/locked", kReadPermission));
    // The lock is held by this same process, so the check has to notice locks of other open files
    // in it, not just those of other processes.
    ASSERT_TRUE(holder.Lock(kFileLockExclusive, false));
    EXPECT_TRUE(IsFileOrDirectoryInUse("folder/locked"));
    EXPECT_TRUE(IsFileOrDirectoryInUse("folder"));
    EXPECT_TRUE(holder.Lock(kFileLockRelease, false));
    EXPECT_FALSE(IsFileOrDirectoryInUse("folder/locked"));
    holder.Close();
    EXPECT_FALSE(IsFileOrDirectoryInUse("nothing-here"));
}

// Links are not descended into: two links to the folder itself made the walk endless.
TEST_F(FileTest, TheInUseWalkDoesNotFollowLinks)
{
    ASSERT_TRUE(CreateDirectoryAtPath("folder"));
    WriteText("folder/file", "x");
    std::string folder = AppendPathName(m_Folder, "folder");
    // The target . is read relative to the link's own folder, so both links lead back to folder.
    // symlink knows nothing of the base path and needs the absolute name.
    ASSERT_EQ(0, symlink(".", AppendPathName(folder, "self").c_str()));
    ASSERT_EQ(0, symlink(".", AppendPathName(folder, "again").c_str()));
    EXPECT_FALSE(IsFileOrDirectoryInUse("folder"));

    File holder;
    ASSERT_TRUE(holder.Open("folder/file", kReadPermission));
    ASSERT_TRUE(holder.Lock(kFileLockExclusive, false));
    EXPECT_TRUE(IsFileOrDirectoryInUse("folder"));
    holder.Close();
}

TEST_F(FileTest, ApplicationFoldersAreMadeToExist)
{
    SetApplicationFolders(AppendPathName(m_Folder, "App"), AppendPathName(m_Folder, "Docs/Inner"), "");
    // The data path is the Data folder inside the first argument; the second is used as given and
    // created with its missing parents, and an empty third stays empty.
    EXPECT_EQ(AppendPathName(m_Folder, "App/Data"), GetDataPath());
    EXPECT_EQ(AppendPathName(m_Folder, "Docs/Inner"), GetPersistentDataPath());
    EXPECT_TRUE(IsDirectoryCreated("Docs/Inner"));
    EXPECT_EQ("", GetTemporaryCachePath());
    // These folders are process-wide and would otherwise go on pointing into the scratch folder
    // after its deletion.
    SetApplicationFolders("", "", "");
}
