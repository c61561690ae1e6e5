// The social network's entries over the stand-in: logins, the like check's
// answers to "FacebookSingleton", posts in the posts file, and credentials
// that appear in no log line and no file.

#include "Platform/App/RunLoop.h"
#include "Platform/Social/SocialService.h"
#include "Platform/UserDefaults/AtomicFile.h"
#include "Plugins/Json/JsonReader.h"
#include "Plugins/SocialBridge.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Plugins/Bridges/BridgeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{

// Entry casts the table's pointer to these types without any check, so each must match the
// signature of the function it is used for.
typedef void (*LoginFunction)(const char*, const char*);
typedef void (*PublishFunction)(const char*, const char*, const char*, const char*, const char*, const char*);
typedef int32_t (*FlagFunction)();

const char kDummyAppId[] = "dummy-app-4711";
const char kDummyKey[] = "dummy-key-0815";

} // namespace

// The fixture connects the social bridge to a service with dummy credentials, a posts file in a
// temporary folder and a clock that returns m_Now. Tests call the entries as scripts would, then
// run the loop, because logins and like requests are answered there and not during the call.
// Results are read from the polled flags, the recorded messages, the log or the posts file.
class SocialBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kestrom-social-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Folder = pattern;
        SocialSettings settings;
        settings.appId = kDummyAppId;
        settings.apiKey = kDummyKey;
        m_Service.reset(new SocialService(settings, PostsPath()));
        SetSocialService(m_Service.get());
        GetMainRunLoop().SetClock([this] { return m_Now; });
        g_SentMessages.clear();
    }
    void TearDown() override
    {
        // The bridge's own object goes first, while the service it used still exists; then the
        // service is detached and destroyed. Callbacks still queued run before the clock, whose
        // lambda captures this fixture, is put back.
        ResetFacebook();
        SetSocialService(nullptr);
        m_Service.reset();
        GetMainRunLoop().RunDue();
        GetMainRunLoop().SetClock(&RunLoopSystemClock);
        DeleteFileOrDirectory(m_Folder);
    }
    std::string PostsPath() const { return m_Folder + "/Posts.json"; }
    // Both polled flags as one text, logged in first and cancelled second: "1 0" after a
    // successful login, "0 1" after a refused one.
    std::string Flags() const
    {
        return std::to_string(Entry<FlagFunction>("FacebookAPI_didLogin")()) + " " +
               std::to_string(Entry<FlagFunction>("FacebookAPI_canceledLogin")());
    }
    // Empty texts make the bridge fall back on the credentials configured in the service.
    void Login() { Entry<LoginFunction>("FacebookAPI_login")("", ""); }
    // Asks whether the player likes the page with this answer; the messages sent.
    std::vector<std::string> CheckLike(const std::string& answer)
    {
        m_Service->SetLikesFixture(answer);
        g_SentMessages.clear();
        Entry<PlainFunction>("FacebookAPI_like")();
        // One run delivers an answer that is already due. In slow mode the clock has not moved, so
        // the list returned is empty and the message can still arrive later.
        GetMainRunLoop().RunDue();
        return g_SentMessages;
    }

    std::string m_Folder;
    std::unique_ptr<SocialService> m_Service;
    double m_Now = 0.0;
};

TEST_F(SocialBridgeTest, LoginOutcomesSetTheFlagsScriptsPoll)
{
    const struct
    {
        SocialLoginOutcome outcome;
        const char* flags;
        const char* line;
    } cases[] = {
        {SocialLoginOutcome::kSucceeds, "1 0", "Logged in"},
        {SocialLoginOutcome::kCancelled, "0 1", "did not login"},
        {SocialLoginOutcome::kFails, "0 1", "did not login"},
    };
    EXPECT_EQ("0 0", Flags()) << "no object yet";
    for (const auto& c : cases)
    {
        LogCapture log;
        m_Service->SetLoginOutcome(c.outcome);
        Login();
        // In the second pass the flags stood at "1 0" before the call, so this also shows that a
        // new login clears them at once. A failure ends in the same flags as a cancellation.
        EXPECT_EQ("0 0", Flags()) << "the answer comes by the run loop";
        GetMainRunLoop().RunDue();
        EXPECT_EQ(c.flags, Flags());
        EXPECT_TRUE(log.Contains(c.line));
    }
    // The loop ended on a failed login, so a successful one is needed before logout has anything
    // to clear.
    m_Service->SetLoginOutcome(SocialLoginOutcome::kSucceeds);
    Login();
    GetMainRunLoop().RunDue();
    Entry<PlainFunction>("FacebookAPI_logout")();
    GetMainRunLoop().RunDue();
    EXPECT_EQ("0 0", Flags());
}

