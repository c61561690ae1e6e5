#pragma once
// The entry of the shader text language: ParseShader parses a shader asset's
// text, checks the error list and converts the parse tree into the runtime
// objects (an IntShader with its subshaders, passes, default property
// sheet, texture environments and device state objects). "UsePass" and
// "Fallback" reach other shader assets through FindShaderKitShader, which
// may parse them on the spot: one parse at a time, on the main thread.

#include "External/shaderkit/Library/ParserObjects.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class ShaderErrors;

namespace ShaderKit
{
class IntShader;
class Pass;
class SubShader;
struct ShaderState;

// Null when the text does not parse, has errors, or (unless it says
// "Fallback Off") leaves no subshader that can run. outTree receives the
// parse tree (or null); errors is cleared first and receives every message.
IntShader* ParseShader(const char* text, size_t length, std::unique_ptr<ParserShader>& outTree,
                       ShaderErrors& errors);

IntShader* ConvertParsedShader(const ParserShader& tree, ShaderErrors& errors);
// Null when a "UsePass" of it finds nothing: the subshader is dropped.
SubShader* ConvertParsedSubShader(const ParserSubShader& parsed, std::vector<int>& usedShaders,
                                  ShaderErrors& errors);
Pass* ConvertParsedPass(const ParserPass& parsed, ShaderErrors& errors);
Pass* ConvertParsedGrabPass(const ParserGrabPass& parsed);
void ConvertParsedState(const ParserState& parsed, ShaderState& out);

// The name written after "Shader" by the last parse (empty at the start of
// every parse); the shader asset reads it after ParseShader.
const std::string& GetParsedShaderName();
void SetParsedShaderName(const std::string& name);

// Longest shader name a "UsePass" may give; longer ones are rejected like a
// text without "/".
const size_t kMaxUsePassShaderName = 255;

} // namespace ShaderKit
