/*
 * Reads the service keys from parsed settings and starts the launch clients with them before
 * handing over to the engine's start function. A key is kept only if it is a string of the
 * expected form; otherwise it stays empty, and an empty key later keeps its client from being
 * started. Problems with keys or clients end in a warning, not in a stopped launch. RunLaunchHook
 * publishes the clients to their bridges and returns the start function's answer.
 */
#include "Plugins/LaunchHook.h"

#include "Platform/Ads/AdService.h"
#include "Platform/Analytics/AnalyticsService.h"
#include "Platform/GameService/GameService.h"
#include "Plugins/AdBridge.h"
#include "Plugins/AnalyticsBridge.h"
#include "Plugins/Json/JsonValue.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace
{

// The launch's warnings come before the player's settings open the log's
// console, which would drop them: they are printed as the launch line is,
// and reach the log's listeners as entries.
void LaunchWarning(const std::string& line)
{
    if (!IsConsoleOpen())
    {
        std::puts(line.c_str());
        std::fflush(stdout);
    }
    WarningString(line);
}

bool IsAnalyticsKey(const std::string& key)
{
    return key.size() == 20 && std::all_of(key.begin(), key.end(), [](char c)
                                           { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// Accepts the 8-4-4-4-12 grouping, with hyphens at indexes 8, 13, 18 and 23 and upper-case
// hexadecimal digits elsewhere. Lower-case digits or surrounding braces are refused.
bool IsUpperCaseGuid(const std::string& key)
{
    if (key.size() != 36)
        return false;
    for (size_t i = 0; i < key.size(); ++i)
    {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = key[i];
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// An absent key passes silently, while one of the wrong type or form gets a warning with its name
// but not its value. Either way outKey is left alone, so the caller must have emptied it. A null
// isValid accepts any string.
void ReadKey(const JsonValue& keys, const char* name, bool (*isValid)(const std::string&), std::string& outKey)
{
    const JsonValue* value = keys.Find(name);
    if (value == nullptr)
        return;
    if (value->GetKind() == JsonValue::kString && (isValid == nullptr || isValid(value->GetString())))
        outKey = value->GetString();
    else
        LaunchWarning(FormatString("The service key \"%s\" is not of its form; that client stays off.", name));
}

} // namespace

bool ReadServiceKeys(const JsonValue& root, ServiceKeys& outKeys, std::string& outReason)
{
    // Resetting first ensures that no key from an earlier read survives, also when "keys" is
    // refused below.
    outKeys = ServiceKeys();
    const JsonValue* keys = root.Find("keys");
    if (keys == nullptr)
        return true;
    if (keys->GetKind() != JsonValue::kObject)
    {
        outReason = "\"keys\" must be an object";
        return false;
    }
    ReadKey(*keys, "analytics", &IsAnalyticsKey, outKeys.analyticsKey);
    ReadKey(*keys, "adIntegration", &IsUpperCaseGuid, outKeys.adIntegrationKey);
    ReadKey(*keys, "adSecret", &IsUpperCaseGuid, outKeys.adSecretKey);
    ReadKey(*keys, "socialAppId", nullptr, outKeys.socialAppId);
    ReadKey(*keys, "socialApiKey", nullptr, outKeys.socialApiKey);
    // Malformed single keys do not change the result; false is kept for a "keys" that is no
    // object.
    return true;
}

bool ParseServiceKeys(const std::string& text, ServiceKeys& outKeys, std::string& outReason)
{
    JsonValue root;
    // The second read runs only if the text gave an object; otherwise outKeys keeps its former
    // content.
    return ReadPlatformServicesObject(text, root, outReason) && ReadServiceKeys(root, outKeys, outReason);
}

ServiceKeys ServiceKeysOf(const JsonValue& root)
{
    ServiceKeys keys;
    std::string reason;
    if (!ReadServiceKeys(root, keys, reason))
        LaunchWarning(FormatString("%s is not valid (%s); the services have no keys.", kPlatformServicesFileName,
                                   reason.c_str()));
    return keys;
}

bool RunLaunchHook(const ServiceKeys& keys, const LaunchClients& clients, const std::function<bool()>& startKestrom)
{
    AnalyticsService* analytics = clients.analytics;
    if (analytics != nullptr)
    {
        // Offers are enabled and the bridge is set before the session starts, so the delegate is
        // in place by then. If the session does not start, the bridge is cleared again.
        analytics->SetVideoOffersEnabled(true);
        SetAnalyticsService(analytics); // installs the video-offer delegate
        if (keys.analyticsKey.empty() || !analytics->StartSession(keys.analyticsKey))
        {
            LaunchWarning("The analytics service has no API key; its client is off.");
            SetAnalyticsService(nullptr);
        }
    }
    AdService* ads = clients.ads;
    if (ads != nullptr)
    {
        // The empty checks come first, so Connect is never called without both keys. Unlike the
        // analytics client, this one reaches its bridge only after it has connected.
        if (keys.adIntegrationKey.empty() || keys.adSecretKey.empty() ||
            !ads->Connect(keys.adIntegrationKey, keys.adSecretKey))
        {
            LaunchWarning("The ad network has no keys; its client is off.");
            SetAdService(nullptr);
        }
        else
            SetAdService(ads);
    }
    // The launch line, printed as the shell's own would be (before the
    // player's settings open the log's console).
    std::puts("Start kestrom from costum hook!");
    // Reached on each path above, with or without clients. The function must not be empty, since
    // calling an empty std::function throws.
    return startKestrom();
}
