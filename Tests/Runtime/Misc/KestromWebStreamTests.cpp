// Compressed web streams made here: a header, then one LZMA-alone block of a
// directory and its files, fed in pieces as a download would.

#include "Runtime/Misc/KestromWebStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Serialize/MemoryCacher.h"
#include "Tests/Common/LogCapture.h"
#include "Tools/DataTool/WebStreamPacker.h"
#include "WebStreamTestSupport.h"

namespace
{

// Feeds in download-sized pieces, the last one completing, then waits for the decoding.
KestromWebStream* Feed(const Bytes& bytes, size_t piece = 7001)
{
    KestromWebStream* stream = new KestromWebStream();
    stream->Retain();
    for (size_t at = 0; at < bytes.size(); at += piece)
    {
        size_t size = std::min(piece, bytes.size() - at);
        stream->FeedDownloadedData(bytes.data() + at, size, at + size == bytes.size());
    }
    if (bytes.empty())
        stream->FeedDownloadedData(nullptr, 0, true);
    stream->WaitForThreadAndUpdate();
    return stream;
}

std::string ReadFile(KestromWebStream& stream, const KestromWebStream::DecodedFile& file)
{
    std::string content(file.end - file.start, '\0');
    MemoryCacherReadBlocks reader(stream.GetBlocks(), file.end);
    reader.DirectRead(&content[0], file.start, content.size());
    return content;
}

TEST(KestromWebStreamTest, TheHeaderIsRecognisedOnlyWhenWholeAndSound)
{
    Bytes stream = MakeStream({{"a", "x"}}, 1);
    WebStreamHeader header;
    EXPECT_EQ(ParseStreamHeader(stream.data(), stream.data() + stream.size(), &header), kWebStreamHeaderParsed);
    EXPECT_EQ(header.entryCount, 1u);

    struct Case
    {
        Bytes bytes;
        WebStreamHeaderResult result;
    } cases[] = {
        {Bytes{'<', 'h', 't', 'm', 'l', '>', 0}, kWebStreamNotAStream},
        {Bytes{'K', 'e', 's', 't'}, kWebStreamHeaderIncomplete},
        {Bytes{'P', 'N', 'G'}, kWebStreamNotAStream},
        {Bytes(stream.begin(), stream.begin() + 20), kWebStreamHeaderIncomplete},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseStreamHeader(c.bytes.data(), c.bytes.data() + c.bytes.size(), &header), c.result);

    // More ready entries than entries; a count whose table cannot be there.
    Bytes tooReady = stream;
    size_t countsAt = 11 + 4 + 6 + 8 + 4 + 4;
    tooReady[countsAt + 3] = 2;
    EXPECT_EQ(ParseStreamHeader(tooReady.data(), tooReady.data() + tooReady.size(), &header), kWebStreamNotAStream);
    Bytes hostile = stream;
    hostile[countsAt + 4] = 0x7f;
    EXPECT_EQ(ParseStreamHeader(hostile.data(), hostile.data() + hostile.size(), &header),
              kWebStreamHeaderIncomplete);
}

TEST(KestromWebStreamTest, FilesDecodedInPiecesEqualTheirSources)
{
    std::vector<StreamFile> files = {{"level0", Pattern(300000, 1)}, {"sharedassets0.assets", Pattern(5, 2)},
                                     {"data/more", Pattern(150001, 3)}};
    KestromWebStream* stream = Feed(MakeStream(files, 1));
    EXPECT_EQ(stream->GetError(), nullptr);
    EXPECT_TRUE(stream->IsReady());
    std::vector<KestromWebStream::DecodedFile> decoded = stream->GetDecodedFiles();
    ASSERT_EQ(decoded.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i)
    {
        EXPECT_EQ(decoded[i].name, files[i].name);
        EXPECT_EQ(decoded[i].start % 4, 0u);
        EXPECT_TRUE(ReadFile(*stream, decoded[i]) == files[i].content) << files[i].name;
    }
    stream->Release();
}

TEST(KestromWebStreamTest, MisalignedAndEscapingFilesAreRefused)
{
    LogCapture log;
    std::vector<StreamFile> files = {{"good", "good"}, {"odd", "odd", 2}, {"../up", "up"}, {"/abs", "abs"}};
    KestromWebStream* stream = Feed(MakeStream(files, 1));
    EXPECT_EQ(stream->GetError(), nullptr);
    std::vector<KestromWebStream::DecodedFile> decoded = stream->GetDecodedFiles();
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].name, "good");
    EXPECT_EQ(log.Count("Refusing the streamed file"), 3);
    stream->Release();
}

