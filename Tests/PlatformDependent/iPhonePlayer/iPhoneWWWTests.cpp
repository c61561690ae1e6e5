#include "PlatformDependent/iPhonePlayer/iPhoneWWW.h"

#include "Platform/Web/WebBody.h"
#include "Platform/Web/WebDownloadBudget.h"
#include "Platform/Web/WebSession.h"
#include "Runtime/Misc/KestromWebStream.h"
#include "Tests/Common/LogCapture.h"
#include "WebStreamTestSupport.h"
#include "WebTestServer.h"

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace
{

double s_Now = 0.0;
double TestClock()
{
    return s_Now;
}

class iPhoneWWWTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.IsRunning());
        s_Now = 100.0;
        SetWWWClock(&TestClock);
    }
    void TearDown() override
    {
        SetWWWClock(nullptr);
        SetWebBodyGrowth(nullptr);
        SetWebDownloadBudget(kDefaultWebDownloadBudget);
    }

    WWW* Start(const std::string& url, const char* post = nullptr, int postLength = -1)
    {
        WWW* www = WWW::Create(url.c_str(), post, postLength, WWW::WWWHeaders(), 1, false, 0);
        www->Retain();
        return www;
    }

    // One batch of the session's events, as one frame's slice would hand over.
    bool PumpOnce()
    {
        if (!GetWebSession().WaitForEvents(60.0))
            return false;
        PumpWebRequests();
        return true;
    }

    bool PumpUntilDone(WWW* www)
    {
        while (!www->IsDone())
        {
            if (!PumpOnce())
                return false;
        }
        return true;
    }

    WebTestServer server;
};

TEST_F(iPhoneWWWTest, ProgressFollowsTheAnnouncedLengthAndTheClockGivesTheEstimate)
{
    const int size = 4 << 20;
    WWW* www = Start(server.Url("/big?length=1&n=" + std::to_string(size)));
    EXPECT_EQ(www->GetUploadProgress(), 0.0f);
    EXPECT_EQ(www->GetProgress(), 0.0f);
    EXPECT_TRUE(std::isinf(www->GetETA()));
    int checkedEstimates = 0;
    while (!www->IsDone())
    {
        s_Now += 0.5;
        ASSERT_TRUE(PumpOnce());
        if (www->GetUploadProgress() == 0.0f)
            continue;
        EXPECT_EQ(www->GetExpectedSize(), static_cast<uint32_t>(size));
        EXPECT_FLOAT_EQ(www->GetProgress(), static_cast<float>(www->GetSize()) / size);
        if (!www->IsDone() && www->GetSize() > 0)
        {
            // left / (received / elapsed), the elapsed time from the injected clock.
            double elapsed = s_Now - 100.0;
            double expected = (size - www->GetSize()) / (www->GetSize() / elapsed);
            EXPECT_NEAR(www->GetETA(), expected, expected * 1e-9);
            ++checkedEstimates;
        }
    }
    EXPECT_GT(checkedEstimates, 0);
    EXPECT_EQ(www->GetError(), nullptr);
    EXPECT_EQ(www->GetSize(), size);
    EXPECT_EQ(www->GetProgress(), 1.0f);
    EXPECT_EQ(www->GetUploadProgress(), 1.0f);
    EXPECT_EQ(www->GetETA(), 0.0);
    EXPECT_EQ(www->GetData()[size - 1], static_cast<uint8_t>((size - 1) & 0xff));
    www->Release();
}

TEST_F(iPhoneWWWTest, WithoutALengthProgressAndEstimateStayZero)
{
    WWW* www = Start(server.Url("/big?length=0&n=300000"));
    while (!www->IsDone())
    {
        ASSERT_TRUE(PumpOnce());
        EXPECT_EQ(www->GetProgress(), 0.0f);
        if (www->GetSize() > 0)
        {
            EXPECT_EQ(www->GetETA(), 0.0);
        }
    }
    EXPECT_EQ(www->GetSize(), 300000);
    EXPECT_EQ(www->GetExpectedSize(), 0u);
    www->Release();
}

