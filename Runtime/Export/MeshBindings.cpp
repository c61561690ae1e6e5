// The internal calls of KestromEngine.Mesh and MeshFilter: meshes built and
// edited by scripts, and the filters that hold them.
//
// Channel setters hand the mesh the array in place (no copy here); the mesh
// checks the count against its vertices and logs what it refuses.

#include "Runtime/Export/MeshBindings.h"

#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace
{

// The managed CombineInstance as it lies in an array.
struct ScriptCombineInstance
{
    // With 8-byte references the mesh lies at 0, the index at 8 and the 16 floats at 12 to 75. The
    // size is rounded up to 80 for the reference's alignment, and that is the step from one array
    // element to the next.
    MonoObject* mesh;
    SInt32 subMeshIndex;
    float transform[16];
};

// Set by CheckMeshScriptLayouts and tested by Mesh_CombineMeshes; false until a check succeeds, so
// combining does nothing before then.
bool s_CombineLayoutMatches = false;

// Null while there is no Mono manager. The channel getters need these classes to create their
// arrays, and answer null without them.
const CommonScriptingClasses* CommonClasses()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

// A null array and an empty one both give a null pointer, so element 0 is never addressed where
// there is none. The pointer leads into the managed array itself and is meant for use during the
// call, together with the length from GetArrayLengthOrZero.
template <class T>
const T* ArrayElements(MonoArray* array)
{
    return GetArrayLengthOrZero(array) != 0 ? mono_array_addr(array, T, 0) : nullptr;
}

// ---- Creating and whole-mesh operations -------------------------------------------------

void Mesh_Internal_Create(MonoObject* self)
{
    // Tested before anything is produced, so a constructor called again on a bound wrapper creates
    // no second mesh and keeps the first binding.
    if (RefuseRemakingBoundWrapper(self, "KestromEngine.Mesh::.ctor"))
        return;
    Object* object = Object::Produce(ClassID(Mesh), 0, nullptr, CreateNormal);
    Mesh* mesh = dynamic_cast<Mesh*>(object);
    // The cast gives null both when nothing was produced and when the object is of another type.
    // In the second case the object is destroyed here, as no wrapper would ever refer to it; the
    // managed object stays unbound either way.
    if (mesh == nullptr)
    {
        if (object != nullptr)
            DestroySingleObject(object);
        return;
    }
    // The order matters: the mesh gets its default state, then its wrapper, and awakes last, so
    // the binding is already in place when AwakeFromLoad runs.
    mesh->Reset();
    BindWrapper(self, mesh);
    mesh->AwakeFromLoad(kAwakeFromCopy);
}

// Wraps a Mesh method that takes and returns nothing, such as Clear or RecalculateBounds. A
// wrapper without a mesh makes the call a no-op.
template <void (Mesh::*kOperation)()>
void Mesh_Operation(MonoObject* self)
{
    if (Mesh* mesh = ScriptingSelf<Mesh>(self))
        (mesh->*kOperation)();
}

// ---- Channels ---------------------------------------------------------------------------

// The channel as a new array of the element class; empty for an empty channel.
template <class T, const dynamic_array<T>& (Mesh::*kChannel)() const,
          MonoClass* CommonScriptingClasses::*kClass>
MonoArray* Mesh_GetChannel(MonoObject* self)
{
    // T and the managed class must have the same element layout, because the array is made from
    // the native elements with no conversion by field. Null means that the mesh or the classes are
    // missing, which a script can tell from the zero-length array of an empty channel.
    Mesh* mesh = ScriptingSelf<Mesh>(self);
    const CommonScriptingClasses* classes = CommonClasses();
    if (mesh == nullptr || classes == nullptr)
        return nullptr;
    const dynamic_array<T>& channel = (mesh->*kChannel)();
    return CreateScriptingArray(channel.data(), channel.size(), classes->*kClass);
}

// Null arrays clear the channel, but for the channels that must exist.
template <class T, bool (Mesh::*kSetter)(const T*, size_t), bool kNullRaises>
void Mesh_SetChannel(MonoObject* self, MonoArray* values)
{
    // This comes before the mesh is resolved, so a null array raises even when the wrapper has no
    // mesh. In the table below, vertices and tangents ask for it; for the other channels set
    // through this template, null goes on as an empty array.
    if (kNullRaises && values == nullptr)
    {
        RaiseNullException("%s", "");
        return;
    }
    // Pointer and count are taken from the same array, so they agree: null or empty gives a null
    // pointer with 0. The setter's bool answer is not passed to the script.
    if (Mesh* mesh = ScriptingSelf<Mesh>(self))
        (mesh->*kSetter)(ArrayElements<T>(values), size_t(GetArrayLengthOrZero(values)));
}

// Kept apart from Mesh_GetChannel because the elements change type: the mesh gives colours as four
// bytes, and the script receives four floats.
MonoArray* Mesh_get_colors(MonoObject* self)
{
    Mesh* mesh = ScriptingSelf<Mesh>(self);
    const CommonScriptingClasses* classes = CommonClasses();
    if (mesh == nullptr || classes == nullptr)
        return nullptr;
    const dynamic_array<ColorRGBA32>& colors = mesh->GetColors();
    MonoArray* result = mono_array_new(mono_domain_get(), classes->color, colors.size());
    // The address of element 0 is taken only if there is one; with no colours the loop does not
    // run and the null pointer is never used.
    ColorRGBAf* out = colors.empty() ? nullptr : mono_array_addr(result, ColorRGBAf, 0);
    // Dividing by 255 maps 0 to 0 and 255 to exactly 1; a byte of 128 becomes about 0.502, so a
    // float that was stored as a byte need not come back exactly.
    for (size_t i = 0; i < colors.size(); ++i)
        out[i] = ColorRGBAf(colors[i].r / 255.0f, colors[i].g / 255.0f, colors[i].b / 255.0f,
                            colors[i].a / 255.0f);
    return result;
}

void Mesh_set_bindposes(MonoObject* self, MonoArray* values)
{
    if (Mesh* mesh = ScriptingSelf<Mesh>(self))
        mesh->SetBindposes(ArrayElements<Matrix4x4f>(values), size_t(GetArrayLengthOrZero(values)));
}

// The runtime passes the address of the script's own structure. If the mesh is missing nothing is
// written, and the structure keeps its earlier content.
void Mesh_INTERNAL_get_bounds(MonoObject* self, AABB* bounds)
{
    if (Mesh* mesh = ScriptingSelf<Mesh>(self))
        *bounds = mesh->GetLocalAABB();
}

void Mesh_INTERNAL_set_bounds(MonoObject* self, const AABB* bounds)
{
    if (Mesh* mesh = ScriptingSelf<Mesh>(self))
        mesh->SetBounds(*bounds);
}

// A missing mesh counts as 0 vertices, so a script's loop over them simply does not run.
int Mesh_get_vertexCount(MonoObject* self)
{
    Mesh* mesh = ScriptingSelf<Mesh>(self);
    return mesh != nullptr ? int(mesh->GetVertexCount()) : 0;
}

int Mesh_get_subMeshCount(MonoObject* self)
{
    Mesh* mesh = ScriptingSelf<Mesh>(self);
    return mesh != nullptr ? int(mesh->GetSubMeshCount()) : 0;
}

void Mesh_set_subMeshCount(MonoObject* self, int count)
{
    // Negative counts become 0 before the conversion to an unsigned type; otherwise -1 would ask
    // for the largest size_t there is.
    if (Mesh* mesh = ScriptingSelf<Mesh>(self))
        mesh->SetSubMeshCount(size_t(std::max(count, 0)));
}

// ---- Triangles ----------------------------------------------------------------------------

MonoArray* IndexArray(const dynamic_array<UInt32>& indices)
{
    // The indices are unsigned here and signed in the managed array. Both are 4 bytes, so values
    // below 2147483648 read the same on either side.
    return CreateScriptingArray(indices.data(), indices.size(), mono_get_int32_class());
}

MonoArray* Mesh_get_triangles(MonoObject* self)
{
    Mesh* mesh = ScriptingSelf<Mesh>(self);
    if (mesh == nullptr)
        return nullptr;
    // The mesh fills this local list, which is then copied into the managed array, so later edits
    // to that array do not reach the mesh.
    dynamic_array<UInt32> triangles;
    mesh->GetTriangles(triangles);
    return IndexArray(triangles);
}

// The getter is chosen at compile time, so triangle lists and strips share this body and differ
// only in the method that fills the list.
template <void (Mesh::*kGetter)(dynamic_array<UInt32>&, size_t) const>
MonoArray* Mesh_GetSubMeshIndices(MonoObject* self, int submesh)
{
    Mesh* mesh = ScriptingSelf<Mesh>(self);
    if (mesh == nullptr)
        return nullptr;
    // Going through unsigned turns -1 into 4294967295, not the largest size_t. A negative index
    // thus arrives as a very large one, and the getter never sees a sign.
    dynamic_array<UInt32> indices;
    (mesh->*kGetter)(indices, size_t(unsigned(submesh)));
    return IndexArray(indices);
}

// The common end of the triangle setters, which differ in their flags alone. The array is passed
// in place; a null array arrives as no indices, and a negative submesh as a very large index, as
// in the getter above.
void SetIndices(MonoObject* self, MonoArray* triangles, int submesh, int flags)
{
    if (Mesh* mesh = ScriptingSelf<Mesh>(self))
        mesh->SetIndicesComplex(ArrayElements<SInt32>(triangles), size_t(GetArrayLengthOrZero(triangles)),
                                size_t(unsigned(submesh)), flags);
}

// Replaces the triangles of the whole mesh, not of one part.
void Mesh_set_triangles(MonoObject* self, MonoArray* triangles)
{
    Mesh* mesh = ScriptingSelf<Mesh>(self);
    if (mesh == nullptr)
        return;
    // The count is set to 1 before the indices, so that submesh 0 exists even on a mesh that had
    // none, and submeshes from an earlier setup do not remain.
    mesh->SetSubMeshCount(1);
    SetIndices(self, triangles, 0, kMeshIndicesRebuildCollision);
}

void Mesh_SetTriangles(MonoObject* self, MonoArray* triangles, int submesh)
{
    SetIndices(self, triangles, submesh, kMeshIndicesRebuildCollision);
}

// The strip flag tells the mesh how to read the indices: as a strip, 4 indices describe two
// triangles, where a list needs 6.
void Mesh_SetTriangleStrip(MonoObject* self, MonoArray* triangles, int submesh)
{
    SetIndices(self, triangles, submesh, kMeshIndicesStrip | kMeshIndicesRebuildCollision);
}

// Leaves out the rebuild flag that the other setters pass, so the caller accepts that no collision
// rebuild is asked for. The flags are then the strip flag alone or 0.
void Mesh_SetTrianglesDontRebuildCollisionTriangles(MonoObject* self, MonoArray* triangles, MonoBoolean strip,
                                                    int submesh)
{
    SetIndices(self, triangles, submesh, strip != 0 ? kMeshIndicesStrip : 0);
}

// ---- Combining ----------------------------------------------------------------------------

void Mesh_CombineMeshes(MonoObject* self, MonoArray* combine, MonoBoolean mergeSubMeshes,
                        MonoBoolean useMatrices)
{
    Mesh* target = ScriptingSelf<Mesh>(self);
    // The elements are read by the native record's offsets and step, so a mismatch stops the call
    // before the first one is touched, and the target keeps what it has.
    if (target == nullptr || !s_CombineLayoutMatches)
        return;
    // A null array counts as empty. CombineMeshes is still called then, with an empty list, so the
    // outcome for the target is decided there.
    const int count = GetArrayLengthOrZero(combine);
    std::vector<CombineInstance> instances(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        // The element is found by multiplying the index by the native record's size: element 2
        // starts 160 bytes in when that size is 80. This is why the size must match as well as the
        // offsets.
        const ScriptCombineInstance& element = mono_array_get(combine, ScriptCombineInstance, i);
        // The instance gets whatever the reference resolves to, without a test here, so the list
        // keeps one entry for each array element and their positions stay the same.
        instances[i].mesh = MonoObjectToObject<Mesh>(element.mesh);
        instances[i].subMeshIndex = element.subMeshIndex;
        // The 64 bytes are copied as they lie, which relies on both sides keeping the 16 floats in
        // the same order.
        std::memcpy(instances[i].transform.GetPtr(), element.transform, sizeof(element.transform));
    }
    CombineMeshes(instances, *target, mergeSubMeshes != 0, useMatrices != 0);
}

// ---- MeshFilter ---------------------------------------------------------------------------

MonoObject* MeshFilter_get_sharedMesh(MonoObject* self)
{
    MeshFilter* filter = ScriptingSelf<MeshFilter>(self);
    return filter != nullptr ? ObjectToMonoObject(filter->GetSharedMesh()) : nullptr;
}

// The instance ID the wrapper holds, resolved or not: a destroyed mesh's ID stays.
void MeshFilter_set_sharedMesh(MonoObject* self, MonoObject* mesh)
{
    MeshFilter* filter = ScriptingSelf<MeshFilter>(self);
    if (filter == nullptr)
        return;
    // The reference is built from the ID alone, with no lookup of the mesh. This is what sets it
    // apart from MeshFilter_set_mesh, which passes the resolved object.
    PPtr<Mesh> reference;
    reference.SetInstanceID(GetWrapperInstanceID(mesh));
    filter->SetSharedMesh(reference);
}

// Resolved: a destroyed mesh clears the reference.
void MeshFilter_set_mesh(MonoObject* self, MonoObject* mesh)
{
    if (MeshFilter* filter = ScriptingSelf<MeshFilter>(self))
        filter->SetSharedMesh(MonoObjectToObject<Mesh>(mesh));
}

// Asks the filter for its instantiated mesh, where sharedMesh asks for the shared one; a script
// that edits the result should know which of the two it holds.
MonoObject* MeshFilter_get_mesh(MonoObject* self)
{
    MeshFilter* filter = ScriptingSelf<MeshFilter>(self);
    return filter != nullptr ? ObjectToMonoObject(filter->GetInstantiatedMesh()) : nullptr;
}

using CS = CommonScriptingClasses;

} // namespace

