#pragma once
// Whole-file reads and atomic replacement, shared by the stores that keep a
// player's data on disk (the user-defaults store, the game-service
// stand-in's store). A replacement writes the new contents to "<path>.tmp",
// flushes it to the disk, renames it over the old file and flushes the
// folder, so a crash leaves either the old file or the new one.

#include <functional>
#include <string>

// Reads the whole file; false with errno set when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& outText);

// Test seam of a replacement: called once the temporary file is complete and
// flushed, before it replaces the file; false abandons the replacement
// there, as a crash at that point would.
typedef std::function<bool()> BeforeReplaceHook;

// Makes the file's folder when missing and replaces the file; false with
// a message naming the file and the system's reason in outError.
bool WriteFileAtomically(const std::string& path, const std::string& contents,
                         const BeforeReplaceHook& beforeReplace, std::string& outError);

std::string TemporaryFilePathFor(const std::string& path);
