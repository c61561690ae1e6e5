#pragma once
// The shader text language's front end: the scanner cuts shader text into
// tokens, the grammar builds the tree of parse-time objects from them, and
// every message goes to a ShaderErrors list with its line. Each parse keeps
// all its state in its own context, so a parse started inside another one
// (a fallback shader parsed on demand) cannot disturb it.

#include "External/shaderkit/Library/ParserObjects.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class ShaderErrors;

// The token codes the scanner and the grammar share: single characters are
// their byte value, the named tokens count up from 258 in this order, and 0
// (or a byte of 128 and more, read as a negative number) ends the input.
#define SHADER_TOKEN_LIST(X)                                                                                 \
    X(Shader, SHADER) X(Pass, PASS) X(UsePass, USEPASS) X(GrabPass, GRABPASS) X(Matrix, MATRIX)               \
    X(ZTest, ZTEST) X(AlphaTest, ALPHATEST) X(Cull, CULL) X(Blend, BLEND) X(ColorMask, COLORMASK)             \
    X(SeparateSpecular, SEPARATESPECULAR) X(Combine, COMBINE) X(One, ONE) X(Lerp, LERP) X(Dot3, DOT3)         \
    X(Dot3rgba, DOT3RGBA) X(SetTexture, SETTEXTURE) X(SubShader, SUBSHADER) X(TexGen, TEXGEN)                 \
    X(LightmapMode, LIGHTMAPMODE) X(Color, COLOR) X(ConstantColor, CONSTANTCOLOR) X(Lighting, LIGHTING)       \
    X(AlphaToMask, ALPHATOMASK) X(Material, MATERIAL) X(Ambient, AMBIENT) X(Diffuse, DIFFUSE)                 \
    X(Specular, SPECULAR) X(Emission, EMISSION) X(Shininess, SHININESS) X(Properties, PROPERTIES)             \
    X(Float, FLOAT) X(Range, RANGE) X(Vector, VECTOR) X(ColorMaterial, COLORMATERIAL) X(ZWrite, ZWRITE)       \
    X(Quad, QUAD) X(Double, DOUBLE) X(BindChannels, BINDCHANNELS) X(Bind, BIND) X(Tags, TAGS) X(Fog, FOG)     \
    X(Offset, OFFSET) X(Name, NAME) X(Keywords, KEYWORDS) X(Program, PROGRAM) X(Category, CATEGORY)           \
    X(Fallback, FALLBACK) X(Dependency, DEPENDENCY) X(LOD, LOD) X(SubProgram, SUBPROGRAM)                     \
    X(ConstBuffer, CONSTBUFFER) X(BindCB, BINDCB) X(Density, DENSITY) X(Mode, MODE) X(On, ON) X(Off, OFF)     \
    X(Identifier, IDENTIFIER) X(String, STRING) X(BracketName, BRACKET_NAME) X(Number, NUMBER)                \
    X(CullMode, CULL_MODE) X(BlendFactor, BLEND_FACTOR) X(CompareFunc, COMPARE_FUNC)                          \
    X(TexGenMode, TEXGEN_MODE) X(ColorMaskValue, COLOR_MASK) X(Channel, CHANNEL) X(FogMode, FOG_MODE)             \
    X(CombinerSource, COMBINER_SOURCE) X(TextureDimension, TEXTURE_DIMENSION)                                 \
    X(ColorMaterialMode, COLOR_MATERIAL_MODE)

enum ShaderTokenCode
{
    kShaderTokenEnd = 0,
    kShaderTokenFirstNamed = 258,
    kShaderTokenBeforeFirst = kShaderTokenFirstNamed - 1,
#define SHADER_TOKEN_ENUM(name, grammarName) kShaderToken##name,
    SHADER_TOKEN_LIST(SHADER_TOKEN_ENUM)
#undef SHADER_TOKEN_ENUM
};

// Renderer kinds as the SubProgram platform test knows them.
enum ShaderRendererKind
{
    kShaderRendererOpenGL = 0,
    kShaderRendererD3D9 = 1,
    kShaderRendererD3D11 = 2,
    kShaderRendererPS3 = 3,
    kShaderRendererNone = 5, // skips every platform-specific program
    kShaderRendererXbox360 = 6,
    kShaderRendererGLES = 8,
    kShaderRendererMolehill = 9,
    kShaderRendererGLESDesktop = 10,
};

// True when a SubProgram written for these platforms is not for this
// renderer: the text lacks the renderer's word ("gles " with its space).
bool SubProgramPlatformMismatch(const char* platforms, int rendererKind);

// Parses shader text with the SubProgram platform test of rendererKind.
// Null after a syntax error or a full stack; every message (warnings, the
// "#error" texts, invalid bindings) goes to errors, which is not cleared.
// outShaderName, when given, receives the name written after "Shader" even
// when the parse fails later.
std::unique_ptr<ShaderKit::ParserShader> ParseShaderText(const char* text, size_t length, int rendererKind,
                                                         ShaderErrors& errors,
                                                         std::string* outShaderName = nullptr);

// The scanner alone: every token up to the end of the input, with its value
// and the line the scanner was at when it returned it.
struct ScannedShaderToken
{
    int code;
    int integer;     // the value tokens
    float number;    // NUMBER
    std::string text; // IDENTIFIER, STRING, BRACKET_NAME
    int line;
};
std::vector<ScannedShaderToken> ScanShaderTokens(const char* text, size_t length, ShaderErrors& errors);
