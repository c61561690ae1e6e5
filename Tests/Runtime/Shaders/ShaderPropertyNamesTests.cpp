// Property names and keywords: classification into ordinary and tagged
// built-in IDs, names read back, the keyword map's fixed indices and its
// overflow, and registration from two threads at once.

#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
using ShaderPropertyNameTest = ShaderKitTest;

// The top two bits tell the kinds apart: none for ordinary names, 0x40000000 for vectors,
// 0x80000000 for matrices and 0xC0000000 for textures. For built-ins the low bits are the table
// row.
TEST_F(ShaderPropertyNameTest, NamesAreNumberedInOrderOrTaggedByTheirBuiltinRow)
{
    struct Case
    {
        const char* name;
        uint32_t id;
        const char* readsAs;
    };
    // The order of the rows matters, since ordinary IDs count up at first registration. Built-ins
    // and repeats use up no number, so _BumpMap gets 3 after _maintex got 2. A new ordinary name
    // in between shifts the ones after it.
    const Case cases[] = {
        {"_MainTex", 0, "_MainTex"},
        {"_Color", 1, "_Color"},
        {"_maintex", 2, "_maintex"}, // case matters
        {"kestrom_LightColor0", 0x40000000u, "kestrom_LightColor0"},
        {"glstate_light0_diffuse", 0x40000000u, "kestrom_LightColor0"},
        {"glstate_light3_attenuation", 0x4000000Fu, "kestrom_LightAtten3"},
        {"_GUIClipTexture_TexelSize", 0x40000049u, "_GUIClipTexture_TexelSize"},
        {"_World2Shadow", 0x80000002u, "_World2Shadow"},
        {"kestrom_World2Shadow", 0x80000002u, "_World2Shadow"},
        {"kestrom_World2Shadow0", 0x80000002u, "_World2Shadow"},
        {"kestrom_World2Shadow3", 0x80000005u, "_World2Shadow3"},
        {"_LightMatrix0", 0x8000000Bu, "_LightMatrix0"},
        {"white", 0xC0000000u, "white"},
        {"kestrom_LightmapInd", 0xC000000Au, "kestrom_LightmapInd"},
        {"_MainTex", 0, "_MainTex"}, // registered again
        {"_BumpMap", 3, "_BumpMap"},
    };
    for (const Case& c : cases)
    {
        FastPropertyName id;
        id.Init(c.name);
        // The index is a signed int and matrix and texture tags set its top bit, so it is compared
        // as unsigned. Aliases share an ID and therefore read back under the row's canonical name.
        EXPECT_EQ(c.id, static_cast<uint32_t>(id.index)) << c.name;
        EXPECT_STREQ(c.readsAs, id.GetName()) << c.name;
        EXPECT_EQ(c.id >= 0x40000000u, id.IsBuiltin()) << c.name;
    }
}

TEST_F(ShaderPropertyNameTest, UnknownIDsReadAsNoninit)
{
    // One registered name means the map is not empty, so 57 fails for lying past its end. The last
    // ID has a valid vector tag but a row without a name.
    Name("_MainTex");
    EXPECT_STREQ("<noninit>", FastPropertyName().GetName());
    EXPECT_STREQ("<noninit>", FastPropertyName(57).GetName());
    EXPECT_STREQ("<noninit>", FastPropertyName(0x40000000 | 200).GetName());
}

TEST_F(ShaderPropertyNameTest, BuiltinSearchesGiveCanonicalRows)
{
    int row = -1;
    EXPECT_TRUE(FindBuiltinVectorName("glstate_light2_position", &row));
    EXPECT_EQ(6, row);
    EXPECT_TRUE(FindBuiltinMatrixName("kestrom_World2Shadow1", &row));
    EXPECT_EQ(3, row);
    // The row pointer may be null when only the yes or no matters.
    EXPECT_TRUE(FindBuiltinTextureName("greyscaleRamp", nullptr));
    EXPECT_FALSE(FindBuiltinVectorName("_MainTex_ST", &row));
    EXPECT_FALSE(FindBuiltinTextureName("White", &row));
    EXPECT_STREQ("kestrom_FogColor", GetBuiltinVectorName(60));
    EXPECT_STREQ("_ProjectorClip", GetBuiltinMatrixName(9));
    EXPECT_STREQ("bump", GetBuiltinTextureName(7));
}

