#include "Platform/Web/WebSession.h"

#include "WebTestServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct Recorder : WebTransferDelegate
{
    int status = 0;
    int64_t contentLength = -2;
    int responses = 0;
    int dataEvents = 0;
    std::string body;
    bool finished = false;
    bool failed = false;
    std::string error;
    WebSession* cancelOnData = nullptr;
    WebSession::TransferID transfer = 0;

    void DidReceiveResponse(int s, int64_t length) override
    {
        ++responses;
        status = s;
        contentLength = length;
    }
    void DidReceiveData(const char* bytes, size_t size) override
    {
        ++dataEvents;
        body.append(bytes, size);
        if (cancelOnData != nullptr)
            cancelOnData->Cancel(transfer);
    }
    void DidFinish() override { finished = true; }
    void DidFail(const std::string& text) override
    {
        failed = true;
        error = text;
    }
    bool Ended() const { return finished || failed; }
};

// Pumps until the transfer ends; false when it did not within the time.
bool PumpUntilEnded(WebSession& session, const Recorder& recorder, double seconds = 60.0)
{
    while (!recorder.Ended())
    {
        if (!session.WaitForEvents(seconds))
            return false;
        session.Pump();
    }
    return true;
}

Recorder Fetch(WebSession& session, const WebRequest& request)
{
    Recorder recorder;
    recorder.transfer = session.Start(request, &recorder);
    EXPECT_TRUE(PumpUntilEnded(session, recorder)) << request.url;
    return recorder;
}

WebRequest Get(const std::string& url)
{
    WebRequest request;
    request.url = url;
    return request;
}

class WebSessionTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.IsRunning()); }
    WebTestServer server;
    WebSession session;
};

TEST_F(WebSessionTest, StatusesCompleteWithTheirBodyAndRedirectsAreFollowed)
{
    struct Case
    {
        const char* path;
        int status;
        const char* body;
    } cases[] = {
        {"/ok", 200, "hello"},
        {"/missing", 404, "no such page"},
        {"/redirect?to=/ok", 200, "hello"},
        {"/empty", 200, ""},
    };
    for (const Case& c : cases)
    {
        Recorder r = Fetch(session, Get(server.Url(c.path)));
        EXPECT_TRUE(r.finished) << c.path << ": " << r.error;
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.responses, 1) << c.path;
        EXPECT_EQ(r.body, c.body) << c.path;
        EXPECT_EQ(r.contentLength, static_cast<int64_t>(strlen(c.body))) << c.path;
    }
    EXPECT_EQ(session.GetActiveTransferCount(), 0u);
}

TEST_F(WebSessionTest, OtherSchemesAndRedirectsToThemFail)
{
    const std::string urls[] = {"file:///etc/hostname", "ftp://127.0.0.1/x", "gopher://h/",
                                server.Url("/redirect?to=file:///etc/hostname")};
    for (const std::string& url : urls)
    {
        Recorder r = Fetch(session, Get(url));
        EXPECT_TRUE(r.failed) << url;
        EXPECT_FALSE(r.error.empty()) << url;
        EXPECT_TRUE(r.body.empty()) << url;
    }
}

TEST_F(WebSessionTest, AQuietServerTimesOutAfterTheIdleTime)
{
    WebSessionOptions options;
    options.idleTimeoutSeconds = 0.2;
    WebSession quick(options);
    Recorder r = Fetch(quick, Get(server.Url("/hang")));
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.error, "The request timed out.");
}

