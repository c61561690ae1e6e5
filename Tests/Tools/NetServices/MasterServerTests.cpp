#include "Platform/NetKit/Database.h"
#include "Platform/NetKit/HostTable.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Platform/NetKit/NetKitTestSupport.h"
#include "Tests/Tools/NetServices/ServiceTestSupport.h"
#include "Tools/NetServices/MasterServer.h"

#include <gtest/gtest.h>

using namespace netkit;
using nettest::Inbox;
using nettest::PumpUntil;
using nettest::Registration;

namespace
{

// Shared by the tests through the server's clock lambda, so SetUp sets it anew before each one.
double s_Now = 0.0;

// A bare kit peer with a database client, connected to the master server.
struct Registrant
{
    std::unique_ptr<Peer> peer = nettest::StartPeer(0);
    Inbox inbox;
    DatabaseClient client;
    SystemAddress server;

    Registrant() { inbox.peer = peer.get(); peer->AttachPlugin(&client); }
    // Members are destroyed in reverse order, the client before the peer, so the plugin must be
    // detached here or the peer would be left holding a dead pointer.
    ~Registrant() { peer->DetachPlugin(&client); }
};

class MasterServerTest : public ::testing::Test
{
protected:
    void SetUp() override { s_Now = 1000.0; }

    // Kept apart from SetUp so that a test can choose its limits first. Port 0 lets the system
    // pick a free port, which clients read back through GetPort.
    void Start(const netservices::MasterServerLimits& limits = netservices::MasterServerLimits())
    {
        m_Server.reset(new netservices::MasterServer(CreateEnetPeer(), [] { return s_Now; }, limits));
        ASSERT_TRUE(m_Server->Start("127.0.0.1", 0));
    }

    void Step(std::initializer_list<Registrant*> clients)
    {
        m_Server->Update();
        for (Registrant* client : clients)
            client->inbox.Drain();
    }

    void Join(Registrant& client)
    {
        ASSERT_TRUE(client.peer->Connect("127.0.0.1", m_Server->GetPort(), ""));
        ASSERT_TRUE(PumpUntil([&] { Step({&client}); }, [&] { return client.inbox.Has(kConnectionAccepted); }));
        // The sender of the acceptance is the address later requests go to, so it is copied before
        // the inbox is cleared.
        client.server = client.inbox.Find(kConnectionAccepted)->sender;
        client.inbox.packets.clear();
    }

    // Waits for the next packet numbered number (and takes the inbox's packets).
    std::vector<uint8_t> Await(Registrant& client, int number)
    {
        // Stays empty when the wait runs out, which callers test for. Clearing the inbox also
        // drops packets with other numbers, so two replies cannot be awaited one after the other
        // if they arrive together.
        std::vector<uint8_t> found;
        PumpUntil([&] { Step({&client}); }, [&] { return client.inbox.Has(number); });
        if (const Packet* packet = client.inbox.Find(number))
            found = packet->data;
        client.inbox.packets.clear();
        return found;
    }

    // The id follows the packet number as four bytes, high byte first: 0, 0, 1, 2 give 258. Any
    // other length, such as the empty result of a failed wait, gives 0, which the tests take as no
    // row.
    static uint32_t RowIdOf(const std::vector<uint8_t>& reply)
    {
        return reply.size() == 5 ? uint32_t(reply[1]) << 24 | reply[2] << 16 | reply[3] << 8 | reply[4] : 0;
    }

    // Fits tables that exist; a missing one is answered under another packet number, which this
    // wait would not see.
    std::vector<DatabaseRow> Query(Registrant& client, const std::string& table)
    {
        EXPECT_TRUE(client.client.QueryTable(*client.peer, client.server, table));
        const std::vector<uint8_t> reply = Await(client, kDatabaseQueryReply);
        std::vector<DatabaseRow> rows;
        std::string error;
        EXPECT_TRUE(DecodeDatabaseReply(reply.data(), reply.size(), rows, error)) << error;
        return rows;
    }

