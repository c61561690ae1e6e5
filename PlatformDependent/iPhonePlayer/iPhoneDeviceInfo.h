#pragma once
// The engine's questions about the device and its environment: folders, the
// system language, internet reachability, the hardware generation and model,
// processors, the clock since start-up and the idle timer, plus the hooks the
// shell and the player call at fixed points. Facts that cannot change while
// the process runs are computed on first use and kept.

#include <cstdint>
#include <string>
#include <vector>

enum SystemLanguage
{
    kSystemLanguageAfrikaans = 0,
    kSystemLanguageArabic,
    kSystemLanguageBasque,
    kSystemLanguageBelarusian,
    kSystemLanguageBulgarian,
    kSystemLanguageCatalan,
    kSystemLanguageChinese,
    kSystemLanguageCzech,
    kSystemLanguageDanish,
    kSystemLanguageDutch,
    kSystemLanguageEnglish,
    kSystemLanguageEstonian,
    kSystemLanguageFaroese,
    kSystemLanguageFinnish,
    kSystemLanguageFrench,
    kSystemLanguageGerman,
    kSystemLanguageGreek,
    kSystemLanguageHebrew,
    kSystemLanguageHungarian,
    kSystemLanguageIcelandic,
    kSystemLanguageIndonesian,
    kSystemLanguageItalian,
    kSystemLanguageJapanese,
    kSystemLanguageKorean,
    kSystemLanguageLatvian,
    kSystemLanguageLithuanian,
    kSystemLanguageNorwegian,
    kSystemLanguagePolish,
    kSystemLanguagePortuguese,
    kSystemLanguageRomanian,
    kSystemLanguageRussian,
    kSystemLanguageSerboCroatian,
    kSystemLanguageSlovak,
    kSystemLanguageSlovenian,
    kSystemLanguageSpanish,
    kSystemLanguageSwedish,
    kSystemLanguageThai,
    kSystemLanguageTurkish,
    kSystemLanguageUkrainian,
    kSystemLanguageVietnamese,
    kSystemLanguageUnknown,
};

enum InternetReachability
{
    kNotReachable = 0,
    kReachableViaCarrierDataNetwork = 1,
    kReachableViaLocalAreaNetwork = 2,
};

// Folders -------------------------------------------------------------------

std::string GetBundlePath();
std::string GetDocumentsDirectory();
std::string GetCachesDirectory();

// System language -------------------------------------------------------------

int DetectSystemLanguage();
// The language of the first preferred language when it is a two-letter code
// of the table (any case); unknown otherwise.
int SystemLanguageFromPreferredLanguages(const std::vector<std::string>& languages);

// Reachability ----------------------------------------------------------------

// Asked anew on every call.
int GetInternetReachability();
int InternetReachabilityFromFlags(uint32_t flags);

// Hardware --------------------------------------------------------------------

// The hardware generation by model string; 0 for a model not known.
int GetDeviceGeneration();
int DeviceGenerationFromHardwareModel(const std::string& hardwareModel);
std::string GetDeviceModel();
int CountProcessors();

// Seconds since the first call, from the monotonic clock.
double GetTimeSinceStartup();

// Idle timer: disabled for 0, enabled for any other value.
void SetIdleTimerEnabled(int enabled);
bool IsIdleTimerEnabled();

// Shell and player hooks --------------------------------------------------------

// Called by surface creation: the screen's size in pixels.
void StoreScreenSize(int width, int height);
// The shell's window; kept, never read back.
void SetMainWindow(void* window);
// Called at the start of a level load and of a level's destruction.
void PlatformWillLoadLevel();
// Called when the player's pause state changes.
void PlatformSetPaused();

// Location service ----------------------------------------------------------------

// What the location service last reported. Nothing starts the service; the
// record only takes its reports.
struct LocationRecord
{
    enum Status
    {
        kStopped = 0,
        kRunning = 2,
        kFailed = 3,
    };
    int32_t status = kStopped;
    float desiredAccuracy = 1000.0f; // metres
    float distanceFilter = 500.0f;   // metres
    float latitude = 0.0f;
    float longitude = 0.0f;
    float altitude = 0.0f;
    float horizontalAccuracy = 0.0f;
    float verticalAccuracy = 0.0f;
    double timestamp = 0.0; // seconds since 1970
};

struct LocationFix
{
    double latitude;
    double longitude;
    double altitude;
    double horizontalAccuracy;
    double verticalAccuracy;
    double timestamp; // seconds since 1970
};

const LocationRecord& GetLocationRecord();
void LocationServiceDidUpdate(const LocationFix& location);
void LocationServiceDidFail();
