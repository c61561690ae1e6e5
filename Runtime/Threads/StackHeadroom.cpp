#include "Runtime/Threads/StackHeadroom.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace
{

const size_t kLargestReserve = size_t(1) << 20;

struct StackBounds
{
    uintptr_t lowest = 0;  // the stack grows down toward this address
    size_t reserve = 0;
    bool known = false;
};

// Read once per thread: a thread's stack does not move.
StackBounds ReadStackBounds()
{
    StackBounds bounds;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return bounds;
    void* address = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attributes, &address, &size) == 0 && size != 0)
    {
        bounds.lowest = reinterpret_cast<uintptr_t>(address);
        bounds.reserve = std::min(kLargestReserve, size / 4);
        bounds.known = true;
    }
    pthread_attr_destroy(&attributes);
    return bounds;
}

} // namespace

bool IsThreadStackNearlyFull()
{
    thread_local const StackBounds s_Bounds = ReadStackBounds();
    if (!s_Bounds.known)
        return false;
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return here < s_Bounds.lowest + s_Bounds.reserve;
}
