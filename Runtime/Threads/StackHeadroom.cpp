#include "Runtime/Threads/StackHeadroom.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace
{

const size_t kSmallestReserve = size_t(64) << 10;
const size_t kLargestReserve = size_t(256) << 10;
const size_t kUnlimitedMainStack = size_t(8) << 20;

struct StackBounds
{
    uintptr_t lowest = 0;  // the stack grows down toward this address
    size_t size = 0;
    bool known = false;
};

// The main thread's stack has no size of its own: the C library reports the
// limit, and without one the distance to the next mapping below (terabytes).
bool IsUnlimitedMainThreadStack()
{
    if (getpid() != gettid())
        return false;
    rlimit limit = {};
    return getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY;
}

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
        const uintptr_t top = reinterpret_cast<uintptr_t>(address) + size;
        bounds.size = IsUnlimitedMainThreadStack() ? std::min(size, kUnlimitedMainStack) : size;
        bounds.lowest = top - bounds.size;
        bounds.known = true;
    }
    pthread_attr_destroy(&attributes);
    return bounds;
}

} // namespace

bool IsThreadStackNearlyFull(size_t farEndGuard)
{
    // Read once per thread: a thread's stack does not move.
    thread_local const StackBounds s_Bounds = ReadStackBounds();
    if (!s_Bounds.known)
        return false;
    const size_t reserve = std::clamp(s_Bounds.size / 4, kSmallestReserve, kLargestReserve);
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return here < s_Bounds.lowest + farEndGuard + reserve;
}
