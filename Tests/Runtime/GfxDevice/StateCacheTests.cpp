// The state cache on a GL recorder: render states reach GL only when they
// change, the blend and alpha-test tables, clears, scissor and texture IDs.

#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/GfxTestFixtures.h"

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace
{
// Fills in the factors and the alpha test; the remaining fields, such as the write mask, keep the
// defaults of the description.
BlendStateDesc Blend(int source, int destination, int sourceAlpha, int destinationAlpha,
                     int alphaTest = kFuncDisabled)
{
    BlendStateDesc desc;
    desc.srcBlend = source;
    desc.dstBlend = destination;
    desc.srcBlendAlpha = sourceAlpha;
    desc.dstBlendAlpha = destinationAlpha;
    desc.alphaTest = alphaTest;
    return desc;
}

// Uses the colour factors for alpha as well and leaves the alpha test disabled.
BlendStateDesc Blend(int source, int destination)
{
    return Blend(source, destination, source, destination);
}

DepthStateDesc Depth(int function, bool write)
{
    DepthStateDesc desc;
    desc.depthFunc = function;
    desc.depthWrite = write;
    return desc;
}

// Without a bias both offsets are zero, for which the device is expected to turn polygon offset
// off.
RasterStateDesc Raster(int cull, int bias = 0, float slopeBias = 0.0f)
{
    RasterStateDesc desc;
    desc.cullMode = cull;
    desc.depthBias = bias;
    desc.slopeScaledDepthBias = slopeBias;
    return desc;
}
} // namespace

class StateCache : public RecordedDeviceTest
{
protected:
    // Starts a case of a table from a device that knows nothing.
    void ForgetEverything()
    {
        m_Device->InvalidateState();
        m_Device->SetBlendState(nullptr, 0.0f);
        // The record is cleared last, so calls caused by the two resets above are not counted in
        // the case that follows.
        m_GL.Clear();
    }
};

TEST_F(StateCache, EqualDescriptionsShareOneStateObject)
{
    const BlendStateDesc alphaBlend = Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    // The pointers themselves are compared: equal descriptions must give the same object, not just
    // an equal one. The tests below depend on this when they create a state again in place of
    // keeping its pointer.
    EXPECT_EQ(m_Device->CreateBlendState(alphaBlend), m_Device->CreateBlendState(alphaBlend));
    BlendStateDesc withMask = alphaBlend;
    // A field that has nothing to do with the factors must still tell two states apart.
    withMask.alphaToMask = true;
    EXPECT_NE(m_Device->CreateBlendState(alphaBlend), m_Device->CreateBlendState(withMask));

    EXPECT_EQ(m_Device->CreateDepthState(Depth(kFuncLEqual, false)),
              m_Device->CreateDepthState(Depth(kFuncLEqual, false)));
    EXPECT_NE(m_Device->CreateDepthState(Depth(kFuncLEqual, false)),
              m_Device->CreateDepthState(Depth(kFuncLEqual, true)));
    EXPECT_EQ(m_Device->CreateRasterState(Raster(kCullFront, 1, 2.0f)),
              m_Device->CreateRasterState(Raster(kCullFront, 1, 2.0f)));
    // The slope bias alone differs here, 2 against 3.
    EXPECT_NE(m_Device->CreateRasterState(Raster(kCullFront, 1, 2.0f)),
              m_Device->CreateRasterState(Raster(kCullFront, 1, 3.0f)));
}

