#include "Tests/Tools/HostilePeer/HonestUsers.h"

#include "Platform/NetKit/Database.h"
#include "Platform/NetKit/NatPunchthrough.h"
#include "Platform/NetKit/NatTypeDetection.h"
#include "Platform/NetKit/ProxyMessages.h"
#include "Tests/Platform/NetKit/NetKitTestSupport.h"

#include <chrono>
#include <functional>
#include <thread>

namespace hostile
{

namespace
{

// Kit-level answers (below the engine's numbers) reach the user.
struct AdmitAll : netkit::PeerPlugin
{
    bool Admits(const netkit::SystemAddress&, const uint8_t*, size_t) override { return true; }
};

double WallSeconds()
{
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return duration<double>(steady_clock::now() - start).count();
}

// How long one client attempt may take, how often a client comes, and how
// often the reader asks.
const double kAttemptSeconds = 3.0;
const double kClientInterval = 1.0;
const double kAskInterval = 0.6;
// What the partner sends the reader through the server, and how often.
const size_t kPartnerBytes = 4096;
const double kTalkInterval = 0.1;

} // namespace

struct HonestUsers::User
{
    std::unique_ptr<netkit::Peer> peer;
    AdmitAll admitAll;
    netkit::NatTypeDetectionClient detection;
    netkit::SystemAddress server;
    bool linked = false, lost = false, answered = false;
    // The event that ended its link, when one did.
    int lostBy = 0;
    // Answers to its requests (or messages through the server) so far.
    int answers = 0;
    uint16_t relayPort = 0;

