// Fuzzing of the shader language's front end: each input is shader text,
// scanned and parsed as the shader asset parses it. No text may reach the
// scanner's fatal exits, read past its buffer or leak on an error path.
//
// Built two ways from this one source, as the other fuzzers are:
//  - ShaderTextFuzzer (clang only): the libFuzzer program, e.g.
//      build-fuzz/Tests/Fuzz/ShaderTextFuzzReplay --write-seeds shader-corpus
//      build-fuzz/Tests/Fuzz/ShaderTextFuzzer shader-corpus -max_total_time=300
//  - ShaderTextFuzzReplay (any compiler, KESTROM_FUZZ_REPLAY_MAIN): the replay
//    program of Tests/Fuzz/FuzzReplay.h; its seeded smoke run is a ctest test.

#include <cstdint>

#include "External/shaderkit/Library/ShaderLanguage.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ShaderKit::InitShaderKit();
    ShaderErrors errors;
    std::string name;
    ParseShaderText(reinterpret_cast<const char*>(data), size, kShaderRendererGLES, errors, &name);
    // Names, keywords and tags would otherwise pile up over millions of inputs.
    ShaderKit::CleanupShaderKit();
    return 0;
}

#if KESTROM_FUZZ_REPLAY_MAIN

#include "Tests/Fuzz/FuzzReplay.h"
#include "Tests/Runtime/Shaders/ShaderTextSamples.h"

#include <cstring>

namespace
{

FuzzInput Bytes(const char* text)
{
    return FuzzInput(text, text + std::strlen(text));
}

std::vector<FuzzInput> MakeSeeds()
{
    std::vector<FuzzInput> seeds = {Bytes(kDefaultShaderText), Bytes(kFullShaderText)};
    for (size_t i = 0; i < kShaderLexerCaseCount; ++i)
        seeds.push_back(Bytes(kShaderLexerCases[i].text));
    for (size_t i = 0; i < kShaderErrorCaseCount; ++i)
        seeds.push_back(Bytes(kShaderErrorCases[i].text));
    return seeds;
}

} // namespace

int main(int argc, char** argv)
{
    FuzzTarget target = {&LLVMFuzzerTestOneInput, &MakeSeeds, 1500, 20261213};
    return RunFuzzReplay(target, argc, argv);
}

#endif
