/*
 * Answers questions about the machine from Linux sources: environment variables, the password
 * database, /proc/self/exe, getifaddrs and the monotonic clock. The functions that read the system
 * for folders, languages and reachability pass what they find to ResolveXdgBaseFolder,
 * PreferredLanguagesFromLocale and ReachabilityFlagsFromInterfaces, which decide from their
 * arguments alone and so can be run on made-up input. Two pieces of state outlive a call here: the
 * bundle path override, guarded by a mutex, and the atomic idle timer flag.
 */
#include "Platform/Device/Device.h"

#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Our subfolder below the user's data and cache homes.
const char kApplicationFolderName[] = "kestrom";

// The device the Linux player stands in for.
const char kReportedHardwareMachine[] = "iPhone3,1";
const char kReportedModelName[] = "iPhone";

std::mutex s_BundlePathMutex;
// Empty means no override, so setting an empty path brings back the executable's folder.
std::string s_BundlePathOverride;

std::atomic<bool> s_IdleTimerDisabled{false};

// Tries HOME, then the password entry of the real user, then /tmp, so the result is never left
// without a folder to build on.
std::string GetHomeFolder()
{
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return home;
    // A service started without a login environment still has a password entry.
    struct passwd entry;
    struct passwd* result = nullptr;
    // Holds the strings that entry points to, pw_dir among them; the return copies the path out
    // before the buffer goes away.
    char buffer[4096];
    // getpwuid_r also returns 0 when the user has no entry and reports that only through a null
    // result, so both are tested.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr)
        return result->pw_dir;
    return "/tmp";
}

std::string GetExecutableFolder()
{
    char path[PATH_MAX];
    // readlink writes no terminator; the byte held back here leaves room for the one added below.
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return ".";
    path[length] = '\0';
    char* lastSlash = strrchr(path, '/');
    // For a program directly in the root, such as "/player", cutting at the slash would leave an
    // empty path.
    if (lastSlash == path)
        return "/";
    if (lastSlash != nullptr)
        *lastSlash = '\0';
    return path;
}

bool IsSet(const char* value)
{
    return value != nullptr && value[0] != '\0';
}

// The language part of a locale name: "de_AT.UTF-8@euro" gives "de".
std::string LanguageOfLocaleName(const char* localeName)
{
    // Without a separator strcspn gives the full length, so "de" stays "de".
    size_t length = strcspn(localeName, "_.@-");
    return std::string(localeName, length);
}

// Expects a name already cut by LanguageOfLocaleName, which is how "C.UTF-8" is recognised as "C".
bool NamesNoLanguage(const std::string& language)
{
    return language.empty() || language == "C" || language == "POSIX";
}

// A link-local IPv6 address is assigned to every interface that is up, cable
// or not, so it says nothing about reaching the internet.
bool IsRoutableAddress(const struct sockaddr* address)
{
    if (address == nullptr)
        return false;
    if (address->sa_family == AF_INET)
        return true;
    // Link-layer entries from getifaddrs have another family and drop out here.
    if (address->sa_family != AF_INET6)
        return false;
    const struct sockaddr_in6* address6 = reinterpret_cast<const struct sockaddr_in6*>(address);
    return !IN6_IS_ADDR_LINKLOCAL(&address6->sin6_addr);
}

bool IsMobileBroadbandInterface(const std::string& name)
{
    // A name shorter than two characters simply compares unequal. "wwan0" matches, "wlan0" does
    // not.
    return name.compare(0, 2, "ww") == 0;
}
} // namespace

std::string DeviceGetMainBundlePath()
{
    {
        // The lock covers the copy made for the return value and ends before the executable's
        // folder is looked up.
        std::lock_guard<std::mutex> lock(s_BundlePathMutex);
        if (!s_BundlePathOverride.empty())
            return s_BundlePathOverride;
    }
    return GetExecutableFolder();
}

void DeviceSetMainBundlePath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(s_BundlePathMutex);
    s_BundlePathOverride = path;
}

std::string ResolveXdgBaseFolder(const char* variableValue, const std::string& homeFolder,
                                 const char* fallbackBelowHome)
{
    // The XDG rules ignore a relative path in the variable.
    if (IsSet(variableValue) && variableValue[0] == '/')
        return variableValue;
    return AppendPathName(homeFolder, fallbackBelowHome);
}

std::string DeviceGetUserDataFolder()
{
    std::string dataHome = ResolveXdgBaseFolder(getenv("XDG_DATA_HOME"), GetHomeFolder(), ".local/share");
    return AppendPathName(dataHome, kApplicationFolderName);
}

std::string DeviceGetSearchPathDirectory(DeviceSearchPathDirectory directory)
{
    std::string folder;
    if (directory == kDeviceDocumentDirectory)
        folder = AppendPathName(DeviceGetUserDataFolder(), "Documents");
    else
        folder = AppendPathName(ResolveXdgBaseFolder(getenv("XDG_CACHE_HOME"), GetHomeFolder(), ".cache"),
                                kApplicationFolderName);
    CreateDirectoryRecursive(folder);
    return folder;
}

