// Fuzzing of what the outside servers and their clients read from a remote
// system. The first input byte picks the reader, the rest is the packet:
//   0  the kit's database request decoder (what the master server admits)
//   1  the database reply decoder, then each row as a host row and each
//      byte cell as an address block (what a querying client reads)
//   2  the registration cell check over a decoded update's cells
//   3  the master server dispatching the packet from one of three
//      connections, over a fake peer that swallows every send
//
// Built like the other fuzz targets: NetServicesFuzzer (libFuzzer, clang
// only) and NetServicesFuzzReplay (KESTROM_FUZZ_REPLAY_MAIN), whose smoke
// run over the seeds and seeded mutations is a ctest test; see FuzzReplay.h.

#include "Platform/NetKit/Database.h"
#include "Platform/NetKit/HostTable.h"
#include "Platform/NetKit/NetKit.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/NetServices/MasterServer.h"

#include <cstdint>
#include <vector>

namespace
{

class FakePeer : public netkit::Peer
{
public:
    bool Startup(int, const std::string&, uint16_t) override { return true; }
    bool Connect(const std::string&, uint16_t, const std::string&) override { return true; }
    void Shutdown(uint32_t) override {}
    bool IsActive() const override { return true; }
    int NumberOfConnections() const override { return 3; }
    int GetMaximumIncomingConnections() const override { return 8; }
    void SetIncomingPassword(const std::string&) override {}
    std::string GetIncomingPassword() const override { return std::string(); }
    void DisableSecurity() override {}
    bool Send(const uint8_t*, size_t, netkit::Priority, netkit::Reliability, int, const netkit::SystemAddress&,
              bool) override
    {
        return true;
    }
    std::unique_ptr<netkit::Packet> Receive() override { return nullptr; }
    void CloseConnection(const netkit::SystemAddress&, bool) override {}
    bool IsConnected(const netkit::SystemAddress&) const override { return true; }
    netkit::SystemAddress GetOwnAddress() const override { return netkit::SystemAddress(); }
    void SetOccasionalPing(bool) override {}
    void ReportMalformed(const netkit::SystemAddress&) override {}
    void Ban(uint32_t, uint32_t) override {}
    uint64_t GetTime() const override { return 0; }
};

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

void FuzzMasterServer(const std::vector<uint8_t>& bytes)
{
    static double s_Now = 0.0;
    netservices::MasterServerLimits limits;
    limits.rowsPerAddress = 2;
    static netservices::MasterServer s_Server(std::unique_ptr<netkit::Peer>(new FakePeer), [] { return s_Now; },
                                              limits);
    s_Now += 1.0;
    if (bytes.empty())
        return;
    netkit::Packet packet;
    packet.sender.host = 0x7F000001u + (bytes[0] % 3);
    packet.sender.port = 4000;
    packet.data.assign(bytes.begin() + 1, bytes.end());
    s_Server.HandlePacket(packet);
    s_Server.Update();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    SetConsoleMuted(true);
    const std::vector<uint8_t> packet(data + 1, data + size);
    switch (data[0] % 4)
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
    return seeds;
}

} // namespace

int main(int argc, char** argv)
{
    FuzzTarget target = {&LLVMFuzzerTestOneInput, &MakeSeeds, 200, 20261214};
    return RunFuzzReplay(target, argc, argv);
}

#endif
