// State synchronisation through a seeded lossy UDP relay between the
// manager (server) and a bare kit client: reliable deltas converge on the
// server's state, unreliable states never go back in time, and cutting the
// relay loses the link on both sides (20). Everything stays on 127.0.0.1.

#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Network/NetworkManagerTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <random>

namespace
{

// Gives a non-blocking UDP socket on a loopback port the system picks, and reports that port in
// host byte order. On failure it returns -1 and leaves outPort alone. LossyRelay::Pump needs the
// non-blocking mode, since it reads until nothing is left.
int BoundSocket(uint16_t& outPort)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return -1;
    // The address was zeroed, so bind was asked for port 0; the port really given has to be read
    // back.
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    outPort = ntohs(address.sin_port);
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
}

// Forwards datagrams between one client and the server, dropping a seeded
// share of them both ways, until cut.
struct LossyRelay
{
    // The client talks to clientSide and the server hears from serverSide, so each end takes the
    // relay for its partner.
    int clientSide = -1, serverSide = -1;
    uint16_t clientPort = 0, serverSidePort = 0;
    sockaddr_in server = {}, client = {};
    // The client's address is learnt from its first datagram. Until then there is nowhere to send
    // what the server says.
    bool haveClient = false;
    bool cut = false;
    double loss;
    // The seed fixes the sequence of draws. Which datagram meets which draw still depends on the
    // traffic.
    std::mt19937 random;

    LossyRelay(uint16_t serverPort, double lossShare, uint32_t seed) : loss(lossShare), random(seed)
    {
        clientSide = BoundSocket(clientPort);
        serverSide = BoundSocket(serverSidePort);
        server.sin_family = AF_INET;
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        server.sin_port = htons(serverPort);
    }
    ~LossyRelay()
    {
        ::close(clientSide);
        ::close(serverSide);
    }
    // Draws from 0 up to but not including 1: with a loss of 0.2 a draw of 0.13 drops the datagram
    // and 0.5 lets it pass. A loss of 0 drops nothing.
    bool Drop() { return std::uniform_real_distribution<double>(0.0, 1.0)(random) < loss; }
    // Empties both sockets without blocking. After the cut it still reads and discards, so the
    // ends meet silence rather than a socket error.
    void Pump()
    {
        uint8_t buffer[4096];
        sockaddr_in from = {};
        socklen_t length = sizeof(from);
        long got;
        while ((got = ::recvfrom(clientSide, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length)) > 0)
        {
            // Noted before the drop is decided, so even a lost datagram makes the client known.
            client = from;
            haveClient = true;
            if (!cut && !Drop())
                ::sendto(serverSide, buffer, size_t(got), 0, reinterpret_cast<sockaddr*>(&server), sizeof(server));
            // recvfrom overwrites the length with the size of the address it wrote, so it is set
            // back for the next call.
            length = sizeof(from);
        }
        while ((got = ::recv(serverSide, buffer, sizeof(buffer), 0)) > 0)
            if (!cut && haveClient && !Drop())
                ::sendto(clientSide, buffer, size_t(got), 0, reinterpret_cast<sockaddr*>(&client), sizeof(client));
    }
};

// The client's side of two transform views: decodes their state messages
// as a receiving view would.
struct ViewMirror
{
    bool reliable;
    // The packed bytes of the last state applied. A reliable delta is read against them, so they
    // must match what the sender packed last.
    std::vector<uint8_t> received;
    bool haveInitial = false;
    std::vector<float> heights; // local position y of every state applied

    // Expects the stream just past the view ID. Message 128 carries an initial state and starts
    // from an empty base; a reliable delta that comes before it has no base and is refused. A
    // state that fails to decode adds no height.
    bool Apply(netkit::BitStream& stream, int number)
    {
        if (number == 128)
        {
            received.clear();
            haveInitial = true;
        }
        else if (reliable && !haveInitial)
            return false;
        Vector3f position, scale;
        Quaternionf rotation;
        std::vector<uint8_t> next;
        // The reliable packer reads against received and collects the full new state in next. The
        // other reads each state on its own.
        std::unique_ptr<StatePacker> packer(reliable ? new StatePacker(stream, true, received.data(), received.size(), next)
                                                     : new StatePacker(stream, true));
        // Position, rotation, scale: the reads must keep the order in which the state was packed.
        packer->PackVector3(position, 0.00001f);
        packer->PackQuaternion(rotation, 0.0001f);
        packer->PackVector3(scale, 0.00001f);
        if (!packer->IsOk())
            return false;
        // Swapped after the check, so a broken message does not become the base of the next delta.
        if (reliable)
            received.swap(next);
        heights.push_back(position.y);
        return true;
    }
};

