/*
 * Keeps a running count of graphics memory in use against a limit; it allocates nothing itself.
 * Take charges a request whole or refuses it and leaves the count alone, Give returns bytes, and
 * Recharge swaps one holder's charge through both. Single charges are not remembered, so a caller
 * has to give back the amount it took.
 */
#include "Runtime/GfxDevice/GraphicsMemoryBudget.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
const char* KindName(GraphicsMemoryKind kind)
{
    switch (kind)
    {
    case kGraphicsMemoryRenderTexture:
        return "a render texture";
    case kGraphicsMemoryDepthSurface:
        return "a depth surface";
    case kGraphicsMemoryVertexBuffer:
        return "a vertex buffer";
    case kGraphicsMemoryIndexBuffer:
        return "an index buffer";
    default:
        return "a texture";
    }
}
} // namespace

void GraphicsMemoryBudget::SetLimit(int64_t bytes)
{
    // Bytes in use stay charged: a limit set below them refuses every request until enough is
    // given back.
    m_Limit = std::max<int64_t>(bytes, 0);
    m_Reported.clear();
}

bool GraphicsMemoryBudget::Take(int64_t bytes, GraphicsMemoryKind kind, int width, int height, int format)
{
    bytes = std::max<int64_t>(bytes, 0);
    // Subtracting avoids the overflow that m_Used + bytes could hit. With a limit of 100 and 70
    // used, 30 fits and 31 is refused.
    if (bytes <= m_Limit - m_Used)
    {
        m_Used += bytes;
        m_Peak = std::max(m_Peak, m_Used);
        return true;
    }
    ++m_Refusals;
    if (m_Reported.size() >= kMostReportedShapes)
        m_Reported.clear();
    if (m_Reported.insert(Shape(kind, width, height, format)).second)
        ErrorString(FormatString("Graphics memory budget exceeded: %s of %dx%d (format %d) needs %lld bytes, and "
                                 "%lld of the budget's %lld are in use; it is not made",
                                 KindName(kind), width, height, format, static_cast<long long>(bytes),
                                 static_cast<long long>(m_Used), static_cast<long long>(m_Limit)));
    return false;
}

void GraphicsMemoryBudget::Give(int64_t bytes)
{
    m_Used = std::max<int64_t>(m_Used - std::max<int64_t>(bytes, 0), 0);
}

bool GraphicsMemoryBudget::Recharge(int64_t& held, int64_t bytes, GraphicsMemoryKind kind, int width, int height,
                                    int format)
{
    if (bytes == held)
        return true;
    // Given back first so its room counts for the new request: at 100 of 100 used with 60 held, 50
    // fits.
    Give(held);
    held = 0;
    if (!Take(bytes, kind, width, height, format))
        return false;
    held = bytes;
    return true;
}
