#pragma once
// Compressed web streams: a download that starts with the "KestromWeb"
// header carries one LZMA-alone block holding a directory and the serialized
// files it names. The downloader feeds the bytes as they arrive; a few
// threads shared by every stream decode them, a turn of a few chunks at a
// time, into 102400-byte blocks; once a frame the player
// loop counts what is usable (UpdateCompressedStreams) and, when the owner
// asked for it, opens the decoded files in the persistent manager straight
// from those blocks.
//
// The decoded files are read in place, so each must start on a 4-byte bound
// of the decoded data; names must be plain relative paths that no open,
// remapped or data-folder file already has. Entries that break these rules are refused and logged.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Serialize/SerializeTypes.h"

enum WebStreamHeaderResult
{
    kWebStreamHeaderParsed = 0,
    kWebStreamHeaderIncomplete = 1, // or malformed
    kWebStreamNotAStream = 2,
};

struct WebStreamHeader
{
    UInt32 streamVersion = 0;
    std::string firstVersion;
    std::string secondVersion;
    UInt32 unused = 0;
    UInt32 headerSize = 0;
    UInt32 readyEntryCount = 0;
    UInt32 entryCount = 0;
    // (kept, uncompressed end) per entry.
    std::vector<std::pair<UInt32, UInt32>> entries;
    UInt32 completeSize = 0;
};

WebStreamHeaderResult ParseStreamHeader(const UInt8* data, const UInt8* end, WebStreamHeader* header);

class CompressedFileStreamMemory;

// What a stream may decode when its owner states no maximum: LZMA packs
// 38 KB of a hostile stream into 285 MB, and 600 KB would claim 4 GB.
// Above any level or bundle the game streams, below what a device could hold.
const UInt32 kDefaultMaximumDecodedSize = 128u << 20;

// A budget the stream's memory is reserved from and given back to: the
// download's chunks while they are queued, and, before each piece of the
// download is decoded, the decoder's memory and the blocks of what the
// compressed bytes fed so far may decode to (the first 8 MB and 256 bytes a
// byte, the size the LZMA header announces at most), so that a piece that
// started decoding never fails for memory that other streams took
// meanwhile, and a small stream that announces a large size holds no more
// than its bytes can make. A stream whose decoding does not fit now waits
// its turn (its chunks stay queued) until others give memory back, at most
// kLongestWaitForMemory; one whose announced size is larger than the whole
// budget, or one whose chunks do not fit, fails alone. None by default.
struct WebStreamMemory
{
    bool (*reserve)(size_t bytes) = nullptr;
    void (*release)(size_t bytes) = nullptr;
    // For the decoding's claim, when the budget keeps claims apart; and the
    // largest claim that could ever fit.
    bool (*claim)(size_t bytes) = nullptr;
    uint64_t (*claimLimit)() = nullptr;
};

// How long a stream waits for its decoding to fit the budget before it fails.
const double kLongestWaitForMemory = 60.0;

class KestromWebStream
{
public:
    struct DecodedFile
    {
        std::string name;
        UInt32 start;
        UInt32 end;
    };

    // The memory variant; decoding starts with the first bytes fed. Count 0. A
    // stream whose decoded data would pass maximumDecodedSize (the request's
    // maximum, or the ceiling when it has none) fails before anything is
    // decoded.
    explicit KestromWebStream(UInt32 maximumDecodedSize = kDefaultMaximumDecodedSize,
                              const WebStreamMemory& memory = WebStreamMemory());
    KestromWebStream(const KestromWebStream&) = delete;
    KestromWebStream& operator=(const KestromWebStream&) = delete;

    void Retain();
    // Stops the thread and frees everything at count 0.
    void Release();

    // The owner's thread: copies the bytes into the chunk queue; a stream
    // that failed keeps none.
    void FeedDownloadedData(const UInt8* data, size_t size, bool downloadComplete);
    // Main thread: counts the entries now decoded, reads the directory and
    // registers the files when asked to; a stream waiting for memory tries
    // again.
    void UpdateWebStream();
    // Waits for the decoding to end (the download too), then updates; a
    // stream that waits for memory fails instead (its owner cannot wait).
    void WaitForThreadAndUpdate();

    bool IsReady() const { return m_Ready; }
    // Null while there is no error.
    const char* GetError() const { return m_Error.load(); }
    bool IsDecompressionDone() const { return m_DecompressionDone; }
    // The decoding waits for its memory to fit the budget.
    bool IsWaitingForMemory() const { return m_WaitingForMemory; }
    void SetRegisterFiles(bool registerFiles) { m_RegisterFiles = registerFiles; }
    // The decoding threads are shared by every stream and keep their own
    // priority: a stream's is not applied.
    void SetThreadPriority(int) {}

    // Main thread, after an update: the directory's files that are decoded.
    std::vector<DecodedFile> GetDecodedFiles() const;
    // The decoded data's blocks (null before the first decoded bytes).
    UInt8** GetBlocks() const;
    // Bytes of the blocks allocated so far: what the decoded data holds, in
    // whole blocks.
    size_t GetDecodedMemorySize() const;

    ListNode<KestromWebStream> m_Node;
    // A 128 KB piece of the download and its fill.
    struct Chunk;

private:
    enum TurnResult
    {
        kTurnMore,    // more chunks are ready
        kTurnIdle,    // waits for chunks, or decoding ended
        kTurnWaiting, // the decoding does not fit the budget now
    };

    ~KestromWebStream();

    static void DecodingThread();
    // Queues the stream for a decoding turn (again, if it is in one).
    void ScheduleTurn();
    TurnResult DecodeTurn();
    void Finish();
    // A failed or cancelled stream's queued chunks go, and their memory back to the budget.
    void FreeQueue();
    void RecycleChunk(Chunk* chunk);

    UInt32 m_EntriesMadeAvailable = 0;
    int m_RefCount = 0;
    bool m_RegisterFiles = false;
    std::atomic<bool> m_Ready{false};
    std::atomic<bool> m_HeaderParsed{false};
    std::atomic<bool> m_Cancel{false};
    std::atomic<bool> m_DownloadComplete{false};
    std::atomic<bool> m_DecompressionDone{false};
    // Under the decoding queue's mutex: the last turn ended waiting for memory.
    std::atomic<bool> m_WaitingForMemory{false};
    std::atomic<const char*> m_Error{nullptr};
    WebStreamHeader m_Header;
    // Under the decoding queue's mutex: the stream is queued or in a turn,
    // and it was fed since its turn began.
    bool m_TurnScheduled = false;
    bool m_TurnWanted = false;
    const WebStreamMemory m_Memory;
    CompressedFileStreamMemory* m_Decoder;

    std::mutex m_QueueMutex;
    std::deque<Chunk*> m_Queue;
};

// The player loop's step: updates every stream.
void UpdateCompressedStreams();
