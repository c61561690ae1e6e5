#pragma once
// Path names are plain strings with '/' as the only separator.

#include <cstddef>
#include <string>

bool IsAbsolutePath(const std::string& path);
// A relative path with no ".." component: joined onto a folder, it cannot
// name anything outside that folder.
bool IsPathConfinedToFolder(const std::string& path);
// The path itself when absolute, else joined onto the base folder.
std::string PathToAbsolutePath(const std::string& path);
// The folder relative paths are resolved against; set once at start-up.
void SetBasePath(const std::string& path);
std::string GetBasePath();

// Names that folder listings leave out (hidden, "cvs", backups, ".tmp").
bool IsIgnoredFileName(const char* name, size_t length);
inline bool IsIgnoredFileName(const std::string& name) { return IsIgnoredFileName(name.c_str(), name.size()); }

std::string AppendPathName(const std::string& a, const std::string& b);
std::string AppendPathNameExtension(const std::string& path, const std::string& extension);
std::string DeletePathNameExtension(const std::string& path);
std::string GetLastPathNameComponent(const std::string& path);
std::string DeleteLastPathNameComponent(const std::string& path);
void ConvertBackslashesToSlashes(std::string& path);
// Folder paths handed to scripts need no conversion on this platform.
inline std::string PlatformPathToScriptPath(const std::string& path) { return path; }

// The shell's folders (bundle, Documents, Caches) are supplied by the shell.
void SetApplicationFolders(const std::string& bundlePath, const std::string& documentsPath,
                           const std::string& cachesPath);
std::string GetDataPath();
// Made sure to exist; empty when the folder is unknown or cannot be made.
std::string GetPersistentDataPath();
std::string GetTemporaryCachePath();
