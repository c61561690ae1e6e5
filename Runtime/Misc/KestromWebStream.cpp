#include "Runtime/Misc/KestromWebStream.h"

#include <lzma.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{

const char kSignature[] = "KestromWeb";
const size_t kChunkSize = 131072;
const size_t kKeptChunks = 4;
const UInt32 kOutputSize = 262144;
const UInt32 kBlockSize = MemoryCacherReadBlocks::kBlockSize;
const size_t kLzmaHeaderSize = 13;
// The decoder's memory is mostly its dictionary, whose size the stream
// announces: up to 64 MiB (the largest of the LZMA presets) and some room.
const uint64_t kDecoderMemoryLimit = (64u + 1u) << 20;

const char kCantParseHeader[] = "Invalid Kestrom Web File (Can't parse header).";
const char kCantDecodeProperties[] = "Invalid Kestrom Web File (Couldn't Decode Properties).";
const char kDecompressionFailure[] = "Invalid Kestrom Web File (Decompression Failure).";
const char kCantReadDirectory[] = "Invalid Kestrom Web File (Can't read Directory).";
const char kBadFileLength[] = "Bad file length.";
const char kOutOfMemory[] = "Invalid Kestrom Web File (out of memory).";
const char kTooLarge[] = "Invalid Kestrom Web File (decoded data larger than the request allows).";
const char kOverBudget[] = "Kestrom Web File: the downloads are larger than their memory budget.";
const char kPastItsBytes[] = "Invalid Kestrom Web File (decodes to more than its compressed bytes allow).";
// The decoder's work follows what it writes, and LZMA writes up to some
// 7,000 bytes for each byte it reads (128 MB of zeros from 19 KB: 2.4 s of
// CPU, 128 us for each byte fed). A stream decodes at most its first 8 MB
// and then 256 bytes for each byte fed: 5 us of work a byte, in step with
// the fuzz targets' cost budget. Packed levels decode to a few times their
// size (a mostly empty 20 MB level from 771 KB: 27 to 1).
const uint64_t kDecodedFreely = 8u << 20;
const uint64_t kDecodedPerByteFed = 256;

// The most a stream's compressed bytes, fed so far, may decode to.
uint64_t DecodingAllowance(uint64_t bytesFed)
{
    return kDecodedFreely + kDecodedPerByteFed * bytesFed;
}
// Streams decode on a few shared threads, a turn of at most this many chunks
// at a time, so many downloads at once neither start a thread each nor keep
// one another waiting long.
const unsigned kMostDecodingThreads = 4;
const int kChunksPerTurn = 4;

// ---- Reading big-endian words and texts within bounds ----

struct Reader
{
    const UInt8* at;
    const UInt8* end;

    bool Word(UInt32* value)
    {
        if (end - at < 4)
            return false;
        *value = (UInt32(at[0]) << 24) | (UInt32(at[1]) << 16) | (UInt32(at[2]) << 8) | UInt32(at[3]);
        at += 4;
        return true;
    }

    bool Text(std::string* text)
    {
        const UInt8* zero = static_cast<const UInt8*>(std::memchr(at, 0, static_cast<size_t>(end - at)));
        if (zero == nullptr)
            return false;
        text->assign(reinterpret_cast<const char*>(at), static_cast<size_t>(zero - at));
        at = zero + 1;
        return true;
    }
};

// ---- The stream list and the chunk free list ----

std::mutex& StreamListMutex()
{
    static std::mutex* const s_Mutex = new std::mutex;
    return *s_Mutex;
}

List<KestromWebStream>& Streams()
{
    static List<KestromWebStream>* const s_Streams = new List<KestromWebStream>;
    return *s_Streams;
}

// ---- The decoding threads' queue of streams with work, under its mutex ----

struct DecodingQueue
{
    std::mutex mutex;
    std::condition_variable streamQueued;
    // A stream's turn ended: waiters for it look again.
    std::condition_variable turnEnded;
    std::deque<KestromWebStream*> streams;
    bool threadsStarted = false;
};