bool CheckMeshScriptLayouts(const CommonScriptingClasses& classes)
{
    // Reset before the lookups, so that an early return cannot leave the result of a former check
    // in force.
    s_CombineLayoutMatches = false;
    if (classes.mesh == nullptr)
        return false;
    // The class is searched for in the image that holds the Mesh class, so that class has to be
    // present first.
    MonoClass* combine =
        mono_class_from_name(mono_class_get_image(classes.mesh), "KestromEngine", "CombineInstance");
    if (combine == nullptr)
        return false;
    using Record = ScriptCombineInstance;
    // The names are those of the managed fields, not of the native record, and must follow any
    // renaming there. Since the offsets come from offsetof, a change to the native record is
    // compared as well.
    s_CombineLayoutMatches = IsValueLayout(combine,
                                           {{"m_Mesh", offsetof(Record, mesh)},
                                            {"m_SubMeshIndex", offsetof(Record, subMeshIndex)},
                                            {"m_Transform", offsetof(Record, transform)}},
                                           sizeof(Record));
    // Logged once per check and not per call, as Mesh_CombineMeshes itself returns silently on a
    // mismatch.
    if (!s_CombineLayoutMatches)
        ErrorString(
            "The managed CombineInstance does not match the engine's record: meshes will not combine");
    return s_CombineLayoutMatches;
}

