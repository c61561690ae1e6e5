#include "Runtime/GfxDevice/GraphicsDrawBudget.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

void GraphicsDrawBudget::SetLimits(int drawCalls, int64_t triangles)
{
    m_DrawCallLimit = std::max(drawCalls, 0);
    m_TriangleLimit = std::max<int64_t>(triangles, 0);
}

void GraphicsDrawBudget::BeginFrame()
{
    m_FrameOpen = true;
    static int64_t s_FramesOpened = 0;
    m_OpenFrame = ++s_FramesOpened;
    m_FrameDrawCalls = 0;
    m_FrameTriangles = 0;
    m_FrameSkipped = 0;
}

bool GraphicsDrawBudget::Admit(int64_t triangles)
{
    triangles = std::max<int64_t>(triangles, 0);
    if (!m_FrameOpen)
        return true;
    if (m_FrameDrawCalls < m_DrawCallLimit && triangles <= m_TriangleLimit - m_FrameTriangles)
    {
        ++m_FrameDrawCalls;
        m_FrameTriangles += triangles;
        m_PeakDrawCalls = std::max(m_PeakDrawCalls, m_FrameDrawCalls);
        m_PeakTriangles = std::max(m_PeakTriangles, m_FrameTriangles);
        return true;
    }
    ReportRefusal(triangles);
    return false;
}

void GraphicsDrawBudget::ReportRefusal(int64_t triangles)
{
    ++m_SkippedDraws;
    if (m_FrameSkipped++ > 0)
        return;
    ++m_SkippingFrames;
    if (m_SkippingFrames == 1)
    {
        ErrorString(FormatString("Draw budget of a frame exceeded: a draw of %lld triangles after %d draw calls and "
                                 "%lld triangles (the budget: %d and %lld); the frame's further draws are skipped",
                                 static_cast<long long>(triangles), m_FrameDrawCalls,
                                 static_cast<long long>(m_FrameTriangles), m_DrawCallLimit,
                                 static_cast<long long>(m_TriangleLimit)));
        return;
    }
    // Powers of two: a scene over budget every frame reports a few dozen
    // lines in a long play, not one a frame.
    if ((m_SkippingFrames & (m_SkippingFrames - 1)) == 0)
        WarningString(FormatString("Frames over the draw budget so far: %lld, %lld draws skipped",
                                   static_cast<long long>(m_SkippingFrames), static_cast<long long>(m_SkippedDraws)));
}