// The threads live as long as the process, so the queue does too.
DecodingQueue& GetDecodingQueue()
{
    static DecodingQueue* const s_Queue = new DecodingQueue;
    return *s_Queue;
}

unsigned DecodingThreadCount()
{
    const unsigned processors = std::thread::hardware_concurrency();
    return std::max(1u, std::min(kMostDecodingThreads, processors > 1 ? processors - 1 : 1));
}

} // namespace

struct KestromWebStream::Chunk
{
    size_t fill = 0;
    // Bytes the decoder has taken (less than fill only while it waits for memory).
    size_t read = 0;
    UInt8 bytes[kChunkSize];
};

namespace
{

// Up to kKeptChunks unused chunks; freed at process exit.
struct FreeChunks : std::vector<KestromWebStream::Chunk*>
{
    ~FreeChunks()
    {
        for (KestromWebStream::Chunk* chunk : *this)
            delete chunk;
    }
};

std::mutex s_FreeChunksMutex;
FreeChunks s_FreeChunks;

// An empty chunk: a kept one, or a new one.
KestromWebStream::Chunk* TakeFreeChunk()
{
    KestromWebStream::Chunk* chunk = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_FreeChunksMutex);
        if (!s_FreeChunks.empty())
        {
            chunk = s_FreeChunks.back();
            s_FreeChunks.pop_back();
        }
    }
    if (chunk == nullptr)
        return new KestromWebStream::Chunk();
    chunk->fill = 0;
    chunk->read = 0;
    return chunk;
}

} // namespace

// ---- The decoder ------------------------------------------------------------------------------

class CompressedFileStreamMemory
{
public:
    CompressedFileStreamMemory(UInt32 maximumDecodedSize, const WebStreamMemory& memory)
        : m_MaximumDecodedSize(maximumDecodedSize), m_Memory(memory)
    {
    }
    ~CompressedFileStreamMemory()
    {
        FinishDecompression();
        for (UInt8* block : m_Blocks)
            std::free(block);
        if (m_Memory.release != nullptr)
            m_Memory.release(m_BlockMemory);
    }

    // Returns the bytes taken: all of them, unless the decoding waits for
    // memory (then the rest is fed again later).
    size_t Feed(const UInt8* data, size_t length);
    void FinishDecompression()
    {
        std::free(m_Output);
        m_Output = nullptr;
        if (m_Started)
            lzma_end(&m_Lzma);
        m_Started = false;
        if (m_DecoderMemory > 0 && m_Memory.release != nullptr)
            m_Memory.release(m_DecoderMemory);
        m_DecoderMemory = 0;
        m_DecoderEnded = true;
    }
    // Decoding ended, whole or not: the decoder's memory goes, and what the
    // blocks claimed beyond those made goes back to the budget.
    void EndDecoding()
    {
        FinishDecompression();
        const size_t made = GetDecodedMemorySize();
        if (m_BlockMemory > made && m_Memory.release != nullptr)
            m_Memory.release(m_BlockMemory - made);
        m_BlockMemory = std::min(m_BlockMemory, made);
    }
    // Main thread: the directory from the decoded bytes of block 0.
    bool ReadDirectory();

    UInt32 GetDecoded() const { return m_Decoded.load(); }
    UInt32 GetUncompressedSize() const { return m_UncompressedSize; }
    bool HasFinishedDecoding() const { return m_Decoded.load() == m_UncompressedSize && m_UncompressedSizeKnown; }
    const char* GetError() const { return m_Error.load(); }
    UInt8** GetBlocks() { return m_BlocksReady.load() ? m_Blocks.data() : nullptr; }
    size_t GetDecodedMemorySize() const { return m_AllocatedBlocks.load() * size_t(kBlockSize); }
    const std::vector<KestromWebStream::DecodedFile>& GetDirectory() const { return m_Directory; }

private:
    bool CollectHeader(const UInt8* data, size_t length, size_t* used);
    bool StartDecoder();
    void Decode(const UInt8* data, size_t length);
    bool OnDecompressed(UInt32 count);
    void AddFile(const std::string& name, UInt32 start, UInt32 end);

