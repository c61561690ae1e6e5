#pragma once
// The local stand-in for the analytics service: the user identifier and
// every event (plain, or the start or end of a timed one, each with its
// parameters or none) go as one JSON line each to a log file, appended and
// flushed at once, so a test or a developer reads what the game reported.
// Whether a video offer is available for a hook is a setting. Nothing goes
// to a network. Main thread.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class JsonValue;

struct AnalyticsSettings
{
    bool videoAvailable = true;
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

    void SetUserId(const std::string& userId);
    // parameters null: the event carries none.
    void LogEvent(AnalyticsEventKind kind, const std::string& name, const AnalyticsParameters* parameters);
    bool IsVideoAvailable(const std::string& hookName) const;

    // Test control.
    void SetVideoAvailable(bool available) { m_Settings.videoAvailable = available; }

private:
    // The record as one JSON line, flushed.
    void AppendLine(const JsonValue& line);

    AnalyticsSettings m_Settings;
    std::string m_LogPath;
    FILE* m_Log = nullptr;
};

// The description of a parameter map as the service's client prints it.
std::string DescribeAnalyticsParameters(const AnalyticsParameters& parameters);
