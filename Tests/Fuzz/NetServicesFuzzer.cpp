// Fuzzing of what the outside servers and their clients read from a remote
// system. The first input byte picks the reader, the rest is the packet:
//   0  the kit's database request decoder (what the master server admits)
//   1  the database reply decoder, then each row as a host row and each
//      byte cell as an address block (what a querying client reads)
//   2  the registration cell check over a decoded update's cells
//   3  the master server dispatching the packet from one of three
//      connections, over a null peer that swallows every send
//   4  the NAT facilitator, likewise
//   5  the proxy server, likewise (the first connection joined as a
//      server, the second as its client)
//   6  the kit's punch-through client taking the packet from its
//      facilitator (69, 71, 72), then as a probe datagram
//   7  the connection test server (with a probe peer), likewise; its
//      waits run out every other input
//
// Built like the other fuzz targets: NetServicesFuzzer (libFuzzer, clang
// only) and NetServicesFuzzReplay (KESTROM_FUZZ_REPLAY_MAIN), whose smoke
// run over the seeds and seeded mutations is a ctest test; see FuzzReplay.h.

#include "Platform/NetKit/Database.h"
#include "Platform/NetKit/HostTable.h"
#include "Platform/NetKit/NatPunchthrough.h"
#include "Platform/NetKit/NetKit.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Platform/NetKit/NetKitTestSupport.h"
#include "Platform/NetKit/NatTypeDetection.h"
#include "Tools/NetServices/ConnectionTesterServer.h"
#include "Tools/NetServices/Facilitator.h"
#include "Tools/NetServices/MasterServer.h"
#include "Tools/NetServices/ProxyServer.h"

#include <cstdint>
#include <vector>

