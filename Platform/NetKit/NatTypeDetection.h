#pragma once
// NAT type detection against a test server, on two counts:
// - mapping: the client sends its bound port; the server compares it with
//   the port it sees the request come from (kept or translated);
// - filtering: the server sends a probe datagram from a second socket (a
//   port the client never sent to); a client that hears it echoes its
//   nonce over the link. A NAT that passes the probe lets in what nobody
//   behind it asked for; one that drops it filters by port (or address).
// The server answers once the echo came or its wait ran out. Frames, exact
// length, on the link:
//
//   107 request   version, 16-bit big-endian bound port
//   109 echo      version, the probe's 8-byte nonce
//   108 result    type (NatType)
//
// and the probe, outside any link: 0xFF 'K' 'N' 'D', version, 8-byte nonce.
//
// What this can tell apart: port kept or translated towards this server,
// and whether an unsolicited datagram from another port of the server's
// host gets through. What it cannot: whether the mapping changes with the
// destination (that needs a second server address to compare the ports
// seen), and address-dependent from port-dependent filtering (that needs
// a probe from a second host).

#include "Platform/NetKit/NetKit.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace netkit
{

enum NatDetectionMessage : uint8_t
{
    kNatTypeRequest = 107,
    kNatTypeResult = 108,
    kNatProbeEcho = 109,
};

enum NatType : uint8_t
{
    // The port kept; unsolicited datagrams pass (no NAT, or an open one).
    kNatPortPreserved = 1,
    // The port kept; unsolicited datagrams are filtered.
    kNatPortPreservedFiltered = 2,
    // The port translated; unsolicited datagrams pass.
    kNatPortTranslated = 3,
    // The port translated and unsolicited datagrams filtered: the hardest case.
    kNatPortTranslatedFiltered = 4,
};

const size_t kNatProbeNonceSize = 8;
typedef std::array<uint8_t, kNatProbeNonceSize> NatProbeNonce;

const uint8_t kNatDetectionVersion = 1;

std::vector<uint8_t> EncodeNatTypeRequest(uint16_t boundPort);
bool DecodeNatTypeRequest(const uint8_t* data, size_t size, uint16_t& outBoundPort);
// The server's answer to a request seen from observed, by whether the
// client heard the probe.
NatType ClassifyNat(const SystemAddress& observed, uint16_t boundPort, bool heardProbe);
std::vector<uint8_t> EncodeNatProbe(const NatProbeNonce& nonce);
bool DecodeNatProbe(const uint8_t* data, size_t size, NatProbeNonce& outNonce);
std::vector<uint8_t> EncodeNatProbeEcho(const NatProbeNonce& nonce);
bool DecodeNatProbeEcho(const uint8_t* data, size_t size, NatProbeNonce& outNonce);

// The client side, attached to the tester's own peer: a result is admitted
// only from a server it asked, exactly two bytes long; a probe is echoed
// only when it comes from the host of a server it asked, to that server.
class NatTypeDetectionClient : public PeerPlugin
{
public:
    bool Detect(Peer& peer, const SystemAddress& server);
    bool Admits(const SystemAddress& sender, const uint8_t* data, size_t size) override;
    bool OnDatagram(const SystemAddress& sender, const uint8_t* data, size_t size) override;

private:
    Peer* m_Peer = nullptr;
    std::map<std::pair<uint32_t, uint16_t>, int> m_Outstanding;
};

// The server side: admits requests and echoes that decode whole.
class NatTypeDetectionServer : public PeerPlugin
{
public:
    bool Admits(const SystemAddress& sender, const uint8_t* data, size_t size) override;
};

} // namespace netkit
