#pragma once
// The shared "mempoolalloc" pool: fixed blocks for the nodes of small sets
// and maps of 4-byte keys, carved from 32 KB bubbles instead of the heap.
// The stored form of the engine gives its blocks as 20 bytes, which a tree
// node of a 64-bit build cannot hold, so the pool's blocks take this build's
// node size. Made on first use, freed at process exit; main thread only.

#include <cstddef>
#include <functional>
#include <new>
#include <set>

#include "Runtime/Utilities/MemoryPool.h"

enum
{
    kMemPoolAllocBubbleSize = 32768,
};

MemoryPool& GetMemPoolAlloc();

// A standard allocator over GetMemPoolAlloc: single nodes come from the pool,
// anything larger (never asked by the node containers) from the heap.
template <class T> class MemPoolAllocator
{
public:
    typedef T value_type;

    MemPoolAllocator() = default;
    template <class U> MemPoolAllocator(const MemPoolAllocator<U>&) {}

    T* allocate(size_t count)
    {
        MemoryPool& pool = GetMemPoolAlloc();
        const size_t bytes = count * sizeof(T);
        if (bytes <= pool.GetBlockSize())
        {
            if (void* block = pool.Allocate(bytes))
                return static_cast<T*>(block);
        }
        return static_cast<T*>(::operator new(bytes));
    }
    void deallocate(T* memory, size_t count)
    {
        MemoryPool& pool = GetMemPoolAlloc();
        if (count * sizeof(T) <= pool.GetBlockSize())
            pool.Deallocate(memory);
        else
            ::operator delete(memory);
    }

    template <class U> bool operator==(const MemPoolAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const MemPoolAllocator<U>&) const { return false; }
};

// A set of 4-byte keys whose nodes live in the shared pool. A static one must
// be made after the pool exists (call GetMemPoolAlloc first), so that the
// pool outlives it at exit.
typedef std::set<int, std::less<int>, MemPoolAllocator<int>> MemPoolIntSet;