TEST_F(iPhoneWWWTest, EndingsAndTheirErrorTexts)
{
    struct Case
    {
        std::string url;
        const char* error;
        int size;
    } cases[] = {
        {server.Url("/empty"), nullptr, 0},
        {server.Url("/missing"), nullptr, 12},
        {"file:///etc/hostname", "unsupported URL", 0},
    };
    for (const Case& c : cases)
    {
        WWW* www = Start(c.url);
        ASSERT_TRUE(PumpUntilDone(www)) << c.url;
        EXPECT_TRUE(www->IsDownloadFinished());
        if (c.error == nullptr)
            EXPECT_EQ(www->GetError(), nullptr) << c.url;
        else
            EXPECT_STREQ(www->GetError(), c.error) << c.url;
        EXPECT_EQ(www->GetSize(), c.size) << c.url;
        www->Release();
    }
}

TEST_F(iPhoneWWWTest, ACancelledRequestEndsAtOnceWithItsError)
{
    WWW* www = Start(server.Url("/hang"));
    www->Cancel();
    EXPECT_TRUE(www->IsDone());
    EXPECT_STREQ(www->GetError(), "WWW request was cancelled");
    EXPECT_EQ(GetWebSession().GetActiveTransferCount(), 0u);
    www->Release();
}

bool RefuseGrowthAboveAMegabyte(size_t size)
{
    return size <= (1u << 20);
}

// The buffer that cannot grow ends the request, logged, so that waiters resume.
TEST_F(iPhoneWWWTest, ABodyThatCannotGrowEndsAsOutOfMemory)
{
    SetWebBodyGrowth(&RefuseGrowthAboveAMegabyte);
    for (const char* announced : {"0", "1"})
    {
        LogCapture log;
        WWW* www = Start(server.Url(std::string("/big?n=3000000&length=") + announced));
        ASSERT_TRUE(PumpUntilDone(www)) << announced;
        EXPECT_TRUE(www->IsDownloadFinished());
        EXPECT_STREQ(www->GetError(), "WWW: out of memory");
        EXPECT_TRUE(log.Contains("WWW: out of memory"));
        EXPECT_LE(www->GetSize(), 1 << 20);
        EXPECT_EQ(GetWebSession().GetActiveTransferCount(), 0u);
        www->Release();
    }
}

// Asked on the session's worker.
std::atomic<size_t> s_LargestBuffer{0};
bool RecordBufferSizes(size_t size)
{
    if (size > s_LargestBuffer.load())
        s_LargestBuffer = size;
    return true;
}

// A length header is only a claim: 16 bytes announced as 400 MB make usable
// what those bytes need, not the 400 MB (the claim is a place in line; the
// budget holds what arrived). A length past the whole budget fails at once.
TEST_F(iPhoneWWWTest, ALyingLengthReservesLittleUpFront)
{
    s_LargestBuffer = 0;
    SetWebBodyGrowth(&RecordBufferSizes);
    WWW* www = Start(server.Url("/lying?n=16&announce=400000000"));
    ASSERT_TRUE(PumpUntilDone(www));
    EXPECT_NE(www->GetError(), nullptr) << "the body ends short of its length";
    EXPECT_GT(s_LargestBuffer, 0u);
    EXPECT_LE(s_LargestBuffer, size_t(2) << 20);
    www->Release();

    LogCapture log;
    www = Start(server.Url("/lying?n=16&announce=2000000000"));
    ASSERT_TRUE(PumpUntilDone(www));
    EXPECT_STREQ(www->GetError(), "WWW: the downloads are larger than their memory budget");
    EXPECT_TRUE(log.Contains("WWW: the downloads are larger than their memory budget"));
    www->Release();
}

