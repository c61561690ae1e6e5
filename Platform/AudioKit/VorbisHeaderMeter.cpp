#include "Platform/AudioKit/VorbisHeaderMeter.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{

// The packet's bits, least significant first, as the decoder reads them.
class BitReader
{
public:
    BitReader(const uint8_t* bytes, size_t size) : m_Bytes(bytes), m_Bits(uint64_t(size) * 8) {}

    // The next count (at most 32) bits; false past the end.
    bool Read(int count, uint32_t& value)
    {
        if (uint64_t(count) > m_Bits - m_At)
            return false;
        value = 0;
        for (int i = 0; i < count; ++i, ++m_At)
            value |= uint32_t((m_Bytes[m_At >> 3] >> (m_At & 7)) & 1) << i;
        return true;
    }
    // Passes over count bits; false past the end.
    bool Skip(uint64_t count)
    {
        if (count > m_Bits - m_At)
            return false;
        m_At += count;
        return true;
    }

private:
    const uint8_t* m_Bytes;
    uint64_t m_Bits;
    uint64_t m_At = 0;
};

int BitsOf(uint32_t value)
{
    int bits = 0;
    for (; value != 0; value >>= 1)
        ++bits;
    return bits;
}

// The values of a lookup-1 table: the largest v with v^dimensions <= entries
// (the decoder's own search, so that the table's bits are skipped as it reads them).
uint64_t LookupOneValues(uint32_t entries, uint32_t dimensions)
{
    long values = long(std::floor(std::pow(double(entries), 1.0 / dimensions)));
    if (values < 1)
        values = 1;
    while (true)
    {
        long power = 1, next = 1;
        uint32_t i = 0;
        for (; i < dimensions; ++i)
        {
            if (long(entries) / values < power)
                break;
            power *= values;
            next = LONG_MAX / (values + 1) < next ? LONG_MAX : next * (values + 1);
        }
        if (i >= dimensions && power <= long(entries) && next > long(entries))
            return uint64_t(values);
        values += (i < dimensions || power > long(entries)) ? -1 : 1;
    }
}

// One codebook's code lengths: false when the packet ends inside them or
// they are out of the decoder's range.
bool SkipCodeLengths(BitReader& bits, uint32_t entries)
{
    uint32_t ordered = 0, value = 0;
    if (!bits.Read(1, ordered))
        return false;
    if (ordered != 0)
    {
        if (!bits.Read(5, value))
            return false;
        uint32_t length = value + 1;
        for (uint32_t i = 0; i < entries; ++length)
        {
            uint32_t run = 0;
            if (length > 32 || !bits.Read(BitsOf(entries - i), run) || run > entries - i)
                return false;
            i += run;
        }
        return true;
    }
    uint32_t sparse = 0;
    if (!bits.Read(1, sparse))
        return false;
    for (uint32_t i = 0; i < entries; ++i)
    {
        uint32_t used = 1;
        if ((sparse != 0 && !bits.Read(1, used)) || (used != 0 && !bits.Read(5, value)))
            return false;
    }
    return true;
}

// One codebook, from its sync pattern to the end of its lookup table; adds
// what the decoder makes of it to entriesAsked. False when it is unreadable.
bool WalkCodebook(BitReader& bits, uint64_t& entriesAsked)
{
    uint32_t sync = 0, dimensions = 0, entries = 0, lookup = 0;
    if (!bits.Read(24, sync) || sync != 0x564342 || !bits.Read(16, dimensions) || !bits.Read(24, entries) ||
        BitsOf(dimensions) + BitsOf(entries) > 24 || !SkipCodeLengths(bits, entries) || !bits.Read(4, lookup))
        return false;
    entriesAsked += entries;
    if (lookup == 0)
        return true;
    if (lookup > 2 || dimensions == 0 || entries == 0)
        return false;
    uint32_t ignored = 0, valueBits = 0;
    if (!bits.Read(32, ignored) || !bits.Read(32, ignored) || !bits.Read(4, valueBits) || !bits.Read(1, ignored))
        return false;
    const uint64_t values = lookup == 1 ? LookupOneValues(entries, dimensions) : uint64_t(entries) * dimensions;
    // The table is expanded to every entry's dimensions.
    entriesAsked += uint64_t(entries) * dimensions;
    return bits.Skip(values * (valueBits + 1));
}

} // namespace

