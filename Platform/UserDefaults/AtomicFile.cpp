/*
 * Reads whole files and replaces them through a temporary neighbour, reporting failures through
 * errno and readable messages. WriteFileAtomically makes the folder, has WriteTemporaryFile write
 * and flush the new contents, asks the hook, renames, then syncs the folder. That order matters: a
 * rename before the flush could leave a truncated file under the real name after a crash.
 */
#include "Platform/UserDefaults/AtomicFile.h"

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{

bool ReadWholeFileImpl(const std::string& path, std::string& outText)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    outText.clear();
    char buffer[16384];
    size_t count;
    while ((count = fread(buffer, 1, sizeof(buffer), file)) > 0)
        outText.append(buffer, count);
    bool failed = ferror(file) != 0;
    // fclose may change errno, and callers such as the store's Load choose what to do by the errno
    // of the failed read.
    int readErrno = errno;
    fclose(file);
    errno = readErrno;
    return !failed;
}

bool WriteAll(int descriptor, const std::string& contents)
{
    const char* cursor = contents.data();
    size_t remaining = contents.size();
    while (remaining > 0)
    {
        // write may take only part of the data: if 10 of 16 bytes go out, the loop comes back for
        // the other 6. A signal that interrupts it before any byte is written just means another
        // try.
        ssize_t written = write(descriptor, cursor, remaining);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        cursor += written;
        remaining -= size_t(written);
    }
    return true;
}

// The rename is only durable once the folder's entry list is on the disk.
void SyncFolder(const std::string& folder)
{
    int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    fsync(descriptor);
    close(descriptor);
}

std::string FolderOf(const std::string& filePath)
{
    std::string folder = DeleteLastPathNameComponent(filePath);
    // A bare file name has no folder part, so the current folder is the one to make and sync.
    return folder.empty() ? std::string(".") : folder;
}

bool WriteTemporaryFile(const std::string& temporaryPath, const std::string& contents)
{
    int descriptor = open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    bool written = WriteAll(descriptor, contents) && fsync(descriptor) == 0;
    int savedErrno = errno;
    bool closed = close(descriptor) == 0;
    if (!written || !closed)
    {
        // A failed write or flush is reported with its own errno, since close may have overwritten
        // it; when only close failed, its errno stands.
        if (!written)
            errno = savedErrno;
        unlink(temporaryPath.c_str());
        return false;
    }
    return true;
}

} // namespace

bool ReadWholeFile(const std::string& path, std::string& outText)
{
    return ReadWholeFileImpl(path, outText);
}

std::string TemporaryFilePathFor(const std::string& path)
{
    return path + ".tmp";
}

bool WriteFileAtomically(const std::string& path, const std::string& contents,
                         const BeforeReplaceHook& beforeReplace, std::string& outError)
{
    std::string folder = FolderOf(path);
    if (!CreateDirectoryRecursive(folder))
    {
        outError = FormatString("the folder %s cannot be made.", folder.c_str());
        return false;
    }
    std::string temporaryPath = TemporaryFilePathFor(path);
    if (!WriteTemporaryFile(temporaryPath, contents))
    {
        outError = FormatString("%s: %s", temporaryPath.c_str(), strerror(errno));
        return false;
    }
    // An abandoned replacement leaves outError as it was and the temporary file on disk, which is
    // how callers tell it from a real failure.
    if (beforeReplace && !beforeReplace())
        return false;
    if (rename(temporaryPath.c_str(), path.c_str()) != 0)
    {
        // The message is built before unlink, which could change errno.
        outError = FormatString("%s: %s", path.c_str(), strerror(errno));
        unlink(temporaryPath.c_str());
        return false;
    }
    SyncFolder(folder);
    return true;
}
