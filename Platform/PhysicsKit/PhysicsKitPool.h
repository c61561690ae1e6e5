#pragma once
// Where the kit keeps its per-body objects: in fixed-size slots cut from
// large blocks, a freed slot handed out again first. Private to
// Platform/PhysicsKit.
//
// A step walks every body, its shape, its actor and the broadphase entries
// Bullet made for it; a game allocates its own objects between one body and
// the next (game object, transform, components), and objects taken from the
// heap one by one land scattered among them. From a pool each kind sits
// together, as in a program that makes all its bodies in one loop, and a
// step misses the cache far less. Main thread only, as the kit's scenes.
//
// Under AddressSanitizer the pools step aside: every object comes from the
// heap, so that a use after free is still caught.

#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define PHYSKIT_POOLS_ENABLED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PHYSKIT_POOLS_ENABLED 0
#endif
#endif
#ifndef PHYSKIT_POOLS_ENABLED
#define PHYSKIT_POOLS_ENABLED 1
#endif

namespace physkit
{

template <size_t SlotSize> class SlotPool
{
public:
    static void* Allocate(size_t size)
    {
        if (!PHYSKIT_POOLS_ENABLED || size > SlotSize)
            return btAlignedAlloc(size, kAlignment);
        SlotPool& pool = Instance();
        if (pool.m_Free == nullptr)
            pool.Grow();
        void* slot = pool.m_Free;
        pool.m_Free = *static_cast<void**>(slot);
        return slot;
    }

    static void Free(void* slot, size_t size)
    {
        if (slot == nullptr)
            return;
        if (!PHYSKIT_POOLS_ENABLED || size > SlotSize)
        {
            btAlignedFree(slot);
            return;
        }
        SlotPool& pool = Instance();
        *static_cast<void**>(slot) = pool.m_Free;
        pool.m_Free = slot;
    }

private:
    // Bullet's objects want 16-byte alignment.
    static constexpr size_t kAlignment = 16;
    static constexpr size_t kSlotSize = (SlotSize + kAlignment - 1) / kAlignment * kAlignment;
    static constexpr size_t kSlotsPerBlock = 256;

    // Never destroyed: kit objects may be released during static
    // destruction, and the blocks stay reachable to the leak checker.
    static SlotPool& Instance()
    {
        static SlotPool* s_Pool = new SlotPool();
        return *s_Pool;
    }

    // The new block's slots go out in address order.
    void Grow()
    {
        char* block = static_cast<char*>(btAlignedAlloc(kSlotSize * kSlotsPerBlock, kAlignment));
        m_Blocks.push_back(block);
        for (size_t i = kSlotsPerBlock; i-- > 0;)
        {
            void* slot = block + i * kSlotSize;
            *static_cast<void**>(slot) = m_Free;
            m_Free = slot;
        }
    }

    void* m_Free = nullptr;
    std::vector<char*> m_Blocks;
};

// A class whose objects come from the pool of its size. Bullet's classes
// bring an allocator of their own: a class deriving from one also names
// these in its scope (using), so that lookup is not ambiguous.
template <class Derived> struct PoolAllocated
{
    static void* operator new(size_t size) { return SlotPool<sizeof(Derived)>::Allocate(size); }
    static void operator delete(void* slot, size_t size) { SlotPool<sizeof(Derived)>::Free(slot, size); }
};

// A Bullet class whose objects the kit takes from a pool.
template <class Base> struct Pooled final : Base, PoolAllocated<Pooled<Base>>
{
    using Base::Base;
    using PoolAllocated<Pooled<Base>>::operator new;
    using PoolAllocated<Pooled<Base>>::operator delete;
};

} // namespace physkit