TEST_F(StateCache, SettingTheSameStateTwiceSendsNothingTheSecondTime)
{
    const DeviceBlendState* blend = m_Device->CreateBlendState(
        Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kFuncGreater));
    const DeviceDepthState* depth = m_Device->CreateDepthState(Depth(kFuncLEqual, false));
    const DeviceRasterState* cull = m_Device->CreateRasterState(Raster(kCullFront));

    m_Device->SetBlendState(blend, 0.5f);
    m_Device->SetDepthState(depth);
    m_Device->SetRasterState(cull);
    // These checks show that the first round did reach GL. Without them, a device that sent
    // nothing at all would pass the second half.
    EXPECT_TRUE(m_GL.Has("BlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_TRUE(m_GL.Has("AlphaFunc", {GL_GREATER, 0.5}));
    EXPECT_TRUE(m_GL.Has("DepthFunc", {GL_LEQUAL}));
    EXPECT_TRUE(m_GL.Has("DepthMask", {GL_FALSE}));
    EXPECT_TRUE(m_GL.Has("CullFace", {GL_FRONT}));
    m_GL.Clear();

    m_Device->SetBlendState(blend, 0.5f);
    m_Device->SetDepthState(depth);
    m_Device->SetRasterState(cull);
    // The blend state matches in both its object and its alpha reference, so all three setters
    // find nothing to do.
    EXPECT_TRUE(m_GL.Calls().empty()) << m_GL.Describe();

    // Switching to a state that differs only in its alpha test and back
    // sends only the alpha test.
    m_Device->SetBlendState(m_Device->CreateBlendState(Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha)), 0.5f);
    // Drops the calls made on the way to the other state, so that just the way back is measured.
    m_GL.Clear();
    m_Device->SetBlendState(blend, 0.5f);
    EXPECT_EQ(m_GL.Count("BlendFunc"), 0);
    EXPECT_EQ(m_GL.Count("ColorMask"), 0);
    EXPECT_TRUE(m_GL.Has("Enable", {GL_ALPHA_TEST}));
    // Two calls in all: the Enable checked above and one more, which rules out a full resend of
    // the state.
    EXPECT_EQ(m_GL.Calls().size(), 2u) << m_GL.Describe();
}

TEST_F(StateCache, AnotherAlphaReferenceReappliesOnlyTheAlphaTest)
{
    const DeviceBlendState* blend =
        m_Device->CreateBlendState(Blend(kBlendOne, kBlendOne, kBlendOne, kBlendOne, kFuncGEqual));
    m_Device->SetBlendState(blend, 0.25f);
    m_GL.Clear();
    // The object is the same and just the reference moves from 0.25 to 0.75. The reference is an
    // argument of the set, not part of the description, so comparing state pointers alone would
    // miss the change.
    m_Device->SetBlendState(blend, 0.75f);
    EXPECT_EQ(m_GL.Count("AlphaFunc"), 1);
    EXPECT_TRUE(m_GL.Has("AlphaFunc", {GL_GEQUAL, 0.75}));
    EXPECT_EQ(m_GL.Count("BlendFunc"), 0);
    // The alpha test was already on, so it needs a new function call but no second Enable.
    EXPECT_EQ(m_GL.Count("Enable"), 0);
}

struct BlendFactorCase
{
    int mode;
    GLenum expectedGL; // 0xFFFFFFFF: the factor cannot be expressed
};
// Zero cannot mark an inexpressible factor, because GL_ZERO is itself 0 and a valid expectation.
const GLenum kNone = 0xFFFFFFFFu;

