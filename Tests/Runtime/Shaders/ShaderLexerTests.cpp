// The shader language's scanner: tokens, values and lines for the cases
// where the modes, the directives and the line counting decide.

#include "External/shaderkit/Library/ShaderLanguage.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
const char* TokenName(int code)
{
    static const char* const kNames[] = {
#define SHADER_TOKEN_NAME(name, grammarName) #grammarName,
        SHADER_TOKEN_LIST(SHADER_TOKEN_NAME)
#undef SHADER_TOKEN_NAME
    };
    return kNames[code - kShaderTokenFirstNamed];
}

// Each token as NAME, NAME:value or 'c', with "@line" when the line is not 1.
std::string Describe(const ScannedShaderToken& token)
{
    std::string text;
    if (token.code < kShaderTokenFirstNamed)
        text = std::string("'") + char(token.code) + "'";
    else
        text = TokenName(token.code);
    char value[64] = "";
    if (token.code == kShaderTokenIdentifier || token.code == kShaderTokenString ||
        token.code == kShaderTokenBracketName)
        text += ":" + token.text;
    else if (token.code == kShaderTokenNumber)
        std::snprintf(value, sizeof(value), ":%.9g", token.number);
    else if (token.code >= kShaderTokenCullMode)
        std::snprintf(value, sizeof(value), ":%d", token.integer);
    text += value;
    if (token.line != 1)
        text += "@" + std::to_string(token.line);
    return text;
}

std::string Scan(const std::string& text, ShaderErrors& errors)
{
    std::string result;
    for (const ScannedShaderToken& token : ScanShaderTokens(text.data(), text.size(), errors))
        result += (result.empty() ? "" : " ") + Describe(token);
    return result;
}

std::string DescribeErrors(const ShaderErrors& errors)
{
    std::string result;
    for (const ShaderError& error : errors)
        result += (result.empty() ? "" : "; ") + std::string(error.warning ? "warning " : "") + error.message +
                  "@" + std::to_string(error.line);
    return result;
}

struct LexerCase
{
    const char* text;
    const char* tokens;
    const char* errors;
};

