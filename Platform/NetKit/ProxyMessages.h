#pragma once
// The engine messages a proxy server (Tools/NetServices/ProxyServer.h) and
// the network manager exchange to relay between a game server and its
// clients: numbers above the kit's, the 131 a relayed client's join becomes,
// and the relay protocol's version.

#include <cstdint>

namespace netkit
{

enum ProxyMessage : uint8_t
{
    kRelayedRequestClientInit = 131,
    kProxyClientInit = 132,
    kProxyClientState = 133,
    kProxyRelay = 134,
    kProxyRelayed = 135,
    kProxyServerInit = 136,
};

const uint32_t kProxyVersion = 1;

} // namespace netkit