// A body past the request's maximum ends it, announced or not, and closes
// the connection; one of exactly the maximum arrives whole.
TEST_F(iPhoneWWWTest, ABodyPastTheMaximumSizeEndsTheRequest)
{
    struct Case
    {
        std::string url;
        const char* error;
        int size;
    } cases[] = {
        {server.Url("/big?n=4096&length=1"), nullptr, 4096},
        {server.Url("/big?n=4096&length=0"), nullptr, 4096},
        {server.Url("/big?n=4097&length=1"), "WWW: the body is larger than the request allows", 0},
        {server.Url("/big?n=3000000&length=0"), "WWW: the body is larger than the request allows", -1},
        {server.Url("/drip?id=maximum"), "WWW: the body is larger than the request allows", 0},
    };
    for (const Case& c : cases)
    {
        WWW* www = Start(c.url);
        www->SetMaximumSize(4096);
        ASSERT_TRUE(PumpUntilDone(www)) << c.url;
        if (c.error == nullptr)
            EXPECT_EQ(www->GetError(), nullptr) << c.url;
        else
            EXPECT_STREQ(www->GetError(), c.error) << c.url;
        if (c.size >= 0)
        {
            EXPECT_EQ(www->GetSize(), c.size) << c.url;
        }
        EXPECT_LE(www->GetSize(), 4096) << c.url;
        EXPECT_EQ(GetWebSession().GetActiveTransferCount(), 0u) << c.url;
        www->Release();
    }
}

// A body keeps its bytes as it grows, announced or not: between pumps, what
// arrived so far reads whole while the worker grows the body further (into
// a new region), and the whole body reads right at the end.
bool HasTheServersPattern(const uint8_t* bytes, int from, int to, int stride)
{
    for (int i = from; i < to; i += stride)
    {
        if (bytes[i] != static_cast<uint8_t>(i & 0xff))
            return false;
    }
    return to == from || bytes[to - 1] == static_cast<uint8_t>((to - 1) & 0xff);
}

TEST_F(iPhoneWWWTest, AGrowingBodyKeepsItsBytes)
{
    for (const char* announced : {"0", "1"})
    {
        WWW* www = Start(server.Url(std::string("/big?n=6000000&length=") + announced));
        while (!www->IsDone())
        {
            ASSERT_TRUE(PumpOnce()) << announced;
            ASSERT_TRUE(HasTheServersPattern(www->GetPartialData(), 0, www->GetPartialSize(), 4093)) << announced;
        }
        EXPECT_EQ(www->GetSize(), 6000000) << announced;
        EXPECT_TRUE(HasTheServersPattern(www->GetData(), 0, www->GetSize(), 1)) << announced;
        www->Release();
    }
}

// A maximum set once more than it has arrived ends the request at once.
TEST_F(iPhoneWWWTest, AMaximumBelowWhatArrivedEndsTheRequest)
{
    WWW* www = Start(server.Url("/big?n=6000000&length=0"));
    while (www->GetSize() < 2 && !www->IsDone())
        ASSERT_TRUE(PumpOnce());
    ASSERT_FALSE(www->IsDone());
    www->SetMaximumSize(1);
    EXPECT_TRUE(www->IsDone());
    EXPECT_STREQ(www->GetError(), "WWW: the body is larger than the request allows");
    EXPECT_EQ(GetWebSession().GetActiveTransferCount(), 0u);
    www->Release();
}

TEST_F(iPhoneWWWTest, CredentialsLeaveTheUrlAndAnswerTheChallenge)
{
    std::string url = server.Url("/auth");
    url.insert(url.find("://") + 3, "ann:secret@");
    WWW* www = Start(url, "x", 1);
    EXPECT_EQ(std::string(www->GetUrl()), server.Url("/auth"));
    ASSERT_TRUE(PumpUntilDone(www));
    std::string body(reinterpret_cast<const char*>(www->GetData()), www->GetSize());
    EXPECT_EQ(body.substr(0, 18), "welcome POST /auth");
    www->Release();
}

TEST_F(iPhoneWWWTest, ReleasingARunningRequestEndsItsTransfer)
{
    WWW* www = Start(server.Url("/hang"));
    EXPECT_EQ(GetWebSession().GetActiveTransferCount(), 1u);
    www->Release();
    EXPECT_EQ(GetWebSession().GetActiveTransferCount(), 0u);
}

// A stream written to a file of its own folder for the test server to serve;
// the path is empty if it could not be written. Both go with the object.
struct StreamFileOnDisk
{
    explicit StreamFileOnDisk(const Bytes& stream)
    {
        if (mkdtemp(folder) == nullptr)
            return;
        const std::string file = std::string(folder) + "/stream.kweb";
        FILE* out = std::fopen(file.c_str(), "wb");
        if (out == nullptr)
            return;
        const bool written = std::fwrite(stream.data(), 1, stream.size(), out) == stream.size();
        if (std::fclose(out) == 0 && written)
            path = file;
    }
    ~StreamFileOnDisk()
    {
        std::remove((std::string(folder) + "/stream.kweb").c_str());
        rmdir(folder);
    }

