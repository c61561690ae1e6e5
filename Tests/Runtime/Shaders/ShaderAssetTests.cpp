// Shaders parsed into runtime shaders on a GL recorder: the subshader choice,
// queues and pruning, the conversion's messages and "UsePass"/"Fallback"
// references between shader assets (with the reparse and cycle cases), the
// shader asset's default-shader fallback, and what applying an authored pass
// sends to the device.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/GpuProgram.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/GfxTestFixtures.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"

#include <climits>
#include <cstring>
#include <memory>

namespace
{
using ShaderKit::IntShader;

// A pass no device here can run: its vertex program is one of the kinds this
// renderer drops.
const char kProgramPass[] = "Pass { Program \"vp\" { SubProgram \"gles \" { \"!!GLES\" } } }";

std::string ShaderText(const std::string& name, const std::string& body)
{
    return "Shader \"" + name + "\" { " + body + " }";
}

std::string Messages(const ShaderErrors& errors)
{
    std::string text;
    for (const ShaderError& error : errors)
        text += (text.empty() ? "" : "; ") + std::string(error.warning ? "warning " : "") + error.message + "@" +
                std::to_string(error.line);
    return text;
}
} // namespace

class ShaderAssetTest : public RecordedDeviceTest
{
protected:
    void SetUp() override
    {
        RecordedDeviceTest::SetUp();
        m_World.Start();
    }
    void TearDown() override
    {
        m_World.Stop();
        RecordedDeviceTest::TearDown();
    }

    // Parses text on its own; the shader and its messages.
    std::unique_ptr<IntShader> Parse(const std::string& text, ShaderErrors& errors)
    {
        std::unique_ptr<ShaderKit::ParserShader> tree;
        return std::unique_ptr<IntShader>(ShaderKit::ParseShader(text.data(), text.size(), tree, errors));
    }

    ShaderAssetWorld m_World;
};

TEST_F(ShaderAssetTest, SubshadersAreChosenPerRenderPathByLevelOfDetail)
{
    struct Case
    {
        const char* body;
        int maximumLOD;
        int chosen[4];
    } cases[] = {
        // A (LOD 300, vertex-lit) is too detailed; B (LOD 100, forward and vertex-lit) serves both.
        {"SubShader { LOD 300 Pass { Tags { LightMode = Vertex } } } "
         "SubShader { LOD 100 Pass { Tags { LightMode = Vertex } } Pass { Tags { LightMode = ForwardBase } } }",
         200, {1, -1, 1, -1}},
        // Forward would take B, but vertex-lit already has the earlier A.
        {"SubShader { Pass { Tags { LightMode = Vertex } } } SubShader { Pass { Tags { LightMode = ForwardBase } } }",
         INT_MAX, {0, -1, -1, -1}},
        // No light mode and lighting off: vertex-lit and forward.
        {"SubShader { Pass { } }", INT_MAX, {0, -1, 0, -1}},
        {"SubShader { Pass { Tags { LightMode = VertexLM } } Pass { Tags { LightMode = PrepassBase } } }", INT_MAX,
         {-1, 0, -1, 0}},
    };
    const int savedLOD = ShaderKit::g_GlobalMaximumShaderLOD;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        ShaderKit::g_GlobalMaximumShaderLOD = c.maximumLOD;
        ShaderErrors errors;
        std::unique_ptr<IntShader> shader = Parse(ShaderText("Paths", c.body), errors);
        ASSERT_NE(nullptr, shader) << Messages(errors);
        shader->PostLoad();
        for (int level = 0; level < 4; ++level)
            EXPECT_EQ(c.chosen[level], shader->chosenSubShader[level]) << "level " << level;
    }
    ShaderKit::g_GlobalMaximumShaderLOD = savedLOD;
}

