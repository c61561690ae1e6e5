// hostile-peer-driver: runs hostile behaviours from many loopback addresses
// against the real servers, each in its own process, and judges each run
// from outside: the server's resident memory (over what it held idle, with
// an honest user served) stays within the budget, and an honest user from
// 127.0.0.1 is still served afterwards.
//
//   hostile-peer-driver --services PROGRAM [--server NAME|all] [--behaviour NAME|all]
//                       [--seconds S] [--addresses N] [--links N] [--seed S]
//                       [--budget-mb M] [--idle-seconds N]
//
// A case is (server, behaviour, seed); the seed chooses the attackers'
// address range and what random behaviours send, so one case replays with
// --server, --behaviour and --seed. Each server process serves every
// behaviour in turn, each from its own range. Each finding is printed with
// its case; the exit status is 1 when there was one. Only 127.0.0.0/8 is
// ever addressed.

#include "Platform/NetKit/NatTypeDetection.h"
#include "Platform/NetKit/NetKit.h"
#include "Tests/Tools/HostilePeer/GameServerHost.h"
#include "Tests/Tools/HostilePeer/HostileBehaviours.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

// What every server may hold for its peers over what it held idle: the sum
// of what its kit peer holds of sent and of incoming data for all links
// (netkit::LinkLimits: 32 MB each).
const double kDefaultBudgetMegabytes = 64.0;
// The game server's slots: more than a short run's attackers of one kind.
const int kGameServerSlots = 64;
// Under AddressSanitizer every allocation carries its redzones (ENet's
// many small commands double in size) and freed memory waits in a
// quarantine: the servers run with a small quarantine and the budget is
// scaled by this factor.
#if defined(__SANITIZE_ADDRESS__)
const double kAllocatorOverhead = 2.0;
#else
const double kAllocatorOverhead = 1.0;
#endif

struct Options
{
    std::string services;
    std::string server = "all";
    std::string behaviour = "all";
    double seconds = 2.0;
    int addresses = 8;
    int links = 4;
    unsigned seed = 1;
    double budgetMegabytes = kDefaultBudgetMegabytes;
    int idleSeconds = 2;
};

double Now()
{
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return duration<double>(steady_clock::now() - start).count();
}