    char folder[24] = "/tmp/kestrom-www-XXXXXX";
    std::string path;
};

TEST_F(iPhoneWWWTest, AStreamIsFedWhileDownloadingAndTheRequestWaitsForItsDecoder)
{
    std::vector<StreamFile> files = {{"level0", Pattern(400000, 7)}, {"level1", Pattern(1000, 8)}};
    Bytes stream = MakeStream(files, 2);
    const StreamFileOnDisk file(stream);
    ASSERT_FALSE(file.path.empty());

    // Served without a length: the stream's header tells the size.
    WWW* www = Start(server.Url("/file?length=0&path=" + file.path));
    while (!www->IsDownloadFinished())
        ASSERT_TRUE(PumpOnce());
    // Ready only once an update has counted the decoded entries; FinishStream waits and updates.
    ASSERT_NE(www->GetStream(), nullptr);
    EXPECT_EQ(www->GetExpectedSize(), stream.size());
    EXPECT_FALSE(www->IsDone());
    www->FinishStream();
    EXPECT_TRUE(www->IsDone());
    ASSERT_NE(www->GetStream(), nullptr);
    EXPECT_EQ(www->GetError(), nullptr);
    EXPECT_EQ(www->GetStream()->GetDecodedFiles().size(), 2u);
    EXPECT_EQ(www->GetSize(), static_cast<int>(stream.size()));
    www->Release();
}

// Decoding is bounded: by the request's maximum (300 KB of one byte pack into
// far less than the 4 KB the request allows), or without one by the stream's
// ceiling (a stream that announces 285 MB, as a 38 KB bomb does).
TEST_F(iPhoneWWWTest, ARequestsMaximumOrTheCeilingBoundsWhatItsStreamDecodes)
{
    Bytes small = MakeStream({{"level0", std::string(300000, 'z')}}, 1);
    ASSERT_LT(small.size(), 4096u);
    const Bytes bomb = AnnouncingDecodedSize(MakeStream({{"level0", std::string(1 << 20, '\0')}}, 1), 285u << 20);
    struct Case
    {
        const Bytes& stream;
        bool limited;
    } cases[] = {{small, true}, {bomb, false}};
    for (const Case& c : cases)
    {
        const StreamFileOnDisk file(c.stream);
        ASSERT_FALSE(file.path.empty());
        WWW* www = Start(server.Url("/file?path=" + file.path));
        if (c.limited)
            www->SetMaximumSize(4096);
        while (!www->IsDownloadFinished())
            ASSERT_TRUE(PumpOnce());
        www->FinishStream();
        EXPECT_TRUE(www->IsDone());
        EXPECT_STREQ(www->GetError(), "Invalid Kestrom Web File (decoded data larger than the request allows).")
            << c.limited;
        ASSERT_NE(www->GetStream(), nullptr);
        EXPECT_EQ(www->GetStream()->GetDecodedMemorySize(), 0u);
        www->Release();
    }
}

// The sanitizers reserve terabytes of shadow address space.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const bool kUnderSanitizer = true;
#else
const bool kUnderSanitizer = false;
#endif

// Set in the child process that runs the requests under the limit.
const char kLimitedChildVariable[] = "KESTROM_WWW_LIMITED_CHILD";