TEST(KestromWebStreamTest, BrokenStreamsEndWithTheirError)
{
    Bytes whole = MakeStream({{"a", Pattern(200000, 4)}}, 1);
    Bytes truncated(whole.begin(), whole.end() - 5000);
    Bytes corrupted = whole;
    for (size_t i = whole.size() - 20000; i < whole.size() - 10000; ++i)
        corrupted[i] ^= 0x5a;
    Bytes shortHeader(whole.begin(), whole.begin() + 30);
    struct Case
    {
        const char* name;
        Bytes bytes;
        const char* error;
    } cases[] = {
        {"truncated", truncated, "Bad file length."},
        {"corrupted", corrupted, "Invalid Kestrom Web File (Decompression Failure)."},
        {"short header", shortHeader, "Invalid Kestrom Web File (Can't parse header)."},
    };
    for (const Case& c : cases)
    {
        KestromWebStream* stream = Feed(c.bytes);
        ASSERT_NE(stream->GetError(), nullptr) << c.name;
        EXPECT_STREQ(stream->GetError(), c.error) << c.name;
        EXPECT_FALSE(stream->IsReady()) << c.name;
        stream->Release();
    }
}

// The decoder's work follows what it writes: 24 MB of zeros packs into a
// few kilobytes, and decoding it would cost thousands of times what its bytes
// pay for (128 MB from 19 KB took 2.4 s of CPU), so it ends with its error
// after its first 8 MB; a level that holds 1 MB of varied data and then
// zeros to the same size decodes whole.
TEST(KestromWebStreamTest, AStreamDecodesInProportionToItsBytes)
{
    std::string flat(24u << 20, '\0');
    std::string level = Pattern(1u << 20, 5);
    level.resize(flat.size(), '\0');
    LogCapture log;
    KestromWebStream* bomb = Feed(MakeStream({{"flat", flat}}, 1));
    EXPECT_STREQ(bomb->GetError(), "Invalid Kestrom Web File (decodes to more than its compressed bytes allow).");
    EXPECT_FALSE(bomb->IsReady());
    bomb->Release();
    KestromWebStream* honest = Feed(MakeStream({{"level", level}}, 1));
    EXPECT_EQ(honest->GetError(), nullptr) << honest->GetError();
    ASSERT_TRUE(honest->IsReady());
    ASSERT_EQ(honest->GetDecodedFiles().size(), 1u);
    EXPECT_TRUE(ReadFile(*honest, honest->GetDecodedFiles()[0]) == level);
    honest->Release();
}

// Where the LZMA-alone block starts: its properties byte, the dictionary
// size and the 8-byte uncompressed size, little-endian.
size_t LzmaHeaderAt(const Bytes& stream)
{
    WebStreamHeader header;
    EXPECT_EQ(ParseStreamHeader(stream.data(), stream.data() + stream.size(), &header), kWebStreamHeaderParsed);
    return header.headerSize;
}

void PutLittleEndian(Bytes& bytes, size_t at, UInt32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = UInt8(value >> (8 * i));
}

