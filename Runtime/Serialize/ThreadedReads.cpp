#include "Runtime/Serialize/ThreadedReads.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace
{

// One counter orders both the reads' beginnings and the stamps, under one
// lock: a read whose ticket is above a stamp began after the record left its
// holder.
struct ThreadedReads
{
    std::mutex mutex;
    uint64_t lastTicket = 0;
    std::vector<uint64_t> running;
};

// Never destroyed: a loading thread may still end its read as the program exits.
ThreadedReads& Reads()
{
    static ThreadedReads* s_Reads = new ThreadedReads();
    return *s_Reads;
}

} // namespace

ThreadedReadScope::ThreadedReadScope()
{
    ThreadedReads& reads = Reads();
    std::lock_guard<std::mutex> lock(reads.mutex);
    m_Ticket = ++reads.lastTicket;
    reads.running.push_back(m_Ticket);
}

ThreadedReadScope::~ThreadedReadScope()
{
    ThreadedReads& reads = Reads();
    std::lock_guard<std::mutex> lock(reads.mutex);
    reads.running.erase(std::find(reads.running.begin(), reads.running.end(), m_Ticket));
}

uint64_t StampRecordLetGo()
{
    ThreadedReads& reads = Reads();
    std::lock_guard<std::mutex> lock(reads.mutex);
    return ++reads.lastTicket;
}

bool ThreadedReadRunsSince(uint64_t stamp)
{
    ThreadedReads& reads = Reads();
    std::lock_guard<std::mutex> lock(reads.mutex);
    for (uint64_t ticket : reads.running)
    {
        if (ticket < stamp)
            return true;
    }
    return false;
}
