/*
 * Answers login, logout and graph requests with outcomes taken from the settings. Each of these
 * calls copies what it needs into a closure and hands it to Deliver, which queues it on the main
 * run loop and drops it if the service is gone by then. OpenDialog takes another path: it writes
 * to the posts file before it returns and reports a failure only to the log.
 */
#include "Platform/Social/SocialService.h"

#include "Platform/App/RunLoop.h"
#include "Plugins/Json/JsonReader.h"
#include "Plugins/Json/JsonValue.h"
#include "Plugins/Json/JsonWriter.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{

// Compared whole, trailing slash included: "me/likes" counts as an unknown path.
const char kLikesPath[] = "me/likes/";

} // namespace

SocialService::SocialService(const SocialSettings& settings, const std::string& postsPath)
    : m_Settings(settings), m_PostsPath(postsPath)
{
}

SocialService::~SocialService()
{
    *m_Alive = false;
}

bool SocialService::HasConfiguredCredentials() const
{
    return !m_Settings.appId.empty() && !m_Settings.apiKey.empty();
}

void SocialService::Deliver(bool slow, std::function<void()> work)
{
    // m_Alive is the only strong owner, so the weak pointer expires with the service, and the
    // expiry is what the closure tests.
    std::weak_ptr<bool> alive = m_Alive;
    auto guarded = [alive, work = std::move(work)]
    {
        if (!alive.expired())
            work();
    };
    if (slow)
        GetMainRunLoop().ScheduleTimer(m_Settings.slowDelay, std::move(guarded));
    else
        GetMainRunLoop().Perform(std::move(guarded));
}

void SocialService::Authorize(const std::string& /*appId*/, const std::vector<std::string>& permissions,
                              std::shared_ptr<SocialSessionDelegate> delegate)
{
    PrintfConsole("Social network: authorizing %zu permissions.\n", permissions.size());
    // Copied now, so a SetLoginOutcome made before the callback runs does not change this login.
    const SocialLoginOutcome outcome = m_Settings.login;
    Deliver(false,
            [delegate, outcome]
            {
                if (outcome == SocialLoginOutcome::kSucceeds)
                    delegate->SessionDidLogin();
                else
                    delegate->SessionDidNotLogin(outcome == SocialLoginOutcome::kCancelled);
            });
}

void SocialService::Logout(std::shared_ptr<SocialSessionDelegate> delegate)
{
    Deliver(false, [delegate] { delegate->SessionDidLogout(); });
}

void SocialService::RequestGraphPath(const std::string& path, std::shared_ptr<SocialRequestDelegate> delegate)
{
    const SocialRequestMode mode = m_Settings.requestMode;
    // Failure mode wins over the path check. An unknown path fails without the slow delay, even in
    // slow mode.
    if (mode == SocialRequestMode::kFailure || path != kLikesPath)
    {
        std::string error = mode == SocialRequestMode::kFailure ? "The request could not be completed."
                                                                 : "Unknown graph path " + path + ".";
        Deliver(false, [delegate, error] { delegate->RequestDidFail(error); });
        return;
    }
    const std::string body = m_Settings.likesFixture;
    Deliver(mode == SocialRequestMode::kSlow,
            [delegate, body]
            {
                delegate->RequestDidReceiveResponse();
                JsonValue result;
                JsonError error;
                if (ObjectWithJSON(body, result, &error) == JsonReadResult::kValue)
                {
                    // result is local to this closure, so a delegate that wants to keep the value
                    // must copy it before returning.
                    delegate->RequestDidLoad(&result);
                    return;
                }
                WarningString(FormatString("Social network: the answer is no JSON (%s).", error.reason.c_str()));
                delegate->RequestDidLoad(nullptr);
            });
}

void SocialService::OpenDialog(const std::string& name, const JsonValue& parameters)
{
    JsonValue record = JsonValue::Object();
    record.AppendMember("dialog", JsonValue::String(name));
    record.AppendMember("parameters", parameters);
    JsonError error;
    std::string line;
    // The line is built in memory first, so a record the writer refuses leaves the posts file
    // untouched.
    if (!AppendObjectAsJSON(record, line, &error))
    {
        ErrorString(FormatString("Social network: the %s dialog was refused (%s).", name.c_str(),
                                 error.reason.c_str()));
        return;
    }
    FILE* posts = std::fopen(m_PostsPath.c_str(), "a");
    bool written = posts != nullptr && std::fprintf(posts, "%s\n", line.c_str()) >= 0;
    // Buffered text may reach the disk only at the close, so a full disk can show here although
    // fprintf succeeded.
    if (posts != nullptr && std::fclose(posts) != 0)
        written = false;
    if (!written)
        ErrorString(FormatString("Social network: the posts file %s cannot be written (%s).", m_PostsPath.c_str(),
                                 strerror(errno)));
}