TEST_F(ShaderAssetTest, QueueAndProjectorFlagComeFromTheFirstSubshadersTags)
{
    struct Case
    {
        const char* tags;
        int queue;
        bool ignoreProjector;
        bool undefined;
    } cases[] = {
        {"\"Queue\" = \"Overlay\"", 4000, false, false},
        {"\"Queue\" = \"Geometry-1\"", 1999, false, false},
        {"\"Queue\" = \"transparent-100\"", 2900, false, false},
        {"\"Queue\" = \"AlphaTest+5\" \"IgnoreProjector\" = \"True\"", 2455, true, false},
        {"\"Queue\" = \"Geometryx\"", 2000, false, true},
        {"\"Queue\" = \"Later\"", 2000, false, true},
        {"\"IgnoreProjector\" = \"False\"", 2000, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tags);
        LogCapture log;
        ShaderErrors errors;
        std::unique_ptr<IntShader> shader =
            Parse(ShaderText("Queues", std::string("SubShader { Tags { ") + c.tags + " } Pass { } }"), errors);
        ASSERT_NE(nullptr, shader) << Messages(errors);
        shader->PostLoad();
        EXPECT_EQ(c.queue, shader->queue);
        EXPECT_EQ(c.ignoreProjector, shader->ignoreProjector);
        EXPECT_EQ(c.undefined ? 1 : 0, log.Count("Undefined Queue: '"));
    }
}

// An unsupported shadow pass second of three used to stay counted while the
// last pass fell out of the count: it now waits behind the counted passes.
TEST_F(ShaderAssetTest, UnsupportedShadowPassesMoveBehindTheCountedPasses)
{
    ShaderErrors errors;
    std::unique_ptr<IntShader> shader = Parse(
        ShaderText("Shadows", std::string("SubShader { Pass { Name \"FIRST\" } "
                                          "Pass { Name \"CASTER\" Tags { LightMode = ShadowCaster } "
                                          "Program \"vp\" { SubProgram \"gles \" { \"!!GLES\" } } } "
                                          "Pass { Name \"LAST\" } }")),
        errors);
    ASSERT_NE(nullptr, shader) << Messages(errors);
    ASSERT_EQ(1, shader->GetSubShaderCount());
    const ShaderKit::SubShader& subShader = shader->GetSubShader(0);
    ASSERT_EQ(3u, subShader.passes.size());
    EXPECT_EQ(2, subShader.passCount);
    EXPECT_EQ("FIRST", subShader.passes[0]->GetName());
    EXPECT_EQ("LAST", subShader.passes[1]->GetName());
    EXPECT_EQ("CASTER", subShader.passes[2]->GetName());
    // Only counted passes are found by light mode.
    EXPECT_EQ(nullptr, shader->GetPassWithLightMode("shadowcaster"));

    // Any other unsupported pass drops its subshader; a lightmapped RGBM pass only itself.
    std::unique_ptr<IntShader> dropped = Parse(
        ShaderText("Dropped", std::string("SubShader { Pass { } ") + kProgramPass + " } SubShader { Pass { } }"),
        errors);
    ASSERT_NE(nullptr, dropped) << Messages(errors);
    EXPECT_EQ(1, dropped->GetSubShaderCount());
    std::unique_ptr<IntShader> rgbm = Parse(
        ShaderText("RGBM", "SubShader { Pass { } Pass { Tags { LightMode = VertexLMRGBM } "
                           "Program \"vp\" { SubProgram \"gles \" { \"!!GLES\" } } } }"),
        errors);
    ASSERT_NE(nullptr, rgbm) << Messages(errors);
    EXPECT_EQ(1u, rgbm->GetSubShader(0).passes.size());
    EXPECT_EQ(1, rgbm->GetSubShader(0).passCount);
}

