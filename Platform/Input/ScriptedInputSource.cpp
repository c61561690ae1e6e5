/*
 * Turns a text of JSON lines into events sorted by frame, then plays them to an InputDelegate one
 * frame at a time. LoadText hands each line to ParseLine, whose helpers throw LineError at the
 * first problem; results stay in locals until the whole text has passed, so a failed load leaves
 * the earlier script in place. FeedFrame finds a frame's events by binary search, sends touches
 * and life-cycle events through a TouchTracker that is kept across frames, and gives the rest
 * straight to the delegate. The date functions bring a config date to one form and count its
 * seconds.
 */
#include "Platform/Input/ScriptedInputSource.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

// One parsed line. kind decides which of the other fields mean something; ParseLine zeroes the
// rest.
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
        kScreenshot,
        kConfig,
    };
    int frame;
    Kind kind;
    uintptr_t touchID;
    int phase;
    float values[3]; // touch position, or acceleration
    int number;      // tap count, orientation, or line number
    LifeCycleEvent lifeCycle;
    std::string text;
};

namespace
{

typedef ScriptedInputSource::Event Event;
// ParseConfig's error text spells out both limits, so they change together. The lower one is above
// zero, so each frame is later than the one before.
const double kMinimumStep = 0.001;
const double kMaximumStep = 1.0;
const char kOneKind[] = "needs exactly one of \"touch\", \"acceleration\", \"orientation\", \"keyboard\", "
                        "\"lifecycle\", \"screenshot\", \"config\"";
// Matched by text, not by position: the names do not line up with Event::Kind, where "keyboard"
// has two values. kOneKind repeats the list for its message. A name added here also needs a branch
// in ParseLine, whose final else takes whatever is left as "config".
const char* const kKinds[] = {"touch", "acceleration", "orientation", "keyboard", "lifecycle", "screenshot", "config"};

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
    // The range is tested as long long before narrowing to int, so 4294967297 is refused instead
    // of turning into 1. A value written as 3.0 is a floating-point number to the parser and is
    // refused as well.
    if (!value.is_number_integer() || value.get<long long>() < minimum || value.get<long long>() > maximum)
        throw LineError{std::string("\"") + key + "\" must be an integer from " + std::to_string(minimum) +
                        " to " + std::to_string(maximum)};
    return value.get<int>();
}

// Finite numbers a float holds: a larger one would become infinite.
void ReadFloats(const nlohmann::json& value, const char* key, float* out, size_t count)
{
    const std::string expected = std::string("\"") + key + "\" must be an array of " + std::to_string(count) +
                                 " finite numbers within " + "the range of a float (+-3.4e38)";
    if (!value.is_array() || value.size() != count)
        throw LineError{expected};
    for (size_t i = 0; i < count; ++i)
    {
        if (!value[i].is_number())
            throw LineError{expected};
        const double number = value[i].get<double>();
        if (!std::isfinite(number) || std::fabs(number) > double(std::numeric_limits<float>::max()))
            throw LineError{expected};
        out[i] = float(number);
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
    // The script's id 0 becomes touchID 1, so no touch is tracked under 0.
    event.touchID = static_cast<uintptr_t>(RequireInt(touch, "id", 0, 1 << 20)) + 1;
    event.phase = ParsePhase(Require(touch, "phase"));
    ReadFloats(Require(touch, "position"), "position", event.values, 2);
    // FeedFrame passes the tap count on for "began" only; with other phases it is checked and then
    // ignored.
    event.number = touch.contains("tapCount") ? RequireInt(touch, "tapCount", 0, 1 << 20) : 1;
}

void ParseKeyboard(const nlohmann::json& keyboard, Event& event)
{
    if (keyboard.is_string() && keyboard.get<std::string>() == "return")
    {
        event.kind = Event::kKeyboardReturn;
        return;
    }
    // An object without "text" gets Require's own message; any value that is neither an object nor
    // "return" leaves text null and gets the general message below.
    const nlohmann::json* text = keyboard.is_object() ? &Require(keyboard, "text") : nullptr;
    if (text == nullptr || !text->is_string())
        throw LineError{"\"keyboard\" must be \"return\" or an object with a \"text\" string"};
    event.kind = Event::kKeyboardText;
    event.text = text->get<std::string>();
}

// A plain file name for the screenshot folder: nothing that climbs out of
// it or into a folder below.
std::string ParseScreenshotName(const nlohmann::json& value)
{
    if (!value.is_string() || value.get<std::string>().empty())
        throw LineError{"\"screenshot\" must be a file name"};
    const std::string name = value.get<std::string>();
    // ".." is refused wherever it stands, so "a..b.png" fails too. A JSON string can hold a NUL
    // through an escape, and a C file call would end the name there.
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos ||
        name.find('\0') != std::string::npos)
        throw LineError{"the screenshot name \"" + name + "\" must be a plain file name, without \"/\" or \"..\""};
    return name;
}

