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

size_t NextCapacity(size_t capacity, size_t needed)
{
    const size_t grown = std::max(needed, capacity + capacity / 2);
    return std::min(WebBody::kLargestBody, (grown + kPageBytes - 1) / kPageBytes * kPageBytes);
}

} // namespace

// Memory charged to the downloads' budget for as long as it is held.
struct WebBody::Region
{
    uint8_t* bytes;
    size_t capacity;

    Region(uint8_t* regionBytes, size_t regionCapacity) : bytes(regionBytes), capacity(regionCapacity) {}
    ~Region()
    {
        std::free(bytes);
        ReleaseWebDownloadMemory(capacity);
    }
};

WebBody::WebBody() : m_Read(s_NoBytes) {}

WebBody::~WebBody() = default;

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
    const size_t capacity = NextCapacity(m_Capacity, size);
    WebBodyGrowth* growth = s_Growth.load();
    if (growth != nullptr && !growth(capacity))
        return false;
    if (!ReserveWebDownloadMemory(capacity))
    {
        m_OverBudget = true;
        return false;
    }
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(capacity));
    if (bytes == nullptr)
    {
        ReleaseWebDownloadMemory(capacity);
        return false;
    }
    // The main thread may be reading these bytes in the old region: both only read.
    if (m_Written > 0)
        std::memcpy(bytes, m_Write, m_Written);
    std::unique_ptr<Region> region(new Region(bytes, capacity));
    std::vector<std::unique_ptr<Region>> left;
    {
        std::lock_guard<std::mutex> lock(m_RegionsMutex);
        m_Regions.push_back(std::move(region));
        left.swap(m_Left);
    }
    m_Write = bytes;
    m_Capacity = capacity;
    return true;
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
