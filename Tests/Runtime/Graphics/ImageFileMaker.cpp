/*
 * Builds small PNG and JPEG files in memory with libpng and libjpeg, and makes altered copies of
 * them by editing their bytes. The encoders let the library write into memory and hand back a
 * vector; the altering functions take a finished file by const reference and return a changed
 * copy, so one encoded file can serve several cases. PNG edits find their place by walking chunk
 * lengths and JPEG edits by marker positions. Calls share no state.
 */
#include "Tests/Runtime/Graphics/ImageFileMaker.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <random>
#include <functional>

#include <zlib.h>

namespace
{
// libpng hands over its output in pieces; the io pointer is the vector given to png_set_write_fn,
// so the pieces join up in file order.
void AppendToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// With a null flush function libpng would fall back to its stdio one and treat the vector as a
// FILE.
void NoFlush(png_structp) {}

// A cursor over borrowed bytes: data moves forward by as much as left shrinks, and the vector
// behind it must outlive the read.
struct Reader
{
    const uint8_t* data;
    size_t left;
};

void ReadFromVector(png_structp png, png_bytep out, png_size_t length)
{
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    // png_error does not return: it jumps to the setjmp in ReadTestPNG, so the copy below never
    // runs past the input.
    if (length > reader->left)
        png_error(png, "short");
    std::memcpy(out, reader->data, length);
    reader->data += length;
    reader->left -= length;
}

uint32_t ReadBigEndian(const uint8_t* bytes)
{
    // Each byte is widened before its shift, as a promoted int would overflow for a top byte of
    // 0x80 or more.
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

void WriteBigEndian(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(value >> (24 - 8 * i));
}

// Offset of the chunk's length field, or 0.
size_t FindChunk(const std::vector<uint8_t>& png, const std::string& type)
{
    // Chunks start after the 8-byte PNG signature.
    size_t offset = 8;
    // Twelve bytes are the smallest chunk (length, type and CRC without data), so the length and
    // type read below lie inside the file.
    while (offset + 12 <= png.size())
    {
        if (std::memcmp(&png[offset + 4], type.data(), 4) == 0)
            return offset;
        // The length field counts the data alone. An IHDR at 8 with 13 bytes of data puts the next
        // chunk at 8 + 12 + 13 = 33.
        offset += 12 + ReadBigEndian(&png[offset]);
    }
    return 0;
}
} // namespace

// The pixels must be exactly height equal rows, already packed for the bit depth and colour type,
// and height must not be 0, since the row size comes from a division.
std::vector<uint8_t> EncodeTestPNG(const TestPNG& image)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error comes back here with a non-zero result; the caller then gets an empty vector
    // instead of half a file.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendToVector, NoFlush);
    png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colorType,
                 image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (const std::vector<uint8_t>& entry : image.palette)
        palette.push_back(png_color{entry[0], entry[1], entry[2]});
    // Palette and transparency have to be set before png_write_info, which writes their chunks
    // ahead of the pixel data.
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!image.transparency.empty())
        png_set_tRNS(png, info, image.transparency.data(), int(image.transparency.size()), nullptr);
    png_write_info(png, info);
    // Seven passes for Adam7, otherwise one. Every pass is given all the rows, and libpng picks
    // the pixels that belong to it.
    const int passes = png_set_interlace_handling(png);
    const size_t rowBytes = image.pixels.size() / size_t(image.height);
    for (int pass = 0; pass < passes; ++pass)
    {
        for (int y = 0; y < image.height; ++y)
            png_write_row(png, image.pixels.data() + y * rowBytes);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// No transformations are asked of libpng, so the rows come back in the file's own channel layout
// and bit depth.
TestPNGInfo ReadTestPNG(const std::vector<uint8_t>& bytes)
{
    TestPNGInfo result;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Reader reader = {bytes.data(), bytes.size()};
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        // A fresh value rather than the partly filled result: a colour type of -1 tells the caller
        // that reading failed.
        return TestPNGInfo();
    }
    png_set_read_fn(png, &reader, ReadFromVector);
    png_read_info(png, info);
    result.width = int(png_get_image_width(png, info));
    result.height = int(png_get_image_height(png, info));
    result.colorType = png_get_color_type(png, info);
    result.rows.assign(size_t(result.height), std::vector<uint8_t>(png_get_rowbytes(png, info)));
    for (std::vector<uint8_t>& row : result.rows)
        png_read_row(png, row.data(), nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

namespace
{
// Rows from rowOf(y, row); prepare sets the compressor up after its defaults.
std::vector<uint8_t> EncodeJPEGRows(int width, int height, int components, J_COLOR_SPACE space,
                                    const std::function<void(jpeg_compress_struct&)>& prepare,
                                    const std::function<void(int, std::vector<uint8_t>&)>& rowOf)
{
    jpeg_compress_struct compressor;
    jpeg_error_mgr errors;
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer makes libjpeg allocate one. Pointer and size are final only
    // after jpeg_finish_compress.
    jpeg_mem_dest(&compressor, &buffer, &size);
    compressor.image_width = JDIMENSION(width);
    compressor.image_height = JDIMENSION(height);
    compressor.input_components = components;
    compressor.in_color_space = space;
    // The defaults depend on the component count and colour space set above, and they overwrite
    // quality, sampling and scan script, so prepare has to come after them.
    jpeg_set_defaults(&compressor);
    prepare(compressor);
    jpeg_start_compress(&compressor, TRUE);
    std::vector<uint8_t> row(size_t(width) * components);
    // jpeg_write_scanlines advances next_scanline, which ends the loop. The one row buffer is
    // reused, so rowOf finds the previous row's bytes in it.
    while (compressor.next_scanline < compressor.image_height)
    {
        rowOf(int(compressor.next_scanline), row);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&compressor, rows, 1);
    }
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    // Destroying the compressor does not release the output buffer; it is copied out and then
    // freed here.
    std::vector<uint8_t> out(buffer, buffer + size);
    free(buffer);
    return out;
}

// Offsets of each marker segment's 0xFF, walked as a decoder walks them.
struct JPEGSegment
{
    uint8_t marker;
    size_t at;
};

std::vector<JPEGSegment> JPEGSegments(const std::vector<uint8_t>& jpeg)
{
    std::vector<JPEGSegment> segments;
    // The start-of-image marker takes two bytes and has no length field.
    size_t at = 2;
    while (at + 2 <= jpeg.size() && jpeg[at] == 0xFF)
    {
        const uint8_t marker = jpeg[at + 1];
        segments.push_back({marker, at});
        // The end-of-image marker has no length either, so it is recorded and ends the walk, as
        // does a file cut off before a length.
        if (marker == 0xD9 || at + 4 > jpeg.size())
            break;
        // The length includes its own two bytes but not the marker: a length of 17 moves on by 19.
        at += 2 + (size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]);
        // Only a start of scan is followed by data that no length covers, so its end has to be
        // searched for.
        if (marker != 0xDA)
            continue;
        // The scan's data runs to the next marker that is no stuffed byte or restart.
        while (at + 1 < jpeg.size() &&
               !(jpeg[at] == 0xFF && jpeg[at + 1] != 0x00 && !(jpeg[at + 1] >= 0xD0 && jpeg[at + 1] <= 0xD7)))
            ++at;
    }
    return segments;
}
} // namespace