// What a stream takes is bounded by what it holds, not by what its header
// announces: the decoder's dictionary has a limit, blocks are made as the
// decoded bytes reach them, and the owner's maximum, or the ceiling of an
// owner without one, stops it before any.
TEST(KestromWebStreamTest, AnnouncedSizesReserveNothingAhead)
{
    const Bytes whole = MakeStream({{"a", Pattern(200000, 4)}}, 1);
    const size_t lzma = LzmaHeaderAt(whole);

    Bytes hugeDictionary = whole;
    PutLittleEndian(hugeDictionary, lzma + 1, 0xFFFFFFFFu);
    KestromWebStream* stream = Feed(hugeDictionary);
    EXPECT_STREQ(stream->GetError(), "Invalid Kestrom Web File (Couldn't Decode Properties).");
    EXPECT_EQ(stream->GetDecodedMemorySize(), 0u);
    stream->Release();

    // Up to the ceiling of an owner without a maximum, what is announced
    // waits for its bytes (about 150 KB here); past it, nothing is decoded.
    const char kTooLarge[] = "Invalid Kestrom Web File (decoded data larger than the request allows).";
    struct Case
    {
        UInt32 announced;
        const char* error;
        size_t mostMemory;
    } cases[] = {
        {100u << 20, "Bad file length.", size_t(3 * MemoryCacherReadBlocks::kBlockSize)},
        {kDefaultMaximumDecodedSize, "Bad file length.", size_t(3 * MemoryCacherReadBlocks::kBlockSize)},
        {kDefaultMaximumDecodedSize + 1, kTooLarge, 0},
        {0xFFFFFF00u, kTooLarge, 0},
    };
    for (const Case& c : cases)
    {
        stream = Feed(AnnouncingDecodedSize(Bytes(whole.begin(), whole.end() - 50000), c.announced));
        EXPECT_STREQ(stream->GetError(), c.error) << c.announced;
        EXPECT_LE(stream->GetDecodedMemorySize(), c.mostMemory) << c.announced;
        if (c.mostMemory > 0)
        {
            EXPECT_GT(stream->GetDecodedMemorySize(), 0u) << c.announced;
        }
        stream->Release();
    }

    stream = new KestromWebStream(65536);
    stream->Retain();
    stream->FeedDownloadedData(whole.data(), whole.size(), true);
    stream->WaitForThreadAndUpdate();
    EXPECT_STREQ(stream->GetError(), kTooLarge);
    EXPECT_EQ(stream->GetDecodedMemorySize(), 0u);
    stream->Release();
}

// An owner's memory budget, counted from the decoding threads, and the most it held.
std::atomic<int64_t> s_Held{0};
std::atomic<int64_t> s_MostHeld{0};
int64_t s_Budget = 0;

bool ReserveWithinBudget(size_t bytes)
{
    int64_t held = s_Held.load();
    do
    {
        if (held + int64_t(bytes) > s_Budget)
            return false;
    } while (!s_Held.compare_exchange_weak(held, held + int64_t(bytes)));
    int64_t most = s_MostHeld.load();
    while (held + int64_t(bytes) > most && !s_MostHeld.compare_exchange_weak(most, held + int64_t(bytes)))
    {
    }
    return true;
}

void ReleaseToBudget(size_t bytes)
{
    s_Held -= int64_t(bytes);
}

