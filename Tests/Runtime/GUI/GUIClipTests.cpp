// The GUI clip stack without a device: coordinate conversions, the clamp
// into the parent, the balance messages, singular matrices and the clip
// texture matrix; and the control-ID lists.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Tests/Common/LogCapture.h"

namespace
{

// Event types handed to the clip stack as plain numbers. The 7 is the one quoted as "type:7" in
// the balance messages below.
const int kLayout = 8;
const int kRepaint = 7;

class GUIClipTest : public ::testing::Test
{
protected:
    // Sets the mouse afresh and clears the delta, so a test can begin several times without values
    // left from an earlier round.
    void Begin(Vector2f mouse, int type = kLayout)
    {
        m_Mouse = mouse;
        m_Delta = Vector2f(0.0f, 0.0f);
        m_Clip.Begin(m_Event, type);
    }
    void Push(const Rectf& rect, Vector2f scroll = Vector2f(0.0f, 0.0f), int type = kLayout)
    {
        m_Clip.Push(m_Event, type, rect, scroll, Vector2f(0.0f, 0.0f), false);
    }

    GUIClipState m_Clip;
    Vector2f m_Mouse = Vector2f(0.0f, 0.0f);
    Vector2f m_Delta = Vector2f(0.0f, 0.0f);
    // Holds pointers to the two vectors above, so the clip calls rewrite m_Mouse and m_Delta in
    // place and the tests read the results there.
    GUIClipEvent m_Event = {&m_Mouse, &m_Delta};
};

// The clip texture coordinate of a GUI position under the current clip rectangle.
Vector2f ClipTextureCoordinate(float x, float y)
{
    int row = -1;
    EXPECT_TRUE(FindBuiltinMatrixName("_GUIClipTextureMatrix", &row));
    // The matrix is stored by columns, so m[0], m[4] and m[12] form the row for u. The z term is
    // left out because GUI positions lie at z = 0.
    const float* m = GetShaderKitBuiltinParams().matrices[row];
    return Vector2f(m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13]);
}

// Treats the middle 14 of 16 texels in each direction as opaque. The border of one texel stands
// for everything outside the clip.
bool InOpaqueTexels(const Vector2f& uv)
{
    return uv.x >= 1.0f / 16.0f && uv.x <= 15.0f / 16.0f && uv.y >= 1.0f / 16.0f && uv.y <= 15.0f / 16.0f;
}

} // namespace

TEST_F(GUIClipTest, ARootClipLeavesPointsAsTheyAre)
{
    Begin(Vector2f(30.0f, 40.0f));
    EXPECT_EQ(Vector2f(7.0f, 9.0f), m_Clip.Clip(Vector2f(7.0f, 9.0f)));
    EXPECT_EQ(Vector2f(7.0f, 9.0f), m_Clip.UnclipPoint(Vector2f(7.0f, 9.0f)));
    EXPECT_EQ(Vector2f(30.0f, 40.0f), m_Mouse);
    EXPECT_TRUE(m_Clip.GetEnabled());
}

TEST_F(GUIClipTest, APushedClipMovesTheMouseIntoItsCoordinates)
{
    // The clip spans x 10 to 110 and y 10 to 60. A mouse at x 15 is inside and enables it; one at
    // x 150 is outside and disables it.
    struct Case
    {
        Vector2f mouse;
        bool enabled;
    } cases[] = {{Vector2f(15.0f, 20.0f), true}, {Vector2f(150.0f, 20.0f), false}};
    for (const Case& c : cases)
    {
        Begin(c.mouse);
        Push(Rectf(10.0f, 10.0f, 100.0f, 50.0f));
        EXPECT_EQ(Vector2f(5.0f, 10.0f), m_Clip.Clip(Vector2f(15.0f, 20.0f)));
        EXPECT_EQ(c.mouse - Vector2f(10.0f, 10.0f), m_Mouse);
        EXPECT_EQ(c.enabled, m_Clip.GetEnabled()) << c.mouse.x;
        // Unclipping moves the corner by the clip's origin (10, 10) and leaves the size alone.
        EXPECT_EQ(Rectf(15.0f, 20.0f, 3.0f, 4.0f), m_Clip.UnclipRect(Rectf(5.0f, 10.0f, 3.0f, 4.0f)));
    }
}

