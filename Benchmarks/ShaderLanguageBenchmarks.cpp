// Scanning and parsing a 40 KB shader whose passes carry program texts, in
// bytes per second, against a loop that only counts the line breaks of the
// same bytes: the least any reader of the text must do.

#include "External/shaderkit/Library/ShaderLanguage.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace
{
// A vertex program of about 1.2 KB, as a shader compiler would embed it.
std::string ProgramText(int pass)
{
    std::string text = "!!GLES\n#ifdef VERTEX\nuniform mat4 glstate_matrix_mvp;\nattribute vec4 _glesVertex;\n";
    for (int line = 0; line < 24; ++line)
        text += "varying highp vec4 xlv_TEXCOORD" + std::to_string(line) + "; // pass " + std::to_string(pass) + "\n";
    text += "void main() { gl_Position = (glstate_matrix_mvp * _glesVertex); }\n#endif\n";
    return text;
}

std::string MakeShaderText(size_t minimumSize)
{
    std::string text = "Shader \"Bench/Programs\" {\nProperties {\n"
                       "  _Color (\"Main Color\", Color) = (1, 1, 1, 1)\n"
                       "  _MainTex (\"Base (RGB)\", 2D) = \"white\" {}\n"
                       "}\nSubShader {\n  Tags { \"Queue\" = \"Geometry\" }\n";
    for (int pass = 0; text.size() < minimumSize; ++pass)
    {
        text += "  Pass {\n    Name \"P" + std::to_string(pass) + "\"\n"
                "    Tags { \"LightMode\" = \"Vertex\" }\n"
                "    Lighting On ZWrite On Cull Back Blend SrcAlpha OneMinusSrcAlpha\n"
                "    Material { Diffuse [_Color] Ambient [_Color] }\n"
                "    Program \"vp\" { SubProgram \"gles \" { Keywords { \"FOG_EXP2\" }\n"
                "      Bind \"vertex\" Vertex Matrix 0 [glstate_matrix_mvp] Vector 4 [_Color]\n"
                "      \"" + ProgramText(pass) + "\" } }\n"
                "    SetTexture [_MainTex] { combine texture * primary double, texture * constant }\n"
                "  }\n";
    }
    return text + "}\nFallback \"VertexLit\"\n}\n";
}

const std::string& ShaderText()
{
    static const std::string text = MakeShaderText(40 * 1024);
    return text;
}

void BM_ScanAndParse(benchmark::State& state)
{
    ShaderKit::InitShaderKit();
    const std::string& text = ShaderText();
    for (auto _ : state)
    {
        ShaderErrors errors;
        std::unique_ptr<ShaderKit::ParserShader> shader =
            ParseShaderText(text.data(), text.size(), kShaderRendererGLES, errors);
        if (shader == nullptr)
            std::abort();
        benchmark::DoNotOptimize(shader.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ScanAndParse);

// Baseline: one pass over the bytes, counting line feeds.
void BM_CountLineBreaks(benchmark::State& state)
{
    const std::string& text = ShaderText();
    for (auto _ : state)
    {
        int lines = 0;
        for (char c : text)
            lines += c == '\n';
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_CountLineBreaks);

} // namespace
