/*
 * Turns the tree prefabs a terrain names into render prototypes and defines the stored form of
 * prototypes, placed trees and the Tree component. RebuildRenderPrototypes drops the old list and
 * calls Build on one fresh entry per prototype. Build resolves the prefab, checks its mesh and
 * materials, takes the copies from the load's allowance, then has SetupMaterialAt fill each
 * material slot before it measures the billboard. The entries own their material copies, so they
 * can be moved but not copied. The owner's users are told once the whole list is ready.
 */
#include "Runtime/Terrain/TreeDatabase.h"

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Serialize/ScriptMapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainCopies.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <string>

template <class TransferFunction>
void TreePrototype::Transfer(TransferFunction& transfer)
{
    TRANSFER(prefab);
    TRANSFER(bendFactor);
}

template <class TransferFunction>
void TreeInstance::Transfer(TransferFunction& transfer)
{
    TRANSFER(position);
    TRANSFER(widthScale);
    TRANSFER(heightScale);
    TRANSFER(color);
    TRANSFER(lightmapColor);
    TRANSFER(index);
}

// The Transfer bodies are visible only in this file, so they are instantiated here for the code
// that stores the lists.
INSTANTIATE_TEMPLATE_TRANSFER(TreePrototype)
INSTANTIATE_TEMPLATE_TRANSFER(TreeInstance)

// ---- Render prototypes -------------------------------------------------------------------------------

namespace
{

// Plain log mode, with the prefab as the context object.
void LogTree(const std::string& message, const Object* prefab)
{
    // Without a prefab the message carries instance ID 0; Build logs that way when the reference
    // does not resolve, as there is no object to point at.
    LogAssertMessageString(message.c_str(), 0, __FILE__, __LINE__, kLogInfo,
                           prefab != nullptr ? prefab->GetInstanceID() : 0);
}

FastPropertyName PropertyNamed(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property;
}

} // namespace

TreeRenderPrototype::~TreeRenderPrototype()
{
    DestroyMaterials();
}

// The members start from their defaults, so the assignment finds no materials of its own to
// destroy.
TreeRenderPrototype::TreeRenderPrototype(TreeRenderPrototype&& other) noexcept
{
    *this = std::move(other);
}

TreeRenderPrototype& TreeRenderPrototype::operator=(TreeRenderPrototype&& other) noexcept
{
    // Without this check, assigning an entry to itself would destroy the very copies it is meant
    // to keep.
    if (this == &other)
        return *this;
    DestroyMaterials();
    prefab = other.prefab;
    mesh = other.mesh;
    inverseAlphaCutoff = std::move(other.inverseAlphaCutoff);
    materials = std::move(other.materials);
    colors = std::move(other.colors);
    billboardMaterials = std::move(other.billboardMaterials);
    // Ownership has passed to this entry. The source lists must be empty, or the source's
    // destructor would destroy the same materials again.
    other.materials.clear();
    other.billboardMaterials.clear();
    boundsHeight = other.boundsHeight;
    treeTop = other.treeTop;
    billboardWidth = other.billboardWidth;
    billboardAspect = other.billboardAspect;
    localBounds = other.localBounds;
    bendFactor = other.bendFactor;
    return *this;
}

// Slots may be null, since Build sizes the lists before filling them. The lists keep their length
// and destroyed slots become null, so a second call does nothing.
void TreeRenderPrototype::DestroyMaterials()
{
    for (std::vector<Kestrom::Material*>* list : {&materials, &billboardMaterials})
    {
        for (Kestrom::Material*& material : *list)
        {
            if (material != nullptr)
                DestroySingleObject(material);
            material = nullptr;
        }
    }
}

