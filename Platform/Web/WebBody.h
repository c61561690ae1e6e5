#pragma once
// A response body in address space reserved up front for the largest body a
// transfer may have: the session's worker writes the bytes in as they arrive,
// making more pages usable as the body grows, and the bytes never move. So
// the main thread reads them where they landed: neither a pump nor growth
// copies anything, and the first touch of each page (its fault, which on a
// busy machine costs milliseconds a megabyte) falls on the worker. Reserved
// space that is never written costs no memory.
//
// The transfer's owner makes it and hands it to the session with the request
// (WebRequest::body); both hold it. Bytes before what the session has
// reported are the owner's to read; bytes after it belong to the worker.

#include <atomic>
#include <cstddef>
#include <cstdint>

class WebBody
{
public:
    // Bodies are sized in 32 bits.
    static constexpr size_t kLargestBody = 0x7fffffff;

    WebBody();
    ~WebBody();
    WebBody(const WebBody&) = delete;
    WebBody& operator=(const WebBody&) = delete;

    // Never moves; the first bytes read as zeros before any arrive.
    const uint8_t* GetBytes() const { return m_Bytes; }

    // Session's worker: makes at least size bytes usable; false when it
    // cannot (past the largest body, no memory, or the tests' growth hook
    // says no).
    bool Grow(size_t size);
    // Session's worker: copies bytes in at offset, growing first.
    bool Write(size_t offset, const char* bytes, size_t length);

private:
    uint8_t* m_Bytes;
    bool m_Reserved = false;
    size_t m_Usable = 0;
};

// Tests: asked before a body's usable memory grows to size bytes (on the
// session's worker, and once on the owner's thread as the body is made);
// false fails the transfer as out of memory. Null grants every growth.
typedef bool WebBodyGrowth(size_t size);
void SetWebBodyGrowth(WebBodyGrowth* growth);
