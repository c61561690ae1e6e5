/*
 * Carries analytics events and the user identifier to the analytics service, and turns the video
 * client's callbacks into script messages and player pauses. An event's two comma-separated lists
 * are paired into parameters, checked for ASCII and given a kind before the service sees them. The
 * service pointer and the one delegate object are shared by all the functions here.
 */
#include "Plugins/AnalyticsBridge.h"

#include "Platform/Analytics/AnalyticsService.h"
#include "Plugins/GameCenterManager.h"
#include "Runtime/Scripting/ScriptMessageQueue.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <vector>

namespace
{

AnalyticsService* s_Service = nullptr;

const char kVideoButtonObject[] = "FlurryClipsButton";

// The hooks are fetched at each call, so a pause function installed after the delegate still takes
// effect; without one the player simply keeps running.
void PausePlayer(bool pause)
{
    GameCenterHooks hooks = GetGameCenterHooks();
    if (hooks.pausePlayer)
        hooks.pausePlayer(pause);
}

// The video client's delegate: the player is paused while the offer is up.
class FlurryClipsDelegate : public VideoOfferDelegate
{
public:
    void VideoOfferWillShow() override { PausePlayer(true); }
    void VideoOfferWillClose() override { PausePlayer(false); }
    void VideoWatched() override { KestromSendMessage(kVideoButtonObject, "VideoFinished", ""); }
    void VideoLeft() override { KestromSendMessage(kVideoButtonObject, "VideoNotFinished", ""); }
};

FlurryClipsDelegate s_VideoDelegate;

// Unequal lists pair to the shorter one; a later name takes the earlier
// one's place, as in a map.
AnalyticsParameters PairParameters(const std::string& names, const std::string& values)
{
    // The names "a,b,a" with the values "1,2,3" give a=3 and b=2: the third pair finds "a" already
    // there and overwrites its value, so "a" keeps its first position. The names "a,b" with the
    // value "1" give a=1 and a warning.
    std::vector<std::string> nameList = SplitAtEvery(names, ',');
    std::vector<std::string> valueList = SplitAtEvery(values, ',');
    if (nameList.size() != valueList.size())
        WarningString(FormatString("LogFlurryEvent: %zu names and %zu values; the first %zu pairs are kept.",
                                   nameList.size(), valueList.size(),
                                   std::min(nameList.size(), valueList.size())));
    AnalyticsParameters parameters;
    for (size_t i = 0; i < std::min(nameList.size(), valueList.size()); ++i)
    {
        auto same = std::find_if(parameters.begin(), parameters.end(),
                                 [&](const auto& parameter) { return parameter.first == nameList[i]; });
        if (same != parameters.end())
            same->second = valueList[i];
        else
            parameters.emplace_back(nameList[i], valueList[i]);
    }
    return parameters;
}

bool IsASCII(const std::string& text)
{
    // Where char is signed, a byte from 0x80 up is negative and would pass the comparison without
    // the cast. An empty text counts as ASCII.
    return std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; });
}

bool IsASCIIEvent(const std::string& name, const AnalyticsParameters* parameters)
{
    if (!IsASCII(name))
        return false;
    if (parameters == nullptr)
        return true;
    return std::all_of(parameters->begin(), parameters->end(), [](const auto& parameter)
                       { return IsASCII(parameter.first) && IsASCII(parameter.second); });
}

const char* TextOrNull(const std::string* text)
{
    return text != nullptr ? text->c_str() : "(null)";
}

} // namespace

void SetAnalyticsService(AnalyticsService* service)
{
    // The delegate is a static object without state, so it can be installed on one service after
    // another and outlives its use by them.
    s_Service = service;
    if (service != nullptr)
        service->SetVideoOfferDelegate(&s_VideoDelegate);
}

void LogAnalyticsUserId(const std::string& userId)
{
    if (s_Service != nullptr)
        s_Service->SetUserId(userId);
}

void LogAnalyticsEvent(const std::string* eventName, int when, const std::string* parameterNames,
                       const std::string* parameterValues)
{
    LogString(FormatString("LogFlurryEvent called with event: %s, when %d, paramNames: %s and paramValues: %s ",
                           TextOrNull(eventName), when, TextOrNull(parameterNames), TextOrNull(parameterValues)));
    AnalyticsParameters parameters;
    // With either list missing, the service gets a null pointer instead of an empty set of
    // parameters, and the ASCII check looks at the name alone.
    const bool hasParameters = parameterNames != nullptr && parameterValues != nullptr;
    if (hasParameters)
    {
        parameters = PairParameters(*parameterNames, *parameterValues);
        PrintfConsole("Flurry Dictionary:\n%s\n", DescribeAnalyticsParameters(parameters).c_str());
    }
    // A missing event name becomes an empty one, which passes the ASCII check and is sent like any
    // other.
    const std::string name = eventName != nullptr ? *eventName : std::string();
    // This check comes before the look at "when", so a text that is not ASCII is reported even for
    // a value that would send nothing.
    if (!IsASCIIEvent(name, hasParameters ? &parameters : nullptr))
    {
        ErrorString("LogFlurryEvent: the event or a parameter is not ASCII text; the event was not sent.");
        return;
    }
    AnalyticsEventKind kind;
    switch (when)
    {
    case -1:
        kind = AnalyticsEventKind::kPlain;
        break;
    case 0:
        kind = AnalyticsEventKind::kTimedStart;
        break;
    case 1:
        kind = AnalyticsEventKind::kTimedEnd;
        break;
    // No kind fits any other value, so the function has to leave before the uninitialized kind is
    // read.
    default:
        return;
    }
    if (s_Service != nullptr)
        s_Service->LogEvent(kind, name, hasParameters ? &parameters : nullptr);
}

void VerifyVideoAvailability()
{
    // A missing service answers "FALSE" instead of staying silent, so a script that waits for the
    // message gets one.
    const bool available = s_Service != nullptr && s_Service->IsVideoAvailable(kVideoOfferHookName);
    KestromSendMessage(kVideoButtonObject, "VideoAvailable", available ? "TRUE" : "FALSE");
}

void LaunchVideoOffer(const std::string& hookName, const std::string& orientation,
                      const std::string& rewardMessage)
{
    if (s_Service != nullptr)
        s_Service->ShowVideoOffer(hookName, orientation, rewardMessage);
}
