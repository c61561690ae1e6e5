#pragma once
// PNG and JPEG files into the pixels of a Texture2D, and PNG files out of
// images. Decoded rows land bottom to top, as every buffer of the engine
// holds them: JPEG as RGB24, PNG as ARGB32. A texture of another size or
// format is re-initialised first (keeping its mipmap flag); one of the same
// size and format keeps its buffer.
//
// The loaders log nothing themselves: they report failure, and the library's
// message when there is one. Sides above 10000 are refused before anything
// is allocated, and so is a picture larger than its coded data can hold
// (PNG's IDAT chunks inflate at most 1032 to 1; each 8x8 block of each JPEG
// component takes at least a bit of its entropy-coded scans; comments and
// other segments count for nothing): a picture may make what the flattest
// valid picture of its coded bytes makes (for PNG, at eight bits a pixel),
// and 16 MiB whatever its coding. The JPEG decoder's own memory is
// held to 16 MiB, or 1024 bytes a coded byte, and its work to what its coded
// bytes pay for (a scan limit, ImageDecodeMessage::work).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ImageReference;
class Texture2D;

// The decoders' last diagnostic (an error, or the warning of a picture that
// decoded only in part).
struct ImageDecodeMessage
{
    char text[200] = {};
    // JPEG: the 8x8 blocks its scans had the decoder visit, the work it
    // counts against what the coded bytes pay for.
    uint64_t work = 0;
};

// The picture shown for one that could not be made: an 8x8 RGB24 red
// question mark on white, rows bottom to top, followed by its mip levels
// (4x4, 2x2, 1x1). Main thread only.
const int kQuestionMarkSide = 8;
const int kQuestionMarkLevels = 4;
const int kQuestionMarkChainBytes = (64 + 16 + 4 + 1) * 3;
const uint8_t* GetQuestionMarkPixels();

// Tries JPEG, then PNG; when both refuse the bytes, the texture becomes an
// 8x8 RGB24 red question mark on white and a warning names the decoders'
// messages. Then the mip levels are rebuilt and the texture uploaded; the
// result is true in both cases. A request to compress is dropped: no device
// can compress as it loads (GraphicsCaps::hasCompressOnLoad).
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress);

// False when the bytes are not a picture this decoder takes (colour or
// greyscale JPEG; any PNG), when they are damaged, or when the texture cannot
// take the picture. On failure the texture may already have been resized.
// outBuffer would receive the pixels of a compressed load; it is always set
// to null, since no compressed load is ever honoured.
bool LoadJPEGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, uint8_t** outBuffer,
                         ImageDecodeMessage* message = nullptr);
bool LoadPNGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, uint8_t** outBuffer,
                        ImageDecodeMessage* message = nullptr);

// RGB24 and RGB565 images are written as RGB, everything else as RGBA; the
// top of the picture comes first in the file. False for an image without
// pixels, a float image or an encoder error.
bool ConvertImageToPNGBuffer(const ImageReference& image, std::vector<uint8_t>& buffer);

// Writes the image as a PNG file at path, which is relative to the player's
// writable data folder and may not climb out of it: absolute paths and ".."
// are refused with a logged error. The file appears whole or not at all
// (written beside, then renamed).
bool SaveImageToPNGFile(const ImageReference& image, const std::string& path);
