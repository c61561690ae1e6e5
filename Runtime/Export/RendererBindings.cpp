// The internal calls of KestromEngine.Renderer, SkinnedMeshRenderer and
// ParticleEmitter: enabling renderers, their materials and bounds, the skinned
// renderer's mesh and bones, and particles emitted by scripts.

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Export/PropertyBindings.h"
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/Material.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <algorithm>

namespace
{

// ---- Renderer ---------------------------------------------------------------------------

MonoObject* Renderer_get_material(MonoObject* self)
{
    Renderer* renderer = ScriptingSelf<Renderer>(self);
    // Goes through GetAndAssignInstantiatedMaterial, where get_sharedMaterial uses GetMaterial;
    // keep the two getters on their separate calls.
    return renderer != nullptr ? ObjectToMonoObject(renderer->GetAndAssignInstantiatedMaterial(0)) : nullptr;
}

// material and sharedMaterial set alike: the first slot gets the material's
// instance ID as the wrapper holds it, the other slots stay.
void Renderer_set_sharedMaterial(MonoObject* self, MonoObject* material)
{
    Renderer* renderer = ScriptingSelf<Renderer>(self);
    if (renderer == nullptr)
        return;
    // Makes sure slot 0 exists before it is written, without dropping slots: a count of 0 becomes
    // 1, a count of 3 stays 3.
    renderer->SetMaterialCount(std::max(1, renderer->GetMaterialCount()));
    PPtr<Material> first;
    // A null material gives ID 0, so the first slot is overwritten with 0 rather than left as it
    // was.
    first.SetInstanceID(GetWrapperInstanceID(material));
    renderer->SetMaterial(first, 0);
}

MonoObject* Renderer_get_sharedMaterial(MonoObject* self)
{
    Renderer* renderer = ScriptingSelf<Renderer>(self);
    // Slot 0 may be read only if there is one; a renderer with no slots answers null, as a missing
    // target does.
    if (renderer == nullptr || renderer->GetMaterialCount() == 0)
        return nullptr;
    return ObjectToMonoObject(renderer->GetMaterial(0));
}

// Scripts can tell two cases apart: a missing target gives a null array, a renderer without
// materials an array of length 0.
MonoArray* Renderer_get_materials(MonoObject* self)
{
    Renderer* renderer = ScriptingSelf<Renderer>(self);
    if (renderer == nullptr)
        return nullptr;
    const int count = renderer->GetMaterialCount();
    // The element class is the managed Material class, since the caller receives the result as an
    // array of that type.
    MonoArray* materials =
        mono_array_new(mono_domain_get(), GetScriptingClassForClassID(ClassID(Material)), count);
    // mono_array_setref stores through the collector's write barrier, which a plain store into the
    // array would skip. Slot i of the renderer lands at index i, and each slot takes the same path
    // as get_material does for slot 0.
    for (int i = 0; i < count; ++i)
        mono_array_setref(materials, i, ObjectToMonoObject(renderer->GetAndAssignInstantiatedMaterial(i)));
    return materials;
}

// The game object's world box: its active, visible renderer's, else its
// mesh filter's mesh's; else an empty box at the origin.
AABB Renderer_get_bounds(MonoObject* self)
{
    Renderer* renderer = ScriptingSelf<Renderer>(self);
    AABB bounds;
    // The lookup starts at the game object, so without one, or without a target, bounds goes back
    // as it was constructed.
    if (renderer != nullptr && renderer->GetGameObject() != nullptr)
        GetWorldBoundsFromRendererOrMesh(*renderer->GetGameObject(), bounds);
    return bounds;
}

// ---- SkinnedMeshRenderer ------------------------------------------------------------------

MonoObject* SkinnedMeshRenderer_get_sharedMesh(MonoObject* self)
{
    SkinnedMeshRenderer* renderer = ScriptingSelf<SkinnedMeshRenderer>(self);
    return renderer != nullptr ? ObjectToMonoObject(renderer->GetSharedMesh()) : nullptr;
}

void SkinnedMeshRenderer_set_sharedMesh(MonoObject* self, MonoObject* mesh)
{
    // The mesh is resolved to a native pointer here, unlike the material setter and the bones,
    // which pass on instance IDs.
    if (SkinnedMeshRenderer* renderer = ScriptingSelf<SkinnedMeshRenderer>(self))
        renderer->SetSharedMesh(MonoObjectToObject<Mesh>(mesh));
}

// One reference per element, by the instance ID its wrapper holds (0 for a
// null element); a null array leaves no bones.
void SkinnedMeshRenderer_set_bones(MonoObject* self, MonoArray* bones)
{
    SkinnedMeshRenderer* renderer = ScriptingSelf<SkinnedMeshRenderer>(self);
    if (renderer == nullptr)
        return;
    // A null array counts as length 0, so the loop is skipped and SetBones still runs with an
    // empty list, replacing the bones instead of keeping them.
    const int count = GetArrayLengthOrZero(bones);
    // Sized up front so that index i matches the script's array: {a, null, b} becomes the IDs of
    // a, 0 and b. Skipping the null would move b to index 1.
    std::vector<PPtr<Transform>> references(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        references[i].SetInstanceID(GetWrapperInstanceID(mono_array_get(bones, MonoObject*, i)));
    renderer->SetBones(references);
}

// ---- ParticleEmitter ------------------------------------------------------------------------

void ParticleEmitter_Emit2(MonoObject* self, int count)
{
    if (ParticleEmitter* emitter = ScriptingSelf<ParticleEmitter>(self))
        emitter->Emit(count);
}

} // namespace

void RegisterRendererBindings()
{
    // set_material and set_sharedMaterial name the same function and so share one trampoline and
    // one gate; FillGate leaves that gate with the stricter kind of the two names. The enabled
    // pair crosses as MonoBoolean, which the property templates choose for a bool member.
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Renderer", "get_enabled", PropertyGet<&Renderer::GetEnabled>),
        KESTROM_CALL("Renderer", "set_enabled", PropertySet<&Renderer::SetEnabled>),
        KESTROM_CALL("Renderer", "get_material", Renderer_get_material),
        KESTROM_CALL("Renderer", "set_material", Renderer_set_sharedMaterial),
        KESTROM_CALL("Renderer", "get_sharedMaterial", Renderer_get_sharedMaterial),
        KESTROM_CALL("Renderer", "set_sharedMaterial", Renderer_set_sharedMaterial),
        KESTROM_CALL("Renderer", "get_materials", Renderer_get_materials),
        KESTROM_CALL("Renderer", "get_bounds", Renderer_get_bounds),
    };
    RegisterInternalCallTable(kCalls);
}

