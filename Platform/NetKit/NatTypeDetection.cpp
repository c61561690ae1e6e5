#include "Platform/NetKit/NatTypeDetection.h"

namespace netkit
{

std::vector<uint8_t> EncodeNatTypeRequest(uint16_t boundPort)
{
    return {kNatTypeRequest, kNatDetectionVersion, uint8_t(boundPort >> 8), uint8_t(boundPort)};
}

bool DecodeNatTypeRequest(const uint8_t* data, size_t size, uint16_t& outBoundPort)
{
    if (size != 4 || data[0] != kNatTypeRequest || data[1] != kNatDetectionVersion)
        return false;
    outBoundPort = uint16_t(data[2] << 8 | data[3]);
    return outBoundPort != 0;
}

NatType ClassifyNat(const SystemAddress& observed, uint16_t boundPort)
{
    return observed.port == boundPort ? kNatPortPreserved : kNatPortTranslated;
}

bool NatTypeDetectionClient::Detect(Peer& peer, const SystemAddress& server)
{
    const std::vector<uint8_t> request = EncodeNatTypeRequest(peer.GetOwnAddress().port);
    if (!peer.Send(request.data(), request.size(), kHighPriority, kReliable, 0, server, false))
        return false;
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
    if (--outstanding->second == 0)
        m_Outstanding.erase(outstanding);
    return true;
}

bool NatTypeDetectionServer::Admits(const SystemAddress&, const uint8_t* data, size_t size)
{
    uint16_t port = 0;
    return DecodeNatTypeRequest(data, size, port);
}

} // namespace netkit
