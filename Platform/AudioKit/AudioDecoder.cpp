/*
 * Turns encoded or raw sound data into interleaved 16-bit samples. A byte source (memory, a slice
 * of a file or user callbacks) hides where the bytes are kept; OpenAudioDecoder detects the type
 * if it is unknown and hands the source over to the matching opener, which checks the headers and
 * fixes channels, rate and length. Callers then pull frames with Read and SeekToFrame, or take the
 * whole sound with DecodeAll, which limits the output by the encoded size. A decoder fed by a
 * user's PCM callback needs no source.
 */
#include "Platform/AudioKit/AudioDecoder.h"

#include "Platform/AudioKit/VorbisHeaderMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <mpg123.h>
#include <vorbis/vorbisfile.h>

namespace
{

// ---- Byte sources ---------------------------------------------------------------

class MemoryByteSource : public AudioByteSource
{
public:
    // The bytes are shared and const, so several sources can read one buffer, each at its own
    // position.
    explicit MemoryByteSource(std::shared_ptr<const std::vector<uint8_t>> bytes) : m_Bytes(std::move(bytes)) {}

    int Read(void* buffer, size_t bytes, size_t& got) override
    {
        // Seek refuses positions past the end, so the subtraction cannot wrap. With 10 bytes left
        // and 16 asked for, got is 10 and the result is kAudioErrFileEOF: the end is reported
        // together with the last bytes, not after them.
        got = size_t(std::min<uint64_t>(bytes, m_Bytes->size() - m_Position));
        if (got != 0)
            std::memcpy(buffer, m_Bytes->data() + m_Position, got);
        m_Position += got;
        return got < bytes ? kAudioErrFileEOF : kAudioOK;
    }
    int Seek(uint64_t position) override
    {
        // The end itself is a valid position; a read from there gets zero bytes.
        if (position > m_Bytes->size())
            return kAudioErrFileCouldNotSeek;
        m_Position = position;
        return kAudioOK;
    }
    uint64_t Tell() const override { return m_Position; }
    uint64_t Size() const override { return m_Bytes->size(); }

private:
    std::shared_ptr<const std::vector<uint8_t>> m_Bytes;
    uint64_t m_Position = 0;
};

// A window of m_Length bytes that starts at m_Offset in an open file, which this object owns and
// closes. Positions count from the window's start, so a sound packed inside a larger file reads
// like a file of its own.
class FileByteSource : public AudioByteSource
{
public:
    FileByteSource(FILE* file, uint64_t offset, uint64_t length) : m_File(file), m_Offset(offset), m_Length(length) {}
    ~FileByteSource() override { std::fclose(m_File); }

    int Read(void* buffer, size_t bytes, size_t& got) override
    {
        // Stops at the window's end; without this limit a read would run on into whatever follows
        // in the file.
        size_t wanted = size_t(std::min<uint64_t>(bytes, m_Length - m_Position));
        got = wanted == 0 ? 0 : std::fread(buffer, 1, wanted, m_File);
        m_Position += got;
        return got < bytes ? kAudioErrFileEOF : kAudioOK;
    }
    int Seek(uint64_t position) override
    {
        if (position > m_Length || fseeko(m_File, off_t(m_Offset + position), SEEK_SET) != 0)
            return kAudioErrFileCouldNotSeek;
        m_Position = position;
        return kAudioOK;
    }
    uint64_t Tell() const override { return m_Position; }
    uint64_t Size() const override { return m_Length; }

private:
    FILE* m_File;
    uint64_t m_Offset;
    uint64_t m_Length;
    uint64_t m_Position = 0;
};

// Owns the handle that the open callback gave, and passes it to the close callback, if there is
// one, on destruction. The position is tracked here from what the callbacks report.
class CallbackByteSource : public AudioByteSource
{
public:
    CallbackByteSource(const AudioFileCallbacks& callbacks, void* handle, unsigned size)
        : m_Callbacks(callbacks), m_Handle(handle), m_Size(size)
    {
    }
    ~CallbackByteSource() override
    {
        if (m_Callbacks.close != nullptr)
            m_Callbacks.close(m_Handle);
    }