// Sets just the fields the line names; the others keep the defaults of ScriptedInputConfig.
// Unknown keys are refused first, so a misspelt "sede" is an error rather than a silent default.
void ParseConfig(const nlohmann::json& config, ScriptedInputConfig& out)
{
    if (!config.is_object())
        throw LineError{"\"config\" must be an object"};
    for (auto it = config.begin(); it != config.end(); ++it)
        if (it.key() != "step" && it.key() != "seed" && it.key() != "date")
            throw LineError{"unknown config key \"" + it.key() + "\" (known: \"step\", \"seed\", \"date\")"};
    if (config.contains("step"))
    {
        const nlohmann::json& step = config["step"];
        if (!step.is_number() || !(step.get<double>() >= kMinimumStep && step.get<double>() <= kMaximumStep))
            throw LineError{"\"step\" must be a number of seconds from 0.001 to 1"};
        out.step = step.get<double>();
    }
    if (config.contains("seed"))
    {
        const nlohmann::json& seed = config["seed"];
        // Seeds go up to 4294967295, more than an int holds, so RequireInt cannot check them.
        if (!seed.is_number_integer() || seed.get<long long>() < 0 || seed.get<long long>() > 0xFFFFFFFFLL)
            throw LineError{"\"seed\" must be an integer from 0 to 4294967295"};
        out.seed = static_cast<uint32_t>(seed.get<long long>());
    }
    if (config.contains("date"))
    {
        const nlohmann::json& date = config["date"];
        // ParseScriptedDate writes the full form to out.date: "2026-03-01" is kept as
        // "2026-03-01T00:00:00".
        if (!date.is_string() || !ParseScriptedDate(date.get<std::string>(), out.date))
            throw LineError{"\"date\" must be a local date and time: YYYY-MM-DD, YYYY-MM-DDThh:mm or "
                            "YYYY-MM-DDThh:mm:ss"};
    }
}

// The one kind a line has; anything else it names is refused.
const char* FindKind(const nlohmann::json& object)
{
    const char* kind = nullptr;
    for (auto it = object.begin(); it != object.end(); ++it)
    {
        if (it.key() == "frame")
            continue;
        auto known = std::find_if(std::begin(kKinds), std::end(kKinds),
                                  [&](const char* name) { return it.key() == name; });
        if (known == std::end(kKinds))
            throw LineError{"unknown kind \"" + it.key() + "\""};
        if (kind != nullptr)
            throw LineError{kOneKind};
        kind = *known;
    }
    if (kind == nullptr)
        throw LineError{kOneKind};
    return kind;
}

