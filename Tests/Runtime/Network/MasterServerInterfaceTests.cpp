/*
 * Exercises the master server interface from both ends on loopback: once against a real master
 * server, once against a bare kit peer that sends it hand-made replies. The fixture creates the
 * interface, registers it as a context manager and replaces its clock and its address source. Each
 * step runs the manager, then the interface, then the master server if there is one, and last
 * drains the bare peers. The master server's address must be set before a test registers a host or
 * queries the list.
 */
#include "Platform/NetKit/Database.h"
#include "Platform/NetKit/HostTable.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Network/NetworkManagerTestSupport.h"
#include "Tools/NetServices/MasterServer.h"

using namespace netkit;

namespace
{

// Takes the place of the machine's own addresses, so the IP list of a registered host is the same
// everywhere.
std::vector<std::string> TestAddresses()
{
    return {"10.0.0.5"};
}

// Lets a bare kit peer hear database requests, as a master server does.
struct RequestAdmitter : PeerPlugin
{
    // Lets through what decodes as a database request and nothing else. The decoded request and
    // the error text are thrown away.
    bool Admits(const SystemAddress&, const uint8_t* data, size_t size) override
    {
        DatabaseRequest request;
        std::string error;
        return DecodeDatabaseRequest(data, size, request, error);
    }
};

class MasterServerInterfaceTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        s_Now = 5000.0;
        // The clock and the address source are set before the interface is produced, so it has no
        // moment with the real ones.
        MasterServerInterface::SetClock(&TestClock);
        MasterServerInterface::SetAddressSource(&TestAddresses);
        m_Interface = static_cast<MasterServerInterface*>(
            Object::Produce(ClassID(MasterServerInterface), 0, nullptr, CreateNormal));
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, m_Interface);
        Manager().SetDebugLevelForTests(1);
    }

    // The context pointer is cleared before the object is destroyed, so nobody can fetch a dead
    // interface through it. The base fixture goes last because its SetUp ran first.
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, nullptr);
        DestroySingleObject(m_Interface);
        MasterServerInterface::SetClock(nullptr);
        MasterServerInterface::SetAddressSource(nullptr);
        m_Master.reset();
        NetworkManagerTest::TearDown();
    }

    MasterServerInterface& Interface() { return *m_Interface; }

    void StartMaster()
    {
        m_Master.reset(new netservices::MasterServer(CreateEnetPeer(), [] { return s_Now; }));
        ASSERT_TRUE(m_Master->Start("127.0.0.1", 0));
        // The system picked the port, so the interface can be told of it only after Start.
        Interface().SetMasterServerAddress("127.0.0.1", m_Master->GetPort());
    }

    void Step(std::initializer_list<BareClient*> others = {})
    {
        Manager().NetworkUpdate();
        Interface().NetworkUpdate();
        if (m_Master)
            m_Master->Update();
        for (BareClient* other : others)
            other->inbox.Drain();
    }

    std::unique_ptr<netservices::MasterServer> m_Master;

private:
    // Made in SetUp and destroyed in TearDown with DestroySingleObject; it is an engine object, so
    // no smart pointer owns it.
    MasterServerInterface* m_Interface = nullptr;
};

