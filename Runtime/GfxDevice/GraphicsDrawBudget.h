#pragma once
// The one budget of draw work a frame may submit: draw calls and triangles,
// counted at the device's draws whoever asked (a renderer's material slots,
// every enabled camera drawing what it sees, the immediate and dynamic
// geometry of the GUI and effects). A stored file can multiply counts it
// stores (slots x triangles, cameras x renderers) into work no frame can
// finish; past the budget the device skips the frame's further draws. The
// first frame that skips logs one error; later ones only a count now and
// then. The budget meters frames the shell opens (BeginFrame); draws outside
// a frame (tools, tests that draw by hand) are not metered.
// Main thread only, as the device is.

#include <cstdint>

class GraphicsDrawBudget
{
public:
    // The game's busiest frames submit 52 draw calls and 2,036 triangles
    // (its scripted demo play, 1,301 frames): the defaults take them sixty
    // times over and a 100,352-triangle grid in one draw, and a frame of
    // them stays within some 40 MB of what a
    // software rasterizer bins and the cameras that draw them hold.
    static const int kDefaultDrawCalls = 5000;
    static const int64_t kDefaultTriangles = 120000;

    void SetLimits(int drawCalls, int64_t triangles);
    int GetDrawCallLimit() const { return m_DrawCallLimit; }
    int64_t GetTriangleLimit() const { return m_TriangleLimit; }

    // Opens a frame: its counts start from zero.
    void BeginFrame();
    // Whether a draw of this many triangles may be submitted in the open
    // frame; counts it when it may. Outside a frame always true.
    bool Admit(int64_t triangles);
    // Whether the open frame has refused a draw: callers that would go on to
    // prepare more draws of this frame (a further camera) may stop early.
    bool IsFrameSpent() const { return m_FrameOpen && m_FrameSkipped > 0; }
    // The open frame's number, or 0 outside a frame: other per-frame meters
    // (the lights' work) start their frames by it. Numbers count from 1 and
    // are never reused in a process, whichever device opened the frame.
    int64_t GetOpenFrame() const { return m_FrameOpen ? m_OpenFrame : 0; }

    int GetFrameDrawCalls() const { return m_FrameDrawCalls; }
    int64_t GetFrameTriangles() const { return m_FrameTriangles; }
    // The most submitted in one frame since the device was made.
    int GetPeakDrawCalls() const { return m_PeakDrawCalls; }
    int64_t GetPeakTriangles() const { return m_PeakTriangles; }
    // Draws refused so far, and the frames that refused any.
    int64_t GetSkippedDraws() const { return m_SkippedDraws; }
    int64_t GetSkippingFrames() const { return m_SkippingFrames; }

private:
    void ReportRefusal(int64_t triangles);

    int m_DrawCallLimit = kDefaultDrawCalls;
    int64_t m_TriangleLimit = kDefaultTriangles;
    bool m_FrameOpen = false;
    int64_t m_OpenFrame = 0;
    int m_FrameDrawCalls = 0;
    int64_t m_FrameTriangles = 0;
    int m_FrameSkipped = 0;
    int m_PeakDrawCalls = 0;
    int64_t m_PeakTriangles = 0;
    int64_t m_SkippedDraws = 0;
    int64_t m_SkippingFrames = 0;
};
