#include "Platform/Web/WebDownloadBudget.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

typedef std::chrono::steady_clock Clock;

struct WebDownloadClaim
{
    uint64_t claimed;
    // Of the claim, what the body holds (its growth charged through it).
    uint64_t filled;
    double seconds;
    Clock::time_point admitted;
    // Once a claim fell behind its pace it keeps nothing again.
    bool lapsed;
};

namespace
{

// A body's first second is not paced: connections and first bytes take it.
const double kUnpacedStartSeconds = 1.0;

std::atomic<uint64_t> s_Budget{kDefaultWebDownloadBudget};
std::atomic<uint64_t> s_Held{0};

// The admitted claims, and what those alive keep; under s_LineMutex.
std::mutex s_LineMutex;
std::vector<WebDownloadClaim*> s_Line;

// Behind the pace that fills the claim within its seconds: a length that lies.
bool FellBehind(WebDownloadClaim& claim, Clock::time_point now)
{
    if (!claim.lapsed)
    {
        const double paced = std::chrono::duration<double>(now - claim.admitted).count() - kUnpacedStartSeconds;
        claim.lapsed = paced > 0 && double(claim.filled) < double(claim.claimed) * paced / claim.seconds;
    }
    return claim.lapsed;
}

// What live claims other than own keep and do not hold yet. Under s_LineMutex.
uint64_t KeptForOthers(const WebDownloadClaim* own)
{
    const Clock::time_point now = Clock::now();
    uint64_t kept = 0;
    for (WebDownloadClaim* claim : s_Line)
    {
        if (claim != own && !FellBehind(*claim, now))
            kept += claim->claimed - std::min(claim->filled, claim->claimed);
    }
    return kept;
}

// What is left below limit beside what is held and what live claims other
// than own keep. Under s_LineMutex.
uint64_t RoomBelow(uint64_t limit, const WebDownloadClaim* own)
{
    const uint64_t taken = s_Held.load() + KeptForOthers(own);
    return taken < limit ? limit - taken : 0;
}

// Counts as many bytes as fit below limit, at least least and at most most,
// beside what live claims other than own keep; 0 when not even least fit.
size_t HoldUpTo(size_t least, size_t most, uint64_t limit, WebDownloadClaim* own)
{
    std::lock_guard<std::mutex> lock(s_LineMutex);
    const uint64_t room = RoomBelow(limit, own);
    if (least > room)
        return 0;
    const uint64_t held = std::min<uint64_t>(most, room);
    s_Held += held;
    if (own != nullptr)
        own->filled += held;
    return static_cast<size_t>(held);
}

} // namespace

bool ReserveWebDownloadMemory(size_t bytes)
{
    return bytes == 0 || HoldUpTo(bytes, bytes, s_Budget.load(), nullptr) == bytes;
}

size_t ReserveWebDownloadMemoryUpTo(size_t least, size_t most, WebDownloadClaim* own)
{
    return HoldUpTo(least, most, s_Budget.load(), own);
}

uint64_t GetWebDownloadClaimLimit()
{
    const uint64_t budget = s_Budget.load();
    return budget - budget / 16;
}

bool ClaimWebDownloadMemory(size_t bytes)
{
    return bytes == 0 || HoldUpTo(bytes, bytes, GetWebDownloadClaimLimit(), nullptr) == bytes;
}

WebDownloadClaim* ClaimWebDownloadPlace(size_t bytes, double seconds)
{
    std::lock_guard<std::mutex> lock(s_LineMutex);
    if (bytes > RoomBelow(GetWebDownloadClaimLimit(), nullptr))
        return nullptr;
    s_Line.push_back(new WebDownloadClaim{bytes, 0, std::max(seconds, 1e-3), Clock::now(), false});
    return s_Line.back();
}

void LeaveWebDownloadLine(WebDownloadClaim* claim)
{
    if (claim == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(s_LineMutex);
        s_Line.erase(std::remove(s_Line.begin(), s_Line.end(), claim), s_Line.end());
    }
    delete claim;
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
