/*
 * Encodes and decodes the facilitator's messages and runs the client side of punch-through.
 * Connect sends a request and remembers its target; the facilitator's answer then comes either as
 * a refusal through Admits or as an introduction through Consumes, which opens a session. From
 * there OnService sends the session's probes on a timer while OnDatagram matches incoming ones,
 * and whichever settles the outcome posts one event through Report. The pending targets and the
 * sessions are both capped at kMaxSessions, and SetFacilitator has to come before Connect.
 */
#include "Platform/NetKit/NatPunchthrough.h"

#include "Platform/NetKit/Handshake.h"
#include "Platform/NetKit/HostTable.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace netkit
{

namespace
{

const uint8_t kProbeMagic[4] = {0xFF, 'K', 'N', 'T'};
// Four magic bytes, the version and the kind, then the nonce: 14 bytes.
const size_t kProbeSize = 6 + kPunchthroughNonceSize;
// Message number and version, host and port, the initiator flag, then the nonce: 17 bytes.
const size_t kIntroductionSize = 2 + 6 + 1 + kPunchthroughNonceSize;
enum ProbeKind : uint8_t
{
    kProbe = 1,
    kProbeAnswer = 2,
};

} // namespace

std::vector<uint8_t> EncodePunchthroughRequest(uint64_t target)
{
    std::vector<uint8_t> bytes(10);
    bytes[0] = kPunchthroughRequest;
    bytes[1] = kPunchthroughVersion;
    StoreTimeBE(target, bytes.data() + 2);
    return bytes;
}

bool DecodePunchthroughRequest(const uint8_t* data, size_t size, uint64_t& outTarget)
{
    // The size is compared first, so the reads after it stay inside the data.
    if (size != 10 || data[0] != kPunchthroughRequest || data[1] != kPunchthroughVersion)
        return false;
    outTarget = LoadTimeBE(data + 2);
    return true;
}

std::vector<uint8_t> EncodeNatTargetReply(PunchthroughMessage number, uint64_t target)
{
    std::vector<uint8_t> bytes(9);
    bytes[0] = number;
    StoreTimeBE(target, bytes.data() + 1);
    return bytes;
}

bool DecodeNatTargetReply(const uint8_t* data, size_t size, uint64_t& outTarget)
{
    // These replies carry no version byte, hence 9 bytes: the number and the 64-bit target.
    if (size != 9 || (data[0] != kNatTargetNotConnected && data[0] != kNatTargetConnectionLost))
        return false;
    outTarget = LoadTimeBE(data + 1);
    return true;
}

std::vector<uint8_t> EncodeIntroduction(const PunchthroughIntroduction& introduction)
{
    const SystemAddress& other = introduction.other;
    const uint8_t head[] = {kPunchthroughIntroduction,
                            kPunchthroughVersion,
                            uint8_t(other.host >> 24),
                            uint8_t(other.host >> 16),
                            uint8_t(other.host >> 8),
                            uint8_t(other.host),
                            uint8_t(other.port >> 8),
                            uint8_t(other.port),
                            uint8_t(introduction.initiator ? 1 : 0)};
    // Sized once: growing a nine-byte vector by the nonce draws a false
    // out-of-bounds warning from GCC 12.
    std::vector<uint8_t> bytes(sizeof(head) + introduction.nonce.size());
    std::copy(std::begin(head), std::end(head), bytes.begin());
    std::copy(introduction.nonce.begin(), introduction.nonce.end(), bytes.begin() + sizeof(head));
    return bytes;
}

bool DecodeIntroduction(const uint8_t* data, size_t size, PunchthroughIntroduction& out)
{
    if (size != kIntroductionSize || data[0] != kPunchthroughIntroduction || data[1] != kPunchthroughVersion ||
        data[8] > 1)
        return false;
    out.other.host = uint32_t(data[2]) << 24 | uint32_t(data[3]) << 16 | uint32_t(data[4]) << 8 | data[5];
    out.other.port = uint16_t(data[6] << 8 | data[7]);
    out.initiator = data[8] == 1;
    std::memcpy(out.nonce.data(), data + 9, kPunchthroughNonceSize);
    // The fields are already written when an unusable address is refused here, so out counts only
    // when the result is true.
    return out.other.port != 0 && out.other.host != 0 && !out.other.IsUnassigned();
}

PunchthroughNonce RandomPunchthroughNonce()
{
    PunchthroughNonce nonce;
    RandomBytes(nonce.data(), nonce.size());
    return nonce;
}

bool NatPunchthroughClient::Connect(uint64_t target)
{
    const std::vector<uint8_t> request = EncodePunchthroughRequest(target);
    // The target is remembered only once the request is queued; a failed send leaves no entry that
    // an answer could match.
    if (!m_Peer.Send(request.data(), request.size(), kHighPriority, kReliable, 0, m_Facilitator, false))
        return false;
    // A few outstanding requests at most: the oldest answer is given up.
    if (m_Requested.size() == kMaxSessions)
        m_Requested.erase(m_Requested.begin());
    m_Requested.push_back(target);
    return true;
}

bool NatPunchthroughClient::Admits(const SystemAddress& sender, const uint8_t* data, size_t size)
{
    uint64_t target = 0;
    if (sender != m_Facilitator || !DecodeNatTargetReply(data, size, target))
        return false;
    auto requested = std::find(m_Requested.begin(), m_Requested.end(), target);
    if (requested == m_Requested.end())
        return false;
    // Each answer uses up one entry, so a repeated reply is refused unless the target was asked
    // for twice.
    m_Requested.erase(requested);
    return true;
}

bool NatPunchthroughClient::Consumes(const SystemAddress& sender, const uint8_t* data, size_t size)
{
    PunchthroughIntroduction introduction;
    if (sender != m_Facilitator || !DecodeIntroduction(data, size, introduction))
        return false;
    // The side that did not ask has no entry to match, so its introduction is taken on the
    // facilitator's word alone.
    if (introduction.initiator)
    {
        // Only for a target we asked for: its address is the identifier.
        auto requested = std::find(m_Requested.begin(), m_Requested.end(), HostPeerId(introduction.other));
        if (requested == m_Requested.end())
            return false;
        m_Requested.erase(requested);
    }
    if (m_Sessions.size() == kMaxSessions)
        return true; // busy: the introduction is spent, the other side reports the failure
    // nextProbeAt starts at 0, so the first probe goes out at the next OnService.
    Session session;
    session.introduction = introduction;
    m_Sessions.push_back(session);
    return true;
}

bool NatPunchthroughClient::OnDatagram(const SystemAddress& sender, const uint8_t* data, size_t size)
{
    // False leaves the datagram to others. Past this test it counts as ours and is swallowed, even
    // with a wrong version or no matching session.
    if (size != kProbeSize || std::memcmp(data, kProbeMagic, sizeof(kProbeMagic)) != 0)
        return false;
    if (data[4] != kPunchthroughVersion || (data[5] != kProbe && data[5] != kProbeAnswer))
        return true;
    for (Session& session : m_Sessions)
    {
        // Both the address and the nonce have to match. sodium_memcmp takes the same time wherever
        // the bytes differ, so timing tells nothing about the nonce.
        if (session.introduction.other != sender ||
            sodium_memcmp(session.introduction.nonce.data(), data + 6, kPunchthroughNonceSize) != 0)
            continue;
        // Answered even after success: we stop sending probes of our own then, and the other side
        // may still need to hear from us.
        if (data[5] == kProbe)
            SendProbe(session, kProbeAnswer);
        // Later probes and answers find the flag set, so success is reported once per session.
        if (!session.succeeded)
        {
            session.succeeded = true;
            Report(session, true);
        }
        break;
    }
    return true;
}

void NatPunchthroughClient::OnService(uint64_t now)
{
    // The index moves on only when the session stays; after an erase the next session already sits
    // at i.
    for (size_t i = 0; i < m_Sessions.size();)
    {
        Session& session = m_Sessions[i];
        if (now < session.nextProbeAt)
        {
            ++i;
            continue;
        }
        // With the default timing, probes go out at about 0, 150 and so on up to 1350 ms, and the
        // round closes at about 1500 ms, which leaves the last probe one interval to be answered.
        if (session.probesSent == m_Timing.probes)
        {
            // The round is over; a session that succeeded has answered the
            // other's probes until now.
            if (!session.succeeded)
                Report(session, false);
            m_Sessions.erase(m_Sessions.begin() + i);
            continue;
        }
        if (!session.succeeded)
            SendProbe(session, kProbe);
        // Counted even when no probe was sent, so that a session that succeeded also runs out and
        // frees its place.
        ++session.probesSent;
        // Counted from now rather than from the missed time, so a late service does not set off a
        // burst of probes.
        session.nextProbeAt = now + m_Timing.probeIntervalMs;
        ++i;
    }
}

void NatPunchthroughClient::SendProbe(const Session& session, uint8_t kind)
{
    uint8_t probe[kProbeSize];
    std::memcpy(probe, kProbeMagic, sizeof(kProbeMagic));
    probe[4] = kPunchthroughVersion;
    probe[5] = kind;
    std::memcpy(probe + 6, session.introduction.nonce.data(), kPunchthroughNonceSize);
    m_Peer.SendDatagram(session.introduction.other, probe, sizeof(probe));
}

void NatPunchthroughClient::Report(const Session& session, bool succeeded)
{
    std::unique_ptr<Packet> event(new Packet);
    event->sender = session.introduction.other;
    event->peerId = std::to_string(HostPeerId(session.introduction.other));
    // Success carries the flag as a whole byte, 1 or 0. Failure carries it as a single bit, and
    // since BitStream reads the most significant bit first, that bit is 0x80.
    const bool initiator = session.introduction.initiator;
    if (succeeded)
        event->data = {kPunchthroughSucceeded, uint8_t(initiator ? 1 : 0)};
    else
        event->data = {kPunchthroughFailed, uint8_t(initiator ? 0x80 : 0)};
    m_Peer.PostEvent(std::move(event));
}

} // namespace netkit