TEST_F(GUIClipTest, AChildCutByItsParentKeepsItsContentInPlace)
{
    Begin(Vector2f(0.0f, 0.0f));
    Push(Rectf(10.0f, 10.0f, 100.0f, 50.0f));
    Push(Rectf(-5.0f, 0.0f, 20.0f, 20.0f));
    const GUIClipRecord* top = m_Clip.GetTop();
    // The child would span x 5 to 25 on screen, but the parent starts at 10, so 10 to 25 remains,
    // 15 wide. The 5 pixels cut off go into the scroll offset, which keeps the content from
    // sliding right.
    EXPECT_EQ(Rectf(10.0f, 10.0f, 15.0f, 20.0f), top->rect);
    EXPECT_EQ(Vector2f(-5.0f, 0.0f), top->scrollOffset);
    // Local (0, 0) is still 5 pixels left of the parent's edge.
    EXPECT_EQ(Vector2f(5.0f, 10.0f), m_Clip.UnclipPoint(Vector2f(0.0f, 0.0f)));

    // Placed relative to the child, this starts at 10 - 5 + 200 = 205, wholly outside it. The
    // width must clamp to 0 and not turn negative.
    Push(Rectf(200.0f, 0.0f, 20.0f, 20.0f));
    EXPECT_EQ(0.0f, m_Clip.GetTop()->rect.width);
}

TEST_F(GUIClipTest, UnbalancedUseIsReportedAndRepaired)
{
    LogCapture log;
    Begin(Vector2f(0.0f, 0.0f));
    // Only the root clip is on the stack, so the pop is refused and the depth stays 1.
    m_Clip.Pop(m_Event, kLayout);
    EXPECT_TRUE(log.Contains("Invalid GUIClip stack popping"));
    EXPECT_EQ(1u, m_Clip.GetDepth());

    Push(Rectf(0.0f, 0.0f, 10.0f, 10.0f));
    // The push above has no matching pop. End reports that and drops the extra record, leaving a
    // depth of 1.
    m_Clip.End(kRepaint);
    EXPECT_TRUE(log.Contains("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are "
                             "balanced (type:7)"));
    EXPECT_EQ(1u, m_Clip.GetDepth());
    // With one record left, the first call uses it up and the second finds the stack empty. The
    // push that follows relies on that empty stack.
    m_Clip.End(kRepaint);
    m_Clip.End(kRepaint);
    EXPECT_TRUE(log.Contains("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are "
                             "balanced (type:7)"));
    Push(Rectf(0.0f, 0.0f, 10.0f, 10.0f));
    EXPECT_TRUE(log.Contains("GUIClip pushing empty stack not allowed."));

    // Ignored and used events end quietly.
    log.Clear();
    Begin(Vector2f(0.0f, 0.0f));
    Push(Rectf(0.0f, 0.0f, 10.0f, 10.0f));
    // A clip is still open, just as in the type 7 case that logged an error, but type 12 must stay
    // silent.
    m_Clip.End(12);
    EXPECT_EQ(0u, log.Size());
}

TEST_F(GUIClipTest, ASingularMatrixIsRefusedAndTheOldOneStays)
{
    Begin(Vector2f(40.0f, 60.0f));
    Matrix4x4f doubled;
    doubled.SetScale(Vector3f(2.0f, 2.0f, 1.0f));
    m_Clip.SetMatrix(m_Event, kLayout, doubled);
    // The mouse goes through the inverse, (40, 60) / 2, while UnclipPoint applies the matrix
    // itself, (5, 5) * 2. This need for an inverse is why a singular matrix cannot be accepted.
    EXPECT_EQ(Vector2f(20.0f, 30.0f), m_Mouse);
    EXPECT_EQ(Vector2f(10.0f, 10.0f), m_Clip.UnclipPoint(Vector2f(5.0f, 5.0f)));

    LogCapture log;
    Matrix4x4f flat;
    // The determinant is 3 * 3 * 0 = 0, although x and y alone could be inverted.
    flat.SetScale(Vector3f(3.0f, 3.0f, 0.0f));
    m_Clip.SetMatrix(m_Event, kLayout, flat);
    EXPECT_TRUE(log.Contains("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. "
                             "Did you scale by 0 on Z-axis?"));
    EXPECT_EQ(2.0f, m_Clip.GetMatrix().Get(0, 0));
}