// The colour holds one byte per component, so whole copies tile a row: width 4 with three
// components takes four copies for 12 bytes.
std::vector<uint8_t> EncodeTestJPEG(int width, int height, int components, J_COLOR_SPACE space,
                                    const std::vector<uint8_t>& colour, bool progressive)
{
    const auto prepare = [progressive](jpeg_compress_struct& compressor) {
        jpeg_set_quality(&compressor, 95, TRUE);
        if (!progressive)
            return;
        jpeg_simple_progression(&compressor);
        // For YCbCr the defaults give only the first component 2x2 sampling, so setting that one
        // to 1x1 is enough for 4:4:4.
        compressor.comp_info[0].h_samp_factor = compressor.comp_info[0].v_samp_factor = 1;
    };
    return EncodeJPEGRows(width, height, components, space, prepare, [&](int, std::vector<uint8_t>& row) {
        for (size_t at = 0; at < row.size(); at += colour.size())
            std::copy(colour.begin(), colour.end(), row.begin() + std::ptrdiff_t(at));
    });
}

std::vector<uint8_t> EncodeTestPhotoJPEG(int width, int height, int scans)
{
    // A valid script: DC in four steps of precision over the three
    // components, then each component's AC coefficients in bands, each band
    // sent at half precision and refined; the bands are split finer until
    // the script has its scans.
    std::vector<jpeg_scan_info> script;
    // The pairs of previous and current low bit run (0, 3), (3, 2), (2, 1), (1, 0): each
    // refinement must continue from the bit where the scan before it stopped.
    for (int al = 3; al >= 0; --al)
        script.push_back({3, {0, 1, 2, 0}, 0, 0, al == 3 ? 0 : al + 1, al});
    // Four scans went to DC. At least six remain for AC: one band for each of three components,
    // sent twice.
    const int acScans = std::max(scans - 4, 6);
    for (int component = 0; component < 3; ++component)
    {
        // The first components take the remainder. For 20 scans, 16 are AC, which makes 8 bands,
        // shared out as 3, 3 and 2.
        const int bands = (acScans / 2) / 3 + (component < (acScans / 2) % 3 ? 1 : 0);
        // All bands go out without their lowest bit before any is refined. Three bands cover
        // coefficients 1-21, 22-42 and 43-63, with no gap or overlap.
        for (int refine = 0; refine < 2; ++refine)
            for (int band = 0; band < bands; ++band)
                script.push_back({1, {component, 0, 0, 0}, 1 + 63 * band / bands, 63 * (band + 1) / bands,
                                  refine, 1 - refine});
    }
    const auto prepare = [&script](jpeg_compress_struct& compressor) {
        jpeg_set_quality(&compressor, 90, TRUE);
        for (int i = 0; i < 3; ++i)
            compressor.comp_info[i].h_samp_factor = compressor.comp_info[i].v_samp_factor = 1;
        // The compressor keeps only a pointer to the script, which therefore has to live until
        // EncodeJPEGRows returns.
        compressor.scan_info = script.data();
        compressor.num_scans = int(script.size());
    };
    // The fixed seed gives the same picture in every run.
    std::mt19937 random(20261216);
    return EncodeJPEGRows(width, height, 3, JCS_RGB, prepare, [&](int y, std::vector<uint8_t>& row) {
        for (size_t x = 0; x < row.size() / 3; ++x)
            for (int c = 0; c < 3; ++c)
                row[x * 3 + c] = uint8_t((x * (c + 1) + y * (3 - c)) / 4 + random() % 48);
    });
}

