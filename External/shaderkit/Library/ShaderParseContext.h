#pragma once
// The state of one parse, shared by the scanner and the grammar: the
// scanner (its buffer and mode), the line, the error list, the tree being
// built, the state stack, the pending program slots and the SubProgram skip
// flag. Private to the shader language.

#include "External/shaderkit/Library/ParserObjects.h"
#include "Runtime/Shaders/ShaderErrors.h"

#include <climits>
#include <memory>
#include <string>

union SHADERKIT_STYPE;

struct ShaderParseContext
{
    ShaderParseContext(ShaderErrors& errorList, ShaderKit::ParserState& root, int renderer)
        : errors(errorList), states(root), rendererKind(renderer)
    {
    }

    // Scanner errors and syntax errors: "Parse error: " and the message, at
    // the current line.
    void ReportParseError(const char* message) { errors.Add(std::string("Parse error: ") + message, line, false); }
    // Lines stop at INT_MAX, where a "#LINE" past it left them.
    void AddLines(int count) { line = count > INT_MAX - line ? INT_MAX : line + count; }

    void* scanner = nullptr;
    SHADERKIT_STYPE* value = nullptr; // where the scanner puts the next token's value
    int line = 1;
    ShaderErrors& errors;
    ShaderKit::ParserShader* shader = nullptr;
    ParserStateStack states;
    std::unique_ptr<ShaderKit::ParserProgramList> programSlots[3];
    bool skipSubProgram = false;
    int rendererKind;
};

// The scanner over one copy of the text (two zero bytes appended); false
// when the text is too long for it.
bool StartShaderScanner(ShaderParseContext& context, const char* text, size_t length);
void StopShaderScanner(ShaderParseContext& context);
int ShaderScannerNextToken(ShaderParseContext& context, SHADERKIT_STYPE* value);
