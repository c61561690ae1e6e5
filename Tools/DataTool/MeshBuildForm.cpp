// The mesh's build form in data-tool sources:
//
//   "build": {
//     "vertices": [ {"x": 0, "y": 0, "z": 0}, ... ],
//     "normals": [...], "tangents": [...], "uv": [...], "uv1": [...],
//     "colors": [ {"r": 1, "g": 1, "b": 1, "a": 1}, ... ],
//     "boneWeights": [ {"weight[0]": 1, ..., "boneIndex[0]": 0, ...}, ... ],
//     "bindPoses": [ {"e00": 1, ..., "e33": 1}, ... ],
//     "submeshes": [ {"triangles": [0, 1, 2], "strip": false}, ... ],
//     "recalculateNormals": false,
//     "shape": { "kind": "sphere", ... }
//   }
//
// A "shape" (MeshShapes.h) generates the vertices, normals, texture
// coordinates and one submesh of triangles in place of those arrays.
//
// Applied through the mesh's own edits in that order, so bounds, submesh
// ranges and collision triangles come out computed. The build replaces the
// geometry: geometry given among the fields as well is cleared first (bind
// poses, names, "m_MeshCompression" and "m_MeshUsageFlags" stay). The stored
// form is chosen by "m_MeshCompression" when the file is written.
//
// Submeshes given among the fields ("m_SubMeshes" with "m_IndexBuffer")
// need only "firstByte", "indexCount" and "isTriStrip": a record with
// indices but no triangle count or vertex range gets them, and its box, from
// its indices through the same edit; one whose indices cannot give them is
// refused.

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/DataTool/DataToolClasses.h"
#include "Tools/DataTool/MeshShapes.h"

namespace
{

struct SubMeshSource
{
    DECLARE_SERIALIZE(SubMeshSource)
    std::vector<UInt32> triangles;
    bool strip = false;
};

template <class TransferFunction>
void SubMeshSource::Transfer(TransferFunction& transfer)
{
    TRANSFER(triangles);
    TRANSFER(strip);
}

struct MeshBuildSource
{
    DECLARE_SERIALIZE(MeshBuildSource)
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uv;
    std::vector<Vector2f> uv1;
    std::vector<ColorRGBAf> colors;
    std::vector<BoneInfluence> boneWeights;
    std::vector<Matrix4x4f> bindPoses;
    std::vector<SubMeshSource> submeshes;
    bool recalculateNormals = false;
    MeshShapeSource shape;
};

template <class TransferFunction>
void MeshBuildSource::Transfer(TransferFunction& transfer)
{
    TRANSFER(vertices);
    TRANSFER(normals);
    TRANSFER(tangents);
    TRANSFER(uv);
    TRANSFER(uv1);
    TRANSFER(colors);
    TRANSFER(boneWeights);
    TRANSFER(bindPoses);
    TRANSFER(submeshes);
    TRANSFER(recalculateNormals);
    TRANSFER(shape);
}

void Check(bool applied, const char* what, std::vector<std::string>& problems)
{
    if (!applied)
        problems.push_back(std::string("the mesh refused the ") + what + " (its error is in the log)");
}

// Puts the generated shape in place of the build's own geometry.
bool TakeShape(MeshBuildSource& build, std::vector<std::string>& problems)
{
    MeshShape shape;
    std::string problem;
    if (!MakeMeshShape(build.shape, shape, problem))
    {
        problems.push_back("shape: " + problem);
        return false;
    }
    build.vertices = std::move(shape.vertices);
    build.normals = std::move(shape.normals);
    build.uv = std::move(shape.uv);
    build.submeshes.assign(1, SubMeshSource());
    build.submeshes[0].triangles = std::move(shape.triangles);
    build.recalculateNormals = build.recalculateNormals || shape.needsNormals;
    return true;
}

} // namespace

void ApplyMeshBuildForm(Object& object, JSONReadTransfer& transfer, std::vector<std::string>& problems)
{
    Mesh& mesh = static_cast<Mesh&>(object);
    MeshBuildSource build;
    build.Transfer(transfer);
    mesh.Clear();
    if (!build.shape.kind.empty() && !TakeShape(build, problems))
        return;

    Check(mesh.SetVertices(build.vertices.data(), build.vertices.size()), "vertices", problems);
    Check(mesh.SetNormals(build.normals.data(), build.normals.size()), "normals", problems);
    Check(mesh.SetTangents(build.tangents.data(), build.tangents.size()), "tangents", problems);
    Check(mesh.SetUVs(build.uv.data(), build.uv.size()), "uv", problems);
    Check(mesh.SetUVs1(build.uv1.data(), build.uv1.size()), "uv1", problems);
    Check(mesh.SetColors(build.colors.data(), build.colors.size()), "colors", problems);
    mesh.SetBindposes(build.bindPoses.data(), build.bindPoses.size());
    Check(mesh.SetBoneWeights(build.boneWeights.data(), build.boneWeights.size()), "boneWeights", problems);
    if (!build.submeshes.empty())
    {
        mesh.SetSubMeshCount(build.submeshes.size());
        for (size_t i = 0; i < build.submeshes.size(); ++i)
        {
            const SubMeshSource& submesh = build.submeshes[i];
            Check(mesh.SetTriangles(submesh.triangles.data(), submesh.triangles.size(), i, submesh.strip),
                  "triangles of a submesh", problems);
        }
    }
    if (build.recalculateNormals)
        mesh.RecalculateNormals();
    mesh.RecalculateBounds();
}

namespace
{

// A record with indices but none of the fields made from them.
bool LacksDerivedFields(const SubMesh& submesh)
{
    return submesh.indexCount != 0 && submesh.triangleCount == 0 && submesh.firstVertex == 0 &&
           submesh.vertexCount == 0;
}

} // namespace

void CompleteMeshFields(Object& object, std::vector<std::string>& problems)
{
    // Test programs may bind a double of their own to the mesh's class.
    Mesh* made = dynamic_cast<Mesh*>(&object);
    if (made == nullptr)
        return;
    Mesh& mesh = *made;
    const uint64_t elementSize = mesh.GetIndexElementSize();
    for (size_t i = 0; i < mesh.GetSubMeshCount(); ++i)
    {
        const SubMesh submesh = mesh.GetSubMeshes()[i];
        if (!LacksDerivedFields(submesh))
            continue;
        const uint64_t end = uint64_t(submesh.firstByte) + submesh.indexCount * elementSize;
        if (submesh.firstByte % elementSize != 0 || end > mesh.GetIndexBuffer().size())
        {
            problems.push_back(FormatString("submesh %zu gives no triangle count or vertex range, and its %u indices "
                                            "from byte %u lie past the %zu bytes of \"m_IndexBuffer\"",
                                            i, unsigned(submesh.indexCount), unsigned(submesh.firstByte),
                                            mesh.GetIndexBuffer().size()));
            continue;
        }
        // Set again through the edit that derives the rest from them.
        std::vector<UInt32> indices(submesh.indexCount);
        for (UInt32 k = 0; k < submesh.indexCount; ++k)
            indices[k] = mesh.Uses16BitIndices() ? mesh.GetSubMeshBuffer16(i)[k] : mesh.GetSubMeshBuffer32(i)[k];
        if (!mesh.SetIndicesComplex(indices.data(), indices.size(), i, submesh.isTriStrip ? kMeshIndicesStrip : 0))
            problems.push_back(FormatString("submesh %zu gives no triangle count or vertex range, and the mesh "
                                            "refused its indices (its error is in the log)",
                                            i));
    }
}
