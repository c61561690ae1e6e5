#pragma once
// The kit's decoders: encoded audio in, interleaved signed 16-bit PCM out.
// WAV and AIFF PCM are read by our own bounds-checked reader; Ogg Vorbis by
// libvorbisfile; MPEG audio by libmpg123; raw PCM and user PCM by plain
// conversion. Every byte of input is untrusted: a bad header, a chunk past the
// end or a cut stream gives a result code, never a read outside the source.
//
// A decoder reads through an AudioByteSource (memory, a file range or the
// caller's file callbacks), so samples, compressed samples and streams share
// one path. Not thread-safe: one decoder per playing stream.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"

class AudioByteSource
{
public:
    virtual ~AudioByteSource() = default;
    // Reads up to `bytes`; `got` is what arrived. kAudioErrFileEOF with a
    // short count at the end; kAudioErrNotReady when the bytes are not there yet.
    virtual int Read(void* buffer, size_t bytes, size_t& got) = 0;
    virtual int Seek(uint64_t position) = 0;
    virtual uint64_t Tell() const = 0;
    // Total bytes; may be an estimate for callback sources.
    virtual uint64_t Size() const = 0;
};

// The bytes are shared, never copied per reader.
std::unique_ptr<AudioByteSource> MakeMemoryByteSource(std::shared_ptr<const std::vector<uint8_t>> bytes);
// [offset, offset + length) of the file; length 0 = to the end.
int OpenFileByteSource(const std::string& path, uint64_t offset, uint64_t length,
                       std::unique_ptr<AudioByteSource>& source);
int OpenCallbackByteSource(const AudioFileCallbacks& callbacks, void* userData,
                           std::unique_ptr<AudioByteSource>& source);

class AudioDecoder
{
public:
    virtual ~AudioDecoder() = default;
    // Decodes up to `frames` frames; `got` < frames only at the end of the
    // data (kAudioOK) or when the source is not ready (kAudioErrNotReady).
    virtual int Read(int16_t* out, unsigned frames, unsigned& got) = 0;
    virtual int SeekToFrame(uint64_t frame) = 0;

    int GetChannels() const { return m_Channels; }
    int GetSampleRate() const { return m_SampleRate; }
    // 0 when the length is unknown (user streams).
    uint64_t GetFrameCount() const { return m_FrameCount; }
    int GetSoundType() const { return m_SoundType; }
    // The encoded bytes a compressed decoder reads from; 0 where what it
    // makes is bounded by its bytes already (PCM) or unknown (user streams).
    uint64_t GetEncodedSize() const { return m_EncodedSize; }
    int GetSampleFormat() const { return m_SampleFormat; }
    int GetBitsPerSample() const { return m_BitsPerSample; }

protected:
    // What the header told; a frame count of 0 or less is unknown.
    void Describe(int soundType, int channels, int sampleRate, int64_t frameCount)
    {
        m_SoundType = soundType;
        m_Channels = channels;
        m_SampleRate = sampleRate;
        m_FrameCount = frameCount > 0 ? uint64_t(frameCount) : 0;
    }

    int m_Channels = 0;
    int m_SampleRate = 0;
    uint64_t m_EncodedSize = 0;
    uint64_t m_FrameCount = 0;
    int m_SoundType = kAudioTypeUnknown;
    int m_SampleFormat = kAudioFormatPCM16;
    int m_BitsPerSample = 16;
};

// Raw PCM: the layout the data cannot tell.
struct AudioRawFormat
{
    int channels = 0;
    int sampleRate = 0;
    int sampleFormat = kAudioFormatNone;
};

// The most channels a decoded sound may have.
const int kAudioMaxDecodedChannels = 2;

// The type the first bytes show (WAV, AIFF, Ogg Vorbis, MPEG), else unknown.
int DetectAudioSoundType(const uint8_t* head, size_t size);

// Opens a decoder of `soundType` (unknown: detected from the first bytes;
// the platform decoder type decodes as MPEG). raw is used for kAudioTypeRaw.
// Tracker modules and console codings answer kAudioErrFormat.
int OpenAudioDecoder(std::unique_ptr<AudioByteSource> source, int soundType, const AudioRawFormat& raw,
                     std::unique_ptr<AudioDecoder>& decoder);

// A stream of 16-bit PCM that the owner's callback supplies on demand.
std::unique_ptr<AudioDecoder> MakeUserPCMDecoder(AudioPCMReadCallback callback, AudioSound sound, void* userData,
                                                 int channels, int sampleRate);

// The most frames a compressed sound may decode to for each of its encoded
// bytes, beyond its first kAudioFramesDecodedFreely: the decoder's work
// follows what it makes, and Vorbis makes up to thousands of frames from a
// byte (a packet of a byte or two decodes to a block of up to 4,096). Music
// at the lowest usual bitrates makes about 10 a byte, silence a few hundred
// (hence the free part, some 24 s at 44.1 kHz); 256 frames a byte are a few
// microseconds of work, in step with the fuzz targets' cost budget.
const uint64_t kAudioFramesDecodedFreely = uint64_t(1) << 20;
const uint64_t kAudioFramesPerEncodedByte = 256;

// Decodes everything left into samples (interleaved). Fails with
// kAudioErrMemory past maxFrames, so hostile lengths cannot exhaust memory,
// and with kAudioErrFileBad past what its encoded bytes pay for (above).
int DecodeAll(AudioDecoder& decoder, std::vector<int16_t>& samples, uint64_t maxFrames);
