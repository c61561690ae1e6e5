/*
 * Answers the engine's questions about the device by turning raw platform values into engine
 * values: language codes, reachability flags, hardware names and clock ticks. The pure conversions
 * are separate functions from those that query the device, so they can be called with given input.
 * Answers such as the bundle path, model, generation and language are kept after the first query,
 * while reachability, folders and the idle timer are asked for each time. The location callbacks
 * write one shared record that readers see through a reference.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneDeviceInfo.h"

#include "Platform/Device/Device.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <atomic>

namespace
{
struct LanguageCode
{
    const char* code;
    int language;
};

// Tried in this order; the first match wins. Croatian shares Serbo-Croatian,
// and the old codes "iw" and "in" name Hebrew and Indonesian.
const LanguageCode kLanguageCodes[] = {
    {"af", kSystemLanguageAfrikaans},     {"ar", kSystemLanguageArabic},
    {"eu", kSystemLanguageBasque},        {"be", kSystemLanguageBelarusian},
    {"bg", kSystemLanguageBulgarian},     {"ca", kSystemLanguageCatalan},
    {"zh", kSystemLanguageChinese},       {"hr", kSystemLanguageSerboCroatian},
    {"cs", kSystemLanguageCzech},         {"da", kSystemLanguageDanish},
    {"nl", kSystemLanguageDutch},         {"en", kSystemLanguageEnglish},
    {"et", kSystemLanguageEstonian},      {"fo", kSystemLanguageFaroese},
    {"fi", kSystemLanguageFinnish},       {"fr", kSystemLanguageFrench},
    {"de", kSystemLanguageGerman},        {"el", kSystemLanguageGreek},
    {"he", kSystemLanguageHebrew},        {"iw", kSystemLanguageHebrew},
    {"hu", kSystemLanguageHungarian},     {"is", kSystemLanguageIcelandic},
    {"id", kSystemLanguageIndonesian},    {"in", kSystemLanguageIndonesian},
    {"it", kSystemLanguageItalian},       {"ja", kSystemLanguageJapanese},
    {"ko", kSystemLanguageKorean},        {"lv", kSystemLanguageLatvian},
    {"lt", kSystemLanguageLithuanian},    {"no", kSystemLanguageNorwegian},
    {"pl", kSystemLanguagePolish},        {"pt", kSystemLanguagePortuguese},
    {"ro", kSystemLanguageRomanian},      {"ru", kSystemLanguageRussian},
    {"sr", kSystemLanguageSerboCroatian}, {"sk", kSystemLanguageSlovak},
    {"sl", kSystemLanguageSlovenian},     {"es", kSystemLanguageSpanish},
    {"sv", kSystemLanguageSwedish},       {"th", kSystemLanguageThai},
    {"tr", kSystemLanguageTurkish},       {"uk", kSystemLanguageUkrainian},
    {"vi", kSystemLanguageVietnamese},
};

// Several hardware names may share a number: the three iPad2 entries all give 10.
struct HardwareGeneration
{
    const char* hardwareModel;
    int generation;
};

const HardwareGeneration kHardwareGenerations[] = {
    {"iPhone1,1", 1}, {"iPhone1,2", 2}, {"iPhone2,1", 3}, {"iPod1,1", 4},   {"iPod2,1", 5},
    {"iPod3,1", 6},   {"iPad1,1", 7},   {"iPhone3,1", 8}, {"iPhone3,2", 8}, {"iPod4,1", 9},
    {"iPad2,1", 10},  {"iPad2,2", 10},  {"iPad2,3", 10},
};

// -1 means not detected yet.
std::atomic<int> s_SystemLanguage{-1};

// Converts ticks to seconds with the platform's fraction of nanoseconds per tick. With 125/3, a
// tick is about 41.67 ns, so 24,000,000 ticks make one second.
struct StartupClock
{
    uint64_t startTicks;
    double secondsPerTick;

    StartupClock()
    {
        uint32_t numerator = 1, denominator = 1;
        DeviceGetTimebase(&numerator, &denominator);
        secondsPerTick = double(numerator) * 1e-9 / double(denominator);
        startTicks = DeviceGetMonotonicTicks();
    }
};

void* s_MainWindow = nullptr;
LocationRecord s_LocationRecord;
} // namespace

std::string GetBundlePath()
{
    // Read once: a bundle path set after the first call here is not seen, so PrepareFolders has to
    // run earlier.
    static const std::string s_BundlePath = DeviceGetMainBundlePath();
    return s_BundlePath;
}

std::string GetDocumentsDirectory()
{
    return DeviceGetSearchPathDirectory(kDeviceDocumentDirectory);
}

std::string GetCachesDirectory()
{
    return DeviceGetSearchPathDirectory(kDeviceCachesDirectory);
}

// Only the first preference is looked at: "fr" followed by "en" gives French, while "en-US"
// followed by "fr" gives unknown, because the second entry is never tried.
int SystemLanguageFromPreferredLanguages(const std::vector<std::string>& languages)
{
    // Only a bare two-letter code counts; one with a region suffix is unknown.
    if (languages.empty() || languages[0].size() != 2)
        return kSystemLanguageUnknown;
    for (const LanguageCode& entry : kLanguageCodes)
        if (StrICmp(languages[0].c_str(), entry.code) == 0)
            return entry.language;
    return kSystemLanguageUnknown;
}

int DetectSystemLanguage()
{
    // Two threads may both find -1 and both run the detection; each then stores its result, and
    // later calls return the stored one. A language changed while the program runs is not noticed.
    int language = s_SystemLanguage.load();
    if (language != -1)
        return language;
    language = SystemLanguageFromPreferredLanguages(DeviceGetPreferredLanguages());
    s_SystemLanguage.store(language);
    return language;
}

int InternetReachabilityFromFlags(uint32_t flags)
{
    bool reachable = (flags & kReachabilityReachable) != 0;
    bool connectionRequired = (flags & kReachabilityConnectionRequired) != 0;
    bool viaCarrier = (flags & kReachabilityIsWWAN) != 0;
    // A connection that must still be set up counts as reachable only over the carrier network.
    // Reachable plus connection-required gives kNotReachable; adding the WWAN flag gives the
    // carrier result.
    if (!reachable || (connectionRequired && !viaCarrier))
        return kNotReachable;
    return viaCarrier ? kReachableViaCarrierDataNetwork : kReachableViaLocalAreaNetwork;
}

int GetInternetReachability()
{
    uint32_t flags = 0;
    // A failed query is reported as no network.
    if (!DeviceGetReachabilityFlags(&flags))
        return kNotReachable;
    return InternetReachabilityFromFlags(flags);
}

int DeviceGenerationFromHardwareModel(const std::string& hardwareModel)
{
    // The whole name must match: "iPhone3,2" gives 8, but a name outside the table, such as
    // "iPad2,4", gives 0.
    for (const HardwareGeneration& entry : kHardwareGenerations)
        if (hardwareModel == entry.hardwareModel)
            return entry.generation;
    return 0;
}

int GetDeviceGeneration()
{
    // The hardware cannot change during a run, so the lookup is done once; initialising a local
    // static is thread-safe in C++.
    static const int s_Generation = DeviceGenerationFromHardwareModel(DeviceGetHardwareMachine());
    return s_Generation;
}

std::string GetDeviceModel()
{
    static const std::string s_Model = DeviceGetModelName();
    return s_Model;
}

int CountProcessors()
{
    return DeviceGetProcessorCount();
}

double GetTimeSinceStartup()
{
    // Time zero is the first call to this function, not the start of the process, so start-up has
    // to call it early for the name to hold.
    static const StartupClock s_Clock;
    // Subtracting as integers first keeps the precision that large tick counts would lose as
    // doubles.
    return double(DeviceGetMonotonicTicks() - s_Clock.startTicks) * s_Clock.secondsPerTick;
}

void SetIdleTimerEnabled(int enabled)
{
    // The device's switch is a disable flag, so the meaning is inverted here and again in
    // IsIdleTimerEnabled.
    DeviceSetIdleTimerDisabled(enabled == 0);
}

bool IsIdleTimerEnabled()
{
    return !DeviceIsIdleTimerDisabled();
}

void StoreScreenSize(int width, int height)
{
    ScreenManager* screen = GetScreenManagerPtr();
    // Without a manager the size is logged as an error and dropped; it is not kept for later, so
    // the caller must send it again.
    if (screen == nullptr)
    {
        ErrorString("StoreScreenSize: the screen manager does not exist yet.");
        return;
    }
    // Stores the size exactly as given. Unlike SetResolutionImmediate, this does not order the
    // sides by orientation, inform the renderer or write preferences.
    screen->SetScreenSize(width, height);
}

void SetMainWindow(void* window)
{
    s_MainWindow = window;
}

void PlatformWillLoadLevel()
{
}

void PlatformSetPaused()
{
}

// The reference is to the live record, which the next update changes in place; copy it to keep one
// fix.
const LocationRecord& GetLocationRecord()
{
    return s_LocationRecord;
}

void LocationServiceDidUpdate(const LocationFix& location)
{
    // A new fix also ends an earlier failed state.
    s_LocationRecord.status = LocationRecord::kRunning;
    // Narrowing to float costs precision: between 128 and 180 degrees neighbouring floats are
    // about 0.000015 degrees apart, roughly 1.7 metres of longitude at the equator. The timestamp
    // is not narrowed here.
    s_LocationRecord.latitude = float(location.latitude);
    s_LocationRecord.longitude = float(location.longitude);
    s_LocationRecord.altitude = float(location.altitude);
    s_LocationRecord.horizontalAccuracy = float(location.horizontalAccuracy);
    s_LocationRecord.verticalAccuracy = float(location.verticalAccuracy);
    s_LocationRecord.timestamp = location.timestamp;
}

void LocationServiceDidFail()
{
    // Only the status changes, so the last known position stays readable after a failure; check
    // the status before relying on the coordinates.
    s_LocationRecord.status = LocationRecord::kFailed;
}