void Sleep(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

double ResidentMegabytes(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* status = std::fopen(path.c_str(), "r");
    if (status == nullptr)
        return -1.0;
    char line[256];
    double megabytes = -1.0;
    while (std::fgets(line, sizeof(line), status) != nullptr)
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            megabytes = std::atof(line + 6) / 1024.0;
    std::fclose(status);
    return megabytes;
}

bool Alive(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

// A free UDP port of 127.0.0.1 (free when asked).
uint16_t FreePort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    uint16_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

struct ServerProcess
{
    pid_t pid = -1;
    uint16_t port = 0;
};

ServerProcess StartServer(hostile::ServerKind kind, const Options& options)
{
    ServerProcess server;
    if (kind == hostile::ServerKind::kGame)
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return server;
        server.pid = fork();
        if (server.pid == 0)
        {
            close(pipeFds[0]);
            _exit(hostile::RunGameServerHost(pipeFds[1], kGameServerSlots));
        }
        close(pipeFds[1]);
        if (read(pipeFds[0], &server.port, sizeof(server.port)) != ssize_t(sizeof(server.port)))
            server.port = 0;
        close(pipeFds[0]);
        return server;
    }
    uint16_t ports[4];
    for (uint16_t& port : ports)
        port = FreePort();
    const size_t index = size_t(kind) - 1;
    server.port = ports[index];
    const std::vector<std::string> arguments{options.services,
                                             "--bind",
                                             "127.0.0.1",
                                             "--master-port",
                                             std::to_string(ports[0]),
                                             "--facilitator-port",
                                             std::to_string(ports[1]),
                                             "--proxy-port",
                                             std::to_string(ports[2]),
                                             "--tester-port",
                                             std::to_string(ports[3]),
                                             "--idle-seconds",
                                             std::to_string(options.idleSeconds)};
    server.pid = fork();
    if (server.pid == 0)
    {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // HOSTILE_DEBUG keeps the server's log.
        if (std::getenv("HOSTILE_DEBUG") == nullptr && std::freopen("/dev/null", "w", stdout) == nullptr)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return server;
}

void StopServer(const ServerProcess& server)
{
    if (server.pid <= 0)
        return;
    kill(server.pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200 && waitpid(server.pid, &status, WNOHANG) == 0; ++i)
        Sleep(10);
    if (waitpid(server.pid, &status, WNOHANG) == 0)
    {
        kill(server.pid, SIGKILL);
        waitpid(server.pid, &status, 0);
    }
}

struct AdmitAll : netkit::PeerPlugin
{
    bool Admits(const netkit::SystemAddress&, const uint8_t*, size_t) override { return true; }
};

// An honest user from 127.0.0.1: joins, asks the join request and waits
// for its answer, trying again while the server is full, within the time.
// Of the connection test server it asks its NAT type, echoing the probe.
bool HonestUserServed(hostile::ServerKind kind, uint16_t port, double seconds)
{
    AdmitAll admitAll;
    netkit::NatTypeDetectionClient detection;
    const double until = Now() + seconds;
    while (Now() < until)
    {
        std::unique_ptr<netkit::Peer> peer = netkit::CreateEnetPeer();
        if (!peer || !peer->Startup(1, "127.0.0.1", 0))
            return false;
        peer->AttachPlugin(kind == hostile::ServerKind::kTester ? static_cast<netkit::PeerPlugin*>(&detection)
                                                                : &admitAll);
        peer->Connect("127.0.0.1", port, "");
        bool refused = false, served = false;
        const double attemptUntil = std::min(until, Now() + 3.0);
        while (!refused && !served && Now() < attemptUntil)
        {
            while (std::unique_ptr<netkit::Packet> packet = peer->Receive())
            {
                const int number = packet->data.empty() ? -1 : packet->data[0];
                if (number == netkit::kConnectionAccepted && kind == hostile::ServerKind::kTester)
                    detection.Detect(*peer, packet->sender);
                else if (number == netkit::kConnectionAccepted)
                {
                    const std::vector<uint8_t> request = hostile::JoinRequest(kind, peer->GetOwnAddress().port);
                    peer->Send(request.data(), request.size(), netkit::kHighPriority, netkit::kReliableOrdered, 0,
                               packet->sender, false);
                }
                else if (number == hostile::JoinAnswer(kind))
                    served = true;
                else if (number >= netkit::kConnectionAttemptFailed && number <= netkit::kInvalidPassword &&
                         number != netkit::kNewIncomingConnection && number != netkit::kAlreadyConnected)
                    refused = true;
            }
            Sleep(1);
        }
        peer->DetachPlugin(&admitAll);
        peer->DetachPlugin(&detection);
        peer->Shutdown(100);
        if (served)
            return true;
        Sleep(200);
    }
    return false;
}

bool ParseOptions(int argc, char** argv, Options& out)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--services")
            out.services = value;
        else if (option == "--server")
            out.server = value;
        else if (option == "--behaviour")
            out.behaviour = value;
        else if (option == "--seconds")
            out.seconds = std::atof(value);
        else if (option == "--addresses")
            out.addresses = std::atoi(value);
        else if (option == "--links")
            out.links = std::atoi(value);
        else if (option == "--seed")
            out.seed = unsigned(std::strtoul(value, nullptr, 10));
        else if (option == "--budget-mb")
            out.budgetMegabytes = std::atof(value);
        else if (option == "--idle-seconds")
            out.idleSeconds = std::atoi(value);
        else
            return false;
    }
    return argc % 2 == 1 && !out.services.empty() && out.seconds > 0.0 && out.addresses > 0 &&
           out.addresses <= 4000 && out.links > 0 && out.links <= 16 && out.idleSeconds > 0;
}

