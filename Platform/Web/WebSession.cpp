// The session's worker: one libcurl multi handle that every transfer of the
// session runs on. The main thread talks to it through two queues under one
// mutex: commands (start, cancel, stop) in, events out. A body travels in
// chunks that the worker fills outside the lock and hands over whole (a
// move under the lock, never a copy), or, for a request that brings a
// WebBody, is written into it by the worker and handed over as the range
// that arrived; a pump hands its delegates a bounded number of bytes, so
// neither side holds the lock, nor a frame, for long however fast the bytes
// come.

#include "Platform/Web/WebSession.h"

#include "Platform/Web/WebBody.h"
#include "Platform/Web/WebDownloadBudget.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <strings.h>
#include <thread>
#include <unordered_map>
#include <vector>

namespace
{

typedef std::chrono::steady_clock Clock;

const long kMaxRedirects = 10;
// A body's bytes are handed over in chunks of this size (the last of a
// burst may be shorter).
const size_t kChunkBytes = 32u << 10;
// A pump hands its delegates at most this many body bytes (whole chunks,
// at least one), and stops handing over chunks once it has run this long;
// the rest waits for the next pump. What a delegate does with a byte is
// what a pump costs: one that copies it into a buffer it touches for the
// first time pays 3 ms a megabyte and more in page faults when the machine
// is busy (a web request's WebBody is written on the worker instead).
const size_t kPumpByteBudget = 1u << 20;
const std::chrono::microseconds kPumpTimeBudget(2000);
// Chunks the pump has emptied go back to the worker for reuse, up to this
// many: no allocation, first touch or release of chunk memory per chunk.
const size_t kSpareChunks = 32;
const char kOverLimit[] = "The body is larger than its limit.";
const char kUnaskedCoding[] = "The response's transfer coding was not asked for.";
const char kIdle[] = "The request timed out.";
const char kPastDeadline[] = "The request did not end within its deadline.";
const char kAllowedProtocols[] = "http,https";

} // namespace

const char kWebBodyOutOfMemory[] = "The body could not grow: out of memory.";
const char kWebBodyOverBudget[] = "The body could not grow: the downloads are over their memory budget.";

namespace
{

bool HasWebScheme(const std::string& url)
{
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

// A header line's field value when its name is the one given (names ignore case).
bool HeaderValue(const char* line, size_t length, const char* name, std::string* value)
{
    const size_t nameLength = std::strlen(name);
    if (length <= nameLength || strncasecmp(line, name, nameLength) != 0 || line[nameLength] != ':')
        return false;
    value->assign(line + nameLength + 1, length - nameLength - 1);
    return true;
}

// A request asks for no transfer coding, so a response may use only
// "chunked" (RFC 9112); libcurl would undo gzip and deflate codings as well,
// unasked and without bound: a few kilobytes that decode to gigabytes.
bool HasUnaskedTransferCoding(const std::string& codings)
{
    const char kSeparators[] = ", \t\r\n";
    for (size_t start = codings.find_first_not_of(kSeparators); start != std::string::npos;)
    {
        const size_t end = std::min(codings.find_first_of(kSeparators, start), codings.size());
        const std::string coding = codings.substr(start, end - start);
        if (strcasecmp(coding.c_str(), "chunked") != 0 && strcasecmp(coding.c_str(), "identity") != 0)
            return true;
        start = codings.find_first_not_of(kSeparators, end);
    }
    return false;
}

bool IsSafeHeaderText(const std::string& text)
{
    return text.find_first_of("\r\n") == std::string::npos && text.find('\0') == std::string::npos;
}

// Later fields replace earlier ones of the same name (names ignore case), as
// a request's header fields do; fields that could end the line are dropped.
curl_slist* MakeHeaderList(const WebRequest& request)
{
    std::vector<std::pair<std::string, std::string>> fields;
    fields.emplace_back("Content-Length", std::to_string(request.postData.size()));
    for (const std::pair<std::string, std::string>& field : request.headers)
    {
        if (field.first.empty() || field.first.find(':') != std::string::npos || !IsSafeHeaderText(field.first) ||
            !IsSafeHeaderText(field.second))
            continue;
        auto same = std::find_if(fields.begin(), fields.end(), [&](const std::pair<std::string, std::string>& f) {
            return strcasecmp(f.first.c_str(), field.first.c_str()) == 0;
        });
        if (same != fields.end())
            same->second = field.second;
        else
            fields.push_back(field);
    }
    curl_slist* list = nullptr;
    // Bodies go at once, without waiting for a "100 Continue".
    list = curl_slist_append(list, "Expect:");
    for (const std::pair<std::string, std::string>& field : fields)
    {
        // "Name;" is how an empty value is sent ("Name:" would remove the field).
        std::string line = field.second.empty() ? field.first + ";" : field.first + ": " + field.second;
        list = curl_slist_append(list, line.c_str());
    }
    return list;
}

} // namespace

struct WebSession::Worker
{
    enum EventKind
    {
        kResponse,
        kData,
        kFinish,
        kFail
    };

