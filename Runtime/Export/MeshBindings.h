#pragma once
// The mesh bindings' managed record: CombineInstance, read in place by
// Mesh.CombineMeshes. Sequential, so on this 64-bit host the mesh reference
// takes 8 bytes and the record 80; CheckMeshScriptLayouts compares the
// native mirror with the runtime's field offsets each time the common classes
// are set up, and until they match CombineMeshes combines nothing.

struct CommonScriptingClasses;

bool CheckMeshScriptLayouts(const CommonScriptingClasses& classes);