std::vector<std::string> PreferredLanguagesFromLocale(const LocaleSettings& settings)
{
    // The message locale is LC_ALL, else LC_MESSAGES, else LANG; as gettext
    // does, a C or POSIX message locale overrides the LANGUAGE list.
    const char* messageLocale = IsSet(settings.lcAll)        ? settings.lcAll
                                : IsSet(settings.lcMessages) ? settings.lcMessages
                                : IsSet(settings.lang)       ? settings.lang
                                                             : "C";
    std::vector<std::string> languages;
    std::string localeLanguage = LanguageOfLocaleName(messageLocale);
    // Tested before LANGUAGE is looked at: LANG=C with LANGUAGE=de gives an empty list.
    if (NamesNoLanguage(localeLanguage))
        return languages;

    // With LANG=de_AT.UTF-8 and LANGUAGE=pt_BR:C:en the result is "pt", "en"; the locale's own
    // "de" is added only when this list yields nothing.
    if (IsSet(settings.language))
    {
        const char* entry = settings.language;
        while (*entry != '\0')
        {
            size_t length = strcspn(entry, ":");
            std::string language = LanguageOfLocaleName(std::string(entry, length).c_str());
            if (!NamesNoLanguage(language))
                languages.push_back(language);
            // Lands on a colon or on the terminator. Only a colon is stepped over, so the loop
            // cannot run past the end, and the empty entry in "de::fr" is dropped above.
            entry += length;
            if (*entry == ':')
                ++entry;
        }
    }
    if (languages.empty())
        languages.push_back(localeLanguage);
    return languages;
}

std::vector<std::string> DeviceGetPreferredLanguages()
{
    LocaleSettings settings = {getenv("LANGUAGE"), getenv("LC_ALL"), getenv("LC_MESSAGES"), getenv("LANG")};
    return PreferredLanguagesFromLocale(settings);
}

uint32_t ReachabilityFlagsFromInterfaces(const std::vector<NetworkInterfaceFact>& interfaces)
{
    bool anyUsable = false;
    bool anyLocalNetwork = false;
    for (const NetworkInterfaceFact& facts : interfaces)
    {
        // All four conditions must hold for the same interface; facts from different interfaces
        // are not combined.
        if (facts.loopback || !facts.up || !facts.running || !facts.hasAddress)
            continue;
        anyUsable = true;
        if (!IsMobileBroadbandInterface(facts.name))
            anyLocalNetwork = true;
    }
    if (!anyUsable)
        return 0;
    // A usable wwan0 alone gives 2 + 262144 = 262146; with a usable wlan0 beside it the result is
    // 2.
    return anyLocalNetwork ? uint32_t(kReachabilityReachable)
                           : uint32_t(kReachabilityReachable | kReachabilityIsWWAN);
}

bool DeviceListNetworkInterfaces(std::vector<NetworkInterfaceFact>& interfaces)
{
    // Cleared before the system call, so a failure leaves the caller an empty list, not old
    // entries.
    interfaces.clear();
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;

    // getifaddrs lists an interface once per address (and once more for its
    // link-layer entry); merge them by name.
    for (struct ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        NetworkInterfaceFact* facts = nullptr;
        for (NetworkInterfaceFact& known : interfaces)
            if (known.name == entry->ifa_name)
                facts = &known;
        if (facts == nullptr)
        {
            interfaces.push_back(NetworkInterfaceFact{entry->ifa_name, false, false, false, false});
            // Taken after push_back, which may move the elements; the pointer is looked up anew
            // for each entry for the same reason.
            facts = &interfaces.back();
        }
        facts->up = (entry->ifa_flags & IFF_UP) != 0;
        facts->running = (entry->ifa_flags & IFF_RUNNING) != 0;
        facts->loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        // Only ever set, not assigned: a later link-local or link-layer entry of the same
        // interface must not undo an address already found.
        if (IsRoutableAddress(entry->ifa_addr))
            facts->hasAddress = true;
        char text[INET_ADDRSTRLEN];
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET &&
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof(text)))
            facts->ipv4Addresses.push_back(text);
    }
    // Names and address texts have been copied into strings by now, so nothing in the result
    // points into the freed list.
    freeifaddrs(list);
    return true;
}

bool DeviceGetReachabilityFlags(uint32_t* outFlags)
{
    std::vector<NetworkInterfaceFact> interfaces;
    // On failure outFlags is left unwritten, so callers must check the return value first.
    if (!DeviceListNetworkInterfaces(interfaces))
        return false;
    *outFlags = ReachabilityFlagsFromInterfaces(interfaces);
    return true;
}

std::string DeviceGetHardwareMachine()
{
    return kReportedHardwareMachine;
}

std::string DeviceGetModelName()
{
    return kReportedModelName;
}

int DeviceGetProcessorCount()
{
    // Keeps the promise of at least 1 even if the count comes back as zero or negative.
    return std::max(GetProcessorCount(), 1);
}

uint64_t DeviceGetMonotonicTicks()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The seconds are widened before multiplying, so the product is formed in 64 bits: 3 s and 5
    // ns give 3000000005.
    return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

void DeviceGetTimebase(uint32_t* outNumerator, uint32_t* outDenominator)
{
    // Ticks are nanoseconds already.
    *outNumerator = 1;
    *outDenominator = 1;
}

void DeviceSetIdleTimerDisabled(bool disabled)
{
    s_IdleTimerDisabled = disabled;
}

bool DeviceIsIdleTimerDisabled()
{
    return s_IdleTimerDisabled;
}
