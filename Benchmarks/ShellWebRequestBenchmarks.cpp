// A 64 MB download over loopback through the engine's web request (worker
// thread writing the body into memory that grows with it, events pumped on
// this thread) against plain libcurl writing to memory on this thread, into a
// string reserved to the body's length (the like-for-like baseline) and
// into one that regrows. The server is a thread here that writes the body
// from memory, so the network side is the same for all. The request is also
// pumped at a frame's pace (one pump each 33 ms, as a busy player would),
// where the worker queues the most between pumps; the "longest pump"
// counters give the longest single pump, which a frame pays for, on the
// wall clock and in this thread's CPU time. Run the program whole: an
// earlier case's freed memory is what made a body grown by realloc copy
// itself inside a pump.
//
// Stream downloads at once: 20 and 2,000 requests for a 15 KB compressed web
// stream each, pumped until every one is decoded; the longest pump and the
// wall time per download, the 20 row being the baseline of the 2,000 one
// (cost per download within 2x). A decoding thread per stream once made the
// 2,000 row's longest pump 1.7 s.
//
// The pump that ends a body the downloads' budget refused, against the
// pump that ends a completed body of the same size (the baseline): a 300 MB
// body without a length under a 256 MiB budget fails when it has grown to
// the budget; a 256 MiB one under the default budget completes. The
// refused body's memory is freed on the session's worker (freeing it in
// the pump once cost that pump 56-78 ms); no ending pump should pass 4 ms.
//
// Waits on downloads that end before their request does (a script's
// coroutines stopped while they wait): 1,000 and 10,000 waits on one object,
// each cancelled on its own, against the same waits on objects of their own.
// The cost per wait should not grow with the count.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Web/WebDownloadBudget.h"
#include "Platform/Web/WebSession.h"
#include "Runtime/Misc/KestromWebStream.h"
#include "Tools/DataTool/WebStreamPacker.h"
#include "PlatformDependent/iPhonePlayer/WWW.h"
#include "PlatformDependent/iPhonePlayer/iPhoneWWW.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/ManagerContext.h"

namespace
{

const size_t kBodySize = 64u << 20;

class LoopbackServer
{
public:
    explicit LoopbackServer(std::string body = std::string(kBodySize, 'k'))
        : m_Body(std::move(body)), m_Size(m_Body.size())
    {
        Listen();
    }
    // A body of size bytes made as it is sent (from a 64 KB block), with or without its length.
    LoopbackServer(size_t size, bool announced) : m_Body(64u << 10, 'r'), m_Size(size), m_Announced(announced)
    {
        Listen();
    }

    void Listen()
    {
        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        listen(m_Listener, 4096);
        m_Thread = std::thread([this] { Serve(); });
    }

    ~LoopbackServer()
    {
        m_Stopping = true;
        shutdown(m_Listener, SHUT_RDWR);
        close(m_Listener);
        m_Thread.join();
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_Port) + "/body"; }

private:
    void Serve()
    {
        while (!m_Stopping)
        {
            int client = accept(m_Listener, nullptr, nullptr);
            if (client < 0)
                return;
            // The request head; its content does not matter.
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos)
            {
                ssize_t got = read(client, buffer, sizeof(buffer));
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(got));
            }
            std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
            if (m_Announced)
                head += "Content-Length: " + std::to_string(m_Size) + "\r\n";
            head += "\r\n";
            WriteAll(client, head.data(), head.size());
            for (size_t sent = 0; sent < m_Size;)
            {
                const size_t piece = std::min(m_Body.size(), m_Size - sent);
                if (!WriteAll(client, m_Body.data(), piece))
                    break;
                sent += piece;
            }
            close(client);
        }
    }

    static bool WriteAll(int socket, const char* bytes, size_t size)
    {
        while (size > 0)
        {
            ssize_t written = write(socket, bytes, size);
            if (written <= 0)
                return false;
            bytes += written;
            size -= static_cast<size_t>(written);
        }
        return true;
    }

    std::string m_Body;
    size_t m_Size;
    bool m_Announced = true;
    int m_Listener = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stopping{false};
    std::thread m_Thread;
};

LoopbackServer& Server()
{
    static LoopbackServer* const s_Server = new LoopbackServer();
    return *s_Server;
}

size_t AppendToString(char* bytes, size_t size, size_t count, void* body)
{
    static_cast<std::string*>(body)->append(bytes, size * count);
    return size * count;
}

