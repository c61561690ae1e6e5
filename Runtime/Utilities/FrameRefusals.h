#pragma once

#include <cstdint>

// What a per-frame budget refused, and when to say so: the first frame that
// refuses anything gives the one error, then a count at the 2nd, 4th, 8th...
// such frame, so that a scene over budget every frame reports a few dozen
// lines in a long play, not one a frame.
class FrameRefusals
{
public:
    enum class Report
    {
        kNothing,
        kError,
        kCount
    };

    void StartFrame() { m_ThisFrame = 0; }
    // A refusal in the open frame, and what its budget logs for it.
    Report Refuse()
    {
        if (m_ThisFrame++ > 0)
            return Report::kNothing;
        ++m_Frames;
        if (m_Frames == 1)
            return Report::kError;
        return (m_Frames & (m_Frames - 1)) == 0 ? Report::kCount : Report::kNothing;
    }
    bool AnyThisFrame() const { return m_ThisFrame > 0; }
    // The frames that refused anything so far.
    int64_t Frames() const { return m_Frames; }

private:
    int64_t m_ThisFrame = 0;
    int64_t m_Frames = 0;
};
