#include "Runtime/Serialize/LoadAllowance.h"

bool LoadAllowance::Take(size_t count)
{
    size_t left = m_Left.load(std::memory_order_relaxed);
    while (count <= left)
    {
        if (m_Left.compare_exchange_weak(left, left - count, std::memory_order_relaxed))
            return true;
    }
    m_Left.store(0, std::memory_order_relaxed);
    return false;
}
