/*
 * Takes from one shared counter by compare-and-swap; a request too large empties it, so later
 * nonzero requests fail too.
 */
#include "Runtime/Serialize/LoadAllowance.h"

bool LoadAllowance::TakeFrom(std::atomic<size_t>& left, size_t count)
{
    size_t now = left.load(std::memory_order_relaxed);
    while (count <= now)
    {
        if (left.compare_exchange_weak(now, now - count, std::memory_order_relaxed))
            return true;
    }
    left.store(0, std::memory_order_relaxed);
    return false;
}