// A scripted play's frame starts only once the requests before it ended:
// the shared session is pumped until each has, a slow one included. A
// silent server is ended by the idle time; one that sends a byte now and
// then is never idle, and is ended by the deadline.
TEST_F(WebSessionTest, PumpingUntilIdleEndsEveryTransferOfTheSharedSession)
{
    WebSessionOptions options;
    options.idleTimeoutSeconds = 0.3;
    options.totalTimeoutSeconds = 0.6;
    ResetWebSession(options);
    Recorder quiet, trickled, answered;
    GetWebSession().Start(Get(server.Url("/hang")), &quiet);
    GetWebSession().Start(Get(server.Url("/trickle")), &trickled);
    GetWebSession().Start(Get(server.Url("/ok")), &answered);
    PumpWebSessionUntilIdle();
    EXPECT_TRUE(quiet.failed);
    EXPECT_EQ(quiet.error, "The request timed out.");
    EXPECT_TRUE(trickled.failed);
    EXPECT_EQ(trickled.error, "The request did not end within its deadline.");
    EXPECT_FALSE(trickled.body.empty());
    EXPECT_TRUE(answered.finished);
    EXPECT_EQ(answered.body, "hello");
    EXPECT_EQ(GetWebSession().GetActiveTransferCount(), 0u);
    ResetWebSession(WebSessionOptions());
}

TEST_F(WebSessionTest, LargeBodiesArriveWholeWithAndWithoutALength)
{
    const int64_t size = 64 << 20;
    for (const char* length : {"1", "0"})
    {
        Recorder r = Fetch(session, Get(server.Url("/big?n=" + std::to_string(size) + "&length=" + length)));
        ASSERT_TRUE(r.finished) << r.error;
        EXPECT_EQ(r.contentLength, length[0] == '1' ? size : -1);
        ASSERT_EQ(static_cast<int64_t>(r.body.size()), size);
        // The server writes the byte values 0..255 over and over.
        bool pattern = true;
        for (size_t i = 0; i < r.body.size() && pattern; i += 4093)
            pattern = static_cast<unsigned char>(r.body[i]) == (i & 0xff);
        EXPECT_TRUE(pattern);
    }
}

// However much has arrived, one pump hands over at most a megabyte (whole
// chunks), so a frame never pays for a whole download; the body still
// arrives whole and in order, its end after its last byte.
TEST_F(WebSessionTest, APumpHandsOverAtMostAMegabyte)
{
    const int64_t size = 16 << 20;
    Recorder r;
    r.transfer = session.Start(Get(server.Url("/big?n=" + std::to_string(size) + "&length=1")), &r);
    // Loopback outruns the pumps: megabytes wait in the queue at most of them.
    while (!r.Ended())
    {
        ASSERT_TRUE(session.WaitForEvents(60.0));
        const size_t before = r.body.size();
        session.Pump();
        EXPECT_LE(r.body.size() - before, size_t(1) << 20);
    }
    ASSERT_TRUE(r.finished) << r.error;
    ASSERT_EQ(static_cast<int64_t>(r.body.size()), size);
    bool pattern = true;
    for (size_t i = 0; i < r.body.size() && pattern; i += 4093)
        pattern = static_cast<unsigned char>(r.body[i]) == (i & 0xff);
    EXPECT_TRUE(pattern);
    EXPECT_GE(r.dataEvents, int(size >> 17));
}

// A limited body arrives whole up to its limit; a longer one, announced or
// not, stops one byte past it with a failure, and no more is kept.
TEST_F(WebSessionTest, ABodyPastItsLimitEndsOneBytePastIt)
{
    struct Case
    {
        const char* path;
        bool finished;
        size_t size;
    } cases[] = {
        {"/big?n=4096&length=1", true, 4096},
        {"/big?n=4096&length=0", true, 4096},
        {"/big?n=8000000&length=0", false, 4097},
        {"/big?n=8000000&length=1", false, 4097},
    };
    for (const Case& c : cases)
    {
        Recorder r;
        r.transfer = session.Start(Get(server.Url(c.path)), &r);
        session.LimitBody(r.transfer, 4096);
        ASSERT_TRUE(PumpUntilEnded(session, r)) << c.path;
        EXPECT_EQ(r.finished, c.finished) << c.path;
        EXPECT_EQ(r.body.size(), c.size) << c.path;
        if (!c.finished)
        {
            EXPECT_EQ(r.error, "The body is larger than its limit.") << c.path;
        }
    }
    EXPECT_EQ(session.GetActiveTransferCount(), 0u);
}