// Sixteen slots, 0 to 15, are fixed, and new keywords take 16 to 30. Every later one shares 31, so
// OVERFLOW_A and OVERFLOW_B cannot be told apart. Keywords placed before the overflow keep their
// own index.
TEST_F(ShaderPropertyNameTest, KeywordsHaveFixedIndicesAndOverflowIntoBit31)
{
    EXPECT_EQ(6, ShaderKeywordMap::Create("SHADOWS_DEPTH"));
    EXPECT_EQ(15, ShaderKeywordMap::Create("SOFTPARTICLES_ON"));
    EXPECT_EQ(16, ShaderKeywordMap::Create("MY_FIRST"));
    EXPECT_EQ(16, ShaderKeywordMap::Create("MY_FIRST"));
    for (int index = 17; index <= 30; ++index)
        EXPECT_EQ(index, ShaderKeywordMap::Create(("MY_" + std::to_string(index)).c_str()));
    EXPECT_EQ(31, ShaderKeywordMap::Create("OVERFLOW_A"));
    EXPECT_EQ(31, ShaderKeywordMap::Create("OVERFLOW_A"));
    EXPECT_EQ(31, ShaderKeywordMap::Create("OVERFLOW_B"));
    EXPECT_EQ(30, ShaderKeywordMap::Create("MY_30"));

    EXPECT_EQ(0x80000000u, ShaderKeywordBit(31));
    // Shifting a 32-bit value by 32 is undefined in C++, so an index out of range has to give an
    // empty mask. Enabling keyword 40 below therefore changes nothing.
    EXPECT_EQ(0u, ShaderKeywordBit(32));
    const uint32_t saved = g_ShaderKeywords;
    EnableShaderKeyword(13);
    EnableShaderKeyword(40);
    EXPECT_EQ(saved | (1u << 13), g_ShaderKeywords);
    DisableShaderKeyword(13);
    EXPECT_EQ(saved, g_ShaderKeywords);
}

// Materials read on the loading thread register names while the main
// thread registers its own: each name gets exactly one ID, and ordinary IDs
// stay dense. Run under the thread sanitizer, this also shows the maps are
// guarded.
TEST_F(ShaderPropertyNameTest, NamesRegisteredFromTwoThreadsGetOneIDEach)
{
    const int kNames = 300;
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i)
        names.push_back("_Prop" + std::to_string(i));

    // The two threads walk the list from opposite ends, so each registers new names while also
    // meeting names the other has added. Index 0 backwards is 299. Keyword creation and reading
    // names back run in the same loop to exercise those paths concurrently as well.
    auto registerAll = [&](std::vector<int>& ids, bool backwards)
    {
        for (int i = 0; i < kNames; ++i)
        {
            const int index = backwards ? kNames - 1 - i : i;
            ids[index] = Name(names[index].c_str()).index;
            ShaderKeywordMap::Create(names[index].c_str());
            FastPropertyName(ids[index]).GetName();
        }
    };
    // Each thread writes to its own vector, sized beforehand so that no element moves. The shared
    // names are only read.
    std::vector<int> loadingIDs(kNames), mainIDs(kNames);
    // std::thread copies its arguments, so std::ref is needed for the IDs to land in loadingIDs.
    std::thread loading(registerAll, std::ref(loadingIDs), false);
    registerAll(mainIDs, true);
    // The join must come before loadingIDs is read below.
    loading.join();

    EXPECT_EQ(loadingIDs, mainIDs);
    const std::set<int> distinct(mainIDs.begin(), mainIDs.end());
    // 300 distinct IDs with a lowest of 0 and a highest of 299 leave no gap and no duplicate.
    EXPECT_EQ(static_cast<size_t>(kNames), distinct.size());
    EXPECT_EQ(0, *distinct.begin());
    EXPECT_EQ(kNames - 1, *distinct.rbegin());
    for (int i = 0; i < kNames; ++i)
        EXPECT_EQ(names[i], FastPropertyName(mainIDs[i]).GetName());
}
} // namespace