TEST_F(SocialBridgeTest, AReplacedObjectStillHearsItsCallbacksAndOnlyTheCurrentOneCounts)
{
    m_Service->SetLoginOutcome(SocialLoginOutcome::kCancelled);
    Login();
    m_Service->SetLoginOutcome(SocialLoginOutcome::kSucceeds);
    Login(); // replaces the first before its answer came
    // Both answers are delivered in this run. If the replaced object's cancellation counted, the
    // flags would not read "1 0".
    GetMainRunLoop().RunDue();
    EXPECT_EQ("1 0", Flags());
}

TEST_F(SocialBridgeTest, WithoutCredentialsTheClientStaysOffAndNoKeyIsEverLoggedOrWritten)
{
    LogCapture log;
    // Being a local, this service has to be swapped out of the bridge again before the test ends,
    // which the later SetSocialService call does.
    SocialService unconfigured(SocialSettings(), PostsPath());
    SetSocialService(&unconfigured);
    Login();
    GetMainRunLoop().RunDue();
    EXPECT_EQ("0 0", Flags());
    EXPECT_EQ(1, log.Count("no app identifier and key"));

    // Given texts serve when nothing is configured; configured ones when the texts are empty.
    Entry<LoginFunction>("FacebookAPI_login")(kDummyAppId, kDummyKey);
    GetMainRunLoop().RunDue();
    EXPECT_EQ("1 0", Flags());
    SetSocialService(m_Service.get());
    Login();
    GetMainRunLoop().RunDue();
    // Publishing while logged in makes sure there is a posts file to search; without one the check
    // for leaked credentials would prove nothing.
    Entry<PublishFunction>("FacebookAPI_publish")("m", "d", "a", "http://g", "http://i", "n");
    std::string posts;
    ASSERT_TRUE(ReadWholeFile(PostsPath(), posts));
    for (const char* secret : {kDummyAppId, kDummyKey})
    {
        EXPECT_EQ(std::string::npos, posts.find(secret));
        for (const LogCapture::Entry& entry : log.Entries())
            EXPECT_EQ(std::string::npos, entry.message.find(secret)) << entry.message;
    }
}

