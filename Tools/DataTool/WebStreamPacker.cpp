/*
 * Lays files out behind a directory in one buffer, compresses that buffer with LZMA and puts an
 * uncompressed header before it. PackWebStream checks the names and chooses aligned offsets, then
 * hands over to WriteWebStream, which writes the bytes for whatever offsets it gets. The directory
 * size computed in the first must match what the second writes, or the first file would land on
 * the directory. Numbers in the header and the directory are big-endian, unlike the size inside
 * the LZMA header.
 */
#include "Tools/DataTool/WebStreamPacker.h"

#include <lzma.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Runtime/Utilities/PathNameUtility.h"

namespace
{

const UInt32 kDirectoryLimit = 102400; // the player reads the directory from its first block
// The largest signed 32-bit value; file ends up to here, even rounded up to 4, still fit a UInt32.
const uint64_t kMaxSize = 0x7fffffff;
const UInt32 kStreamVersion = 2;

// Highest byte first: 258 becomes 0, 0, 1, 2.
void PutWord(std::vector<UInt8>& out, UInt32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<UInt8>(value >> shift));
}

void PutText(std::vector<UInt8>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// 5 becomes 8, and 8 stays 8.
uint64_t AlignedTo4(uint64_t value)
{
    return (value + 3) & ~uint64_t(3);
}

// LZMA-alone with the uncompressed size written into its header.
bool Compress(const std::vector<UInt8>& data, std::vector<UInt8>* out)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        return false;
    // LZMA1 stores no raw blocks: incompressible data grows a little.
    out->resize(data.size() + data.size() / 2 + 4096);
    stream.next_in = data.data();
    stream.avail_in = data.size();
    stream.next_out = out->data();
    stream.avail_out = out->size();
    lzma_ret result = LZMA_OK;
    // All input is there from the start, so LZMA_FINISH is right from the first call. If the
    // output fills up before the end, result stays LZMA_OK and the check below reports failure.
    while (result == LZMA_OK && stream.avail_out > 0)
        result = lzma_code(&stream, LZMA_FINISH);
    out->resize(out->size() - stream.avail_out);
    lzma_end(&stream);
    if (result != LZMA_STREAM_END || out->size() < 13)
        return false;
    // The encoder marks the size as unknown, so bytes 5 to 12 of the 13-byte header are
    // overwritten with it, lowest byte first: 300 becomes 44, 1 and six zeros.
    for (int i = 0; i < 8; ++i)
        (*out)[5 + i] = i < 4 ? static_cast<UInt8>(data.size() >> (8 * i)) : 0;
    return true;
}

} // namespace

bool PackWebStream(const std::vector<WebStreamSource>& files, UInt32 readyEntryCount, std::vector<UInt8>* stream,
                   std::string* error)
{
    // Four bytes of file count, then per file its name, a closing zero, and 8 bytes of offset and
    // size. A single file "a.txt" gives 4 + 5 + 1 + 8 = 18, so its data starts at 20; with 10
    // bytes it ends at 30 and a next file would start at 32.
    uint64_t directorySize = 4;
    for (const WebStreamSource& file : files)
    {
        if (file.name.empty() || !IsPathConfinedToFolder(file.name))
        {
            *error = "'" + file.name + "' is not a plain relative name";
            return false;
        }
        directorySize += file.name.size() + 1 + 8;
    }
    if (directorySize > kDirectoryLimit)
    {
        *error = "the directory does not fit the first 102400 bytes";
        return false;
    }
    std::vector<UInt32> offsets;
    uint64_t offset = AlignedTo4(directorySize);
    for (const WebStreamSource& file : files)
    {
        // The sum is taken in 64 bits, so it cannot wrap before the comparison.
        if (offset + file.bytes.size() > kMaxSize)
        {
            *error = "the files pass 2 GB";
            return false;
        }
        offsets.push_back(static_cast<UInt32>(offset));
        offset = AlignedTo4(offset + file.bytes.size());
    }
    return WriteWebStream(files, offsets, readyEntryCount, stream, error);
}

// Reads offsets by the index of files, so it needs an offset for each file.
bool WriteWebStream(const std::vector<WebStreamSource>& files, const std::vector<UInt32>& offsets,
                    UInt32 readyEntryCount, std::vector<UInt8>* stream, std::string* error)
{
    std::vector<UInt8> directory;
    std::vector<UInt32> ends;
    PutWord(directory, static_cast<UInt32>(files.size()));
    size_t dataSize = 0;
    for (size_t i = 0; i < files.size(); ++i)
    {
        PutText(directory, files[i].name);
        PutWord(directory, offsets[i]);
        PutWord(directory, static_cast<UInt32>(files[i].bytes.size()));
        ends.push_back(static_cast<UInt32>(offsets[i] + files[i].bytes.size()));
        // The largest end counts, not the last, since given offsets need not ascend.
        dataSize = std::max<size_t>(dataSize, AlignedTo4(ends.back()));
    }
    // With no files the buffer still holds the directory. The zero fill becomes the padding
    // between files.
    std::vector<UInt8> data(std::max(dataSize, directory.size()), 0);
    std::memcpy(data.data(), directory.data(), directory.size());
    for (size_t i = 0; i < files.size(); ++i)
    {
        if (!files[i].bytes.empty())
            std::memcpy(data.data() + offsets[i], files[i].bytes.data(), files[i].bytes.size());
    }
    // Compressing comes before the output is touched, so a failed encoder leaves the caller's
    // stream as it was.
    std::vector<UInt8> compressed;
    if (!Compress(data, &compressed))
    {
        *error = "the LZMA encoder failed";
        return false;
    }

    std::vector<UInt8>& out = *stream;
    out.clear();
    PutText(out, "KestromWeb");
    PutWord(out, kStreamVersion);
    PutText(out, "3.x.x");
    PutText(out, "3.4.0f5");
    PutWord(out, 0);
    // The header's length is known only after the entries are written, so a zero holds its place
    // until the loop below fills it in.
    size_t headerSizeAt = out.size();
    PutWord(out, 0);
    // With 3 files, 0 and 5 both become 3, while 2 stays 2.
    PutWord(out, readyEntryCount == 0 || readyEntryCount > files.size() ? static_cast<UInt32>(files.size())
                                                                        : readyEntryCount);
    PutWord(out, static_cast<UInt32>(files.size()));
    for (UInt32 end : ends)
    {
        PutWord(out, 0);
        PutWord(out, end);
    }
    // The total length of the stream; the 4 counts this word itself, which is not yet in out.
    PutWord(out, static_cast<UInt32>(out.size() + 4 + compressed.size()));
    UInt32 headerSize = static_cast<UInt32>(out.size());
    for (int i = 0; i < 4; ++i)
        out[headerSizeAt + i] = static_cast<UInt8>(headerSize >> (24 - 8 * i));
    out.insert(out.end(), compressed.begin(), compressed.end());
    return true;
}
