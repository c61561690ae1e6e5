/*
 * Wraps C stdio streams and POSIX folder calls behind engine paths, which all but RemoveRecursive
 * pass through PathToAbsolutePath on their way to the system. A File must be opened before it is
 * read, written or locked; its positioned calls go through SeekIfNeeded, which compares the wanted
 * offset with m_Position and seeks only on a difference. The whole-file readers share
 * OpenForWholeRead and close the stream themselves. The retry wait and the seek counter are
 * process-wide atomics shared by every File.
 */
#include "Runtime/Utilities/File.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const double File::kRetryWaitSeconds = 0.2;

namespace
{
std::atomic<File::SleepFunction> s_RetrySleep{nullptr};
std::atomic<unsigned> s_SeekCount{0};

// Only seeks made through here are counted; those that measure a file in OpenForWholeRead are not.
bool SeekTo(FILE* file, long position)
{
    s_SeekCount.fetch_add(1, std::memory_order_relaxed);
    return fseek(file, position, SEEK_SET) == 0;
}

void SleepBeforeRetry()
{
    // The acquire load pairs with the release store in SetRetrySleepFunction, so whatever the
    // setter wrote beforehand is visible to the function called here.
    File::SleepFunction sleep = s_RetrySleep.load(std::memory_order_acquire);
    if (sleep != nullptr)
        sleep(File::kRetryWaitSeconds);
    else
        Thread::Sleep(File::kRetryWaitSeconds);
}

bool IsDirectoryAtAbsolutePath(const std::string& absolutePath)
{
    struct stat status;
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return stat(absolutePath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsRegularFileAtAbsolutePath(const std::string& absolutePath)
{
    struct stat status;
    return stat(absolutePath.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Opens for reading and measures the file, leaving the stream at its start;
// null (and nothing open) when either fails.
FILE* OpenForWholeRead(const std::string& path, long& outLength)
{
    FILE* file = OpenFileWithPath(path, kReadPermission);
    if (file == nullptr)
        return nullptr;
    // A folder opens for reading too, and reports a length near LONG_MAX.
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
    {
        fclose(file);
        return nullptr;
    }
    // Starting from -1 lets a failed seek to the end fall into the same rejection as a failed
    // ftell.
    outLength = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        outLength = ftell(file);
    if (outLength < 0 || fseek(file, 0, SEEK_SET) != 0)
    {
        fclose(file);
        return nullptr;
    }
    return file;
}
}

File::File() : m_Position(0), m_File(nullptr)
{
}

File::~File()
{
}

void File::SetRetrySleepFunction(SleepFunction sleep)
{
    s_RetrySleep.store(sleep, std::memory_order_release);
}

unsigned File::GetSeekCount()
{
    return s_SeekCount.load(std::memory_order_relaxed);
}

bool File::Open(const std::string& path, int permission, int flags)
{
    Close();
    m_Path = path;
    // With the retry flag a file that never opens costs 5 attempts and 4 waits, about 0.8 seconds
    // at 0.2 each; the first attempt does not wait.
    int attempts = (flags & kRetryOnOpenFail) ? kOpenAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0)
            SleepBeforeRetry();
        m_File = OpenFileWithPath(path, permission);
        m_Position = 0;
        if (m_File != nullptr)
        {
            // Append mode writes at the end of the file, so the starting offset is asked of the
            // stream and not taken as 0.
            if (permission == kAppendPermission)
                m_Position = ftell(m_File);
            return true;
        }
    }
    if (!(flags & kSilentReturnOnOpenFail))
        ErrorString("Failed to open file at path: " + path);
    return false;
}

bool File::Close()
{
    if (m_File != nullptr)
    {
        if (fclose(m_File) != 0)
            ErrorString("Closing file " + m_Path);
        // The pointer is dropped even when fclose reports an error, because a stream may not be
        // used again after fclose.
        m_File = nullptr;
    }
    m_Path.clear();
    return true;
}

// Needs an open stream, which the callers check first. A failed seek leaves m_Position at -1,
// which matches no valid offset, so the next positioned call seeks again.
bool File::SeekIfNeeded(long position)
{
    if (m_Position == position)
        return true;
    if (!SeekTo(m_File, position))
    {
        m_Position = -1;
        return false;
    }
    m_Position = position;
    return true;
}

size_t File::Read(long position, void* buffer, size_t size)
{
    if (m_File == nullptr)
    {
        ErrorString("Reading failed because the file was not opened");
        return 0;
    }
    if (!SeekIfNeeded(position))
        return 0;
    size_t count = fread(buffer, 1, size, m_File);
    // A short count alone is just the end of the file: reading 4 bytes at offset 8 of a 10-byte
    // file returns 2 and leaves the position at 10. Only a stream error discards the partial count
    // and forgets the position.
    if (count < size && ferror(m_File))
    {
        clearerr(m_File);
        m_Position = -1;
        return 0;
    }
    m_Position += static_cast<long>(count);
    return count;
}

bool File::Write(long position, const void* buffer, size_t size)
{
    if (m_File == nullptr)
    {
        ErrorString("Writing failed because the file was not opened");
        return false;
    }
    if (!SeekIfNeeded(position))
        return false;
    return Write(buffer, size);
}

bool File::Write(const void* buffer, size_t size)
{
    if (m_File == nullptr)
    {
        ErrorString("Writing failed because the file was not opened");
        return false;
    }
    if (fwrite(buffer, 1, size, m_File) != size)
    {
        // Where the stream stands after a short write is unknown: forget the
        // position so the next positioned call seeks.
        clearerr(m_File);
        m_Position = -1;
        return false;
    }
    // An unknown position must stay unknown: adding 100 written bytes to -1 would give 99, a false
    // offset that a later positioned call could match and so skip its seek.
    if (m_Position >= 0)
        m_Position += static_cast<long>(size);
    return true;
}

bool File::Lock(int lockMode, bool block)
{
    if (m_File == nullptr)
        return false;
    // LOCK_NB makes flock fail at once when another holder has the lock; without it the call
    // waits.
    int operation = lockMode | (block ? 0 : LOCK_NB);
    return flock(fileno(m_File), operation) == 0;
}

FILE* OpenFileWithPath(const std::string& path, int permission)
{
    // Indexed by FilePermission, so the order must follow that enum; the range check below keeps
    // other values out of the table.
    static const char* const kModes[] = {"rb", "wb", "r+b", "ab"};
    if (permission < kReadPermission || permission > kAppendPermission)
    {
        ErrorString(FormatString("Invalid file permission %d for %s", permission, path.c_str()));
        return nullptr;
    }
    return fopen(PathToAbsolutePath(path).c_str(), kModes[permission]);
}

// Gives 0 for an empty file and also for one that cannot be opened or is not a regular file.
size_t GetFileLength(const std::string& path)
{
    long length = 0;
    FILE* file = OpenForWholeRead(path, length);
    if (file == nullptr)
        return 0;
    fclose(file);
    return static_cast<size_t>(length);
}

bool ReadStringFromFile(std::string* outData, const std::string& path)
{
    long length = 0;
    FILE* file = OpenForWholeRead(path, length);
    if (file == nullptr)
        return false;
    outData->resize(static_cast<size_t>(length));
    // An empty file skips the read, and its count of 0 equals the string's size, so it succeeds
    // with an empty string. A failed open leaves outData as it was, while a short read clears it.
    size_t count = length > 0 ? fread(&(*outData)[0], 1, outData->size(), file) : 0;
    fclose(file);
    if (count < outData->size())
    {
        outData->clear();
        return false;
    }
    return true;
}

bool ReadFromFile(const std::string& path, void* buffer, size_t length)
{
    long size = 0;
    FILE* file = OpenForWholeRead(path, size);
    if (file == nullptr)
        return false;
    // The file may be longer than asked: 40 bytes of a 100-byte file reads the first 40. A shorter
    // file fails before the buffer is touched.
    if (static_cast<size_t>(size) < length)
    {
        fclose(file);
        return false;
    }
    size_t count = fread(buffer, 1, length, file);
    fclose(file);
    return count == length;
}

bool WriteBytesToFile(const void* data, size_t size, const std::string& path)
{
    File file;
    if (!file.Open(path, kWritePermission, 0))
        return false;
    bool written = file.Write(data, size);
    // Closed explicitly whether or not the write succeeded, since File's destructor leaves the
    // stream open.
    file.Close();
    return written;
}

bool CreateDirectoryAtPath(const std::string& path)
{
    std::string absolutePath = PathToAbsolutePath(path);
    if (IsRegularFileAtAbsolutePath(absolutePath))
        return false;
    if (IsDirectoryAtAbsolutePath(absolutePath))
        return true;
    // mkdir makes one level only, so a missing parent fails here; CreateDirectoryRecursive makes
    // the parents first.
    return mkdir(absolutePath.c_str(), 0755) == 0;
}

// Climbs until a parent exists, then creates folders on the way back: for "a/b/c" with only "a"
// present, the inner call makes "a/b" and the outer one "a/b/c".
bool CreateDirectoryRecursive(const std::string& path)
{
    std::string parent = DeleteLastPathNameComponent(path);
    if (parent.empty() || IsDirectoryCreated(parent))
        return CreateDirectoryAtPath(path);
    // A path without a slash has no further parent to climb to, so the recursion stops here.
    if (path.find('/') == std::string::npos)
        return false;
    return CreateDirectoryRecursive(parent) && CreateDirectoryAtPath(path);
}

int RemoveRecursive(const std::string& absolutePath)
{
    struct stat status;
    // lstat looks at the link itself, so a symbolic link is unlinked and the folder it points at
    // keeps its contents.
    int result = lstat(absolutePath.c_str(), &status);
    if (result != 0)
        return result;
    if (!S_ISDIR(status.st_mode))
        return unlink(absolutePath.c_str());

    DIR* folder = opendir(absolutePath.c_str());
    if (folder == nullptr)
        return -1;
    while (dirent* entry = readdir(folder))
    {
        std::string name = entry->d_name;
        // Following these two entries would recurse into the same folder and its parent.
        if (name == "." || name == "..")
            continue;
        // Contents go before the folder because rmdir accepts only an empty one. The first failure
        // ends the walk, and entries already removed stay removed.
        result = RemoveRecursive(AppendPathName(absolutePath, name));
        if (result != 0)
        {
            closedir(folder);
            return result;
        }
    }
    closedir(folder);
    return rmdir(absolutePath.c_str());
}

bool DeleteFileOrDirectory(const std::string& path)
{
    return RemoveRecursive(PathToAbsolutePath(path)) == 0;
}

bool IsFileCreated(const std::string& path)
{
    return IsRegularFileAtAbsolutePath(PathToAbsolutePath(path));
}

bool IsDirectoryCreated(const std::string& path)
{
    // The folder has to open, not merely exist, so one the process may not read gives false.
    DIR* folder = opendir(PathToAbsolutePath(path).c_str());
    if (folder == nullptr)
        return false;
    closedir(folder);
    return true;
}

bool GetFolderContentsAtPath(const std::string& path, std::set<std::string>& outPaths)
{
    DIR* folder = opendir(PathToAbsolutePath(path).c_str());
    if (folder == nullptr)
        return false;
    while (dirent* entry = readdir(folder))
    {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || IsIgnoredFileName(name))
            continue;
        // Entries are joined to the path as the caller gave it, so they can be passed back to the
        // functions here. They are added to whatever outPaths already holds.
        outPaths.insert(AppendPathName(path, name));
    }
    closedir(folder);
    return true;
}

bool IsSymbolicLink(const std::string& path)
{
    struct stat status;
    return lstat(PathToAbsolutePath(path).c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// A folder is in use as soon as one entry below it is. A file is tested by trying to take its
// exclusive lock without waiting; flock is advisory, so this notices only holders that use flock
// too.
bool IsFileOrDirectoryInUse(const std::string& path)
{
    std::string absolutePath = PathToAbsolutePath(path);
    if (IsDirectoryAtAbsolutePath(absolutePath))
    {
        std::set<std::string> entries;
        if (!GetFolderContentsAtPath(path, entries))
            return false;
        for (const std::string& entry : entries)
        {
            // A link is not descended into: two links to "." would make the walk endless.
            if (!IsSymbolicLink(entry) && IsFileOrDirectoryInUse(entry))
                return true;
        }
        return false;
    }
    if (!IsRegularFileAtAbsolutePath(absolutePath))
        return false;

    File file;
    // A file that exists but cannot be opened for reading is reported as in use.
    if (!file.Open(path, kReadPermission, 0))
        return true;
    bool inUse = !file.Lock(kFileLockExclusive, false);
    if (!inUse)
        file.Lock(kFileLockRelease, false);
    file.Close();
    return inUse;
}
