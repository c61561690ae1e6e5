/*
 * Meters the draw calls, triangles, filled views and culled entries of an open frame against
 * limits, and turns away work past them. BeginFrame zeroes the frame's counts; until its first
 * call nothing is counted and every request passes. Draws are checked and counted in one step,
 * while a cull is checked by AdmitCull and counted by ChargeCull after its walk. Refusals of both
 * kinds go through CountRefusal, which decides what is logged.
 */
#include "Runtime/GfxDevice/GraphicsDrawBudget.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <limits>

// A negative limit becomes 0, and a draw-call limit of 0 refuses every draw of an open frame. The
// frame's counts stay, so a change in mid-frame applies to what is already submitted.
void GraphicsDrawBudget::SetLimits(int drawCalls, int64_t triangles)
{
    m_DrawCallLimit = std::max(drawCalls, 0);
    m_TriangleLimit = std::max<int64_t>(triangles, 0);
}

void GraphicsDrawBudget::SetFillLimit(double screens)
{
    m_ScreenLimit = std::isnan(screens) ? 0 : std::max(screens, 0.0);
}

void GraphicsDrawBudget::SetCullLimits(int64_t floor, int passes)
{
    m_CullFloor = std::max<int64_t>(floor, 0);
    m_CullPasses = std::max(passes, 0);
}

void GraphicsDrawBudget::BeginFrame()
{
    m_FrameOpen = true;
    // Shared by all budgets in the process, so two of them never hand out the same number. The
    // first is 1, which leaves 0 to mean no open frame.
    static int64_t s_FramesOpened = 0;
    m_OpenFrame = ++s_FramesOpened;
    m_FrameDrawCalls = 0;
    m_DrainedAtCalls = 0;
    m_FrameTriangles = 0;
    m_FrameScreens = 0;
    m_FrameCulled = 0;
    m_FrameLongestCull = 0;
    m_Refusals.StartFrame();
}

bool GraphicsDrawBudget::Admit(int64_t triangles, double screens)
{
    triangles = std::max<int64_t>(triangles, 0);
    // Not a number: filling cannot be told, so the draw is taken as refused.
    screens = std::isnan(screens) ? std::numeric_limits<double>::infinity() : std::max(screens, 0.0);
    if (!m_FrameOpen)
        return true;
    if (Fits(triangles, screens))
    {
        ++m_FrameDrawCalls;
        m_FrameTriangles += triangles;
        m_FrameScreens += screens;
        m_PeakDrawCalls = std::max(m_PeakDrawCalls, m_FrameDrawCalls);
        m_PeakTriangles = std::max(m_PeakTriangles, m_FrameTriangles);
        m_PeakScreens = std::max(m_PeakScreens, m_FrameScreens);
        return true;
    }
    // Counted before CountRefusal, whose warning prints this total. The refused draw adds nothing
    // to the frame's counts.
    ++m_SkippedDraws;
    if (CountRefusal())
        ErrorString(FormatString("Draw budget of a frame exceeded: a draw of %lld triangles filling %.1f views "
                                 "after %d draw calls, %lld triangles and %.1f views filled (the budget: %d, %lld "
                                 "and %.1f); the frame's further draws are skipped",
                                 static_cast<long long>(triangles), screens, m_FrameDrawCalls,
                                 static_cast<long long>(m_FrameTriangles), m_FrameScreens, m_DrawCallLimit,
                                 static_cast<long long>(m_TriangleLimit), m_ScreenLimit));
    return false;
}

bool GraphicsDrawBudget::Fits(int64_t triangles, double screens) const
{
    // Compares with what is left rather than adding to the count, so a huge triangle figure cannot
    // overflow. With 119,000 of 120,000 triangles used, a draw of 1,000 fits and one of 1,001 does
    // not.
    return m_FrameDrawCalls < m_DrawCallLimit && triangles <= m_TriangleLimit - m_FrameTriangles &&
           screens <= m_ScreenLimit - m_FrameScreens;
}

bool GraphicsDrawBudget::HasRoomFor(int64_t triangles)
{
    triangles = std::max<int64_t>(triangles, 0);
    if (!m_FrameOpen || Fits(triangles, 0))
        return true;
    // Admit repeats the failed test, this time counting and logging the refusal.
    return Admit(triangles);
}

bool GraphicsDrawBudget::TakeDrainPoint()
{
    if (!m_FrameOpen || m_FrameDrawCalls - m_DrainedAtCalls < m_DrainCalls)
        return false;
    // Restarts the interval from the current count, not from a multiple: with 500 calls between
    // drains, a drain taken at 730 makes the next due at 1,230.
    m_DrainedAtCalls = m_FrameDrawCalls;
    return true;
}

bool GraphicsDrawBudget::AdmitCull()
{
    if (!m_FrameOpen)
        return true;
    // With the defaults and walks of 20,000 entries the allowance is 65,536 + 8 x 20,000 =
    // 225,536: the twelfth cull passes at 220,000 and the thirteenth is refused at 240,000.
    const int64_t allowance = m_CullFloor + m_CullPasses * m_FrameLongestCull;
    if (m_FrameCulled <= allowance)
        return true;
    ++m_SkippedCulls;
    if (CountRefusal())
        ErrorString(FormatString("Draw budget of a frame exceeded: a cull after %lld entries culled (the budget: "
                                 "%lld and %d times the longest cull, %lld entries); the frame's further cameras "
                                 "are skipped",
                                 static_cast<long long>(m_FrameCulled), static_cast<long long>(m_CullFloor),
                                 m_CullPasses, static_cast<long long>(m_FrameLongestCull)));
    return false;
}

void GraphicsDrawBudget::ChargeCull(int64_t walked)
{
    if (!m_FrameOpen)
        return;
    walked = std::max<int64_t>(walked, 0);
    m_FrameCulled += walked;
    m_FrameLongestCull = std::max(m_FrameLongestCull, walked);
}

bool GraphicsDrawBudget::CountRefusal()
{
    const FrameRefusals::Report report = m_Refusals.Refuse();
    if (report == FrameRefusals::Report::kCount)
        WarningString(FormatString("Frames over the draw budget so far: %lld, %lld draws and %lld culls skipped",
                                   static_cast<long long>(m_Refusals.Frames()), static_cast<long long>(m_SkippedDraws),
                                   static_cast<long long>(m_SkippedCulls)));
    return report == FrameRefusals::Report::kError;
}

bool ChargeFrameDrawWork()
{
    // Uses up one draw call, with no triangles and no fill.
    return g_GfxDevice == nullptr || g_GfxDevice->GetDrawBudget().Admit(0);
}

bool FrameHasRoomForDraw(int64_t triangles)
{
    return g_GfxDevice == nullptr || g_GfxDevice->GetDrawBudget().HasRoomFor(triangles);
}