// A body takes address space for what arrived, not for the largest body it
// could have: sixteen small requests fit in 3 GB of it. The limit binds the
// whole process, so this test runs itself again in a child that sets it.
TEST_F(iPhoneWWWTest, ManySmallRequestsFitInALimitedAddressSpace)
{
    if (kUnderSanitizer)
        GTEST_SKIP() << "the sanitizer's shadow memory needs more address space";
    if (std::getenv(kLimitedChildVariable) == nullptr)
    {
        // The child runs this test whole, whatever share of the tests the parent runs,
        // and leaves the parent's end mark (TEST_PREMATURE_EXIT_FILE) to the parent.
        const std::string command = "env -u GTEST_SHARD_INDEX -u GTEST_TOTAL_SHARDS -u TEST_PREMATURE_EXIT_FILE " +
                                    std::string(kLimitedChildVariable) + "=1 /proc/" + std::to_string(getpid()) +
                                    "/exe --gtest_filter=iPhoneWWWTest.ManySmallRequestsFitInALimitedAddressSpace"
                                    " > /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << "the requests failed under the limit";
        return;
    }
    const rlimit limit{rlim_t(3) << 30, rlim_t(3) << 30};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    std::vector<WWW*> requests;
    for (int i = 0; i < 16; ++i)
        requests.push_back(Start(server.Url("/big?length=1&n=5")));
    for (WWW* www : requests)
    {
        EXPECT_TRUE(PumpUntilDone(www));
        EXPECT_EQ(www->GetError(), nullptr) << www->GetError();
        EXPECT_EQ(www->GetSize(), 5);
        www->Release();
    }
}

long ResidentKilobytes()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    long kilobytes = 0;
    char line[256];
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr)
    {
        if (std::sscanf(line, "VmRSS: %ld", &kilobytes) == 1)
            break;
    }
    if (status != nullptr)
        std::fclose(status);
    return kilobytes;
}

// Bodies without a maximum from servers that never stop share one budget:
// each request ends with its error once the next growth would pass it, the
// downloads never hold more than it, and what they held is given back.
TEST_F(iPhoneWWWTest, EndlessBodiesEndAtTheDownloadsSharedBudget)
{
    const uint64_t budget = 8u << 20;
    SetWebDownloadBudget(budget);
    const long residentBefore = ResidentKilobytes();
    std::vector<WWW*> requests;
    for (int i = 0; i < 3; ++i)
        requests.push_back(Start(server.Url("/endless")));
    uint64_t mostHeld = 0;
    long mostResident = residentBefore;
    LogCapture log;
    for (WWW* www : requests)
    {
        while (!www->IsDone())
        {
            ASSERT_TRUE(PumpOnce());
            mostHeld = std::max(mostHeld, GetWebDownloadMemory());
            mostResident = std::max(mostResident, ResidentKilobytes());
        }
        EXPECT_STREQ(www->GetError(), "WWW: the downloads are larger than their memory budget");
        EXPECT_EQ(www->GetSize(), 0) << "the body was let go";
    }
    EXPECT_TRUE(log.Contains("WWW: the downloads are larger than their memory budget"));
    EXPECT_GT(mostHeld, budget / 2);
    EXPECT_LE(mostHeld, budget);
    // A body is charged for its newest region; the one it grew out of, which
    // the main thread may still read, is not (two thirds as much again), and
    // the allocator keeps some of what was freed. The address sanitizer keeps
    // all of it resident for a while (its quarantine).
    if (!kUnderSanitizer)
        EXPECT_LE(mostResident - residentBefore, long(3 * budget / 1024)) << "kB resident beyond the budget";
    for (WWW* www : requests)
        www->Release();
    PumpWebSessionUntilIdle();
    for (int wait = 0; wait < 200 && GetWebDownloadMemory() != 0; ++wait)
        usleep(10000);
    EXPECT_EQ(GetWebDownloadMemory(), 0u);
}

// Decoded stream data counts in the same budget, and so does the decoder's
// dictionary while it decodes: a second stream that would pass it while the
// first is held fails, and decodes once the first is let go.
TEST_F(iPhoneWWWTest, DecodedStreamsShareTheDownloadsBudget)
{
    SetWebDownloadBudget(4u << 20);
    const StreamFileOnDisk file(MakeStream({{"level0", std::string(1500000, 'z')}}, 1));
    ASSERT_FALSE(file.path.empty());
    auto download = [&]() {
        WWW* www = Start(server.Url("/file?path=" + file.path));
        while (!www->IsDownloadFinished())
            EXPECT_TRUE(PumpOnce());
        www->FinishStream();
        return www;
    };
    WWW* first = download();
    EXPECT_EQ(first->GetError(), nullptr);
    WWW* second = download();
    EXPECT_STREQ(second->GetError(), "Kestrom Web File: the downloads are larger than their memory budget.");
    EXPECT_LE(GetWebDownloadMemory(), 4u << 20);
    second->Release();
    first->Release();
    WWW* third = download();
    EXPECT_EQ(third->GetError(), nullptr);
    third->Release();
}