// RebuildRenderPrototypes calls this on new entries, so each early return leaves the fields not
// yet reached at their defaults: empty lists, zero sizes and a bend factor of 1.
void TreeRenderPrototype::Build(PPtr<GameObject> prefabReference, float prototypeBendFactor, LoadAllowance* load,
                                const Object* owner)
{
    prefab = prefabReference;
    GameObject* gameObject = prefab.Resolve();
    if (gameObject == nullptr)
    {
        LogTree("A tree couldn't be loaded because the prefab is missing", nullptr);
        return;
    }
    const std::string tree = std::string("The tree ") + gameObject->GetName();
    MeshFilter* filter = gameObject->QueryComponent<MeshFilter>();
    Renderer* renderer = gameObject->QueryComponent<Renderer>();
    Mesh* prefabMesh = filter != nullptr ? filter->GetSharedMesh().Resolve() : nullptr;
    if (prefabMesh == nullptr || renderer == nullptr)
    {
        LogTree(tree + " couldn't be instanced because the prefab contains no valid mesh renderer", gameObject);
        return;
    }
    // Set before the materials are checked, so an entry can have a mesh and yet no materials.
    mesh = filter->GetSharedMesh();
    const int count = renderer->GetMaterialCount();
    // Every material is checked before any is copied; the loops below rely on this when they
    // dereference the resolved pointers without a test.
    for (int j = 0; j < count; ++j)
    {
        if (renderer->GetMaterial(j).Resolve() == nullptr)
        {
            LogTree(tree + " couldn't be instanced because one of the materials is missing", gameObject);
            return;
        }
    }
    // Two copies of each material, for every prototype that names the prefab,
    // each copying the material's whole saved property maps.
    size_t copiedBytes = 0;
    for (int j = 0; j < count; ++j)
        copiedBytes += 2 * renderer->GetMaterial(j).Resolve()->GetCopyBytes();
    // Both allowances are taken before anything is allocated. For a renderer with 3 materials the
    // first call asks for 6 copies; if it is refused, the bytes are not asked for.
    if (!TakeTerrainCopies(load, 2 * size_t(count), owner) || !TakeTerrainCopyBytes(load, copiedBytes, owner))
        return;
    // The four lists share the renderer's material index and get the same length, which
    // SetupMaterialAt needs for its range check.
    materials.assign(count, nullptr);
    billboardMaterials.assign(count, nullptr);
    colors.assign(count, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    inverseAlphaCutoff.assign(count, 1.0f);
    // A material without a billboard shader is only reported; its copies stay and the build goes
    // on.
    for (int j = 0; j < count; ++j)
    {
        if (!SetupMaterialAt(j, *renderer->GetMaterial(j).Resolve()))
            LogTree(tree + " must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will not "
                           "work correctly.",
                    gameObject);
    }
    // Worked example: centre (1, 4, 0) and extent (2, 4, 1) give a height of 8 and a top at 8. The
    // corners furthest from the axis are at x = -1 and 3 and z = -1 and 1, so the width is 1.9 * 3
    // = 5.7 and the aspect 0.7125.
    localBounds = prefabMesh->GetLocalAABB();
    const Vector3f& center = localBounds.m_Center;
    const Vector3f& extent = localBounds.m_Extent;
    const Vector3f low = center - extent;
    const Vector3f high = center + extent;
    boundsHeight = 2.0f * extent.y;
    treeTop = center.y + extent.y;
    // Measured from the prefab's origin rather than the centre of its bounds, so a mesh that sits
    // off to one side gets a wider billboard.
    billboardWidth = 1.9f * std::max(std::max(std::fabs(low.x), std::fabs(high.x)),
                                     std::max(std::fabs(low.z), std::fabs(high.z)));
    billboardAspect = billboardWidth / boundsHeight;
    bendFactor = prototypeBendFactor;
}

// An index outside the lists changes nothing and returns true. The slots must be sized first, as
// Build does.
bool TreeRenderPrototype::SetupMaterialAt(int index, Kestrom::Material& material)
{
    if (index < 0 || size_t(index) >= materials.size())
        return true;
    // Function statics, so each name is looked up on the first call only.
    static const FastPropertyName kColor = PropertyNamed("_Color");
    static const FastPropertyName kCutoff = PropertyNamed("_Cutoff");
    colors[index] = material.HasProperty(kColor) ? material.GetColor(kColor) : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    // Scaled so that a cut-off of 0.5 gives 1, the same as a material without the property; a
    // cut-off of 0.25 gives 2.
    inverseAlphaCutoff[index] = material.HasProperty(kCutoff) ? 0.5f / material.GetFloat(kCutoff) : 1.0f;
    // Both slots are filled the same way. A copy already there is destroyed first, so the same
    // index can be set up again without leaking it.
    for (Kestrom::Material** copy : {&materials[index], &billboardMaterials[index]})
    {
        if (*copy != nullptr)
            DestroySingleObject(*copy);
        *copy = Kestrom::Material::CreateCopy(material, kEngineObjectHideFlags);
    }
    Kestrom::Material* billboard = billboardMaterials[index];
    // The dependency is read from the copy while it still has the authored shader; SetShader below
    // replaces that shader.
    Shader* shader = billboard != nullptr ? billboard->GetShader() : nullptr;
    const std::string billboardShader = shader != nullptr ? shader->GetDependency("BillboardShader") : std::string();
    if (billboardShader.empty())
        return false;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* found = mapper != nullptr ? dynamic_pptr_cast<Shader>(mapper->FindShader(billboardShader)) : nullptr;
    // A name no loaded shader has leaves the copy on its own shader rather
    // than the default one.
    if (found != nullptr)
        billboard->SetShader(found);
    // Also true when the lookup found nothing: the result tells whether the shader names a
    // billboard shader, not whether one was set.
    return true;
}

// ---- Database -------------------------------------------------------------------------------------------

void TreeDatabase::RebuildRenderPrototypes(LoadAllowance* load)
{
    // Clearing runs the old entries' destructors, which destroy their material copies before new
    // ones are made.
    m_RenderPrototypes.clear();
    m_RenderPrototypes.resize(m_TreePrototypes.size());
    // A prototype that fails to build still keeps its entry, so index i means the same tree in
    // both lists.
    for (size_t i = 0; i < m_TreePrototypes.size(); ++i)
        m_RenderPrototypes[i].Build(m_TreePrototypes[i].prefab, m_TreePrototypes[i].bendFactor, load, m_Owner);
    // Sent last, so a user that reads the render prototypes in its handler finds the finished
    // list.
    if (m_Owner != nullptr)
        m_Owner->NotifyUsers(kTerrainChangedTreeInstances);
}

// ---- Tree -------------------------------------------------------------------------------------------------

template <class TransferFunction>
void Tree::Transfer(TransferFunction& transfer)
{
    // Tree stores nothing beyond what its base stores.
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(Tree)
