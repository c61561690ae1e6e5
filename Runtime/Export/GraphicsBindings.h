#pragma once
// The graphics bindings' managed record: InternalDrawTextureArguments, read in
// place by Graphics.DrawTexture. Sequential, so on this 64-bit host each
// reference takes 8 bytes and the record 72; CheckGraphicsScriptLayout
// compares the native mirror with the runtime's field offsets each time the
// common classes are set up, and until they match DrawTexture draws nothing.

struct CommonScriptingClasses;

bool CheckGraphicsScriptLayout(const CommonScriptingClasses& classes);