    int Read(void* buffer, size_t bytes, size_t& got) override
    {
        unsigned read = 0;
        unsigned asked = unsigned(std::min<size_t>(bytes, std::numeric_limits<unsigned>::max()));
        int result = m_Callbacks.read(m_Handle, buffer, asked, &read);
        // A callback that reports more than it was asked for is cut back, so callers never count
        // bytes beyond the request.
        got = std::min<size_t>(read, asked);
        m_Position += got;
        // A callback may return success for a short read. That becomes an end of file, as with the
        // other sources; other results pass through along with the bytes that came.
        if (result == kAudioOK && got < bytes)
            return kAudioErrFileEOF;
        return result;
    }
    int Seek(uint64_t position) override
    {
        // The seek callback is optional and takes an unsigned position. Without one even Seek(0)
        // fails, so such a source can only be opened with its sound type given, as detection has
        // to rewind.
        if (m_Callbacks.seek == nullptr || position > std::numeric_limits<unsigned>::max())
            return kAudioErrFileCouldNotSeek;
        int result = m_Callbacks.seek(m_Handle, unsigned(position));
        if (result == kAudioOK)
            m_Position = position;
        return result;
    }
    uint64_t Tell() const override { return m_Position; }
    uint64_t Size() const override { return m_Size; }

private:
    AudioFileCallbacks m_Callbacks;
    void* m_Handle;
    uint64_t m_Size;
    uint64_t m_Position = 0;
};

// Reads exactly `bytes` or fails.
bool ReadExact(AudioByteSource& source, void* buffer, size_t bytes)
{
    size_t got = 0;
    source.Read(buffer, bytes, got);
    return got == bytes;
}

// The top byte is widened to unsigned before its shift: as an int, a value of 0x80 or more shifted
// by 24 would reach the sign bit.
uint32_t LittleEndian32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t LittleEndian16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t BigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
uint16_t BigEndian16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

int16_t ClampToInt16(float value)
{
    // Full scale is 32768, so 0.5 becomes 16384, and 1.0 becomes 32768, which the last line clamps
    // to 32767.
    float scaled = std::nearbyint(value * 32768.0f);
    // The negated comparison is also true for NaN, which compares false with everything. Only NaN
    // differs from itself, so it turns into silence while values below the range become -32768.
    if (!(scaled >= -32768.0f))
        return scaled != scaled ? 0 : -32768;
    return scaled > 32767.0f ? 32767 : int16_t(scaled);
}

// ---- PCM in a byte range (WAV, AIFF, raw) ------------------------------------------

// How the stored samples look.
struct PCMLayout
{
    // ConvertSample looks at isFloat only for 4-byte samples and at unsignedBytes only for 1-byte
    // samples.
    int bytesPerSample = 2;
    bool bigEndian = false;
    bool isFloat = false;
    bool unsignedBytes = false; // 8-bit WAV is unsigned, 8-bit AIFF signed
};

// Brings one stored sample to 16 bits. Integers keep their top two bytes, with no rounding or
// dither; floats are rounded and clamped.
int16_t ConvertSample(const uint8_t* p, const PCMLayout& layout)
{
    switch (layout.bytesPerSample)
    {
    case 1:
        // Unsigned bytes have their silence at 128: 128 gives 0, 255 gives 32512 and 0 gives
        // -32768. Signed bytes need the int8_t cast first, or 0xFF would count as 255 instead of
        // -1.
        return layout.unsignedBytes ? int16_t((int(p[0]) - 128) * 256) : int16_t(int8_t(p[0]) * 256);
    case 2:
        return int16_t(layout.bigEndian ? BigEndian16(p) : LittleEndian16(p));
    case 3:
        // The lowest byte is dropped: 0x123456, stored little-endian as 56 34 12, becomes 0x1234.
        return int16_t(layout.bigEndian ? (p[0] << 8 | p[1]) : (p[2] << 8 | p[1]));
    default:
    {
        uint32_t word = layout.bigEndian ? BigEndian32(p) : LittleEndian32(p);
        if (!layout.isFloat)
            return int16_t(int32_t(word) >> 16);
        float value;
        // The word already has the right byte order for its value, so copying its bits gives the
        // float without breaking aliasing rules.
        std::memcpy(&value, &word, sizeof(value));
        return ClampToInt16(value);
    }
    }
}

// Frame n starts at m_DataOffset + n * m_FrameBytes, and m_Frame must stay in step with the
// source's position. The constructor does not seek, so the source has to stand at the first sample
// when it is passed in, or SeekToFrame(0) must follow.
class PCMRangeDecoder : public AudioDecoder
{
public:
    PCMRangeDecoder(std::unique_ptr<AudioByteSource> source, uint64_t dataOffset, uint64_t dataBytes,
                    const PCMLayout& layout, int channels, int sampleRate, int soundType)
        : m_Source(std::move(source)), m_DataOffset(dataOffset), m_Layout(layout)
    {
        // Channels must be at least 1, as the openers check through ValidLayout, because the frame
        // size is a divisor from here on.
        m_FrameBytes = unsigned(layout.bytesPerSample * channels);
        // A trailing partial frame is not counted: 10 bytes of 16-bit stereo, at 4 bytes a frame,
        // make 2 frames.
        Describe(soundType, channels, sampleRate, int64_t(dataBytes / m_FrameBytes));
        m_BitsPerSample = layout.bytesPerSample * 8;
        // Relies on the PCM format constants being consecutive from 8 to 32 bits: 3 bytes per
        // sample gives kAudioFormatPCM8 + 2.
        m_SampleFormat = layout.isFloat ? kAudioFormatFloat : kAudioFormatPCM8 + layout.bytesPerSample - 1;
    }

