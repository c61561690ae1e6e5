/*
 * Replaces the global operator new and delete with malloc, aligned_alloc and free, and counts
 * requests in one shared atomic. Only the nothrow and the aligned single-object forms raise the
 * count; the other forms of new forward to them, so a request counts once. The count goes up
 * before the memory is asked for, so a failed request counts too.
 */
#include "Tests/Common/CountingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Constant-initialized, so allocations made by static constructors are counted as well.
std::atomic<long> s_CountedAllocations{0};
}

long GetCountedAllocations()
{
    return s_CountedAllocations.load(std::memory_order_relaxed);
}

// The replacements pair malloc with free on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// The sorts' temporary buffers use the nothrow form.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    s_CountedAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which the callers would take for a failure, so an empty request
    // gets one byte.
    return std::malloc(size != 0 ? size : 1);
}
void* operator new(std::size_t size)
{
    if (void* memory = operator new(size, std::nothrow))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return operator new(size, std::nothrow);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    s_CountedAllocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t align = static_cast<std::size_t>(alignment);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 20 bytes at
    // 16 become 35 / 16 * 16 = 32.
    if (void* memory = std::aligned_alloc(align, (size + align - 1) / align * align))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}

#pragma GCC diagnostic pop