TEST_F(StateCache, BlendModesAsSourceFactors)
{
    // OpenGL ES 1.x takes the destination's colour but not the source's own colour as a source
    // factor, so the two source colour modes have no GL value here. Saturate is accepted on this
    // side.
    const BlendFactorCase cases[] = {{kBlendZero, GL_ZERO},
                                     {kBlendOne, GL_ONE},
                                     {kBlendDstColor, GL_DST_COLOR},
                                     {kBlendSrcColor, kNone},
                                     {kBlendOneMinusDstColor, GL_ONE_MINUS_DST_COLOR},
                                     {kBlendSrcAlpha, GL_SRC_ALPHA},
                                     {kBlendOneMinusSrcColor, kNone},
                                     {kBlendDstAlpha, GL_DST_ALPHA},
                                     {kBlendOneMinusDstAlpha, GL_ONE_MINUS_DST_ALPHA},
                                     {kBlendSrcAlphaSaturate, GL_SRC_ALPHA_SATURATE},
                                     {kBlendOneMinusSrcAlpha, GL_ONE_MINUS_SRC_ALPHA}};
    for (const BlendFactorCase& blendCase : cases)
    {
        // Names the mode in failure messages, since all the cases share the same checks.
        SCOPED_TRACE(blendCase.mode);
        // Without this the cache would carry over from the case before: blending would already be
        // on, no Enable would be sent, and the check for it would fail.
        ForgetEverything();
        LogCapture log;
        // The destination is kBlendOne, which is valid, so a message can only be about the source.
        // It also keeps every pair away from one and zero, for which blending is simply turned
        // off.
        m_Device->SetBlendState(m_Device->CreateBlendState(Blend(blendCase.mode, kBlendOne)), 0.0f);
        if (blendCase.expectedGL == kNone)
        {
            EXPECT_TRUE(log.Contains("Blend mode not supported by OpenGLES! Check source factor"));
            // A factor that cannot be expressed turns blending off, and no half-valid BlendFunc is
            // sent.
            EXPECT_TRUE(m_GL.Has("Disable", {GL_BLEND}));
            EXPECT_EQ(m_GL.Count("BlendFunc"), 0);
        }
        else
        {
            EXPECT_EQ(log.Size(), 0u);
            // The recorder compares arguments as doubles. The cast is needed because a braced list
            // refuses to convert a variable integer to double implicitly, while constants such as
            // GL_ONE are accepted.
            EXPECT_TRUE(m_GL.Has("BlendFunc", {double(blendCase.expectedGL), GL_ONE})) << m_GL.Describe();
            EXPECT_TRUE(m_GL.Has("Enable", {GL_BLEND}));
        }
    }
}

TEST_F(StateCache, BlendModesAsDestinationFactors)
{
    // The mirror image of the source table: the destination's own colour and saturate are refused,
    // the source's colour is accepted.
    const BlendFactorCase cases[] = {{kBlendZero, GL_ZERO},
                                     {kBlendOne, GL_ONE},
                                     {kBlendDstColor, kNone},
                                     {kBlendSrcColor, GL_SRC_COLOR},
                                     {kBlendOneMinusDstColor, kNone},
                                     {kBlendSrcAlpha, GL_SRC_ALPHA},
                                     {kBlendOneMinusSrcColor, GL_ONE_MINUS_SRC_COLOR},
                                     {kBlendDstAlpha, GL_DST_ALPHA},
                                     {kBlendOneMinusDstAlpha, GL_ONE_MINUS_DST_ALPHA},
                                     {kBlendSrcAlphaSaturate, kNone},
                                     {kBlendOneMinusSrcAlpha, GL_ONE_MINUS_SRC_ALPHA}};
    for (const BlendFactorCase& blendCase : cases)
    {
        SCOPED_TRACE(blendCase.mode);
        ForgetEverything();
        LogCapture log;
        // An unusable source must not hide the destination check, which comes first.
        m_Device->SetBlendState(m_Device->CreateBlendState(Blend(kBlendSrcColor, blendCase.mode)), 0.0f);
        if (blendCase.expectedGL == kNone)
        {
            EXPECT_TRUE(log.Contains("Check destination factor"));
            // Both factors are unusable in this case, and just the destination is reported, since
            // the check stops at the first failure.
            EXPECT_FALSE(log.Contains("Check source factor"));
            EXPECT_TRUE(m_GL.Has("Disable", {GL_BLEND}));
        }
        else
        {
            // With a valid destination the check goes on to the source, and kBlendSrcColor fails
            // there.
            EXPECT_TRUE(log.Contains("Check source factor"));
        }
        m_GL.Clear();
        // The second round uses a valid source to see the destination reach GL. The alpha factors
        // are set to one and one on purpose: for kBlendZero the colour pair is one and zero, and
        // with the same pair for alpha blending would be off and BlendFunc not sent.
        m_Device->SetBlendState(
            m_Device->CreateBlendState(Blend(kBlendOne, blendCase.mode, kBlendOne, kBlendOne)), 0.0f);
        if (blendCase.expectedGL != kNone)
        {
            EXPECT_TRUE(m_GL.Has("BlendFunc", {GL_ONE, double(blendCase.expectedGL)})) << m_GL.Describe();
        }
    }
}