// Cost: 11 s of CPU, 17 s on 2 cores of a busy machine, and 0.8 GB
// resident at its peak (the body, and the region it grows out of while it is
// copied, first touched page by page).
// A body is charged to the budget once as it grows, for its newest region,
// and its last growth takes what the budget has left: 450 MB, without a
// length, fits the 512 MiB budget alone (at 300 MB, the old region, the new
// one and one not yet freed were once charged together).
TEST_F(iPhoneWWWTest, ABodyMayFillTheDownloadsBudgetAlone)
{
    // The budget's arithmetic is the same at every size, and the smaller
    // bodies above take the growth path under the sanitizers; this one's
    // gigabyte there (shadow and quarantine) is a machine's memory, not a check.
    if (kUnderSanitizer)
        GTEST_SKIP() << "a body the size of the whole budget is checked in the plain build";
    const int size = 450000000;
    WWW* www = Start(server.Url("/big?length=0&n=" + std::to_string(size)));
    uint64_t mostHeld = 0;
    while (!www->IsDone())
    {
        ASSERT_TRUE(PumpOnce());
        mostHeld = std::max(mostHeld, GetWebDownloadMemory());
    }
    EXPECT_EQ(www->GetError(), nullptr) << www->GetError();
    EXPECT_EQ(www->GetSize(), size);
    EXPECT_TRUE(HasTheServersPattern(www->GetData(), 0, www->GetSize(), 65521));
    EXPECT_LE(mostHeld, GetWebDownloadBudget());
    www->Release();
}

// The process's peak resident memory since the last ResetPeakResident, in bytes.
void ResetPeakResident()
{
    if (FILE* file = std::fopen("/proc/self/clear_refs", "w"))
    {
        std::fputs("5", file);
        std::fclose(file);
    }
}

uint64_t PeakResident()
{
    FILE* file = std::fopen("/proc/self/status", "r");
    char line[256];
    unsigned long long kilobytes = 0;
    while (file != nullptr && std::fgets(line, sizeof(line), file) != nullptr)
        if (std::sscanf(line, "VmHWM: %llu", &kilobytes) == 1)
            break;
    if (file != nullptr)
        std::fclose(file);
    return uint64_t(kilobytes) << 10;
}

