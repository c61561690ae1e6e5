/*
 * Converts pixel rows and rectangles by tables built once from the channel masks. Reading a pixel
 * assembles its word, cuts out the channels and looks up their 8-bit values; writing looks up the
 * narrow values and joins them, so two formats meet in RGBA32. ConvertPixelRect checks formats and
 * sides, then picks a plain copy, nearest or bilinear scaling, and these work row by row. The row
 * functions take counts and buffers as given, so callers must size both sides correctly.
 */
#include "Runtime/Graphics/PixelConverter.h"

#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Indexed by format 0-8; formats 3 and 8 share one layout.
const PixelFormatDescription kDescriptions[] = {
    {0, {0, 0, 0, 0}},
    {8, {0, 0, 0, 0xFF}},
    {16, {0x0F00, 0x00F0, 0x000F, 0xF000}},
    {24, {0x0000FF, 0x00FF00, 0xFF0000, 0}},
    {32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}},
    {32, {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF}},
    {0, {0, 0, 0, 0}},
    {16, {0xF800, 0x07E0, 0x001F, 0}},
    {24, {0x0000FF, 0x00FF00, 0xFF0000, 0}},
};

// One channel of a described format: where its bits are, and the tables
// that widen them to 8 bits and narrow 8 bits back (rounded, so that a
// narrow value survives the trip through 8 bits unchanged).
struct ChannelLayout
{
    // Position of the lowest mask bit, for example 5 for the green mask 0x07E0.
    int shift;
    uint32_t max; // 0 = absent (then widen[0] is the value it reads as)
    // Filled from 0 to max. The index is masked with max before the lookup, so the rest is not
    // reached.
    uint8_t widen[256];
    uint8_t narrow[256];
};

struct FormatLayout
{
    int bytesPerPixel;
    ChannelLayout channels[4];
};

// Each step clears the lowest set bit, so 0x0F00 takes four steps and gives 4.
int CountBits(uint32_t mask)
{
    int count = 0;
    for (; mask != 0; mask &= mask - 1)
        ++count;
    return count;
}

// An empty mask gives 0; without the test for it the loop would not end.
int LowestBit(uint32_t mask)
{
    int bit = 0;
    while (mask != 0 && (mask & 1u) == 0)
    {
        mask >>= 1;
        ++bit;
    }
    return bit;
}

FormatLayout MakeLayout(const PixelFormatDescription& description)
{
    // Zeroing matters for absent channels: shift and max stay 0, so a read lands on widen[0], and
    // the narrow table stays 0, so packing adds no bits.
    FormatLayout layout = {};
    layout.bytesPerPixel = description.bitsPerPixel / 8;
    const bool alphaOnly = description.masks[0] == 0 && description.masks[1] == 0 && description.masks[2] == 0;
    for (int c = 0; c < 4; ++c)
    {
        ChannelLayout& channel = layout.channels[c];
        const uint32_t mask = description.masks[c];
        if (mask == 0)
        {
            // An absent channel reads as its fixed value and writes nothing.
            channel.widen[0] = (c == 3 || alphaOnly) ? 255 : 0;
            continue;
        }
        channel.shift = LowestBit(mask);
        // Five mask bits give 31. The tables have 256 entries, so a channel may be at most 8 bits
        // wide.
        channel.max = (1u << CountBits(mask)) - 1;
        // Half the divisor is added to round to nearest. With max 31, the value 16 widens to (4080
        // + 15) / 31 = 132, and the loop below narrows 132 to (4092 + 127) / 255 = 16 again.
        for (uint32_t v = 0; v <= channel.max; ++v)
            channel.widen[v] = uint8_t((v * 255 + channel.max / 2) / channel.max);
        for (uint32_t v = 0; v < 256; ++v)
            channel.narrow[v] = uint8_t((v * channel.max + 127) / 255);
    }
    return layout;
}

struct LayoutTable
{
    FormatLayout layouts[9];
    LayoutTable()
    {
        for (int format = 0; format <= 8; ++format)
            layouts[format] = MakeLayout(kDescriptions[format]);
    }
};

