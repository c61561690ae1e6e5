#pragma once
// Recorded input, one JSON object per line, each at a frame number:
//   {"frame": 3, "touch": {"id": 1, "phase": "began", "position": [120, 200], "tapCount": 1}}
//   {"frame": 3, "acceleration": [0, -1, 0]}
//   {"frame": 4, "orientation": 3}
//   {"frame": 5, "keyboard": {"text": "abc"}}   or   {"frame": 6, "keyboard": "return"}
//   {"frame": 7, "lifecycle": "applicationWillResignActive"}
//   {"frame": 8, "screenshot": "title.png"}
// Phases are "began", "moved", "ended" and "canceled" (a touch that stays
// still simply sends nothing); life-cycle events are the platform's names
// (LifeCycleEvent); numbers are finite and within a float's range;
// positions are points of the view. The events of a frame are fed at the
// start of that frame, in file order, stamped frame x step seconds, so a
// replay is the same every time. Blank lines are skipped.
//
// An optional first line sets up the play itself:
//   {"frame": 0, "config": {"step": 0.0333, "seed": 7, "date": "2026-03-01T12:00:00"}}
// step: seconds of game and real time per frame (default 1/30); seed: the
// seed of the engine's random draws (default 0); date: the local date and
// time the game reads, pinned ("YYYY-MM-DD", "YYYY-MM-DDThh:mm" or
// "YYYY-MM-DDThh:mm:ss"; default the wall clock). A screenshot is a plain
// file name, taken after its frame has rendered, one per frame at most.

#include "Platform/Input/PlatformInput.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct ScriptedInputConfig
{
    double step = 1.0 / 30.0;
    uint32_t seed = 0;
    // "YYYY-MM-DDThh:mm:ss", seconds included; empty: the wall clock.
    std::string date;
};

// Whether the play has a folder for screenshots (the --screenshot option's).
enum class ScriptedScreenshots
{
    kAllowed,
    kRefused,
};

class ScriptedInputSource
{
public:
    ScriptedInputSource();
    ~ScriptedInputSource();

    // Reads the whole script; a malformed line is refused, with its number
    // in the error, and nothing is kept.
    bool LoadText(const std::string& text, std::string& error,
                  ScriptedScreenshots screenshots = ScriptedScreenshots::kAllowed);
    bool LoadFile(const std::string& path, std::string& error,
                  ScriptedScreenshots screenshots = ScriptedScreenshots::kAllowed);

    // Sends the events of that frame.
    void FeedFrame(int frame, InputDelegate& delegate);
    size_t GetEventCount() const;
    const ScriptedInputConfig& GetConfig() const { return m_Config; }
    // The time a frame's events are stamped with: frame x step.
    double GetFrameTime(int frame) const;
    // The file name of the screenshot taken after that frame, or null.
    const std::string* GetScreenshot(int frame) const;
    // The last frame any line names (0 for an empty script).
    int GetLastFrame() const;
    // Every screenshot's file name by its frame.
    const std::map<int, std::string>& GetScreenshots() const { return m_Screenshots; }

    struct Event;

private:
    std::vector<Event> m_Events;
    std::map<int, std::string> m_Screenshots;
    ScriptedInputConfig m_Config;
    std::unique_ptr<TouchTracker> m_Touches;
    InputDelegate* m_TrackedDelegate = nullptr;
};

// A local date and time in one of the config's forms, as
// "YYYY-MM-DDThh:mm:ss"; false for anything else or a day the calendar
// lacks.
bool ParseScriptedDate(const std::string& text, std::string& canonical);
// That canonical text read as UTC, in seconds since 1970.
double ScriptedDateSecondsSince1970(const std::string& canonical);
