#pragma once
// Compressed web streams made for tests through the data tool's writer: each
// file on a 4-byte bound unless shifted off it, names as given.

#include <string>
#include <vector>

#include "Runtime/Serialize/SerializeTypes.h"

typedef std::vector<UInt8> Bytes;

struct StreamFile
{
    std::string name;
    std::string content;
    UInt32 misalign = 0; // bytes to shift the file off its 4-byte bound
};

Bytes MakeStream(const std::vector<StreamFile>& files, UInt32 readyEntryCount);
// The stream with the decoded size its LZMA header announces replaced: what
// a bomb announces (a 38 KB stream announced, and decoded, 285 MB).
Bytes AnnouncingDecodedSize(Bytes stream, UInt32 decodedSize);
// Pseudo-random bytes that compress poorly.
std::string Pattern(size_t size, int seed);