    bool AllocateBlocksUpTo(UInt32 end);
    size_t DecoderMemory(uint64_t decodedSize);
    uint64_t DictionaryUsage();
    bool ClaimMemoryFor(uint64_t bytesFed);

    const UInt32 m_MaximumDecodedSize;
    const WebStreamMemory m_Memory;
    bool m_Started = false;
    bool m_UncompressedSizeKnown = false;
    lzma_stream m_Lzma = LZMA_STREAM_INIT;
    UInt8 m_LzmaHeader[kLzmaHeaderSize];
    size_t m_LzmaHeaderFill = 0;
    // The compressed bytes taken so far, the LZMA header's too.
    uint64_t m_BytesFed = 0;
    UInt32 m_UncompressedSize = 0;
    std::atomic<UInt32> m_Decoded{0};
    UInt8* m_Output = nullptr;
    // What the decoder's dictionary and output buffer hold, counted in the
    // downloads' budget while decoding runs; and the blocks, counted ahead of
    // the decoding for what the bytes fed so far may decode to. Once decoding
    // ended the decoder's memory is never claimed again.
    size_t m_DecoderMemory = 0;
    bool m_DecoderEnded = false;
    // What the header's properties make the decoder use at most, worked out
    // once: every piece fed asks for it again.
    uint64_t m_DictionaryUsage = 0;
    bool m_DictionaryUsageKnown = false;
    size_t m_BlockMemory = 0;
    bool m_WaitsForMemory = false;
    std::chrono::steady_clock::time_point m_WaitingSince;
    std::atomic<const char*> m_Error{nullptr};
    // One slot per block the announced size needs, filled as the decoded
    // bytes reach it: the persistent manager reads files through this
    // table, so it never moves once made.
    std::vector<UInt8*> m_Blocks;
    std::atomic<size_t> m_AllocatedBlocks{0};
    std::atomic<bool> m_BlocksReady{false};
    std::vector<KestromWebStream::DecodedFile> m_Directory;
};

// The 13-byte header may arrive split; it is collected first. False until
// it is whole, or when it announces more than the owner allows.
bool CompressedFileStreamMemory::CollectHeader(const UInt8* data, size_t length, size_t* used)
{
    *used = std::min(length, kLzmaHeaderSize - m_LzmaHeaderFill);
    // Collected already when the decoding waited for memory.
    if (m_LzmaHeaderFill == kLzmaHeaderSize)
        return true;
    std::memcpy(m_LzmaHeader + m_LzmaHeaderFill, data, *used);
    m_LzmaHeaderFill += *used;
    m_BytesFed += *used;
    if (m_LzmaHeaderFill < kLzmaHeaderSize)
        return false;
    m_UncompressedSize = UInt32(m_LzmaHeader[5]) | (UInt32(m_LzmaHeader[6]) << 8) |
                         (UInt32(m_LzmaHeader[7]) << 16) | (UInt32(m_LzmaHeader[8]) << 24);
    m_UncompressedSizeKnown = true;
    if (m_UncompressedSize > m_MaximumDecodedSize)
    {
        m_Error = kTooLarge;
        return false;
    }
    return true;
}

bool CompressedFileStreamMemory::StartDecoder()
{
    m_Output = static_cast<UInt8*>(std::malloc(kOutputSize));
    if (m_Output == nullptr || lzma_alone_decoder(&m_Lzma, kDecoderMemoryLimit) != LZMA_OK)
    {
        m_Error = m_Output == nullptr ? kOutOfMemory : kCantDecodeProperties;
        return false;
    }
    m_Started = true;
    // The decoder reads the properties and the size itself.
    Decode(m_LzmaHeader, kLzmaHeaderSize);
    if (m_Error.load() == kDecompressionFailure)
        m_Error = kCantDecodeProperties;
    return m_Error.load() == nullptr;
}