    User(ServerKind kind, const std::string& host, uint16_t port)
    {
        peer = netkit::CreateEnetPeer();
        if (!peer || !peer->Startup(1, host, 0))
        {
            peer.reset();
            return;
        }
        peer->AttachPlugin(kind == ServerKind::kTester ? static_cast<netkit::PeerPlugin*>(&detection) : &admitAll);
        peer->Connect("127.0.0.1", port, "");
    }
    ~User()
    {
        if (!peer)
            return;
        peer->DetachPlugin(&admitAll);
        peer->DetachPlugin(&detection);
        peer->Shutdown(0);
    }
    bool Send(const std::vector<uint8_t>& bytes)
    {
        return linked && !bytes.empty() &&
               peer->Send(bytes.data(), bytes.size(), netkit::kHighPriority, netkit::kReliableOrdered, 0, server,
                          false);
    }
    // Asks what joins the server (the connection test server's probe too).
    void Ask(ServerKind kind)
    {
        if (kind == ServerKind::kTester)
            detection.Detect(*peer, server);
        else
            Send(JoinRequest(kind, peer->GetOwnAddress().port));
    }
    // Reads what arrived: the link's events, and answers numbered answer
    // or alsoAnswer (behind a timestamp or not).
    void Drain(int answer, int alsoAnswer = -1)
    {
        if (!peer)
            return;
        while (std::unique_ptr<netkit::Packet> packet = peer->Receive())
        {
            const std::vector<uint8_t>& data = packet->data;
            if (data.empty())
                continue;
            const int number = data.size() > 9 && data[0] == netkit::kTimestamp ? data[9] : data[0];
            if (number == netkit::kConnectionAccepted)
            {
                linked = true;
                server = packet->sender;
            }
            else if (number >= netkit::kConnectionAttemptFailed && number <= netkit::kInvalidPassword &&
                     number != netkit::kNewIncomingConnection && number != netkit::kAlreadyConnected)
            {
                lost = true;
                lostBy = number;
                linked = false;
            }
            else if (number == answer || number == alsoAnswer)
            {
                answered = true;
                ++answers;
                if (number == netkit::kProxyServerInit && data.size() == 7)
                    relayPort = uint16_t(data[5] << 8 | data[6]);
            }
        }
    }
};

HonestUsers::HonestUsers(ServerKind server, uint16_t port, int round) : m_Server(server), m_Port(port), m_Round(round)
{
}

HonestUsers::~HonestUsers() = default;

bool HonestUsers::Linked(const User& user) const
{
    return user.peer && user.linked && !user.lost && user.peer->IsConnected(user.server);
}

bool HonestUsers::SetUp(double seconds)
{
    const double until = WallSeconds() + seconds;
    const auto waitFor = [&](const std::function<bool()>& done) {
        while (WallSeconds() < until && !done())
        {
            // A proxy's relayed server hears of its clients (135); the
            // master server answers a query with its table or none.
            for (User* user : {m_Partner.get(), m_Reader.get(), m_Idle.get()})
                if (user != nullptr)
                    user->Drain(JoinAnswer(m_Server), m_Server == ServerKind::kProxy    ? netkit::kProxyRelayed
                                                      : m_Server == ServerKind::kMaster ? netkit::kDatabaseQueryReply
                                                                                        : -1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    // A proxy's client hears nothing back: its server hears of it (135).
    const auto join = [&](std::unique_ptr<User>& user, const char* host, bool proxyClient) {
        user.reset(new User(m_Server, host, m_Port));
        User& joining = *user;
        if (!waitFor([&] { return joining.linked || joining.lost; }) || !joining.linked)
            return false;
        if (!proxyClient)
        {
            joining.Ask(m_Server);
            return waitFor([&] { return joining.answered || joining.lost; }) && joining.answered;
        }
        const int before = m_Partner->answers;
        joining.Send(nettest::ProxyClientInit(m_Partner->peer->GetOwnAddress()));
        return waitFor([&] { return m_Partner->answers > before || joining.lost; }) && !joining.lost;
    };
    // The partner of a proxy's reader is a relayed server; of a game
    // server's, a player. The idle host is alone in its block.
    const bool partnered = m_Server == ServerKind::kGame || m_Server == ServerKind::kProxy;
    const bool proxy = m_Server == ServerKind::kProxy;
    const auto failed = [&](const char* who, const std::unique_ptr<User>& user) {
        m_SetUpWrong = std::string(" ") + who + (user->lost ? " refused (" + std::to_string(user->lostBy) + ")" : " not answered") + " before the attack;";
        return false;
    };
    // Each round's users have addresses of their own: a link of an earlier
    // round on its way out holds no share of theirs.
    const std::string round = std::to_string(2 + m_Round % 200);
    if (partnered &&
        (!join(m_Partner, ("127.0.1." + round).c_str(), false) || (proxy && m_Partner->relayPort == 0)))
        return failed("partner", m_Partner);
    if (!join(m_Reader, ("127.0.2." + round).c_str(), proxy))
        return failed("reader", m_Reader);
    if (!join(m_Idle, ("127.0." + std::to_string(10 + m_Round % 240) + ".2").c_str(), proxy))
        return failed("idle host", m_Idle);
    return true;
}

void HonestUsers::Step(double seconds)
{
    if (m_Idle)
        m_Idle->Drain(-1);
    if (m_Partner)
        StepPartner(seconds);
    StepReader(seconds);
    StepClient(seconds);
}

void HonestUsers::StepPartner(double seconds)
{
    m_Partner->Drain(-1);
    if (seconds - m_LastTalk < kTalkInterval || !m_Reader)
        return;
    m_LastTalk = seconds;
    // The proxy passes the message as it stands: an engine message (200).
    std::vector<uint8_t> payload(kPartnerBytes, 0x3C);
    payload[0] = 200;
    if (m_Server == ServerKind::kGame)
        m_Partner->Send(HostViewCall(payload));
    else
        m_Partner->Send(ProxyRelay(m_Reader->peer->GetOwnAddress(), payload));
}

void HonestUsers::StepReader(double seconds)
{
    if (!m_Reader)
        return;
    // What the reader hears: its own answers (a table or none, of the master
    // server), or its partner's messages.
    const int answer = m_Server == ServerKind::kGame    ? netkit::kRpc
                       : m_Server == ServerKind::kProxy ? 200
                                                        : JoinAnswer(m_Server);
    const int before = m_Reader->answers;
    m_Reader->Drain(answer, m_Server == ServerKind::kMaster ? netkit::kDatabaseQueryReply : -1);
    if (m_Reader->answers != before)
    {
        m_ReaderAnswers += m_Reader->answers - before;
        m_ReaderAnsweredAt = seconds;
        m_ReaderAwaiting = false;
    }
    // One request at a time (the connection test server takes no more),
    // asked again when its answer is long in coming.
    if (m_Partner || seconds - m_LastAsk < (m_ReaderAwaiting ? kAttemptSeconds : kAskInterval))
        return;
    m_LastAsk = seconds;
    m_ReaderAwaiting = true;
    m_Reader->Ask(m_Server);
}

void HonestUsers::StepClient(double seconds)
{
    if (m_Client)
    {
        const bool wasLinked = m_Client->linked;
        m_Client->Drain(JoinAnswer(m_Server), m_Server == ServerKind::kMaster ? netkit::kDatabaseQueryReply : -1);
        if (!wasLinked && m_Client->linked)
            m_Client->Ask(m_Server);
        const bool served = m_Client->answered && (m_Server != ServerKind::kProxy || m_Client->relayPort != 0);
        if (served)
            ++m_ClientServed;
        if (!served && !m_Client->lost && WallSeconds() - m_ClientStartedAt < kAttemptSeconds)
            return;
        m_Client.reset();
    }
    // One attempt a second at most: the servers' allowances hold.
    if (seconds < 0.0 || WallSeconds() - m_ClientStartedAt < kClientInterval)
        return;
    // A fresh system each time, from an address of its own.
    ++m_ClientAttempts;
    m_ClientStartedAt = WallSeconds();
    static int s_Clients = 0;
    m_Client.reset(new User(m_Server, "127.0.3." + std::to_string(2 + s_Clients++ % 200), m_Port));
}

bool HonestUsers::Served(double attackSeconds) const
{
    return m_ClientServed > 0 && m_ReaderAnsweredAt >= attackSeconds / 2;
}

std::string HonestUsers::Judge(double attackSeconds)
{
    // A client attempt under way when the attack ended may finish.
    while (m_Client && m_ClientServed == 0)
    {
        StepClient(-1.0);
        if (m_Idle)
            m_Idle->Drain(-1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // How a link ended: the server closed it, or nothing was heard of it
    // for the kit's time-out (a busy machine, or a server that did not
    // answer).
    const auto dropped = [](const char* who, const std::unique_ptr<User>& user) {
        const int by = user ? user->lostBy : 0;
        return std::string(" ") + who + " dropped" +
               (by == netkit::kDisconnectionNotification ? " by the server"
                : by == netkit::kConnectionLost          ? " (nothing heard)"
                                                         : "") +
               ";";
    };
    std::string wrong;
    if (m_ClientServed == 0)
        wrong += " client not served in " + std::to_string(m_ClientAttempts) + " tries;";
    if (!m_Idle || !Linked(*m_Idle))
        wrong += dropped("idle host", m_Idle);
    if (!m_Reader || !Linked(*m_Reader))
        wrong += dropped("reader", m_Reader);
    else if (m_ReaderAnsweredAt < attackSeconds / 2)
        wrong += " reader not answered in the attack's second half (" + std::to_string(m_ReaderAnswers) +
                 " answers in all);";
    return wrong;
}

} // namespace hostile
