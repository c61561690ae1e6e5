#pragma once
// The local stand-in for the social network's client. A session's login
// succeeds, is cancelled or fails as the settings say; the graph path
// "me/likes/" answers from a JSON fixture text, read with the game-service
// JSON reader (a text it cannot read arrives as no object); a dialog's
// parameters are appended to a posts file as one JSON line. The configured
// app identifier and key are credentials: nothing here logs or writes them.
//
// The client calls its delegates back on the main run loop, never inside
// the call that started the work: at the next run, or once the run loop's
// clock has passed the slow delay. A delegate is kept alive until its
// callbacks have run. Main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class JsonValue;

enum class SocialLoginOutcome
{
    kSucceeds,
    kCancelled,
    kFails,
};

enum class SocialRequestMode
{
    kSuccess,
    kFailure, // the request fails with an error text
    kSlow,    // the answer comes after the slow delay
};

struct SocialSettings
{
    std::string appId;  // the configured credentials; empty: none
    std::string apiKey;
    SocialLoginOutcome login = SocialLoginOutcome::kSucceeds;
    SocialRequestMode requestMode = SocialRequestMode::kSuccess;
    double slowDelay = 2.0; // seconds of the main run loop's clock
    std::string likesFixture = "{\"data\":[]}";
};

class SocialSessionDelegate
{
public:
    virtual ~SocialSessionDelegate() = default;
    virtual void SessionDidLogin() = 0;
    virtual void SessionDidNotLogin(bool cancelled) = 0;
    virtual void SessionDidLogout() = 0;
};

class SocialRequestDelegate
{
public:
    virtual ~SocialRequestDelegate() = default;
    virtual void RequestDidReceiveResponse() = 0;
    // result null: the answer was no JSON the reader could read.
    virtual void RequestDidLoad(const JsonValue* result) = 0;
    virtual void RequestDidFail(const std::string& error) = 0;
};

class SocialService
{
public:
    SocialService(const SocialSettings& settings, const std::string& postsPath);
    ~SocialService();
    SocialService(const SocialService&) = delete;
    SocialService& operator=(const SocialService&) = delete;

    bool HasConfiguredCredentials() const;
    const std::string& GetConfiguredAppId() const { return m_Settings.appId; }
    const std::string& GetConfiguredApiKey() const { return m_Settings.apiKey; }

    void Authorize(const std::string& appId, const std::vector<std::string>& permissions,
                   std::shared_ptr<SocialSessionDelegate> delegate);
    void Logout(std::shared_ptr<SocialSessionDelegate> delegate);
    void RequestGraphPath(const std::string& path, std::shared_ptr<SocialRequestDelegate> delegate);
    // Appends {"dialog": name, "parameters": parameters} to the posts file.
    void OpenDialog(const std::string& name, const JsonValue& parameters);

    // Test control.
    void SetLoginOutcome(SocialLoginOutcome outcome) { m_Settings.login = outcome; }
    void SetRequestMode(SocialRequestMode mode) { m_Settings.requestMode = mode; }
    void SetLikesFixture(const std::string& text) { m_Settings.likesFixture = text; }

private:
    // Runs work on the main run loop, after the slow delay when asked,
    // unless the service is gone by then.
    void Deliver(bool slow, std::function<void()> work);

    SocialSettings m_Settings;
    std::string m_PostsPath;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};