size_t CompressedFileStreamMemory::Feed(const UInt8* data, size_t length)
{
    if (m_Error.load() != nullptr)
        return length;
    size_t used = 0;
    if (!m_Started && !CollectHeader(data, length, &used))
        return length;
    // What this piece may decode to is claimed before it is decoded.
    if (!ClaimMemoryFor(m_BytesFed + (length - used)))
        return m_WaitsForMemory ? used : length;
    m_BytesFed += length - used;
    if (!m_Started && !StartDecoder())
        return length;
    Decode(data + used, length - used);
    return length;
}

void CompressedFileStreamMemory::Decode(const UInt8* data, size_t length)
{
    m_Lzma.next_in = data;
    m_Lzma.avail_in = length;
    const uint64_t allowed = DecodingAllowance(m_Lzma.total_in + length);
    while (m_Lzma.avail_in > 0)
    {
        UInt32 remaining = m_UncompressedSize - m_Decoded.load();
        // Bytes past the announced size are ignored.
        if (remaining == 0)
            return;
        if (m_Decoded.load() >= allowed)
        {
            m_Error = kPastItsBytes;
            return;
        }
        m_Lzma.next_out = m_Output;
        m_Lzma.avail_out = UInt32(std::min<uint64_t>(std::min(kOutputSize, remaining), allowed - m_Decoded.load()));
        size_t before = m_Lzma.avail_in;
        lzma_ret result = lzma_code(&m_Lzma, LZMA_RUN);
        UInt32 produced = static_cast<UInt32>(m_Lzma.next_out - m_Output);
        if (result != LZMA_OK && result != LZMA_STREAM_END)
        {
            m_Error = kDecompressionFailure;
            return;
        }
        if (produced > 0 && !OnDecompressed(produced))
            return;
        m_Decoded += produced;
        // Decoding that yields nothing and takes nothing would spin.
        if (result == LZMA_STREAM_END || (produced == 0 && m_Lzma.avail_in == before))
            return;
    }
}

// The dictionary is the decoder's largest allocation and the stream names
// its size: many streams at once, each naming the largest, would hold
// gigabytes outside the budget. The decoder writes no more of its dictionary
// and output buffer than the stream decodes to, so that much of each is
// counted (a small stream packed with a large dictionary touches little of
// it). Properties the decoder would refuse count nothing; it reports them.
size_t CompressedFileStreamMemory::DecoderMemory(uint64_t decodedSize)
{
    const uint64_t usage = DictionaryUsage();
    if (usage == 0)
        return 0;
    return size_t(std::min(usage, decodedSize) + std::min<uint64_t>(kOutputSize, decodedSize));
}

uint64_t CompressedFileStreamMemory::DictionaryUsage()
{
    if (m_DictionaryUsageKnown)
        return m_DictionaryUsage;
    m_DictionaryUsageKnown = true;
    lzma_filter filter = {LZMA_FILTER_LZMA1, nullptr};
    if (lzma_properties_decode(&filter, nullptr, m_LzmaHeader, 5) != LZMA_OK)
        return 0;
    lzma_filter chain[2] = {filter, {LZMA_VLI_UNKNOWN, nullptr}};
    const uint64_t usage = lzma_raw_decoder_memusage(chain);
    std::free(filter.options);
    if (usage != UINT64_MAX && usage <= kDecoderMemoryLimit)
        m_DictionaryUsage = usage;
    return m_DictionaryUsage;
}

