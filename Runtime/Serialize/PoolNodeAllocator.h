#pragma once
// A standard-library allocator that takes single nodes of node-based
// containers (maps, sets, lists) from a MemoryPool, so containers that grow
// and shrink by one node at a time never touch the general heap. Requests
// for more than one element, or for elements larger than the pool's blocks,
// go to the heap. The pool has no lock: the container's owner serialises.

#include <cstddef>
#include <new>

#include "Runtime/Utilities/MemoryPool.h"

template <class T>
class PoolNodeAllocator
{
public:
    typedef T value_type;

    explicit PoolNodeAllocator(MemoryPool& pool) : m_Pool(&pool) {}
    template <class U>
    PoolNodeAllocator(const PoolNodeAllocator<U>& other) : m_Pool(other.GetPool())
    {
    }

    T* allocate(size_t count)
    {
        if (!FromPool(count))
            return static_cast<T*>(::operator new(count * sizeof(T)));
        void* block = m_Pool->Allocate(sizeof(T));
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }

    void deallocate(T* memory, size_t count)
    {
        if (FromPool(count))
            m_Pool->Deallocate(memory);
        else
            ::operator delete(memory);
    }

    MemoryPool* GetPool() const { return m_Pool; }

    template <class U>
    bool operator==(const PoolNodeAllocator<U>& other) const
    {
        return m_Pool == other.GetPool();
    }
    template <class U>
    bool operator!=(const PoolNodeAllocator<U>& other) const
    {
        return m_Pool != other.GetPool();
    }

private:
    bool FromPool(size_t count) const
    {
        return count == 1 && sizeof(T) <= m_Pool->GetBlockSize() && alignof(T) <= alignof(void*);
    }

    MemoryPool* m_Pool;
};
