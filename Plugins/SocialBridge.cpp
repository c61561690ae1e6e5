/*
 * Keeps one current login object and passes the game's login, like check and post requests to the
 * social service. The service is set first, then a login creates the object; until both exist the
 * other requests do nothing. The service answers later by calling the object, which stores two
 * flags for scripts to poll, while the like check sends its answer as a script message. A post is
 * built as JSON and handed to the service's dialog, and only while the login flag is set.
 */
#include "Plugins/SocialBridge.h"

#include "Platform/Social/SocialService.h"
#include "Plugins/Json/JsonValue.h"
#include "Plugins/Json/JsonWriter.h"
#include "Runtime/Scripting/ScriptMessageQueue.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <atomic>
#include <memory>

namespace
{

const char kLikesPath[] = "me/likes/";
// Compared whole and with case against the name of each liked page, so it must match the page's
// name exactly.
const char kPageName[] = "Quillmoor";

// The like check's delegate. Once it has found the page every later
// readable answer says "TRUE".
class FacebookLikeCallback : public SocialRequestDelegate
{
public:
    void RequestDidReceiveResponse() override { LogString("Received a Facebook Like response"); }
    void RequestDidFail(const std::string& error) override
    {
        LogString(FormatString("Received a Facebook Like error %s : ", error.c_str()));
    }
    // Expects an object whose "data" is an array, and skips elements that are not objects with a
    // string "name". An empty array is still readable and answers "FALSE" if the page was not
    // found before. An answer of another shape is logged and sends no message, and neither does a
    // failed request, so a script must not wait for one without end.
    void RequestDidLoad(const JsonValue* result) override
    {
        LogString("GOT AN OBJECT RESPONSE!");
        const JsonValue* data = result != nullptr && result->GetKind() == JsonValue::kObject
                                    ? result->Find("data")
                                    : nullptr;
        if (data == nullptr || data->GetKind() != JsonValue::kArray)
        {
            LogString("Could not parse this request type as an object!");
            return;
        }
        for (const JsonValue& entry : data->GetElements())
        {
            const JsonValue* name = entry.GetKind() == JsonValue::kObject ? entry.Find("name") : nullptr;
            if (name != nullptr && name->GetKind() == JsonValue::kString && name->GetString() == kPageName)
            {
                m_DidLike = true;
                LogString("User like US :)");
                break;
            }
        }
        if (!m_DidLike)
            LogString("User dont like US :(");
        KestromSendMessage("FacebookSingleton", "QuillmoorLikeCallback", m_DidLike ? "TRUE" : "FALSE");
    }

private:
    // Set once and not cleared here. A new login makes a new callback, which starts at false
    // again.
    bool m_DidLike = false;
};

// One login's social object. The client keeps it alive until its callbacks
// have run, so a replaced object still hears them (and changes only its own
// flags).
class FacebookAPI : public SocialSessionDelegate
{
public:
    // Both flags start at 0, so a poll before the service has answered sees neither a login nor a
    // refusal.
    std::atomic<int> didLogin{0};
    std::atomic<int> canceledLogin{0};
    std::shared_ptr<FacebookLikeCallback> likeCallback = std::make_shared<FacebookLikeCallback>();

    void SessionDidLogin() override
    {
        LogString("Logged in");
        didLogin = 1;
        canceledLogin = 0;
    }
    void SessionDidNotLogin(bool /*cancelled*/) override
    {
        LogString("did not login");
        didLogin = 0;
        canceledLogin = 1;
    }
    // Returns both flags to their starting state; a logout does not count as a cancelled login.
    void SessionDidLogout() override
    {
        LogString("didn't logged in");
        didLogin = 0;
        canceledLogin = 0;
    }
};

SocialService* s_Service = nullptr;
// Empty until the first login. A logout changes only its flags, so the object stays until the next
// login or ResetFacebook.
std::shared_ptr<FacebookAPI> s_Current;
// The latest login's credentials, in memory only.
std::string s_AppId;
std::string s_ApiKey;

// Writes a JSON value out as text so it can sit inside another object as a string. A writer error
// is logged but does not stop the caller.
std::string JsonText(const JsonValue& value)
{
    JsonError error;
    std::string text = StringWithObjectAsJSON(value, &error);
    if (error.kind != JsonErrorKind::kNone)
        ErrorString(FormatString("A post's text was refused (%s).", error.reason.c_str()));
    return text;
}

JsonValue TextAndLink(const std::string& text, const std::string& href)
{
    JsonValue object = JsonValue::Object();
    object.AppendMember("text", JsonValue::String(text));
    object.AppendMember("href", JsonValue::String(href));
    return object;
}

} // namespace