// The decoder's memory and the blocks of what the bytes fed so far may
// decode to (the announced size at most) are claimed before those bytes are
// decoded: a small stream that announces a large size claims what its bytes
// can make, not what it announces, and a stream that started a piece never
// fails for memory that other streams took meanwhile. An honest stream's
// first piece pays for all of it (a level packs to a few times less than
// 256 to 1), so streams past the budget wait their turn, holding only their
// queued chunks, instead of all failing together once it ran out. What does
// not fit now waits for memory that others give back, in turns the owner's
// updates start; a stream that could never fit fails.
bool CompressedFileStreamMemory::ClaimMemoryFor(uint64_t bytesFed)
{
    if (m_Memory.reserve == nullptr)
        return true;
    const auto blocksOf = [](uint64_t size) { return (size + kBlockSize - 1) / kBlockSize * kBlockSize; };
    const uint64_t whole = DecoderMemory(m_UncompressedSize) + blocksOf(m_UncompressedSize);
    const bool neverFits = m_Memory.claimLimit != nullptr && whole > m_Memory.claimLimit();
    const uint64_t decodedSize = std::min<uint64_t>(m_UncompressedSize, DecodingAllowance(bytesFed));
    const size_t decoder = m_DecoderEnded ? m_DecoderMemory : DecoderMemory(decodedSize);
    const size_t blocks = size_t(blocksOf(decodedSize));
    const size_t more = decoder - std::min(decoder, m_DecoderMemory) + blocks - std::min(blocks, m_BlockMemory);
    const auto now = std::chrono::steady_clock::now();
    if (!m_WaitsForMemory)
        m_WaitingSince = now;
    if (!neverFits && (more == 0 || (m_Memory.claim != nullptr ? m_Memory.claim : m_Memory.reserve)(more)))
    {
        m_WaitsForMemory = false;
        m_DecoderMemory = std::max(decoder, m_DecoderMemory);
        m_BlockMemory = std::max(blocks, m_BlockMemory);
        return true;
    }
    m_WaitsForMemory = !neverFits && now - m_WaitingSince < std::chrono::duration<double>(kLongestWaitForMemory);
    if (!m_WaitsForMemory)
        m_Error = kOverBudget;
    return false;
}

// Blocks are allocated as the decoded bytes reach them, never for the size
// the stream announces: a few hostile bytes can announce 4 GB.
bool CompressedFileStreamMemory::AllocateBlocksUpTo(UInt32 end)
{
    if (m_Blocks.empty())
        m_Blocks.assign(m_UncompressedSize / kBlockSize + 1, nullptr);
    const size_t needed = (size_t(end) + kBlockSize - 1) / kBlockSize;
    for (size_t i = m_AllocatedBlocks.load(); i < needed; ++i)
    {
        m_Blocks[i] = static_cast<UInt8*>(std::malloc(kBlockSize));
        if (m_Blocks[i] == nullptr)
        {
            PrintfConsole("Could not allocate small decompress buffer block (size %d)\n", int(kBlockSize));
            m_Error = kOutOfMemory;
            return false;
        }
        m_AllocatedBlocks = i + 1;
    }
    m_BlocksReady = true;
    return true;
}

bool CompressedFileStreamMemory::OnDecompressed(UInt32 count)
{
    if (!AllocateBlocksUpTo(m_Decoded.load() + count))
        return false;
    UInt32 position = m_Decoded.load();
    const UInt8* source = m_Output;
    while (count > 0)
    {
        UInt32 offset = position % kBlockSize;
        UInt32 part = std::min(count, kBlockSize - offset);
        std::memcpy(m_Blocks[position / kBlockSize] + offset, source, part);
        position += part;
        source += part;
        count -= part;
    }
    return true;
}

// Files are read in place from the blocks; the reader needs each on a
// 4-byte bound, inside the decoded data, under a plain relative name.
void CompressedFileStreamMemory::AddFile(const std::string& name, UInt32 start, UInt32 end)
{
    if (end > m_Decoded.load())
        return;
    if (start % 4 != 0 || name.empty() || !IsPathConfinedToFolder(name))
    {
        ErrorString(FormatString("Refusing the streamed file '%s': it must be a relative name starting on a "
                                 "4-byte bound",
                                 name.c_str()));
        return;
    }
    m_Directory.push_back({name, start, end});
}

bool CompressedFileStreamMemory::ReadDirectory()
{
    UInt8** blocks = GetBlocks();
    if (blocks == nullptr)
        return true;
    m_Directory.clear();
    UInt32 length = std::min(m_Decoded.load(), kBlockSize);
    Reader reader{blocks[0], blocks[0] + length};
    UInt32 count = 0;
    if (!reader.Word(&count))
    {
        m_Error = kCantReadDirectory;
        return false;
    }
    for (UInt32 i = 0; i < count; ++i)
    {
        std::string name;
        UInt32 offset = 0, size = 0;
        if (!reader.Text(&name) || !reader.Word(&offset) || !reader.Word(&size))
        {
            m_Error = kCantReadDirectory;
            return false;
        }
        if (offset > m_UncompressedSize || size > m_UncompressedSize - offset)
        {
            m_Error = kCantReadDirectory;
            return false;
        }
        AddFile(name, offset, offset + size);
    }
    return true;
}