const LexerCase kLexerCases[] = {
    // Keywords in any case; the longer identifier wins over a keyword prefix.
    {"ZWRITE off", "ZWRITE OFF", ""},
    {"zwrite OFF True", "ZWRITE OFF ON", ""},
    {"Offset OffsetX", "OFFSET IDENTIFIER:OffsetX", ""},
    {"Blend SrcAlpha OneMinusSrcAlpha", "BLEND BLEND_FACTOR:5 BLEND_FACTOR:10", ""},
    {"Blend ConstantColor OneMinusConstantAlpha", "BLEND BLEND_FACTOR:1 BLEND_FACTOR:0", ""},
    // CompareValue: only its words; anything else leaves the mode as it is.
    {"ZTest True", "ZTEST COMPARE_FUNC:4", ""},
    {"ZTest Off Less", "ZTEST OFF IDENTIFIER:Less", ""},
    {"ZTest foo Less", "ZTEST IDENTIFIER:foo COMPARE_FUNC:2", ""},
    // ColorMaskValue: one contiguous run of R, G, B, A and 0.
    {"ColorMask RGB", "COLORMASK COLOR_MASK:14", ""},
    {"ColorMask 0", "COLORMASK COLOR_MASK:0", ""},
    {"ColorMask 01", "COLORMASK NUMBER:1", ""},
    {"ColorMask Off", "COLORMASK IDENTIFIER:Off", ""},
    {"ColorMask R G", "COLORMASK COLOR_MASK:8 IDENTIFIER:G", ""},
    {"colormask rgba", "COLORMASK COLOR_MASK:15", ""},
    // Numbers, names and strings.
    {"12 -3. 0.25 -.5 1.5e3 - 1 +2", "NUMBER:12 NUMBER:-3 NUMBER:0.25 NUMBER:-0.5 NUMBER:1.5 IDENTIFIER:e3 '-' NUMBER:1 '+' NUMBER:2", ""},
    {"2Dx 2 3D", "TEXTURE_DIMENSION:2 IDENTIFIER:x NUMBER:2 TEXTURE_DIMENSION:3", ""},
    {"[_MainTex] [a b] [] [9a] a#b", "BRACKET_NAME:_MainTex '[' IDENTIFIER:a IDENTIFIER:b ']' '[' ']' '[' NUMBER:9 IDENTIFIER:a ']' IDENTIFIER:a#b", ""},
    {"\"a\nb\" Pass", "STRING:a\nb@2 PASS@2", ""},
    {"\"a\\\" Pass", "STRING:a\\ PASS", ""},
    {"\"open Pass", "'\"' IDENTIFIER:open PASS", ""},
    // Line breaks: each two-byte pair counts once.
    {"a\r\nb\n\rc\rd\ne\n\n f", "IDENTIFIER:a IDENTIFIER:b@2 IDENTIFIER:c@3 IDENTIFIER:d@4 IDENTIFIER:e@5 IDENTIFIER:f@7", ""},
    {"// note\rPass // more\nPass", "PASS@2 PASS@3", ""},
    // Block comments nest and count their lines; the byte after a '*' run or a '/' is dropped.
    {"/* a /* b */ c */ Pass", "PASS", ""},
    {"/* x\r\n y\n */ Pass", "PASS@3", ""},
    {"/*\r\r*/Pass", "PASS@3", ""},
    {"/* *\n */ Pass", "PASS", ""},
    {"Pass /* a /* b */", "PASS", "Parse error: Block comment not closed (EOF in comment)@1"},
    // #LINE: the directive's own line break is not counted; INT_MAX at most.
    {"#LINE 42\nPass", "PASS@42", ""},
    {"#line  4 2\nPass\nPass", "PASS@42 PASS@43", ""},
    {"#LINE 1234567890123456789012345678901234567890\nPass", "PASS@2147483647", ""},
    {"#LINE\nPass", "PASS@0", ""},
    {"Pass #LINE 12", "PASS", "Parse error: EOF in #LINE directive@1"},
    {"#LINEx", "IDENTIFIER:#LINEx", ""},
    // Message directives.
    {"Pass\n#warning Check this\nPass", "PASS PASS@2", "warning Check this@2"},
    {"#error  bad thing\r\nPass", "PASS@2", "bad thing@1"},
    {"Pass #warning\nPass", "PASS", "Parse error: #warning not terminated@1"},
    {"#error no end", "", "Parse error: #error not terminated@1"},
    // TextureBlock: combiner words, alpha sources with exactly one space.
    {"SetTexture [_T] { combine texture * previous alpha }",
     "SETTEXTURE BRACKET_NAME:_T '{' COMBINE COMBINER_SOURCE:1 '*' COMBINER_SOURCE:4 '}'", ""},
    {"SetTexture [_T] { combine previous  alpha Color } Color",
     "SETTEXTURE BRACKET_NAME:_T '{' COMBINE COMBINER_SOURCE:0 IDENTIFIER:alpha IDENTIFIER:Color '}' COLOR", ""},
    {"SetTexture [_T] { One - Constant Alpha Lerp(texture) Dot3rgba Quad }",
     "SETTEXTURE BRACKET_NAME:_T '{' ONE '-' COMBINER_SOURCE:6 LERP '(' COMBINER_SOURCE:1 ')' DOT3RGBA QUAD '}'", ""},
    // A texture property without an option block stays in TextureBlock.
    {"_M (\"B\", 2D) = \"white\" _C (\"T\", Color) _F (\"F\", Float)",
     "IDENTIFIER:_M '(' STRING:B ',' TEXTURE_DIMENSION:2 ')' '=' STRING:white IDENTIFIER:_C '(' STRING:T ',' "
     "IDENTIFIER:Color ')' IDENTIFIER:_F '(' STRING:F ',' FLOAT ')'", ""},
    {"_M (\"B\", Rect) = \"white\" {} _C (\"T\", Color)",
     "IDENTIFIER:_M '(' STRING:B ',' TEXTURE_DIMENSION:2 ')' '=' STRING:white '{' '}' IDENTIFIER:_C '(' STRING:T "
     "',' COLOR ')'", ""},
    {"Cube { TexGen CubeReflect Matrix [_M] }",
     "TEXTURE_DIMENSION:4 '{' TEXGEN TEXGEN_MODE:4 MATRIX BRACKET_NAME:_M '}'", ""},
    // BindTarget: channel names, "Color" among them.
    {"Bind \"texcoord\", TexCoord0", "BIND STRING:texcoord ',' CHANNEL:5", ""},
    {"Bind \"color\", Color Color", "BIND STRING:color ',' CHANNEL:2 COLOR", ""},
    {"Bind \"a\", attr15 Bind \"b\", Attr16 TexCoord8", "BIND STRING:a ',' CHANNEL:28 BIND STRING:b ',' IDENTIFIER:Attr16 IDENTIFIER:TexCoord8", ""},
    // FogBlock and ColorMaterialValue.
    {"Fog { Mode Exp2 Color (1) Range 0 } Mode", "FOG '{' MODE FOG_MODE:3 COLOR '(' NUMBER:1 ')' RANGE NUMBER:0 '}' IDENTIFIER:Mode", ""},
    {"ColorMaterial\nAmbientAndDiffuse Pass", "COLORMATERIAL COLOR_MATERIAL_MODE:2 PASS", ""},
    {"ColorMaterial x{ Emission", "COLORMATERIAL COLOR_MATERIAL_MODE:1", ""},
    // A byte of 128 or more ends the input, as does a zero byte.
    {"Pass \xC8 Pass", "PASS", ""},
};

