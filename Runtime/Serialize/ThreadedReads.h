#pragma once
// Threaded object reads and the records they fill. Reading a script on the
// loading thread writes the stored values into records its managed fields
// hold (a curve's keys), while the main thread, or a script's own thread,
// may let go of such a record at the same moment. Whoever lets go of a
// record takes it from its holder first and then stamps it here: a read
// that begins after the stamp finds the holder without it, so the record may
// be freed once every read that was already running at the stamp has ended.
// Any thread.

#include <cstdint>

// Open for the whole of one threaded object read (nested reads open their own).
class ThreadedReadScope
{
public:
    ThreadedReadScope();
    ~ThreadedReadScope();
    ThreadedReadScope(const ThreadedReadScope&) = delete;
    ThreadedReadScope& operator=(const ThreadedReadScope&) = delete;

private:
    uint64_t m_Ticket;
};

// The stamp of a record just taken from its holder.
uint64_t StampRecordLetGo();
// Whether a threaded read that began before the stamp still runs, and so may
// still be writing the record stamped.
bool ThreadedReadRunsSince(uint64_t stamp);
