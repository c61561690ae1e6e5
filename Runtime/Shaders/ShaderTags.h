#pragma once
// The tag registry: every tag key and value of shaders, subshaders and passes
// is a small integer. Texts compare without regard to case, so "True" and
// "true" share one ID; IDs count up from 0 in order of first use. The
// registry lives until the ShaderKit cleanup empties it. Main thread only,
// as all shader parsing.

namespace ShaderKit
{
// Registers a text seen for the first time.
int GetTagID(const char* text);
// The text first registered for the ID, or "<unknown tag>".
const char* GetTagName(int id);
// Forgets every tag; called by CleanupShaderKit.
void ClearTagNames();
} // namespace ShaderKit