// Has its own function because the class list has its own X(SkinnedMeshRenderer) line, and
// RegisterInternalCalls calls one function per line.
void RegisterSkinnedMeshRendererBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("SkinnedMeshRenderer", "get_sharedMesh", SkinnedMeshRenderer_get_sharedMesh),
        KESTROM_CALL("SkinnedMeshRenderer", "set_sharedMesh", SkinnedMeshRenderer_set_sharedMesh),
        KESTROM_CALL("SkinnedMeshRenderer", "set_bones", SkinnedMeshRenderer_set_bones),
    };
    RegisterInternalCallTable(kCalls);
}

void RegisterParticleEmitterBindings()
{
    // The templates take the script-facing type from the C++ member, so changing what
    // GetMinEmission returns also changes what the runtime receives, and the managed declaration
    // must change with it. Without an emitter the two getters return that type's default.
    static const InternalCall kCalls[] = {
        KESTROM_CALL("ParticleEmitter", "set_emit", PropertySet<&ParticleEmitter::SetEmit>),
        KESTROM_CALL("ParticleEmitter", "get_minEmission", PropertyGet<&ParticleEmitter::GetMinEmission>),
        KESTROM_CALL("ParticleEmitter", "get_maxEmission", PropertyGet<&ParticleEmitter::GetMaxEmission>),
        KESTROM_CALL("ParticleEmitter", "Emit2", ParticleEmitter_Emit2),
    };
    RegisterInternalCallTable(kCalls);
}