template <class Condition>
bool WaitFor(Condition condition)
{
    for (int wait = 0; wait < 1000 && !condition(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
}

uint64_t BudgetClaimLimit()
{
    return uint64_t(s_Budget);
}

WebStreamMemory CountedMemory(int64_t budget)
{
    s_Budget = budget;
    s_Held = 0;
    s_MostHeld = 0;
    WebStreamMemory memory;
    memory.reserve = ReserveWithinBudget;
    memory.release = ReleaseToBudget;
    memory.claimLimit = BudgetClaimLimit;
    return memory;
}

KestromWebStream* StartFeeding(const Bytes& bytes, const WebStreamMemory& memory)
{
    KestromWebStream* stream = new KestromWebStream(kDefaultMaximumDecodedSize, memory);
    stream->Retain();
    stream->FeedDownloadedData(bytes.data(), bytes.size(), false);
    return stream;
}

void EndAndRelease(KestromWebStream* stream)
{
    stream->FeedDownloadedData(nullptr, 0, true);
    stream->WaitForThreadAndUpdate();
    stream->Release();
}

const char kOverBudget[] = "Kestrom Web File: the downloads are larger than their memory budget.";

// A stream's decoding claims its memory before anything is decoded: the
// decoder's dictionary, as much of it as the stream can fill, and the blocks
// of its announced size. Streams that name a 16 MB dictionary and announce
// 16 MB claim 32 MB each: within 40 MB the second waits its turn, holding
// only its queued chunk, and decodes once the first is let go. One that
// could never fit fails at once, and so does one that waits when its owner
// must have the files now; the streams before them go on.
TEST(KestromWebStreamTest, StreamsPastTheBudgetWaitTheirTurn)
{
    Bytes named = AnnouncingDecodedSize(MakeStream({{"a", Pattern(200000, 4)}}, 1), 16u << 20);
    PutLittleEndian(named, LzmaHeaderAt(named) + 1, 16u << 20);
    const WebStreamMemory memory = CountedMemory(int64_t(40) << 20);

    KestromWebStream* first = StartFeeding(named, memory);
    ASSERT_TRUE(WaitFor([&] { return first->GetDecodedMemorySize() > 0 || first->GetError() != nullptr; }));
    EXPECT_EQ(first->GetError(), nullptr);
    EXPECT_GE(s_Held.load(), int64_t(32) << 20);
    const int64_t heldByFirst = s_Held.load();

    KestromWebStream* second = StartFeeding(named, memory);
    ASSERT_TRUE(WaitFor([&] { return second->IsWaitingForMemory() || second->GetError() != nullptr; }));
    EXPECT_EQ(second->GetError(), nullptr);
    EXPECT_EQ(second->GetDecodedMemorySize(), 0u);
    EXPECT_LE(s_Held.load(), heldByFirst + (int64_t(1) << 20)) << "the waiting stream holds its chunks only";

    KestromWebStream* never = StartFeeding(AnnouncingDecodedSize(named, 48u << 20), memory);
    ASSERT_TRUE(WaitFor([&] { return never->GetError() != nullptr; }));
    EXPECT_STREQ(never->GetError(), kOverBudget);
    EXPECT_EQ(first->GetError(), nullptr);
    EXPECT_EQ(second->GetError(), nullptr);

    EndAndRelease(first);
    second->UpdateWebStream();
    ASSERT_TRUE(WaitFor([&] { return second->GetDecodedMemorySize() > 0 || second->GetError() != nullptr; }));
    EXPECT_EQ(second->GetError(), nullptr);

    KestromWebStream* hurried = StartFeeding(named, memory);
    hurried->WaitForThreadAndUpdate();
    EXPECT_STREQ(hurried->GetError(), kOverBudget);
    EXPECT_EQ(second->GetError(), nullptr);
    EXPECT_LE(s_Held.load(), s_Budget);

    for (KestromWebStream* stream : {second, never, hurried})
        EndAndRelease(stream);
    EXPECT_TRUE(WaitFor([] { return s_Held.load() == 0; })) << s_Held.load();
}

// What a stream claims follows what its bytes can make: its first 8 MB and
// 256 bytes a compressed byte fed, the announced size at most. A 20 KB
// stream that announces 100 MB held its announced size until it failed;
// now it holds some 13 MB of blocks and as much of its dictionary. A 48 MB
// level whose first chunk pays for 40 MB claims the rest as its bytes come
// and decodes whole.
TEST(KestromWebStreamTest, AStreamClaimsWhatItsBytesCanMake)
{
    const WebStreamMemory memory = CountedMemory(int64_t(256) << 20);
    const Bytes small = AnnouncingDecodedSize(MakeStream({{"a", Pattern(20000, 4)}}, 1), 100u << 20);
    KestromWebStream* liar = StartFeeding(small, memory);
    EndAndRelease(liar);
    EXPECT_LT(s_MostHeld.load(), int64_t(32) << 20);
    EXPECT_EQ(s_Held.load(), 0);

    std::string level = Pattern(2u << 20, 6);
    level.resize(48u << 20, '\0');
    const Bytes packed = MakeStream({{"level", level}}, 1);
    KestromWebStream* honest = StartFeeding(packed, memory);
    honest->FeedDownloadedData(nullptr, 0, true);
    honest->WaitForThreadAndUpdate();
    EXPECT_EQ(honest->GetError(), nullptr) << honest->GetError();
    ASSERT_TRUE(honest->IsReady());
    EXPECT_TRUE(ReadFile(*honest, honest->GetDecodedFiles()[0]) == level);
    EXPECT_LE(s_MostHeld.load(), s_Budget);
    honest->Release();
    EXPECT_EQ(s_Held.load(), 0);
}

// A stream holds its download twice while the chunks wait for the decoder,
// so the queued chunks count in the budget; a stream that failed lets them
// go and keeps nothing it is fed afterwards.
TEST(KestromWebStreamTest, QueuedChunksCountAndAFailedStreamKeepsNone)
{
    const WebStreamMemory memory = CountedMemory(int64_t(64) << 20);
    const Bytes whole = MakeStream({{"a", Pattern(200000, 4)}}, 1);
    KestromWebStream* waiting = StartFeeding(Bytes(whole.begin(), whole.begin() + 1000), memory);
    EXPECT_EQ(s_Held.load(), 131072) << "one queued chunk";

    Bytes undecodable = whole;
    PutLittleEndian(undecodable, LzmaHeaderAt(undecodable) + 1, 0xFFFFFFFFu);
    KestromWebStream* failed = StartFeeding(undecodable, memory);
    ASSERT_TRUE(WaitFor([&] { return failed->GetError() != nullptr; }));
    EXPECT_STREQ(failed->GetError(), "Invalid Kestrom Web File (Couldn't Decode Properties).");
    const Bytes more(8u << 20, 0x5a);
    failed->FeedDownloadedData(more.data(), more.size(), false);
    EXPECT_EQ(s_Held.load(), 131072) << "the failed stream holds nothing";

    EndAndRelease(failed);
    waiting->Release();
    EXPECT_EQ(s_Held.load(), 0);
}

TEST(WebStreamPackerTest, PackedFilesSitOnFourByteBoundsAndDecodeToTheirSources)
{
    std::vector<WebStreamSource> sources = {{"mainData", Bytes{1, 2, 3}}, {"level0", Bytes(70001, 9)},
                                            {"empty", Bytes()}, {"CAB-x/sharedassets0.assets", Bytes{7}}};
    Bytes packed;
    std::string error;
    ASSERT_TRUE(PackWebStream(sources, 0, &packed, &error)) << error;
    KestromWebStream* stream = Feed(packed);
    ASSERT_EQ(stream->GetError(), nullptr);
    EXPECT_TRUE(stream->IsReady());
    std::vector<KestromWebStream::DecodedFile> decoded = stream->GetDecodedFiles();
    ASSERT_EQ(decoded.size(), sources.size());
    for (size_t i = 0; i < sources.size(); ++i)
    {
        EXPECT_EQ(decoded[i].start % 4, 0u) << sources[i].name;
        EXPECT_EQ(ReadFile(*stream, decoded[i]), std::string(sources[i].bytes.begin(), sources[i].bytes.end()));
    }
    stream->Release();

    for (const char* name : {"", "../x", "/etc/passwd", "a/../../b"})
    {
        EXPECT_FALSE(PackWebStream({{name, Bytes{1}}}, 0, &packed, &error)) << name;
        EXPECT_FALSE(error.empty());
    }
}


size_t ThreadCount()
{
    size_t count = 0;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

// Many streams at once decode on a few shared threads, each to its own
// bytes; one released half-fed (its download cancelled) just goes.
TEST(KestromWebStreamTest, ManyStreamsShareAFewDecodingThreads)
{
    const int kStreams = 24;
    std::vector<Bytes> packed;
    std::vector<KestromWebStream*> streams;
    const size_t threadsBefore = ThreadCount();
    for (int i = 0; i < kStreams; ++i)
    {
        // Four different streams (packing is what costs here), each fed to six.
        if (i < 4)
            packed.push_back(MakeStream({{"level" + std::to_string(i), Pattern(20000, i)}}, 1));
        streams.push_back(new KestromWebStream());
        streams.back()->Retain();
        streams.back()->FeedDownloadedData(packed[i % 4].data(), packed[i % 4].size() / 2, false);
    }
    EXPECT_LE(ThreadCount(), threadsBefore + 4);
    for (int i = 0; i < kStreams; ++i)
    {
        if (i % 8 == 7)
        {
            streams[i]->Release();
            continue;
        }
        const Bytes& bytes = packed[i % 4];
        const size_t half = bytes.size() / 2;
        streams[i]->FeedDownloadedData(bytes.data() + half, bytes.size() - half, true);
    }
    for (int i = 0; i < kStreams; ++i)
    {
        if (i % 8 == 7)
            continue;
        streams[i]->WaitForThreadAndUpdate();
        ASSERT_EQ(streams[i]->GetError(), nullptr) << i;
        const std::vector<KestromWebStream::DecodedFile> files = streams[i]->GetDecodedFiles();
        ASSERT_EQ(files.size(), 1u) << i;
        EXPECT_EQ(ReadFile(*streams[i], files[0]), Pattern(20000, i % 4)) << i;
        streams[i]->Release();
    }
}

} // namespace
