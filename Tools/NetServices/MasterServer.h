#pragma once
// The master server: game servers register one row each in the table of
// their game type (the host table, Platform/NetKit/HostTable.h) through the
// kit's database client; game clients query a table. Every remote system is
// a stranger:
// - a connection has at most one row per table, and an address at most
//   rowsPerAddress rows in all; a row is changed or removed only by the
//   connection that made it, and goes with that connection;
// - every request takes a token of its address's bucket; refused and
//   rate-limited requests count as abuse, which earns a temporary ban
//   (the kit refuses the address with kConnectionBanned);
// - replies carry at most kMaxReplyRows rows; a table with more is cut
//   fairly: one row of each address in turn, from an address that moves on
//   with every query (queries in a row page through all addresses), so that
//   neither an address nor the hosts registered last are always left out.
// Refusals are answered with a 202 text message and logged with their line.
//
// Main thread of its program; the clock is injectable for tests.

#include "Platform/NetKit/Database.h"
#include "Platform/NetKit/NetKit.h"
#include "Tools/NetServices/ServiceHost.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace netservices
{

// Master server messages (first byte), all integers 32-bit big-endian.
enum MasterServerMessage : uint8_t
{
    kMasterServerRowId = 200,
    kMasterServerRedirect = 201,
    kMasterServerText = 202,
};

const uint16_t kMasterServerPort = 23466;

struct MasterServerLimits
{
    int maxConnections = 1024;
    size_t rowsPerAddress = 4;
    size_t maxRows = 20000;
    GuardLimits guard;
};

class MasterServer : public ServiceHost, public netkit::PeerPlugin
{
public:
    MasterServer(std::unique_ptr<netkit::Peer> peer, ServiceClock clock,
                 const MasterServerLimits& limits = MasterServerLimits());

    bool Start(const std::string& bindHost, uint16_t port)
    {
        return ServiceHost::Start(bindHost, port, m_Limits.maxConnections);
    }
    void HandlePacket(const netkit::Packet& packet) override;

    size_t GetRowCount() const { return m_Rows.size(); }
    size_t GetRowCount(const std::string& table) const;

    // Requests (75-77) that decode whole.
    bool Admits(const netkit::SystemAddress& sender, const uint8_t* data, size_t size) override;

private:
    struct Row
    {
        uint32_t id = 0;
        std::string table;
        netkit::SystemAddress owner;
        netkit::DatabaseRow cells;
        double updated = 0.0;
    };

    void OnRequest(const netkit::Packet& packet);
    void UpdateRow(const netkit::SystemAddress& sender, const netkit::DatabaseRequest& request);
    void RemoveRow(const netkit::SystemAddress& sender, const netkit::DatabaseRequest& request);
    void Query(const netkit::SystemAddress& sender, const std::string& table);
    std::vector<const Row*> RowsToAnswer(const std::string& table);
    // Rows of connections the peer no longer has go.
    void AfterPackets() override;
    void RemoveRowsOf(const netkit::SystemAddress& owner);
    // Answers with a 202, logs the line and counts the abuse.
    void RefuseRequest(const netkit::SystemAddress& sender, int line, const std::string& reason);
    void SendText(const netkit::SystemAddress& to, const std::string& text);
    void SendBytes(const netkit::SystemAddress& to, const std::vector<uint8_t>& bytes);
    Row* FindRow(uint32_t id);
    Row* FindRow(const netkit::SystemAddress& owner, const std::string& table);
    size_t RowsOfHost(uint32_t host) const;

    MasterServerLimits m_Limits;
    std::vector<Row> m_Rows;
    uint32_t m_NextRowId = 1;
    // Where the next answer's turns start, among the table's addresses.
    size_t m_QueryStart = 0;
};

} // namespace netservices
