/*
 * Builds audio files in memory and measures decoded samples, with interleaved floats as the common
 * currency. The WAV and AIFF makers write headers and samples by hand through the little-endian
 * and big-endian helpers, while the Vorbis makers share VorbisWriter, which owns the encoder and
 * Ogg state and gathers finished pages in its out buffer. Some Vorbis makers encode real samples;
 * others put hand-built or repeated packets on the stream to get unusual shapes. The two measuring
 * functions at the end walk one channel of interleaved samples by stepping a whole frame at a
 * time.
 */
#include "Tests/Platform/AudioKit/AudioTestData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

namespace
{

// Only the low `bytes` bytes are kept, so 0x1234 in two bytes becomes 34 12. The count must not
// exceed 4, the width of value.
void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void PutBE(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// Clamping comes before scaling so that a loud sample saturates instead of wrapping. Scaling by
// 32767 maps -1 to -32767, so -32768 never appears.
int16_t ToInt16(float value) { return int16_t(std::lrint(std::fmax(-1.0f, std::fmin(1.0f, value)) * 32767.0f)); }

} // namespace

std::vector<float> MakeSine(int channels, int sampleRate, int frames, float frequency, float amplitude)
{
    std::vector<float> samples(size_t(frames) * channels);
    for (int frame = 0; frame < frames; ++frame)
    {
        // The phase comes from the frame index in double precision rather than from a running sum,
        // so rounding does not build up. At 441 Hz and 44100 frames a second, frame 25 is a
        // quarter period and holds the full amplitude.
        float value = amplitude * float(std::sin(2.0 * M_PI * frequency * frame / sampleRate));
        for (int channel = 0; channel < channels; ++channel)
            samples[size_t(frame) * channels + channel] = value;
    }
    return samples;
}

// bits has to be 8 or 16: the header stores it as given, and every value other than 8 takes the
// 16-bit path.
std::vector<uint8_t> MakeWAV(const std::vector<float>& samples, int channels, int sampleRate, int bits)
{
    const uint32_t dataBytes = uint32_t(samples.size() * (bits / 8));
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    // The RIFF size counts what follows this field: 4 for WAVE, 24 for the fmt chunk, 8 for the
    // data chunk's header, then the data and its padding. Three mono 8-bit samples give 36 + 3 + 1
    // = 40.
    PutLE(out, 36 + dataBytes + (dataBytes & 1), 4);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutLE(out, 16, 4);
    PutLE(out, 1, 2);
    PutLE(out, uint32_t(channels), 2);
    PutLE(out, uint32_t(sampleRate), 4);
    PutLE(out, uint32_t(sampleRate * channels * bits / 8), 4);
    PutLE(out, uint32_t(channels * bits / 8), 2);
    PutLE(out, uint32_t(bits), 2);
    PutTag(out, "data");
    PutLE(out, dataBytes, 4);
    for (float sample : samples)
    {
        // 8-bit WAV samples are unsigned around 128, so 1.0 becomes 255 and -1.0 becomes 1. This
        // branch does not clamp, so the samples must already lie in [-1, 1].
        if (bits == 8)
            out.push_back(uint8_t(std::lrint(sample * 127.0f) + 128));
        else
            PutLE(out, uint16_t(ToInt16(sample)), 2);
    }
    // RIFF chunks are padded to an even length, but the data chunk's own size leaves the padding
    // out.
    if (dataBytes & 1)
        out.push_back(0);
    return out;
}

std::vector<uint8_t> MakeAIFF(const std::vector<float>& samples, int channels, int sampleRate)
{
    const uint32_t frames = uint32_t(samples.size() / channels);
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> out;
    PutTag(out, "FORM");
    // 46 bytes surround the samples: 4 for AIFF, 26 for COMM, 8 for the SSND header and 8 for its
    // two leading fields. Two stereo frames add 8, giving 54.
    PutBE(out, 4 + 8 + 18 + 8 + 8 + dataBytes, 4);
    PutTag(out, "AIFF");
    PutTag(out, "COMM");
    PutBE(out, 18, 4);
    PutBE(out, uint32_t(channels), 2);
    PutBE(out, frames, 4);
    PutBE(out, 16, 2);
    // The rate as an 80-bit extended float: exponent, then the mantissa with its leading one.
    int exponent = 31;
    uint32_t mantissa = uint32_t(sampleRate);
    // Shifts the rate until its top bit is set, so the rate must not be zero or the loop would not
    // end. 44100 takes 16 shifts, leaving exponent 15 (stored as 16398) and mantissa 0xAC440000.
    while (!(mantissa & 0x80000000u))
    {
        mantissa <<= 1;
        --exponent;
    }
    PutBE(out, uint32_t(16383 + exponent), 2);
    PutBE(out, mantissa, 4);
    PutBE(out, 0, 4);
    PutTag(out, "SSND");
    PutBE(out, 8 + dataBytes, 4);
    // The offset and block size are both zero, so the samples follow at once; the chunk size above
    // includes these 8 bytes.
    PutBE(out, 0, 4);
    PutBE(out, 0, 4);
    for (float sample : samples)
        PutBE(out, uint16_t(ToInt16(sample)), 2);
    return out;
}

namespace
{

void AppendPage(const ogg_page& page, std::vector<uint8_t>& out)
{
    // A page only points into the stream's own storage, so its two parts are copied out before the
    // next call on that stream.
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// The pages the stream holds, flushed onto out.
void FlushPages(ogg_stream_state& stream, std::vector<uint8_t>& out)
{
    ogg_page page;
    // Flushing forces out pages that are not yet full. It loops because a large packet, such as a
    // setup header, can span several pages.
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(page, out);
}

// An Ogg Vorbis stream being written: the first writtenHeaders of the
// encoder's headers on their own pages, then the packets given, paged as
// they come.
struct VorbisWriter
{
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_comment comment;
    // Keeps a pointer to info, so the writer must stay where it was constructed and info must
    // outlive this state.
    vorbis_dsp_state dsp;
    ogg_stream_state stream;
    // Identification, comment and setup.
    ogg_packet headers[3];

    // writtenHeaders says how many headers go out: 3 starts a complete stream, 2 leaves the setup
    // header to the caller, and 0 leaves out empty while headers is still filled.
    VorbisWriter(int channels, int sampleRate, int writtenHeaders = 3)
    {
        vorbis_info_init(&info);
        vorbis_encode_init_vbr(&info, channels, sampleRate, 0.4f);
        vorbis_comment_init(&comment);
        vorbis_analysis_init(&dsp, &info);
        ogg_stream_init(&stream, 1);
        vorbis_analysis_headerout(&dsp, &comment, &headers[0], &headers[1], &headers[2]);
        for (int i = 0; i < writtenHeaders; ++i)
            ogg_stream_packetin(&stream, &headers[i]);
        // Audio packets must begin on a fresh page, so the headers are flushed before any are
        // added.
        Flush();
    }
    ~VorbisWriter()
    {
        // Teardown runs against construction, since dsp refers to info and the header packets
        // point into memory dsp owns.
        ogg_stream_clear(&stream);
        vorbis_dsp_clear(&dsp);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }

    void Write(ogg_packet& packet)
    {
        // libogg copies the packet's bytes, so callers may reuse their buffer. Pages come out only
        // once enough has gathered, so a last Flush is needed.
        ogg_stream_packetin(&stream, &packet);
        ogg_page page;
        while (ogg_stream_pageout(&stream, &page) != 0)
            AppendPage(page, out);
    }
    void Flush() { FlushPages(stream, out); }
};

} // namespace

std::vector<uint8_t> MakeVorbis(const std::vector<float>& samples, int channels, int sampleRate)
{
    VorbisWriter writer(channels, sampleRate);
    vorbis_block block;
    vorbis_block_init(&writer.dsp, &block);
    // Moves every block the encoder has ready through analysis and bitrate management to the
    // writer. It must run after each report of new samples.
    auto drain = [&]() {
        while (vorbis_analysis_blockout(&writer.dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&writer.dsp, &packet) == 1)
                writer.Write(packet);
        }
    };
    const int frames = int(samples.size() / channels);
    const int kChunk = 1024;
    for (int first = 0; first < frames; first += kChunk)
    {
        int count = std::min(kChunk, frames - first);
        // The encoder wants one array per channel, and the pointers are fetched anew for each
        // chunk because its storage may move. 2500 frames go in as 1024, 1024 and 452.
        float** buffer = vorbis_analysis_buffer(&writer.dsp, count);
        for (int frame = 0; frame < count; ++frame)
            for (int channel = 0; channel < channels; ++channel)
                buffer[channel][frame] = samples[size_t(first + frame) * channels + channel];
        vorbis_analysis_wrote(&writer.dsp, count);
        drain();
    }
    vorbis_analysis_wrote(&writer.dsp, 0); // end of stream
    // The encoder holds samples back for overlapping blocks until it knows the input is over, so
    // the last packets appear only now.
    drain();
    writer.Flush();
    vorbis_block_clear(&block);
    return writer.out;
}

std::vector<uint8_t> MakeVorbisOfEmptyBlocks(int sampleRate, int blocks)
{
    VorbisWriter writer(1, sampleRate);
    // Bits from the lowest: an audio packet (0), mode 1 (the encoder's long
    // block), long windows before and after, and the channel's floor unused.
    unsigned char emptyLongBlock = 0x0E;
    const long halfBlock = vorbis_info_blocksize(&writer.info, 1) / 2;
    for (int i = 0; i < blocks; ++i)
    {
        ogg_packet packet = {};
        packet.packet = &emptyLongBlock;
        packet.bytes = 1;
        packet.e_o_s = i + 1 == blocks;
        // The first block only primes the overlap and yields no samples, so it ends at position 0.
        // With long blocks of 2048, the next two end at 1024 and 2048.
        packet.granulepos = ogg_int64_t(i) * halfBlock;
        packet.packetno = 3 + i;
        writer.Write(packet);
    }
    writer.Flush();
    return writer.out;
}

namespace
{
// Bits in the order a Vorbis packet holds them, least significant first.
struct VorbisBitWriter
{
    std::vector<uint8_t> bytes;
    size_t bits = 0;
    // Writes up to 32 bits, continuing inside the last byte. The value 5 in 3 bits and then 1 in 1
    // bit give the byte 0x0D.
    void Write(uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i, ++bits)
        {
            if (bits % 8 == 0)
                bytes.push_back(0);
            bytes.back() |= uint8_t(((value >> i) & 1) << (bits % 8));
        }
    }
};

int BitCount(uint32_t value)
{
    int bits = 0;
    for (; value != 0; value >>= 1)
        ++bits;
    return bits;
}
} // namespace