class LossyRelayTest : public NetworkManagerTest
{
};

TEST_F(LossyRelayTest, ReliableConvergesUnreliableNeverGoesBackAndACutIsLostOnBothSides)
{
    LogCapture quiet;
    ASSERT_TRUE(Manager().StartServer(4, "127.0.0.1", 0));
    NetworkView& reliable = MakeView("reliable", NetworkViewID::Scene(1, 0), NetworkView::kSyncReliableDelta);
    NetworkView& unreliable = MakeView("unreliable", NetworkViewID::Scene(2, 0), NetworkView::kSyncUnreliable);
    Transform& reliableTransform = TransformOf(reliable);
    Transform& unreliableTransform = TransformOf(unreliable);

    // The loss applies each way, so a datagram and its answer both get through with 0.8 × 0.8 =
    // 0.64.
    LossyRelay relay(Manager().GetOwnAddress().port, 0.2, 20261214);
    std::unique_ptr<netkit::Peer> client = StartPeer(0);
    Inbox inbox;
    inbox.peer = client.get();
    std::map<NetworkViewID, ViewMirror> mirrors;
    mirrors[reliable.GetViewID()].reliable = true;
    mirrors[unreliable.GetViewID()].reliable = false;
    // Index of the first inbox packet not yet looked at. It lives outside the step so that no
    // delta is applied twice.
    size_t decoded = 0;
    auto step = [&] {
        // Pumped before the manager to bring it the client's datagrams, and again after it to
        // carry its answers on within the same step.
        relay.Pump();
        Manager().NetworkUpdate();
        relay.Pump();
        inbox.Drain();
        for (; decoded < inbox.packets.size(); ++decoded)
        {
            const std::vector<uint8_t>& data = inbox.packets[decoded]->data;
            // The kTimestamp byte and eight more come before the message number, so a state
            // message has at least 10 bytes.
            if (data.size() < 10 || data[0] != netkit::kTimestamp)
                continue;
            netkit::BitStream stream(data.data(), data.size());
            stream.IgnoreBytes(9);
            uint32_t number = 0;
            stream.ReadBits(number, 8);
            NetworkViewID id;
            // Checking with count first keeps operator[] from creating a mirror for a view the
            // test does not know.
            if (id.Read(stream) && mirrors.count(id) != 0)
                mirrors[id].Apply(stream, int(number));
        }
    };

    // The client is given the relay's port, not the server's, so all its traffic crosses the
    // relay.
    ASSERT_TRUE(client->Connect("127.0.0.1", relay.clientPort, ""));
    ASSERT_TRUE(PumpUntil(step, [&] { return inbox.Has(netkit::kConnectionAccepted); }, 20.0));
    const netkit::SystemAddress server = inbox.Find(netkit::kConnectionAccepted)->sender;
    netkit::BitStream request;
    // The kit link alone makes no player: message 131 with the number 1 asks to join, and the wait
    // below sees the player listed.
    request.WriteBits(131, 8);
    WriteIntBE(request, 1);
    ASSERT_TRUE(client->Send(request, netkit::kHighPriority, netkit::kReliableOrdered, 0, server, false));
    ASSERT_TRUE(PumpUntil(step, [&] { return Manager().GetPlayers().size() == 1; }, 20.0));

    // Sixty send intervals with both views moving up, through 20% loss.
    for (int interval = 1; interval <= 60; ++interval)
    {
        s_Now = interval * 0.1;
        const float y = float(interval);
        reliableTransform.SetLocalPosition(Vector3f(0.0f, y, 0.0f));
        unreliableTransform.SetLocalPosition(Vector3f(0.0f, y, 0.0f));
        step();
    }
    // Both views now rest at 60, so the mirror ends there once the lost deltas have been sent
    // again.
    ASSERT_TRUE(PumpUntil(step, [&] {
        const ViewMirror& mirror = mirrors[reliable.GetViewID()];
        return !mirror.heights.empty() && mirror.heights.back() == 60.0f;
    }, 20.0)) << "reliable deltas converge on the last state";
    const std::vector<float>& heights = mirrors[unreliable.GetViewID()].heights;
    // Without this an empty list would pass the loop below unchecked. Gaps and repeats are
    // allowed; only a drop in height is a failure.
    ASSERT_FALSE(heights.empty());
    for (size_t i = 1; i < heights.size(); ++i)
        EXPECT_LE(heights[i - 1], heights[i]) << "an unreliable state went back at " << i;

    // The cut: both sides lose the link.
    relay.cut = true;
    ASSERT_TRUE(PumpUntil(step, [&] { return inbox.Has(netkit::kConnectionLost) && Manager().GetPlayers().empty(); },
                          20.0));
}

} // namespace