// Gives one line's Event or throws LineError. A config line's values go to config; its Event just
// tells LoadText what the line was.
Event ParseLine(const std::string& line, ScriptedInputConfig& config)
{
    nlohmann::json object;
    try
    {
        object = nlohmann::json::parse(line);
    }
    catch (const nlohmann::json::exception& problem)
    {
        // Its reason names a number too large for any floating point, too.
        throw LineError{std::string("not a JSON object (") + problem.what() + ")"};
    }
    if (!object.is_object())
        throw LineError{"not a JSON object"};
    Event event = {};
    event.frame = RequireInt(object, "frame", 0, 1 << 30);
    const std::string kind = FindKind(object);
    // FindKind has proved the key present, so this lookup on the non-const object inserts nothing.
    const nlohmann::json& value = object[kind];
    if (kind == "touch")
        ParseTouch(value, event);
    else if (kind == "acceleration")
    {
        event.kind = Event::kAcceleration;
        ReadFloats(value, "acceleration", event.values, 3);
    }
    else if (kind == "orientation")
    {
        event.kind = Event::kOrientation;
        event.number = RequireInt(object, "orientation", 1, 4);
    }
    else if (kind == "keyboard")
        ParseKeyboard(value, event);
    else if (kind == "lifecycle")
    {
        if (!value.is_string() || !FindLifeCycleEvent(value.get<std::string>(), event.lifeCycle))
            throw LineError{"\"lifecycle\" must be one of " + ListLifeCycleEventNames()};
        event.kind = Event::kLifeCycle;
    }
    else if (kind == "screenshot")
    {
        event.kind = Event::kScreenshot;
        event.text = ParseScreenshotName(value);
    }
    else
    {
        if (event.frame != 0)
            throw LineError{"the config line is at frame 0"};
        event.kind = Event::kConfig;
        ParseConfig(value, config);
    }
    return event;
}

// '\r' counts as blank because getline leaves it on each line of a file with CRLF ends.
bool IsBlank(const std::string& line)
{
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

} // namespace

// Defaulted here, where Event is complete: destroying the event vector needs the full definition,
// which the header lacks.
ScriptedInputSource::ScriptedInputSource() = default;
ScriptedInputSource::~ScriptedInputSource() = default;

bool ScriptedInputSource::LoadText(const std::string& text, std::string& error, ScriptedScreenshots screenshots)
{
    std::vector<Event> events;
    std::map<int, std::string> shots;
    std::map<int, int> shotLines;
    ScriptedInputConfig config;
    std::istringstream lines(text);
    std::string line;
    bool firstLine = true;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        if (IsBlank(line))
            continue;
        try
        {
            Event event = ParseLine(line, config);
            // Blank lines above the config do not count, since firstLine stays true through them.
            if (event.kind == Event::kConfig && !firstLine)
                throw LineError{"the config line must be the first line"};
            firstLine = false;
            if (event.kind == Event::kScreenshot)
            {
                if (screenshots == ScriptedScreenshots::kRefused)
                    throw LineError{"a screenshot needs the --screenshot option, whose folder receives it"};
                if (shots.count(event.frame) != 0)
                    throw LineError{"frame " + std::to_string(event.frame) + " already has a screenshot (line " +
                                    std::to_string(shotLines[event.frame]) + ")"};
                shots[event.frame] = event.text;
                shotLines[event.frame] = number;
            }
            else if (event.kind != Event::kConfig)
                events.push_back(std::move(event));
        }
        catch (const LineError& problem)
        {
            error = "line " + std::to_string(number) + ": " + problem.what;
            return false;
        }
    }
    // Frames in order; a frame's events keep their file order.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
    // Nothing is refused from here on, so the members change together. FeedFrame's search and
    // GetLastFrame rely on the sorted order.
    m_Events = std::move(events);
    m_Screenshots = std::move(shots);
    m_Config = config;
    // The old tracker may have been fed touches of the earlier script; FeedFrame makes a fresh
    // one.
    m_Touches.reset();
    return true;
}

bool ScriptedInputSource::LoadFile(const std::string& path, std::string& error, ScriptedScreenshots screenshots)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot open " + path;
        return false;
    }
    std::ostringstream text;
    // An empty file makes this insertion set the fail bit of text, but str() still gives an empty
    // string, which LoadText accepts as a script without events.
    text << file.rdbuf();
    if (!LoadText(text.str(), error, screenshots))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Multiplied out rather than summed up frame by frame, so rounding errors do not build up. With a
// step of 0.5, frame 7 is at 3.5 seconds.
double ScriptedInputSource::GetFrameTime(int frame) const
{
    return frame * m_Config.step;
}

// The pointer goes into m_Screenshots and holds until the next successful load replaces the map.
const std::string* ScriptedInputSource::GetScreenshot(int frame) const
{
    auto found = m_Screenshots.find(frame);
    return found != m_Screenshots.end() ? &found->second : nullptr;
}

