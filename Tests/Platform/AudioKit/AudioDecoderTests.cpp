// The decoders on files the test makes, and on hostile bytes.

#include <gtest/gtest.h>

#include <cstring>

#include "Platform/AudioKit/AudioDecoder.h"
#include "Tests/Platform/AudioKit/AudioTestData.h"

namespace
{

int Open(const std::vector<uint8_t>& bytes, std::unique_ptr<AudioDecoder>& decoder, int type = kAudioTypeUnknown)
{
    return OpenAudioDecoder(MakeMemoryByteSource(std::make_shared<const std::vector<uint8_t>>(bytes)), type,
                            AudioRawFormat(), decoder);
}

struct FileCase
{
    const char* name;
    std::vector<uint8_t> (*make)(int channels, int rate, int frames);
    int channels, rate, frames;
    int type;
    int slack; // frames a lossy coder may add at the edges
};

std::vector<uint8_t> WAV8(int c, int r, int f) { return MakeWAV(MakeSine(c, r, f, 440, 0.5f), c, r, 8); }
std::vector<uint8_t> WAV16(int c, int r, int f) { return MakeWAV(MakeSine(c, r, f, 440, 0.5f), c, r, 16); }
std::vector<uint8_t> AIFF(int c, int r, int f) { return MakeAIFF(MakeSine(c, r, f, 440, 0.5f), c, r); }
std::vector<uint8_t> Vorbis(int c, int r, int f) { return MakeVorbis(MakeSine(c, r, f, 440, 0.5f), c, r); }
std::vector<uint8_t> MP3(int c, int r, int f) { return MakeMP3(MakeSine(c, r, f, 440, 0.5f), c, r); }

TEST(AudioDecoder, ReportsRateChannelsAndLengthOfEveryFormat)
{
    const FileCase cases[] = {
        {"8-bit mono WAV", WAV8, 1, 22050, 5000, kAudioTypeWAV, 0},
        {"16-bit stereo WAV", WAV16, 2, 44100, 7001, kAudioTypeWAV, 0},
        {"16-bit mono WAV", WAV16, 1, 8000, 100, kAudioTypeWAV, 0},
        {"stereo AIFF", AIFF, 2, 32000, 4000, kAudioTypeAIFF, 0},
        {"mono Vorbis", Vorbis, 1, 44100, 22050, kAudioTypeOggVorbis, 0},
        {"stereo Vorbis", Vorbis, 2, 22050, 11025, kAudioTypeOggVorbis, 0},
        {"stereo MP3", MP3, 2, 44100, 44100, kAudioTypeMPEG, 2304},
        {"mono MP3", MP3, 1, 22050, 22050, kAudioTypeMPEG, 2304},
    };
    for (const FileCase& c : cases)
    {
        std::unique_ptr<AudioDecoder> decoder;
        ASSERT_EQ(kAudioOK, Open(c.make(c.channels, c.rate, c.frames), decoder)) << c.name;
        EXPECT_EQ(c.type, decoder->GetSoundType()) << c.name;
        EXPECT_EQ(c.channels, decoder->GetChannels()) << c.name;
        EXPECT_EQ(c.rate, decoder->GetSampleRate()) << c.name;
        std::vector<int16_t> samples;
        ASSERT_EQ(kAudioOK, DecodeAll(*decoder, samples, 1 << 24)) << c.name;
        const int decoded = int(samples.size() / size_t(c.channels));
        EXPECT_GE(decoded, c.frames) << c.name;
        EXPECT_LE(decoded, c.frames + c.slack) << c.name;
        EXPECT_NEAR(double(decoded), double(decoder->GetFrameCount()), double(c.slack)) << c.name;
    }
}

// A decoder's work follows what it makes: Vorbis packets of one byte each
// decode to half a long block of silence apiece, far more than their bytes
// pay for, so decoding them whole ends with kAudioErrFileBad; 200 s of a
// tone, at the ratio music has, and 200 s of encoded silence (some 100
// frames a byte) decode whole.
TEST(AudioDecoder, WholeDecodingIsPaidForByTheEncodedBytes)
{
    const std::vector<uint8_t> flat = MakeVorbisOfEmptyBlocks(44100, 12000);
    std::unique_ptr<AudioDecoder> decoder;
    ASSERT_EQ(kAudioOK, Open(flat, decoder));
    ASSERT_GT(decoder->GetFrameCount(), kAudioFramesDecodedFreely + kAudioFramesPerEncodedByte * flat.size())
        << flat.size() << " bytes: the fixture is no longer flat enough";
    std::vector<int16_t> samples;
    EXPECT_EQ(kAudioErrFileBad, DecodeAll(*decoder, samples, 1 << 24));

    const int rate = 8000;
    const int frames = 200 * rate;
    for (const std::vector<float>& sound : {MakeSine(1, rate, frames, 440, 0.5f), std::vector<float>(frames, 0.0f)})
    {
        ASSERT_EQ(kAudioOK, Open(MakeVorbis(sound, 1, rate), decoder));
        EXPECT_EQ(kAudioOK, DecodeAll(*decoder, samples, 1 << 24));
        EXPECT_GE(samples.size(), size_t(frames));
    }
}

// A setup header's codebooks ask the decoder for memory and work before any
// sound: 13 bytes make an ordered book of eight million entries (256 such
// books, 3 KB, took 2 GB and 15 s to be refused). A stream whose books ask
// for more than its bytes pay for ends as bad before the decoder reads them;
// books within that reach the decoder, which refuses these headers for what
// follows the books (they end there) as a format it cannot read.
TEST(AudioDecoder, SetupHeadersAskingForMoreBooksThanTheirBytesPayForAreRefused)
{
    struct Case
    {
        int books;
        uint32_t entries;
        int lookupDimensions; // 0: no lookup table
        int result;
    };
    // The free part is 2^18 entries; a table's entries count once more for each dimension.
    const Case cases[] = {
        {256, (1u << 23) - 1, 0, kAudioErrFileBad},
        {8, 1u << 17, 0, kAudioErrFileBad},
        {1, 1u << 17, 0, kAudioErrFormat},
        {2, 1u << 16, 2, kAudioErrFileBad},
        {1, 1u << 16, 2, kAudioErrFormat},
    };
    // Streams begun and never continued cost the meter page state each: more
    // at once than a file interleaves end the file as bad too.
    for (int streams : {1, 8, 9, 2000})
    {
        std::unique_ptr<AudioDecoder> decoder;
        EXPECT_EQ(streams > 8 ? kAudioErrFileBad : kAudioErrFormat,
                  Open(MakeVorbisOfBegunStreams(streams), decoder, kAudioTypeOggVorbis))
            << streams << " streams begun";
    }
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> bytes = MakeVorbisOfLargeBooks(c.books, c.entries, c.lookupDimensions);
        for (int type : {kAudioTypeUnknown, kAudioTypeOggVorbis})
        {
            std::unique_ptr<AudioDecoder> decoder;
            EXPECT_EQ(c.result, Open(bytes, decoder, type))
                << c.books << " books of " << c.entries << " entries, lookup over " << c.lookupDimensions << ", "
                << bytes.size() << " bytes";
        }
    }
}