    struct Event
    {
        EventKind kind;
        TransferID transfer;
        int status;
        int64_t contentLength;
        std::string bytes; // data, or the failure text
        // Data written into the transfer's WebBody: where and how much.
        bool inBody = false;
        uint64_t offset = 0;
        size_t length = 0;

        size_t DataSize() const { return inBody ? length : bytes.size(); }
    };

    // Worker thread only.
    struct Transfer
    {
        Worker* worker;
        TransferID id;
        CURL* easy;
        curl_slist* headers;
        WebRequest request;
        bool responseQueued;
        uint64_t received;
        uint64_t maximumBody;
        bool overLimit;
        bool unaskedCoding;
        bool bodyOutOfMemory;
        bool bodyOverBudget;
        // The body's announced length is charged to the budget (or there is
        // none to charge): the transfer has its turn.
        bool hasTurn;
        // Body bytes received and not yet handed over (worker thread only).
        std::string pending;
        // Or, with a WebBody: the bytes written into it, and those handed over.
        uint64_t written;
        uint64_t handedOver;
        Clock::time_point started;
        Clock::time_point lastActivity;
        char errorText[CURL_ERROR_SIZE];
    };

    explicit Worker(const WebSessionOptions& sessionOptions) : options(sessionOptions)
    {
        static std::once_flag s_GlobalInit;
        std::call_once(s_GlobalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi = curl_multi_init();
        thread = std::thread([this] { Run(); });
    }

    ~Worker()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        curl_multi_wakeup(multi);
        thread.join();
        curl_multi_cleanup(multi);
    }

    // ---- Worker thread ----------------------------------------------------------------

    void Run()
    {
        for (;;)
        {
            if (!TakeCommands())
                break;
            ResumeWaitingTransfers();
            int running = 0;
            curl_multi_perform(multi, &running);
            // What arrived in this round reaches the main thread now, not
            // only once a chunk is full.
            for (auto& entry : transfers)
                HandOverPending(*entry.second);
            CollectEndedTransfers();
            EndStalledTransfers();
            curl_multi_poll(multi, nullptr, 0, PollMilliseconds(), nullptr);
        }
        for (auto& entry : transfers)
            Close(entry.second.get());
        transfers.clear();
    }

    int PollMilliseconds() const
    {
        // Often enough to notice an idle or overdue transfer promptly.
        double limit = std::max(0.001, std::min(options.idleTimeoutSeconds, options.totalTimeoutSeconds));
        return static_cast<int>(std::min(100.0, limit * 250.0)) + 1;
    }

