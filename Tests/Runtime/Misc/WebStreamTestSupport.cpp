/*
 * Packs named contents into compressed web streams, rewrites the decoded size a stream announces,
 * and makes repeatable filler bytes.
 */
#include "WebStreamTestSupport.h"

#include <gtest/gtest.h>

#include "Runtime/Misc/KestromWebStream.h"
#include "Tools/DataTool/WebStreamPacker.h"

Bytes MakeStream(const std::vector<StreamFile>& files, UInt32 readyEntryCount)
{
    std::vector<WebStreamSource> sources;
    std::vector<UInt32> offsets;
    // The entries take 4 bytes plus, for each file, its name, 1 and 8. One file named "a" makes
    // 14, so its content starts at 16, or at 17 with a misalign of 1.
    UInt32 offset = 4;
    for (const StreamFile& file : files)
        offset += static_cast<UInt32>(file.name.size()) + 1 + 8;
    for (const StreamFile& file : files)
    {
        offset = ((offset + 3) & ~3u) + file.misalign;
        sources.push_back({file.name, Bytes(file.content.begin(), file.content.end())});
        offsets.push_back(offset);
        offset += static_cast<UInt32>(file.content.size());
    }
    Bytes stream;
    std::string error;
    EXPECT_TRUE(WriteWebStream(sources, offsets, readyEntryCount, &stream, &error)) << error;
    return stream;
}

Bytes AnnouncingDecodedSize(Bytes stream, UInt32 decodedSize)
{
    WebStreamHeader header;
    const bool parsed =
        ParseStreamHeader(stream.data(), stream.data() + stream.size(), &header) == kWebStreamHeaderParsed;
    EXPECT_TRUE(parsed && header.headerSize + 9 <= stream.size());
    // The expectation above does not stop the function; this return keeps the writes below inside
    // the stream.
    if (!parsed || header.headerSize + 9 > stream.size())
        return stream;
    // After the LZMA properties byte and the 4-byte dictionary size, little-endian.
    for (int i = 0; i < 4; ++i)
        stream[header.headerSize + 5 + i] = UInt8(decodedSize >> (8 * i));
    return stream;
}

std::string Pattern(size_t size, int seed)
{
    std::string text(size, '\0');
    // Unsigned arithmetic wraps, so one size and seed give the same bytes on each run.
    UInt32 state = static_cast<UInt32>(seed) * 2654435761u + 1;
    for (char& c : text)
    {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    return text;
}
