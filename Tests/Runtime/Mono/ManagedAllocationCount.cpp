/*
 * Counts managed allocations through a Mono profiler callback that adds to one state shared by the
 * whole process. Enabling installs the callback once; starting then records the calling thread and
 * clears the totals, and stopping leaves them readable until the next start.
 */
#include "Tests/Runtime/Mono/ManagedAllocationCount.h"

#include <thread>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/profiler.h>

namespace
{

struct ManagedAllocationState
{
    bool counting = false;
    bool byClass = false;
    std::thread::id thread;
    long total = 0;
    long bytes = 0;
    std::map<std::string, int> classes;
};

ManagedAllocationState& State()
{
    static ManagedAllocationState s_State;
    return s_State;
}

void CountManagedAllocation(MonoProfiler*, MonoObject* object)
{
    ManagedAllocationState& state = State();
    // Mono calls this on whichever thread allocates. Other threads are turned away here, before
    // the totals are touched.
    if (!state.counting || std::this_thread::get_id() != state.thread)
        return;
    ++state.total;
    state.bytes += long(mono_object_get_size(object));
    if (!state.byClass)
        return;
    MonoClass* klass = mono_object_get_class(object);
    // A class outside any namespace is counted under a name that starts with a dot, such as
    // ".Player".
    ++state.classes[std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass)];
}

} // namespace

bool EnableManagedAllocationCount()
{
    // The static's initializer runs once, so repeated calls install no second callback that would
    // count each object twice.
    static const bool s_Enabled = [] {
        MonoProfilerHandle profiler = mono_profiler_create(nullptr);
        mono_profiler_set_gc_allocation_callback(profiler, &CountManagedAllocation);
        return mono_profiler_enable_allocations() != 0;
    }();
    return s_Enabled;
}

void StartManagedAllocationCount(bool byClass)
{
    ManagedAllocationState& state = State();
    state.thread = std::this_thread::get_id();
    state.byClass = byClass;
    state.total = 0;
    state.bytes = 0;
    state.classes.clear();
    state.counting = true;
}

void StopManagedAllocationCount()
{
    State().counting = false;
}

long CountedManagedAllocations()
{
    return State().total;
}

long CountedManagedAllocationBytes()
{
    return State().bytes;
}

const std::map<std::string, int>& CountedManagedAllocationsByClass()
{
    // Refers to the live map: the next start clears it, so copy it to keep a result.
    return State().classes;
}