namespace
{

void FuzzReply(const std::vector<uint8_t>& bytes)
{
    std::vector<netkit::DatabaseRow> rows;
    std::string error;
    if (!netkit::DecodeDatabaseReply(bytes.data(), bytes.size(), rows, error))
        return;
    std::vector<std::string> addresses;
    for (const netkit::DatabaseRow& row : rows)
    {
        netkit::IsWellFormedHostRow(row);
        for (const netkit::DatabaseCell& cell : row)
            if (cell.type == netkit::DatabaseCell::kBytes)
                netkit::ReadAddressBlock(cell.bytes, addresses);
    }
}

netkit::Packet FromOneOfThree(const std::vector<uint8_t>& bytes)
{
    netkit::Packet packet;
    packet.sender.host = 0x7F000001u + (bytes[0] % 3);
    packet.sender.port = 4000;
    packet.data.assign(bytes.begin() + 1, bytes.end());
    return packet;
}

double s_ServiceNow = 0.0;

void FuzzFacilitator(const std::vector<uint8_t>& bytes)
{
    static netservices::Facilitator s_Facilitator(std::unique_ptr<netkit::Peer>(new nettest::NullPeer(true)),
                                                  [] { return s_ServiceNow; });
    s_ServiceNow += 1.0;
    if (bytes.empty())
        return;
    for (uint8_t i = 0; i < 3; ++i)
        s_Facilitator.HandlePacket(FromOneOfThree({i, netkit::kNewIncomingConnection}));
    s_Facilitator.HandlePacket(FromOneOfThree(bytes));
    s_Facilitator.Update();
}

void FuzzProxy(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return;
    // A fresh proxy each time: its joins are one-off.
    netservices::ProxyServer proxy(std::unique_ptr<netkit::Peer>(new nettest::NullPeer(true)),
                                   [] { return s_ServiceNow; });
    netkit::BitStream clientInit;
    clientInit.WriteBits(netkit::kProxyClientInit, 8);
    clientInit.WriteBits(1, 32);
    netkit::SystemAddress server;
    server.host = 0x7F000001u;
    server.port = 4000;
    WriteSystemAddress(clientInit, server);
    clientInit.WriteBit(false);
    clientInit.WriteBit(false);
    clientInit.WriteBits(1, 32);
    std::vector<uint8_t> join = {1};
    join.insert(join.end(), clientInit.GetData(), clientInit.GetData() + clientInit.GetNumberOfBytesUsed());
    proxy.HandlePacket(FromOneOfThree({0, netkit::kProxyServerInit, 0, 0, 0, 1}));
    proxy.HandlePacket(FromOneOfThree(join));
    proxy.HandlePacket(FromOneOfThree(bytes));
    proxy.Update();
}

void FuzzTestServer(const std::vector<uint8_t>& bytes)
{
    static netservices::ConnectionTesterServer s_Tester(
        std::unique_ptr<netkit::Peer>(new nettest::NullPeer(true)), [] { return s_ServiceNow; },
        netservices::ConnectionTesterLimits(), std::unique_ptr<netkit::Peer>(new nettest::NullPeer(true)));
    s_ServiceNow += 1.5;
    if (bytes.empty())
        return;
    s_Tester.HandlePacket(FromOneOfThree(bytes));
    s_Tester.Update();
}

void FuzzPunchthroughClient(const std::vector<uint8_t>& bytes)
{
    nettest::NullPeer peer(true);
    netkit::NatPunchthroughClient client(peer);
    netkit::SystemAddress facilitator;
    facilitator.host = 0x7F000001u;
    facilitator.port = 50005;
    client.SetFacilitator(facilitator);
    client.Connect(5);
    if (!client.Consumes(facilitator, bytes.data(), bytes.size()))
        client.Admits(facilitator, bytes.data(), bytes.size());
    client.OnService(0);
    client.OnDatagram(facilitator, bytes.data(), bytes.size());
    client.OnService(10000);
}

void FuzzMasterServer(const std::vector<uint8_t>& bytes)
{
    netservices::MasterServerLimits limits;
    limits.rowsPerAddress = 2;
    static netservices::MasterServer s_Server(std::unique_ptr<netkit::Peer>(new nettest::NullPeer(true)),
                                              [] { return s_ServiceNow; }, limits);
    s_ServiceNow += 1.0;
    if (bytes.empty())
        return;
    s_Server.HandlePacket(FromOneOfThree(bytes));
    s_Server.Update();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    SetConsoleMuted(true);
    const std::vector<uint8_t> packet(data + 1, data + size);
    switch (data[0] % 8)
    {
    case 0:
    case 2:
    {
        netkit::DatabaseRequest request;
        std::string error;
        if (netkit::DecodeDatabaseRequest(packet.data(), packet.size(), request, error) && data[0] % 4 == 2)
            netkit::CheckRegistrationCells(request.cells, error);
        break;
    }
    case 1: FuzzReply(packet); break;
    case 4: FuzzFacilitator(packet); break;
    case 5: FuzzProxy(packet); break;
    case 6: FuzzPunchthroughClient(packet); break;
    case 7: FuzzTestServer(packet); break;
    default: FuzzMasterServer(packet); break;
    }
    return 0;
}

#ifdef KESTROM_FUZZ_REPLAY_MAIN

#include "Tests/Fuzz/FuzzReplay.h"

namespace
{

netkit::DatabaseRow Registration()
{
    std::string block;
    netkit::MakeAddressBlock({"10.0.0.5", "192.168.1.20"}, block);
    return netkit::DatabaseRow{netkit::DatabaseCell::Numeric(1),    netkit::DatabaseCell::Text("Game"),
                               netkit::DatabaseCell::Numeric(2),    netkit::DatabaseCell::Numeric(8),
                               netkit::DatabaseCell::Numeric(0),    netkit::DatabaseCell::Bytes(block),
                               netkit::DatabaseCell::Numeric(7777), netkit::DatabaseCell::Text("comment")};
}

std::vector<uint8_t> Request(netkit::DatabaseMessage kind, uint32_t rowId)
{
    netkit::DatabaseRequest request;
    request.kind = kind;
    request.table = "Race";
    request.rowId = rowId;
    if (kind == netkit::kDatabaseUpdateRow)
        request.cells = Registration();
    return netkit::EncodeDatabaseRequest(request);
}

netkit::SystemAddress Address(uint8_t connection)
{
    netkit::SystemAddress address;
    address.host = 0x7F000001u + connection;
    address.port = 4000;
    return address;
}

std::vector<FuzzInput> MakeSeeds()
{
    std::vector<FuzzInput> seeds;
    auto add = [&](std::vector<uint8_t> prefix, const std::vector<uint8_t>& bytes) {
        prefix.insert(prefix.end(), bytes.begin(), bytes.end());
        seeds.push_back(prefix);
    };
    const std::vector<uint8_t> update = Request(netkit::kDatabaseUpdateRow, netkit::kNewRow);
    add({0}, update);
    add({0}, Request(netkit::kDatabaseRemoveRow, 1));
    add({0}, Request(netkit::kDatabaseQueryTable, 0));
    add({2}, update);
    netkit::DatabaseRow hostRow{netkit::DatabaseCell::Numeric(1), netkit::DatabaseCell::Text("127.0.0.1"),
                                netkit::DatabaseCell::Numeric(4000), netkit::DatabaseCell::Numeric(3)};
    const netkit::DatabaseRow cells = Registration();
    hostRow.insert(hostRow.end(), cells.begin(), cells.end());
    hostRow.push_back(netkit::DatabaseCell::Text("8321499136000"));
    add({1}, netkit::EncodeDatabaseReply({hostRow, hostRow}));
    for (uint8_t sender : {0, 1})
    {
        add({3, sender}, update);
        add({3, sender}, Request(netkit::kDatabaseUpdateRow, 1));
        add({3, sender}, Request(netkit::kDatabaseRemoveRow, 1));
        add({3, sender}, Request(netkit::kDatabaseQueryTable, 0));
        add({3, sender}, {netkit::kDisconnectionNotification});
    }
    // The facilitator: a request for each connection, one malformed.
    for (uint8_t sender : {0, 1})
        add({4, sender}, netkit::EncodePunchthroughRequest(netkit::HostPeerId(Address(uint8_t(1 - sender)))));
    add({4, 2}, {netkit::kPunchthroughRequest, 1, 0});
    add({4, 0}, {netkit::kConnectionLost});
    // The proxy: from the server (0), its client (1) and a stranger (2).
    netkit::BitStream toClient;
    toClient.WriteBits(netkit::kProxyRelay, 8);
    WriteSystemAddress(toClient, Address(1));
    toClient.WriteBits(129, 8);
    const std::vector<uint8_t> relayToClient(toClient.GetData(), toClient.GetData() + toClient.GetNumberOfBytesUsed());
    add({5, 0}, relayToClient);
    add({5, 2}, relayToClient);
    add({5, 1}, {netkit::kProxyClientState, 127, 0, 0, 0, 1});
    add({5, 1}, {netkit::kDisconnectionNotification});
    add({5, 0}, {netkit::kConnectionLost});
    add({5, 2}, {netkit::kProxyServerInit, 0, 0, 0, 1});
    // The punch-through client: 69 for its target, an introduction, a probe.
    add({6}, netkit::EncodeNatTargetReply(netkit::kNatTargetNotConnected, 5));
    netkit::PunchthroughIntroduction introduction;
    introduction.other = Address(0);
    introduction.other.port = 50005;
    add({6}, netkit::EncodeIntroduction(introduction));
    add({6}, {0xFF, 'K', 'N', 'T', 1, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    // The test server: NAT type requests, an echo, a connection test.
    add({7, 0}, netkit::EncodeNatTypeRequest(4000));
    add({7, 1}, netkit::EncodeNatTypeRequest(4001));
    add({7, 0}, netkit::EncodeNatProbeEcho(netkit::NatProbeNonce{}));
    add({7, 2}, {netservices::kConnectionTestRequest, 0, 0, 0x0F, 0xA0});
    add({7, 2}, {netkit::kConnectionAccepted});
    return seeds;
}

} // namespace

int main(int argc, char** argv)
{
    FuzzTarget target = {&LLVMFuzzerTestOneInput, &MakeSeeds, 200, 20261214};
    return RunFuzzReplay(target, argc, argv);
}

#endif
