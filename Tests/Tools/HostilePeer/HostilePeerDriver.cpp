// hostile-peer-driver: runs hostile behaviours from many loopback addresses
// against the real servers, each in its own process, and judges each run
// from outside, while it runs: the server's peak resident memory (the
// kernel's high-water mark, reset before each behaviour) over what it held
// as the behaviour started (at least its idle figure) stays within the
// budget, and honest users (HonestUsers.h: a client
// that comes and goes, an idle host alone in its block, a reader) are
// served throughout the attack.
//
//   hostile-peer-driver --services PROGRAM [--server NAME|all] [--behaviour NAME|all]
//                       [--seconds S] [--addresses N] [--links N] [--seed S]
//                       [--budget-mb M] [--slots N] [--service-slots N]
//
// A case is (server, behaviour, seed); the seed chooses the attackers'
// address range and what random behaviours send, so one case replays with
// --server, --behaviour and --seed. A behaviour runs --seconds (the slow
// readers six times as long), and on, 15 s at most, until the honest users
// were served. Each server process serves every
// behaviour in turn, each from its own range. --slots sets the game
// server's incoming links, and --service-slots each outside server's
// (--max-links; 0 passes no option: the program's own default), so that a
// run's attackers can fill them. Each finding is printed with its case; the
// exit status is 1 when there was one. Only 127.0.0.0/8 is ever addressed.

#include "Platform/NetKit/NetKit.h"
#include "Tests/Tools/HostilePeer/GameServerHost.h"
#include "Tests/Tools/HostilePeer/HonestUsers.h"
#include "Tests/Tools/HostilePeer/HostileBehaviours.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

// What every server may hold for its peers over what it held as an attack started: the sum
// of what its kit peer holds of sent and of incoming data for all links
// (netkit::LinkLimits: 32 MB each).
const double kDefaultBudgetMegabytes = 64.0;
// The driver started again as the game server's host: the pipe for its
// port and its slots follow.
const char* const kGameServerHostFlag = "--game-server-host";
// How long an attack may go on past its time while the honest users have
// not been served yet.
const double kGraceSeconds = 15.0;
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
    // Each server's incoming links: a run's attackers fill them.
    int slots = 32;
    int serviceSlots = 32;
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

// A field of the process's status in MB (VmRSS, VmHWM); -1 when gone.
double StatusMegabytes(pid_t pid, const char* field)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* status = std::fopen(path.c_str(), "r");
    if (status == nullptr)
        return -1.0;
    char line[256];
    double megabytes = -1.0;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof(line), status) != nullptr)
        if (std::strncmp(line, field, length) == 0 && line[length] == ':')
            megabytes = std::atof(line + length + 1) / 1024.0;
    std::fclose(status);
    return megabytes;
}

