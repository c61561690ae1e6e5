#pragma once
// The work an Ogg Vorbis stream's setup headers ask of the decoder, counted
// from the bytes on their way to it. A codebook's header names its entry
// count in 24 bits, and an "ordered" book codes all its code lengths in a
// few bits more: 13 bytes make a book of eight million entries, which the
// decoder lists, sorts and (with a lookup table) expands entry by dimension
// before it reads any sound. 256 such books, 3 KB of headers, took 2 GB and
// 15 s. The decoder has no hook to bound that, so the meter walks each
// setup header's books as the bytes pass and refuses a stream whose books
// ask for more than its encoded bytes pay for.
//
// Fed with every byte the decoder reads, in the order it reads them; told
// of each seek. Pages are found as the decoder finds them (libogg's own
// sync), and each Vorbis stream's first three packets are assembled from
// its beginning-of-stream page (which, as the decoder asks, holds its whole
// identification header): the third is its setup header.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

// Codebook entries (each times its dimensions when it has a lookup table)
// every stream may ask for, beyond kVorbisBookEntriesPerEncodedByte for each
// of its encoded bytes. An encoder's own books come to at most 73,000 (a
// stereo stream at any quality and rate, in a 4 KB setup header); a book's
// code lengths cost at least a bit an entry unless it is ordered.
const uint64_t kVorbisBookEntriesFree = uint64_t(1) << 18;
const uint64_t kVorbisBookEntriesPerEncodedByte = 8;
// Vorbis streams whose headers may be in progress at once: the decoder takes
// one at a time (a chain's links follow one another), and each costs the
// meter some 28 KB of page state, so a file of many begun streams is refused.
const size_t kMostStreamsInProgress = 8;

// The entries a setup header's books ask for, as above; UINT64_MAX when the
// packet is no setup header the decoder would take (a book it cannot read
// to its end), so that no book past one misread goes uncounted.
uint64_t CountVorbisSetupBookEntries(const uint8_t* packet, size_t size);

class VorbisHeaderMeter
{
public:
    explicit VorbisHeaderMeter(uint64_t encodedBytes);
    ~VorbisHeaderMeter();
    VorbisHeaderMeter(const VorbisHeaderMeter&) = delete;
    VorbisHeaderMeter& operator=(const VorbisHeaderMeter&) = delete;

    // The bytes about to reach the decoder; false once the setup headers
    // seen so far ask for more than the budget (and from then on).
    bool Pass(const uint8_t* bytes, size_t size);
    // The decoder reads from elsewhere next: a page cut there is not whole.
    void Seeked();
    bool IsRefused() const { return m_Refused; }
    uint64_t GetEntries() const { return m_Entries; }

private:
    struct Pages;
    struct Headers;

    void TakePage(const void* page);
    void StartStream(int serial, void* page);

    std::unique_ptr<Pages> m_Pages;
    // The streams whose setup header has not passed yet, by serial number.
    std::map<int, std::unique_ptr<Headers>> m_Streams;
    uint64_t m_Budget;
    uint64_t m_Entries = 0;
    bool m_Refused = false;
};
