#pragma once
// The machine's answers to the engine's device questions: folders, the user's
// languages, network reachability, hardware identity, processor count, a
// monotonic clock and the idle timer. The engine's device layer caches and
// interprets them; this layer only reads Linux.

#include <cstdint>
#include <string>
#include <vector>

// Folders ---------------------------------------------------------------------

// The folder that holds the bundle's "Data" folder: the player's bundle option
// when it set one, else the folder of the running executable.
std::string DeviceGetMainBundlePath();
void DeviceSetMainBundlePath(const std::string& path);

// Our folder under the user's data home ($XDG_DATA_HOME, else ~/.local/share).
std::string DeviceGetUserDataFolder();

enum DeviceSearchPathDirectory
{
    kDeviceDocumentDirectory,
    kDeviceCachesDirectory,
};
// Documents live under the user data folder, Caches under the user's cache
// home ($XDG_CACHE_HOME, else ~/.cache). The folder is made when missing, as
// it always exists on the device.
std::string DeviceGetSearchPathDirectory(DeviceSearchPathDirectory directory);

// The XDG rule for one base folder: the variable when it holds an absolute
// path, else the home folder joined with the fallback.
std::string ResolveXdgBaseFolder(const char* variableValue, const std::string& homeFolder,
                                 const char* fallbackBelowHome);

// Languages -------------------------------------------------------------------

// The locale variables that decide the user's languages, as getenv gives them.
struct LocaleSettings
{
    const char* language;   // LANGUAGE: a colon-separated preference list
    const char* lcAll;      // LC_ALL
    const char* lcMessages; // LC_MESSAGES
    const char* lang;       // LANG
};
// The user's languages in preference order, each a language code without
// territory, code set or modifier ("pt_BR.UTF-8" gives "pt"). The C and POSIX
// locales name no language.
std::vector<std::string> PreferredLanguagesFromLocale(const LocaleSettings& settings);
std::vector<std::string> DeviceGetPreferredLanguages();

// Reachability ----------------------------------------------------------------

enum DeviceReachabilityFlags
{
    kReachabilityReachable = 1 << 1,
    kReachabilityConnectionRequired = 1 << 2,
    kReachabilityIsWWAN = 1 << 18, // the route is the carrier's data network
};

struct NetworkInterfaceFact
{
    std::string name;
    bool up;
    bool running;
    bool loopback;
    bool hasAddress; // an IPv4 or IPv6 address is assigned
    // Dotted text of each IPv4 address, in the system's order.
    std::vector<std::string> ipv4Addresses = {};
};
// The device's interfaces with their state and addresses; false when they
// cannot be listed.
bool DeviceListNetworkInterfaces(std::vector<NetworkInterfaceFact>& outInterfaces);
// Reachable when an interface other than loopback is up, running and has an
// address; the route counts as the carrier's when only mobile broadband
// interfaces ("ww...") qualify.
uint32_t ReachabilityFlagsFromInterfaces(const std::vector<NetworkInterfaceFact>& interfaces);
// False when the interfaces cannot be listed.
bool DeviceGetReachabilityFlags(uint32_t* outFlags);

// Hardware --------------------------------------------------------------------

// The hardware model string and model name that the player reports as its
// own: the device it stands in for, not the Linux machine.
std::string DeviceGetHardwareMachine();
std::string DeviceGetModelName();
// Processors online; at least 1.
int DeviceGetProcessorCount();

// A monotonic tick count and the factor numerator / denominator that turns
// ticks into nanoseconds.
uint64_t DeviceGetMonotonicTicks();
void DeviceGetTimebase(uint32_t* outNumerator, uint32_t* outDenominator);

// The idle timer dims the screen of an idle device; here it only keeps its
// state.
void DeviceSetIdleTimerDisabled(bool disabled);
bool DeviceIsIdleTimerDisabled();