void RegisterMeshBindings()
{
    // Entries whose template arguments contain commas stand in extra parentheses; without them the
    // preprocessor would split one function into several macro arguments. The last argument of
    // Mesh_SetChannel says whether null raises. Colours are read by a function of their own but
    // set through the template, since SetColors takes floats directly.
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Mesh", "Internal_Create", Mesh_Internal_Create),
        KESTROM_CALL("Mesh", "INTERNAL_CALL_Clear", Mesh_Operation<&Mesh::Clear>),
        KESTROM_CALL("Mesh", "get_vertices", (Mesh_GetChannel<Vector3f, &Mesh::GetVertices, &CS::vector3>)),
        KESTROM_CALL("Mesh", "set_vertices", (Mesh_SetChannel<Vector3f, &Mesh::SetVertices, true>)),
        KESTROM_CALL("Mesh", "get_normals", (Mesh_GetChannel<Vector3f, &Mesh::GetNormals, &CS::vector3>)),
        KESTROM_CALL("Mesh", "set_normals", (Mesh_SetChannel<Vector3f, &Mesh::SetNormals, false>)),
        KESTROM_CALL("Mesh", "get_tangents", (Mesh_GetChannel<Vector4f, &Mesh::GetTangents, &CS::vector4>)),
        KESTROM_CALL("Mesh", "set_tangents", (Mesh_SetChannel<Vector4f, &Mesh::SetTangents, true>)),
        KESTROM_CALL("Mesh", "get_uv", (Mesh_GetChannel<Vector2f, &Mesh::GetUV, &CS::vector2>)),
        KESTROM_CALL("Mesh", "set_uv", (Mesh_SetChannel<Vector2f, &Mesh::SetUVs, false>)),
        KESTROM_CALL("Mesh", "get_uv2", (Mesh_GetChannel<Vector2f, &Mesh::GetUV1, &CS::vector2>)),
        KESTROM_CALL("Mesh", "set_uv2", (Mesh_SetChannel<Vector2f, &Mesh::SetUVs1, false>)),
        KESTROM_CALL("Mesh", "get_colors", Mesh_get_colors),
        KESTROM_CALL("Mesh", "set_colors", (Mesh_SetChannel<ColorRGBAf, &Mesh::SetColors, false>)),
        KESTROM_CALL("Mesh", "get_boneWeights",
                     (Mesh_GetChannel<BoneInfluence, &Mesh::GetSkin, &CS::boneWeight>)),
        KESTROM_CALL("Mesh", "set_boneWeights",
                     (Mesh_SetChannel<BoneInfluence, &Mesh::SetBoneWeights, false>)),
        KESTROM_CALL("Mesh", "get_bindposes",
                     (Mesh_GetChannel<Matrix4x4f, &Mesh::GetBindposes, &CS::matrix4x4>)),
        KESTROM_CALL("Mesh", "set_bindposes", Mesh_set_bindposes),
        KESTROM_CALL("Mesh", "INTERNAL_get_bounds", Mesh_INTERNAL_get_bounds),
        KESTROM_CALL("Mesh", "INTERNAL_set_bounds", Mesh_INTERNAL_set_bounds),
        KESTROM_CALL("Mesh", "get_vertexCount", Mesh_get_vertexCount),
        KESTROM_CALL("Mesh", "get_subMeshCount", Mesh_get_subMeshCount),
        KESTROM_CALL("Mesh", "set_subMeshCount", Mesh_set_subMeshCount),
        KESTROM_CALL("Mesh", "get_triangles", Mesh_get_triangles),
        KESTROM_CALL("Mesh", "set_triangles", Mesh_set_triangles),
        KESTROM_CALL("Mesh", "GetTriangles", Mesh_GetSubMeshIndices<&Mesh::GetTriangles>),
        KESTROM_CALL("Mesh", "SetTriangles", Mesh_SetTriangles),
        KESTROM_CALL("Mesh", "GetTriangleStrip", Mesh_GetSubMeshIndices<&Mesh::GetTriangleStrip>),
        KESTROM_CALL("Mesh", "SetTriangleStrip", Mesh_SetTriangleStrip),
        KESTROM_CALL("Mesh", "SetTrianglesDontRebuildCollisionTriangles",
                     Mesh_SetTrianglesDontRebuildCollisionTriangles),
        KESTROM_CALL("Mesh", "INTERNAL_CALL_RecalculateBounds", Mesh_Operation<&Mesh::RecalculateBounds>),
        KESTROM_CALL("Mesh", "INTERNAL_CALL_RecalculateNormals", Mesh_Operation<&Mesh::RecalculateNormals>),
        KESTROM_CALL("Mesh", "INTERNAL_CALL_Optimize", Mesh_Operation<&Mesh::Optimize>),
        KESTROM_CALL("Mesh", "CombineMeshes", Mesh_CombineMeshes),
    };
    RegisterInternalCallTable(kCalls);
}

// Both setters end in SetSharedMesh and differ in how a destroyed mesh is treated, so their
// entries are not interchangeable.
void RegisterMeshFilterBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("MeshFilter", "get_sharedMesh", MeshFilter_get_sharedMesh),
        KESTROM_CALL("MeshFilter", "set_sharedMesh", MeshFilter_set_sharedMesh),
        KESTROM_CALL("MeshFilter", "set_mesh", MeshFilter_set_mesh),
        KESTROM_CALL("MeshFilter", "get_mesh", MeshFilter_get_mesh),
    };
    RegisterInternalCallTable(kCalls);
}
