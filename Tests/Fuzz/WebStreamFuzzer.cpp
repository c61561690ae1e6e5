// Fuzzing of compressed web streams decoded to the end: the first byte of an
// input picks how the download arrives (the piece size) and the request's
// maximum (none, which leaves the stream's ceiling, or 64 KB); the rest is
// the download. It is fed piece by piece
// while the stream's thread decodes, then the stream is waited for and
// updated, and every file its directory lists is read whole from the decoded
// blocks and opened as a serialized file over them, as the persistent
// manager would. Nothing a stream announces may size memory it does not hold.
// The stream's memory is counted in a budget of its own, as a download's is,
// and must all be given back once the stream is released: a count left
// over is a finding.
//
// Built like the other fuzz targets: WebStreamFuzzer (libFuzzer, clang only)
// and WebStreamFuzzReplay (KESTROM_FUZZ_REPLAY_MAIN), whose smoke run over
// the seeds and seeded mutations is a ctest test; see FuzzReplay.h.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Misc/KestromWebStream.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const size_t kPieceSizes[] = {1, 13, 512, 7001, 131072, 1 << 20};

void ReadDecodedFiles(KestromWebStream& stream)
{
    UInt8** blocks = stream.GetBlocks();
    if (blocks == nullptr)
        return;
    for (const KestromWebStream::DecodedFile& file : stream.GetDecodedFiles())
    {
        MemoryCacherReadBlocks reader(blocks, file.end);
        std::string content(file.end - file.start, '\0');
        reader.DirectRead(&content[0], file.start, content.size());
        SerializedFile serialized;
        if (serialized.InitializeReadFromMemoryBlocks(blocks, file.end, file.start, 0x100))
        {
            std::vector<SInt32> identifiers;
            serialized.GetAllFileIDs(identifiers);
        }
    }
}

// A 64 MiB budget, small enough that streams announcing the ceiling cannot
// claim it whole.
const int64_t kFuzzBudget = int64_t(64) << 20;
std::atomic<int64_t> s_Held{0};

bool ReserveFromFuzzBudget(size_t bytes)
{
    if (s_Held.fetch_add(int64_t(bytes)) + int64_t(bytes) <= kFuzzBudget)
        return true;
    s_Held -= int64_t(bytes);
    return false;
}

void ReleaseToFuzzBudget(size_t bytes)
{
    s_Held -= int64_t(bytes);
}

uint64_t FuzzBudgetLimit()
{
    return uint64_t(kFuzzBudget);
}

WebStreamMemory FuzzBudget()
{
    WebStreamMemory memory;
    memory.reserve = &ReserveFromFuzzBudget;
    memory.release = &ReleaseToFuzzBudget;
    memory.claimLimit = &FuzzBudgetLimit;
    return memory;
}

bool StartWebStreams()
{
    Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    SetConsoleMuted(true);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Started = StartWebStreams();
    (void)s_Started;
    if (size == 0)
        return 0;
    const size_t piece = kPieceSizes[(data[0] & 0x7F) % (sizeof(kPieceSizes) / sizeof(kPieceSizes[0]))];
    const UInt32 maximum = (data[0] & 0x80) != 0 ? 65536u : kDefaultMaximumDecodedSize;
    ++data;
    --size;
    KestromWebStream* stream = new KestromWebStream(maximum, FuzzBudget());
    stream->Retain();
    for (size_t at = 0; at < size; at += piece)
    {
        const size_t length = std::min(piece, size - at);
        stream->FeedDownloadedData(data + at, length, at + length == size);
    }
    if (size == 0)
        stream->FeedDownloadedData(nullptr, 0, true);
    stream->WaitForThreadAndUpdate();
    ReadDecodedFiles(*stream);
    stream->Release();
    if (s_Held.load() != 0)
    {
        std::fprintf(stderr, "The released stream left %lld bytes counted in its budget\n", (long long)s_Held.load());
        std::abort();
    }
    return 0;
}

#if KESTROM_FUZZ_REPLAY_MAIN

#include "Tests/Fuzz/FuzzReplay.h"
#include "WebStreamTestSupport.h"

namespace
{
FuzzInput Arriving(uint8_t how, const Bytes& stream)
{
    FuzzInput input(1, how);
    input.insert(input.end(), stream.begin(), stream.end());
    return input;
}

// Streams of serialized-looking files, readable at once or after their last
// entry, compressible and not, arriving in small and large pieces; and
// streams that announce more than an owner without a maximum may decode, or
// just what it may; and one decoded over several chunks.
std::vector<FuzzInput> MakeSeeds()
{
    const Bytes serializedLike = {0, 0, 0, 40, 0, 0, 0, 100, 0, 0, 0, 9, 0, 0, 0, 60, 0, 0, 0, 0};
    std::vector<FuzzInput> seeds = {
        Arriving(3, MakeStream({{"level0", Pattern(3000, 1)}, {"sharedassets0.assets", std::string(5000, 'z')}}, 1)),
        Arriving(1, MakeStream({{"a", "x"}, {"b/c", Pattern(200, 2)}}, 2)),
        Arriving(0x84, MakeStream({{"big", std::string(100000, 'q')}}, 1)),
        Arriving(2, MakeStream({{"file", std::string(serializedLike.begin(), serializedLike.end())}}, 1)),
        Arriving(2, AnnouncingDecodedSize(MakeStream({{"bomb", std::string(1 << 16, '\0')}}, 1), 285u << 20)),
        Arriving(4, AnnouncingDecodedSize(MakeStream({{"edge", std::string(1 << 16, '\0')}}, 1), kDefaultMaximumDecodedSize)),
        // Three chunks of compressed bytes, each claiming more of the budget.
        Arriving(3, MakeStream({{"level", Pattern(300000, 7)}}, 1)),
    };
    return seeds;
}
} // namespace

int main(int argc, char** argv)
{
    FuzzTarget target = {&LLVMFuzzerTestOneInput, &MakeSeeds, 80, 20261215};
    return RunFuzzReplay(target, argc, argv);
}

#endif
