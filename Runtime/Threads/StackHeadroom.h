#pragma once
// How much of the calling thread's stack is left. Code that nests without a
// bound of its own (scripts calling into the engine, which calls scripts
// again) asks before it goes one level deeper and refuses that level with an
// error: an overflowing stack is a dead process, no handler survives it.

#include <cstddef>
#include <cstdint>

// The calling thread's stack as the guard takes it, read once per thread.
// A main thread whose stack has no limit is taken at the size a limited one
// has by default (8 MiB): the system would let it grow until memory runs
// out, long after any script meant to stop.
struct ThreadStackBounds
{
    uintptr_t lowest = 0;  // the stack grows down toward this address
    size_t size = 0;
    bool known = false;
};
ThreadStackBounds GetThreadStackBounds();

// What the guard keeps free of a stack of that size: a quarter of it, at
// least 64 KiB and at most 256 KiB. The floor is room for what a refused
// call still does (logging, which may run a script's log callback and
// compile it); the cap keeps a large stack's depth for the code that uses it.
size_t StackReserveFor(size_t stackSize);

// True once the caller's frame is within the reserve of the stack's usable
// end: farEndGuard bytes at the far end belong to another guard (the
// runtime's own, which ends the process when native code reaches it). False
// when the stack's bounds cannot be told.
bool IsThreadStackNearlyFull(size_t farEndGuard);