TEST(ShaderLexer, TokensValuesAndLines)
{
    for (const LexerCase& c : kLexerCases)
    {
        ShaderErrors errors;
        EXPECT_EQ(Scan(c.text, errors), c.tokens) << c.text;
        EXPECT_EQ(DescribeErrors(errors), c.errors) << c.text;
    }
}

TEST(ShaderLexer, AZeroByteEndsTheInput)
{
    ShaderErrors errors;
    EXPECT_EQ(Scan(std::string("Pass\0Pass", 9), errors), "PASS");
    EXPECT_EQ(Scan(std::string("/* \0 */ Pass", 12), errors), "");
    EXPECT_EQ(DescribeErrors(errors), "Parse error: Block comment not closed (EOF in comment)@1");
}

TEST(ShaderLexer, NamedTokensRunFrom258To328)
{
    ShaderErrors errors;
    std::vector<ScannedShaderToken> tokens = ScanShaderTokens("Shader Pass Off", 15, errors);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].code, 258);
    EXPECT_EQ(tokens[1].code, 259);
    EXPECT_EQ(tokens[2].code, 314);
    EXPECT_EQ(kShaderTokenColorMaterialMode, 328);
}

// Integer digits accumulate in double precision, then each fraction digit
// times a running factor; the double becomes a float at the end. For the
// long texts below this differs from the correctly rounded float.
float AccumulatedNumber(const char* text)
{
    bool negative = *text == '-';
    text += negative;
    double value = 0.0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10.0 + (*text - '0');
    double factor = 0.1;
    for (text += *text == '.'; *text != '\0'; ++text, factor *= 0.1)
        value += (*text - '0') * factor;
    return float(negative ? -value : value);
}

TEST(ShaderLexer, NumbersAreBitExactToTheDoubleAccumulation)
{
    const char* const kNumbers[] = {"0.1", "-0.7", "3.14159265358979", "16777217", "1e", ".000001",
                                    "237.965400695800781251", "-369.95582580566406251"};
    for (const char* text : kNumbers)
    {
        ShaderErrors errors;
        std::vector<ScannedShaderToken> tokens = ScanShaderTokens(text, std::strlen(text), errors);
        ASSERT_FALSE(tokens.empty()) << text;
        float expected = AccumulatedNumber(std::string(text, std::strcspn(text, "e")).c_str());
        uint32_t scannedBits, expectedBits;
        std::memcpy(&scannedBits, &tokens[0].number, 4);
        std::memcpy(&expectedBits, &expected, 4);
        EXPECT_EQ(scannedBits, expectedBits) << text;
    }
    // Not the correctly rounded value (one unit of the last place lower).
    EXPECT_NE(AccumulatedNumber("237.965400695800781251"), std::strtof("237.965400695800781251", nullptr));
}

} // namespace