    // False when the session stops.
    bool TakeCommands()
    {
        std::vector<std::pair<TransferID, WebRequest>> starts;
        std::vector<TransferID> cancels;
        std::vector<std::pair<TransferID, uint64_t>> limits;
        std::vector<std::shared_ptr<WebBody>> letGo;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping)
                return false;
            starts.swap(startQueue);
            cancels.swap(cancelQueue);
            limits.swap(limitQueue);
        }
        for (TransferID id : cancels)
            End(id);
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Bodies the main thread let go: freeing a large one costs a frame.
            letGo.swap(bodiesLetGo);
        }
        letGo.clear();
        for (auto& start : starts)
            Open(start.first, std::move(start.second));
        // After the starts: a limit may name a transfer that started with it.
        // One already past it ends now; the pump clips what it hands over.
        for (const auto& limit : limits)
        {
            auto found = transfers.find(limit.first);
            if (found == transfers.end())
                continue;
            found->second->maximumBody = limit.second;
            if (found->second->received > limit.second)
            {
                HandOverPending(*found->second);
                Queue(Event{kFail, limit.first, 0, 0, kOverLimit});
                End(limit.first);
            }
        }
        return true;
    }

    void Open(TransferID id, WebRequest request)
    {
        std::unique_ptr<Transfer> transfer(new Transfer());
        transfer->worker = this;
        transfer->id = id;
        transfer->request = std::move(request);
        transfer->responseQueued = false;
        transfer->received = 0;
        transfer->maximumBody = UINT64_MAX;
        transfer->overLimit = false;
        transfer->unaskedCoding = false;
        transfer->bodyOutOfMemory = false;
        transfer->bodyOverBudget = false;
        transfer->hasTurn = !transfer->request.body;
        transfer->written = transfer->handedOver = 0;
        transfer->started = transfer->lastActivity = Clock::now();
        transfer->errorText[0] = '\0';
        transfer->headers = nullptr;
        CURL* easy = transfer->easy = curl_easy_init();
        const WebRequest& r = transfer->request;
        curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.certificateAuthorityFile.empty())
            curl_easy_setopt(easy, CURLOPT_CAINFO, options.certificateAuthorityFile.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutSeconds * 1000.0));
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Worker::Write);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Worker::Header);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
        if (!r.user.empty() || !r.password.empty())
        {
            // Sent only when the host asks, and never to another host a redirect names.
            curl_easy_setopt(easy, CURLOPT_USERNAME, r.user.c_str());
            curl_easy_setopt(easy, CURLOPT_PASSWORD, r.password.c_str());
            curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
            curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
        }
        if (!r.postData.empty())
        {
            transfer->headers = MakeHeaderList(r);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.postData.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.postData.data());
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
        }
        curl_multi_add_handle(multi, easy);
        transfers[id] = std::move(transfer);
    }

    void Close(Transfer* transfer)
    {
        // Removing a transfer that is under way closes its connection.
        curl_multi_remove_handle(multi, transfer->easy);
        curl_easy_cleanup(transfer->easy);
        curl_slist_free_all(transfer->headers);
    }

    void CollectEndedTransfers()
    {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left))
        {
            if (message->msg != CURLMSG_DONE)
                continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&transfer));
            HandOverPending(*transfer);
            if (message->data.result == CURLE_OK)
            {
                QueueResponse(transfer);
                Queue(Event{kFinish, transfer->id, 0, 0, std::string()});
            }
            else
            {
                const char* text = transfer->overLimit             ? kOverLimit
                                   : transfer->unaskedCoding         ? kUnaskedCoding
                                   : transfer->bodyOverBudget        ? kWebBodyOverBudget
                                   : transfer->bodyOutOfMemory       ? kWebBodyOutOfMemory
                                   : transfer->errorText[0] != '\0' ? transfer->errorText
                                                                    : curl_easy_strerror(message->data.result);
                Queue(Event{kFail, transfer->id, 0, 0, text});
            }
            End(transfer->id);
        }
    }

    // Transfers quiet for the idle time, or running past the deadline.
    void EndStalledTransfers()
    {
        Clock::time_point now = Clock::now();
        std::vector<std::pair<TransferID, const char*>> stalled;
        for (auto& entry : transfers)
        {
            std::chrono::duration<double> quiet = now - entry.second->lastActivity;
            std::chrono::duration<double> running = now - entry.second->started;
            if (quiet.count() >= options.idleTimeoutSeconds)
                stalled.emplace_back(entry.first, kIdle);
            else if (running.count() >= options.totalTimeoutSeconds)
                stalled.emplace_back(entry.first, kPastDeadline);
        }
        for (const auto& transfer : stalled)
        {
            HandOverPending(*transfers[transfer.first]);
            Queue(Event{kFail, transfer.first, 0, 0, transfer.second});
            End(transfer.first);
        }
    }

    void End(TransferID id)
    {
        auto found = transfers.find(id);
        if (found == transfers.end())
            return;
        Close(found->second.get());
        if (found->second->request.body)
            found->second->request.body->EndClaim();
        transfers.erase(found);
        waitingForTurn.erase(id);
    }

    // A body whose length is announced claims its place before its first
    // byte is kept: one admitted grows into the room its claim keeps,
    // whatever other downloads do meanwhile, while its bytes come at the pace
    // of its deadline; one that does not fit now waits, paused, for the
    // memory other downloads give back or the claims they let lapse, in the
    // order the transfers started, while a later one that fits goes ahead of
    // it; one larger than the whole budget fails at once. So downloads past
    // the budget wait their turn instead of growing together until the next
    // growth of each fails, and a length that lies keeps nobody waiting for
    // long. False while the transfer waits or once it failed.
    bool TakeTurn(Transfer& transfer)
    {
        if (transfer.hasTurn)
            return true;
        curl_off_t length = -1;
        curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length > 0 && uint64_t(length) > GetWebDownloadBudget() && uint64_t(length) <= transfer.maximumBody)
        {
            transfer.bodyOverBudget = true;
            return false;
        }
        // Nothing to charge ahead: unannounced, past a limit that ends the
        // transfer anyway, or larger than any claim (it grows as an
        // unannounced body does, taking what the budget has left).
        if (length <= 0 || uint64_t(length) > transfer.maximumBody || uint64_t(length) > GetWebDownloadClaimLimit())
        {
            transfer.hasTurn = true;
            return true;
        }
        if (!transfer.request.body->Claim(static_cast<size_t>(length), options.totalTimeoutSeconds))
        {
            waitingForTurn.insert(transfer.id);
            return false;
        }
        transfer.hasTurn = true;
        return true;
    }

    // The waiting transfers whose length now fits go on, earliest first; one
    // that still does not fit keeps its place and does not hold back a later
    // one that fits. A transfer waiting for its turn is not idle.
    void ResumeWaitingTransfers()
    {
        const Clock::time_point now = Clock::now();
        const std::vector<TransferID> waiting(waitingForTurn.begin(), waitingForTurn.end());
        for (TransferID id : waiting)
        {
            auto found = transfers.find(id);
            waitingForTurn.erase(id);
            if (found != transfers.end() && TakeTurn(*found->second))
                curl_easy_pause(found->second->easy, CURLPAUSE_CONT);
        }
        for (TransferID id : waitingForTurn)
        {
            auto found = transfers.find(id);
            if (found != transfers.end())
                found->second->lastActivity = now;
        }
    }

    void QueueResponse(Transfer* transfer)
    {
        if (transfer->responseQueued)
            return;
        transfer->responseQueued = true;
        long status = 0;
        curl_off_t length = -1;
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        Queue(Event{kResponse, transfer->id, static_cast<int>(status), static_cast<int64_t>(length), std::string()});
    }

    static size_t Header(char* line, size_t size, size_t count, void* userData)
    {
        Transfer* transfer = static_cast<Transfer*>(userData);
        const size_t length = size * count;
        transfer->lastActivity = Clock::now();
        std::string codings;
        if (HeaderValue(line, length, "Transfer-Encoding", &codings) && HasUnaskedTransferCoding(codings))
        {
            transfer->unaskedCoding = true;
            return 0;
        }
        return length;
    }

    static size_t Write(char* bytes, size_t size, size_t count, void* userData)
    {
        Transfer* transfer = static_cast<Transfer*>(userData);
        size_t length = size * count;
        transfer->lastActivity = Clock::now();
        transfer->worker->QueueResponse(transfer);
        if (!transfer->worker->TakeTurn(*transfer))
            return transfer->bodyOverBudget ? 0 : CURL_WRITEFUNC_PAUSE;
        if (transfer->received + length > transfer->maximumBody)
        {
            // One byte past the limit tells the delegate; the rest is never kept.
            uint64_t left = transfer->received <= transfer->maximumBody
                                ? transfer->maximumBody + 1 - transfer->received
                                : 0;
            transfer->worker->Collect(*transfer, bytes,
                                      static_cast<size_t>(std::min<uint64_t>(left, length)));
            transfer->overLimit = true;
            return 0;
        }
        transfer->received += length;
        return transfer->worker->Collect(*transfer, bytes, length) ? length : 0;
    }

    void Queue(Event event)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back(std::move(event));
        }
        eventsQueued.notify_all();
    }

    // Copies into the transfer's chunk outside the lock, or into its body;
    // each full chunk's worth is handed over. False when the body cannot grow.
    bool Collect(Transfer& transfer, const char* bytes, size_t length)
    {
        if (transfer.request.body)
        {
            if (!transfer.request.body->Write(static_cast<size_t>(transfer.written), bytes, length))
            {
                transfer.bodyOverBudget = transfer.request.body->IsOverBudget();
                transfer.bodyOutOfMemory = !transfer.bodyOverBudget;
                return false;
            }
            transfer.written += length;
            if (transfer.written - transfer.handedOver >= kChunkBytes)
                HandOverPending(transfer);
            return true;
        }
        while (length > 0)
        {
            if (transfer.pending.capacity() < kChunkBytes)
                TakeSpareChunk(transfer.pending);
            const size_t room = kChunkBytes - std::min(kChunkBytes, transfer.pending.size());
            const size_t taken = std::min(room, length);
            transfer.pending.append(bytes, taken);
            bytes += taken;
            length -= taken;
            if (transfer.pending.size() >= kChunkBytes)
                HandOverPending(transfer);
        }
        return true;
    }

    // A chunk the pump gave back, or a new one.
    void TakeSpareChunk(std::string& chunk)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!spareChunks.empty())
            {
                chunk.swap(spareChunks.back());
                spareChunks.pop_back();
            }
        }
        chunk.clear();
        chunk.reserve(kChunkBytes);
    }

    // The chunk moves into the queue: the lock is held for a move, not a copy.
    void HandOverPending(Transfer& transfer)
    {
        if (transfer.written > transfer.handedOver)
        {
            Event event{kData, transfer.id, 0, 0, std::string()};
            event.inBody = true;
            event.offset = transfer.handedOver;
            event.length = static_cast<size_t>(transfer.written - transfer.handedOver);
            transfer.handedOver = transfer.written;
            Queue(std::move(event));
            return;
        }
        if (transfer.pending.empty())
            return;
        Event event{kData, transfer.id, 0, 0, std::string()};
        event.bytes.swap(transfer.pending);
        Queue(std::move(event));
    }

    // ---- Shared -----------------------------------------------------------------------

    WebSessionOptions options;
    CURLM* multi = nullptr;
    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable eventsQueued;
    std::deque<Event> events;
    std::vector<std::pair<TransferID, WebRequest>> startQueue;
    std::vector<TransferID> cancelQueue;
    std::vector<std::pair<TransferID, uint64_t>> limitQueue;
    std::vector<std::shared_ptr<WebBody>> bodiesLetGo;
    std::vector<std::string> spareChunks;
    bool stopping = false;

    // ---- Main thread ------------------------------------------------------------------

    // A transfer's delegate, its body limit and the body bytes it was
    // handed, counted from the start: a limit set after some pumps bounds
    // the whole body, not what follows.
    struct Receiver
    {
        WebTransferDelegate* delegate;
        std::shared_ptr<WebBody> body;
        uint64_t maximum;
        uint64_t delivered;
    };
    std::unordered_map<TransferID, Receiver> receivers;
    TransferID nextTransfer = 1;
    // The events one pump delivers; kept for its storage.
    std::vector<Event> pumped;

    // Main thread: what of a body's bytes the delegate may have, at most
    // one byte past its limit; true when the body went past it.
    static bool ClipToLimit(Receiver& receiver, size_t& size)
    {
        const bool within = receiver.delivered <= receiver.maximum;
        const uint64_t room = within ? receiver.maximum - receiver.delivered : 0;
        const bool over = !within || size > room;
        if (over)
            size = within ? static_cast<size_t>(room + 1) : 0;
        receiver.delivered += size;
        return over;
    }

    // ---- Worker thread ----------------------------------------------------------------

    std::unordered_map<TransferID, std::unique_ptr<Transfer>> transfers;
    // Transfers paused until their announced length fits the budget.
    std::set<TransferID> waitingForTurn;
};