TEST(AudioDecoder, PCMDecodesToTheSamplesItHolds)
{
    std::vector<float> tone = MakeSine(2, 8000, 300, 440, 0.5f);
    for (auto make : {+[](const std::vector<float>& t) { return MakeWAV(t, 2, 8000, 16); },
                      +[](const std::vector<float>& t) { return MakeAIFF(t, 2, 8000); }})
    {
        std::unique_ptr<AudioDecoder> decoder;
        ASSERT_EQ(kAudioOK, Open(make(tone), decoder));
        std::vector<int16_t> samples;
        DecodeAll(*decoder, samples, 1 << 20);
        ASSERT_EQ(tone.size(), samples.size());
        for (size_t i = 0; i < tone.size(); ++i)
            ASSERT_NEAR(tone[i] * 32767.0f, samples[i], 1.0f) << i;
        // Seeking back gives the same frames again.
        ASSERT_EQ(kAudioOK, decoder->SeekToFrame(100));
        int16_t frame[2];
        unsigned got = 0;
        decoder->Read(frame, 1, got);
        EXPECT_EQ(samples[200], frame[0]);
    }
}

// Overwrites a little-endian or big-endian 32- or 16-bit field.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t offset, uint32_t value, int size, bool bigEndian)
{
    for (int i = 0; i < size; ++i)
        bytes[offset + i] = uint8_t(value >> (8 * (bigEndian ? size - 1 - i : i)));
    return bytes;
}

