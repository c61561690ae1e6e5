// The shader language's grammar: what each construct builds, state
// inheritance through the block nesting, programs, and the errors that
// stop a parse. Trees are compared field by field with what the text says.

#include "External/shaderkit/Library/ShaderLanguage.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderTextSamples.h"

#include <climits>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace ShaderKit;

namespace
{
// Fixture that turns a shader text into a tree and keeps the errors of the latest parse in
// m_Errors. Tests look at both: the tree through OnlyPass or directly, the errors through
// Messages.
class ShaderGrammarTest : public ShaderKitTest
{
protected:
    std::unique_ptr<ParserShader> Parse(const std::string& text, int rendererKind = kShaderRendererGLES)
    {
        // Errors of an earlier parse are dropped first, so a test may parse several texts and
        // Messages speaks only of the last one.
        m_Errors.Clear();
        return ParseShaderText(text.data(), text.size(), rendererKind, m_Errors);
    }
    // The only pass of the only subshader of a text with these states at
    // the subshader's level and inside the pass.
    const ParserPass& OnlyPass(const ParserShader& shader)
    {
        // Expectations record a failure and carry on, so the caller must pass a tree that really
        // has a subshader with a normal pass. The returned reference points into that tree and is
        // valid only as long as the tree is.
        EXPECT_EQ(shader.subShaders.size(), 1u);
        EXPECT_EQ(shader.subShaders[0]->passes.size(), 1u);
        EXPECT_EQ(shader.subShaders[0]->passes[0]->type, kParserPassNormal);
        return static_cast<const ParserPass&>(*shader.subShaders[0]->passes[0]);
    }
    std::string Messages() const
    {
        // Joins the errors in order as message@line, for example "first@2; second@4". Warnings get
        // the word "warning" in front, so one string comparison checks text, line, kind and
        // number.
        std::string result;
        for (const ShaderError& error : m_Errors)
            result += (result.empty() ? "" : "; ") + std::string(error.warning ? "warning " : "") + error.message +
                      "@" + std::to_string(error.line);
        return result;
    }

