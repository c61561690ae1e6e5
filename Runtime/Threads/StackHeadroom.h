#pragma once
// How much of the calling thread's stack is left. Code that nests without a
// bound of its own (scripts calling into the engine, which calls scripts
// again) asks before it goes one level deeper and refuses that level with an
// error: an overflowing stack is a dead process, no handler survives it.

// True once less than a quarter of the thread's stack, or less than 1 MiB,
// whichever is smaller, is left below the caller's frame. The reserve leaves
// room for what a refused call still does (logging, the runtime compiling a
// method) and for the frames that unwind. False when the stack's bounds
// cannot be told.
bool IsThreadStackNearlyFull();