void PlainCurlToMemory(benchmark::State& state, bool reserve)
{
    std::string url = Server().Url();
    for (auto _ : state)
    {
        std::string body;
        if (reserve)
            body.reserve(kBodySize);
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendToString);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(easy);
        curl_easy_cleanup(easy);
        if (body.size() != kBodySize)
            state.SkipWithError("short body");
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}

void BM_PlainCurlToReservedMemory(benchmark::State& state)
{
    PlainCurlToMemory(state, true);
}
BENCHMARK(BM_PlainCurlToReservedMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainCurlToRegrowingMemory(benchmark::State& state)
{
    PlainCurlToMemory(state, false);
}
BENCHMARK(BM_PlainCurlToRegrowingMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// This thread's CPU time: a pump's own work, without the time the machine
// gave other threads meanwhile.
double ThreadCPUMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// framePace 0: pumps as soon as events are queued; otherwise one pump per frame of that length.
void WebRequestThroughPump(benchmark::State& state, std::chrono::milliseconds framePace)
{
    std::string url = Server().Url();
    double longestPump = 0.0, longestPumpCPU = 0.0;
    int64_t pumps = 0;
    for (auto _ : state)
    {
        WWW* www = WWW::Create(url.c_str(), nullptr, -1, WWW::WWWHeaders(), 1, false, 0);
        www->Retain();
        while (!www->IsDone())
        {
            if (framePace.count() > 0)
                std::this_thread::sleep_for(framePace);
            else
                GetWebSession().WaitForEvents(10.0);
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCPUMilliseconds();
            PumpWebRequests();
            longestPump = std::max(
                longestPump,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            longestPumpCPU = std::max(longestPumpCPU, ThreadCPUMilliseconds() - cpuStart);
            ++pumps;
        }
        if (www->GetSize() != static_cast<int>(kBodySize))
            state.SkipWithError("short body");
        www->Release();
    }
    state.counters["longest pump ms"] = longestPump;
    state.counters["longest pump cpu ms"] = longestPumpCPU;
    state.counters["pumps"] = double(pumps) / double(std::max<int64_t>(state.iterations(), 1));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}

void BM_WebRequestThroughPump(benchmark::State& state)
{
    WebRequestThroughPump(state, std::chrono::milliseconds(0));
}
BENCHMARK(BM_WebRequestThroughPump)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WebRequestPumpedAtFramePace(benchmark::State& state)
{
    WebRequestThroughPump(state, std::chrono::milliseconds(33));
}
BENCHMARK(BM_WebRequestPumpedAtFramePace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// A 15 KB stream of one file of bytes that pack little.
std::string PackedStream()
{
    WebStreamSource file{"level0", std::vector<UInt8>(15000)};
    uint32_t seed = 12345;
    for (UInt8& byte : file.bytes)
    {
        seed = seed * 1103515245u + 12345u;
        byte = UInt8(seed >> 24);
    }
    std::vector<UInt8> stream;
    std::string error;
    PackWebStream({file}, 1, &stream, &error);
    return std::string(stream.begin(), stream.end());
}

LoopbackServer& StreamServer()
{
    static LoopbackServer* const s_Server = new LoopbackServer(PackedStream());
    return *s_Server;
}

void BM_StreamDownloadsAtOnce(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string url = StreamServer().Url();
    double longestPump = 0.0;
    for (auto _ : state)
    {
        std::vector<WWW*> requests;
        for (int i = 0; i < count; ++i)
        {
            requests.push_back(WWW::Create(url.c_str(), nullptr, -1, WWW::WWWHeaders(), 1, false, 0));
            requests.back()->Retain();
        }
        for (;;)
        {
            const int done = static_cast<int>(
                std::count_if(requests.begin(), requests.end(), [](WWW* www) { return www->IsDone(); }));
            if (done == count)
                break;
            GetWebSession().WaitForEvents(0.01);
            const auto start = std::chrono::steady_clock::now();
            PumpWebRequests();
            longestPump = std::max(
                longestPump,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            UpdateCompressedStreams();
        }
        for (WWW* www : requests)
        {
            if (www->GetError() != nullptr)
                state.SkipWithError(www->GetError());
            www->Release();
        }
    }
    state.counters["longest pump ms"] = longestPump;
    state.counters["ms per download"] = benchmark::Counter(
        double(count) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StreamDownloadsAtOnce)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ---- The pump that ends a large body ------------------------------------------------------------

void PumpEndingALargeBody(benchmark::State& state, size_t size, uint64_t budget, bool refused)
{
    static LoopbackServer* const s_Refused = new LoopbackServer(300u << 20, false);
    static LoopbackServer* const s_Completed = new LoopbackServer(256u << 20, false);
    const std::string url = (refused ? s_Refused : s_Completed)->Url();
    SetWebDownloadBudget(budget);
    double longestEnding = 0.0, longestEndingCPU = 0.0;
    for (auto _ : state)
    {
        WWW* www = WWW::Create(url.c_str(), nullptr, -1, WWW::WWWHeaders(), 1, false, 0);
        www->Retain();
        while (!www->IsDone())
        {
            GetWebSession().WaitForEvents(10.0);
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCPUMilliseconds();
            PumpWebRequests();
            if (!www->IsDone())
                continue;
            longestEnding = std::max(
                longestEnding,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            longestEndingCPU = std::max(longestEndingCPU, ThreadCPUMilliseconds() - cpuStart);
        }
        if ((www->GetError() != nullptr) != refused)
            state.SkipWithError(refused ? "the body was not refused" : www->GetError());
        www->Release();
        // The worker frees the body; the next download starts within the budget.
        while (GetWebDownloadMemory() != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    SetWebDownloadBudget(kDefaultWebDownloadBudget);
    state.counters["ending pump ms"] = longestEnding;
    state.counters["ending pump cpu ms"] = longestEndingCPU;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_PumpEndingARefusedBody(benchmark::State& state)
{
    PumpEndingALargeBody(state, 300u << 20, 256u << 20, true);
}
BENCHMARK(BM_PumpEndingARefusedBody)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Baseline: the pump that ends a completed body as large as the refused one grew.
void BM_PumpEndingACompletedBody(benchmark::State& state)
{
    PumpEndingALargeBody(state, 256u << 20, kDefaultWebDownloadBudget, false);
}
BENCHMARK(BM_PumpEndingACompletedBody)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ---- Download waits ----------------------------------------------------------------------------

// A request that never finishes, counted so none is left retained.
class PendingRequest : public WWW
{
public:
    PendingRequest() : WWW(false, 0) {}
    int Retain() override { return ++m_Count; }
    void Release() override { --m_Count; }
    const uint8_t* GetData() override { return nullptr; }
    const uint8_t* GetPartialData() override { return nullptr; }
    int GetSize() override { return 0; }
    int GetPartialSize() override { return 0; }
    double GetETA() override { return 0.0; }
    void Cancel() override {}
    bool IsDone() override { return false; }
    float GetProgress() override { return 0.0f; }
    float GetUploadProgress() override { return 0.0f; }
    const char* GetError() override { return nullptr; }
    const char* GetUrl() override { return ""; }
    bool IsDownloadFinished() override { return false; }
    uint32_t GetExpectedSize() override { return 0; }

    int m_Count = 0;
};

void NeverCalled(Object*, void*)
{
}

// The delayed calls the waits are, and the objects they are tied to.
const std::vector<Object*>& WaitingObjects(size_t count)
{
    static std::vector<Object*> s_Objects = [] {
        RegisterAllClasses();
        BuildClassRegistry();
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager,
                               Object::Produce(ClassID(DelayedCallManager), 0, nullptr, CreateNormal));
        return std::vector<Object*>();
    }();
    while (s_Objects.size() < count)
        s_Objects.push_back(Object::Produce(ClassID(EditorExtension), 0, nullptr, CreateNormal));
    return s_Objects;
}

void CancelDownloadWaits(benchmark::State& state, bool oneObject)
{
    const size_t count = static_cast<size_t>(state.range(0));
    const std::vector<Object*>& objects = WaitingObjects(oneObject ? 1 : count);
    PendingRequest request;
    // The wait's data is any pointer its caller tells it by.
    std::vector<char> waiters(count);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (size_t i = 0; i < count; ++i)
            CallWhenDone(&request, &NeverCalled, objects[oneObject ? 0 : i], &waiters[i], nullptr);
        state.ResumeTiming();
        for (size_t i = 0; i < count; ++i)
            CancelCallWhenDone(objects[oneObject ? 0 : i], &waiters[i]);
    }
    if (request.m_Count != 0)
        state.SkipWithError("a wait was left behind");
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_CancelDownloadWaitsOfOneObject(benchmark::State& state)
{
    CancelDownloadWaits(state, true);
}
BENCHMARK(BM_CancelDownloadWaitsOfOneObject)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Baseline: one wait on each of k objects.
void BM_CancelDownloadWaitsOfObjectsOfTheirOwn(benchmark::State& state)
{
    CancelDownloadWaits(state, false);
}
BENCHMARK(BM_CancelDownloadWaitsOfObjectsOfTheirOwn)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