    int Read(int16_t* out, unsigned frames, unsigned& got) override
    {
        got = 0;
        // At the end nothing is left, the loop does not run, and the caller gets kAudioOK with got
        // at 0.
        frames = unsigned(std::min<uint64_t>(frames, m_FrameCount - m_Frame));
        uint8_t chunk[4096];
        // Chunks hold whole frames only. 24-bit stereo takes 6 bytes a frame, so 682 frames fit
        // and the last 4 bytes of the buffer stay unused.
        const unsigned framesPerChunk = sizeof(chunk) / m_FrameBytes;
        while (got < frames)
        {
            unsigned want = std::min(frames - got, framesPerChunk);
            size_t bytes = 0;
            int result = m_Source->Read(chunk, size_t(want) * m_FrameBytes, bytes);
            unsigned whole = unsigned(bytes / m_FrameBytes);
            for (unsigned i = 0; i < whole * unsigned(m_Channels); ++i)
                out[size_t(got) * m_Channels + i] = ConvertSample(chunk + i * m_Layout.bytesPerSample, m_Layout);
            got += whole;
            m_Frame += whole;
            if (whole < want)
            {
                // A partial frame is dropped; re-read it whole next time.
                if (bytes % m_FrameBytes != 0)
                    m_Source->Seek(m_DataOffset + m_Frame * m_FrameBytes);
                // Data that has not arrived yet must not shorten the sound, so this returns before
                // the frame count is cut. The frames counted in got are already written and remain
                // valid.
                if (result == kAudioErrNotReady)
                    return result;
                m_FrameCount = m_Frame; // the data was shorter than its header said
                break;
            }
        }
        return kAudioOK;
    }

