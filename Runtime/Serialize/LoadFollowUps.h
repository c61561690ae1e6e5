#pragma once
// Engine work that reading an object on the loading thread asks for but that
// only the main thread may do: a script's style read there is copied into
// the engine's own record, which the main thread draws with. The read leaves
// that work with the object's entry in the integration queue, and the main
// thread does it as it integrates the object, before the object wakes; an
// object that is never integrated drops it.
//
// Each follow-up holds what it needs (a managed object through a strong
// handle, say) until it runs or is dropped. One read keeps each key once
// (asking twice for one record's refresh does it once, with the values of
// the time it runs) and at most kLoadFollowUpsPerRead of them: past that
// the work is refused with one error, as any main-thread work off the main
// thread is.

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

const size_t kLoadFollowUpsPerRead = 65536;

struct LoadFollowUp
{
    // What the work is done on; one read keeps one follow-up per key.
    const void* key;
    void (*run)(uintptr_t data);
    // Releases data without doing the work.
    void (*drop)(uintptr_t data);
    uintptr_t data;
};

class LoadFollowUps
{
public:
    LoadFollowUps() = default;
    LoadFollowUps(LoadFollowUps&& other) noexcept;
    LoadFollowUps& operator=(LoadFollowUps&& other) noexcept;
    LoadFollowUps(const LoadFollowUps&) = delete;
    LoadFollowUps& operator=(const LoadFollowUps&) = delete;
    ~LoadFollowUps();

    // False when the key is listed already or the list is full: the caller
    // keeps what it passed.
    bool Add(const LoadFollowUp& followUp);
    // Main thread: does the work in the order asked for, then forgets it.
    void RunAll();
    void DropAll();
    bool IsEmpty() const { return m_List.empty(); }
    bool IsFull() const { return m_List.size() >= kLoadFollowUpsPerRead; }
    // True the first time only: the read's one error.
    bool FirstRefusal() { return !std::exchange(m_Refused, true); }

private:
    // The list, emptied.
    std::vector<LoadFollowUp> Take();

    std::vector<LoadFollowUp> m_List;
    std::unordered_set<const void*> m_Keys;
    bool m_Refused = false;
};

// Open on the loading thread while it reads one object and wakes it there:
// what the read asks of the main thread joins `list`. Kept by stack position
// (StackScopes.h), so a managed unwind that skips the destructor cannot
// leave it open.
class LoadFollowUpScope
{
public:
    explicit LoadFollowUpScope(LoadFollowUps& list);
    ~LoadFollowUpScope();
    LoadFollowUpScope(const LoadFollowUpScope&) = delete;
    LoadFollowUpScope& operator=(const LoadFollowUpScope&) = delete;

    LoadFollowUps& m_List;
};

enum class LeftForMainThread
{
    kNoReadOpen, // not reading on the loading thread: the caller decides
    kLeft,       // listed, or listed already for the key: data is taken or dropped
    kRefused,    // the read's list is full: data is dropped, one error logged
};

// Lists the work with the object being read on this thread.
LeftForMainThread LeaveForMainThread(const LoadFollowUp& followUp);