WebSession::WebSession(const WebSessionOptions& options) : m_Worker(new Worker(options)) {}

WebSession::~WebSession() = default;

WebSession::TransferID WebSession::Start(const WebRequest& request, WebTransferDelegate* delegate)
{
    TransferID id = m_Worker->nextTransfer++;
    m_Worker->receivers[id] = Worker::Receiver{delegate, request.body, UINT64_MAX, 0};
    if (!HasWebScheme(request.url))
    {
        m_Worker->Queue(Worker::Event{Worker::kFail, id, 0, 0, "unsupported URL"});
        return id;
    }
    {
        std::lock_guard<std::mutex> lock(m_Worker->mutex);
        m_Worker->startQueue.emplace_back(id, request);
    }
    curl_multi_wakeup(m_Worker->multi);
    return id;
}

void WebSession::Cancel(TransferID transfer)
{
    if (m_Worker->receivers.erase(transfer) == 0)
        return;
    {
        std::lock_guard<std::mutex> lock(m_Worker->mutex);
        m_Worker->cancelQueue.push_back(transfer);
    }
    curl_multi_wakeup(m_Worker->multi);
}

void WebSession::LimitBody(TransferID transfer, uint64_t maximum)
{
    auto found = m_Worker->receivers.find(transfer);
    if (found == m_Worker->receivers.end())
        return;
    // Kept here too: the worker may have received bytes before the limit
    // reached it, and the pump hands over no more than the limit allows.
    found->second.maximum = maximum;
    {
        std::lock_guard<std::mutex> lock(m_Worker->mutex);
        m_Worker->limitQueue.emplace_back(transfer, maximum);
    }
    curl_multi_wakeup(m_Worker->multi);
}