// The worker may take a transfer and its first bytes before a limit made
// right after the start reaches it; the limit still bounds what the
// delegate hears before its first pump.
TEST_F(WebSessionTest, ALimitMadeBeforeTheFirstPumpBoundsBytesAlreadyReceived)
{
    Recorder r;
    r.transfer = session.Start(Get(server.Url("/big?n=8000000&length=0")), &r);
    ASSERT_TRUE(session.WaitForEvents(60.0));
    session.LimitBody(r.transfer, 4096);
    ASSERT_TRUE(PumpUntilEnded(session, r));
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.error, "The body is larger than its limit.");
    EXPECT_EQ(r.body.size(), 4097u);
    EXPECT_EQ(session.GetActiveTransferCount(), 0u);
}

// A limit bounds the whole body, whenever it is made: one made after some
// pumps lets the delegate hear at most limit + 1 bytes in all, and one made
// below what was handed over already fails the transfer at the next pump.
TEST_F(WebSessionTest, ALimitMadeAfterSomePumpsBoundsTheWholeBody)
{
    for (const bool alreadyPast : {false, true})
    {
        Recorder r;
        r.transfer = session.Start(Get(server.Url("/big?n=8000000&length=0")), &r);
        while (r.body.empty() && session.WaitForEvents(60.0))
            session.Pump();
        const size_t handed = r.body.size();
        ASSERT_GT(handed, 1u);
        const uint64_t limit = alreadyPast ? handed / 2 : handed + 4096;
        session.LimitBody(r.transfer, limit);
        ASSERT_TRUE(PumpUntilEnded(session, r)) << alreadyPast;
        EXPECT_TRUE(r.failed) << alreadyPast;
        EXPECT_EQ(r.error, "The body is larger than its limit.") << alreadyPast;
        EXPECT_EQ(r.body.size(), alreadyPast ? handed : limit + 1) << alreadyPast;
    }
    EXPECT_EQ(session.GetActiveTransferCount(), 0u);
}

// Only "chunked" may come unasked: gzip and deflate transfer codings would
// decode without bound (4 MB from a few kilobytes here).
TEST_F(WebSessionTest, ACompressedTransferCodingThatWasNotAskedForIsRefused)
{
    struct Case
    {
        const char* codings;
        bool finished;
    } cases[] = {
        {"chunked", true},
        {"gzip,%20chunked", false},
        {"deflate,chunked", false},
        {"Chunked", true},
    };
    for (const Case& c : cases)
    {
        Recorder r = Fetch(session, Get(server.Url(std::string("/coded?codings=") + c.codings)));
        EXPECT_EQ(r.finished, c.finished) << c.codings;
        if (c.finished)
        {
            EXPECT_EQ(r.body, std::string(4 << 20, '\0')) << c.codings;
        }
        else
        {
            EXPECT_EQ(r.error, "The response's transfer coding was not asked for.") << c.codings;
            EXPECT_TRUE(r.body.empty()) << c.codings;
        }
    }
}

TEST_F(WebSessionTest, CancellingMidBodyClosesTheConnectionAndSilencesTheDelegate)
{
    Recorder r;
    r.cancelOnData = &session;
    r.transfer = session.Start(Get(server.Url("/drip?id=cancel")), &r);
    while (r.dataEvents == 0 && session.WaitForEvents(30.0))
        session.Pump();
    ASSERT_EQ(r.dataEvents, 1);
    EXPECT_EQ(session.GetActiveTransferCount(), 0u);

    Recorder closed = Fetch(session, Get(server.Url("/closed?id=cancel")));
    EXPECT_EQ(closed.body, "closed");
    EXPECT_EQ(r.dataEvents, 1);
    EXPECT_FALSE(r.Ended());
}

TEST(WebSessionTlsTest, ASelfSignedPeerIsRefused)
{
    WebTestServer server(WebTestServer::kHttpsSelfSigned);
    ASSERT_TRUE(server.IsRunning());
    WebSession session;
    Recorder r = Fetch(session, Get(server.Url("/ok")));
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(r.body.empty());
}

