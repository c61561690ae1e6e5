#include "Platform/Input/ScriptedInputSource.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

struct ScriptedInputSource::Event
{
    enum Kind
    {
        kTouch,
        kAcceleration,
        kOrientation,
        kKeyboardText,
        kKeyboardReturn,
        kLifeCycle,
    };
    int frame;
    Kind kind;
    uintptr_t touchID;
    int phase;
    float values[3]; // touch position, or acceleration
    int number;      // tap count, or orientation
    std::string text;
};

namespace
{

typedef ScriptedInputSource::Event Event;
const double kFrameSeconds = 1.0 / 30.0;

// Every parse problem is one of these, caught per line.
struct LineError
{
    std::string what;
};

const nlohmann::json& Require(const nlohmann::json& object, const char* key)
{
    auto found = object.find(key);
    if (found == object.end())
        throw LineError{std::string("missing \"") + key + "\""};
    return *found;
}

int RequireInt(const nlohmann::json& object, const char* key, int minimum, int maximum)
{
    const nlohmann::json& value = Require(object, key);
    if (!value.is_number_integer() || value.get<long long>() < minimum || value.get<long long>() > maximum)
        throw LineError{std::string("\"") + key + "\" must be an integer from " + std::to_string(minimum) +
                        " to " + std::to_string(maximum)};
    return value.get<int>();
}

void ReadFloats(const nlohmann::json& value, const char* key, float* out, size_t count)
{
    if (!value.is_array() || value.size() != count)
        throw LineError{std::string("\"") + key + "\" must be an array of " + std::to_string(count) + " numbers"};
    for (size_t i = 0; i < count; ++i)
    {
        if (!value[i].is_number())
            throw LineError{std::string("\"") + key + "\" must be an array of " + std::to_string(count) + " numbers"};
        out[i] = value[i].get<float>();
    }
}

int ParsePhase(const nlohmann::json& value)
{
    static const std::pair<const char*, int> kPhases[] = {
        {"began", kInputTouchBegan}, {"moved", kInputTouchMoved}, {"ended", kInputTouchEnded},
        {"canceled", kInputTouchCanceled}};
    if (value.is_string())
        for (const auto& phase : kPhases)
            if (value.get<std::string>() == phase.first)
                return phase.second;
    throw LineError{"\"phase\" must be \"began\", \"moved\", \"ended\" or \"canceled\""};
}

void ParseTouch(const nlohmann::json& touch, Event& event)
{
    if (!touch.is_object())
        throw LineError{"\"touch\" must be an object"};
    event.kind = Event::kTouch;
    event.touchID = static_cast<uintptr_t>(RequireInt(touch, "id", 0, 1 << 20)) + 1;
    event.phase = ParsePhase(Require(touch, "phase"));
    ReadFloats(Require(touch, "position"), "position", event.values, 2);
    event.number = touch.contains("tapCount") ? RequireInt(touch, "tapCount", 0, 1 << 20) : 1;
}

void ParseKeyboard(const nlohmann::json& keyboard, Event& event)
{
    if (keyboard.is_string() && keyboard.get<std::string>() == "return")
    {
        event.kind = Event::kKeyboardReturn;
        return;
    }
    const nlohmann::json* text = keyboard.is_object() ? &Require(keyboard, "text") : nullptr;
    if (text == nullptr || !text->is_string())
        throw LineError{"\"keyboard\" must be \"return\" or an object with a \"text\" string"};
    event.kind = Event::kKeyboardText;
    event.text = text->get<std::string>();
}

Event ParseLine(const std::string& line)
{
    nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    if (object.is_discarded() || !object.is_object())
        throw LineError{"not a JSON object"};
    Event event = {};
    event.frame = RequireInt(object, "frame", 0, 1 << 30);
    int kinds = 0;
    for (const char* key : {"touch", "acceleration", "orientation", "keyboard", "lifecycle"})
        kinds += object.contains(key) ? 1 : 0;
    if (kinds != 1)
        throw LineError{"needs exactly one of \"touch\", \"acceleration\", \"orientation\", \"keyboard\", "
                        "\"lifecycle\""};
    if (object.contains("touch"))
        ParseTouch(object["touch"], event);
    else if (object.contains("acceleration"))
    {
        event.kind = Event::kAcceleration;
        ReadFloats(object["acceleration"], "acceleration", event.values, 3);
    }
    else if (object.contains("orientation"))
    {
        event.kind = Event::kOrientation;
        event.number = RequireInt(object, "orientation", 1, 4);
    }
    else if (object.contains("keyboard"))
        ParseKeyboard(object["keyboard"], event);
    else
    {
        const nlohmann::json& name = object["lifecycle"];
        if (!name.is_string() || name.get<std::string>().empty())
            throw LineError{"\"lifecycle\" must be an event name"};
        event.kind = Event::kLifeCycle;
        event.text = name.get<std::string>();
    }
    return event;
}

bool IsBlank(const std::string& line)
{
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

} // namespace

ScriptedInputSource::ScriptedInputSource() = default;
ScriptedInputSource::~ScriptedInputSource() = default;

bool ScriptedInputSource::LoadText(const std::string& text, std::string& error)
{
    std::vector<Event> events;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        if (IsBlank(line))
            continue;
        try
        {
            events.push_back(ParseLine(line));
        }
        catch (const LineError& problem)
        {
            error = "line " + std::to_string(number) + ": " + problem.what;
            return false;
        }
    }
    // Frames in order; a frame's events keep their file order.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
    m_Events = std::move(events);
    m_Touches.reset();
    return true;
}

bool ScriptedInputSource::LoadFile(const std::string& path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot open " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (!LoadText(text.str(), error))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}

double ScriptedInputSource::GetFrameTime(int frame)
{
    return frame * kFrameSeconds;
}

size_t ScriptedInputSource::GetEventCount() const
{
    return m_Events.size();
}

void ScriptedInputSource::FeedFrame(int frame, InputDelegate& delegate)
{
    if (m_Touches == nullptr || m_TrackedDelegate != &delegate)
    {
        m_Touches.reset(new TouchTracker(delegate));
        m_TrackedDelegate = &delegate;
    }
    double time = GetFrameTime(frame);
    auto first = std::lower_bound(m_Events.begin(), m_Events.end(), frame,
                                  [](const Event& event, int value) { return event.frame < value; });
    for (auto it = first; it != m_Events.end() && it->frame == frame; ++it)
    {
        const Event& event = *it;
        switch (event.kind)
        {
        case Event::kTouch:
            if (event.phase == kInputTouchBegan)
                m_Touches->Begin(event.touchID, event.values[0], event.values[1], time, event.number);
            else if (event.phase == kInputTouchMoved)
                m_Touches->Move(event.touchID, event.values[0], event.values[1], time);
            else if (event.phase == kInputTouchEnded)
                m_Touches->End(event.touchID, event.values[0], event.values[1], time);
            else
                m_Touches->Cancel(event.touchID, time);
            break;
        case Event::kAcceleration:
            delegate.OnAcceleration(event.values[0], event.values[1], event.values[2], time);
            break;
        case Event::kOrientation:
            delegate.OnOrientation(event.number);
            break;
        case Event::kKeyboardText:
            delegate.OnKeyboardText(event.text);
            break;
        case Event::kKeyboardReturn:
            delegate.OnKeyboardReturn();
            break;
        case Event::kLifeCycle:
            delegate.OnLifeCycle(event.text);
            break;
        }
    }
}