const FormatLayout* GetLayout(int format)
{
    // Built on the first call, and once even when several threads arrive together, as the language
    // guarantees for a local static.
    static const LayoutTable s_Table;
    // The range test has to come before the array access. Entry 6 lies inside the range but has no
    // bits per pixel, so it is refused too.
    if (format < 1 || format > 8 || kDescriptions[format].bitsPerPixel == 0)
        return nullptr;
    return &s_Table.layouts[format];
}

template <int Bytes> inline uint32_t ReadWord(const uint8_t* p)
{
    // Assembling the word byte by byte gives the same result on either host byte order, needs no
    // alignment, and never reads a fourth byte after a 3-byte pixel.
    uint32_t word = 0;
    for (int i = 0; i < Bytes; ++i)
        word |= uint32_t(p[i]) << (8 * i);
    return word;
}

template <int Bytes> inline void WriteWord(uint8_t* p, uint32_t word)
{
    for (int i = 0; i < Bytes; ++i)
        p[i] = uint8_t(word >> (8 * i));
}

// Bytes must equal the layout's bytesPerPixel, since it sets the step through the source; Unpack
// picks the matching instance.
template <int Bytes> void UnpackPixels(const FormatLayout& layout, const uint8_t* source, int count, uint8_t* rgba)
{
    const ChannelLayout* channels = layout.channels;
    for (int i = 0; i < count; ++i, source += Bytes, rgba += 4)
    {
        const uint32_t word = ReadWord<Bytes>(source);
        for (int c = 0; c < 4; ++c)
            rgba[c] = channels[c].widen[(word >> channels[c].shift) & channels[c].max];
    }
}

template <int Bytes> void PackPixels(const FormatLayout& layout, const uint8_t* rgba, int count, uint8_t* destination)
{
    const ChannelLayout* channels = layout.channels;
    for (int i = 0; i < count; ++i, destination += Bytes, rgba += 4)
    {
        uint32_t word = 0;
        // The narrowed value is at most the channel's max, so after the shift it stays inside its
        // own mask and the channels can be joined with OR.
        for (int c = 0; c < 4; ++c)
            word |= uint32_t(channels[c].narrow[rgba[c]]) << channels[c].shift;
        WriteWord<Bytes>(destination, word);
    }
}

void Unpack(const FormatLayout& layout, const uint8_t* source, int count, uint8_t* rgba)
{
    switch (layout.bytesPerPixel)
    {
    case 1:
        return UnpackPixels<1>(layout, source, count, rgba);
    case 2:
        return UnpackPixels<2>(layout, source, count, rgba);
    case 3:
        return UnpackPixels<3>(layout, source, count, rgba);
    default:
        return UnpackPixels<4>(layout, source, count, rgba);
    }
}

void Pack(const FormatLayout& layout, const uint8_t* rgba, int count, uint8_t* destination)
{
    switch (layout.bytesPerPixel)
    {
    case 1:
        return PackPixels<1>(layout, rgba, count, destination);
    case 2:
        return PackPixels<2>(layout, rgba, count, destination);
    case 3:
        return PackPixels<3>(layout, rgba, count, destination);
    default:
        return PackPixels<4>(layout, rgba, count, destination);
    }
}

// Unpacking straight into the destination when it is RGBA32 saves a pass.
void ConvertRow(const FormatLayout& to, int toFormat, const FormatLayout& from, int fromFormat,
                const uint8_t* source, int count, uint8_t* destination, std::vector<uint8_t>& scratch)
{
    // Formats 3 and 8 have different numbers but the same masks, so their bytes can be copied as
    // they are.
    if (toFormat == fromFormat || (to.bytesPerPixel == 3 && from.bytesPerPixel == 3))
    {
        std::memcpy(destination, source, size_t(count) * to.bytesPerPixel);
        return;
    }
    if (toFormat == kTexFormatRGBA32)
    {
        Unpack(from, source, count, destination);
        return;
    }
    // The caller passes the same vector for each row of a rectangle, so after the first row this
    // resize allocates nothing.
    scratch.resize(size_t(count) * 4);
    Unpack(from, source, count, scratch.data());
    Pack(to, scratch.data(), count, destination);
}

