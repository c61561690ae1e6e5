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
        m_FrameRefused = 0;
    }
    evaluations = std::max<int64_t>(evaluations, 0);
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
    if (m_FrameRefused++ > 0)
        return;
    ++m_RefusingFrames;
    if (m_RefusingFrames == 1)
    {
        ErrorString(
            FormatString("Light budget of a frame exceeded: an object's %lld light evaluations after %lld "
                         "(the budget: %lld); the frame's further objects share the lights already chosen",
                         static_cast<long long>(evaluations), static_cast<long long>(m_FrameEvaluations),
                         static_cast<long long>(m_Limit)));
        return;
    }
    // Powers of two: a scene over budget every frame reports a few dozen
    // lines in a long play, not one a frame.
    if ((m_RefusingFrames & (m_RefusingFrames - 1)) == 0)
        WarningString(
            FormatString("Frames over the light budget so far: %lld, %lld objects given shared lights",
                         static_cast<long long>(m_RefusingFrames), static_cast<long long>(m_RefusedObjects)));
}