size_t WebSession::Pump()
{
    // The events up to the byte budget, moved out under the lock; what is
    // left waits for the next pump, in order. The list's storage is kept
    // (taken out, so that a delegate that pumps again gets its own).
    std::vector<Worker::Event> events;
    events.swap(m_Worker->pumped);
    {
        std::lock_guard<std::mutex> lock(m_Worker->mutex);
        size_t bytes = 0;
        while (!m_Worker->events.empty())
        {
            Worker::Event& next = m_Worker->events.front();
            if (next.kind == Worker::kData && bytes > 0 && bytes + next.DataSize() > kPumpByteBudget)
                break;
            if (next.kind == Worker::kData)
                bytes += next.DataSize();
            events.push_back(std::move(next));
            m_Worker->events.pop_front();
        }
    }
    size_t delivered = 0;
    const Clock::time_point deadline = Clock::now() + kPumpTimeBudget;
    size_t next = 0;
    for (; next < events.size(); ++next)
    {
        Worker::Event& event = events[next];
        // Past the time budget, the rest goes back to the front of the queue.
        if (event.kind == Worker::kData && next > 0 && Clock::now() >= deadline)
            break;
        // Looked up each time: a delegate may cancel transfers as it is told.
        auto found = m_Worker->receivers.find(event.transfer);
        if (found == m_Worker->receivers.end())
            continue;
        WebTransferDelegate* delegate = found->second.delegate;
        ++delivered;
        switch (event.kind)
        {
        case Worker::kResponse:
            delegate->DidReceiveResponse(event.status, event.contentLength);
            break;
        case Worker::kData:
        {
            size_t size = event.DataSize();
            // Held for the call: the delegate may cancel, or let go of its body.
            const std::shared_ptr<WebBody> body = found->second.body;
            if (event.inBody)
                body->TakeNewest();
            const char* data =
                event.inBody ? reinterpret_cast<const char*>(body->GetBytes()) + event.offset : event.bytes.data();
            if (!Worker::ClipToLimit(found->second, size))
            {
                delegate->DidReceiveData(data, size);
                break;
            }
            // Past its limit: the byte after it, then, unless the delegate
            // ended the transfer itself on seeing it, the failure; the
            // transfer stops and the rest of its events are dropped.
            if (size > 0)
                delegate->DidReceiveData(data, size);
            if (m_Worker->receivers.count(event.transfer) == 0)
                break;
            Cancel(event.transfer);
            delegate->DidFail(kOverLimit);
            break;
        }
        case Worker::kFinish:
        {
            // A limit set once the whole body was handed over still fails it.
            const bool over = found->second.delivered > found->second.maximum;
            m_Worker->receivers.erase(found);
            if (over)
                delegate->DidFail(kOverLimit);
            else
                delegate->DidFinish();
            break;
        }
        case Worker::kFail:
            m_Worker->receivers.erase(found);
            delegate->DidFail(event.bytes);
            break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_Worker->mutex);
        for (size_t i = events.size(); i > next; --i)
            m_Worker->events.push_front(std::move(events[i - 1]));
        for (size_t i = 0; i < next && m_Worker->spareChunks.size() < kSpareChunks; ++i)
        {
            if (events[i].kind == Worker::kData && events[i].bytes.capacity() >= kChunkBytes)
                m_Worker->spareChunks.push_back(std::move(events[i].bytes));
        }
    }
    events.clear();
    m_Worker->pumped.swap(events);
    return delivered;
}

