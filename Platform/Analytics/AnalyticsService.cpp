/*
 * Turns session, user and event calls into JSON records, and runs one modal video offer at a time
 * for a delegate. Records go through AppendLine, which drops them until StartSession has
 * succeeded, so that call comes first. ShowVideoOffer needs the session too, then queues the "will
 * show" call and presents the screen, whose done callback leads to CloseVideoOffer. Both callbacks
 * watch m_Alive weakly, so neither touches a destroyed service.
 */
#include "Platform/Analytics/AnalyticsService.h"

#include "Platform/App/ModalScreen.h"
#include "Platform/App/RunLoop.h"
#include "Plugins/Json/JsonValue.h"
#include "Plugins/Json/JsonWriter.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cerrno>
#include <cstring>

namespace
{

const char* KindName(AnalyticsEventKind kind)
{
    switch (kind)
    {
    case AnalyticsEventKind::kPlain:
        return "event";
    case AnalyticsEventKind::kTimedStart:
        return "timedEventStart";
    case AnalyticsEventKind::kTimedEnd:
        return "timedEventEnd";
    }
    // Reached only by a value outside the three enumerators.
    return "event";
}

JsonValue ParametersObject(const AnalyticsParameters& parameters)
{
    JsonValue object = JsonValue::Object();
    // Set lets a repeated name take its later value: a=1, b=2, a=3 gives {"a":"3","b":"2"}.
    for (const auto& parameter : parameters)
        object.Set(parameter.first, JsonValue::String(parameter.second));
    return object;
}

} // namespace

AnalyticsService::AnalyticsService(const AnalyticsSettings& settings, const std::string& logPath)
    : m_Settings(settings), m_LogPath(logPath)
{
    // Append mode keeps the lines of earlier runs. A failed open leaves m_Log null, which
    // AppendLine and the destructor check.
    m_Log = std::fopen(logPath.c_str(), "a");
    if (m_Log == nullptr)
        ErrorString(FormatString("The analytics log %s cannot be opened (%s); events are dropped.",
                                 logPath.c_str(), strerror(errno)));
}

AnalyticsService::~AnalyticsService()
{
    *m_Alive = false;
    if (m_Log != nullptr)
        std::fclose(m_Log);
}

bool AnalyticsService::StartSession(const std::string& apiKey)
{
    if (apiKey.empty())
    {
        ErrorString("The analytics session needs an API key.");
        return false;
    }
    // Set before the append: AppendLine drops lines while no session is started, so the
    // sessionStart record would be lost.
    m_SessionStarted = true;
    JsonValue line = JsonValue::Object();
    line.AppendMember("kind", JsonValue::String("sessionStart"));
    AppendLine(line);
    return true;
}

void AnalyticsService::SetUserId(const std::string& userId)
{
    JsonValue line = JsonValue::Object();
    line.AppendMember("kind", JsonValue::String("userId"));
    line.AppendMember("userId", JsonValue::String(userId));
    AppendLine(line);
}

void AnalyticsService::LogEvent(AnalyticsEventKind kind, const std::string& name,
                                const AnalyticsParameters* parameters)
{
    JsonValue line = JsonValue::Object();
    line.AppendMember("kind", JsonValue::String(KindName(kind)));
    line.AppendMember("name", JsonValue::String(name));
    // A null pointer leaves the member out; an empty list still writes an empty object.
    if (parameters != nullptr)
        line.AppendMember("parameters", ParametersObject(*parameters));
    AppendLine(line);
}

bool AnalyticsService::IsVideoAvailable(const std::string& /*hookName*/) const
{
    // The hook name plays no part. m_VideoOffersEnabled starts false, so
    // SetVideoOffersEnabled(true) has to come first.
    return m_SessionStarted && m_VideoOffersEnabled && m_Settings.videoAvailable;
}

bool AnalyticsService::ShowVideoOffer(const std::string& hookName, const std::string& orientation,
                                      const std::string& rewardMessage)
{
    if (m_VideoWrapper)
    {
        WarningString("A video offer is already up; the second launch was ignored.");
        return false;
    }
    if (!IsVideoAvailable(hookName))
    {
        WarningString(FormatString("No video offer is available for %s.", hookName.c_str()));
        return false;
    }
    std::weak_ptr<bool> alive = m_Alive;
    auto screen = std::make_shared<ModalScreen>(
        FormatString("video offer (%s, \"%s\")", orientation.c_str(), rewardMessage.c_str()),
        [this, alive]
        {
            if (!alive.expired())
                CloseVideoOffer();
        });
    // The delegate hears "will show" before anything the screen does, its
    // "done" among them: a screen that closes at once comes after it.
    GetMainRunLoop().Perform(
        [this, alive]
        {
            // m_Delegate is read when the loop runs this, so whichever delegate is set by then
            // hears it.
            if (!alive.expired() && m_Delegate != nullptr)
                m_Delegate->VideoOfferWillShow();
        });
    m_VideoWrapper.reset(new ModalWrapper());
    m_VideoWrapper->AddViewToKeyWindow();
    m_VideoWrapper->PresentModally(std::move(screen), true);
    return true;
}

// On the main run loop, when the offer's "done" was pressed.
void AnalyticsService::CloseVideoOffer()
{
    if (m_Delegate != nullptr)
    {
        // kNoAnswer matches neither branch, so the delegate hears only the closing call.
        if (m_Settings.videoOutcome == VideoOfferOutcome::kWatched)
            m_Delegate->VideoWatched();
        else if (m_Settings.videoOutcome == VideoOfferOutcome::kLeft)
            m_Delegate->VideoLeft();
        m_Delegate->VideoOfferWillClose();
    }
    // Taken down after the delegate's calls: a ShowVideoOffer made from inside one of them still
    // finds m_VideoWrapper set and is refused.
    m_VideoWrapper->DismissModal(true);
    m_VideoWrapper->RemoveViewFromSuperview();
    m_VideoWrapper.reset();
}

void AnalyticsService::AppendLine(const JsonValue& line)
{
    JsonError error;
    std::string text;
    // Serialised before the drop check, so a refused record is reported even with no session or
    // log.
    if (!AppendObjectAsJSON(line, text, &error))
    {
        ErrorString(FormatString("An analytics record was refused (%s).", error.reason.c_str()));
        return;
    }
    if (m_Log == nullptr || !m_SessionStarted)
        return;
    if (std::fprintf(m_Log, "%s\n", text.c_str()) < 0 || std::fflush(m_Log) != 0)
        ErrorString(FormatString("The analytics log %s cannot be written (%s).", m_LogPath.c_str(),
                                 strerror(errno)));
}

std::string DescribeAnalyticsParameters(const AnalyticsParameters& parameters)
{
    // Walks the raw list, so a repeated name prints twice, unlike in the JSON record. An empty
    // list gives just the two braces on separate lines.
    std::string text = "{\n";
    for (const auto& parameter : parameters)
        text += FormatString("    %s = %s;\n", parameter.first.c_str(), parameter.second.c_str());
    text += "}";
    return text;
}
