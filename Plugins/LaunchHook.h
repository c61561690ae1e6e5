#pragma once
// The launch hook: at launch, before the engine starts, the analytics and
// video-offer client and the ad network are started with their keys, then
// the shell's StartKestrom runs; it always runs, whatever the services do.
// The keys come from the settings file ("PlatformServices.json" in the
// user-defaults folder, never from the repository or the bundle); a client
// without its keys stays off (one line) and the launch goes on. No key is
// ever logged. Main thread.

#include <functional>
#include <string>

class AdService;
class AnalyticsService;

struct ServiceKeys
{
    std::string analyticsKey;     // 20 upper-case letters and digits
    std::string adIntegrationKey; // a GUID in its 36-character upper-case form
    std::string adSecretKey;      // the same
    std::string socialAppId;      // any text
    std::string socialApiKey;     // any text
};

class JsonValue;
// The settings file's "keys" object (LoadPlatformServices reads the file);
// a key of the wrong form is left empty with a line that names it. False
// with a reason when "keys" is no object.
bool ReadServiceKeys(const JsonValue& root, ServiceKeys& outKeys, std::string& outReason);
// The same of the file's text; false also when the text is no JSON object.
bool ParseServiceKeys(const std::string& text, ServiceKeys& outKeys, std::string& outReason);
// A file without keys, or with a bad "keys" (logged), gives no keys.
ServiceKeys ServiceKeysOf(const JsonValue& root);

// The clients the hook starts; a null one is off.
struct LaunchClients
{
    AnalyticsService* analytics = nullptr;
    AdService* ads = nullptr;
};

// Video offers on, the video-offer delegate, the analytics session, the ad
// network's connection, "Start kestrom from costum hook!", then
// startKestrom, whose answer it returns. A client that does not start is
// turned off in its bridge.
bool RunLaunchHook(const ServiceKeys& keys, const LaunchClients& clients, const std::function<bool()>& startKestrom);