std::vector<uint8_t> MakeVorbisOfLargeBooks(int books, uint32_t entries, int lookupDimensions)
{
    // A lookup table of type 1 holds the largest v with v^dimensions <= entries values.
    uint32_t values = 1;
    // For 1000 entries and 3 dimensions this stops at 10, since 10 cubed fits and 11 cubed is
    // 1331.
    while (lookupDimensions > 0 && std::pow(double(values + 1), lookupDimensions) <= double(entries))
        ++values;
    VorbisBitWriter setup;
    for (char c : {'\x05', 'v', 'o', 'r', 'b', 'i', 's'})
        setup.Write(uint8_t(c), 8);
    // The count is stored less one in 8 bits, so books must be from 1 to 256.
    setup.Write(uint32_t(books - 1), 8);
    for (int i = 0; i < books; ++i)
    {
        setup.Write(0x564342, 24);
        setup.Write(uint32_t(std::max(lookupDimensions, 1)), 16);
        setup.Write(entries, 24);
        setup.Write(1, 1);                                            // ordered
        const int length = std::max(1, BitCount(entries - 1));        // one run fits this length
        setup.Write(uint32_t(length - 1), 5);
        // One run covers all the entries, and its length takes as many bits as the number of
        // entries still without a code, here all of them.
        setup.Write(entries, BitCount(entries));
        setup.Write(lookupDimensions > 0 ? 1 : 0, 4);
        if (lookupDimensions > 0)
        {
            setup.Write(0, 32); // the least value
            setup.Write(0, 32); // the step
            setup.Write(0, 4);  // values of one bit
            setup.Write(0, 1);
            for (uint32_t v = 0; v < values; ++v)
                setup.Write(v & 1, 1);
        }
    }
    // The encoder's identification and comment headers, then this setup header.
    VorbisWriter writer(1, 22050, 2);
    ogg_packet crafted = {};
    crafted.packet = setup.bytes.data();
    crafted.bytes = long(setup.bytes.size());
    crafted.packetno = 2;
    ogg_stream_packetin(&writer.stream, &crafted);
    writer.Flush();
    return writer.out;
}

