/*
 * Runs the scanner over shader text, either feeding the grammar to build a shader tree or listing
 * the bare tokens. Both ways build a fresh root state and context for the call, start the scanner
 * on the text and stop it when done. Messages collect in the caller's error list.
 */
#include "External/shaderkit/Library/ShaderLanguage.h"

#include "External/shaderkit/Library/ShaderParseContext.h"
#include "ShaderParser.hpp"

#include <cstdlib>
#include <cstring>

bool SubProgramPlatformMismatch(const char* platforms, int rendererKind)
{
    const char* word = nullptr;
    switch (rendererKind)
    {
    case kShaderRendererOpenGL: word = "opengl"; break;
    case kShaderRendererD3D9: word = "d3d9"; break;
    case kShaderRendererD3D11: word = "d3d11"; break;
    case kShaderRendererPS3: word = "ps3"; break;
    case kShaderRendererNone: return true;
    case kShaderRendererXbox360: word = "xbox360"; break;
    case kShaderRendererGLES: word = "gles "; break; // so that "glesdesktop " is no match
    case kShaderRendererMolehill: word = "molehill"; break;
    case kShaderRendererGLESDesktop: word = "glesdesktop "; break;
    default: return false;
    }
    // This is a plain substring search, so "d3d9 gles " suits the GLES renderer, while a list
    // ending in "gles" without the space does not. Unknown kinds never get here and count as a
    // match.
    return std::strstr(platforms, word) == nullptr;
}

std::unique_ptr<ShaderKit::ParserShader> ParseShaderText(const char* text, size_t length, int rendererKind,
                                                         ShaderErrors& errors, std::string* outShaderName)
{
    ShaderKit::ParserState root = ShaderKit::MakeRootParserState();
    ShaderParseContext context(errors, root, rendererKind);
    std::unique_ptr<ShaderKit::ParserShader> shader(new ShaderKit::ParserShader());
    context.shader = shader.get();

    // Starts as a failure, so a scanner that could not start also yields null; only 0 from the
    // grammar keeps the tree.
    int result = 1;
    if (StartShaderScanner(context, text, length))
        result = shaderkit_parse(&context);
    else
        context.ReportParseError("shader text too long");
    StopShaderScanner(context);

    // The name has to be copied before a failed parse frees the tree that holds it.
    if (outShaderName != nullptr)
        *outShaderName = shader->name;
    // States above the root and pending programs left by an aborted parse go
    // with the context.
    if (result != 0)
        shader.reset();
    return shader;
}

std::vector<ScannedShaderToken> ScanShaderTokens(const char* text, size_t length, ShaderErrors& errors)
{
    ShaderKit::ParserState root;
    ShaderParseContext context(errors, root, kShaderRendererGLES);
    std::vector<ScannedShaderToken> tokens;
    if (!StartShaderScanner(context, text, length))
        return tokens;
    for (;;)
    {
        SHADERKIT_STYPE value;
        std::memset(&value, 0, sizeof(value));
        int code = ShaderScannerNextToken(context, &value);
        if (code <= 0)
            break;
        ScannedShaderToken token = {code, 0, 0.0f, std::string(), context.line};
        if (code == kShaderTokenIdentifier || code == kShaderTokenString || code == kShaderTokenBracketName)
        {
            token.text = value.text;
            // The token has its own copy by now, and the scanner's heap text is the caller's to
            // free.
            std::free(value.text);
        }
        else if (code == kShaderTokenNumber)
        {
            token.number = value.number;
        }
        else if (code >= kShaderTokenCullMode)
        {
            // Relies on the order of SHADER_TOKEN_LIST: the tokens from CullMode on carry an
            // integer, so a token with another kind of value belongs before it.
            token.integer = value.integer;
        }
        tokens.push_back(token);
    }
    StopShaderScanner(context);
    return tokens;
}
