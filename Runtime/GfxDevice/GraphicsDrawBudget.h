#pragma once
// The one budget of draw work a frame may submit: draw calls, triangles and
// the pixels they fill (in views of the screen, DrawFill.h), counted at the
// device's draws whoever asked (a renderer's material slots,
// every enabled camera drawing what it sees, the immediate and dynamic
// geometry of the GUI and effects). A stored file can multiply counts it
// stores (slots x triangles, cameras x renderers) into work no frame can
// finish; past the budget the device skips the frame's further draws. Every
// draw call is charged, an empty one too: it costs the whole path that
// led to it. Culls are metered too (the entries each walk visits): cameras
// and projectors that see nothing draw nothing, yet each walks the scene.
// The first frame that skips logs one error; later ones only a count now
// and then. The budget meters frames the shell opens (BeginFrame); work
// outside a frame (tools, tests that draw by hand) is not metered.
// Main thread only, as the device is.

#include <cstdint>

#include "Runtime/Utilities/FrameRefusals.h"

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
    // Fill, in views: the screen's pixels (DrawFill.h; the device scales
    // each draw's viewport areas by its viewport's pixels over the
    // screen's, so a large render texture counts its pixels). The game's
    // busiest frame fills 6.9 (its scripted demo play, the GUI's full-view
    // quads included), so the default takes it nine times over; a software
    // rasterizer blends a full view in some 5 ms, so a frame at the budget
    // fills in some 0.3 s.
    static constexpr double kDefaultScreens = 64;
    // Culls: a frame walks this many entries, and beyond them as many again
    // as its longest walk times the passes, so cameras x renderers costs a
    // few walks of the scene whatever the count of cameras, and a scene of
    // any size still has room for its cameras. The game's busiest frames
    // walk 579 entries, 248 in one cull (its scripted demo play).
    static const int64_t kDefaultCullFloor = 65536;
    static const int kDefaultCullPasses = 8;

    // A software rasterizer queues what a frame submits faster than its
    // threads fill it, holding each queued draw's memory (up to 100 KB a
    // draw of a level) until then: hundreds of cameras each drawing a
    // level queued 200 MB past the rest of the player. Whoever submits the
    // frame in parts (the render manager, between cameras) waits for the
    // device every this many draw calls. The game's busiest frames submit
    // 52, so it never waits.
    static const int kDefaultDrainCalls = 500;

    void SetLimits(int drawCalls, int64_t triangles);
    void SetFillLimit(double screens);
    void SetDrainCalls(int drawCalls) { m_DrainCalls = drawCalls > 0 ? drawCalls : 1; }
    // True once the open frame has submitted the drain interval's calls
    // since it last said so: the caller waits for the device then.
    // Outside a frame always false.
    bool TakeDrainPoint();
    void SetCullLimits(int64_t floor, int passes);
    int GetDrawCallLimit() const { return m_DrawCallLimit; }
    int64_t GetTriangleLimit() const { return m_TriangleLimit; }
    double GetFillLimit() const { return m_ScreenLimit; }

    // Opens a frame: its counts start from zero.
    void BeginFrame();
    // Whether draws are metered now: a frame is open.
    bool IsMetering() const { return m_FrameOpen; }
    // Whether a draw of this many triangles filling this many views may be
    // submitted in the open frame; counts it when it may.
    // Outside a frame always true.
    bool Admit(int64_t triangles, double screens = 0);
    // Whether a draw of this many triangles has room in the open frame,
    // asked before its geometry is built (a trail of 60,000 points, a
    // streamed chunk): true without counting it, its draw being admitted
    // as usual; when it has none, the refusal is counted as that draw's and
    // the caller skips building it. Outside a frame always true.
    bool HasRoomFor(int64_t triangles);
    // Whether a further cull may walk in the open frame; a refused one
    // spends the frame. Outside a frame always true.
    bool AdmitCull();
    // The entries a cull walked; the frame's allowance grows with its
    // longest walk, so the first walk of a frame is always admitted.
    void ChargeCull(int64_t walked);
    // Whether the open frame has refused a draw or a cull: callers that
    // would go on to prepare more of this frame (a further camera) stop.
    bool IsFrameSpent() const { return m_FrameOpen && m_Refusals.AnyThisFrame(); }
    // The open frame's number, or 0 outside a frame: other per-frame meters
    // (the lights' work) start their frames by it. Numbers count from 1 and
    // are never reused in a process, whichever device opened the frame.
    int64_t GetOpenFrame() const { return m_FrameOpen ? m_OpenFrame : 0; }

    int GetFrameDrawCalls() const { return m_FrameDrawCalls; }
    int64_t GetFrameTriangles() const { return m_FrameTriangles; }
    double GetFrameScreens() const { return m_FrameScreens; }
    int64_t GetFrameCulled() const { return m_FrameCulled; }
    // The most submitted in one frame since the device was made.
    int GetPeakDrawCalls() const { return m_PeakDrawCalls; }
    int64_t GetPeakTriangles() const { return m_PeakTriangles; }
    double GetPeakScreens() const { return m_PeakScreens; }
    // Draws refused so far, and the frames that refused any.
    int64_t GetSkippedDraws() const { return m_SkippedDraws; }
    int64_t GetSkippedCulls() const { return m_SkippedCulls; }
    int64_t GetSkippingFrames() const { return m_Refusals.Frames(); }

private:
    bool Fits(int64_t triangles, double screens) const;
    // Counts a refusal in the open frame and reports frames over the budget
    // now and then; true when the caller logs the one error.
    bool CountRefusal();

    int m_DrawCallLimit = kDefaultDrawCalls;
    int64_t m_TriangleLimit = kDefaultTriangles;
    double m_ScreenLimit = kDefaultScreens;
    int m_DrainCalls = kDefaultDrainCalls;
    int m_DrainedAtCalls = 0;
    int64_t m_CullFloor = kDefaultCullFloor;
    int m_CullPasses = kDefaultCullPasses;
    bool m_FrameOpen = false;
    int64_t m_OpenFrame = 0;
    int m_FrameDrawCalls = 0;
    int64_t m_FrameTriangles = 0;
    double m_FrameScreens = 0;
    int64_t m_FrameCulled = 0;
    int64_t m_FrameLongestCull = 0;
    int m_PeakDrawCalls = 0;
    int64_t m_PeakTriangles = 0;
    double m_PeakScreens = 0;
    int64_t m_SkippedDraws = 0;
    int64_t m_SkippedCulls = 0;
    FrameRefusals m_Refusals;
};

// Work of the open frame that issues no GL draw of its own, charged to the
// device's draw budget as one draw call: a camera's pass, clear and layers, a
// render-object call, a renderer with nothing to draw. Each costs a path a
// stored file can repeat any number of times a frame (thousands of cameras
// seeing nothing, emitters without particles). False when the frame refuses
// it: the caller skips that work. Without a device always true.
bool ChargeFrameDrawWork();
// The device's HasRoomFor; without a device always true.
bool FrameHasRoomForDraw(int64_t triangles);