TEST(AudioDecoder, HostileBytesGiveAFailureCode)
{
    const std::vector<uint8_t> wav = WAV16(1, 8000, 100);
    const std::vector<uint8_t> aiff = AIFF(1, 8000, 100);
    const std::vector<uint8_t> vorbis = Vorbis(1, 8000, 4000);
    std::vector<uint8_t> junk(5000);
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = uint8_t(i * 7919u >> 3);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int type;
    } cases[] = {
        {"WAV data chunk past the end", Patched(wav, 40, 0x7FFFFFF0u, 4, false), kAudioTypeUnknown},
        {"WAV fmt chunk past the end", Patched(wav, 16, 0x10000u, 4, false), kAudioTypeUnknown},
        {"WAV with 0 channels", Patched(wav, 22, 0, 2, false), kAudioTypeUnknown},
        {"WAV at rate 0", Patched(wav, 24, 0, 4, false), kAudioTypeUnknown},
        {"WAV cut inside its header", std::vector<uint8_t>(wav.begin(), wav.begin() + 30), kAudioTypeUnknown},
        {"AIFF with 0 channels", Patched(aiff, 20, 0, 2, true), kAudioTypeUnknown},
        {"AIFF at rate 0", Patched(aiff, 28, 0, 4, true), kAudioTypeUnknown},
        {"AIFF sound chunk past the end", Patched(aiff, 42, 0x7FFFFFF0u, 4, true), kAudioTypeUnknown},
        {"Vorbis cut inside its headers", std::vector<uint8_t>(vorbis.begin(), vorbis.begin() + 60), kAudioTypeUnknown},
        {"junk as MP3", junk, kAudioTypeMPEG},
        {"junk as Vorbis", junk, kAudioTypeOggVorbis},
        {"junk of unknown type", junk, kAudioTypeUnknown},
        {"a tracker module", wav, kAudioTypeIT},
        {"console ADPCM", wav, kAudioTypeGCADPCM},
        {"XMA", wav, kAudioTypeXMA},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<AudioDecoder> decoder;
        EXPECT_NE(kAudioOK, Open(c.bytes, decoder, c.type)) << c.name;
        EXPECT_EQ(nullptr, decoder) << c.name;
    }
}

TEST(AudioDecoder, CutBodiesEndEarlyWithoutReadingPastTheirBytes)
{
    const std::vector<uint8_t> vorbis = Vorbis(2, 22050, 22050);
    const std::vector<uint8_t> mp3 = MP3(2, 22050, 22050);
    const std::vector<uint8_t> wav = WAV16(2, 22050, 22050);
    for (const std::vector<uint8_t>* whole : {&vorbis, &mp3, &wav})
    {
        std::vector<uint8_t> cut(whole->begin(), whole->begin() + whole->size() / 2);
        std::unique_ptr<AudioDecoder> decoder;
        int result = Open(cut, decoder);
        if (result != kAudioOK)
            continue; // refusing the cut file is as good as ending early
        std::vector<int16_t> samples;
        DecodeAll(*decoder, samples, 1 << 20);
        EXPECT_LT(samples.size() / 2, 22050u);
    }
}

} // namespace