// The kernel's high-water mark of the process's resident memory starts
// again from what it holds now.
void ResetPeak(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/clear_refs";
    if (FILE* clear = std::fopen(path.c_str(), "w"))
    {
        std::fputs("5", clear);
        std::fclose(clear);
    }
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
            // A program of its own (this one, asked to be the host), so that
            // the settings of its sanitizer are the environment's.
            close(pipeFds[0]);
            const std::string fd = std::to_string(pipeFds[1]), slots = std::to_string(options.slots);
            execl("/proc/self/exe", "hostile-peer-driver", kGameServerHostFlag, fd.c_str(), slots.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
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
    std::vector<std::string> arguments{options.services,
                                             "--bind",
                                             "127.0.0.1",
                                             "--master-port",
                                             std::to_string(ports[0]),
                                             "--facilitator-port",
                                             std::to_string(ports[1]),
                                             "--proxy-port",
                                             std::to_string(ports[2]),
                                             "--tester-port",
                                             std::to_string(ports[3])};
    if (options.serviceSlots != 0)
        arguments.insert(arguments.end(), {"--max-links", std::to_string(options.serviceSlots)});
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
        else if (option == "--slots")
            out.slots = std::atoi(value);
        else if (option == "--service-slots")
            out.serviceSlots = std::atoi(value);
        else
            return false;
    }
    return argc % 2 == 1 && !out.services.empty() && out.seconds > 0.0 && out.addresses > 0 &&
           out.addresses <= 4000 && out.links > 0 && out.links <= 16 && out.slots > 0 && out.serviceSlots >= 0;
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
    if (argc == 4 && std::strcmp(argv[1], kGameServerHostFlag) == 0)
        return hostile::RunGameServerHost(std::atoi(argv[2]), std::atoi(argv[3]));
    Options options;
    if (!ParseOptions(argc, argv, options))
    {
        std::fprintf(stderr,
                     "usage: %s --services PROGRAM [--server NAME|all] [--behaviour NAME|all] [--seconds S] "
                     "[--addresses N] [--links N] [--seed S] [--budget-mb M] [--slots N] [--service-slots N]\n",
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
        if (server.pid <= 0 || server.port == 0 || !hostile::HonestUsers(kind, server.port, 0).SetUp(10.0))
        {
            std::printf("FINDING server=%s: it did not start or serve an honest user\n", serverName.c_str());
            StopServer(server);
            ++findings;
            continue;
        }
        const double idle = StatusMegabytes(server.pid, "VmRSS");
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
            const double seconds = options.seconds * hostile::BehaviourLength(behaviours[b]);
            target.seconds = seconds;
            hostile::HonestUsers honest(kind, server.port, int(b) + 1);
            std::string wrong;
            if (!honest.SetUp(10.0))
                wrong = honest.SetUpWrong();
            // What the process holds as the attack starts (what the allocator
            // kept of the behaviours before it too): the peak's baseline.
            ResetPeak(server.pid);
            const double before = std::max(idle, StatusMegabytes(server.pid, "VmRSS"));
            {
                std::unique_ptr<hostile::Behaviour> behaviour = hostile::MakeBehaviour(behaviours[b], target, random);
                const double start = Now();
                // The honest users are systems of their own: however long the
                // attackers' steps take, they read at their own pace.
                std::atomic<bool> attacking(true);
                std::thread honestSystems([&] {
                    while (attacking)
                    {
                        honest.Step(Now() - start);
                        Sleep(1);
                    }
                });
                // The attack goes on past its time (within a bound) until the
                // honest users were served: on a busy machine they may be slow.
                while ((Now() - start < seconds ||
                        (Now() - start < seconds + kGraceSeconds && !honest.Served(seconds))) &&
                       Alive(server.pid))
                {
                    behaviour->Step(Now() - start);
                    Sleep(1);
                }
                attacking = false;
                honestSystems.join();
                if (wrong.empty())
                    wrong = honest.Judge(seconds);
            }
            const bool alive = Alive(server.pid);
            const double growth = std::max(0.0, StatusMegabytes(server.pid, "VmHWM") - before);
            largestGrowth = std::max(largestGrowth, growth);
            const bool finding = !alive || !wrong.empty() || growth > options.budgetMegabytes;
            findings += finding ? 1 : 0;
            std::printf("%s server=%s behaviour=%s seed=%u addresses=127.%d.*.* peak=+%.1f MB (from +%.1f)%s%s\n",
                        finding ? "FINDING" : "ok", serverName.c_str(), behaviours[b].c_str(), options.seed,
                        target.range, growth, before - idle, wrong.c_str(), alive ? "" : " server died");
            std::fflush(stdout);
            if (!alive)
                break;
        }
        StopServer(server);
    }
    rusage own{}, children{};
    getrusage(RUSAGE_SELF, &own);
    getrusage(RUSAGE_CHILDREN, &children);
    const auto cpu = [](const rusage& usage) {
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    std::printf("cases=%d findings=%d largest growth=%.1f MB (budget %.0f MB) wall=%.0f s cpu driver=%.1f s "
                "servers=%.1f s\n",
                cases, findings, largestGrowth, options.budgetMegabytes, Now(), cpu(own), cpu(children));
    return findings == 0 ? 0 : 1;
}