// ---- The header --------------------------------------------------------------------------------

WebStreamHeaderResult ParseStreamHeader(const UInt8* data, const UInt8* end, WebStreamHeader* header)
{
    Reader reader{data, end};
    std::string signature;
    if (!reader.Text(&signature))
        return size_t(end - data) >= sizeof(kSignature) || std::memcmp(data, kSignature, size_t(end - data)) != 0
                   ? kWebStreamNotAStream
                   : kWebStreamHeaderIncomplete;
    if (signature != kSignature)
        return kWebStreamNotAStream;
    if (!reader.Word(&header->streamVersion) || !reader.Text(&header->firstVersion) ||
        !reader.Text(&header->secondVersion) || !reader.Word(&header->unused) || !reader.Word(&header->headerSize))
        return kWebStreamHeaderIncomplete;
    if (header->headerSize > size_t(end - data))
        return kWebStreamHeaderIncomplete;
    if (!reader.Word(&header->readyEntryCount) || !reader.Word(&header->entryCount))
        return kWebStreamHeaderIncomplete;
    if (header->readyEntryCount > header->entryCount)
        return kWebStreamNotAStream;
    // The table is sized only once its bytes are known to be there.
    if (size_t(reader.end - reader.at) / 8 < header->entryCount)
        return kWebStreamHeaderIncomplete;
    header->entries.resize(header->entryCount);
    for (std::pair<UInt32, UInt32>& entry : header->entries)
    {
        reader.Word(&entry.first);
        reader.Word(&entry.second);
    }
    header->completeSize = 0;
    if (header->streamVersion >= 2 && !reader.Word(&header->completeSize))
        return kWebStreamHeaderIncomplete;
    return kWebStreamHeaderParsed;
}

// ---- The stream --------------------------------------------------------------------------------

KestromWebStream::KestromWebStream(UInt32 maximumDecodedSize, const WebStreamMemory& memory)
    : m_Node(this), m_Memory(memory), m_Decoder(new CompressedFileStreamMemory(maximumDecodedSize, memory))
{
    std::lock_guard<std::mutex> lock(StreamListMutex());
    Streams().push_back(m_Node);
}

KestromWebStream::~KestromWebStream()
{
    m_Cancel = true;
    {
        // A turn that is queued or running ends at once, seeing the cancel.
        DecodingQueue& queue = GetDecodingQueue();
        std::unique_lock<std::mutex> lock(queue.mutex);
        queue.turnEnded.wait(lock, [this] { return !m_TurnScheduled; });
    }
    delete m_Decoder;
    FreeQueue();
}

void KestromWebStream::RecycleChunk(Chunk* chunk)
{
    if (m_Memory.release != nullptr)
        m_Memory.release(kChunkSize);
    std::lock_guard<std::mutex> lock(s_FreeChunksMutex);
    if (s_FreeChunks.size() < kKeptChunks)
        s_FreeChunks.push_back(chunk);
    else
        delete chunk;
}

void KestromWebStream::FreeQueue()
{
    std::deque<Chunk*> queued;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        queued.swap(m_Queue);
    }
    for (Chunk* chunk : queued)
        RecycleChunk(chunk);
}

void KestromWebStream::Retain()
{
    std::lock_guard<std::mutex> lock(StreamListMutex());
    ++m_RefCount;
}

void KestromWebStream::Release()
{
    {
        std::lock_guard<std::mutex> lock(StreamListMutex());
        if (--m_RefCount > 0)
            return;
        m_Node.RemoveFromList();
    }
    delete this;
}