TEST_F(StateCache, BlendingIsOffOnlyWhenBothFactorPairsAreOneZero)
{
    // One times the source plus zero times the destination is the source itself, so drawing
    // without blending gives the same picture.
    m_Device->SetBlendState(m_Device->CreateBlendState(Blend(kBlendOne, kBlendZero)), 0.0f);
    EXPECT_TRUE(m_GL.Has("Disable", {GL_BLEND}));
    EXPECT_EQ(m_GL.Count("BlendFunc"), 0);
    m_GL.Clear();

    // The colour pair is still one and zero, but the alpha pair differs, so blending has to stay
    // on. BlendFunc carries the colour factors.
    m_Device->SetBlendState(
        m_Device->CreateBlendState(Blend(kBlendOne, kBlendZero, kBlendSrcAlpha, kBlendOneMinusSrcAlpha)),
        0.0f);
    EXPECT_TRUE(m_GL.Has("BlendFunc", {GL_ONE, GL_ZERO}));
    EXPECT_TRUE(m_GL.Has("Enable", {GL_BLEND}));
}

// A device and an alpha test, with whether the test should end up switched on.
struct AlphaTestCase
{
    const char* renderer;
    int function;
    float reference;
    bool testOn;
};

TEST_F(StateCache, AlphaTestSpecialCases)
{
    // On the PowerVR renderer a greater-than test with a reference up to and including 0.01 is
    // expected to be switched off, while 0.02 keeps it. The same 0.005 still tests with
    // greater-or-equal, or on another renderer. In the last row the function itself is disabled,
    // so the reference of 0.5 has no effect.
    const AlphaTestCase cases[] = {
        {"PowerVR SGX 535", kFuncGreater, 0.005f, false}, {"PowerVR SGX 535", kFuncGreater, 0.01f, false},
        {"PowerVR SGX 535", kFuncGreater, 0.02f, true},   {"PowerVR SGX 535", kFuncGEqual, 0.005f, true},
        {"llvmpipe", kFuncGreater, 0.005f, true},         {"llvmpipe", kFuncDisabled, 0.5f, false},
    };
    for (const AlphaTestCase& alphaCase : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << alphaCase.renderer << " " << alphaCase.function << " " << alphaCase.reference);
        // The name is set before the device is created, so that it is in place when the new device
        // asks for it.
        m_GL.renderer = alphaCase.renderer;
        // The loop does not clear the record itself, so the exact AlphaFunc counts below rely on
        // each new device starting with an empty one.
        CreateDevice("", 2);
        m_Device->SetBlendState(m_Device->CreateBlendState(
                                    Blend(kBlendOne, kBlendZero, kBlendOne, kBlendZero, alphaCase.function)),
                                alphaCase.reference);
        if (alphaCase.testOn)
        {
            EXPECT_TRUE(m_GL.Has("Enable", {GL_ALPHA_TEST}));
            EXPECT_EQ(m_GL.Count("AlphaFunc"), 1);
        }
        else
        {
            EXPECT_TRUE(m_GL.Has("Disable", {GL_ALPHA_TEST}));
            // A test that is off needs no function, so none is sent.
            EXPECT_EQ(m_GL.Count("AlphaFunc"), 0);
        }
    }
}

