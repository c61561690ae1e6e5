// The shader language's scanner: tokens, values and lines for the cases
// where the modes, the directives and the line counting decide.

#include "External/shaderkit/Library/ShaderLanguage.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Tests/Runtime/Shaders/ShaderTextSamples.h"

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

TEST(ShaderLexer, TokensValuesAndLines)
{
    for (size_t i = 0; i < kShaderLexerCaseCount; ++i)
    {
        const ShaderLexerCase& c = kShaderLexerCases[i];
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
