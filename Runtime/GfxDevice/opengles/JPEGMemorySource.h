#pragma once
// A JPEG decoder source that reads from memory. Running out of data is not
// fatal: the decoder gets its premature-end warning and an end-of-image
// marker, so a truncated file decodes what it has and stops cleanly.

#include <cstddef>
#include <cstdint>

struct jpeg_decompress_struct;

void SetJPEGMemorySource(jpeg_decompress_struct* decompressor, const uint8_t* data, size_t size);
