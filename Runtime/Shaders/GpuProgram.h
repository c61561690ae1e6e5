#pragma once
// GPU program texts inside shaders. This device is fixed-function: no text
// ever yields a device program. Recognised program kinds are dropped
// silently; any other text is reported once (the program cache remembers
// every text it saw) and dropped too, so the pass that needed it cannot run.

#include <string>

class ShaderErrors;

namespace ShaderKit
{
// False for a text of a recognised program kind (this renderer runs none
// of them); true for any other text, which then goes to CreateGpuProgram.
bool CanCreateProgramFromText(const std::string& text);

// Always null here; reports an unrecognised text into errors the first time
// the cache sees it.
void* CreateGpuProgram(const std::string& text, ShaderErrors& errors);

// The cache's counters, and its emptying at shader cleanup.
int GetGpuProgramTextsCreated();
void ClearGpuProgramCache();
} // namespace ShaderKit