    int SeekToFrame(uint64_t frame) override
    {
        // A seek past the end lands on the end. The frame counter moves only if the source did,
        // which keeps the two in step.
        frame = std::min(frame, m_FrameCount);
        int result = m_Source->Seek(m_DataOffset + frame * m_FrameBytes);
        if (result == kAudioOK)
            m_Frame = frame;
        return result;
    }

private:
    std::unique_ptr<AudioByteSource> m_Source;
    uint64_t m_DataOffset;
    PCMLayout m_Layout;
    unsigned m_FrameBytes = 1;
    uint64_t m_Frame = 0;
};

// The openers' common check on values that come from headers or callers. It rules out zero
// channels, which would make a frame size of zero, and a zero or negative rate.
bool ValidLayout(int channels, int sampleRate)
{
    return channels >= 1 && channels <= kAudioMaxDecodedChannels && sampleRate >= 1 && sampleRate <= 384000;
}

// A chunk header of a RIFF or IFF file, checked against the file's end.
struct ChunkHeader
{
    char id[4];
    uint64_t bodyOffset = 0;
    uint64_t bodySize = 0;
};

// Leaves the source at the start of the chunk's body. A missing or cut-off header is reported as
// end of file, while a body that runs past the file's end makes the file bad; it is not trimmed to
// fit.
int ReadChunkHeader(AudioByteSource& source, bool bigEndian, uint64_t fileEnd, ChunkHeader& chunk)
{
    uint8_t header[8];
    if (!ReadExact(source, header, sizeof(header)))
        return kAudioErrFileEOF;
    std::memcpy(chunk.id, header, 4);
    chunk.bodyOffset = source.Tell();
    chunk.bodySize = bigEndian ? BigEndian32(header + 4) : LittleEndian32(header + 4);
    // The sum is made in 64 bits, so even a size of 0xFFFFFFFF cannot wrap around and pass.
    if (chunk.bodyOffset + chunk.bodySize > fileEnd)
        return kAudioErrFileBad;
    return kAudioOK;
}

// Walks the chunks up to "data", which must come after "fmt ", and skips the ones it does not
// know. kAudioErrFormat means the data is not a WAV this code can play, kAudioErrFileBad that it
// is a broken one.
int OpenWAV(std::unique_ptr<AudioByteSource> source, std::unique_ptr<AudioDecoder>& decoder)
{
    uint8_t riff[12];
    if (!ReadExact(*source, riff, sizeof(riff)) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return kAudioErrFormat;
    // The RIFF size counts from byte 8, so a stored 36 puts the end at 44. A source shorter than
    // that sets the limit instead.
    const uint64_t fileEnd = std::min<uint64_t>(source->Size(), 8 + uint64_t(LittleEndian32(riff + 4)));
    bool haveFormat = false;
    PCMLayout layout;
    int channels = 0, sampleRate = 0;
    ChunkHeader chunk;
    while (true)
    {
        int result = ReadChunkHeader(*source, false, fileEnd, chunk);
        if (result == kAudioErrFileEOF)
            return haveFormat ? kAudioErrFileBad : kAudioErrFormat; // no data chunk
        if (result != kAudioOK)
            return result;
        if (std::memcmp(chunk.id, "fmt ", 4) == 0)
        {
            uint8_t format[40] = {};
            // The first 16 bytes are required. Up to 40 are read, the rest of the array stays
            // zero, and the seek at the loop's end skips anything longer.
            if (chunk.bodySize < 16 || !ReadExact(*source, format, size_t(std::min<uint64_t>(chunk.bodySize, sizeof(format)))))
                return kAudioErrFileBad;
            uint16_t tag = LittleEndian16(format);
            // The sub-format starts at byte 24, so 26 bytes are the least that hold its first
            // word. A shorter body keeps the tag 0xFFFE and is refused below.
            if (tag == 0xFFFE && chunk.bodySize >= 26)
                tag = LittleEndian16(format + 24); // extensible: the sub-format's first word
            channels = LittleEndian16(format + 2);
            // Capped so that a huge rate cannot turn negative as an int; ValidLayout then refuses
            // it.
            sampleRate = int(std::min<uint32_t>(LittleEndian32(format + 4), std::numeric_limits<int>::max()));
            int bits = LittleEndian16(format + 14);
            layout.isFloat = tag == 3;
            // Tag 1 is integer PCM and tag 3 is float, which is taken at 32 bits only.
            if ((tag != 1 && tag != 3) || (layout.isFloat && bits != 32) || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
                return kAudioErrFormat;
            layout.bytesPerSample = bits / 8;
            layout.unsignedBytes = bits == 8;
            if (!ValidLayout(channels, sampleRate))
                return kAudioErrFormat;
            haveFormat = true;
        }
        else if (std::memcmp(chunk.id, "data", 4) == 0)
        {
            if (!haveFormat)
                return kAudioErrFileBad;
            decoder.reset(new PCMRangeDecoder(std::move(source), chunk.bodyOffset, chunk.bodySize, layout, channels,
                                              sampleRate, kAudioTypeWAV));
            return kAudioOK;
        }
        // Bodies are padded to even sizes.
        uint64_t next = chunk.bodyOffset + chunk.bodySize + (chunk.bodySize & 1);
        // A body at 100 with 5 bytes is followed by a header at 106. The last chunk may lack its
        // padding byte, so the target is held to the file's end, where the next header read finds
        // the end of file.
        if (source->Seek(std::min(next, fileEnd)) != kAudioOK)
            return kAudioErrFileBad;
    }
}

// The 80-bit extended float of an AIFF sample rate, as a whole number of Hz;
// 0 for anything that is not a plausible rate.
int ExtendedToRate(const uint8_t* p)
{
    // The format is a sign bit, a 15-bit exponent biased by 16383, and a 64-bit mantissa with its
    // whole-number bit stored. For 44100 Hz the first two bytes are 40 0E, so the exponent is 15;
    // the mantissa's high word AC440000 shifted right by 31 - 15 = 16 gives AC44, which is 44100.
    int exponent = ((p[0] & 0x7F) << 8 | p[1]) - 16383;
    uint32_t mantissaHigh = BigEndian32(p + 2);
    // An exponent below 0 means less than 1 Hz, and one above 31 would make the shift count
    // negative. Up to 31 the high word holds all the whole-number bits, so the low word can be
    // ignored.
    if ((p[0] & 0x80) != 0 || exponent < 0 || exponent > 31)
        return 0;
    uint64_t rate = uint64_t(mantissaHigh) >> (31 - exponent);
    return rate > 384000 ? 0 : int(rate);
}

// The same walk as OpenWAV, with big-endian headers: "COMM" must come before "SSND", and the error
// codes carry the same meaning.
int OpenAIFF(std::unique_ptr<AudioByteSource> source, std::unique_ptr<AudioDecoder>& decoder)
{
    uint8_t form[12];
    if (!ReadExact(*source, form, sizeof(form)) || std::memcmp(form, "FORM", 4) != 0)
        return kAudioErrFormat;
    const bool compressedForm = std::memcmp(form + 8, "AIFC", 4) == 0;
    if (!compressedForm && std::memcmp(form + 8, "AIFF", 4) != 0)
        return kAudioErrFormat;
    const uint64_t fileEnd = std::min<uint64_t>(source->Size(), 8 + uint64_t(BigEndian32(form + 4)));
    bool haveCommon = false;
    PCMLayout layout;
    layout.bigEndian = true;
    int channels = 0, sampleRate = 0;
    ChunkHeader chunk;
    while (true)
    {
        int result = ReadChunkHeader(*source, true, fileEnd, chunk);
        if (result == kAudioErrFileEOF)
            return haveCommon ? kAudioErrFileBad : kAudioErrFormat;
        if (result != kAudioOK)
            return result;
        if (std::memcmp(chunk.id, "COMM", 4) == 0)
        {
            uint8_t common[22] = {};
            // The AIFC form adds a four-letter compression type after the 18 common bytes.
            const size_t needed = compressedForm ? 22 : 18;
            if (chunk.bodySize < needed || !ReadExact(*source, common, needed))
                return kAudioErrFileBad;
            channels = BigEndian16(common);
            int bits = BigEndian16(common + 6);
            sampleRate = ExtendedToRate(common + 8);
            if (compressedForm)
            {
                // "sowt" is plain PCM with its bytes in little-endian order and "NONE" is plain
                // big-endian PCM. Other types would need a decompressor and are refused.
                if (std::memcmp(common + 18, "sowt", 4) == 0)
                    layout.bigEndian = false;
                else if (std::memcmp(common + 18, "NONE", 4) != 0)
                    return kAudioErrFormat;
            }
            if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || !ValidLayout(channels, sampleRate))
                return kAudioErrFormat;
            layout.bytesPerSample = bits / 8;
            haveCommon = true;
        }
        else if (std::memcmp(chunk.id, "SSND", 4) == 0)
        {
            uint8_t header[8];
            if (!haveCommon || chunk.bodySize < 8 || !ReadExact(*source, header, sizeof(header)))
                return kAudioErrFileBad;
            // The first header word is the distance from the header's end to the first sample. A
            // body of 1008 bytes with an offset of 0 leaves 1000 bytes of samples.
            uint64_t skip = BigEndian32(header);
            // The body was checked to hold at least 8 bytes, so this subtraction cannot wrap.
            if (skip > chunk.bodySize - 8)
                return kAudioErrFileBad;
            decoder.reset(new PCMRangeDecoder(std::move(source), chunk.bodyOffset + 8 + skip, chunk.bodySize - 8 - skip,
                                              layout, channels, sampleRate, kAudioTypeAIFF));
            // The source stands just behind the 8-byte header here, which is the first sample only
            // when the offset is 0.
            decoder->SeekToFrame(0);
            return kAudioOK;
        }
        uint64_t next = chunk.bodyOffset + chunk.bodySize + (chunk.bodySize & 1);
        if (source->Seek(std::min(next, fileEnd)) != kAudioOK)
            return kAudioErrFileBad;
    }
}

// There is no header, so the whole source counts as samples and the caller's format is taken at
// its word. Samples are read as little-endian, and 8-bit ones as signed.
int OpenRaw(std::unique_ptr<AudioByteSource> source, const AudioRawFormat& raw, std::unique_ptr<AudioDecoder>& decoder)
{
    PCMLayout layout;
    switch (raw.sampleFormat)
    {
    case kAudioFormatPCM8: layout.bytesPerSample = 1; break;
    case kAudioFormatPCM16: layout.bytesPerSample = 2; break;
    case kAudioFormatPCM24: layout.bytesPerSample = 3; break;
    case kAudioFormatPCM32: layout.bytesPerSample = 4; break;
    case kAudioFormatFloat: layout.bytesPerSample = 4; layout.isFloat = true; break;
    default: return kAudioErrFormat;
    }
    if (!ValidLayout(raw.channels, raw.sampleRate))
        return kAudioErrFormat;
    // Read before the source is moved into the decoder, as the pointer is empty after that.
    uint64_t size = source->Size();
    decoder.reset(new PCMRangeDecoder(std::move(source), 0, size, layout, raw.channels, raw.sampleRate, kAudioTypeRaw));
    return kAudioOK;
}

// ---- Ogg Vorbis -------------------------------------------------------------------


// The libraries' seeks (SEEK_SET, SEEK_CUR, SEEK_END) on a source: the new
// position, or -1 when it is outside the source.
int64_t SeekSource(void* source, int64_t offset, int whence)
{
    AudioByteSource& bytes = *static_cast<AudioByteSource*>(source);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(bytes.Tell()) : int64_t(bytes.Size());
    // From the end, offsets are zero or negative to stay inside: -100 on a source of 1000 bytes
    // gives 900. A negative target is caught below before the cast would turn it into a huge
    // position.
    int64_t target = base + offset;
    return target < 0 || bytes.Seek(uint64_t(target)) != kAudioOK ? -1 : target;
}


// What the Vorbis decoder reads: its source's bytes, each passed through
// the meter of the setup headers' books before the decoder sees it. Once
// the books ask for more than the bytes pay for, the source ends there.
struct MeteredVorbisSource
{
    // The meter takes its size from the source member, not the moved-from argument, so source must
    // stay declared before meter: members are initialized in declaration order.
    MeteredVorbisSource(std::unique_ptr<AudioByteSource> bytes) : source(std::move(bytes)), meter(source->Size()) {}
    std::unique_ptr<AudioByteSource> source;
    VorbisHeaderMeter meter;
};

size_t VorbisRead(void* buffer, size_t size, size_t count, void* data)
{
    MeteredVorbisSource& metered = *static_cast<MeteredVorbisSource*>(data);
    size_t got = 0;
    // A zero item size would divide by zero at the end. A refused meter yields no items, which the
    // library takes as the end of the data.
    if (size == 0 || metered.meter.IsRefused())
        return 0;
    metered.source->Read(buffer, size * count, got);
    if (!metered.meter.Pass(static_cast<const uint8_t*>(buffer), got))
        return 0;
    // The result counts whole items, as fread does, not bytes.
    return got / size;
}

int VorbisSeek(void* data, ogg_int64_t offset, int whence)
{
    MeteredVorbisSource& metered = *static_cast<MeteredVorbisSource*>(data);
    // The meter follows the bytes as they pass, so it has to hear of a jump before the reads that
    // come after it.
    metered.meter.Seeked();
    return SeekSource(metered.source.get(), offset, whence) < 0 ? -1 : 0;
}

long VorbisTell(void* data) { return long(static_cast<MeteredVorbisSource*>(data)->source->Tell()); }

class VorbisDecoder : public AudioDecoder
{
public:
    ~VorbisDecoder() override
    {
        if (m_Open)
            ov_clear(&m_File);
    }

    int Open(std::unique_ptr<AudioByteSource> source)
    {
        m_Source.reset(new MeteredVorbisSource(std::move(source)));
        // The close callback is null because m_Source owns the bytes; the library must not release
        // them.
        ov_callbacks callbacks = {VorbisRead, VorbisSeek, nullptr, VorbisTell};
        if (ov_open_callbacks(m_Source.get(), &m_File, nullptr, 0, callbacks) != 0)
            return m_Source->meter.IsRefused() ? kAudioErrFileBad : kAudioErrFormat;
        // Set only after a successful open, since the destructor may clear only a file the library
        // has set up. It stays set when the layout is refused below, so that file is cleared too.
        m_Open = true;
        m_EncodedSize = m_Source->source->Size();
        vorbis_info* info = ov_info(&m_File, -1);
        if (info == nullptr || !ValidLayout(info->channels, int(info->rate)))
            return kAudioErrFormat;
        Describe(kAudioTypeOggVorbis, info->channels, int(info->rate), ov_pcm_total(&m_File, -1));
        return kAudioOK;
    }

    int Read(int16_t* out, unsigned frames, unsigned& got) override
    {
        got = 0;
        const size_t frameBytes = size_t(m_Channels) * 2;
        while (got < frames)
        {
            int section = 0;
            // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples. One call may
            // return far less than was asked for, hence the loop, and the cap of 1 << 20 bytes
            // keeps the request within an int.
            long bytes = ov_read(&m_File, reinterpret_cast<char*>(out + size_t(got) * m_Channels),
                                 int(std::min<size_t>((frames - got) * frameBytes, 1 << 20)), 0, 2, 1, &section);
            if (bytes == OV_HOLE)
                continue; // a gap in the data: skip to what follows
            if (bytes <= 0)
                break; // the end, or data that cannot be decoded: end there
            got += unsigned(size_t(bytes) / frameBytes);
        }
        return kAudioOK;
    }

    int SeekToFrame(uint64_t frame) override
    {
        return ov_pcm_seek(&m_File, ogg_int64_t(frame)) == 0 ? kAudioOK : kAudioErrFileCouldNotSeek;
    }

private:
    std::unique_ptr<MeteredVorbisSource> m_Source;
    OggVorbis_File m_File;
    bool m_Open = false;
};

// ---- MPEG ------------------------------------------------------------------------

ssize_t MPEGRead(void* source, void* buffer, size_t bytes)
{
    size_t got = 0;
    int result = static_cast<AudioByteSource*>(source)->Read(buffer, bytes, got);
    // Bytes that did arrive are handed over first, and an error is reported only when there are
    // none. The end of the source returns 0, which mpg123 takes as the end of the stream.
    return result != kAudioOK && result != kAudioErrFileEOF && got == 0 ? -1 : ssize_t(got);
}

off_t MPEGSeek(void* source, off_t offset, int whence) { return off_t(SeekSource(source, offset, whence)); }

class MPEGDecoder : public AudioDecoder
{
public:
    ~MPEGDecoder() override
    {
        if (m_Handle != nullptr)
        {
            // The handle reads through m_Source, so it is closed here, before the members are
            // destroyed.
            mpg123_close(m_Handle);
            mpg123_delete(m_Handle);
        }
    }

    int Open(std::unique_ptr<AudioByteSource> source)
    {
        m_Source = std::move(source);
        int error = MPG123_OK;
        m_Handle = mpg123_new(nullptr, &error);
        if (m_Handle == nullptr)
            return kAudioErrMemory;
        mpg123_param(m_Handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // Junk is not music: give up after a short search for a frame header.
        mpg123_param(m_Handle, MPG123_RESYNC_LIMIT, 2048, 0);
        // Clears the library's default output formats, then allows only 16-bit samples at the MPEG
        // rates, so Read can write straight into int16_t buffers.
        mpg123_format_none(m_Handle);
        for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
            mpg123_format(m_Handle, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_replace_reader_handle(m_Handle, MPEGRead, MPEGSeek, nullptr) != MPG123_OK ||
            mpg123_open_handle(m_Handle, m_Source.get()) != MPG123_OK)
            return kAudioErrFormat;
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(m_Handle, &rate, &channels, &encoding) != MPG123_OK || !ValidLayout(channels, int(rate)))
            return kAudioErrFormat;
        // Now that the first frame has fixed rate and channels, only that format stays allowed.
        // The described layout, and the frame size that Read computes from it, must hold to the
        // end.
        mpg123_format_none(m_Handle);
        mpg123_format(m_Handle, rate, channels, MPG123_ENC_SIGNED_16);
        // Goes through the whole stream once so that the length below is counted from its frames,
        // not estimated. The cost grows with the file's size.
        mpg123_scan(m_Handle);
        m_EncodedSize = m_Source->Size();
        Describe(kAudioTypeMPEG, channels, int(rate), mpg123_length(m_Handle));
        return kAudioOK;
    }

    int Read(int16_t* out, unsigned frames, unsigned& got) override
    {
        got = 0;
        const size_t frameBytes = size_t(m_Channels) * 2;
        while (got < frames)
        {
            size_t done = 0;
            int result = mpg123_read(m_Handle, reinterpret_cast<unsigned char*>(out + size_t(got) * m_Channels),
                                     (frames - got) * frameBytes, &done);
            // Counted before the result is looked at, because a call can deliver samples together
            // with a code other than MPG123_OK.
            got += unsigned(done / frameBytes);
            if (result == MPG123_NEW_FORMAT)
                continue; // the format stays what was fixed at open
            // The end of the stream and a decoding error both stop here and still return kAudioOK;
            // the caller learns of them from got being less than it asked for.
            if (result != MPG123_OK || done == 0)
                break;
        }
        return kAudioOK;
    }

    int SeekToFrame(uint64_t frame) override
    {
        return mpg123_seek(m_Handle, off_t(frame), SEEK_SET) >= 0 ? kAudioOK : kAudioErrFileCouldNotSeek;
    }

private:
    std::unique_ptr<AudioByteSource> m_Source;
    mpg123_handle* m_Handle = nullptr;
};

// ---- User PCM --------------------------------------------------------------------

class UserPCMDecoder : public AudioDecoder
{
public:
    UserPCMDecoder(AudioPCMReadCallback callback, AudioSound sound, void* userData, int channels, int sampleRate)
        : m_Callback(callback), m_Sound(sound), m_UserData(userData)
    {
        // The callback makes samples on demand, so there is no length to state and the frame count
        // is 0.
        Describe(kAudioTypeRaw, channels, sampleRate, 0);
    }

    int Read(int16_t* out, unsigned frames, unsigned& got) override
    {
        got = 0;
        // The callback is told the size in bytes: 1024 stereo frames are 1024 * 2 * 2 = 4096.
        int result = m_Callback(m_Sound, out, unsigned(frames * 2u * unsigned(m_Channels)), m_UserData);
        // Not ready goes back to the caller so it can try again. Other failures look like the end
        // of the sound: kAudioOK with got at 0.
        if (result != kAudioOK)
            return result == kAudioErrNotReady ? result : kAudioOK;
        got = frames;
        return kAudioOK;
    }
    // There is no position to move here, and success lets callers rewind this decoder like the
    // others.
    int SeekToFrame(uint64_t) override { return kAudioOK; }

private:
    AudioPCMReadCallback m_Callback;
    AudioSound m_Sound;
    void* m_UserData;
};

// Reads three bytes, so the caller must have checked the size. FF FB 90 passes: FB has the three
// sync bits and layer bits 01, and 90 has bit-rate index 9 and rate index 0.
bool IsMPEGFrameHeader(const uint8_t* p)
{
    // Sync word, a layer, a bit-rate index that is not "bad", a rate index that is not reserved.
    return p[0] == 0xFF && (p[1] & 0xE0) == 0xE0 && (p[1] & 0x06) != 0 && (p[2] & 0xF0) != 0xF0 && (p[2] & 0x0C) != 0x0C;
}

} // namespace

std::unique_ptr<AudioByteSource> MakeMemoryByteSource(std::shared_ptr<const std::vector<uint8_t>> bytes)
{
    return std::unique_ptr<AudioByteSource>(new MemoryByteSource(std::move(bytes)));
}

int OpenFileByteSource(const std::string& path, uint64_t offset, uint64_t length, std::unique_ptr<AudioByteSource>& source)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return kAudioErrFileNotFound;
    if (fseeko(file, 0, SEEK_END) != 0)
    {
        std::fclose(file);
        return kAudioErrFileBad;
    }
    uint64_t fileSize = uint64_t(ftello(file));
    // The offset is tested first so that fileSize - offset cannot wrap. In a file of 1000 bytes,
    // an offset of 200 leaves 800, and a length of 900 is refused.
    if (offset > fileSize || (length != 0 && length > fileSize - offset))
    {
        std::fclose(file);
        return kAudioErrFileBad;
    }
    // A length of 0 stands for everything from the offset to the end of the file.
    if (length == 0)
        length = fileSize - offset;
    source.reset(new FileByteSource(file, offset, length));
    // Measuring the size left the file at its end; this moves it to the window's start. The source
    // owns the file by now, so a failure here needs no fclose.
    return source->Seek(0);
}

