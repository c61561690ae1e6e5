#pragma once
// PNG and JPEG files made and read with the libraries directly, to feed the
// engine's decoders, and damaged copies of them. Rows are given top first,
// as the files hold them.

#include <cstdint>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

struct TestPNG
{
    int width = 0;
    int height = 0;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<std::vector<uint8_t>> palette; // RGB entries
    std::vector<uint8_t> transparency;         // alpha of the first palette entries
    std::vector<uint8_t> pixels;               // packed rows, top first
};

std::vector<uint8_t> EncodeTestPNG(const TestPNG& png);

struct TestPNGInfo
{
    int width = 0;
    int height = 0;
    int colorType = -1;
    std::vector<std::vector<uint8_t>> rows; // top first
};
TestPNGInfo ReadTestPNG(const std::vector<uint8_t>& bytes);

// A picture of one colour; components and colour space as libjpeg takes them.
// A progressive one has every component at full resolution (4:4:4).
std::vector<uint8_t> EncodeTestJPEG(int width, int height, int components, J_COLOR_SPACE space,
                                    const std::vector<uint8_t>& colour, bool progressive = false);

// A noisy photograph-like RGB picture, progressive in the given number of
// scans (at least 10), every one valid.
std::vector<uint8_t> EncodeTestPhotoJPEG(int width, int height, int scans);
int CountJPEGScans(const std::vector<uint8_t>& jpeg);
// The file with its last scan (and the tables sent before it) repeated
// `times` times more: still a file the decoder reads to its end.
std::vector<uint8_t> JPEGWithLastScanRepeated(const std::vector<uint8_t>& jpeg, int times);

// The file with another size in its header, the header's CRC made right.
std::vector<uint8_t> PNGWithHeaderSize(const std::vector<uint8_t>& png, uint32_t width, uint32_t height);
// The baseline or progressive JPEG with another size in its start-of-frame header.
std::vector<uint8_t> JPEGWithFrameSize(const std::vector<uint8_t>& jpeg, uint16_t width, uint16_t height);
// The JPEG with comment segments of `bytes` in all right after its start.
std::vector<uint8_t> JPEGWithComments(const std::vector<uint8_t>& jpeg, size_t bytes);
// The JPEG with `bytes` zero bytes more at the start of its first scan's data.
std::vector<uint8_t> JPEGWithLongerFirstScan(const std::vector<uint8_t>& jpeg, size_t bytes);
// The file with a chunk of that type and data (its CRC right) after its header.
std::vector<uint8_t> PNGWithChunk(const std::vector<uint8_t>& png, const std::string& chunkType,
                                  const std::vector<uint8_t>& data);
// The file with one byte of the first such chunk's CRC changed.
std::vector<uint8_t> PNGWithDamagedChunkCRC(const std::vector<uint8_t>& png, const std::string& chunkType);