// Scan data is skipped by the segment walk, so only real start-of-scan markers are counted.
int CountJPEGScans(const std::vector<uint8_t>& jpeg)
{
    int scans = 0;
    for (const JPEGSegment& segment : JPEGSegments(jpeg))
        scans += segment.marker == 0xDA ? 1 : 0;
    return scans;
}

std::vector<uint8_t> JPEGWithLastScanRepeated(const std::vector<uint8_t>& jpeg, int times)
{
    const std::vector<JPEGSegment> segments = JPEGSegments(jpeg);
    // Without a segment before a proper end-of-image marker there is nothing to repeat, and the
    // file is returned unchanged.
    if (segments.size() < 2 || segments.back().marker != 0xD9)
        return jpeg;
    // The last scan with the tables sent just before it, up to the end of image.
    size_t first = segments.size() - 2;
    while (first > 0 && segments[first - 1].marker == 0xC4)
        --first;
    const size_t from = segments[first].at;
    const size_t end = segments.back().at;
    // This part already holds the last scan once, so times = 2 leaves it in the file three times.
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(end));
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(from), jpeg.begin() + std::ptrdiff_t(end));
    out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(end), jpeg.end());
    return out;
}

std::vector<uint8_t> PNGWithHeaderSize(const std::vector<uint8_t>& png, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> out = png;
    const size_t header = FindChunk(out, "IHDR");
    WriteBigEndian(&out[header + 8], width);
    WriteBigEndian(&out[header + 12], height);
    // The CRC covers the type and the 13 data bytes, 17 in all, and must be computed after the new
    // size is written. The pixel data still has the old size.
    WriteBigEndian(&out[header + 8 + 13], uint32_t(crc32(0, &out[header + 4], 17)));
    return out;
}