int OpenCallbackByteSource(const AudioFileCallbacks& callbacks, void* userData, std::unique_ptr<AudioByteSource>& source)
{
    // Opening and reading are required; the source copes without the seek and close callbacks.
    if (callbacks.open == nullptr || callbacks.read == nullptr)
        return kAudioErrInvalidParam;
    void* handle = nullptr;
    unsigned size = 0;
    int result = callbacks.open(userData, &handle, &size);
    if (result != kAudioOK)
        return result;
    // Made only after a successful open, so the close callback is not called for a handle that was
    // never opened.
    source.reset(new CallbackByteSource(callbacks, handle, size));
    return kAudioOK;
}

// Each comparison is guarded by its own size test, so a short or empty head is allowed and simply
// matches fewer types.
int DetectAudioSoundType(const uint8_t* head, size_t size)
{
    if (size >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
        return kAudioTypeWAV;
    if (size >= 12 && std::memcmp(head, "FORM", 4) == 0 &&
        (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0))
        return kAudioTypeAIFF;
    if (size >= 4 && std::memcmp(head, "OggS", 4) == 0)
        return kAudioTypeOggVorbis;
    // An MPEG stream may start with an ID3 tag or directly with a frame, so either one is
    // accepted.
    if ((size >= 3 && std::memcmp(head, "ID3", 3) == 0) || (size >= 3 && IsMPEGFrameHeader(head)))
        return kAudioTypeMPEG;
    return kAudioTypeUnknown;
}

// Takes the source over whatever the outcome: on failure it is destroyed with its opener and
// decoder stays null. A known soundType skips detection, and raw is used only for kAudioTypeRaw.
int OpenAudioDecoder(std::unique_ptr<AudioByteSource> source, int soundType, const AudioRawFormat& raw,
                     std::unique_ptr<AudioDecoder>& decoder)
{
    decoder.reset();
    if (soundType == kAudioTypeUnknown)
    {
        // Twelve bytes cover the longest signature, "RIFF", a size and "WAVE". Fewer are accepted,
        // as the detection gets the true count.
        uint8_t head[12] = {};
        size_t got = 0;
        int result = source->Read(head, sizeof(head), got);
        if (result == kAudioErrNotReady)
            return result;
        soundType = DetectAudioSoundType(head, got);
        // The openers read their headers from the first byte, so the bytes used for detection must
        // be given back.
        if (source->Seek(0) != kAudioOK)
            return kAudioErrFileCouldNotSeek;
    }
    switch (soundType)
    {
    case kAudioTypeWAV:
        return OpenWAV(std::move(source), decoder);
    case kAudioTypeAIFF:
        return OpenAIFF(std::move(source), decoder);
    case kAudioTypeRaw:
        return OpenRaw(std::move(source), raw, decoder);
    case kAudioTypeOggVorbis:
    {
        std::unique_ptr<VorbisDecoder> vorbis(new VorbisDecoder);
        int result = vorbis->Open(std::move(source));
        if (result == kAudioOK)
            decoder = std::move(vorbis);
        return result;
    }
    case kAudioTypeMPEG:
    // This type shares the MPEG path, so its data has to be something mpg123 can read.
    case kAudioTypePlatformDecoder:
    {
        std::unique_ptr<MPEGDecoder> mpeg(new MPEGDecoder);
        int result = mpeg->Open(std::move(source));
        if (result == kAudioOK)
            decoder = std::move(mpeg);
        return result;
    }
    default:
        return kAudioErrFormat;
    }
}

std::unique_ptr<AudioDecoder> MakeUserPCMDecoder(AudioPCMReadCallback callback, AudioSound sound, void* userData,
                                                 int channels, int sampleRate)
{
    return std::unique_ptr<AudioDecoder>(new UserPCMDecoder(callback, sound, userData, channels, sampleRate));
}

// The frames a decoder's encoded bytes pay for (its work follows what it makes).
uint64_t FramesPaidFor(const AudioDecoder& decoder)
{
    const uint64_t encoded = decoder.GetEncodedSize();
    // An encoded size of 0 sets no limit. The second test keeps the product and sum below from
    // overflowing, and a size that large has no limit either.
    if (encoded == 0 || encoded > (UINT64_MAX - kAudioFramesDecodedFreely) / kAudioFramesPerEncodedByte)
        return UINT64_MAX;
    return kAudioFramesDecodedFreely + kAudioFramesPerEncodedByte * encoded;
}

// Grows the buffer by 8192 frames at a time and takes a shorter read as the end, so a decoder must
// fill the request until its data runs out. On an error the samples read so far stay in the
// vector.
int DecodeAll(AudioDecoder& decoder, std::vector<int16_t>& samples, uint64_t maxFrames)
{
    samples.clear();
    const unsigned kChunkFrames = 8192;
    const size_t channels = size_t(decoder.GetChannels());
    const uint64_t paidFor = FramesPaidFor(decoder);
    uint64_t frames = 0;
    while (true)
    {
        // Tested before the buffer grows, so it exceeds the limit by less than two chunks. With
        // maxFrames at 10000, a sound of 20000 frames stops after the second chunk, at 16384.
        if (frames > maxFrames)
            return kAudioErrMemory;
        if (frames > paidFor)
            return kAudioErrFileBad;
        samples.resize(size_t(frames + kChunkFrames) * channels);
        unsigned got = 0;
        int result = decoder.Read(samples.data() + size_t(frames) * channels, kChunkFrames, got);
        frames += got;
        if (result != kAudioOK || got < kChunkFrames)
        {
            samples.resize(size_t(frames) * channels);
            // Needed again for a sound that ends inside a chunk: 12000 frames come as 8192 and
            // 3808, and the loop's own test is not reached after the second read.
            if (frames > maxFrames)
                return kAudioErrMemory;
            return frames > paidFor ? kAudioErrFileBad : result;
        }
    }
}