std::vector<uint8_t> MakeVorbisOfBegunStreams(int streams)
{
    VorbisWriter encoder(1, 22050, 0);
    std::vector<uint8_t> out;
    for (int serial = 100; serial < 100 + streams; ++serial)
    {
        ogg_stream_state stream;
        ogg_stream_init(&stream, serial);
        // Every stream takes the same identification packet from the one encoder, which therefore
        // has to live through the loop.
        ogg_stream_packetin(&stream, &encoder.headers[0]);
        FlushPages(stream, out);
        ogg_stream_clear(&stream);
    }
    return out;
}

std::vector<uint8_t> MakeMP3(const std::vector<float>& samples, int channels, int sampleRate)
{
    lame_global_flags* lame = lame_init();
    lame_set_num_channels(lame, channels);
    lame_set_in_samplerate(lame, sampleRate);
    lame_set_out_samplerate(lame, sampleRate);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, 128);
    lame_set_quality(lame, 7);
    lame_set_bWriteVbrTag(lame, 0);
    // Settles the settings above, so it must follow the setters and precede encoding.
    lame_init_params(lame);
    const int frames = int(samples.size() / channels);
    std::vector<short> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    for (int frame = 0; frame < frames; ++frame)
    {
        left[size_t(frame)] = ToInt16(samples[size_t(frame) * channels]);
        // For mono this index is the left channel again, so both inputs match.
        right[size_t(frame)] = ToInt16(samples[size_t(frame) * channels + channels - 1]);
    }
    // LAME's worst case is 1.25 bytes a frame plus 7200; the second 7200 leaves room for the
    // flush.
    std::vector<uint8_t> out(size_t(frames) * 5 / 4 + 7200 + 7200);
    int written = lame_encode_buffer(lame, left.data(), right.data(), frames, out.data(), int(out.size()));
    written += lame_encode_flush(lame, out.data() + written, int(out.size()) - written);
    lame_close(lame);
    out.resize(size_t(std::max(written, 0)));
    return out;
}

