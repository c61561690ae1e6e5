#pragma once
// HTTP and HTTPS transfers for the web request objects. A worker thread
// drives every transfer of a session; what happens to a transfer (response,
// data, end) is queued, and Pump, called on the main thread between frames,
// hands the queue to the transfers' delegates. So a delegate and the buffers
// it writes have one writer, the main thread, and need no locks.
//
// Only http and https are spoken, redirects included (at most 10); peers are
// verified against the system's certificate authorities, host name included.
// Credentials answer only the original host's authentication challenge.
// A response in a transfer coding other than "chunked" fails: none is asked
// for, and a compressed one would decode without bound.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class WebBody;

struct WebRequest
{
    std::string url;
    // Sent as a POST when not empty, with the header fields; otherwise a GET
    // without them.
    std::string postData;
    std::vector<std::pair<std::string, std::string>> headers;
    // For the host's challenge; never part of the request line.
    std::string user;
    std::string password;
    // Optional: the body is written here by the session's worker, and the
    // delegate is handed the bytes where they landed (see WebBody.h).
    std::shared_ptr<WebBody> body;
};

// The failure of a transfer whose WebBody could not grow.
extern const char kWebBodyOutOfMemory[];
// The failure of a transfer whose WebBody would pass the downloads' memory
// budget (WebDownloadBudget.h).
extern const char kWebBodyOverBudget[];

// Main thread, from WebSession::Pump. After DidFinish or DidFail, or once the
// transfer is cancelled, the delegate hears nothing more.
class WebTransferDelegate
{
public:
    virtual ~WebTransferDelegate() = default;
    // The final response's head: its status and announced length (-1 unknown).
    virtual void DidReceiveResponse(int status, int64_t contentLength) = 0;
    // The body's next bytes; with a WebBody, they lie in it, right after
    // those handed over before.
    virtual void DidReceiveData(const char* bytes, size_t size) = 0;
    // The body is complete; error statuses end here too, with their body.
    virtual void DidFinish() = 0;
    // The transfer failed (refused, unreachable, timed out, untrusted peer).
    virtual void DidFail(const std::string& error) = 0;
};

struct WebSessionOptions
{
    double connectTimeoutSeconds = 60.0;
    // A transfer that receives nothing for this long fails.
    double idleTimeoutSeconds = 60.0;
    // A transfer not ended this long after it started fails, however it
    // trickles: a peer that sends a byte now and then never goes idle. Above
    // the two timeouts and the game's own wait for a fetch, which speak first.
    double totalTimeoutSeconds = 120.0;
    // Empty: the system's certificate authorities.
    std::string certificateAuthorityFile;
};

class WebSession
{
public:
    typedef uint32_t TransferID;

    explicit WebSession(const WebSessionOptions& options = WebSessionOptions());
    // Ends every transfer (connections closed) and the worker.
    ~WebSession();
    WebSession(const WebSession&) = delete;
    WebSession& operator=(const WebSession&) = delete;

    // Starts a transfer; a URL of another scheme fails at the next Pump.
    TransferID Start(const WebRequest& request, WebTransferDelegate* delegate);
    // Main thread: the transfer stops, its connection is closed and its
    // delegate hears nothing more. Unknown or ended transfers are ignored.
    void Cancel(TransferID transfer);
    // Main thread: a body longer than maximum ends the transfer; its
    // delegate hears at most maximum + 1 bytes of it in all, then a failure.
    // Made after the delegate heard more than that, it fails the transfer at
    // the next Pump.
    void LimitBody(TransferID transfer, uint64_t maximum);
    // Main thread: hands the queued events to their delegates, in order,
    // with at most 1 MB of body bytes a pump (whole chunks of 32 KB, at
    // least one) and no further chunk once the pump has run 2 ms; the rest
    // waits for the next pump. Returns how many.
    size_t Pump();
    // Blocks until an event is queued or the timeout passes (tests and tools
    // that drive the session without frames); true when one is queued.
    bool WaitForEvents(double timeoutSeconds);
    // Transfers started and not yet ended or cancelled.
    size_t GetActiveTransferCount() const;
    // Main thread: the worker drops this reference to the body, so that
    // freeing a large one (tens of milliseconds for hundreds of megabytes)
    // costs no frame.
    void LetGo(std::shared_ptr<WebBody> body);

private:
    struct Worker;
    std::unique_ptr<Worker> m_Worker;
};

// The session of the web request objects, made at first use; the shell's run
// loop pumps it between frames.
WebSession& GetWebSession();
// Pumps the shared session when one was made.
void PumpWebSession();
// Pumps the shared session until no transfer is in flight, waiting for each
// to end (a scripted play's frame starts only then, so a request always ends
// in the frame after the one that made it). Main thread.
void PumpWebSessionUntilIdle();
// Main thread: WebSession::LetGo on the shared session (without one, the
// body goes here).
void LetGoOfWebBody(std::shared_ptr<WebBody> body);
// Tests: replaces the shared session's options (its transfers are ended).
void ResetWebSession(const WebSessionOptions& options);

// Splits an http or https URL into the URL without its authority's user
// information and that user name and password (RFC 3986: only an "@" before
// the host counts, so "http://h/p?m=a@b.c" has none). False for any other
// scheme or a URL that does not parse.
bool SplitWebURL(const std::string& url, std::string* withoutUserInfo, std::string* user, std::string* password);
