#pragma once
// A count of progress events that one thread waits on and others bump. A
// waiter reads the count before it looks for work and then sleeps only until
// the count moves past what it read, so an event that lands between its look
// and its wait is never lost, and a thread with nothing to do costs no
// processor while the other works or pauses.

#include <condition_variable>
#include <cstdint>
#include <mutex>

class ProgressSignal
{
public:
    ProgressSignal() = default;
    ProgressSignal(const ProgressSignal&) = delete;
    ProgressSignal& operator=(const ProgressSignal&) = delete;

    uint64_t GetCount() const;
    // Any thread: one more event; wakes every waiter.
    void Notify();
    // True once the count differs from seen; false when timeoutSeconds pass first.
    bool WaitPast(uint64_t seen, double timeoutSeconds);

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    uint64_t m_Count = 0;
};