double ChannelRMS(const std::vector<float>& interleaved, int channels, int channel, size_t first)
{
    double sum = 0;
    size_t count = 0;
    // With 2 channels, channel 1 and first 10, this reads indices 21, 23, 25 and so on. A start
    // past the end leaves count at 0, which returns 0 rather than dividing by it.
    for (size_t i = first * channels + channel; i < interleaved.size(); i += channels, ++count)
        sum += double(interleaved[i]) * interleaved[i];
    return count == 0 ? 0 : std::sqrt(sum / count);
}

double ShareOfEnergyAt(const std::vector<float>& interleaved, int channels, int channel, int sampleRate,
                       double frequency)
{
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency / sampleRate);
    double previous = 0, beforePrevious = 0, total = 0;
    size_t count = 0;
    for (size_t i = channel; i < interleaved.size(); i += channels, ++count)
    {
        double current = interleaved[i] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
        total += double(interleaved[i]) * interleaved[i];
    }
    // The squared magnitude at the chosen frequency, from the last two states alone. A tone of
    // amplitude A over n samples gives about (A n / 2) squared, which the division below turns
    // into a share near 1.
    double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    // A pure tone of n samples holds n/2 times its energy in its Goertzel bin.
    return total == 0 ? 0 : power / (total * count / 2.0);
}