TEST_F(SocialBridgeTest, TheLikeCheckFindsThePageOnceAndSaysTrueFromThenOn)
{
    Login();
    GetMainRunLoop().RunDue();
    const std::vector<std::string> no = {"FacebookSingleton QuillmoorLikeCallback FALSE"};
    const std::vector<std::string> yes = {"FacebookSingleton QuillmoorLikeCallback TRUE"};
    // Besides another page's name, the list holds an object without a name, a bare string and a
    // name that is a number. They must be passed over without ending the check.
    EXPECT_EQ(no, CheckLike(R"({"data":[{"name":"Elsewhere"},{"id":3},"text",{"name":1}]})"));
    EXPECT_EQ(yes, CheckLike(R"({"data":[{"name":"Elsewhere"},{"name":"Quillmoor"}]})"));
    EXPECT_EQ(yes, CheckLike(R"({"data":[]})")) << "the find is sticky";

    // Unreadable answers log the parse line and send nothing.
    LogCapture log;
    // A hundred thousand nested arrays: the reader has to refuse the text instead of recursing
    // until the stack runs out.
    const std::string deep(100000, '[');
    for (const std::string& answer : {std::string(R"([{"name":"Quillmoor"}])"), std::string(R"({"data":{}})"),
                                      std::string(R"({"name":"Quillmoor")"), deep})
        EXPECT_TRUE(CheckLike(answer).empty()) << answer.substr(0, 40);
    // One line for each answer: a root that is an array, a "data" that is not one, an object cut
    // short, and the deep nesting.
    EXPECT_EQ(4, log.Count("Could not parse this request type as an object!"));

    // A failed request is logged and answers nothing; a slow one comes after its delay.
    m_Service->SetRequestMode(SocialRequestMode::kFailure);
    EXPECT_TRUE(CheckLike(R"({"data":[]})").empty());
    EXPECT_TRUE(log.Contains("Received a Facebook Like error The request could not be completed. : "));
    m_Service->SetRequestMode(SocialRequestMode::kSlow);
    EXPECT_TRUE(CheckLike(R"({"data":[]})").empty());
    // The request from the line above is still waiting. CheckLike cleared the messages before
    // sending it, so the one that arrives now is its own, and TRUE because the page was found
    // earlier.
    m_Now = 2.0;
    GetMainRunLoop().RunDue();
    EXPECT_EQ(yes, g_SentMessages);
}

TEST_F(SocialBridgeTest, PostsAreValidJsonWhateverTheirTextsAndNeedALogin)
{
    LogCapture log;
    m_Service->SetLoginOutcome(SocialLoginOutcome::kFails);
    Login();
    GetMainRunLoop().RunDue();
    PublishFunction publish = Entry<PublishFunction>("FacebookAPI_publish");
    publish("m", "d", "a", "u", "i", "n");
    EXPECT_TRUE(log.Contains("Could not upload stream, user not logged in..."));
    std::string posts;
    // The refused post must not even create the file.
    EXPECT_FALSE(ReadWholeFile(PostsPath(), posts));

    m_Service->SetLoginOutcome(SocialLoginOutcome::kSucceeds);
    Login();
    GetMainRunLoop().RunDue();
    // Quotes, a backslash and closing brackets would each break JSON put together without
    // escaping.
    const char message[] = "I flew \"far\", \\o/ }]";
    publish(message, "desc\n", "Play", "http://g/?a=\"1\"", "http://g/i.png", "Game \"X\"");
    ASSERT_TRUE(ReadWholeFile(PostsPath(), posts));
    JsonValue post;
    // The whole file must parse as a single object, so it holds this one post and no trace of the
    // refused one.
    ASSERT_EQ(JsonReadResult::kValue, ObjectWithJSON(posts, post));
    const JsonValue* parameters = post.Find("parameters");
    ASSERT_NE(nullptr, parameters);
    EXPECT_EQ("Share on Facebook", parameters->Find("user_message_prompt")->GetString());
    JsonValue attachment, links;
    // The attachment and the links are JSON texts stored inside strings, so they are parsed a
    // second time. A quote in the message has therefore been escaped twice on its way into the
    // file.
    ASSERT_EQ(JsonReadResult::kValue, ObjectWithJSON(parameters->Find("attachment")->GetString(), attachment));
    ASSERT_EQ(JsonReadResult::kValue, ObjectWithJSON(parameters->Find("action_links")->GetString(), links));
    EXPECT_EQ(message, attachment.Find("name")->GetString());
    EXPECT_EQ("desc\n", attachment.Find("caption")->GetString());
    // The arguments do not keep their places: the first becomes the attachment's name, the second
    // its caption, and the last ends up as the text under "More info: ".
    EXPECT_EQ("Game \"X\"", attachment.Find("properties")->Find("More info: ")->Find("text")->GetString());
    EXPECT_EQ("http://g/i.png", attachment.Find("media")->GetElements().at(0).Find("src")->GetString());
    EXPECT_EQ("http://g/?a=\"1\"", links.GetElements().at(0).Find("href")->GetString());
}
