/*
 * Keeps a list of the static constructors in progress and holds callers back while one of them
 * stands in their way. The runtime's begin-invoke event appends an entry, the end-invoke event
 * removes it and wakes the waiters. MayRunConstructorOf searches the same list and sleeps on the
 * condition variable until the entry is gone or its time is up. One mutex guards the list and its
 * entries. Until WatchStaticConstructors has registered the two callbacks the list stays empty,
 * and every query answers true.
 */
#include "Runtime/Mono/StaticConstructorWatch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/metadata.h>

#include "Runtime/Utilities/LogAssert.h"

namespace
{

typedef std::chrono::steady_clock ConstructorClock;

struct RunningConstructor
{
    MonoClass* klass;
    std::thread::id thread;
    ConstructorClock::time_point started;
    // Set by the first caller that gives up on this run. It goes away with the entry, so another
    // constructor's run is reported on its own.
    bool reported;
};

// Never destroyed: the runtime's threads may still run static constructors
// while a program that never took the runtime down runs its exit.
struct ConstructorWatch
{
    std::mutex mutex;
    std::condition_variable returned;
    // In the order the constructors began: entries join at the back and erasing keeps the order,
    // so a search from the front meets the oldest first.
    std::vector<RunningConstructor> running;
};

ConstructorWatch& TheConstructorWatch()
{
    static ConstructorWatch* const s_Watch = new ConstructorWatch();
    return *s_Watch;
}

std::atomic<double> s_StaticConstructorWaitLimit{kDefaultStaticConstructorWaitLimit};

const uint32_t kStaticConstructorFlags = MONO_METHOD_ATTR_STATIC | MONO_METHOD_ATTR_RT_SPECIAL_NAME;

// Every script call the engine makes passes here: the flags turn away all
// but static constructors and instance constructors before the name is read.
bool IsStaticConstructor(MonoMethod* method)
{
    // Both bits must be set, hence the comparison with the whole mask: a plain static method lacks
    // the special name, an instance constructor lacks the static bit.
    if ((mono_method_get_flags(method, nullptr) & kStaticConstructorFlags) != kStaticConstructorFlags)
        return false;
    return std::strcmp(mono_method_get_name(method), ".cctor") == 0;
}

void StaticConstructorInvokeBegins(MonoProfiler*, MonoMethod* method)
{
    if (!IsStaticConstructor(method))
        return;
    ConstructorWatch& watch = TheConstructorWatch();
    std::lock_guard<std::mutex> lock(watch.mutex);
    watch.running.push_back(RunningConstructor{mono_method_get_class(method), std::this_thread::get_id(), ConstructorClock::now(), false});
}

// Also as the constructor ends by an exception.
void StaticConstructorInvokeEnds(MonoProfiler*, MonoMethod* method)
{
    if (!IsStaticConstructor(method))
        return;
    ConstructorWatch& watch = TheConstructorWatch();
    {
        std::lock_guard<std::mutex> lock(watch.mutex);
        const MonoClass* klass = mono_method_get_class(method);
        const std::thread::id self = std::this_thread::get_id();
        // Searched from the back, so the end event takes this thread's latest entry for the class.
        // Where no begin event was recorded, nothing is erased.
        auto found = std::find_if(watch.running.rbegin(), watch.running.rend(), [&](const RunningConstructor& entry) {
            return entry.klass == klass && entry.thread == self;
        });
        if (found != watch.running.rend())
            watch.running.erase(std::next(found).base());
    }
    // Wakes all waiters, since they may wait for different classes; each searches the list again.
    // The lock is already released, so they need not queue behind this thread.
    watch.returned.notify_all();
}

bool IsClassOrDerivedFrom(MonoClass* klass, const MonoClass* base)
{
    for (MonoClass* candidate = klass; candidate != nullptr; candidate = mono_class_get_parent(candidate))
    {
        if (candidate == base)
            return true;
    }
    return false;
}

// The oldest static constructor of the class or a base that another thread runs.
std::vector<RunningConstructor>::iterator FindRunningElsewhere(ConstructorWatch& watch, MonoClass* klass)
{
    const std::thread::id self = std::this_thread::get_id();
    // The caller's own entries are skipped: a static constructor that makes an object of its own
    // class would otherwise wait for itself until the limit.
    return std::find_if(watch.running.begin(), watch.running.end(), [&](const RunningConstructor& entry) {
        return entry.thread != self && IsClassOrDerivedFrom(klass, entry.klass);
    });
}

std::string QualifiedClassName(MonoClass* klass)
{
    const char* space = mono_class_get_namespace(klass);
    std::string name = space != nullptr && space[0] != '\0' ? std::string(space) + "." : std::string();
    return name + mono_class_get_name(klass);
}

} // namespace

void WatchStaticConstructors(MonoProfilerHandle watcher)
{
    mono_profiler_set_method_begin_invoke_callback(watcher, &StaticConstructorInvokeBegins);
    mono_profiler_set_method_end_invoke_callback(watcher, &StaticConstructorInvokeEnds);
}

void SetStaticConstructorWaitLimit(double seconds)
{
    s_StaticConstructorWaitLimit.store(seconds, std::memory_order_relaxed);
}

bool MayRunConstructorOf(MonoClass* klass)
{
    if (klass == nullptr)
        return true;
    ConstructorWatch& watch = TheConstructorWatch();
    std::unique_lock<std::mutex> lock(watch.mutex);
    // Read once per call: a limit set during a wait applies from the next call on.
    const auto limit = std::chrono::duration_cast<ConstructorClock::duration>(
        std::chrono::duration<double>(s_StaticConstructorWaitLimit.load(std::memory_order_relaxed)));
    for (;;)
    {
        // Searched anew each round, because waiting releases the mutex: other threads may add or
        // erase entries meanwhile, which invalidates iterators into the vector.
        auto running = FindRunningElsewhere(watch, klass);
        if (running == watch.running.end())
            return true;
        // The limit counts from the constructor's start, not from this call. With a limit of 10
        // seconds, one that began 7 seconds ago is waited for 3 more, and one that began 12
        // seconds ago not at all.
        const ConstructorClock::time_point giveUp = running->started + limit;
        if (ConstructorClock::now() < giveUp)
        {
            watch.returned.wait_until(lock, giveUp);
            continue;
        }
        // One error a constructor: every later object of the class is refused at once.
        if (std::exchange(running->reported, true))
            return false;
        // The time and the name are taken while the lock is held; once it is released the
        // constructor may return and its entry vanish.
        const double seconds = std::chrono::duration<double>(ConstructorClock::now() - running->started).count();
        const std::string runningClass = QualifiedClassName(running->klass);
        // Logged unlocked: a log callback is script code, which may run a static constructor.
        lock.unlock();
        ErrorString(FormatString("The constructor of %s is not run: the static constructor of %s has run on another "
                                 "thread for %.0f seconds without returning, and the runtime would make this thread "
                                 "wait for it for good. No constructor of the class runs while it does.",
                                 QualifiedClassName(klass).c_str(), runningClass.c_str(), seconds));
        return false;
    }
}