bool WebSession::WaitForEvents(double timeoutSeconds)
{
    std::unique_lock<std::mutex> lock(m_Worker->mutex);
    return m_Worker->eventsQueued.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                           [this] { return !m_Worker->events.empty(); });
}

void WebSession::LetGo(std::shared_ptr<WebBody> body)
{
    {
        std::lock_guard<std::mutex> lock(m_Worker->mutex);
        m_Worker->bodiesLetGo.push_back(std::move(body));
    }
    curl_multi_wakeup(m_Worker->multi);
}

size_t WebSession::GetActiveTransferCount() const
{
    return m_Worker->receivers.size();
}

bool SplitWebURL(const std::string& url, std::string* withoutUserInfo, std::string* user, std::string* password)
{
    if (!HasWebScheme(url))
        return false;
    CURLU* parsed = curl_url();
    bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    char* text = nullptr;
    user->clear();
    password->clear();
    if (ok && curl_url_get(parsed, CURLUPART_USER, &text, 0) == CURLUE_OK)
    {
        *user = text;
        curl_free(text);
    }
    if (ok && curl_url_get(parsed, CURLUPART_PASSWORD, &text, 0) == CURLUE_OK)
    {
        *password = text;
        curl_free(text);
    }
    if (ok)
    {
        curl_url_set(parsed, CURLUPART_USER, nullptr, 0);
        curl_url_set(parsed, CURLUPART_PASSWORD, nullptr, 0);
        ok = curl_url_get(parsed, CURLUPART_URL, &text, 0) == CURLUE_OK;
    }
    if (ok)
    {
        *withoutUserInfo = text;
        curl_free(text);
    }
    curl_url_cleanup(parsed);
    return ok;
}

namespace
{
std::unique_ptr<WebSession> s_SharedSession;
}

WebSession& GetWebSession()
{
    if (!s_SharedSession)
        s_SharedSession.reset(new WebSession());
    return *s_SharedSession;
}

void PumpWebSession()
{
    if (s_SharedSession)
        s_SharedSession->Pump();
}

void PumpWebSessionUntilIdle()
{
    if (!s_SharedSession)
        return;
    // Every transfer ends: the idle time-out fails a silent peer, the
    // deadline a trickling one.
    while (s_SharedSession->GetActiveTransferCount() > 0)
    {
        s_SharedSession->WaitForEvents(1.0);
        s_SharedSession->Pump();
    }
}

void LetGoOfWebBody(std::shared_ptr<WebBody> body)
{
    if (s_SharedSession)
        s_SharedSession->LetGo(std::move(body));
}

void ResetWebSession(const WebSessionOptions& options)
{
    s_SharedSession.reset(new WebSession(options));
}