TEST(WebSessionTlsTest, APeerSignedByATrustedAuthorityIsAccepted)
{
    WebTestServer server(WebTestServer::kHttpsSelfSigned);
    ASSERT_TRUE(server.IsRunning());
    WebSessionOptions options;
    options.certificateAuthorityFile = std::string(KESTROM_WEB_TEST_FOLDER) + "/self_signed_cert.pem";
    WebSession session(options);
    Recorder r = Fetch(session, Get(server.Url("/ok")));
    EXPECT_TRUE(r.finished) << r.error;
    EXPECT_EQ(r.body, "hello");
}

bool HasLine(const std::string& json, const std::string& field)
{
    return json.find(field) != std::string::npos;
}

TEST_F(WebSessionTest, APostSendsItsLengthAndHeaderFields)
{
    WebRequest request = Get(server.Url("/echo"));
    request.postData = "a=1&b=2";
    request.headers = {{"X-One", "first"}, {"X-Two", "2"}, {"x-one", "second"}, {"X-Bad", "a\r\nX-Injected: 1"},
                       {"X-Bad\n", "v"}};
    Recorder r = Fetch(session, request);
    ASSERT_TRUE(r.finished) << r.error;
    EXPECT_TRUE(HasLine(r.body, "\"method\": \"POST\""));
    EXPECT_TRUE(HasLine(r.body, "[\"Content-Length\", \"7\"]"));
    EXPECT_TRUE(HasLine(r.body, "\"second\""));
    EXPECT_FALSE(HasLine(r.body, "\"first\""));
    EXPECT_TRUE(HasLine(r.body, "[\"X-Two\", \"2\"]"));
    EXPECT_FALSE(HasLine(r.body, "X-Bad"));
    EXPECT_FALSE(HasLine(r.body, "Injected"));
    EXPECT_TRUE(HasLine(r.body, "\"body\": \"a=1&b=2\""));
}

TEST_F(WebSessionTest, AnEmptyPostIsAGetWithoutTheHeaderFields)
{
    WebRequest request = Get(server.Url("/echo"));
    request.headers = {{"X-One", "first"}};
    Recorder r = Fetch(session, request);
    ASSERT_TRUE(r.finished) << r.error;
    EXPECT_TRUE(HasLine(r.body, "\"method\": \"GET\""));
    EXPECT_FALSE(HasLine(r.body, "X-One"));
    EXPECT_FALSE(HasLine(r.body, "Content-Length"));
}

TEST_F(WebSessionTest, TheHostsChallengeIsAnsweredFromTheUserInformation)
{
    WebRequest request;
    ASSERT_TRUE(SplitWebURL("http://ann:secret@127.0.0.1:" + server.Url("/auth").substr(17), &request.url,
                            &request.user, &request.password));
    Recorder r = Fetch(session, request);
    ASSERT_TRUE(r.finished) << r.error;
    EXPECT_EQ(r.status, 200);
    // The request line carries no credentials.
    EXPECT_EQ(r.body.substr(0, 23), "welcome GET /auth HTTP/");

    Recorder anonymous = Fetch(session, Get(server.Url("/auth")));
    EXPECT_EQ(anonymous.status, 401);
    EXPECT_EQ(anonymous.body, "who are you");
}

TEST(SplitWebURLTest, OnlyTheAuthoritysUserInformationIsCredentials)
{
    struct Case
    {
        const char* url;
        bool ok;
        const char* rest;
        const char* user;
        const char* password;
    } cases[] = {
        {"http://h/p?m=a@b.c", true, "http://h/p?m=a@b.c", "", ""},
        {"http://ann:secret@h/p", true, "http://h/p", "ann", "secret"},
        {"https://ann@h:81/", true, "https://h:81/", "ann", ""},
        {"HTTP://h/", true, "http://h/", "", ""},
        {"ftp://ann:secret@h/", false, "", "", ""},
        {"ann:secret@h/p", false, "", "", ""},
        {"file:///etc/passwd", false, "", "", ""},
    };
    for (const Case& c : cases)
    {
        std::string rest, user, password;
        ASSERT_EQ(SplitWebURL(c.url, &rest, &user, &password), c.ok) << c.url;
        if (!c.ok)
            continue;
        EXPECT_EQ(rest, c.rest) << c.url;
        EXPECT_EQ(user, c.user) << c.url;
        EXPECT_EQ(password, c.password) << c.url;
    }
}

} // namespace
