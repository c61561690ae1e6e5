#pragma once
// Counts the managed objects the runtime allocates on one thread, in total,
// in bytes and by class ("Namespace.Class"), for tests and benchmarks that hold code
// to an allocation budget. Mono reports allocations only when asked before
// the runtime starts, so a program that counts calls
// EnableManagedAllocationCount from a static initializer; counting then
// costs one callback per allocation for the whole process.

#include <map>
#include <string>

// True when the runtime will report allocations (call before it starts; later calls answer the first's result).
bool EnableManagedAllocationCount();

// Counting on the calling thread from zero; by class only when asked (it builds a name per allocation).
void StartManagedAllocationCount(bool byClass = false);
void StopManagedAllocationCount();

long CountedManagedAllocations();
// The counted objects' sizes, headers included.
long CountedManagedAllocationBytes();
const std::map<std::string, int>& CountedManagedAllocationsByClass();