    ShaderErrors m_Errors;
};

void ExpectSameFloat(const FloatVal& actual, const FloatVal& expected, const char* field)
{
    // Both parts matter: a number from the text and a reference to a property differ in the id
    // even when the values agree. Equality is exact, so an expected literal must be the very float
    // that the text yields.
    EXPECT_EQ(actual.value, expected.value) << field;
    EXPECT_EQ(actual.propertyId, expected.propertyId) << field;
}

void ExpectSameVector(const VectorVal& actual, const VectorVal& expected, const char* field)
{
    // A vector can refer to properties in two ways: one id for each component, as in "([_R], 0, 0,
    // [_A])", or one id for the whole, as in "[_Tint]". Both are compared.
    for (int i = 0; i < 4; ++i)
        ExpectSameFloat(actual.components[i], expected.components[i], field);
    EXPECT_EQ(actual.vectorPropertyId, expected.vectorPropertyId) << field;
}

// Compares field by field with expectations that do not stop, so one run shows all differences.
// Because untouched fields are compared too, a statement that changes a state it should leave
// alone also fails. A field added to ParserState needs a line here, or its differences go
// unnoticed.
void ExpectSameState(const ParserState& actual, const ParserState& expected)
{
    EXPECT_EQ(actual.name, expected.name);
    EXPECT_EQ(actual.zTest, expected.zTest);
    EXPECT_EQ(actual.alphaTest, expected.alphaTest);
    ExpectSameFloat(actual.alphaRef, expected.alphaRef, "alphaRef");
    ExpectSameFloat(actual.shininess, expected.shininess, "shininess");
    EXPECT_EQ(actual.cull, expected.cull);
    EXPECT_EQ(actual.zWrite, expected.zWrite);
    EXPECT_EQ(actual.lighting, expected.lighting);
    EXPECT_EQ(actual.alphaToMask, expected.alphaToMask);
    EXPECT_EQ(actual.srcBlend, expected.srcBlend);
    EXPECT_EQ(actual.dstBlend, expected.dstBlend);
    EXPECT_EQ(actual.srcBlendAlpha, expected.srcBlendAlpha);
    EXPECT_EQ(actual.dstBlendAlpha, expected.dstBlendAlpha);
    EXPECT_EQ(actual.colorMask, expected.colorMask);
    ExpectSameVector(actual.color, expected.color, "color");
    ExpectSameVector(actual.diffuse, expected.diffuse, "diffuse");
    ExpectSameVector(actual.ambient, expected.ambient, "ambient");
    ExpectSameVector(actual.specular, expected.specular, "specular");
    ExpectSameVector(actual.emission, expected.emission, "emission");
    EXPECT_EQ(actual.separateSpecular, expected.separateSpecular);
    ExpectSameFloat(actual.fogStart, expected.fogStart, "fogStart");
    ExpectSameFloat(actual.fogEnd, expected.fogEnd, "fogEnd");
    ExpectSameFloat(actual.fogDensity, expected.fogDensity, "fogDensity");
    ExpectSameVector(actual.fogColor, expected.fogColor, "fogColor");
    EXPECT_EQ(actual.fogMode, expected.fogMode);
    EXPECT_EQ(actual.offsetFactor, expected.offsetFactor);
    EXPECT_EQ(actual.offsetUnits, expected.offsetUnits);
    EXPECT_EQ(actual.colorMaterial, expected.colorMaterial);
    // Unbound targets are compared as well, so a slot outside the mask must still hold its
    // default.
    for (int target = 0; target < ParserChannels::kTargetCount; ++target)
        EXPECT_EQ(actual.channels.targets[target], expected.channels.targets[target]) << "target " << target;
    EXPECT_EQ(actual.channels.targetMask, expected.channels.targetMask);
    EXPECT_EQ(actual.channels.sourceMask, expected.channels.sourceMask);
    EXPECT_EQ(actual.tags, expected.tags);
    EXPECT_EQ(actual.lod, expected.lod);
}

// Bytes of a combiner word: (scale, first source, operation, second source).
uint32_t Word(int scale, int first, int operation, int second)
{
    return MakeCombinerWord(scale, first, operation, second);
}

TEST_F(ShaderGrammarTest, TheDefaultShaderText)
{
    // Pins the length of the text without its terminator, so an edit to it shows up here first.
    ASSERT_EQ(std::strlen(kDefaultShaderText), 150u);
    std::unique_ptr<ParserShader> shader = Parse(kDefaultShaderText);
    ASSERT_NE(shader, nullptr) << Messages();
    EXPECT_TRUE(m_Errors.IsEmpty());
    EXPECT_EQ(shader->name, "Default");
    const ParserPass& pass = OnlyPass(*shader);
    // Tags are compared by ID, and IDs ignore case, so the spelling here need not match the one in
    // the text.
    EXPECT_EQ(shader->subShaders[0]->tags, (ParserTags{{GetTagID("forcesupported"), GetTagID("TRUE")}}));
    // The expectation starts from the root state and changes only what the text sets: culling, and
    // the tags the pass inherits from its subshader.
    ParserState expected = MakeRootParserState();
    expected.cull = 0;
    expected.tags = shader->subShaders[0]->tags;
    ExpectSameState(pass.state, expected);
    ASSERT_EQ(pass.textureStages.size(), 1u);
    const ParserTexStage& stage = pass.textureStages[0];
    EXPECT_EQ(stage.textureProperty, Name("_Dummy").index);
    // A stage without a Matrix statement holds -1.
    EXPECT_EQ(stage.matrixProperty, -1);
    // Source 2 is the constant colour. A single expression serves both colour and alpha, so the
    // two words are the same.
    EXPECT_EQ(stage.colorCombiner, Word(1, 2, 0, 0));
    EXPECT_EQ(stage.alphaCombiner, Word(1, 2, 0, 0));
    EXPECT_TRUE(stage.hasConstantColor);
    ExpectSameVector(stage.constantColor, VectorVal::Literal(1, 0, 1, 1), "constantColor");
}

TEST_F(ShaderGrammarTest, TheRootStateFollowsTheGlobalFog)
{
    ParserState root = MakeRootParserState();
    EXPECT_EQ(root.zTest, 4);
    EXPECT_EQ(root.cull, 2);
    EXPECT_TRUE(root.zWrite);
    // All four channel bits are set. "ColorMask RG" gives 12 in the cases below, so red and green
    // are the bits 8 and 4.
    EXPECT_EQ(root.colorMask, 15);
    // The fog values are references to named properties instead of numbers, so a shader that says
    // nothing about fog takes them from outside.
    EXPECT_EQ(root.fogStart.propertyId, Name("kestrom_FogStart").index);
    EXPECT_EQ(root.fogEnd.propertyId, Name("kestrom_FogEnd").index);
    EXPECT_EQ(root.fogDensity.propertyId, Name("kestrom_FogDensity").index);
    EXPECT_EQ(root.fogColor.vectorPropertyId, Name("kestrom_FogColor").index);
    // The mode stays at -1 until a Fog block sets one, and "Mode Global" brings it back to this
    // value.
    EXPECT_EQ(root.fogMode, -1);
}

// One piece of shader text and the edit that turns a root state into the state its pass should
// have.
struct StateCase
{
    const char* states;
    std::function<void(ParserState&)> expect;
};

TEST_F(ShaderGrammarTest, RenderStatesReachThePass)
{
    // Where a case repeats a statement, the later one counts: "Blend One One Blend Off" ends at
    // the root state, hence the empty function. "AlphaTest Off" takes back the comparison but not
    // the reference value, so 0.5 remains.
    const StateCase kCases[] = {
        {"LOD 150.9", [](ParserState& s) { s.lod = 150; }},
        // Numbers past the int range clamp to it.
        {"LOD 99999999999", [](ParserState& s) { s.lod = INT_MAX; }},
        {"Name \"base\"", [](ParserState& s) { s.name = "BASE"; }},
        {"Blend SrcAlpha OneMinusSrcAlpha", [](ParserState& s) { s.srcBlend = s.srcBlendAlpha = 5, s.dstBlend = s.dstBlendAlpha = 10; }},
        {"Blend One One Blend Off", [](ParserState& s) {}},
        {"Blend One Zero, SrcAlpha DstAlpha", [](ParserState& s) { s.srcBlendAlpha = 5, s.dstBlendAlpha = 7; }},
        {"AlphaTest Greater [_Cutoff]", [](ParserState& s) { s.alphaTest = 5, s.alphaRef = FloatVal::Property(Name("_Cutoff").index); }},
        {"AlphaTest LEqual 0.5 AlphaTest Off", [](ParserState& s) { s.alphaRef = FloatVal::Literal(0.5f); }},
        {"Color (1, 0.5, 0)", [](ParserState& s) { s.color = VectorVal::Literal(1, 0.5f, 0, 1); }},
        {"Color ([_R], 0, 0, [_A])", [](ParserState& s) {
             // All components start as the number 0, then the first and last are replaced by
             // property references. The two in the middle keep the zeros written in the text.
             s.color = VectorVal::Literal(0, 0, 0, 0);
             s.color.components[0] = FloatVal::Property(Name("_R").index);
             s.color.components[3] = FloatVal::Property(Name("_A").index);
         }},
        {"Color [_Tint]", [](ParserState& s) { s.color = VectorVal(), s.color.vectorPropertyId = Name("_Tint").index; }},
        {"ZTest Greater ZTest Off Cull Front ZWrite Off Lighting On SeparateSpecular True AlphaToMask On",
         [](ParserState& s) { s.zTest = 0, s.cull = 1, s.zWrite = false, s.lighting = s.separateSpecular = s.alphaToMask = true; }},
        {"Cull Back Cull Off ColorMask RG ColorMaterial AmbientAndDiffuse Offset 1.5, -2.7",
         [](ParserState& s) { s.cull = 0, s.colorMask = 12, s.colorMaterial = 2, s.offsetFactor = 1.5f, s.offsetUnits = -2.7f; }},
        {"Material { Diffuse (1,1,1,1) Ambient [_A] Specular (0,0,1) Emission (0,1,0,0) Shininess [_S] }",
         [](ParserState& s) {
             // A vector of three numbers is filled up with 1, so Specular (0,0,1) becomes
             // (0,0,1,1). Emission writes its fourth number and keeps the 0.
             s.diffuse = VectorVal::Literal(1, 1, 1, 1);
             s.ambient = VectorVal(), s.ambient.vectorPropertyId = Name("_A").index;
             s.specular = VectorVal::Literal(0, 0, 1, 1);
             s.emission = VectorVal::Literal(0, 1, 0, 0);
             s.shininess = FloatVal::Property(Name("_S").index);
         }},
        {"Fog { Mode Linear Color (1,0,0,1) Density 0.5 Range 1, [_End] }",
         [](ParserState& s) {
             // Each end of the range is a value of its own, so a number and a property can be
             // mixed.
             s.fogMode = 1, s.fogColor = VectorVal::Literal(1, 0, 0, 1), s.fogDensity = FloatVal::Literal(0.5f);
             s.fogStart = FloatVal::Literal(1), s.fogEnd = FloatVal::Property(Name("_End").index);
         }},
        {"Fog { Mode Off } Fog { Mode Global }", [](ParserState& s) {}},
        // An unknown source name is valid for a generic attribute, but binds
        // nothing: the state takes only bound targets from the block.
        {"BindChannels { Bind \"vertex\", vertex Bind \"texcoord1\", attr3 Bind \"tangent\", texcoord0 Bind \"x\", attr0 }",
         [](ParserState& s) {
             // Here targets[1] = 0 means that target vertex reads source "vertex". Generic
             // attributes start at target 13, so attr3 is 13 + 3 = 16 and reads "texcoord1",
             // source 4. The unbound attr0 would be target 13, and its bit is missing from the
             // mask.
             s.channels.targets[1] = 0, s.channels.targets[16] = 4, s.channels.targets[5] = 5;
             s.channels.targetMask = (1u << 1) | (1u << 16) | (1u << 5);
             s.channels.sourceMask = (1u << 0) | (1u << 4) | (1u << 5);
         }},
        // A later BindChannels block replaces only the targets it binds.
        {"BindChannels { Bind \"vertex\", vertex Bind \"color\", color } BindChannels { Bind \"normal\", normal }",
         [](ParserState& s) {
             // The first block binds targets 1 and 2 and the second adds target 3, so the target
             // mask is 2 + 4 + 8 = 0xE. Sources 0, 2 and 1 are in use, which gives 1 + 4 + 2 =
             // 0x7.
             s.channels.targets[1] = 0, s.channels.targets[2] = 2, s.channels.targets[3] = 1;
             s.channels.targetMask = 0xE, s.channels.sourceMask = 0x7;
         }},
    };
    for (const StateCase& c : kCases)
    {
        SCOPED_TRACE(c.states);
        // The states stand in the subshader ahead of an empty pass, so what the pass holds has
        // come to it by inheritance.
        std::unique_ptr<ParserShader> shader = Parse(std::string("Shader \"S\" { SubShader { ") + c.states + " Pass { } } }");
        ASSERT_NE(shader, nullptr) << Messages();
        // Warnings would be accepted here; only errors fail the case.
        EXPECT_FALSE(m_Errors.HasErrors()) << Messages();
        ParserState expected = MakeRootParserState();
        c.expect(expected);
        ExpectSameState(OnlyPass(*shader).state, expected);
        // The level of detail is kept on the subshader too and must agree with the one in the pass
        // state. In cases without LOD this checks the root's value.
        EXPECT_EQ(shader->subShaders[0]->lod, expected.lod);
    }
}

TEST_F(ShaderGrammarTest, StatesInheritDownTheNestingAndNeverUp)
{
    std::unique_ptr<ParserShader> shader = Parse(
        "Shader \"S\" { Category { Tags { \"A\" = \"1\" } ZWrite Off LOD 300"
        "  SubShader { Tags { \"A\" = \"2\" \"B\" = \"3\" } Cull Front Pass { Lighting On } Blend One One Pass { } }"
        "} SubShader { Pass { } } }");
    ASSERT_NE(shader, nullptr) << Messages();
    ASSERT_EQ(shader->subShaders.size(), 2u);
    const ParserSubShader& inner = *shader->subShaders[0];
    // For a tag set on two levels the outer value wins: "A" stays "1" from the category although
    // the subshader writes "2". Only "B", which is new, is added.
    EXPECT_EQ(inner.tags, (ParserTags{{GetTagID("A"), GetTagID("1")}, {GetTagID("B"), GetTagID("3")}}));
    EXPECT_EQ(inner.lod, 300);
    ASSERT_EQ(inner.passes.size(), 2u);
    const ParserState& first = static_cast<const ParserPass&>(*inner.passes[0]).state;
    const ParserState& second = static_cast<const ParserPass&>(*inner.passes[1]).state;
    // Lighting is set inside the first pass, so its sibling must not see it.
    EXPECT_TRUE(first.lighting && !second.lighting);
    EXPECT_FALSE(first.zWrite || second.zWrite);
    EXPECT_EQ(first.cull, 1);
    // States take effect in text order. "Blend One One" comes after the first pass, which keeps
    // One and Zero (1 and 0), while the second pass gets 1 for both factors.
    EXPECT_EQ(first.srcBlend, 1);
    EXPECT_EQ(first.dstBlend, 0);
    EXPECT_EQ(second.dstBlend, 1);
    // Nothing of the category reaches the subshader after it.
    ExpectSameState(static_cast<const ParserPass&>(*shader->subShaders[1]->passes[0]).state, MakeRootParserState());
    EXPECT_TRUE(shader->subShaders[1]->tags.empty());
}

// The text of one stage block and the two combiner words it should build.
struct StageCase
{
    const char* block; // after "SetTexture [_T]"
    uint32_t color;
    uint32_t alpha;
};

TEST_F(ShaderGrammarTest, CombinerExpressionsBecomeWords)
{
    // Sources are 0 previous, 1 texture, 2 constant and 3 primary. Reading alpha adds 4 and "one
    // -" adds 8, so "one - primary alpha" is 8 + 4 + 3 = 15. An expression after the comma is for
    // alpha and adds the 4 by itself; a lone expression gives the same word twice. Operations with
    // three sources set 0x80 and put the middle source in the low bits: "texture * primary +
    // previous" is 0x80 + 0x20 + 3 = 0xA3.
    const StageCase kCases[] = {
        {"", Word(1, 1, 0, 0), Word(1, 5, 0, 4)},
        {"{ }", Word(1, 1, 0, 0), Word(1, 5, 0, 4)},
        {"{ combine texture * primary double, texture * constant }", Word(2, 1, 1, 3), Word(1, 5, 1, 6)},
        {"{ combine texture lerp(texture) previous }", Word(1, 1, 0x81, 0), Word(1, 1, 0x81, 0)},
        {"{ combine one - texture + previous quad }", Word(4, 9, 2, 0), Word(4, 9, 2, 0)},
        {"{ combine texture +- primary, previous - texture alpha }", Word(1, 1, 3, 3), Word(1, 4, 4, 5)},
        {"{ combine texture dot3 primary, texture dot3rgba one - primary alpha }", Word(1, 1, 6, 3), Word(1, 5, 7, 15)},
        {"{ combine texture * primary + previous }", Word(1, 1, 0xA3, 0), Word(1, 1, 0xA3, 0)},
        {"{ combine texture * constant alpha + - previous double }", Word(2, 1, 0xC6, 0), Word(2, 1, 0xC6, 0)},
        {"{ combine texture * primary - previous }", Word(1, 1, 0xE3, 0), Word(1, 1, 0xE3, 0)},
    };
    for (const StageCase& c : kCases)
    {
        SCOPED_TRACE(c.block);
        std::unique_ptr<ParserShader> shader =
            Parse(std::string("Shader \"S\" { SubShader { Pass { SetTexture [_T] ") + c.block + " } } }");
        ASSERT_NE(shader, nullptr) << Messages();
        const ParserPass& pass = OnlyPass(*shader);
        ASSERT_EQ(pass.textureStages.size(), 1u);
        EXPECT_EQ(pass.textureStages[0].textureProperty, Name("_T").index);
        EXPECT_EQ(pass.textureStages[0].colorCombiner, c.color);
        EXPECT_EQ(pass.textureStages[0].alphaCombiner, c.alpha);
        // Using the constant as a source does not set this flag. Only a ConstantColor statement
        // does, and no case has one.
        EXPECT_FALSE(pass.textureStages[0].hasConstantColor);
    }
}

TEST_F(ShaderGrammarTest, StagesKeepTheirOrderMatrixAndConstantColour)
{
    std::unique_ptr<ParserShader> shader = Parse(
        "Shader \"S\" { SubShader { Pass { SetTexture [_A] { Matrix [_Rot] ConstantColor [_C] } SetTexture [_B] } } }");
    ASSERT_NE(shader, nullptr) << Messages();
    const ParserPass& pass = OnlyPass(*shader);
    ASSERT_EQ(pass.textureStages.size(), 2u);
    // Matrix and constant colour both name properties here, so the stage stores their IDs and no
    // numbers.
    EXPECT_EQ(pass.textureStages[0].matrixProperty, Name("_Rot").index);
    EXPECT_TRUE(pass.textureStages[0].hasConstantColor);
    EXPECT_EQ(pass.textureStages[0].constantColor.vectorPropertyId, Name("_C").index);
    EXPECT_EQ(pass.textureStages[1].textureProperty, Name("_B").index);
}

TEST_F(ShaderGrammarTest, PropertiesInTextOrder)
{
    // One property for each form of declaration and default value, on lines of their own.
    std::unique_ptr<ParserShader> shader = Parse(
        "Shader \"S\" { Properties {\n"
        " _Tint (\"Tint\", Color) = (1,0,0,1)\n"
        " _Shininess (\"Shininess\", Range (0.01, 1)) = 0.7\n"
        " _V (\"V\", Float) = (1,2,3)\n"
        " _F (\"F\", Float) = -2.5\n"
        " _W (\"W\", Vector) = (0,0,0,0)\n"
        " _MainTex (\"Base\", 2D) = \"white\" { TexGen SphereMap Matrix [_M] Cube LightmapMode }\n"
        " _Plain (\"Plain\", Any) = \"\"\n"
        "} SubShader { Pass { } } }");
    ASSERT_NE(shader, nullptr) << Messages();
    struct Expected
    {
        const char* name;
        const char* description;
        int kind;
        float numbers[4];
    };
    // The numbers of a range are the default followed by its limits: 0.7, then 0.01 and 1. The
    // form of the value can outweigh the declared type: _V says Float, but its three numbers make
    // it a vector with 1 filled in as the fourth.
    const Expected kExpected[] = {
        {"_Tint", "Tint", kParserPropertyColor, {1, 0, 0, 1}},
        {"_Shininess", "Shininess", kParserPropertyRange, {0.7f, 0.01f, 1, 0}},
        {"_V", "V", kParserPropertyVector, {1, 2, 3, 1}},
        {"_F", "F", kParserPropertyFloat, {-2.5f, 0, 0, 0}},
        {"_W", "W", kParserPropertyVector, {0, 0, 0, 0}},
        {"_MainTex", "Base", kParserPropertyTexture, {0, 0, 0, 0}},
        {"_Plain", "Plain", kParserPropertyTexture, {0, 0, 0, 0}},
    };
    // Asserted, not expected, because the loop and the lines after it index up to this size.
    ASSERT_EQ(shader->properties.size(), 7u);
    for (size_t i = 0; i < 7; ++i)
    {
        const ParserProperty& property = shader->properties[i];
        EXPECT_EQ(property.name, kExpected[i].name);
        EXPECT_EQ(property.description, kExpected[i].description);
        EXPECT_EQ(property.kind, kExpected[i].kind) << property.name;
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ(property.numbers[n], kExpected[i].numbers[n]) << property.name;
    }
    // The dimension keyword replaces the one written among the options.
    const ParserTextureDefault& texture = shader->properties[5].texture;
    EXPECT_EQ(texture.defaultTexture, "white");
    // This 2 comes from the "2D" in the declaration, not from the "Cube" in the option block.
    EXPECT_EQ(texture.dimension, 2);
    EXPECT_EQ(texture.texGenMode, 1);
    EXPECT_EQ(texture.matrixName, "_M");
    const ParserTextureDefault& plain = shader->properties[6].texture;
    // The keyword "Any" has a dimension value of its own. With no option block, the texture
    // generation mode stays 0.
    EXPECT_EQ(plain.dimension, 5);
    EXPECT_EQ(plain.texGenMode, 0);
    EXPECT_EQ(plain.matrixName, "");
}

TEST_F(ShaderGrammarTest, PassKindsFallbacksAndDependencies)
{
    std::unique_ptr<ParserShader> shader = Parse(
        "Shader \"S\" { SubShader { UsePass \"Other/BASE\" GrabPass { Name \"grab\" \"_Grab\" Tags { \"A\" = \"1\" }"
        " Tags { \"A\" = \"2\" } } Pass { Tags { LightMode = Vertex } } }"
        " Fallback \"First\" Dependency \"Dep\" = \"Shader/Dep\" Fallback \"Diffuse\", 2 }");
    ASSERT_NE(shader, nullptr) << Messages();
    const ParserPassList& passes = shader->subShaders[0]->passes;
    ASSERT_EQ(passes.size(), 3u);
    // Passes are held through their base type and static_cast checks nothing, so each cast below
    // comes after an assertion on the type.
    ASSERT_EQ(passes[0]->type, kParserPassUse);
    EXPECT_EQ(static_cast<const ParserUsePass&>(*passes[0]).passPath, "Other/BASE");
    ASSERT_EQ(passes[1]->type, kParserPassGrab);
    const ParserGrabPass& grab = static_cast<const ParserGrabPass&>(*passes[1]);
    // Pass names are stored in upper case: "grab" becomes "GRAB". The texture name beside it keeps
    // its spelling.
    EXPECT_EQ(grab.name, "GRAB");
    EXPECT_EQ(grab.textureName, "_Grab");
    // Of two Tags blocks the first value for a tag stays, the same rule as between nested blocks.
    EXPECT_EQ(grab.tags, (ParserTags{{GetTagID("A"), GetTagID("1")}}));
    ASSERT_EQ(passes[2]->type, kParserPassNormal);
    // Tag names and values may stand without quotes. The different case here matches because IDs
    // ignore it.
    EXPECT_EQ(static_cast<const ParserPass&>(*passes[2]).state.tags,
              (ParserTags{{GetTagID("LIGHTMODE"), GetTagID("vertex")}}));
    // The later Fallback replaces the earlier one, so "First" is gone.
    EXPECT_EQ(shader->fallbackName, "Diffuse");
    EXPECT_FALSE(shader->fallbackOff);
    ASSERT_EQ(shader->dependencies.size(), 1u);
    EXPECT_EQ(shader->dependencies[0], std::make_pair(std::string("Dep"), std::string("Shader/Dep")));

    // A Fallback inside a category still applies to the whole shader.
    shader = Parse("Shader \"S\" { Category { SubShader { Pass { } } Fallback Off } }");
    ASSERT_NE(shader, nullptr) << Messages();
    EXPECT_TRUE(shader->fallbackOff);
}

TEST_F(ShaderGrammarTest, ProgramsAndTheSubProgramPlatformTest)
{
    // Covers labelled and unlabelled subprograms, parameters with and without an index, and a
    // constant buffer opened halfway through the list.
    const char* text =
        "Shader \"S\" { SubShader { Pass {\n"
        " Program \"vp\" {\n"
        "  SubProgram \"opengl \" { \"a\" }\n"
        "  SubProgram \"gles \" { \"b\" \"b2\" Bind \"vertex\" Vertex Bind \"texcoord\" TexCoord1\n"
        "   Float 0 [_A] Vector 1.9 [_B] Matrix 2 [_C] Matrix 3 [_D] 3 Keywords { \"FOG_EXP\" \"NEW_ONE\" }\n"
        "   ConstBuffer \"cb\" 64 Vector 0 [_X] Matrix 4 [_Y] BindCB \"cb\" 2\n"
        "   SetTexture 3 [_T] 2D SetTexture [_U] Cube Float 5 [_Z] }\n"
        "  SubProgram { \"c\" }\n"
        " }\n"
        " Program \"fp\" { SubProgram \"glesdesktop \" { \"d\" } }\n"
        "} } }";
    std::unique_ptr<ParserShader> shader = Parse(text);
    ASSERT_NE(shader, nullptr) << Messages();
    EXPECT_TRUE(m_Errors.IsEmpty()) << Messages();
    const ParserPass& pass = OnlyPass(*shader);
    // Slot 1 holds "vp" and slot 2 holds "fp". A slot with no Program block stays null, while one
    // whose subprograms were all dropped for this renderer is an empty list, as slot 2 is here.
    EXPECT_EQ(pass.programs[0], nullptr);
    ASSERT_NE(pass.programs[1], nullptr);
    ASSERT_NE(pass.programs[2], nullptr);
    EXPECT_TRUE(pass.programs[2]->empty());
    // Of the three, "a" is dropped because it is only for "opengl". The "gles" one and the one
    // without a label stay, in text order.
    ASSERT_EQ(pass.programs[1]->size(), 2u);
    const ParserProgram& b = *(*pass.programs[1])[0];
    // With several strings in a subprogram the last one becomes its text.
    EXPECT_EQ(b.text, "b2");
    EXPECT_EQ(b.channels.targets[1], 0);
    // TexCoord1 is target 6 and reads "texcoord", source 3.
    EXPECT_EQ(b.channels.targets[6], 3);
    EXPECT_EQ(b.channels.targetMask, (1u << 1) | (1u << 6));
    // Create is called with the same names the parser has met, so it must return the same keyword
    // numbers for the masks to agree.
    EXPECT_EQ(b.keywordMask, ShaderKeywordBit(ShaderKeywordMap::Create("FOG_EXP")) |
                                 ShaderKeywordBit(ShaderKeywordMap::Create("NEW_ONE")));
    // Renders each parameter as name:index:size, which lets one string check order, indices and
    // sizes together.
    auto describe = [](const std::vector<ParserProgramParam>& params) {
        std::string result;
        for (const ParserProgramParam& param : params)
            result += param.name + ":" + std::to_string(param.index) + ":" + std::to_string(param.size) + " ";
        return result;
    };
    // The index 1.9 is cut to 1. A Float has size 1 and a Vector size 4, and both go into the same
    // list.
    EXPECT_EQ(describe(b.vectorParams), "_A:0:1 _B:1:4 ");
    // A number after the name sets the size of a matrix, as for _D; without it the size is 4.
    EXPECT_EQ(describe(b.matrixParams), "_C:2:4 _D:3:3 ");
    // A texture without an index gets 1, its place in the list, and not the index after the 3 of
    // _T.
    EXPECT_EQ(describe(b.textureParams), "_T:3:2 _U:1:4 ");
    ASSERT_EQ(b.constantBuffers.size(), 1u);
    EXPECT_EQ(b.constantBuffers[0].name, "cb");
    EXPECT_EQ(b.constantBuffers[0].size, 64);
    // Once ConstBuffer has opened a buffer, vector and matrix parameters go there instead of to
    // the program. This holds even for _Z, which follows the BindCB and the textures.
    EXPECT_EQ(describe(b.constantBuffers[0].vectorParams), "_X:0:4 _Z:5:1 ");
    EXPECT_EQ(describe(b.constantBuffers[0].matrixParams), "_Y:4:4 ");
    EXPECT_EQ(b.bufferBindings, (std::vector<std::pair<std::string, int>>{{"cb", 2}}));
    EXPECT_EQ((*pass.programs[1])[1]->text, "c");

    // The same text for desktop GLES keeps "d" and drops "b".
    shader = Parse(text, kShaderRendererGLESDesktop);
    ASSERT_NE(shader, nullptr) << Messages();
    // What remains in this slot is "c", the subprogram without a platform label.
    EXPECT_EQ(OnlyPass(*shader).programs[1]->size(), 1u);
    EXPECT_EQ(OnlyPass(*shader).programs[2]->size(), 1u);
}

TEST_F(ShaderGrammarTest, ProgramSlotErrorsLetTheParseGoOn)
{
    std::unique_ptr<ParserShader> shader = Parse(
        "Shader \"S\" { SubShader { Pass {\n"
        "Program \"xp\" { SubProgram { \"x\" } }\n"
        "Program \"vp\" { SubProgram { \"1\" } }\n"
        "Program \"vp\" { SubProgram { \"2\" } }\n"
        "} } }");
    ASSERT_NE(shader, nullptr);
    // The unknown slot "xp" and the second "vp" are each reported at their line, but neither stops
    // the parse, so the tree still exists.
    EXPECT_EQ(Messages(), "Shader program had errors@2; Shader program of type 'vp' already exists@4");
    ASSERT_EQ(OnlyPass(*shader).programs[1]->size(), 1u);
    // The second program for a slot replaces the first, although it is reported as an error.
    EXPECT_EQ((*OnlyPass(*shader).programs[1])[0]->text, "2");
}

TEST_F(ShaderGrammarTest, PlatformWords)
{
    // One matching word in the list is enough, wherever it stands.
    EXPECT_FALSE(SubProgramPlatformMismatch("d3d9 gles opengl ", kShaderRendererOpenGL));
    // A word counts only with the space after it, so this bare "gles" does not match.
    EXPECT_TRUE(SubProgramPlatformMismatch("gles", kShaderRendererGLES));
    // Names match as whole words: "glesdesktop " begins with "gles" but is not taken for it.
    EXPECT_TRUE(SubProgramPlatformMismatch("glesdesktop ", kShaderRendererGLES));
    EXPECT_FALSE(SubProgramPlatformMismatch("glesdesktop ", kShaderRendererGLESDesktop));
    // This renderer matches none of the named platforms.
    EXPECT_TRUE(SubProgramPlatformMismatch("d3d9 d3d11 gles ", kShaderRendererNone));
    EXPECT_FALSE(SubProgramPlatformMismatch("", 4));
    EXPECT_FALSE(SubProgramPlatformMismatch("", 7));
}

TEST_F(ShaderGrammarTest, SyntaxErrorsStopAtTheirLine)
{
    for (size_t i = 0; i < kShaderErrorCaseCount; ++i)
    {
        const ShaderErrorCase& c = kShaderErrorCases[i];
        SCOPED_TRACE(c.text);
        std::unique_ptr<ParserShader> shader = Parse(c.text);
        // The whole string is compared, so an extra error, a missing one or a wrong line fails the
        // case.
        EXPECT_EQ(Messages(), c.messages);
        // "#error" adds an error but the text itself parses.
        EXPECT_EQ(shader == nullptr, std::strstr(c.messages, "Parse error") != nullptr);
    }
}

TEST_F(ShaderGrammarTest, InvalidChannelBindingsAreReportedAndSkipped)
{
    std::unique_ptr<ParserShader> shader = Parse(
        "Shader \"S\" { SubShader { BindChannels { Bind \"normal\", vertex Bind \"vertex\", vertex } Pass { } } }");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(Messages(), "Invalid channel binding (1 to 1)@0");
    EXPECT_TRUE(m_Errors.HasErrors());
    // The valid binding after the rejected one still takes effect, and only its target is in the
    // mask.
    EXPECT_EQ(OnlyPass(*shader).state.channels.targets[1], 0);
    EXPECT_EQ(OnlyPass(*shader).state.channels.targetMask, 1u << 1);
}

TEST_F(ShaderGrammarTest, TooDeepANestingExhaustsTheStack)
{
    std::string text = "Shader \"S\" {";
    // The blocks are left open on purpose. The parser runs out of stack before it reaches the end
    // of the text, so the error is about memory and not about missing braces.
    for (int i = 0; i < 10001; ++i)
        text += " Category {";
    std::unique_ptr<ParserShader> shader = Parse(text);
    EXPECT_EQ(shader, nullptr);
    EXPECT_EQ(Messages(), "Parse error: memory exhausted@1");

    // Nesting the stack can hold parses.
    text = "Shader \"S\" {";
    for (int i = 0; i < 500; ++i)
        text += " Category { ZWrite Off";
    // The 501 braces close the 500 categories and the shader itself.
    text += " SubShader { Pass { } }" + std::string(501, '}');
    shader = Parse(text);
    ASSERT_NE(shader, nullptr) << Messages();
    // The state set in the categories has come down through all the levels to the pass.
    EXPECT_FALSE(OnlyPass(*shader).state.zWrite);
}

TEST_F(ShaderGrammarTest, TheShaderNameSurvivesAFailedParse)
{
    std::string name;
    // An array and not a pointer, so sizeof gives the length of the text plus its terminator,
    // which is taken off below.
    const char text[] = "Shader \"Broken\" { SubShader { } }";
    // The name is handed out through the last argument even though no tree is returned, so a
    // caller can still say which shader failed.
    EXPECT_EQ(ParseShaderText(text, sizeof(text) - 1, kShaderRendererGLES, m_Errors, &name), nullptr);
    EXPECT_EQ(name, "Broken");
}

TEST_F(ShaderGrammarTest, TagsAreCaseInsensitiveAndNumberedInOrder)
{
    int first = GetTagID("Queue");
    EXPECT_EQ(GetTagID("QUEUE"), first);
    // Consecutive numbers require that no other tag is registered between these two lookups.
    EXPECT_EQ(GetTagID("Transparent"), first + 1);
    // The name comes back as first spelled, not as in the later lookup with "QUEUE".
    EXPECT_STREQ(GetTagName(first), "Queue");
    // Asking for a name does not register anything. Numbers past the last tag and negative ones
    // both give the placeholder text.
    EXPECT_STREQ(GetTagName(first + 2), "<unknown tag>");
    EXPECT_STREQ(GetTagName(-1), "<unknown tag>");
}

// The sample that the fuzz target and the benchmark start from parses
// whole: two subshaders, their passes in order, programs for this renderer.
TEST_F(ShaderGrammarTest, TheFullSampleParses)
{
    std::unique_ptr<ParserShader> shader = Parse(kFullShaderText);
    ASSERT_NE(shader, nullptr) << Messages();
    // A warning does not stop the parse: the tree is complete, and the message is kept with its
    // line in the sample.
    EXPECT_EQ(Messages(), "warning Checked by the tests@44");
    EXPECT_EQ(shader->name, "Samples/Full");
    EXPECT_EQ(shader->properties.size(), 6u);
    ASSERT_EQ(shader->subShaders.size(), 2u);
    const ParserPassList& passes = shader->subShaders[0]->passes;
    ASSERT_EQ(passes.size(), 4u);
    EXPECT_EQ(passes[2]->type, kParserPassGrab);
    EXPECT_EQ(passes[3]->type, kParserPassUse);
    const ParserPass& base = static_cast<const ParserPass&>(*passes[0]);
    EXPECT_EQ(base.state.name, "BASE");
    EXPECT_EQ(base.textureStages.size(), 4u);
    ASSERT_NE(base.programs[1], nullptr);
    // Exactly one vertex program is left for the renderer that Parse uses by default.
    ASSERT_EQ(base.programs[1]->size(), 1u);
    // The expected text holds a backslash followed by an n, not a line break: the parser passes
    // such sequences on as they were written.
    EXPECT_EQ((*base.programs[1])[0]->text, "!!GLES\\n#ifdef VERTEX\\n");
    EXPECT_EQ(base.programs[2]->size(), 1u);
    EXPECT_EQ(shader->subShaders[0]->lod, 200);
    EXPECT_EQ(shader->fallbackName, "Samples/Fallback");
}

} // namespace
