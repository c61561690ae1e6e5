/*
 * Meters light evaluations frame by frame. Admit starts a new tally when the frame number changes,
 * adds a request that fits and passes one that does not to ReportRefusal, which asks FrameRefusals
 * whether to log an error, a running count or nothing.
 */
#include "Runtime/Camera/LightWorkBudget.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

LightWorkBudget& GetLightWorkBudget()
{
    static LightWorkBudget s_Budget;
    return s_Budget;
}

void LightWorkBudget::SetLimit(int64_t evaluations)
{
    m_Limit = std::max<int64_t>(evaluations, 0);
}

bool LightWorkBudget::Admit(int64_t frame, int64_t evaluations)
{
    if (frame <= 0)
        return true;
    if (frame != m_Frame)
    {
        m_Frame = frame;
        m_FrameEvaluations = 0;
        m_Refusals.StartFrame();
    }
    evaluations = std::max<int64_t>(evaluations, 0);
    // Subtracting from the limit keeps a huge request from overflowing a sum. With a limit of 100
    // and 90 spent, 10 passes and 11 is refused; a refused request is not added, so a smaller one
    // may still pass later in the frame.
    if (evaluations <= m_Limit - m_FrameEvaluations)
    {
        m_FrameEvaluations += evaluations;
        m_PeakEvaluations = std::max(m_PeakEvaluations, m_FrameEvaluations);
        return true;
    }
    ReportRefusal(evaluations);
    return false;
}

void LightWorkBudget::ReportRefusal(int64_t evaluations)
{
    ++m_RefusedObjects;
    const FrameRefusals::Report report = m_Refusals.Refuse();
    if (report == FrameRefusals::Report::kError)
        ErrorString(
            FormatString("Light budget of a frame exceeded: an object's %lld light evaluations after %lld "
                         "(the budget: %lld); the frame's further objects share the lights already chosen",
                         static_cast<long long>(evaluations), static_cast<long long>(m_FrameEvaluations),
                         static_cast<long long>(m_Limit)));
    else if (report == FrameRefusals::Report::kCount)
        WarningString(
            FormatString("Frames over the light budget so far: %lld, %lld objects given shared lights",
                         static_cast<long long>(m_Refusals.Frames()), static_cast<long long>(m_RefusedObjects)));
}
