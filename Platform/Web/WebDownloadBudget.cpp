#include "Platform/Web/WebDownloadBudget.h"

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
