#include "Platform/Web/WebBody.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "Platform/Web/WebDownloadBudget.h"

namespace
{

// Regions are sized in whole pages, at least one.
const size_t kPageBytes = 4096;

// What a body shows before any bytes arrive: two that read as zeros.
const uint8_t s_NoBytes[2] = {0, 0};

std::atomic<WebBodyGrowth*> s_Growth{nullptr};

size_t WholePages(size_t size)
{
    return std::min(WebBody::kLargestBody, (size + kPageBytes - 1) / kPageBytes * kPageBytes);
}

size_t NextCapacity(size_t capacity, size_t needed)
{
    return WholePages(std::max(needed, capacity + capacity / 2));
}

} // namespace

// A region of the body's memory; the body is charged for it as a whole.
struct WebBody::Region
{
    uint8_t* bytes;

    explicit Region(uint8_t* regionBytes) : bytes(regionBytes) {}
    ~Region() { std::free(bytes); }
};

WebBody::WebBody() : m_Read(s_NoBytes) {}

WebBody::~WebBody()
{
    LeaveWebDownloadLine(m_Claim);
    ReleaseWebDownloadMemory(m_Charged);
}

void WebBody::TakeNewest()
{
    std::lock_guard<std::mutex> lock(m_RegionsMutex);
    if (m_Regions.empty())
        return;
    m_Read = m_Regions.back()->bytes;
    // Freeing a large region costs milliseconds: the worker does it at its next growth.
    for (auto left = m_Regions.begin(); left != m_Regions.end() - 1; ++left)
        m_Left.push_back(std::move(*left));
    m_Regions.erase(m_Regions.begin(), m_Regions.end() - 1);
}

bool WebBody::Grow(size_t size)
{
    if (size <= m_Capacity)
        return true;
    if (size > kLargestBody)
        return false;
    size_t capacity = NextCapacity(m_Capacity, size);
    if (!ChargeUpTo(WholePages(size), &capacity))
    {
        m_OverBudget = true;
        return false;
    }
    WebBodyGrowth* growth = s_Growth.load();
    if (growth != nullptr && !growth(capacity))
        return false;
    // The regions the main thread left go first, so that they and the new
    // one are not held at once; so do those grown into and out of again
    // since it last took the newest (it did not pump: a long frame, a
    // level load), which it was never handed and never reads. What stays is
    // the region it reads and the one the bytes are copied from.
    std::vector<std::unique_ptr<Region>> left;
    {
        std::lock_guard<std::mutex> lock(m_RegionsMutex);
        left.swap(m_Left);
        if (m_Regions.size() > 2)
        {
            for (auto skipped = m_Regions.begin() + 1; skipped != m_Regions.end() - 1; ++skipped)
                left.push_back(std::move(*skipped));
            m_Regions.erase(m_Regions.begin() + 1, m_Regions.end() - 1);
        }
    }
    left.clear();
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(capacity));
    if (bytes == nullptr)
        return false;
    // The main thread may be reading these bytes in the old region: both only read.
    if (m_Written > 0)
        std::memcpy(bytes, m_Write, m_Written);
    std::unique_ptr<Region> region(new Region(bytes));
    {
        std::lock_guard<std::mutex> lock(m_RegionsMutex);
        m_Regions.push_back(std::move(region));
    }
    m_Write = bytes;
    m_Capacity = capacity;
    return true;
}

bool WebBody::ChargeUpTo(size_t needed, size_t* capacity)
{
    // Within its claimed length, the body grows no further than that.
    if (m_Claim != nullptr && needed <= m_ClaimedLength)
        *capacity = std::min(*capacity, m_ClaimedLength);
    if (needed > m_Charged)
    {
        const size_t taken = ReserveWebDownloadMemoryUpTo(needed - m_Charged, *capacity - m_Charged, m_Claim);
        if (taken == 0)
            return false;
        m_Charged += taken;
    }
    *capacity = std::min(*capacity, m_Charged);
    return true;
}

bool WebBody::Claim(size_t size, double seconds)
{
    if (m_Claim != nullptr)
        return true;
    const size_t claimed = WholePages(size);
    m_Claim = ClaimWebDownloadPlace(claimed, seconds);
    if (m_Claim == nullptr)
        return false;
    m_ClaimedLength = claimed;
    return true;
}

void WebBody::EndClaim()
{
    LeaveWebDownloadLine(m_Claim);
    m_Claim = nullptr;
}

bool WebBody::Write(size_t offset, const char* bytes, size_t length)
{
    if (offset > kLargestBody || length > kLargestBody - offset || !Grow(offset + length))
        return false;
    std::memcpy(m_Write + offset, bytes, length);
    m_Written = std::max(m_Written, offset + length);
    return true;
}

void SetWebBodyGrowth(WebBodyGrowth* growth)
{
    s_Growth = growth;
}