TEST_F(GUIClipTest, TheDeltaFollowsTheClipExceptForType6)
{
    // Set by hand because the Begin helper would clear the delta.
    m_Mouse = Vector2f(50.0f, 50.0f);
    m_Delta = Vector2f(4.0f, 2.0f);
    m_Clip.Begin(m_Event, kLayout);
    Matrix4x4f doubled;
    doubled.SetScale(Vector3f(2.0f, 2.0f, 1.0f));
    m_Clip.SetMatrix(m_Event, kLayout, doubled);
    // The delta is scaled by the inverse too: (4, 2) / 2 is (2, 1).
    EXPECT_EQ(Vector2f(2.0f, 1.0f), m_Delta);
    m_Delta = Vector2f(9.0f, 9.0f);
    m_Clip.SetMatrix(m_Event, 6, doubled);
    EXPECT_EQ(Vector2f(9.0f, 9.0f), m_Delta);
}

TEST(GUIClipRect, MapsTheRectangleOntoTheOpaqueTexelsAndAnEmptyOneOutside)
{
    SetGUIClipRect(Rectf(10.0f, 20.0f, 100.0f, 50.0f));
    // Tests pixel centres: 10.5 and 109.5 are the first and last columns of a rectangle from 10 to
    // 110, and 20.5 and 69.5 the first and last rows.
    EXPECT_TRUE(InOpaqueTexels(ClipTextureCoordinate(10.5f, 20.5f)));
    EXPECT_TRUE(InOpaqueTexels(ClipTextureCoordinate(109.5f, 69.5f)));
    EXPECT_FALSE(InOpaqueTexels(ClipTextureCoordinate(9.0f, 30.0f)));
    EXPECT_FALSE(InOpaqueTexels(ClipTextureCoordinate(50.0f, 72.0f)));

    for (const Rectf& empty : {Rectf(10.0f, 20.0f, 0.0f, 50.0f), Rectf(0.0f, 0.0f, -4.0f, 0.0f)})
    {
        SetGUIClipRect(empty);
        for (float x : {0.0f, 10.0f, 500.0f})
        {
            const Vector2f uv = ClipTextureCoordinate(x, 30.0f);
            // Every comparison with NaN is false, so InOpaqueTexels would report a NaN as outside.
            // This check catches a division by the zero width that the next one would let pass.
            EXPECT_FALSE(std::isnan(uv.x));
            EXPECT_FALSE(InOpaqueTexels(uv)) << x;
        }
    }
    // The getter returns the rectangle as it was set, negative width included.
    EXPECT_EQ(Rectf(0.0f, 0.0f, -4.0f, 0.0f), GetGUIClipRect());
}

// ---- Control IDs ---------------------------------------------------------------------------------

class GUIIDListTest : public ::testing::Test
{
protected:
    // The ID counter is global, so it is reset around each test to make the expected IDs start at
    // 1.
    void SetUp() override { ResetGlobalGUIState(); }
    void TearDown() override { ResetGlobalGUIState(); }

    // Plays one GUI pass: ResetIdx rewinds the position but keeps the entries, so the hints can
    // match those of the pass before.
    std::vector<int> Pass(IDList& list, std::initializer_list<int> hints)
    {
        list.ResetIdx();
        std::vector<int> ids;
        for (int hint : hints)
            ids.push_back(list.CalculateNextFromHintList(hint));
        return ids;
    }
};

TEST_F(GUIIDListTest, IDsStayStableWhileTheHintsRepeat)
{
    IDList list;
    const int A = 100, B = 200, C = 300;
    // The search only moves forward, so the second A gets its own ID 3 instead of finding the
    // first A again.
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Pass(list, {A, B, A}));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Pass(list, {A, B, A}));
    // C finds no match beyond the first A and is appended; the last A then
    // finds nothing beyond C either.
    EXPECT_EQ((std::vector<int>{1, 4, 5}), Pass(list, {A, C, A}));
    // Another list shares the counter.
    IDList other;
    EXPECT_EQ((std::vector<int>{6}), Pass(other, {A}));
}

TEST_F(GUIIDListTest, SkippingMovesOntoTheEntryButNeverBack)
{
    IDList list;
    // After the reset the counter hands out 1, 2 and 3, so hints and IDs happen to be equal here.
    Pass(list, {1, 2, 3});
    list.ResetIdx();
    list.SkipToControlID(2);
    // The index rests on the entry with ID 2, not past it, so the next call with hint 2 can still
    // match it.
    EXPECT_EQ(1, list.GetIndex());
    EXPECT_EQ(2, list.CalculateNextFromHintList(2));
    // ID 1 lies behind the current index 2, so the position does not move. An ID that is not in
    // the list, such as 99, leaves it alone as well.
    list.SkipToControlID(1);
    EXPECT_EQ(2, list.GetIndex());
    list.SkipToControlID(99);
    EXPECT_EQ(2, list.GetIndex());
}
