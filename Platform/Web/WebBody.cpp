#include "Platform/Web/WebBody.h"

#include <algorithm>
#include <cstring>

#include <sys/mman.h>

namespace
{

// Usable memory grows in steps of this many bytes.
const size_t kGrowthStep = 1u << 20;
const size_t kReservedSize = (WebBody::kLargestBody + kGrowthStep - 1) / kGrowthStep * kGrowthStep;

// What a body without address space shows: no bytes, read as zeros.
uint8_t s_NoBytes[2] = {0, 0};

std::atomic<WebBodyGrowth*> s_Growth{nullptr};

} // namespace

WebBody::WebBody() : m_Bytes(s_NoBytes)
{
    void* reserved = mmap(nullptr, kReservedSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED)
        return;
    m_Bytes = static_cast<uint8_t*>(reserved);
    m_Reserved = true;
    // The first step is usable from the start, so the first bytes read as zeros.
    if (!Grow(1))
    {
        munmap(reserved, kReservedSize);
        m_Bytes = s_NoBytes;
        m_Reserved = false;
    }
}

WebBody::~WebBody()
{
    if (m_Reserved)
        munmap(m_Bytes, kReservedSize);
}

bool WebBody::Grow(size_t size)
{
    if (size <= m_Usable)
        return true;
    if (!m_Reserved || size > kLargestBody)
        return false;
    const size_t usable = std::min(kReservedSize, (size + kGrowthStep - 1) / kGrowthStep * kGrowthStep);
    WebBodyGrowth* growth = s_Growth.load();
    if (growth != nullptr && !growth(usable))
        return false;
    if (mprotect(m_Bytes + m_Usable, usable - m_Usable, PROT_READ | PROT_WRITE) != 0)
        return false;
    m_Usable = usable;
    return true;
}

bool WebBody::Write(size_t offset, const char* bytes, size_t length)
{
    if (offset > kLargestBody || length > kLargestBody - offset || !Grow(offset + length))
        return false;
    std::memcpy(m_Bytes + offset, bytes, length);
    return true;
}

void SetWebBodyGrowth(WebBodyGrowth* growth)
{
    s_Growth = growth;
}
