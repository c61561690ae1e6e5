#pragma once
// A buffered standard stream that remembers its path and position, so that
// positioned reads and writes seek only when the position changes; plus the
// whole-file and folder functions. Every path is made absolute against the
// base folder (PathNameUtility.h) before the system sees it.

#include <cstddef>
#include <cstdio>
#include <set>
#include <string>

enum FilePermission
{
    kReadPermission = 0,       // "rb"
    kWritePermission = 1,      // "wb", create or truncate
    kReadWritePermission = 2,  // "r+b", existing file
    kAppendPermission = 3,     // "ab"
};

enum FileOpenFlags
{
    kSilentReturnOnOpenFail = 0x1,  // no error is logged when the open fails
    kRetryOnOpenFail = 0x2,         // a failed open is tried again (5 attempts)
};

// Advisory whole-file lock operations of File::Lock.
enum FileLockMode
{
    kFileLockExclusive = 2,
    kFileLockRelease = 8,
};

class File
{
public:
    File();
    // Releases the path only: the owner closes the stream.
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const std::string& path, int permission, int flags = 0);
    bool Close();
    // Bytes read; 0 on failure or at the end of the file.
    size_t Read(long position, void* buffer, size_t size);
    bool Write(long position, const void* buffer, size_t size);
    bool Write(const void* buffer, size_t size);
    bool Lock(int lockMode, bool block);

    bool IsOpen() const { return m_File != nullptr; }
    const std::string& GetPath() const { return m_Path; }
    // -1 when no position is known (after a failed seek, read or write).
    long GetPosition() const { return m_Position; }

    static const int kOpenAttempts = 5;
    static const double kRetryWaitSeconds;

    // Test seams: the wait between open attempts, and a count of the seeks.
    typedef void (*SleepFunction)(double seconds);
    static void SetRetrySleepFunction(SleepFunction sleep);  // null restores Thread::Sleep
    static unsigned GetSeekCount();

private:
    bool SeekIfNeeded(long position);

    long m_Position;
    std::string m_Path;
    FILE* m_File;
};

FILE* OpenFileWithPath(const std::string& path, int permission);
size_t GetFileLength(const std::string& path);
bool ReadStringFromFile(std::string* outData, const std::string& path);
bool ReadFromFile(const std::string& path, void* buffer, size_t length);
bool WriteBytesToFile(const void* data, size_t size, const std::string& path);

bool CreateDirectoryAtPath(const std::string& path);
bool DeleteFileOrDirectory(const std::string& path);
bool IsFileCreated(const std::string& path);
bool IsDirectoryCreated(const std::string& path);
bool GetFolderContentsAtPath(const std::string& path, std::set<std::string>& outPaths);
bool IsFileOrDirectoryInUse(const std::string& path);
// The path itself is a symbolic link (whatever it points at).
bool IsSymbolicLink(const std::string& path);
// Makes the folder and its missing parents; true when it exists afterwards.
bool CreateDirectoryRecursive(const std::string& path);
// 0 on success, else the failing system call's result.
int RemoveRecursive(const std::string& absolutePath);