// Queued chunks count in the budget: a stream whose decoding waits, or
// lags, holds its download twice.
void KestromWebStream::FeedDownloadedData(const UInt8* data, size_t size, bool downloadComplete)
{
    // A stream that failed keeps nothing more of its download.
    if (m_Cancel || m_Error.load() != nullptr)
        size = 0;
    while (size > 0)
    {
        Chunk* chunk = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            if (!m_Queue.empty() && m_Queue.back()->fill < kChunkSize)
            {
                chunk = m_Queue.back();
                m_Queue.pop_back();
            }
        }
        if (chunk == nullptr && m_Memory.reserve != nullptr && !m_Memory.reserve(kChunkSize))
        {
            m_Error = kOverBudget;
            m_Cancel = true;
            break;
        }
        if (chunk == nullptr)
            chunk = TakeFreeChunk();
        size_t take = std::min(kChunkSize - chunk->fill, size);
        std::memcpy(chunk->bytes + chunk->fill, data, take);
        chunk->fill += take;
        data += take;
        size -= take;
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        m_Queue.push_back(chunk);
    }
    if (downloadComplete)
        m_DownloadComplete = true;
    ScheduleTurn();
}

void KestromWebStream::ScheduleTurn()
{
    DecodingQueue& queue = GetDecodingQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    m_TurnWanted = true;
    if (m_TurnScheduled || m_DecompressionDone)
        return;
    m_TurnScheduled = true;
    queue.streams.push_back(this);
    if (!queue.threadsStarted)
    {
        queue.threadsStarted = true;
        for (unsigned i = 0; i < DecodingThreadCount(); ++i)
            std::thread(&KestromWebStream::DecodingThread).detach();
    }
    queue.streamQueued.notify_one();
}

// Takes the streams' turns in order; a stream with more to do, or fed
// during its turn, queues again at the back.
void KestromWebStream::DecodingThread()
{
    DecodingQueue& queue = GetDecodingQueue();
    std::unique_lock<std::mutex> lock(queue.mutex);
    for (;;)
    {
        queue.streamQueued.wait(lock, [&queue] { return !queue.streams.empty(); });
        KestromWebStream* stream = queue.streams.front();
        queue.streams.pop_front();
        stream->m_TurnWanted = false;
        lock.unlock();
        const TurnResult result = stream->DecodeTurn();
        lock.lock();
        stream->m_WaitingForMemory = result == kTurnWaiting;
        if ((result == kTurnMore || stream->m_TurnWanted) && !stream->m_DecompressionDone)
        {
            queue.streams.push_back(stream);
            continue;
        }
        // From here the stream's owner may free it.
        stream->m_TurnScheduled = false;
        queue.turnEnded.notify_all();
    }
}

// Decodes the chunks that are ready, a chunk once it is full or the download
// is complete, up to a turn's worth. A stream that failed or was cancelled
// lets its queued chunks go.
KestromWebStream::TurnResult KestromWebStream::DecodeTurn()
{
    for (int turn = 0; turn < kChunksPerTurn; ++turn)
    {
        if (m_Cancel)
        {
            m_Decoder->EndDecoding();
            FreeQueue();
            m_DecompressionDone = true;
            return kTurnIdle;
        }
        Chunk* chunk = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_QueueMutex);
            bool complete = m_DownloadComplete;
            if (m_Queue.empty() && complete)
            {
                lock.unlock();
                Finish();
                return kTurnIdle;
            }
            if (m_Queue.empty() || (m_Queue.front()->fill < kChunkSize && !complete))
                return kTurnIdle;
            chunk = m_Queue.front();
            m_Queue.pop_front();
        }
        if (!m_HeaderParsed)
        {
            if (ParseStreamHeader(chunk->bytes, chunk->bytes + chunk->fill, &m_Header) != kWebStreamHeaderParsed)
            {
                m_Error = kCantParseHeader;
                m_Cancel = true;
                chunk->read = chunk->fill;
            }
            else
            {
                chunk->read = std::min<size_t>(m_Header.headerSize, chunk->fill);
                m_HeaderParsed = true;
            }
        }
        if (chunk->read < chunk->fill)
            chunk->read += m_Decoder->Feed(chunk->bytes + chunk->read, chunk->fill - chunk->read);
        if (chunk->read < chunk->fill)
        {
            // The decoding waits for memory: the rest of the chunk waits first in line.
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            m_Queue.push_front(chunk);
            return kTurnWaiting;
        }
        RecycleChunk(chunk);
        if (const char* error = m_Decoder->GetError())
        {
            m_Error = error;
            m_Decoder->EndDecoding();
            FreeQueue();
            m_DecompressionDone = true;
            return kTurnIdle;
        }
    }
    return kTurnMore;
}

