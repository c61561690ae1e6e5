#pragma once
// Counts every global operator new of the program that compiles
// CountingAllocator.cpp into itself, so that a test or a benchmark can show
// that a stretch of code allocates nothing. Every form of operator new and
// delete is replaced (over malloc and free), so no block crosses between the
// library's allocator and these. Only programs that read the count take the
// source: it replaces the allocator of the whole program.

// Calls of operator new so far, in every thread.
long GetCountedAllocations();
