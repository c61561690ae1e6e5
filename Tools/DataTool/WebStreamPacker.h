#pragma once
// Packs files into a compressed web stream: the "KestromWeb" header with one
// entry per file, then one LZMA-alone block of the directory and the files,
// each file on a 4-byte bound so that the player reads it in place.

#include <string>
#include <vector>

#include "Runtime/Serialize/SerializeTypes.h"

struct WebStreamSource
{
    std::string name; // a plain relative name
    std::vector<UInt8> bytes;
};

// readyEntryCount: how many files (in order) make the stream usable; 0 means
// all. False, with the reason in error, for bad names, a directory past the
// first decoded block or data past 32-bit sizes.
bool PackWebStream(const std::vector<WebStreamSource>& files, UInt32 readyEntryCount, std::vector<UInt8>* stream,
                   std::string* error);

// The layout step of PackWebStream: the files at the given offsets of the
// decoded data (after the directory, not overlapping), names unchecked.
// Tests use it to make streams the player must refuse.
bool WriteWebStream(const std::vector<WebStreamSource>& files, const std::vector<UInt32>& offsets,
                    UInt32 readyEntryCount, std::vector<UInt8>* stream, std::string* error);
