#include "Tools/NetServices/NetServicesOptions.h"

#include <cstdlib>
#include <cstring>

namespace netservices
{

namespace
{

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

} // namespace

bool ParseNetServicesOptions(int argc, const char* const* argv, NetServicesOptions& out)
{
    for (int i = 1; i < argc; ++i)
    {
        if (i + 1 >= argc)
            return false;
        const char* option = argv[i];
        const char* value = argv[++i];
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
        else
            return false;
    }
    return true;
}

const char* NetServicesUsage()
{
    return "[--bind HOST] [--master-port PORT] [--facilitator-port PORT] [--proxy-port PORT] [--tester-port PORT] "
           "[--links-per-address N]";
}

} // namespace netservices
