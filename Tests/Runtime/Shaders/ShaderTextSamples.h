#pragma once
// Shader texts shared by the shader language's tests, its fuzz target
// (as seeds) and its benchmark.

#include <cstddef>

// The built-in default shader, 150 bytes (the shader asset's own).
extern const char kDefaultShaderText[];

// A shader that uses every construct of the language once or more.
extern const char kFullShaderText[];

// A text, its tokens (NAME, NAME:value or 'c', "@line" when not line 1) and
// its messages ("warning " for warnings, "@line" after each, "; " between).
struct ShaderLexerCase
{
    const char* text;
    const char* tokens;
    const char* errors;
};
extern const ShaderLexerCase kShaderLexerCases[];
extern const size_t kShaderLexerCaseCount;

// A text and every message its parse gives; a "Parse error" fails the parse.
struct ShaderErrorCase
{
    const char* text;
    const char* messages;
};
extern const ShaderErrorCase kShaderErrorCases[];
extern const size_t kShaderErrorCaseCount;