TEST_F(ShaderAssetTest, ConversionReportsWhatItDropsOrIgnores)
{
    Shader* other = m_World.MakeShader(
        ShaderText("Other", "SubShader { Pass { Name \"Base\" } Pass { Name \"Base\" Cull Off } Pass { Name \"X\" } }"));
    m_World.Publish({{other, "Other"}});

    struct Case
    {
        const char* body;
        const char* messages;
        bool converted;
        int passes; // of the first subshader, when converted
    } cases[] = {
        {"SubShader { UsePass \"Other/BASE\" }", "", true, 2},
        {"SubShader { UsePass \"Other/base\" } SubShader { Pass { } }", "", true, 1},
        {"SubShader { UsePass \"NoSlash\" } SubShader { Pass { } }",
         "UsePass: unable to separate shader/passname part in 'NoSlash'@-1", true, 1},
        {"SubShader { UsePass \"/BASE\" } SubShader { Pass { } }",
         "UsePass: unable to separate shader/passname part in '/BASE'@-1", true, 1},
        {"SubShader { UsePass \"Missing/BASE\" }", "warning No subshaders can run on this graphics card@-1", false, 0},
        {"SubShader { UsePass \"Missing/BASE\" } Fallback Off", "", true, 0},
        {"SubShader { Pass { } } Fallback \"Self\"", "warning can't fallback to the same shader name 'Self'@0", true,
         1},
        {"SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"abcdefghijklmn\" } } } } SubShader { Pass { } }",
         "Unrecognized program string: abcdefghij ...@-1", true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        ShaderErrors errors;
        std::unique_ptr<IntShader> shader = Parse(ShaderText("Self", c.body), errors);
        EXPECT_EQ(c.messages, Messages(errors));
        ASSERT_EQ(c.converted, shader != nullptr);
        if (shader == nullptr || c.passes == 0)
            continue;
        EXPECT_EQ(c.passes, shader->GetSubShader(0).passCount);
        EXPECT_TRUE(shader->fallbackName.empty());
    }
    // UsePass shares the passes and lists the shader it took them from.
    ShaderErrors errors;
    std::unique_ptr<IntShader> user = Parse(ShaderText("User", "SubShader { UsePass \"Other/BASE\" }"), errors);
    ASSERT_NE(nullptr, user);
    EXPECT_EQ(other->GetShaderKitShader()->GetSubShader(0).passes[0], user->GetSubShader(0).passes[0]);
    EXPECT_EQ(2, user->GetSubShader(0).passes[0]->GetRefCount());
    EXPECT_EQ(std::vector<int>{other->GetInstanceID()}, user->usedShaders);
}

// A used pass may itself have come through "UsePass": shaders that each use
// the one below k times multiplied their passes by k a level (five of 60
// uses, 3.7 KB, made 13 million passes). A subshader takes at most 256
// passes so; a use past that drops it, as a use that names none does, and
// the levels above find nothing to use.
TEST_F(ShaderAssetTest, UsePassChainsStopAtTheMostPassesASubShaderTakes)
{
    std::vector<std::pair<Shader*, std::string>> published = {
        {m_World.MakeShader(ShaderText("L0", "SubShader { Pass { Name \"X\" } }")), "L0"}};
    m_World.Publish(published);
    const auto uses = [](const std::string& path, int count) {
        std::string body = "SubShader { ";
        for (int i = 0; i < count; ++i)
            body += "UsePass \"" + path + "\" ";
        return body + "} Fallback Off";
    };
    struct Level
    {
        const char* name;
        std::string body;
        int passes; // of the first subshader; -1: none
        const char* message;
    };
    const Level levels[] = {
        {"L1", uses("L0/X", 60), 60, ""},
        {"L2", uses("L1/X", 4), 240, ""},
        {"L3", uses("L1/X", 60), -1, "UsePass: 'L1/X' would take the subshader past 256 passes@-1"},
        {"L4", uses("L3/X", 60), -1, ""},
    };
    for (const Level& level : levels)
    {
        SCOPED_TRACE(level.name);
        ShaderErrors errors;
        std::unique_ptr<IntShader> shader = Parse(ShaderText(level.name, level.body), errors);
        ASSERT_NE(nullptr, shader) << Messages(errors);
        EXPECT_EQ(level.message, Messages(errors));
        if (level.passes < 0)
            EXPECT_EQ(0, shader->GetSubShaderCount());
        else
            EXPECT_EQ(level.passes, shader->GetSubShader(0).passCount);
        published.push_back({m_World.MakeShader(ShaderText(level.name, level.body)), level.name});
        m_World.Publish(published);
    }
}

// Copied, a chain of n shaders, each falling back to the one before, held
// n^2/2 subshaders (1,000 of 60 bytes: 128 million pass references in 39
// s). Linked, a short chain is reached whole through its links, and a long
// one only as far as the links that were not cut: a chain made from the
// bottom up is cut each 33 shaders, so the top of 100 (C100) reaches C99,
// where the last cut left it.
TEST_F(ShaderAssetTest, FallbackChainsReachWhatTheirLinksReach)
{
    const auto references = [](const IntShader& shader) {
        size_t count = 0;
        for (int i = 0; i < shader.GetSubShaderCount(); ++i)
            count += 1 + shader.GetSubShader(i).passes.size();
        return count;
    };
    std::string wide = "SubShader { ";
    for (int i = 0; i < 256; ++i)
        wide += "Pass { Name \"X\" } ";
    struct Chain
    {
        std::string first;  // the bottom shader's body
        std::string level;  // every other shader's, before its fallback
        int length;
        size_t mostReferences; // of the top shader
    };
    const Chain chains[] = {
        // Each level's own 5 on the bottom's 3, all taken.
        {"SubShader { Pass { } Pass { } }", "SubShader { Pass { } } SubShader { Pass { } Pass { } }", 4, 3 + 4 * 5},
        // Its own subshader of 257 and C99's.
        {wide + "}", "SubShader { UsePass \"C0/X\" }", 100, 2 * 257},
    };
    LogCapture log;
    for (const Chain& chain : chains)
    {
        std::vector<std::pair<Shader*, std::string>> published = {{m_World.MakeShader(ShaderText("C0", chain.first)), "C0"}};
        m_World.Publish(published);
        Shader* top = nullptr;
        for (int level = 1; level <= chain.length; ++level)
        {
            const std::string name = "C" + std::to_string(level);
            top = m_World.MakeShader(
                ShaderText(name, chain.level + " Fallback \"C" + std::to_string(level - 1) + "\""));
            published.push_back({top, name});
            m_World.Publish(published);
        }
        const IntShader& shader = *top->GetShaderKitShader();
        EXPECT_EQ(chain.mostReferences, references(shader)) << chain.length << " levels";
    }
    EXPECT_EQ(3, log.Count("longer than 32 shaders")); // at C33, C66 and C99
}

TEST_F(ShaderAssetTest, AUsePassShaderNameLongerThanTheNameBufferIsRejected)
{
    Shader* longNamed = m_World.MakeShader(ShaderText(std::string(300, 'L'), "SubShader { Pass { Name \"P\" } }"));
    m_World.Publish({{longNamed, std::string(300, 'L')}});
    const std::string path = std::string(300, 'L') + "/P";
    ShaderErrors errors;
    std::unique_ptr<IntShader> shader =
        Parse(ShaderText("User", "SubShader { UsePass \"" + path + "\" } SubShader { Pass { } }"), errors);
    ASSERT_NE(nullptr, shader);
    EXPECT_EQ("UsePass: unable to separate shader/passname part in '" + path + "'@-1", Messages(errors));
    EXPECT_EQ(1, shader->GetSubShaderCount());
}

TEST_F(ShaderAssetTest, DefaultsStatesAndFallbacksAreConverted)
{
    Shader* base = m_World.MakeShader(ShaderText("Base", "SubShader { Tags { Mark = Base } Pass { } }"));
    m_World.Publish({{base, "Base"}});
    ShaderErrors errors;
    std::unique_ptr<IntShader> shader =
        Parse("Shader \"Converted\" { Properties { _Tint (\"Tint\", Color) = (1,0,0,1) "
              "_Gloss (\"Gloss\", Range (0, 2)) = 1.5 _MainTex (\"Base\", 2D) = \"white\" { } } "
              "SubShader { Pass { Offset 1.5, 2.7 } } Dependency \"Helper\" = \"Nowhere\" Fallback \"Base\" }",
              errors);
    ASSERT_NE(nullptr, shader) << Messages(errors);
    const ShaderKit::PropertySheet& defaults = *shader->defaultProperties;
    const ShaderKit::ShaderVector* tint = defaults.FindVector(Name("_Tint"));
    ASSERT_NE(nullptr, tint);
    EXPECT_EQ((std::vector<float>{1, 0, 0, 1}), std::vector<float>(tint->v, tint->v + 4));
    ASSERT_NE(nullptr, defaults.FindFloat(Name("_Gloss")));
    EXPECT_FLOAT_EQ(1.5f, *defaults.FindFloat(Name("_Gloss")));
    EXPECT_TRUE(defaults.HasTexture(Name("_MainTex")));

    const DeviceRasterState* raster = shader->GetSubShader(0).passes[0]->GetState().rasterState;
    ASSERT_NE(nullptr, raster);
    EXPECT_EQ(2, raster->sourceState.depthBias);
    EXPECT_FLOAT_EQ(1.5f, raster->sourceState.slopeScaledDepthBias);

    // The fallback's subshader follows, sharing its pass.
    ASSERT_EQ(2, shader->GetSubShaderCount());
    EXPECT_EQ(ShaderKit::GetTagID("Base"), shader->GetSubShader(1).tags.at(ShaderKit::GetTagID("Mark")));
    EXPECT_EQ(base->GetShaderKitShader()->GetSubShader(0).passes[0], shader->GetSubShader(1).passes[0]);
    EXPECT_EQ(std::vector<int>{base->GetInstanceID()}, shader->usedShaders);
    ASSERT_NE(nullptr, shader->GetDependency("Helper"));
    EXPECT_EQ("Nowhere", *shader->GetDependency("Helper"));
    EXPECT_EQ(nullptr, shader->GetDependency("helper"));
}

TEST_F(ShaderAssetTest, MissingFallbacksAndDependenciesArePrinted)
{
    ShaderErrors errors;
    std::unique_ptr<IntShader> shader;
    const std::string printed = CaptureConsole([&] {
        shader = Parse(ShaderText("Lonely", "SubShader { Pass { } } Dependency \"Helper\" = \"Nowhere\" Fallback \"Missing\""),
                       errors);
    });
    ASSERT_NE(nullptr, shader);
    EXPECT_EQ(1, shader->GetSubShaderCount());
    EXPECT_NE(std::string::npos, printed.find("Shader 'Lonely': fallback shader 'Missing' not found\n")) << printed;
    EXPECT_NE(std::string::npos, printed.find("Shader 'Lonely': dependency 'Helper' shader 'Nowhere' not found\n"));
}

TEST_F(ShaderAssetTest, ShaderAssetsFallBackToTheMagentaDefault)
{
    struct Case
    {
        const char* text;
        bool supported;
        const char* printed;
        const char* logged;
    } cases[] = {
        {"Shader \"Good\" { SubShader { Pass { } } }", true, "", nullptr},
        {"Shader \"Broken\" { SubShader { Pass { Blend } } }", false, "Unsupported: Broken\n",
         "Shader error in 'Broken': Parse error: syntax error at line 1"},
        {"Shader \"OnlyProgram\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"!!GLES\" } } } } }",
         false, "Unsupported: OnlyProgram\n",
         "Shader warning in 'OnlyProgram': No subshaders can run on this graphics card at line -1"},
        {"Shader \"X\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"!!GLES\" } } } } Fallback Off }",
         false, "", "No valid subshaders in 'X'.shader"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        LogCapture log(false);
        Shader* shader = m_World.made.Produce<Shader>();
        bool supported = false;
        const std::string printed = CaptureConsole([&] { supported = shader->SetScriptText(c.text); });
        EXPECT_EQ(c.supported, supported);
        EXPECT_EQ(c.supported, shader->IsSupported());
        EXPECT_EQ(c.printed[0] != '\0', printed.find("Unsupported: ") != std::string::npos) << printed;
        EXPECT_NE(std::string::npos, printed.find(c.printed)) << printed;
        if (c.logged != nullptr)
        {
            EXPECT_EQ(1, log.Count(c.logged));
        }
        if (!c.supported)
        {
            EXPECT_EQ(Shader::GetDefaultShaderKitShader(), shader->GetShaderKitShader());
        }
    }
    // The asset's name is the one its text declares.
    Shader* named = m_World.MakeShader(ShaderText("B", "SubShader { Pass { } }"));
    named->SetName("A");
    EXPECT_STREQ("B", named->GetName());
    EXPECT_EQ("B", named->GetDeclaredName());
}

TEST_F(ShaderAssetTest, ProgramTextsAreDroppedAndOnlyUnrecognisedOnesReported)
{
    ShaderErrors errors;
    EXPECT_FALSE(ShaderKit::CanCreateProgramFromText("!!GLES\nvoid main() {}"));
    EXPECT_FALSE(ShaderKit::CanCreateProgramFromText("3.0-!!ARBfp1.0"));
    EXPECT_EQ("@TODO: found ATIfs1.0 shader; those are not supported anymore\n",
              CaptureConsole([] { EXPECT_FALSE(ShaderKit::CanCreateProgramFromText("!!ATIfs1.0")); }));
    EXPECT_TRUE(ShaderKit::CanCreateProgramFromText("abcdefghijklmn"));

    EXPECT_EQ(nullptr, ShaderKit::CreateGpuProgram("abcdefghijklmn", errors));
    EXPECT_EQ(nullptr, ShaderKit::CreateGpuProgram("", errors));
    EXPECT_EQ("Shader had programs with errors, disabling subshader\n",
              CaptureConsole([&] { EXPECT_EQ(nullptr, ShaderKit::CreateGpuProgram("!!error", errors)); }));
    EXPECT_EQ(nullptr, ShaderKit::CreateGpuProgram("short", errors));
    EXPECT_EQ("Empty program string@-1; Unrecognized program string: abcdefghij ...@-1; "
              "Unrecognized program string: short ...@-1",
              Messages(errors));
    // A text the cache has seen is not reported again.
    errors.Clear();
    ShaderKit::CreateGpuProgram("abcdefghijklmn", errors);
    EXPECT_TRUE(errors.IsEmpty());
}

// A shader whose own "UsePass" names itself, reparsed: the lookup of the
// shader being parsed finds nothing, and the old parsed form is freed only
// once the new one is in place.
TEST_F(ShaderAssetTest, AReparseReachedByItsOwnUsePassFindsNothing)
{
    Shader* self = m_World.MakeShader(ShaderText("Self", "SubShader { Pass { Name \"P\" } }"));
    m_World.Publish({{self, "Self"}});
    ASSERT_TRUE(self->IsSupported());

    EXPECT_TRUE(self->SetScriptText(
        ShaderText("Self", "SubShader { UsePass \"Self/P\" } SubShader { Pass { Name \"Q\" } }")));
    ASSERT_EQ(1, self->GetShaderKitShader()->GetSubShaderCount());
    EXPECT_EQ("Q", self->GetShaderKitShader()->GetSubShader(0).passes[0]->GetName());
    EXPECT_FALSE(self->SetScriptText(ShaderText("Self", "SubShader { UsePass \"Self/Q\" }")));
}

namespace
{
// "S<index>", falling back to the shader before it (the first to none, or to
// fallbackOfFirst).
std::string ChainedShaderText(int index, const std::string& fallbackOfFirst = std::string())
{
    const std::string fallback = index > 0 ? "S" + std::to_string(index - 1) : fallbackOfFirst;
    return ShaderText("S" + std::to_string(index), "SubShader { Tags { Mark = S" + std::to_string(index) +
                                                       " } Pass { } }" +
                                                       (fallback.empty() ? "" : " Fallback \"" + fallback + "\""));
}

std::vector<Shader*> MakeUnparsedChain(ShaderAssetWorld& world, int length, const std::string& fallbackOfFirst)
{
    std::vector<Shader*> shaders;
    std::vector<std::pair<Shader*, std::string>> names;
    for (int i = 0; i < length; ++i)
    {
        shaders.push_back(world.MakeUnparsedShader(ChainedShaderText(i, fallbackOfFirst)));
        names.emplace_back(shaders.back(), "S" + std::to_string(i));
    }
    world.Publish(names);
    return shaders;
}

void DestroyShaders(const std::vector<Shader*>& shaders)
{
    for (Shader* shader : shaders)
        DestroySingleObject(shader);
}
} // namespace

// S0 -> S(n-1) -> ... -> S1 -> S0, all but S0 waiting for their parse: S0's
// reparse parses the others on demand, and S1's fallback lookup of S0 (being
// parsed) is the one cut, with one error.
TEST_F(ShaderAssetTest, AFallbackCycleIsCutAtTheShaderBeingParsedWithOneError)
{
    for (int length : {2, 3, 5})
    {
        const std::string last = "S" + std::to_string(length - 1);
        std::vector<Shader*> cycle = MakeUnparsedChain(m_World, length, last);
        bool supported = false;
        LogCapture log(false);
        const std::string printed = CaptureConsole([&] { supported = cycle[0]->SetScriptText(cycle[0]->GetScriptText()); });
        EXPECT_TRUE(supported);
        EXPECT_EQ(std::string::npos, printed.find("not found")) << printed;
        EXPECT_EQ(1, log.CountOfType(LogType_Error)) << length;
        EXPECT_EQ(1, log.Count("Shader 'S1': fallback shader 'S0' falls back to it in a cycle")) << length;
        for (int i = 0; i < length; ++i)
            EXPECT_FALSE(cycle[static_cast<size_t>(i)]->NeedsParsing());
        ASSERT_EQ(1, cycle[1]->GetShaderKitShader()->GetSubShaderCount());
        const IntShader* first = cycle[0]->GetShaderKitShader();
        ASSERT_EQ(length, first->GetSubShaderCount());
        const int mark = ShaderKit::GetTagID("Mark");
        EXPECT_EQ(ShaderKit::GetTagID(last.c_str()), first->GetSubShader(1).tags.at(mark));
        EXPECT_EQ(ShaderKit::GetTagID("S1"), first->GetSubShader(length - 1).tags.at(mark));
        EXPECT_EQ(std::vector<int>{cycle.back()->GetInstanceID()}, first->usedShaders);
        DestroyShaders(cycle);
    }
}

// A chain of shaders each falling back to the one before links each fallback
// once, sharing its subshaders instead of copying the chain behind it. A
// chain longer than the most links is cut with one error per cut: parsed from
// the first shader on, each cut starts a new chain; parsed from the last,
// the parses waiting on each other stop at the same depth. (Copied, 3,000
// shaders made 4.5 million subshaders and nested 3,000 parses.)
TEST_F(ShaderAssetTest, AFallbackChainIsLinkedNotCopiedAndCutPastTheMostLinks)
{
    const int most = ShaderKit::kMostFallbackLinks;
    struct Case
    {
        int length;
        bool fromTheLast;
        int lastSubShaders, errors;
    };
    const Case cases[] = {
        {1, false, 1, 0},
        {2, false, 2, 0},
        {most + 1, false, most + 1, 0},
        {most + 2, false, 1, 1},
        {3000, false, 2999 % (most + 1) + 1, 2999 / (most + 1)},
        {2, true, 2, 0},
        {most + 1, true, most + 1, 0},
        {most + 2, true, most + 1, 1},
        {3000, true, most + 1, 1},
    };
    for (const Case& c : cases)
    {
        std::vector<Shader*> chain = MakeUnparsedChain(m_World, c.length, std::string());
        LogCapture log(false);
        if (c.fromTheLast)
            chain.back()->GetShaderKitShader();
        else
            for (Shader* shader : chain)
                shader->GetShaderKitShader();
        EXPECT_EQ(c.errors, log.CountOfType(LogType_Error)) << c.length << " " << c.fromTheLast;

        const IntShader* last = chain.back()->GetShaderKitShader();
        ASSERT_EQ(c.lastSubShaders, last->GetSubShaderCount()) << c.length << " " << c.fromTheLast;
        EXPECT_LE(last->GetFallbackLinks(), most);
        for (int i = 0; i < c.lastSubShaders; ++i)
        {
            Shader* owner = chain[chain.size() - 1 - static_cast<size_t>(i)];
            EXPECT_EQ(&owner->GetShaderKitShader()->GetSubShader(0), &last->GetSubShader(i)) << i;
        }
        EXPECT_EQ(0, last->chosenSubShader[ShaderKit::kRenderPathVertexLit]);
        DestroyShaders(chain);
    }
}

TEST_F(ShaderAssetTest, ApplyingAnAuthoredPassSendsItsStateOnceAndNothingTheSecondTime)
{
    Shader* shader = m_World.MakeShader(
        "Shader \"Authored\" { Properties { _Color (\"Color\", Color) = (1,0,0,1) _MainTex (\"Base\", 2D) = \"white\" { } "
        "_Cutoff (\"Cutoff\", Float) = 0.25 } SubShader { Pass { "
        "Blend SrcAlpha OneMinusSrcAlpha ZWrite Off ZTest LEqual Cull Off AlphaTest Greater [_Cutoff] "
        "Fog { Mode Linear Range 0, 40 } Lighting On ColorMaterial AmbientAndDiffuse "
        "Material { Specular [_Color] Shininess 0.5 } "
        "SetTexture [_MainTex] { combine texture * primary } } } }");
    ASSERT_TRUE(shader->IsSupported());
    Material* material = m_World.MakeMaterial(shader);
    ASSERT_EQ(1, material->GetPassCount());
    m_GL.Clear();

    ASSERT_NE(nullptr, material->SetPass(0));
    SCOPED_TRACE(m_GL.Describe());
    EXPECT_TRUE(m_GL.Has("Enable", {GL_FOG}));
    EXPECT_TRUE(m_GL.Has("Fogx", {GL_FOG_MODE, GL_LINEAR}));
    EXPECT_TRUE(m_GL.Has("Fogf", {GL_FOG_END, 40}));
    EXPECT_TRUE(m_GL.Has("Enable", {GL_LIGHTING}));
    EXPECT_TRUE(m_GL.Has("Enable", {GL_COLOR_MATERIAL}));
    bool sawRedSpecular = false;
    for (const GLCall& call : m_GL.Find("Materialfv"))
        if (call.args.size() >= 2 && call.args[1] == GL_SPECULAR)
            sawRedSpecular = call.floats == std::vector<float>{1, 0, 0, 1};
    EXPECT_TRUE(sawRedSpecular);
    EXPECT_TRUE(m_GL.Has("BlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_TRUE(m_GL.Has("AlphaFunc", {GL_GREATER, 0.25}));
    EXPECT_TRUE(m_GL.Has("DepthFunc", {GL_LEQUAL}));
    EXPECT_TRUE(m_GL.Has("DepthMask", {GL_FALSE}));
    EXPECT_TRUE(m_GL.Has("Disable", {GL_CULL_FACE}));
    EXPECT_TRUE(m_GL.Has("TexEnvi", {GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE}));

    // Lit, the device cannot vouch for the ambient and diffuse colours it
    // gave GL: only those go again.
    m_GL.Clear();
    EXPECT_NE(nullptr, material->SetPass(0));
    EXPECT_EQ(2u, m_GL.Calls().size()) << m_GL.Describe();
    EXPECT_TRUE(m_GL.Has("Materialfv", {GL_FRONT_AND_BACK, GL_AMBIENT}));
    EXPECT_TRUE(m_GL.Has("Materialfv", {GL_FRONT_AND_BACK, GL_DIFFUSE}));

    // Unlit, nothing at all.
    Material* unlit = m_World.MakeMaterial(m_World.MakeShader(
        "Shader \"Unlit\" { SubShader { Pass { Blend One One ZTest Always SetTexture [_MainTex] { combine texture } } } }"));
    unlit->SetPass(0);
    m_GL.Clear();
    EXPECT_NE(nullptr, unlit->SetPass(0));
    EXPECT_EQ(0u, m_GL.Calls().size()) << m_GL.Describe();
}