TEST_F(StateCache, DepthStateSendsOnlyWhatChanged)
{
    m_Device->SetDepthState(m_Device->CreateDepthState(Depth(kFuncLess, true)));
    EXPECT_TRUE(m_GL.Has("Enable", {GL_DEPTH_TEST}));
    m_GL.Clear();

    // The function stays the same and just the write flag changes, hence one call.
    m_Device->SetDepthState(m_Device->CreateDepthState(Depth(kFuncLess, false)));
    EXPECT_EQ(m_GL.Calls().size(), 1u) << m_GL.Describe();
    EXPECT_TRUE(m_GL.Has("DepthMask", {GL_FALSE}));
    m_GL.Clear();

    // Disabling the test sends no DepthFunc, and the write flag was already false, so the Disable
    // stands alone.
    m_Device->SetDepthState(m_Device->CreateDepthState(Depth(kFuncDisabled, false)));
    EXPECT_EQ(m_GL.Calls().size(), 1u) << m_GL.Describe();
    EXPECT_TRUE(m_GL.Has("Disable", {GL_DEPTH_TEST}));
}

TEST_F(StateCache, CullModesAndDepthBias)
{
    m_Device->SetRasterState(m_Device->CreateRasterState(Raster(kCullBack)));
    EXPECT_TRUE(m_GL.Has("CullFace", {GL_BACK}));
    EXPECT_TRUE(m_GL.Has("Enable", {GL_CULL_FACE}));
    // Raster leaves both biases at zero here, which turns the offset off.
    EXPECT_TRUE(m_GL.Has("Disable", {GL_POLYGON_OFFSET_FILL}));
    m_GL.Clear();

    m_Device->SetRasterState(m_Device->CreateRasterState(Raster(kCullOff, 2, 1.5f)));
    EXPECT_TRUE(m_GL.Has("Disable", {GL_CULL_FACE}));
    // GL takes the slope factor first and the constant units second, the reverse of the order in
    // which Raster takes them.
    EXPECT_TRUE(m_GL.Has("PolygonOffset", {1.5, 2.0}));
    EXPECT_TRUE(m_GL.Has("Enable", {GL_POLYGON_OFFSET_FILL}));
    // With culling off the choice of face does not matter, so it is not sent.
    EXPECT_EQ(m_GL.Count("CullFace"), 0);
    m_GL.Clear();

    // The equal description yields the object already set, so nothing is sent; a null state after
    // it must send nothing either.
    m_Device->SetRasterState(m_Device->CreateRasterState(Raster(kCullOff, 2, 1.5f)));
    m_Device->SetRasterState(nullptr);
    EXPECT_TRUE(m_GL.Calls().empty()) << m_GL.Describe();
}