void SetSocialService(SocialService* service)
{
    s_Service = service;
}

void FacebookLogin(const std::string& appId, const std::string& apiKey)
{
    if (s_Service == nullptr)
        return;
    // The configured pair is used only when both texts are empty; the two sources are not mixed.
    // With an identifier but no key, the key stays empty and the login ends at the warning below,
    // leaving any earlier object current.
    const bool configured = appId.empty() && apiKey.empty();
    const std::string& useAppId = configured ? s_Service->GetConfiguredAppId() : appId;
    const std::string& useApiKey = configured ? s_Service->GetConfiguredApiKey() : apiKey;
    if (useAppId.empty() || useApiKey.empty())
    {
        WarningString("The social network has no app identifier and key; its client is off.");
        return;
    }
    s_AppId = useAppId;
    s_ApiKey = useApiKey;
    // The new object becomes current before Authorize runs, so the polls read its zeroed flags at
    // once and an answer to an older login cannot change them.
    s_Current = std::make_shared<FacebookAPI>();
    s_Service->Authorize(s_AppId, {"publish_stream", "user_likes"}, s_Current);
}

void FacebookLogout()
{
    if (s_Service != nullptr && s_Current)
        s_Service->Logout(s_Current);
}

void FacebookLike()
{
    if (s_Service != nullptr && s_Current)
        s_Service->RequestGraphPath(kLikesPath, s_Current->likeCallback);
}

void FacebookPublish(const std::string& message, const std::string& description, const std::string& actionText,
                     const std::string& gameURL, const std::string& gameImageURL, const std::string& gameName)
{
    if (s_Service == nullptr || !s_Current)
        return;
    // The flag is set by the login callback, so a post made right after FacebookLogin is dropped
    // until that answer has come.
    if (s_Current->didLogin == 0)
    {
        LogString("Could not upload stream, user not logged in...");
        return;
    }
    JsonValue actionLinks = JsonValue::Array();
    actionLinks.Append(TextAndLink(actionText, gameURL));

    JsonValue image = JsonValue::Object();
    image.AppendMember("type", JsonValue::String("image"));
    image.AppendMember("src", JsonValue::String(gameImageURL));
    image.AppendMember("href", JsonValue::String(gameURL));
    JsonValue media = JsonValue::Array();
    media.Append(std::move(image));

    JsonValue properties = JsonValue::Object();
    properties.AppendMember("More info: ", TextAndLink(gameName, gameURL));

    JsonValue attachment = JsonValue::Object();
    attachment.AppendMember("name", JsonValue::String(message));
    attachment.AppendMember("caption", JsonValue::String(description));
    attachment.AppendMember("href", JsonValue::String(gameURL));
    attachment.AppendMember("media", std::move(media));
    attachment.AppendMember("properties", std::move(properties));

    // The session carries the app identifier; the credentials never enter
    // the dialog's parameters.
    JsonValue parameters = JsonValue::Object();
    parameters.AppendMember("user_message_prompt", JsonValue::String("Share on Facebook"));
    // Both structures go in as strings that hold JSON, not as nested values, so every parameter of
    // the dialog is a string.
    parameters.AppendMember("action_links", JsonValue::String(JsonText(actionLinks)));
    parameters.AppendMember("attachment", JsonValue::String(JsonText(attachment)));
    s_Service->OpenDialog("stream.publish", parameters);
}

int FacebookDidLogin()
{
    return s_Current ? s_Current->didLogin.load() : 0;
}

int FacebookCanceledLogin()
{
    return s_Current ? s_Current->canceledLogin.load() : 0;
}

// Drops only this side's share of the object and does not log out. The service pointer stays, so a
// new login works without setting it again.
void ResetFacebook()
{
    s_Current.reset();
    s_AppId.clear();
    s_ApiKey.clear();
}
