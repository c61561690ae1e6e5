/*
 * Builds and parses the detection messages, names the NAT type from what the server saw, and
 * decides which messages each side's plugin lets through. On the client, Detect sends the bound
 * port and counts the request under the server's address. While that count stands, OnDatagram
 * echoes probes from the server's host and Admits lets one result through per request.
 */
#include "Platform/NetKit/NatTypeDetection.h"

#include <cstring>

namespace netkit
{

namespace
{

const uint8_t kProbeMagic[4] = {0xFF, 'K', 'N', 'D'};
// Four magic bytes and the version, then the nonce: 13 bytes.
const size_t kProbeSize = 5 + kNatProbeNonceSize;
const size_t kEchoSize = 2 + kNatProbeNonceSize;

} // namespace

std::vector<uint8_t> EncodeNatTypeRequest(uint16_t boundPort)
{
    // High byte first: port 5000 is 0x1388 and goes out as 0x13, 0x88.
    return {kNatTypeRequest, kNatDetectionVersion, uint8_t(boundPort >> 8), uint8_t(boundPort)};
}

bool DecodeNatTypeRequest(const uint8_t* data, size_t size, uint16_t& outBoundPort)
{
    if (size != 4 || data[0] != kNatTypeRequest || data[1] != kNatDetectionVersion)
        return false;
    outBoundPort = uint16_t(data[2] << 8 | data[3]);
    return outBoundPort != 0;
}

NatType ClassifyNat(const SystemAddress& observed, uint16_t boundPort, bool heardProbe)
{
    // Only the ports are compared, not the hosts. Bound to 5000, seen as 5000 and no probe heard
    // gives kNatPortPreservedFiltered; seen as 61000 with the probe heard gives
    // kNatPortTranslated.
    if (observed.port == boundPort)
        return heardProbe ? kNatPortPreserved : kNatPortPreservedFiltered;
    return heardProbe ? kNatPortTranslated : kNatPortTranslatedFiltered;
}

std::vector<uint8_t> EncodeNatProbe(const NatProbeNonce& nonce)
{
    std::vector<uint8_t> bytes(kProbeMagic, kProbeMagic + sizeof(kProbeMagic));
    bytes.push_back(kNatDetectionVersion);
    bytes.insert(bytes.end(), nonce.begin(), nonce.end());
    return bytes;
}

bool DecodeNatProbe(const uint8_t* data, size_t size, NatProbeNonce& outNonce)
{
    if (size != kProbeSize || std::memcmp(data, kProbeMagic, sizeof(kProbeMagic)) != 0 ||
        data[4] != kNatDetectionVersion)
        return false;
    std::memcpy(outNonce.data(), data + 5, kNatProbeNonceSize);
    return true;
}

std::vector<uint8_t> EncodeNatProbeEcho(const NatProbeNonce& nonce)
{
    std::vector<uint8_t> bytes = {kNatProbeEcho, kNatDetectionVersion};
    bytes.insert(bytes.end(), nonce.begin(), nonce.end());
    return bytes;
}

bool DecodeNatProbeEcho(const uint8_t* data, size_t size, NatProbeNonce& outNonce)
{
    if (size != kEchoSize || data[0] != kNatProbeEcho || data[1] != kNatDetectionVersion)
        return false;
    std::memcpy(outNonce.data(), data + 2, kNatProbeNonceSize);
    return true;
}

bool NatTypeDetectionClient::Detect(Peer& peer, const SystemAddress& server)
{
    const std::vector<uint8_t> request = EncodeNatTypeRequest(peer.GetOwnAddress().port);
    if (!peer.Send(request.data(), request.size(), kHighPriority, kReliable, 0, server, false))
        return false;
    // Kept for the echo in OnDatagram and not owned, so the peer has to outlive its use here.
    m_Peer = &peer;
    // A count rather than a flag: asking the same server twice admits two results.
    ++m_Outstanding[std::make_pair(server.host, server.port)];
    return true;
}

bool NatTypeDetectionClient::Admits(const SystemAddress& sender, const uint8_t* data, size_t size)
{
    if (size != 2 || data[0] != kNatTypeResult)
        return false;
    auto outstanding = m_Outstanding.find(std::make_pair(sender.host, sender.port));
    if (outstanding == m_Outstanding.end())
        return false;
    // Once the last awaited result is in, the entry goes, and probes from that server are no
    // longer echoed on its account.
    if (--outstanding->second == 0)
        m_Outstanding.erase(outstanding);
    return true;
}

bool NatTypeDetectionClient::OnDatagram(const SystemAddress& sender, const uint8_t* data, size_t size)
{
    NatProbeNonce nonce;
    if (!DecodeNatProbe(data, size, nonce))
        return false;
    // The probe comes from another port of the server's host; the echo goes
    // to the server itself, over its link.
    for (const auto& outstanding : m_Outstanding)
    {
        // Only the host can be matched, as the probe's port is not the one we asked.
        if (outstanding.first.first != sender.host || m_Peer == nullptr)
            continue;
        SystemAddress server;
        server.host = outstanding.first.first;
        server.port = outstanding.first.second;
        const std::vector<uint8_t> echo = EncodeNatProbeEcho(nonce);
        m_Peer->Send(echo.data(), echo.size(), kHighPriority, kReliable, 0, server, false);
        break;
    }
    // The probe is swallowed even when no server matched and no echo went out.
    return true;
}

bool NatTypeDetectionServer::Admits(const SystemAddress&, const uint8_t* data, size_t size)
{
    uint16_t port = 0;
    NatProbeNonce nonce;
    // Only the form is tested here; the decoded port and nonce are dropped.
    return DecodeNatTypeRequest(data, size, port) || DecodeNatProbeEcho(data, size, nonce);
}

} // namespace netkit