    std::unique_ptr<netservices::MasterServer> m_Server;
};

TEST_F(MasterServerTest, AConnectionKeepsOneRowPerTableThatOnlyItChangesAndThatGoesWithIt)
{
    Start();
    Registrant host, other, querier;
    Join(host);
    Join(other);
    Join(querier);

    ASSERT_TRUE(host.client.UpdateRow(*host.peer, host.server, "Race", kNewRow, Registration("Fast")));
    const uint32_t id = RowIdOf(Await(host, netservices::kMasterServerRowId));
    ASSERT_NE(0u, id);
    // A second new row from the same connection and table is the same row.
    ASSERT_TRUE(host.client.UpdateRow(*host.peer, host.server, "Race", kNewRow, Registration("Faster")));
    EXPECT_EQ(id, RowIdOf(Await(host, netservices::kMasterServerRowId)));
    EXPECT_EQ(1u, m_Server->GetRowCount("Race"));

    const std::vector<DatabaseRow> rows = Query(querier, "Race");
    ASSERT_EQ(1u, rows.size());
    const DatabaseRow& row = rows[0];
    ASSERT_TRUE(IsWellFormedHostRow(row));
    EXPECT_EQ(int32_t(id), row[kHostRowId].number);
    EXPECT_EQ("127.0.0.1", row[kHostPublicAddress].bytes);
    // Registration is given just the game's name, so the port and the peer id below are checked
    // against the host's actual link.
    EXPECT_EQ(host.peer->GetOwnAddress().port, row[kHostPublicPort].number);
    EXPECT_EQ("Faster", row[kHostGameName].bytes);
    EXPECT_EQ(7777, row[kHostPort].number);
    EXPECT_EQ(std::to_string(HostPeerId(host.peer->GetOwnAddress())), row[kHostPeerId].bytes);
    std::vector<std::string> addresses;
    EXPECT_TRUE(ReadAddressBlock(row[kHostAddresses].bytes, addresses));
    EXPECT_EQ((std::vector<std::string>{"10.0.0.5", "192.168.1.20"}), addresses);

    {
        LogCapture log;
        ASSERT_TRUE(other.client.UpdateRow(*other.peer, other.server, "Race", id, Registration("Mine now")));
        // Each refusal shows twice: as a text packet to the client, awaited here, and as a line in
        // the log.
        EXPECT_FALSE(Await(other, netservices::kMasterServerText).empty());
        ASSERT_TRUE(other.client.RemoveRow(*other.peer, other.server, "Race", id));
        EXPECT_FALSE(Await(other, netservices::kMasterServerText).empty());
        EXPECT_TRUE(log.Contains("an update of a row this connection does not own"));
        EXPECT_TRUE(log.Contains("a removal of a row this connection does not own"));
    }
    EXPECT_EQ("Faster", Query(querier, "Race")[0][kHostGameName].bytes);

    ASSERT_TRUE(querier.client.QueryTable(*querier.peer, querier.server, "Chess"));
    EXPECT_FALSE(Await(querier, kDatabaseNoSuchTable).empty());

    // No client is drained from here on; the server's own updates must notice the closed link and
    // drop the row.
    host.peer->Shutdown(100);
    ASSERT_TRUE(PumpUntil([&] { Step({}); }, [&] { return m_Server->GetRowCount() == 0; }));
}

TEST_F(MasterServerTest, EachLimitRefusesWithItsLineAndAbuseEarnsABan)
{
    netservices::MasterServerLimits limits;
    limits.rowsPerAddress = 2;
    // A bucket of 6 refilled at 1 a second is full again after the 10 seconds each case below
    // adds.
    limits.guard.bucketSize = 6;
    limits.guard.refillPerSecond = 1;
    // Seven leaves room for the five refusals that come first, four malformed rows and one row
    // over the address limit, so the ban falls in the burst.
    limits.guard.abusesBeforeBan = 7;
    Start(limits);
    Registrant host, honest;
    Join(host);
    Join(honest);

    // Each bad row is a valid one with a single fault, so the logged line can be pinned to that
    // fault.
    DatabaseRow wrongType = Registration("Typed");
    wrongType[1] = DatabaseCell::Numeric(3);
    DatabaseRow badAddress = Registration("Addressed");
    // The explicit length keeps the zero bytes: ten characters and six zeros fill 16 bytes. The
    // fault is 300, above the 255 a part may reach.
    badAddress[5] = DatabaseCell::Bytes(std::string("10.0.0.300\0\0\0\0\0\0", 16));
    DatabaseRow tooFew = Registration("Short");
    tooFew.pop_back();
    DatabaseRow noPort = Registration("Portless");
    noPort[6] = DatabaseCell::Numeric(0);
    struct Case
    {
        const char* name;
        const char* table;
        DatabaseRow cells;
        const char* line;
    };
    const Case cases[] = {
        {"too few cells", "A", tooFew, "exactly 8 cells"},
        {"wrong type", "A", wrongType, "the wrong type"},
        {"bad address", "A", badAddress, "not dotted IPv4"},
        {"port 0", "A", noPort, "out of range"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        ASSERT_TRUE(host.client.UpdateRow(*host.peer, host.server, c.table, kNewRow, c.cells));
        EXPECT_FALSE(Await(host, netservices::kMasterServerText).empty());
        EXPECT_TRUE(log.Contains(c.line));
        s_Now += 10.0; // the bucket refills
    }
    EXPECT_EQ(0u, m_Server->GetRowCount());

    // Rows per address: every test peer is 127.0.0.1.
    for (const char* table : {"A", "B"})
    {
        ASSERT_TRUE(host.client.UpdateRow(*host.peer, host.server, table, kNewRow, Registration("Ok")));
        EXPECT_NE(0u, RowIdOf(Await(host, netservices::kMasterServerRowId)));
    }
    {
        LogCapture log;
        // Another connection and another table, so the shared address is the one thing that can
        // refuse this row.
        ASSERT_TRUE(honest.client.UpdateRow(*honest.peer, honest.server, "C", kNewRow, Registration("Third")));
        EXPECT_FALSE(Await(honest, netservices::kMasterServerText).empty());
        EXPECT_TRUE(log.Contains("too many hosts registered from this address"));
    }
    EXPECT_EQ(2u, m_Server->GetRowCount());

    // The bucket: a burst beyond it is refused, and the seventh abuse bans.
    LogCapture log;
    // The clock stands still during the burst, so at most six of the eight queries can pass, fewer
    // after the updates above.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(host.client.QueryTable(*host.peer, host.server, "A"));
    ASSERT_TRUE(PumpUntil([&] { Step({&host, &honest}); }, [&] { return host.inbox.Has(kConnectionBanned); }));
    EXPECT_TRUE(log.Contains("too many requests, slow down"));
    EXPECT_TRUE(log.Contains("Banned 127.0.0.1"));
    // A ban takes the banned address's rows and refuses it for a while.
    EXPECT_EQ(0u, m_Server->GetRowCount());
    // A fresh connection that has done nothing wrong is turned away too, since the ban is on the
    // address. The clock has not moved, so it cannot have run out.
    Registrant late;
    ASSERT_TRUE(late.peer->Connect("127.0.0.1", m_Server->GetPort(), ""));
    ASSERT_TRUE(PumpUntil([&] { Step({&late}); }, [&] { return late.inbox.Has(kConnectionBanned); }));
}

} // namespace
