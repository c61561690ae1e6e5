#pragma once
// NAT punch-through through a facilitator. Both systems keep a link to the
// facilitator; one asks it for a target (a connected system's peer
// identifier, HostPeerId of the address the facilitator sees it from). The
// facilitator introduces the two: each learns the other's public address
// and a shared session nonce, then both send probes to each other from
// their peer's own socket, which opens each NAT's mapping towards the
// other. A system that hears the other's probe (or its answer) reports
// success; the initiator then connects through the kit as usual.
//
// Frames on the facilitator link, exact length, integers big-endian:
//
//   70 request        version, 64-bit target identifier
//   69 not connected  64-bit target identifier          (facilitator -> initiator)
//   71 target lost    64-bit target identifier          (facilitator -> initiator)
//   72 introduction   version, the other's host (32 bits) and port (16 bits),
//                     initiator (0/1), 8-byte session nonce
//
// Probes, datagrams outside any link (ENet never sees them):
//
//   0xFF 'K' 'N' 'T', version, kind (1 probe, 2 answer), 8-byte session nonce
//
// Events the client reports through the peer's Receive, from the other
// system's address: 74 (byte 1: 1 when we initiated) on success, 73 (then
// one bit: we initiated) when a whole round of probes went unanswered.
//
// Trust: the client takes 69, 71 and 72 only from the facilitator it was
// given, 69 and 71 only for a target it asked for, and a probe only from
// the introduced address with the session's nonce. A facilitator can make
// a client probe an address of its choice: a bounded round of 14-byte
// datagrams, never a connection.

#include "Platform/NetKit/NetKit.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace netkit
{

enum PunchthroughMessage : uint8_t
{
    kNatTargetNotConnected = 69,
    kPunchthroughRequest = 70,
    kNatTargetConnectionLost = 71,
    kPunchthroughIntroduction = 72,
    kPunchthroughFailed = 73,
    kPunchthroughSucceeded = 74,
};

const uint8_t kPunchthroughVersion = 1;
const uint16_t kFacilitatorPort = 50005;
const size_t kPunchthroughNonceSize = 8;
typedef std::array<uint8_t, kPunchthroughNonceSize> PunchthroughNonce;

struct PunchthroughIntroduction
{
    SystemAddress other;
    bool initiator = false;
    PunchthroughNonce nonce{};
};

std::vector<uint8_t> EncodePunchthroughRequest(uint64_t target);
bool DecodePunchthroughRequest(const uint8_t* data, size_t size, uint64_t& outTarget);
// 69 or 71 with the target.
std::vector<uint8_t> EncodeNatTargetReply(PunchthroughMessage number, uint64_t target);
bool DecodeNatTargetReply(const uint8_t* data, size_t size, uint64_t& outTarget);
std::vector<uint8_t> EncodeIntroduction(const PunchthroughIntroduction& introduction);
bool DecodeIntroduction(const uint8_t* data, size_t size, PunchthroughIntroduction& out);
PunchthroughNonce RandomPunchthroughNonce();

// A round of probes: this many, this far apart; a session that hears
// nothing in the round fails.
struct PunchthroughTiming
{
    uint32_t probeIntervalMs = 150;
    int probes = 10;
};

// The client, attached to the network manager's peer while it uses NAT.
class NatPunchthroughClient : public PeerPlugin
{
public:
    // Sessions running at once; further introductions are dropped.
    static const size_t kMaxSessions = 8;

    explicit NatPunchthroughClient(Peer& peer, const PunchthroughTiming& timing = PunchthroughTiming()) : m_Peer(peer), m_Timing(timing) {}

    void SetFacilitator(const SystemAddress& facilitator) { m_Facilitator = facilitator; }
    // Asks the facilitator to introduce us to the target; false when not sent.
    bool Connect(uint64_t target);

    bool Admits(const SystemAddress& sender, const uint8_t* data, size_t size) override;
    bool Consumes(const SystemAddress& sender, const uint8_t* data, size_t size) override;
    bool OnDatagram(const SystemAddress& sender, const uint8_t* data, size_t size) override;
    void OnService(uint64_t now) override;

private:
    struct Session
    {
        PunchthroughIntroduction introduction;
        int probesSent = 0;
        uint64_t nextProbeAt = 0;
        bool succeeded = false;
    };
    void SendProbe(const Session& session, uint8_t kind);
    void Report(const Session& session, bool succeeded);

    Peer& m_Peer;
    PunchthroughTiming m_Timing;
    SystemAddress m_Facilitator;
    std::vector<uint64_t> m_Requested;
    std::vector<Session> m_Sessions;
};

} // namespace netkit