std::vector<std::string> Chosen(const std::string& choice, const std::vector<std::string>& all)
{
    if (choice == "all")
        return all;
    if (std::find(all.begin(), all.end(), choice) == all.end())
        return {};
    return {choice};
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
    {
        std::fprintf(stderr,
                     "usage: %s --services PROGRAM [--server NAME|all] [--behaviour NAME|all] [--seconds S] "
                     "[--addresses N] [--links N] [--seed S] [--budget-mb M] [--idle-seconds N]\n",
                     argv[0]);
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    if (kAllocatorOverhead != 1.0)
    {
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string asanOptions = std::string(asan != nullptr ? asan : "") + ":quarantine_size_mb=16";
        setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
    }
    options.budgetMegabytes *= kAllocatorOverhead;
    const std::vector<std::string> servers = Chosen(options.server, hostile::ServerNames());
    const std::vector<std::string> behaviours = Chosen(options.behaviour, hostile::BehaviourNames());
    if (servers.empty() || behaviours.empty())
    {
        std::fprintf(stderr, "unknown server or behaviour\n");
        return 2;
    }
    int cases = 0, findings = 0;
    double largestGrowth = 0.0;
    for (const std::string& serverName : servers)
    {
        hostile::ServerKind kind;
        hostile::ServerKindOf(serverName, kind);
        const ServerProcess server = StartServer(kind, options);
        if (server.pid <= 0 || server.port == 0 || !HonestUserServed(kind, server.port, 10.0))
        {
            std::printf("FINDING server=%s: it did not start or serve an honest user\n", serverName.c_str());
            StopServer(server);
            ++findings;
            continue;
        }
        const double idle = ResidentMegabytes(server.pid);
        std::printf("server=%s port=%u idle=%.1f MB\n", serverName.c_str(), unsigned(server.port), idle);
        for (size_t b = 0; b < behaviours.size(); ++b)
        {
            ++cases;
            const size_t index = size_t(std::find(hostile::BehaviourNames().begin(), hostile::BehaviourNames().end(),
                                                  behaviours[b]) -
                                        hostile::BehaviourNames().begin());
            std::mt19937 random(options.seed * 7919u + unsigned(index));
            hostile::Target target;
            target.server = kind;
            target.port = server.port;
            target.range = 1 + int((options.seed * 13 + index) % 250);
            target.addresses = options.addresses;
            target.linksPerAddress = options.links;
            double peak = idle;
            {
                std::unique_ptr<hostile::Behaviour> behaviour = hostile::MakeBehaviour(behaviours[b], target, random);
                const double start = Now();
                double lastSample = 0.0;
                while (Now() - start < options.seconds && Alive(server.pid))
                {
                    behaviour->Step(Now() - start);
                    if (Now() - lastSample >= 0.1)
                    {
                        lastSample = Now();
                        peak = std::max(peak, ResidentMegabytes(server.pid));
                    }
                    Sleep(1);
                }
            }
            const bool alive = Alive(server.pid);
            // Joined links give way once silent for the idle time.
            const bool served = alive && HonestUserServed(kind, server.port, options.idleSeconds + 6.0);
            peak = std::max(peak, ResidentMegabytes(server.pid));
            const double growth = peak - idle;
            largestGrowth = std::max(largestGrowth, growth);
            const bool finding = !alive || !served || growth > options.budgetMegabytes;
            findings += finding ? 1 : 0;
            std::printf("%s server=%s behaviour=%s seed=%u addresses=127.%d.*.* peak=+%.1f MB honest=%s%s\n",
                        finding ? "FINDING" : "ok", serverName.c_str(), behaviours[b].c_str(), options.seed,
                        target.range, growth, served ? "served" : "not served", alive ? "" : " server died");
            std::fflush(stdout);
            if (!alive)
                break;
        }
        StopServer(server);
    }
    std::printf("cases=%d findings=%d largest growth=%.1f MB (budget %.0f MB)\n", cases, findings, largestGrowth,
                options.budgetMegabytes);
    return findings == 0 ? 0 : 1;
}
