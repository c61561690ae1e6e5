/*
 * Turns the command line into a NetServicesOptions and copies its budgets into a server's
 * GuardLimits. ParseNetServicesOptions walks the arguments as pairs of option and value and checks
 * numbers with ParsePort, ParseSize and ParseWhole, which leave their output untouched when they
 * fail. The caller parses first and then calls ApplyTo once for each server's limits.
 */
#include "Tools/NetServices/NetServicesOptions.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace netservices
{

namespace
{

// Takes the text only if it ends with its number: end still at the start means no digits, and
// anything left over, as in 12x, fails too. A number too large for a long comes back from strtol
// as the largest long and fails wherever maximum is smaller.
bool ParseWhole(const char* text, long minimum, long maximum, long& out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < minimum || value > maximum)
        return false;
    out = value;
    return true;
}

bool ParsePort(const char* text, uint16_t& out)
{
    long value = 0;
    if (!ParseWhole(text, 0, 65535, value))
        return false;
    out = uint16_t(value);
    return true;
}

// Bytes, or kibibytes and mebibytes with the suffix K or M.
bool ParseSize(const char* text, size_t& out)
{
    std::string number(text);
    long long unit = 1;
    if (!number.empty() && (number.back() == 'K' || number.back() == 'M'))
    {
        unit = number.back() == 'K' ? 1024 : 1024 * 1024;
        number.pop_back();
    }
    long value = 0;
    const long long maximum = 4096LL * 1024 * 1024;
    // A number may pass the first range check and still be out of range once scaled, so the
    // product is checked again. 64K gives 65536 and is the smallest size taken; 63K gives 64512
    // and fails. A suffix alone leaves an empty number, which ParseWhole rejects.
    if (!ParseWhole(number.c_str(), 1, long(maximum), value) || value * unit < 64 * 1024 || value * unit > maximum)
        return false;
    out = size_t(value * unit);
    return true;
}

} // namespace

// Sets only these fields; the others keep what the server's own limits gave them, such as the
// joinTimeoutMs of FacilitatorLimits. maxLinks is not among them: the caller applies it to
// maxConnections itself.
void NetServicesOptions::ApplyTo(GuardLimits& guard) const
{
    guard.linksPerAddress = linksPerAddress;
    guard.sentBytesPerLink = sentBytesPerLink;
    guard.sentBytesAllLinks = sentBytesAllLinks;
    guard.sentWindowMs = sentWindowMs;
    guard.heldBytesPerLink = heldBytesPerLink;
    guard.heldBytesAllLinks = heldBytesAllLinks;
    guard.idleGiveWayMs = idleGiveWayMs;
}

// On false, out may already hold the options read before the bad one. An option given twice keeps
// its last value.
bool ParseNetServicesOptions(int argc, const char* const* argv, NetServicesOptions& out)
{
    // Known only as the sole argument: in the place of an option beside others, --help fails as
    // unknown.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
    {
        out.help = true;
        return true;
    }
    for (int i = 1; i < argc; ++i)
    {
        if (i + 1 >= argc)
            return false;
        const char* option = argv[i];
        const char* value = argv[++i];
        // Scratch for the counts and seconds; ports and sizes are written straight into out, so
        // their branches only continue. A value that fails its check makes its branch false, no
        // later name matches, and the last else returns false.
        long links = 0;
        if (std::strcmp(option, "--bind") == 0)
            out.bindHost = value;
        else if (std::strcmp(option, "--master-port") == 0 && ParsePort(value, out.masterPort))
            continue;
        else if (std::strcmp(option, "--tester-port") == 0 && ParsePort(value, out.testerPort))
            continue;
        else if (std::strcmp(option, "--facilitator-port") == 0 && ParsePort(value, out.facilitatorPort))
            continue;
        else if (std::strcmp(option, "--proxy-port") == 0 && ParsePort(value, out.proxyPort))
            continue;
        else if (std::strcmp(option, "--links-per-address") == 0 && ParseWhole(value, 1, 65535, links))
            out.linksPerAddress = int(links);
        else if (std::strcmp(option, "--max-links") == 0 && ParseWhole(value, 1, 65535, links))
            out.maxLinks = int(links);
        else if (std::strcmp(option, "--sent-per-link") == 0 && ParseSize(value, out.sentBytesPerLink))
            continue;
        else if (std::strcmp(option, "--sent-all-links") == 0 && ParseSize(value, out.sentBytesAllLinks))
            continue;
        else if (std::strcmp(option, "--sent-window-seconds") == 0 && ParseWhole(value, 0, 3600, links))
            out.sentWindowMs = uint32_t(links * 1000);
        else if (std::strcmp(option, "--held-per-link") == 0 && ParseSize(value, out.heldBytesPerLink))
            continue;
        else if (std::strcmp(option, "--held-all-links") == 0 && ParseSize(value, out.heldBytesAllLinks))
            continue;
        else if (std::strcmp(option, "--idle-seconds") == 0 && ParseWhole(value, 1, 86400, links))
            out.idleGiveWayMs = uint32_t(links * 1000);
        else
            return false;
    }
    return true;
}

const char* NetServicesUsage()
{
    return "[--bind HOST] [--master-port PORT] [--facilitator-port PORT] [--proxy-port PORT] [--tester-port PORT] "
           "[--max-links N] [--links-per-address N] [--sent-per-link SIZE] [--sent-all-links SIZE] [--sent-window-seconds N] "
           "[--held-per-link SIZE] "
           "[--held-all-links SIZE] [--idle-seconds N] [--help]";
}

const char* NetServicesHelp()
{
    // The defaults are written out as text, so changing one in NetServicesOptions or in the limits
    // means changing it here too.
    return "The master server, NAT facilitator, proxy and connection test server in one process.\n"
           "  --bind HOST               the address every server binds (localhost)\n"
           "  --master-port PORT        23466; --facilitator-port 50005; --proxy-port 10746;\n"
           "  --tester-port PORT        10737 (0: any free port)\n"
           "  --max-links N             incoming links each server takes (1024; the tester 256)\n"
           "  --links-per-address N     links one address may hold on each server (16)\n"
           "Budgets of each server (SIZE in bytes, or with a suffix K or M, from 64K to 4096M):\n"
           "  --sent-per-link SIZE      data sent to one link and not acknowledged, on average (2M);\n"
           "                            past it the link is dropped: it does not read what it is\n"
           "                            sent (four times as much at once drops it too)\n"
           "  --sent-all-links SIZE     the same for all links together, at once (32M); past it the\n"
           "                            links holding the most on average are dropped\n"
           "  --sent-window-seconds N   the window of a link's average (5; 0: at every moment)\n"
           "  --held-per-link SIZE      incoming packets one link has not completed (6M)\n"
           "  --held-all-links SIZE     the same for all links together (32M)\n"
           "  --idle-seconds N          on a full proxy, a relay that relayed nothing this long\n"
           "                            gives way to a new server (30)\n";
}

} // namespace netservices