uint64_t CountVorbisSetupBookEntries(const uint8_t* packet, size_t size)
{
    static const char kSetup[7] = {5, 'v', 'o', 'r', 'b', 'i', 's'};
    if (size < sizeof(kSetup) || std::memcmp(packet, kSetup, sizeof(kSetup)) != 0)
        return UINT64_MAX;
    BitReader bits(packet + sizeof(kSetup), size - sizeof(kSetup));
    uint32_t books = 0;
    if (!bits.Read(8, books))
        return UINT64_MAX;
    uint64_t entries = 0;
    for (uint32_t i = 0; i <= books; ++i)
        if (!WalkCodebook(bits, entries))
            return UINT64_MAX;
    return entries;
}

struct VorbisHeaderMeter::Pages
{
    Pages() { ogg_sync_init(&sync); }
    ~Pages() { ogg_sync_clear(&sync); }
    ogg_sync_state sync;
};

// A stream's packets up to its setup header.
struct VorbisHeaderMeter::Headers
{
    explicit Headers(int serial) { ogg_stream_init(&stream, serial); }
    ~Headers() { ogg_stream_clear(&stream); }
    ogg_stream_state stream;
    int packets = 0;
};

VorbisHeaderMeter::VorbisHeaderMeter(uint64_t encodedBytes)
    : m_Pages(new Pages),
      m_Budget(kVorbisBookEntriesFree + kVorbisBookEntriesPerEncodedByte * std::min<uint64_t>(encodedBytes, UINT32_MAX))
{
}

VorbisHeaderMeter::~VorbisHeaderMeter() = default;

bool VorbisHeaderMeter::Pass(const uint8_t* bytes, size_t size)
{
    if (m_Refused || size == 0)
        return !m_Refused;
    char* buffer = ogg_sync_buffer(&m_Pages->sync, long(size));
    if (buffer == nullptr)
        return !(m_Refused = true);
    std::memcpy(buffer, bytes, size);
    ogg_sync_wrote(&m_Pages->sync, long(size));
    ogg_page page;
    for (int result; !m_Refused && (result = ogg_sync_pageout(&m_Pages->sync, &page)) != 0;)
        if (result > 0)
            TakePage(&page);
    return !m_Refused;
}

void VorbisHeaderMeter::Seeked()
{
    ogg_sync_reset(&m_Pages->sync);
}

void VorbisHeaderMeter::TakePage(const void* pageBytes)
{
    ogg_page* page = const_cast<ogg_page*>(static_cast<const ogg_page*>(pageBytes));
    const int serial = ogg_page_serialno(page);
    if (ogg_page_bos(page))
        StartStream(serial, page);
    const auto found = m_Streams.find(serial);
    if (found == m_Streams.end() || ogg_page_bos(page))
        return;
    Headers& headers = *found->second;
    ogg_stream_pagein(&headers.stream, page);
    ogg_packet packet;
    for (int result; (result = ogg_stream_packetout(&headers.stream, &packet)) != 0;)
    {
        if (result < 0)
            continue;
        ++headers.packets;
        const bool vorbis = packet.bytes >= 7 && std::memcmp(packet.packet + 1, "vorbis", 6) == 0;
        if (!vorbis || headers.packets == 3)
        {
            // A packet the decoder refuses, or the setup header: what the
            // decoder would make of it (its books) is counted, and the stream is done.
            if (vorbis)
            {
                const uint64_t asked = CountVorbisSetupBookEntries(packet.packet, size_t(packet.bytes));
                m_Entries = asked > m_Budget - std::min(m_Entries, m_Budget) ? UINT64_MAX : m_Entries + asked;
                m_Refused = m_Entries > m_Budget;
            }
            m_Streams.erase(found);
            return;
        }
    }
}

void VorbisHeaderMeter::StartStream(int serial, void* pageBytes)
{
    ogg_page* page = static_cast<ogg_page*>(pageBytes);
    m_Streams.erase(serial);
    // The decoder takes a stream only when its first page gives it a whole
    // identification header; so does the meter.
    std::unique_ptr<Headers> headers(new Headers(serial));
    ogg_stream_pagein(&headers->stream, page);
    ogg_packet packet;
    if (ogg_stream_packetout(&headers->stream, &packet) != 1 || packet.bytes < 7 || packet.packet[0] != 1 ||
        std::memcmp(packet.packet + 1, "vorbis", 6) != 0)
        return;
    if (m_Streams.size() >= kMostStreamsInProgress)
    {
        // More Vorbis streams begun at once than a file interleaves; each
        // would hold the meter's page state for nothing.
        m_Refused = true;
        return;
    }
    headers->packets = 1;
    m_Streams[serial] = std::move(headers);
}