void KestromWebStream::Finish()
{
    const bool whole = m_Decoder->HasFinishedDecoding();
    m_Decoder->EndDecoding();
    if (const char* error = m_Decoder->GetError())
        m_Error = error;
    else if (!whole)
        m_Error = kBadFileLength;
    m_DecompressionDone = true;
}

void KestromWebStream::UpdateWebStream()
{
    if (m_WaitingForMemory)
        ScheduleTurn();
    if (m_Error.load() != nullptr || !m_HeaderParsed || m_EntriesMadeAvailable >= m_Header.entryCount)
        return;
    UInt32 decoded = m_Decoder->GetDecoded();
    UInt32 available = m_EntriesMadeAvailable;
    while (available < m_Header.entryCount && m_Header.entries[available].second <= decoded)
        ++available;
    if (available == m_EntriesMadeAvailable)
        return;
    if (!m_Decoder->ReadDirectory())
    {
        m_Error = m_Decoder->GetError();
        return;
    }
    if (m_RegisterFiles)
    {
        if (PersistentManager* persistentManager = GetPersistentManagerPtr())
        {
            // Tried again at the next update while a stuck loading thread holds the files.
            if (!persistentManager->Lock())
                return;
            for (const DecodedFile& file : m_Decoder->GetDirectory())
            {
                // A download never replaces or shadows a file the player already has.
                if (persistentManager->IsPathTaken(file.name))
                {
                    ErrorString(FormatString("Refusing the streamed file '%s': the player has a file of that name",
                                             file.name.c_str()));
                    continue;
                }
                persistentManager->LoadFileFromMemory(file.name, m_Decoder->GetBlocks(), file.start, file.end);
            }
            persistentManager->Unlock();
        }
    }
    m_EntriesMadeAvailable = available;
    if (m_EntriesMadeAvailable >= m_Header.readyEntryCount)
        m_Ready = true;
    if (m_EntriesMadeAvailable >= m_Header.entryCount)
        m_Node.RemoveFromList();
}

void KestromWebStream::WaitForThreadAndUpdate()
{
    bool gaveUpWaiting = false;
    {
        DecodingQueue& queue = GetDecodingQueue();
        std::unique_lock<std::mutex> lock(queue.mutex);
        queue.turnEnded.wait(lock, [this] { return (m_DecompressionDone || m_WaitingForMemory) && !m_TurnScheduled; });
        if (!m_DecompressionDone)
        {
            // No turn runs and none starts once it is done.
            m_Error = kOverBudget;
            m_DecompressionDone = true;
            gaveUpWaiting = true;
        }
    }
    if (gaveUpWaiting)
        FreeQueue();
    std::lock_guard<std::mutex> lock(StreamListMutex());
    UpdateWebStream();
}

std::vector<KestromWebStream::DecodedFile> KestromWebStream::GetDecodedFiles() const
{
    return m_Decoder->GetDirectory();
}

UInt8** KestromWebStream::GetBlocks() const
{
    return m_Decoder->GetBlocks();
}

size_t KestromWebStream::GetDecodedMemorySize() const
{
    return m_Decoder->GetDecodedMemorySize();
}

void UpdateCompressedStreams()
{
    std::lock_guard<std::mutex> lock(StreamListMutex());
    List<KestromWebStream>& streams = Streams();
    for (auto it = streams.begin(); it != streams.end();)
    {
        KestromWebStream& stream = **it;
        ++it;
        stream.UpdateWebStream();
    }
}
