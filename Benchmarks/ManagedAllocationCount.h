#pragma once
// The objects Mono allocates on the thread that switched counting on, for
// the benchmarks' "managed allocations" counters. Mono only reports
// allocations when asked before the runtime starts: a program switches
// counting on from a static initializer (CountManagedAllocations) and reads
// ManagedAllocations().count around the frames it measures.

#include <mono/metadata/object.h>
#include <mono/metadata/profiler.h>

#include <thread>

struct ManagedAllocationCount
{
    long count = 0;
    std::thread::id thread;
};

inline ManagedAllocationCount& ManagedAllocations()
{
    static ManagedAllocationCount s_Count;
    return s_Count;
}

inline void CountManagedAllocation(MonoProfiler*, MonoObject*)
{
    if (std::this_thread::get_id() == ManagedAllocations().thread)
        ++ManagedAllocations().count;
}

// True when Mono will report allocations.
inline bool CountManagedAllocations()
{
    ManagedAllocations().thread = std::this_thread::get_id();
    MonoProfilerHandle profiler = mono_profiler_create(nullptr);
    mono_profiler_set_gc_allocation_callback(profiler, &CountManagedAllocation);
    return mono_profiler_enable_allocations() != 0;
}
