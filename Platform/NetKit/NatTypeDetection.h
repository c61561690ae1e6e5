#pragma once
// NAT type detection against a test server. The client sends its bound
// port; the server compares it with the port it sees the request come
// from and answers with a type. Frames, exact length:
//
//   107 request   version, 16-bit big-endian bound port
//   108 result    type (kNatPortPreserved or kNatPortTranslated)
//
// One server socket can tell only whether the NAT keeps the port; the
// types that need probes from a second address (2 and 4) are never
// reported by this server, though a client reads any type byte.

#include "Platform/NetKit/NetKit.h"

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
};

enum NatType : uint8_t
{
    kNatPortPreserved = 1,
    kNatPortTranslated = 3,
};

const uint8_t kNatDetectionVersion = 1;

std::vector<uint8_t> EncodeNatTypeRequest(uint16_t boundPort);
bool DecodeNatTypeRequest(const uint8_t* data, size_t size, uint16_t& outBoundPort);
// The server's answer to a request seen from observed.
NatType ClassifyNat(const SystemAddress& observed, uint16_t boundPort);

// The client side, attached to the tester's own peer: a result is admitted
// only from a server it asked, exactly two bytes long.
class NatTypeDetectionClient : public PeerPlugin
{
public:
    bool Detect(Peer& peer, const SystemAddress& server);
    bool Admits(const SystemAddress& sender, const uint8_t* data, size_t size) override;

private:
    std::map<std::pair<uint32_t, uint16_t>, int> m_Outstanding;
};

// The server side: admits requests that decode whole.
class NatTypeDetectionServer : public PeerPlugin
{
public:
    bool Admits(const SystemAddress& sender, const uint8_t* data, size_t size) override;
};

} // namespace netkit