// Source position of destination index i, in 16.16 fixed point, sampling at
// pixel centres: ((i + 0.5) * sourceSize / destinationSize) - 0.5.
int64_t CentreSample(int i, int sourceSize, int destinationSize)
{
    // Going from 4 pixels to 2, index 0 gives (4 << 16) / 4 - 32768 = 32768, which is 0.5: halfway
    // between source pixels 0 and 1. Going from 2 to 4, index 0 gives -16384, and MakeTap has to
    // clamp it.
    return ((int64_t(2 * i + 1) * sourceSize << 16) / (2 * int64_t(destinationSize))) - (1 << 15);
}

int NearestIndex(int i, int sourceSize, int destinationSize)
{
    // Going from 4 pixels to 2 picks source pixels 1 and 3. The 64-bit product keeps large sides
    // from overflowing.
    return int(std::min<int64_t>((int64_t(2 * i + 1) * sourceSize) / (2 * int64_t(destinationSize)), sourceSize - 1));
}

bool Copy(const PixelRect& destination, const FormatLayout& to, const PixelRect& source, const FormatLayout& from)
{
    // Pixels of the destination outside the shared corner keep their old content.
    const int width = std::min(destination.width, source.width);
    const int height = std::min(destination.height, source.height);
    std::vector<uint8_t> scratch;
    for (int y = 0; y < height; ++y)
        ConvertRow(to, destination.format, from, source.format, source.data + size_t(y) * source.rowBytes, width,
                   destination.data + size_t(y) * destination.rowBytes, scratch);
    return true;
}

bool ScaleNearest(const PixelRect& destination, const FormatLayout& to, const PixelRect& source,
                  const FormatLayout& from)
{
    // The column choice is the same for all rows, so it is worked out once.
    std::vector<int> columns(destination.width);
    for (int x = 0; x < destination.width; ++x)
        columns[x] = NearestIndex(x, source.width, destination.width);
    const int bytes = from.bytesPerPixel;
    // The picked pixels are gathered in the source format first, so that ConvertRow can handle the
    // whole row in one call.
    std::vector<uint8_t> gathered(size_t(destination.width) * bytes);
    std::vector<uint8_t> scratch;
    for (int y = 0; y < destination.height; ++y)
    {
        const uint8_t* row = source.data + size_t(NearestIndex(y, source.height, destination.height)) * source.rowBytes;
        for (int x = 0; x < destination.width; ++x)
            std::memcpy(&gathered[size_t(x) * bytes], row + size_t(columns[x]) * bytes, bytes);
        ConvertRow(to, destination.format, from, source.format, gathered.data(), destination.width,
                   destination.data + size_t(y) * destination.rowBytes, scratch);
    }
    return true;
}

struct Tap
{
    int first;
    int second;
    uint32_t weight; // of the second, 0-256
};

Tap MakeTap(int i, int sourceSize, int destinationSize)
{
    int64_t position = CentreSample(i, sourceSize, destinationSize);
    // Near the first pixel the sample centre falls before the source; unclamped, the shift below
    // would give index -1.
    if (position < 0)
        position = 0;
    Tap tap;
    tap.first = int(std::min<int64_t>(position >> 16, sourceSize - 1));
    // On the last source pixel both taps are the same pixel, so the weight no longer matters.
    tap.second = std::min(tap.first + 1, sourceSize - 1);
    // The top 8 bits of the fraction: a position of 0.5 gives 128, an even blend.
    tap.weight = uint32_t((position & 0xFFFF) >> 8);
    return tap;
}

