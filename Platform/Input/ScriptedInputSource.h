#pragma once
// Recorded input, one JSON object per line, each at a frame number:
//   {"frame": 3, "touch": {"id": 1, "phase": "began", "position": [120, 200], "tapCount": 1}}
//   {"frame": 3, "acceleration": [0, -1, 0]}
//   {"frame": 4, "orientation": 3}
//   {"frame": 5, "keyboard": {"text": "abc"}}   or   {"frame": 6, "keyboard": "return"}
//   {"frame": 7, "lifecycle": "applicationWillResignActive"}
// Phases are "began", "moved", "ended" and "canceled" (a touch that stays
// still simply sends nothing);
// positions are points of the view. The events of a frame are fed at the
// start of that frame, in file order, stamped frame / 30 s, so a replay is
// the same every time. Blank lines are skipped.

#include "Platform/Input/PlatformInput.h"

#include <memory>
#include <string>
#include <vector>

class ScriptedInputSource
{
public:
    ScriptedInputSource();
    ~ScriptedInputSource();

    // Reads the whole script; a malformed line is refused, with its number
    // in the error, and nothing is kept.
    bool LoadText(const std::string& text, std::string& error);
    bool LoadFile(const std::string& path, std::string& error);

    // Sends the events of that frame.
    void FeedFrame(int frame, InputDelegate& delegate);
    size_t GetEventCount() const;
    // The time a frame's events are stamped with.
    static double GetFrameTime(int frame);

    struct Event;

private:
    std::vector<Event> m_Events;
    std::unique_ptr<TouchTracker> m_Touches;
    InputDelegate* m_TrackedDelegate = nullptr;
};
