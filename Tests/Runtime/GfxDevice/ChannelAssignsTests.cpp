// Channel bindings and interleaving of vertex data.

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

TEST(ChannelAssigns, DirectWiringIsLostForGoodByOneCrossedBinding)
{
    ChannelAssigns channels;
    EXPECT_TRUE(channels.IsDirectlyWired());
    channels.Bind(kVertexChannelVertex, kShaderTargetVertex);
    // The second texture coordinate set landing on the second texture input counts as direct, so
    // the flag holds.
    channels.Bind(kVertexChannelUV2, kShaderTargetTexCoord0 + 1);
    EXPECT_TRUE(channels.IsDirectlyWired());

    // UV feeding the normal input is the crossed binding: source and target no longer correspond,
    // which drops the flag.
    channels.Bind(kVertexChannelUV, kShaderTargetNormal);
    EXPECT_FALSE(channels.IsDirectlyWired());
    channels.Bind(kVertexChannelColor, kShaderTargetColor);
    EXPECT_FALSE(channels.IsDirectlyWired()) << "a later direct binding does not restore it";
    // The two masks count different things: this one has a bit for each bound target, the next a
    // bit for each channel read. Four bindings to four targets from four channels set four bits in
    // both.
    EXPECT_EQ(channels.GetTargetMask(), (1u << 1) | (1u << 2) | (1u << 3) | (1u << 6));
    EXPECT_EQ(channels.GetSourceMask(), uint32_t(kVertexChannelMaskVertex | kVertexChannelMaskColor |
                                                 kVertexChannelMaskUV | kVertexChannelMaskUV2));

    // Rebinding the normal input directly and recomputing restores it.
    channels.Bind(kVertexChannelNormal, kShaderTargetNormal);
    // A direct Bind leaves a lowered flag alone even when no crossed binding remains; only the
    // explicit recompute raises it again.
    EXPECT_FALSE(channels.IsDirectlyWired());
    channels.RecomputeDirectlyWired();
    EXPECT_TRUE(channels.IsDirectlyWired());
}

TEST(ChannelAssigns, MergeBindsEveryTargetOfTheOther)
{
    ChannelAssigns base;
    base.Bind(kVertexChannelVertex, kShaderTargetVertex);
    ChannelAssigns extra;
    extra.Bind(kVertexChannelNormal, kShaderTargetTexCoord0);
    base.MergeWith(extra);
    EXPECT_EQ(base.GetSourceForTarget(kShaderTargetVertex), kVertexChannelVertex);
    EXPECT_EQ(base.GetSourceForTarget(kShaderTargetTexCoord0), kVertexChannelNormal);
    // A target that neither side bound reports -1 as its source.
    EXPECT_EQ(base.GetSourceForTarget(kShaderTargetColor), -1);
    EXPECT_FALSE(base.IsDirectlyWired());
}

TEST(ChannelAssigns, ChannelNamesAndSizes)
{
    // Names match in either case. TEXCOORD alone means the first set, there is no third set, and
    // null or unknown names give -1.
    const struct
    {
        const char* name;
        int channel;
    } names[] = {{"VERTEX", 0},  {"normal", 1},     {"Color", 2}, {"TEXCOORD", 3}, {"texcoord1", 4},
                 {"TANGENT", 5}, {"TEXCOORD2", -1}, {"", -1},     {nullptr, -1}};
    for (const auto& entry : names)
        EXPECT_EQ(ShaderChannelFromName(entry.name), entry.channel) << (entry.name ? entry.name : "null");

    // Indexed by channel: three floats for position and normal, four color bytes, two floats per
    // UV set, four for the tangent. The loop runs to kVertexChannelCount, so a new channel needs
    // an entry here.
    const int sizes[] = {12, 12, 4, 8, 8, 16};
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
        EXPECT_EQ(GetVertexChannelSize(channel), sizes[channel]);
}

TEST(ChannelAssigns, InterleavingWritesPresentChannelsInOrderAndSwapsColorsForBGRA)
{
    const float positions[6] = {1, 2, 3, 4, 5, 6};
    const uint8_t colors[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    VertexStreams streams;
    streams.channels[kVertexChannelVertex] = const_cast<float*>(positions);
    streams.channels[kVertexChannelColor] = const_cast<uint8_t*>(colors);
    streams.vertexCount = 2;
    // Two vertices of 12 position bytes and 4 color bytes make 32. This is an ASSERT because the
    // copy below writes into a buffer of exactly that size.
    ASSERT_EQ(GetVertexDataSize(streams), 32);

    uint8_t out[32];
    // The result is the stride, 16. The second vertex therefore starts at byte 16 and its color at
    // 28, which puts the third color byte, 70, at 30.
    EXPECT_EQ(CopyVertexDataInterleaved(streams, out), 16);
    float secondPosition[3];
    std::memcpy(secondPosition, out + 16, 12);
    EXPECT_EQ(secondPosition[0], 4.0f);
    EXPECT_EQ(out[12], 10);
    EXPECT_EQ(out[30], 70);

    // The flag is global, so it is put back before the check for the sake of later tests.
    g_GraphicsCaps.needsBGRAVertexColors = true;
    CopyVertexDataInterleaved(streams, out);
    g_GraphicsCaps.needsBGRAVertexColors = false;
    const uint8_t swapped[4] = {30, 20, 10, 40};
    EXPECT_EQ(std::memcmp(out + 12, swapped, 4), 0);
}