bool ScaleBilinear(const PixelRect& destination, const FormatLayout& layout, const PixelRect& source)
{
    std::vector<Tap> columns(destination.width);
    for (int x = 0; x < destination.width; ++x)
        columns[x] = MakeTap(x, source.width, destination.width);
    const size_t sourceRow = size_t(source.width) * 4;
    std::vector<uint8_t> rows(sourceRow * 2);
    std::vector<uint8_t> out(size_t(destination.width) * 4);
    // The source row that each half of rows now holds; -1 matches no row. When enlarging,
    // neighbouring destination rows often want the same pair, and the unpacking is then skipped.
    int unpacked[2] = {-1, -1};
    for (int y = 0; y < destination.height; ++y)
    {
        const Tap tapY = MakeTap(y, source.height, destination.height);
        const int wanted[2] = {tapY.first, tapY.second};
        for (int r = 0; r < 2; ++r)
        {
            if (unpacked[r] == wanted[r])
                continue;
            Unpack(layout, source.data + size_t(wanted[r]) * source.rowBytes, source.width, &rows[r * sourceRow]);
            unpacked[r] = wanted[r];
        }
        const uint8_t* top = rows.data();
        const uint8_t* bottom = rows.data() + sourceRow;
        for (int x = 0; x < destination.width; ++x)
        {
            const Tap& tapX = columns[x];
            const uint8_t* a = top + tapX.first * 4;
            const uint8_t* b = top + tapX.second * 4;
            const uint8_t* c = bottom + tapX.first * 4;
            const uint8_t* d = bottom + tapX.second * 4;
            for (int k = 0; k < 4; ++k)
            {
                const uint32_t upper = a[k] * (256 - tapX.weight) + b[k] * tapX.weight;
                const uint32_t lower = c[k] * (256 - tapX.weight) + d[k] * tapX.weight;
                // The weights of the four taps add up to 65536, so the shift by 16 brings the sum
                // back to 8 bits, and 32768 rounds it. The largest sum, 255 * 65536 + 32768, fits
                // in 32 bits, and four taps of 255 give 255 again.
                out[size_t(x) * 4 + k] = uint8_t((upper * (256 - tapY.weight) + lower * tapY.weight + 32768) >> 16);
            }
        }
        Pack(layout, out.data(), destination.width, destination.data + size_t(y) * destination.rowBytes);
    }
    return true;
}
} // namespace

bool DescribePixelFormat(int format, PixelFormatDescription& outDescription)
{
    // Set before the test, so a refused format leaves the empty description and not the caller's
    // old values.
    outDescription = kDescriptions[0];
    if (GetLayout(format) == nullptr)
        return false;
    outDescription = kDescriptions[format];
    return true;
}

void UnpackPixelsToRGBA32(const uint8_t* source, int format, int count, uint8_t* outRGBA)
{
    if (const FormatLayout* layout = GetLayout(format))
        Unpack(*layout, source, count, outRGBA);
}

void PackPixelsFromRGBA32(const uint8_t* rgba, int count, int format, uint8_t* outPixels)
{
    if (const FormatLayout* layout = GetLayout(format))
        Pack(*layout, rgba, count, outPixels);
}

bool ConvertPixelRect(const PixelRect& destination, const PixelRect& source, int mode)
{
    // Tested ahead of the layouts because a missing layout is refused without a message.
    if (destination.format == kTexFormatFloat128 || source.format == kTexFormatFloat128)
    {
        ErrorString("Float blitting is not supported in the standalone player");
        return false;
    }
    const FormatLayout* to = GetLayout(destination.format);
    const FormatLayout* from = GetLayout(source.format);
    if (to == nullptr || from == nullptr || destination.width <= 0 || destination.height <= 0 ||
        source.width <= 0 || source.height <= 0)
        return false;
    const bool sameSize = destination.width == source.width && destination.height == source.height;
    // With equal sides there is nothing to resample, so the mode is ignored and a conversion loses
    // no sharpness.
    if (mode == kPixelCopy || sameSize)
        return Copy(destination, *to, source, *from);
    // ScaleBilinear takes one layout for both sides, hence the demand for equal formats; a
    // bilinear request between two formats goes on to nearest.
    if (mode == kPixelBilinear && destination.format == source.format)
        return ScaleBilinear(destination, *to, source);
    return ScaleNearest(destination, *to, source, *from);
}

bool FillPixelRect(const PixelRect& destination, const uint8_t rgba[4])
{
    const FormatLayout* layout = GetLayout(destination.format);
    if (layout == nullptr || destination.data == nullptr)
        return false;
    // The colour is converted once into at most 4 bytes, then copied to the pixels of each row.
    // The bytes between the row's end and rowBytes are left alone.
    uint8_t pixel[4];
    Pack(*layout, rgba, 1, pixel);
    const int bytes = layout->bytesPerPixel;
    for (int y = 0; y < destination.height; ++y)
    {
        uint8_t* row = destination.data + size_t(y) * destination.rowBytes;
        for (int x = 0; x < destination.width; ++x)
            std::memcpy(row + size_t(x) * bytes, pixel, bytes);
    }
    return true;
}