TEST_F(MasterServerInterfaceTest, AHostRegistersIsListedAndResendsOnlyWhatChanged)
{
    StartServer();
    StartMaster();
    LogCapture log;
    Interface().RegisterHost("Race", "Fast cars", "bring a helmet");
    EXPECT_TRUE(log.Contains("Attempting to connect to master server at 127.0.0.1"));
    // The row identifier is negative until the master server has answered the registration.
    ASSERT_TRUE(PumpUntil([&] { Step(); }, [&] { return Interface().GetRowIdentifier() >= 0; }));
    EXPECT_TRUE(log.Contains("Received identifier"));
    EXPECT_EQ(1u, m_Master->GetRowCount("Race"));

    // Within 2 s a second registration is ignored without a line.
    log.Clear();
    // One second lies inside the 2 s window. The query further down still finds the name "Fast
    // cars", which shows the ignored call changed nothing.
    s_Now += 1.0;
    Interface().RegisterHost("Race", "Other name", "");
    EXPECT_EQ(0u, log.Size());

    // After 11 s without a change nothing goes out; a change goes out once.
    s_Now += 11.0;
    Step();
    EXPECT_FALSE(log.Contains("Sent host update"));
    // This is the one change since the registration, and it also shows up later in the player
    // limit.
    Interface().SetDedicatedServer(true);
    s_Now += 11.0;
    Step();
    // The capture has not been cleared since the quiet interval, so a count of 1 covers both
    // spells of 11 s.
    EXPECT_EQ(1, log.Count("Sent host update to master server with identifier"));

    // The first query connects the own peer and runs on its acceptance.
    Interface().QueryHostList("Race");
    ASSERT_TRUE(PumpUntil([&] { Step(); }, [&] { return !Interface().GetHostList().empty(); }));
    // The reference points into the interface's list and is not used after ClearHostList below.
    const HostData& host = Interface().GetHostList()[0];
    EXPECT_EQ("Race", host.gameType);
    EXPECT_EQ("Fast cars", host.gameName);
    EXPECT_EQ("bring a helmet", host.comment);
    EXPECT_EQ(std::vector<std::string>{"10.0.0.5"}, host.IP);
    EXPECT_EQ(Manager().GetOwnAddress().port, host.port);
    EXPECT_EQ(8, host.playerLimit); // dedicated: the server does not count itself
    EXPECT_EQ(std::to_string(HostPeerId(ToKitAddress(Manager().GetOwnAddress()))), host.peerIdText);
    // Connected: the next query goes out at once.
    Interface().ClearHostList();
    Interface().QueryHostList("Race");
    ASSERT_TRUE(PumpUntil([&] { Step(); }, [&] { return !Interface().GetHostList().empty(); }));

    Interface().UnregisterHost();
    // Counts the rows of every game type, so nothing of the host may be left.
    ASSERT_TRUE(PumpUntil([&] { Step(); }, [&] { return m_Master->GetRowCount() == 0; }));
    // 20 s after the last query request the idle own peer shuts down.
    s_Now += 21.0;
    // The clock stood still during both queries, so 21 s have passed since the last one and a
    // single step is enough to shut the peer down.
    Step();
    EXPECT_FALSE(Interface().GetOwnPeer()->IsActive());
}

