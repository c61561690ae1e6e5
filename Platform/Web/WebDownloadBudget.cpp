#include "Platform/Web/WebDownloadBudget.h"

#include <algorithm>
#include <atomic>

namespace
{

std::atomic<uint64_t> s_Budget{kDefaultWebDownloadBudget};
std::atomic<uint64_t> s_Held{0};

} // namespace

bool ReserveWebDownloadMemory(size_t bytes)
{
    const uint64_t budget = s_Budget.load();
    uint64_t held = s_Held.load();
    do
    {
        if (bytes > budget || held > budget - bytes)
            return false;
    } while (!s_Held.compare_exchange_weak(held, held + bytes));
    return true;
}

uint64_t GetWebDownloadClaimLimit()
{
    const uint64_t budget = s_Budget.load();
    return budget - budget / 16;
}

bool ClaimWebDownloadMemory(size_t bytes)
{
    const uint64_t limit = GetWebDownloadClaimLimit();
    uint64_t held = s_Held.load();
    do
    {
        if (bytes > limit || held > limit - bytes)
            return false;
    } while (!s_Held.compare_exchange_weak(held, held + bytes));
    return true;
}

size_t ReserveWebDownloadMemoryUpTo(size_t least, size_t most)
{
    const uint64_t budget = s_Budget.load();
    uint64_t held = s_Held.load();
    uint64_t taken = 0;
    do
    {
        const uint64_t room = held < budget ? budget - held : 0;
        if (least > room)
            return 0;
        taken = std::min<uint64_t>(most, room);
    } while (!s_Held.compare_exchange_weak(held, held + taken));
    return static_cast<size_t>(taken);
}

void ReleaseWebDownloadMemory(size_t bytes)
{
    s_Held -= bytes;
}

uint64_t GetWebDownloadMemory()
{
    return s_Held.load();
}

void SetWebDownloadBudget(uint64_t bytes)
{
    s_Budget = bytes;
}

uint64_t GetWebDownloadBudget()
{
    return s_Budget.load();
}
