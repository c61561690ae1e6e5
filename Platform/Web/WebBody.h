#pragma once
// A response body that the session's worker writes as the bytes arrive and
// the main thread reads where they landed: a pump copies nothing of it.
//
// The body's memory grows with what arrived (by half again each time, from
// nothing), so a small body holds little memory and little address space.
// Growing moves the bytes: the worker copies what it wrote into a larger
// region and writes on there, while the main thread goes on reading the old
// one, which stays untouched; the main thread moves over to the newest
// region when it takes the next bytes the session hands it (TakeNewest, from
// the session's pump), and the worker frees the ones it left at its next
// growth (a large free would cost a pump milliseconds), as it frees those
// it grew into and out of again between two pumps. So GetBytes()
// stays put between pumps and may change at one, like any growing buffer.
//
// The transfer's owner makes it and hands it to the session with the request
// (WebRequest::body); both hold it. Bytes before what the session has
// reported are the owner's to read; bytes after it belong to the worker.
//
// The body is charged to the downloads' budget once, for its newest region:
// the regions it left are on their way out and are not charged again. A
// growth takes as much of its half again as the budget has room for, at
// least what the bytes need, so that a body may fill the budget alone. An
// announced length is a claim, a place in line that holds nothing: within
// it the body grows no further than the length, into room the claim keeps
// while the bytes come at its pace (WebDownloadBudget.h). The charge goes back when the body goes;
// a large body should go on a thread other than the main one (freeing
// hundreds of megabytes costs tens of milliseconds: LetGoOfWebBody).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct WebDownloadClaim;

class WebBody
{
public:
    // Bodies are sized in 32 bits.
    static constexpr size_t kLargestBody = 0x7fffffff;

    WebBody();
    ~WebBody();
    WebBody(const WebBody&) = delete;
    WebBody& operator=(const WebBody&) = delete;

    // Main thread: the bytes the session reported so far; before any
    // arrive, two that read as zeros. Changes only in TakeNewest.
    const uint8_t* GetBytes() const { return m_Read; }
    // Main thread, as the session hands bytes over: reads from the region
    // the worker wrote last; those it left go to the worker to free.
    void TakeNewest();

    // Session's worker: makes room for at least size bytes; false when it
    // cannot (past the largest body, no memory, past the downloads' budget,
    // or the tests' growth hook says no).
    bool Grow(size_t size);
    // Session's worker: claims a place for a body of size bytes (an
    // announced length) to arrive within seconds, so that room is kept for
    // it to grow into while it keeps that pace; false when it must wait.
    bool Claim(size_t size, double seconds);
    // Session's worker, once the transfer ended: the claim leaves the line.
    void EndClaim();
    // Session's worker: copies bytes in at offset, growing first.
    bool Write(size_t offset, const char* bytes, size_t length);
    // Session's worker, after a failed Write: the downloads' budget refused it.
    bool IsOverBudget() const { return m_OverBudget; }

private:
    struct Region;

    // Charges the budget for a capacity of at least needed and at most
    // capacity bytes, as much as fits; capacity becomes what was charged.
    bool ChargeUpTo(size_t needed, size_t* capacity);

    // Worker: the region written into, its size and the bytes in it.
    uint8_t* m_Write = nullptr;
    size_t m_Capacity = 0;
    // What the budget counts for this body: the newest region's capacity.
    size_t m_Charged = 0;
    // The announced length's place in line, and that length in whole pages.
    WebDownloadClaim* m_Claim = nullptr;
    size_t m_ClaimedLength = 0;
    size_t m_Written = 0;
    bool m_OverBudget = false;
    // Main thread.
    const uint8_t* m_Read;

    // The newest region and those left for it that the main thread may
    // still read, last newest; and those the main thread left, which the
    // worker frees when it next grows the body (or the body goes).
    std::mutex m_RegionsMutex;
    std::vector<std::unique_ptr<Region>> m_Regions;
    std::vector<std::unique_ptr<Region>> m_Left;
};

// Tests: asked before a body's memory grows to size bytes (on the session's
// worker); false fails the transfer as out of memory. Null grants every growth.
typedef bool WebBodyGrowth(size_t size);
void SetWebBodyGrowth(WebBodyGrowth* growth);
