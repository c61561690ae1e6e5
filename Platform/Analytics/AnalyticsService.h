#pragma once
// The local stand-in for the analytics service: the user identifier and
// every event (plain, or the start or end of a timed one, each with its
// parameters or none) go as one JSON line each to a log file, appended and
// flushed at once, so a test or a developer reads what the game reported.
// Whether a video offer is available for a hook, and how the player leaves
// a video, are settings. A video offer is a logged modal screen: it tells
// its delegate, on the main run loop, that it is about to show, and when its
// "done" is pressed the outcome (watched to the end, left early, or none, as
// a lost answer) and that it is about to close. Nothing goes to a network.
// Main thread.

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class JsonValue;
class ModalWrapper;

enum class VideoOfferOutcome
{
    kWatched,
    kLeft,
    kNoAnswer,
};

struct AnalyticsSettings
{
    bool videoAvailable = true;
    VideoOfferOutcome videoOutcome = VideoOfferOutcome::kWatched;
};

// The video client's calls, on the main run loop.
class VideoOfferDelegate
{
public:
    virtual ~VideoOfferDelegate() = default;
    virtual void VideoOfferWillShow() = 0;
    virtual void VideoOfferWillClose() = 0;
    virtual void VideoWatched() = 0;
    virtual void VideoLeft() = 0;
};

// Event parameters in the caller's order; a name given twice keeps its
// place and takes the later value.
typedef std::vector<std::pair<std::string, std::string>> AnalyticsParameters;

enum class AnalyticsEventKind
{
    kPlain,
    kTimedStart,
    kTimedEnd,
};

class AnalyticsService
{
public:
    // The log is opened for appending; a log that cannot be opened is
    // reported once and the service drops what it is given.
    AnalyticsService(const AnalyticsSettings& settings, const std::string& logPath);
    ~AnalyticsService();
    AnalyticsService(const AnalyticsService&) = delete;
    AnalyticsService& operator=(const AnalyticsService&) = delete;

    // Starts the session; false (logged, the key never) when the key is
    // empty. Events before a session are dropped.
    bool StartSession(const std::string& apiKey);
    bool IsSessionStarted() const { return m_SessionStarted; }
    void SetVideoOffersEnabled(bool enabled) { m_VideoOffersEnabled = enabled; }
    void SetUserId(const std::string& userId);
    // parameters null: the event carries none.
    void LogEvent(AnalyticsEventKind kind, const std::string& name, const AnalyticsParameters* parameters);
    bool IsVideoAvailable(const std::string& hookName) const;
    // Not owned; null: nobody hears the offers.
    void SetVideoOfferDelegate(VideoOfferDelegate* delegate) { m_Delegate = delegate; }
    // Opens the full-screen offer for the hook; false (logged) when none is
    // available or one is already up.
    bool ShowVideoOffer(const std::string& hookName, const std::string& orientation,
                        const std::string& rewardMessage);

    // Test control.
    void SetVideoAvailable(bool available) { m_Settings.videoAvailable = available; }
    void SetVideoOutcome(VideoOfferOutcome outcome) { m_Settings.videoOutcome = outcome; }

private:
    // The record as one JSON line, flushed.
    void AppendLine(const JsonValue& line);
    void CloseVideoOffer();

    VideoOfferDelegate* m_Delegate = nullptr;
    bool m_SessionStarted = false;
    bool m_VideoOffersEnabled = false;
    std::unique_ptr<ModalWrapper> m_VideoWrapper; // while an offer is up
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);

    AnalyticsSettings m_Settings;
    std::string m_LogPath;
    FILE* m_Log = nullptr;
};

// The description of a parameter map as the service's client prints it.
std::string DescribeAnalyticsParameters(const AnalyticsParameters& parameters);
