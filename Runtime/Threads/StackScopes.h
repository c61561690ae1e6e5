#pragma once
// Scopes that a managed unwind may leave without running their destructors.
// A script that catches an exception past native frames (the runtime's own
// stack overflow, thrown again, lands in a handler several engine calls up)
// skips every C++ destructor between the throw and the handler: a count kept
// by constructors and destructors stays raised for good. A StackScopeList
// keeps each open scope by its position on the thread's stack instead: every
// scope that still encloses the running code lies above it (the stack grows
// down), so one found below the caller, or at or below a scope being opened,
// was unwound and is dropped. An unwound scope above the caller stays counted
// only until the code returns above it.
//
// One list per kind of scope and per thread (thread_local); never shared.

#include <cstddef>
#include <vector>

// An address in the calling function's frame.
#define KESTROM_STACK_HERE() static_cast<const void*>(__builtin_frame_address(0))

class StackScopeList
{
public:
    // The scope object itself, a local of the frame that opens it. Two scopes
    // of one list are never opened in one frame.
    void Open(const void* scope);
    // Drops the scope and every scope opened inside it.
    void Close(const void* scope);
    // How many scopes still enclose `here` (an address of the caller's frame).
    size_t Depth(const void* here);
    // The innermost scope enclosing `here`, null when none.
    const void* Innermost(const void* here);

private:
    void DropBelow(const void* address, bool inclusive);

    // Outermost first, so at descending addresses.
    std::vector<const void*> m_Scopes;
};