TEST_F(StateCache, InvalidatingMakesTheNextSetReachGLAgain)
{
    const DeviceBlendState* blend = m_Device->CreateBlendState(Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha));
    m_Device->SetBlendState(blend, 0.0f);
    // The cache is forgotten, while the state object stays valid and is set again below. Without
    // this call the second set would be skipped as unchanged.
    m_Device->InvalidateState();
    m_GL.Clear();
    m_Device->SetBlendState(blend, 0.0f);
    EXPECT_TRUE(m_GL.Has("BlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_TRUE(m_GL.Has("Enable", {GL_BLEND}));
}

TEST_F(StateCache, ClearBuildsItsMaskAndRestoresTheColorMask)
{
    // Even with no flags the clear still reaches GL, with an empty mask.
    m_Device->Clear(0, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    EXPECT_TRUE(m_GL.Has("Clear", {0}));

    BlendStateDesc redOnly = Blend(kBlendOne, kBlendZero);
    // Restricts writing to red, so that the test can tell whether the clear lifts the mask and
    // whether it comes back.
    redOnly.renderTargetWriteMask = kColorWriteR;
    const DeviceBlendState* blend = m_Device->CreateBlendState(redOnly);
    m_Device->SetBlendState(blend, 0.0f);
    EXPECT_TRUE(m_GL.Has("ColorMask", {GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE}));
    m_GL.Clear();

    m_Device->Clear(kGfxClearAll, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 0.5f, 3);
    // glClear obeys the write masks. The colour mask has to be opened first, or just red would be
    // cleared, and depth writes have to be on for the depth clear to take effect.
    EXPECT_TRUE(m_GL.Has("ColorMask", {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE}));
    EXPECT_TRUE(m_GL.Has("ClearColor", {0.25, 0.5, 0.75, 1.0}));
    EXPECT_TRUE(m_GL.Has("DepthMask", {GL_TRUE}));
    EXPECT_TRUE(m_GL.Has("ClearDepthf", {0.5}));
    EXPECT_TRUE(m_GL.Has("ClearStencil", {3}));
    EXPECT_TRUE(m_GL.Has("Clear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT}));
    m_GL.Clear();

    // The clear forgot the blend state, so the same state puts its mask back.
    m_Device->SetBlendState(blend, 0.0f);
    EXPECT_TRUE(m_GL.Has("ColorMask", {GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE}));
}

TEST_F(StateCache, ColorIsNeitherClearedNorWrittenWhileADepthOnlyTargetIsActive)
{
    // The flag is set straight in the device's state, which spares the test a real depth surface.
    State().activeTargetIsDepthOnly = true;
    m_Device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    // The colour bit is dropped from the requested flags and depth is still cleared.
    EXPECT_TRUE(m_GL.Has("Clear", {GL_DEPTH_BUFFER_BIT}));
    EXPECT_EQ(m_GL.Count("ClearColor"), 0);

    m_Device->SetBlendState(m_Device->CreateBlendState(Blend(kBlendOne, kBlendZero)), 0.0f);
    // The colour mask follows the active target as well as the description: all four channels are
    // closed, although this description does not ask for it.
    EXPECT_TRUE(m_GL.Has("ColorMask", {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE}));
}

TEST_F(StateCache, ScissorIsEnabledAndDisabledOnce)
{
    m_Device->SetScissorRect(1, 2, 3, 4);
    m_Device->SetScissorRect(5, 6, 7, 8);
    // The second rectangle is sent, but scissoring is already on and is not enabled again.
    EXPECT_EQ(m_GL.CountWith("Enable", {GL_SCISSOR_TEST}), 1);
    EXPECT_TRUE(m_GL.Has("Scissor", {5, 6, 7, 8}));
    m_Device->DisableScissor();
    m_Device->DisableScissor();
    // The second disable finds scissoring off and sends nothing.
    EXPECT_EQ(m_GL.CountWith("Disable", {GL_SCISSOR_TEST}), 1);

    m_Device->SetViewport(0, 0, 32, 16);
    int viewport[4];
    m_Device->GetViewport(viewport);
    // The array holds x, y, width and height, so 2 and 3 are the size.
    EXPECT_EQ(viewport[2], 32);
    EXPECT_EQ(viewport[3], 16);
}

TEST_F(StateCache, TextureIDsStartAtOneAndAreUniqueAcrossThreads)
{
    // Zero stays unused, as GL reserves that name for the default texture.
    EXPECT_EQ(m_Device->CreateTextureID(), 1);
    EXPECT_EQ(m_Device->CreateTextureID(), 2);

    const int kThreads = 4;
    const int kPerThread = 500;
    // Each thread appends to its own vector, and the outer one has its full size before the
    // threads start, so the test needs no lock of its own.
    std::vector<std::vector<int>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kPerThread; ++i)
                    taken[t].push_back(m_Device->CreateTextureID());
            });
    // All threads must have finished before their vectors are read.
    for (std::thread& thread : threads)
        thread.join();
    std::set<int> unique;
    for (const std::vector<int>& ids : taken)
        unique.insert(ids.begin(), ids.end());
    // An ID given out twice would appear once in the set and bring the size below 4 * 500 = 2000.
    // With the smallest at 3, after the two IDs taken above, and the largest at 2002, there is no
    // gap either.
    EXPECT_EQ(unique.size(), size_t(kThreads * kPerThread));
    EXPECT_EQ(*unique.begin(), 3);
    EXPECT_EQ(*unique.rbegin(), 2 + kThreads * kPerThread);
}
