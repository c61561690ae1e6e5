#pragma once
// Combining meshes: one mesh from (mesh, submesh, transform) instances. Every
// vertex of each input mesh is copied (optionally transformed) and only the
// named submesh contributes indices: one submesh per instance, or one merged
// submesh. Strip submeshes stay strips, stitched with degenerate triangles,
// unless some instance's submesh is a list; then every strip is unrolled and
// the output is a list.

#include "Runtime/Math/Matrix4x4.h"

#include <vector>

class Mesh;

struct CombineInstance
{
    Mesh* mesh = nullptr;  // null entries are skipped
    int subMeshIndex = 0;
    Matrix4x4f transform = Matrix4x4f::identity;
};

// Errors are logged and leave the output unchanged: an input that is the
// output, a submesh index out of range, or more vertices in total than a
// mesh may hold. Main thread.
void CombineMeshes(const std::vector<CombineInstance>& instances, Mesh& output, bool mergeSubMeshes, bool useMatrices);
