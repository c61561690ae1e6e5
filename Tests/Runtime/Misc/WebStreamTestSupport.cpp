#include "WebStreamTestSupport.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <cstring>

namespace
{

void PutWord(Bytes& out, UInt32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<UInt8>(value >> shift));
}

void PutText(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}


Bytes Compress(const Bytes& data)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 1);
    lzma_stream stream = LZMA_STREAM_INIT;
    EXPECT_EQ(lzma_alone_encoder(&stream, &options), LZMA_OK);
    Bytes out(data.size() + data.size() / 2 + 4096);
    stream.next_in = data.data();
    stream.avail_in = data.size();
    stream.next_out = out.data();
    stream.avail_out = out.size();
    EXPECT_EQ(lzma_code(&stream, LZMA_FINISH), LZMA_STREAM_END);
    out.resize(out.size() - stream.avail_out);
    lzma_end(&stream);
    // The encoder leaves the size unknown; the stream names it.
    for (int i = 0; i < 8; ++i)
        out[5 + i] = i < 4 ? static_cast<UInt8>(data.size() >> (8 * i)) : 0;
    return out;
}

// The uncompressed data: the directory, then each file on a 4-byte bound.
Bytes Uncompressed(const std::vector<StreamFile>& files, std::vector<UInt32>* ends)
{
    UInt32 directorySize = 4;
    for (const StreamFile& file : files)
        directorySize += static_cast<UInt32>(file.name.size()) + 1 + 8;
    Bytes directory, body;
    PutWord(directory, static_cast<UInt32>(files.size()));
    UInt32 offset = (directorySize + 3) & ~3u;
    for (const StreamFile& file : files)
    {
        offset += file.misalign;
        PutText(directory, file.name);
        PutWord(directory, offset);
        PutWord(directory, static_cast<UInt32>(file.content.size()));
        ends->push_back(offset + static_cast<UInt32>(file.content.size()));
        offset = (offset + static_cast<UInt32>(file.content.size()) + 3) & ~3u;
    }
    Bytes data(offset, 0);
    std::memcpy(data.data(), directory.data(), directory.size());
    for (size_t i = 0; i < files.size(); ++i)
        std::memcpy(data.data() + (*ends)[i] - files[i].content.size(), files[i].content.data(), files[i].content.size());
    return data;
}

} // namespace

Bytes MakeStream(const std::vector<StreamFile>& files, UInt32 readyEntryCount)
{
    std::vector<UInt32> ends;
    Bytes compressed = Compress(Uncompressed(files, &ends));
    Bytes header;
    PutText(header, "KestromWeb");
    PutWord(header, 2);
    PutText(header, "3.x.x");
    PutText(header, "3.4.0f5");
    PutWord(header, 0);
    size_t headerSizeAt = header.size();
    PutWord(header, 0);
    PutWord(header, readyEntryCount);
    PutWord(header, static_cast<UInt32>(ends.size()));
    for (UInt32 end : ends)
    {
        PutWord(header, 0);
        PutWord(header, end);
    }
    PutWord(header, 0);
    UInt32 headerSize = static_cast<UInt32>(header.size());
    for (int i = 0; i < 4; ++i)
        header[headerSizeAt + i] = static_cast<UInt8>(headerSize >> (24 - 8 * i));
    header.insert(header.end(), compressed.begin(), compressed.end());
    return header;
}

std::string Pattern(size_t size, int seed)
{
    std::string text(size, '\0');
    UInt32 state = static_cast<UInt32>(seed) * 2654435761u + 1;
    for (char& c : text)
    {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    return text;
}

