#pragma once
// How much of the calling thread's stack is left. Code that nests without a
// bound of its own (scripts calling into the engine, which calls scripts
// again) asks before it goes one level deeper and refuses that level with an
// error: an overflowing stack is a dead process, no handler survives it.

#include <cstddef>

// True once the caller's frame is within the reserve of the stack's usable
// end. farEndGuard bytes at the far end belong to another guard (the
// runtime's own, which ends the process when native code reaches them); the
// reserve above them is a quarter of the stack, at least 64 KiB and at most
// 256 KiB. The floor is room for what a refused call still does (logging,
// which may run a script's log callback and compile it); the cap keeps a
// large stack's depth for the code that uses it. A main thread whose stack
// has no limit is taken at the size a limited one has by default (8 MiB):
// the system would let it grow until memory ran out, long after any script
// meant to stop. False when the stack's bounds cannot be told.
bool IsThreadStackNearlyFull(size_t farEndGuard);

// The runtime protects 32 KiB one page above the lowest address of every
// thread it attaches, and native code that reaches them ends the process
// ("Stack overflow in unmanaged"): the far-end guard of its threads.
const size_t kRuntimeStackGuard = size_t(36) << 10;
