#pragma once
// Audio files made in the test: PCM tones in WAV and AIFF, Ogg Vorbis through
// libvorbisenc and MP3 through LAME, so every decoder is proved on data the
// project makes itself.

#include <cstddef>
#include <cstdint>
#include <vector>

// Interleaved tone: the same sine on every channel, amplitude in [0, 1].
std::vector<float> MakeSine(int channels, int sampleRate, int frames, float frequency, float amplitude);

std::vector<uint8_t> MakeWAV(const std::vector<float>& samples, int channels, int sampleRate, int bits);
std::vector<uint8_t> MakeAIFF(const std::vector<float>& samples, int channels, int sampleRate);
std::vector<uint8_t> MakeVorbis(const std::vector<float>& samples, int channels, int sampleRate);
std::vector<uint8_t> MakeMP3(const std::vector<float>& samples, int channels, int sampleRate);
// A mono Ogg Vorbis stream of the encoder's headers and then `blocks` audio
// packets of one byte each: long blocks whose floor is unused, so each
// decodes to half a long block of silence. The flattest valid shape: a
// few bytes make thousands of frames.
std::vector<uint8_t> MakeVorbisOfEmptyBlocks(int sampleRate, int blocks);
// A mono Ogg Vorbis stream whose setup header holds `books` codebooks of
// `entries` entries, each coding its lengths as one run (13 bytes a book
// without a lookup table; with lookupDimensions, a table of type 1 over that
// many dimensions), and ends there: the shape whose books ask the decoder
// for far more than their bytes.
std::vector<uint8_t> MakeVorbisOfLargeBooks(int books, uint32_t entries, int lookupDimensions);
// `streams` Vorbis streams begun (a first page holding the encoder's
// identification header, each its own serial number) and none continued.
std::vector<uint8_t> MakeVorbisOfBegunStreams(int streams);

// Root mean square of one channel of interleaved output, from frame `first`.
double ChannelRMS(const std::vector<float>& interleaved, int channels, int channel, size_t first = 0);
// Share of a channel's energy at `frequency` (Goertzel), 0..1.
double ShareOfEnergyAt(const std::vector<float>& interleaved, int channels, int channel, int sampleRate,
                       double frequency);
