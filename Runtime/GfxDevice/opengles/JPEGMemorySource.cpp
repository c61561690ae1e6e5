/*
 * Feeds libjpeg from one memory block by installing callbacks on the decompressor.
 * SetJPEGMemorySource hands over the whole block at once, without copying it, so the block must
 * outlive decoding and a refill means the data has run out.
 */
#include "Runtime/GfxDevice/opengles/JPEGMemorySource.h"

#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace
{
struct MemorySource
{
    // Must stay the first member: the decompressor points at it, and that pointer is cast back to
    // MemorySource.
    jpeg_source_mgr manager;
    const JOCTET* data;
    size_t size;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}

void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr decompressor)
{
    WARNMS(decompressor, JWRN_JPEG_EOF);
    decompressor->src->next_input_byte = kEndOfImage;
    decompressor->src->bytes_in_buffer = 2;
    return TRUE;
}

void SkipInputData(j_decompress_ptr decompressor, long count)
{
    jpeg_source_mgr* source = decompressor->src;
    if (count <= 0)
        return;
    // Skipping 5 bytes with 3 left uses up the 3, refills, then steps over the 2 marker bytes.
    while (size_t(count) > source->bytes_in_buffer)
    {
        count -= long(source->bytes_in_buffer);
        FillInputBuffer(decompressor);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}
} // namespace

void SetJPEGMemorySource(jpeg_decompress_struct* decompressor, const uint8_t* data, size_t size)
{
    // Allocated from the decompressor's permanent pool, so libjpeg frees it and later calls reuse
    // it. A src set beforehand must have come from this function.
    if (decompressor->src == nullptr)
        decompressor->src = static_cast<jpeg_source_mgr*>((*decompressor->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(decompressor), JPOOL_PERMANENT, sizeof(MemorySource)));
    MemorySource* source = reinterpret_cast<MemorySource*>(decompressor->src);
    source->manager.init_source = &InitSource;
    source->manager.fill_input_buffer = &FillInputBuffer;
    source->manager.skip_input_data = &SkipInputData;
    source->manager.resync_to_restart = &jpeg_resync_to_restart;
    source->manager.term_source = &TermSource;
    source->data = data;
    source->size = size;
    source->manager.next_input_byte = data;
    source->manager.bytes_in_buffer = size;
}
