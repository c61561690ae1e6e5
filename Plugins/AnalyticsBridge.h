#pragma once
// The analytics and video-offer bridge: the user identifier and events go to
// the analytics service; the video client's answers go to the script object
// "FlurryClipsButton" through the native-to-script queue. Without a service
// (no key at launch) events are dropped and no video is available. Main
// thread.

#include <string>

class AnalyticsService;

// The service the bridge speaks to; null turns the client off. Not owned.
// The bridge installs its video-offer delegate on it: the player pauses
// while an offer is up, and the outcome goes to "FlurryClipsButton" as
// "VideoFinished" or "VideoNotFinished".
void SetAnalyticsService(AnalyticsService* service);

void LogAnalyticsUserId(const std::string& userId);
// when: -1 a plain event, 0 the start of a timed event, 1 its end; any other
// value only logs. Parameters exist when both lists do: each is split at
// every ",", and a name pairs with the value at its position (the shorter
// list decides how many). A name or parameter that is not ASCII refuses the
// event (logged).
void LogAnalyticsEvent(const std::string* eventName, int when, const std::string* parameterNames,
                       const std::string* parameterValues);
// Queues "VideoAvailable" with "TRUE" or "FALSE" at once.
void VerifyVideoAvailability();
// Opens the full-screen video offer, playing on its own, no reward image.
void LaunchVideoOffer(const std::string& hookName, const std::string& orientation,
                      const std::string& rewardMessage);

// The video offers' hook name.
const char* const kVideoOfferHookName = "ZentrelVantor_FreeCoins";
