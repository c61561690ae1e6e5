/*
 * Builds and takes apart slash-separated paths as plain text, and keeps the folders the
 * application works from. The text functions never touch the disk; only the persistent data and
 * cache getters do, creating their folder when asked. Relative paths resolve against the base
 * path, so SetBasePath and SetApplicationFolders must run before the functions that read those
 * folders.
 */
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/Word.h"
#include <cstring>

namespace
{
// Set once by start-up before any other thread resolves paths.
std::string s_BasePath;
std::string s_BundlePath;
std::string s_DocumentsPath;
std::string s_CachesPath;

// Only the name is lowered, so the suffix must be given in lower case.
bool EndsWithIgnoringCase(const char* name, size_t length, const char* suffix)
{
    size_t suffixLength = std::strlen(suffix);
    if (length < suffixLength)
        return false;
    for (size_t i = 0; i < suffixLength; ++i)
    {
        if (ToLower(name[length - suffixLength + i]) != suffix[i])
            return false;
    }
    return true;
}

// Returns empty text both for an unset folder and for one that could not be created.
std::string EnsureFolder(const std::string& path)
{
    if (path.empty() || !CreateDirectoryRecursive(path))
        return std::string();
    return path;
}
}

bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

bool IsPathConfinedToFolder(const std::string& path)
{
    if (IsAbsolutePath(path))
        return false;
    for (const std::string& component : Split(path, '/'))
    {
        // Whole components are compared, so "a..b" passes, while "a/../b" is refused although it
        // ends up inside the folder.
        if (component == "..")
            return false;
    }
    return true;
}

std::string PathToAbsolutePath(const std::string& path)
{
    if (IsAbsolutePath(path))
        return path;
    // With no base path set, the relative path comes back unchanged.
    return AppendPathName(s_BasePath, path);
}

void SetBasePath(const std::string& path)
{
    s_BasePath = path;
}

std::string GetBasePath()
{
    return s_BasePath;
}

bool IsIgnoredFileName(const char* name, size_t length)
{
    if (length == 0 || name[0] == '.')
        return true;
    // The length test makes this match the whole name, so "CVS" is ignored but "mycvs" is not.
    if (length == 3 && EndsWithIgnoringCase(name, length, "cvs"))
        return true;
    if (name[length - 1] == '~')
        return true;
    return length > 3 && EndsWithIgnoringCase(name, length, ".tmp");
}

std::string AppendPathName(const std::string& a, const std::string& b)
{
    // An empty side adds no slash, and the back() and front() calls below need both sides
    // non-empty.
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    bool aHasSlash = a.back() == '/';
    bool bHasSlash = b.front() == '/';
    // One of the two slashes is dropped: "a/" and "/b" give "a/b".
    if (aHasSlash && bHasSlash)
        return a + b.substr(1);
    if (aHasSlash || bHasSlash)
        return a + b;
    return a + '/' + b;
}

std::string AppendPathNameExtension(const std::string& path, const std::string& extension)
{
    if (extension.empty())
        return path;
    return path + '.' + extension;
}

std::string DeletePathNameExtension(const std::string& path)
{
    size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return path;
    size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder name, so "a.b/c" is kept whole. Only the
    // last extension goes: "x.tar.gz" becomes "x.tar".
    if (slash != std::string::npos && dot < slash)
        return path;
    return path.substr(0, dot);
}

std::string GetLastPathNameComponent(const std::string& path)
{
    size_t slash = path.rfind('/');
    // A trailing slash gives an empty component: "a/b/" returns "".
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DeleteLastPathNameComponent(const std::string& path)
{
    size_t slash = path.rfind('/');
    // The slash goes too, so "a/b" gives "a", and both "/a" and "a" give "".
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void ConvertBackslashesToSlashes(std::string& path)
{
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
}

void SetApplicationFolders(const std::string& bundlePath, const std::string& documentsPath,
                           const std::string& cachesPath)
{
    s_BundlePath = bundlePath;
    s_DocumentsPath = documentsPath;
    s_CachesPath = cachesPath;
}

std::string GetDataPath()
{
    return AppendPathName(s_BundlePath, "Data");
}

std::string GetPersistentDataPath()
{
    return EnsureFolder(s_DocumentsPath);
}

std::string GetTemporaryCachePath()
{
    return EnsureFolder(s_CachesPath);
}