std::vector<uint8_t> JPEGWithFrameSize(const std::vector<uint8_t>& jpeg, uint16_t width, uint16_t height)
{
    std::vector<uint8_t> out = jpeg;
    const auto startOfFrame = [](uint8_t a, uint8_t b) { return a == 0xFF && (b == 0xC0 || b == 0xC2); };
    const size_t frame = size_t(std::adjacent_find(out.begin(), out.end(), startOfFrame) - out.begin());
    // If no frame header is found, frame equals the file size and the copy goes back unchanged.
    if (frame + 9 > out.size())
        return out;
    // Marker, length (2), precision (1), then height and width, big-endian.
    out[frame + 5] = uint8_t(height >> 8);
    out[frame + 6] = uint8_t(height);
    out[frame + 7] = uint8_t(width >> 8);
    out[frame + 8] = uint8_t(width);
    return out;
}

std::vector<uint8_t> PNGWithDamagedChunkCRC(const std::vector<uint8_t>& png, const std::string& chunkType)
{
    std::vector<uint8_t> out = png;
    const size_t chunk = FindChunk(out, chunkType);
    // The CRC follows length, type and data: for an IHDR at 8 its first byte is at 8 + 8 + 13 =
    // 29. XOR with a non-zero value is certain to change it.
    out[chunk + 8 + ReadBigEndian(&out[chunk])] ^= 0x5A;
    return out;
}

std::vector<uint8_t> JPEGWithComments(const std::vector<uint8_t>& jpeg, size_t bytes)
{
    std::vector<uint8_t> comments;
    while (bytes > 0)
    {
        // The 16-bit length counts itself, which leaves 65533 bytes of text per segment. 70000
        // bytes become segments of 65533 and 4467, with four header bytes on top of each.
        const size_t text = std::min<size_t>(bytes, 65533);
        comments.insert(comments.end(), {0xFF, 0xFE, uint8_t((text + 2) >> 8), uint8_t(text + 2)});
        comments.insert(comments.end(), text, 'c');
        bytes -= text;
    }
    std::vector<uint8_t> out = jpeg;
    out.insert(out.begin() + 2, comments.begin(), comments.end());
    return out;
}

std::vector<uint8_t> JPEGWithLongerFirstScan(const std::vector<uint8_t>& jpeg, size_t bytes)
{
    std::vector<uint8_t> out = jpeg;
    const uint8_t startOfScan[2] = {0xFF, 0xDA};
    const size_t scan = size_t(std::search(out.begin(), out.end(), startOfScan, startOfScan + 2) - out.begin());
    if (scan + 4 > out.size())
        return out;
    // The scan header's length leads to the first data byte: a length of 12, for three components,
    // gives scan + 14.
    const size_t data = scan + 2 + (size_t(out[scan + 2]) << 8 | out[scan + 3]);
    out.insert(out.begin() + std::ptrdiff_t(std::min(data, out.size())), bytes, 0);
    return out;
}

std::vector<uint8_t> PNGWithChunk(const std::vector<uint8_t>& png, const std::string& chunkType,
                                  const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> chunk(8);
    WriteBigEndian(&chunk[0], uint32_t(data.size()));
    std::memcpy(&chunk[4], chunkType.data(), 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    chunk.resize(chunk.size() + 4);
    // The CRC takes in type and data but not the length field.
    WriteBigEndian(&chunk[chunk.size() - 4], uint32_t(crc32(0, &chunk[4], uInt(4 + data.size()))));
    std::vector<uint8_t> out = png;
    const size_t header = FindChunk(out, "IHDR");
    // IHDR must be the first chunk, so right behind its 12 + 13 bytes is the earliest place for
    // another one.
    out.insert(out.begin() + std::ptrdiff_t(header + 12 + 13), chunk.begin(), chunk.end());
    return out;
}