TEST_F(MasterServerInterfaceTest, RepliesAreCheckedBeforeTheyAreRead)
{
    // A bare kit peer plays the master server.
    BareClient master(2);
    ASSERT_TRUE(master.peer);
    RequestAdmitter admitter;
    master.peer->AttachPlugin(&admitter);
    Interface().SetMasterServerAddress("127.0.0.1", master.peer->GetOwnAddress().port);
    Interface().QueryHostList("Race");
    // The interface has to connect before it can ask, so seeing the request also proves the link
    // is up.
    ASSERT_TRUE(PumpUntil([&] { Step({&master}); }, [&] { return master.inbox.Has(kDatabaseQueryTable); }));
    // Replies go to the interface's own peer, whose address is known from its request.
    master.server = master.inbox.Find(kDatabaseQueryTable)->sender;

    std::string block;
    MakeAddressBlock({"10.0.0.1"}, block);
    // Builds a well-formed row of 13 cells in the order the interface reads them. Just the name,
    // the address block and the port vary, so each bad row below is wrong in one respect.
    auto row = [&](const std::string& name, const std::string& addresses, int port) {
        return DatabaseRow{DatabaseCell::Numeric(1),    DatabaseCell::Text("1.2.3.4"), DatabaseCell::Numeric(9),
                           DatabaseCell::Numeric(0),    DatabaseCell::Numeric(0),      DatabaseCell::Text(name),
                           DatabaseCell::Numeric(1),    DatabaseCell::Numeric(4),      DatabaseCell::Numeric(0),
                           DatabaseCell::Bytes(addresses), DatabaseCell::Numeric(port), DatabaseCell::Text(""),
                           DatabaseCell::Text("77")};
    };
    DatabaseRow shortRow = row("Short", block, 1);
    // 12 cells, one short of a full row.
    shortRow.resize(12);
    DatabaseRow wrongType = row("Typed", block, 1);
    // The cell count is right, but a number stands where the name's text belongs.
    wrongType[kHostGameName] = DatabaseCell::Numeric(1);
    LogCapture log;
    // Of the five rows, the one with port 0, the short one and the mistyped one are dropped.
    // "Forty" stays: its 40 address bytes are no valid block, which costs it the addresses but not
    // its place in the list.
    ASSERT_TRUE(master.Send(EncodeDatabaseReply({row("Good", block, 1000), row("Portless", block, 0), shortRow,
                                                 wrongType, row("Forty", std::string(40, '1'), 5)})));
    ASSERT_TRUE(PumpUntil([&] { Step({&master}); }, [&] { return Interface().GetHostList().size() == 2; }));
    EXPECT_EQ(3, log.Count("Received malformed data in the host list from the master server"));
    EXPECT_TRUE(log.Contains("Malformed data inside IP information packet. Size was 40"));
    EXPECT_EQ("Good", Interface().GetHostList()[0].gameName);
    EXPECT_EQ(std::vector<std::string>{"10.0.0.1"}, Interface().GetHostList()[0].IP);
    EXPECT_TRUE(Interface().GetHostList()[1].IP.empty());

    // 202: length 0 logs nothing; a length past the packet is dropped; text is escaped.
    log.Clear();
    ASSERT_TRUE(master.Send(BigEndianInts(202, {0})));
    // Claims 100 bytes of text with none behind it.
    ASSERT_TRUE(master.Send(BigEndianInts(202, {100})));
    // The length of 4 counts the closing zero: h, newline, i, 0.
    std::vector<uint8_t> text = BigEndianInts(202, {4});
    text.insert(text.end(), {'h', '\n', 'i', 0});
    ASSERT_TRUE(master.Send(text));
    // Message 200 sets the row identifier. It is sent last, so once the identifier reads 12 the
    // three texts have been dealt with and the log can be judged.
    ASSERT_TRUE(master.Send(BigEndianInts(200, {12})));
    ASSERT_TRUE(PumpUntil([&] { Step({&master}); }, [&] { return Interface().GetRowIdentifier() == 12; }));
    EXPECT_EQ(0, log.Count("Message from master server: \n"));
    EXPECT_TRUE(log.Contains("Dropped a malformed message from master server"));
    // The newline is written out as \x0A, so text from the network cannot begin a log line of its
    // own.
    EXPECT_TRUE(log.Contains("Message from master server: h\\x0Ai"));

    // A redirect moves the queries to the new master server.
    BareClient next(2);
    // The admitter keeps no state, so both peers can share it.
    next.peer->AttachPlugin(&admitter);
    netkit::BitStream redirect;
    // Message 201 carries two addresses: the new master server first, then the facilitator.
    redirect.WriteBits(201, 8);
    WriteSystemAddress(redirect, next.peer->GetOwnAddress());
    netkit::SystemAddress facilitator;
    facilitator.host = 0x7F000001;
    facilitator.port = 50005;
    WriteSystemAddress(redirect, facilitator);
    ASSERT_TRUE(
        master.Send(std::vector<uint8_t>(redirect.GetData(), redirect.GetData() + redirect.GetNumberOfBytesUsed())));
    // The test does not query again: the request that reaches the new peer comes from the
    // interface following the redirect.
    ASSERT_TRUE(PumpUntil([&] { Step({&master, &next}); }, [&] { return next.inbox.Has(kDatabaseQueryTable); }));
    EXPECT_TRUE(Interface().IsMasterServer(FromKitAddress(next.peer->GetOwnAddress())));
    EXPECT_EQ(FromKitAddress(facilitator), Manager().GetFacilitatorAddress());
}

} // namespace