int ScriptedInputSource::GetLastFrame() const
{
    // Both containers are ordered by frame, so their last entries are the highest: events up to
    // frame 12 and a screenshot at 40 give 40.
    const int lastEvent = m_Events.empty() ? 0 : m_Events.back().frame;
    const int lastScreenshot = m_Screenshots.empty() ? 0 : m_Screenshots.rbegin()->first;
    return std::max(lastEvent, lastScreenshot);
}

size_t ScriptedInputSource::GetEventCount() const
{
    return m_Events.size();
}

// Keeps no play position: events are looked up by exact frame, so a second call sends them again,
// and those of a frame the caller skips are not sent. The loop holds iterators into m_Events, so
// the delegate must not load another script into this source from a callback.
void ScriptedInputSource::FeedFrame(int frame, InputDelegate& delegate)
{
    // The tracker is bound to one delegate and kept between calls, because a touch may begin in
    // one frame and end in a later one. Another delegate gets a new tracker, without the touches
    // begun for the earlier one.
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
            // Goes through the tracker, not straight to the delegate like the keyboard events, so
            // the tracker sees it in order with the touches.
            m_Touches->LifeCycle(event.lifeCycle, time);
            break;
        case Event::kScreenshot:
        case Event::kConfig:
            break; // kept apart when loaded
        }
    }
}

namespace
{

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month must be 1 to 12, as it indexes the table.
int DaysInMonth(int year, int month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Reads exactly count digits at text[at].
bool ReadDigits(const std::string& text, size_t at, size_t count, int& value)
{
    // A text that is too short leaves value as it was; a wrong character further on leaves the
    // digits read so far.
    if (at + count > text.size())
        return false;
    value = 0;
    for (size_t i = at; i < at + count; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Days from 1970-01-01 to that day of the proleptic Gregorian calendar.
long long DaysSince1970(int year, int month, int day)
{
    // Years are counted from March, which puts a leap day at the end of its year; January and
    // February belong to the year before. 1970-01-01 thus falls in year 1969: era 4, yearOfEra
    // 369, dayOfYear 306, dayOfEra 135080, and 4 * 146097 + 135080 - 719468 is 0.
    year -= month <= 2 ? 1 : 0;
    // Division rounds toward zero, so a negative year is first moved down by 399: year -1 gives
    // era -1, not 0.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0 for March,
    // 31 for April, 61 for May.
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

} // namespace

bool ParseScriptedDate(const std::string& text, std::string& canonical)
{
    int year, month, day, hour = 0, minute = 0, second = 0;
    const size_t length = text.size();
    // These are the lengths of the three accepted forms. Fixing the length first keeps each index
    // below within the string.
    if (length != 10 && length != 16 && length != 19)
        return false;
    if (!ReadDigits(text, 0, 4, year) || text[4] != '-' || !ReadDigits(text, 5, 2, month) || text[7] != '-' ||
        !ReadDigits(text, 8, 2, day))
        return false;
    if (length >= 16 && (text[10] != 'T' || !ReadDigits(text, 11, 2, hour) || text[13] != ':' ||
                         !ReadDigits(text, 14, 2, minute)))
        return false;
    if (length == 19 && (text[16] != ':' || !ReadDigits(text, 17, 2, second)))
        return false;
    // month is tested before DaysInMonth uses it as an index, so the order matters. 2026-02-29
    // fails here, and so does a leap second written as 60.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return false;
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
    canonical = buffer;
    return true;
}

// Expects the text ParseScriptedDate produces, which is why the results of ReadDigits are ignored.
// "1970-01-02T00:01:00" gives 86400 + 60 = 86460.
double ScriptedDateSecondsSince1970(const std::string& canonical)
{
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    ReadDigits(canonical, 0, 4, year);
    ReadDigits(canonical, 5, 2, month);
    ReadDigits(canonical, 8, 2, day);
    ReadDigits(canonical, 11, 2, hour);
    ReadDigits(canonical, 14, 2, minute);
    ReadDigits(canonical, 17, 2, second);
    return static_cast<double>(DaysSince1970(year, month, day) * 86400LL + hour * 3600 + minute * 60 + second);
}