// A body that grows while the main thread does not pump (a long frame, a
// level load) keeps only the region the main thread reads and the one it
// copies from: the regions between, which the main thread was never
// handed, go at the next growth. A 450 MB body once held 1.5 GB so, under
// the 512 MiB budget; now it holds what it holds when pumped.
TEST_F(iPhoneWWWTest, ABodyGrowingBetweenPumpsHoldsNoRegionTheMainThreadWasNeverHanded)
{
    // Freed regions stay resident in the sanitizers' quarantine.
    if (kUnderSanitizer)
        GTEST_SKIP() << "resident memory is measured in the plain build";
    const uint64_t size = 128u << 20;
    const uint64_t before = PeakResident();
    ResetPeakResident();
    const uint64_t base = PeakResident();
    WWW* www = Start(server.Url("/big?length=0&n=" + std::to_string(size)));
    // No pump until the last growth is charged and its bytes are in.
    const auto start = std::chrono::steady_clock::now();
    while (GetWebDownloadMemory() < size && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
        usleep(10000);
    ASSERT_GE(GetWebDownloadMemory(), size);
    ASSERT_TRUE(PumpUntilDone(www));
    EXPECT_EQ(www->GetError(), nullptr) << www->GetError();
    EXPECT_EQ(uint64_t(www->GetSize()), size);
    const uint64_t grew = PeakResident() - std::min(base, PeakResident());
    // Held: the new region and the one copied from, 1.7 times the body;
    // every region kept to the pump was 3.5 times (450 MB for 128).
    EXPECT_LT(grew, size * 5 / 2) << "peak resident " << (grew >> 20) << " MB over " << (base >> 20) << " MB (before "
                              << (before >> 20) << " MB)";
    www->Release();
}

// A stream whose decoding fails needs no more of its download: its transfer
// ends while the script still holds the request, and the stream keeps none
// of the bytes that arrive meanwhile. Six such requests from servers that
// never stop (16 KB a block, 100 blocks a second) hold no more than what
// arrived before each failed.
TEST_F(iPhoneWWWTest, FailedStreamsEndTheirTransfers)
{
    Bytes undecodable = MakeStream({{"level0", Pattern(1000, 3)}}, 1);
    WebStreamHeader header;
    ASSERT_EQ(ParseStreamHeader(undecodable.data(), undecodable.data() + undecodable.size(), &header),
              kWebStreamHeaderParsed);
    // A dictionary of 4 GB: the decoder refuses the properties.
    for (size_t i = 1; i < 5; ++i)
        undecodable[header.headerSize + i] = 0xff;
    const StreamFileOnDisk file(undecodable);
    ASSERT_FALSE(file.path.empty());
    const uint64_t budget = 64u << 20;
    SetWebDownloadBudget(budget);
    std::vector<WWW*> requests;
    for (int i = 0; i < 6; ++i)
        requests.push_back(Start(server.Url("/endless?pace=0.01&path=" + file.path)));
    for (WWW* www : requests)
    {
        ASSERT_TRUE(PumpUntilDone(www));
        EXPECT_STREQ(www->GetError(), "Invalid Kestrom Web File (Couldn't Decode Properties).");
    }
    EXPECT_EQ(GetWebSession().GetActiveTransferCount(), 0u) << "the transfers go on";
    EXPECT_LE(GetWebDownloadMemory(), budget);
    for (WWW* www : requests)
        www->Release();
    // The bodies go on the session's worker.
    for (int wait = 0; wait < 200 && GetWebDownloadMemory() != 0; ++wait)
        usleep(10000);
    EXPECT_EQ(GetWebDownloadMemory(), 0u);
}

// A stream that decodes to 20 MB, written once for every test that asks:
// 768 KB that pack poorly, so that its download takes a few decoding turns,
// then zeros, which pack and decode fast.
const std::string& TwentyMegabyteStreamFile()
{
    static const StreamFileOnDisk* const s_File = [] {
        std::string content = Pattern(768 << 10, 11);
        content.resize(20u << 20, '\0');
        return new StreamFileOnDisk(MakeStream({{"level0", content}}, 1));
    }();
    return s_File->path;
}

// Cost: 6 s of CPU, 8 s on 2 cores of a busy machine, 240 MB resident.
// Downloads past the budget wait their turn instead of growing together
// until the next growth of each fails: 24 bodies of 5 MB each under 64 MiB
// (their lengths announced), and 24 streams that decode to 20 MB each under
// 128 MiB, all started at once, all complete as the script lets each one go
// once it is done. Without turns, 22 to 24 of 24 such streams failed.
TEST_F(iPhoneWWWTest, DownloadsPastTheBudgetWaitTheirTurn)
{
    const std::string stream = TwentyMegabyteStreamFile();
    ASSERT_FALSE(stream.empty());
    struct Case
    {
        std::string url;
        uint64_t budget;
        bool isStream;
    } cases[] = {
        {server.Url("/big?length=1&n=5000000"), 64u << 20, false},
        {server.Url("/file?path=" + stream), 128u << 20, true},
    };
    for (const Case& c : cases)
    {
        SetWebDownloadBudget(c.budget);
        std::vector<WWW*> requests;
        for (int i = 0; i < 24; ++i)
            requests.push_back(Start(c.url));
        uint64_t mostHeld = 0;
        size_t completed = 0;
        while (!requests.empty())
        {
            GetWebSession().WaitForEvents(0.05);
            PumpWebRequests();
            UpdateCompressedStreams();
            mostHeld = std::max(mostHeld, GetWebDownloadMemory());
            for (auto at = requests.begin(); at != requests.end();)
            {
                WWW* www = *at;
                if (!www->IsDone())
                {
                    ++at;
                    continue;
                }
                EXPECT_EQ(www->GetError(), nullptr) << c.url << ": " << www->GetError();
                if (c.isStream)
                    EXPECT_TRUE(www->GetStream() != nullptr && www->GetStream()->IsReady()) << c.url;
                else
                    EXPECT_EQ(www->GetSize(), 5000000) << c.url;
                completed += www->GetError() == nullptr;
                www->Release();
                at = requests.erase(at);
            }
        }
        EXPECT_EQ(completed, 24u) << c.url;
        EXPECT_LE(mostHeld, c.budget) << c.url;
    }
}


// Cost: 2 s, mostly the liar's unpaced first second.
// A length is a place in line, not memory held: a server that announces
// 62 MB under a 64 MiB budget and then sends a byte every 20 ms holds what
// arrived, and the six honest 5 MB downloads started after it are all
// served while it still trickles (they waited for its deadline, two minutes,
// when its whole length was charged).
TEST_F(iPhoneWWWTest, ALyingLengthThatTricklesKeepsNobodyWaiting)
{
    const uint64_t budget = 64u << 20;
    SetWebDownloadBudget(budget);
    WWW* liar = Start(server.Url("/trickle?announce=62000000"));
    while (liar->GetProgress() == 0.0f && !liar->IsDone())
        ASSERT_TRUE(PumpOnce());
    std::vector<WWW*> honest;
    for (int i = 0; i < 6; ++i)
        honest.push_back(Start(server.Url("/big?length=1&n=5000000")));
    uint64_t mostHeld = 0;
    const auto start = std::chrono::steady_clock::now();
    auto allDone = [&] {
        for (WWW* www : honest)
            if (!www->IsDone())
                return false;
        return true;
    };
    while (!allDone() && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
    {
        GetWebSession().WaitForEvents(0.05);
        PumpWebRequests();
        mostHeld = std::max(mostHeld, GetWebDownloadMemory());
    }
    for (WWW* www : honest)
    {
        EXPECT_TRUE(www->IsDone()) << "an honest download waits behind the liar";
        EXPECT_EQ(www->GetError(), nullptr) << www->GetError();
        EXPECT_EQ(www->GetSize(), 5000000);
        www->Release();
    }
    EXPECT_FALSE(liar->IsDone()) << "the liar still trickles";
    EXPECT_LE(mostHeld, budget);
    liar->Release();
    PumpWebSessionUntilIdle();
}

// A script keeps one finished download (30 MB) and asks for one
// that fits the budget alone but not beside it (40 MB): it waits. A later
// small download with a length must still be served.
TEST_F(iPhoneWWWTest, ASmallDownloadIsNotStuckBehindAWaitingOne)
{
    SetWebDownloadBudget(64u << 20);
    WWW* kept = Start(server.Url("/big?length=1&n=30000000"));
    ASSERT_TRUE(PumpUntilDone(kept));
    ASSERT_EQ(kept->GetError(), nullptr);
    WWW* large = Start(server.Url("/big?length=1&n=40000000"));
    for (int i = 0; i < 20; ++i)
    {
        GetWebSession().WaitForEvents(0.05);
        PumpWebRequests();
    }
    WWW* small = Start(server.Url("/big?length=1&n=1000"));
    WWW* unannounced = Start(server.Url("/big?length=0&n=1000"));
    for (int i = 0; i < 100 && !(small->IsDone() && unannounced->IsDone()); ++i)
    {
        GetWebSession().WaitForEvents(0.05);
        PumpWebRequests();
    }
    EXPECT_TRUE(unannounced->IsDone()) << "unannounced small download";
    EXPECT_TRUE(small->IsDone()) << "announced small download waits behind the large one";
    EXPECT_FALSE(large->IsDone()) << "large: " << (large->GetError() ? large->GetError() : "");
    std::printf("held %llu of %llu\n", (unsigned long long)GetWebDownloadMemory(), (unsigned long long)GetWebDownloadBudget());
    const bool smallDoneBefore = small->IsDone();
    kept->Release();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60) && !(small->IsDone() && large->IsDone()))
    {
        GetWebSession().WaitForEvents(0.05);
        PumpWebRequests();
    }
    std::printf("small done before release: %d; after: %d (%s), large done %d (%s) after %.1f s\n", smallDoneBefore, small->IsDone(), small->GetError() ? small->GetError() : "", large->IsDone(), large->GetError() ? large->GetError() : "", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    EXPECT_TRUE(small->IsDone()) << "after the kept one went";
    EXPECT_TRUE(large->IsDone()) << "after the kept one went";
    large->Release();
    small->Release();
    unannounced->Release();
}

} // namespace
