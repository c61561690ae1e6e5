#pragma once
// TreeDatabase: the tree prefabs a terrain may place (prototypes), the
// placed trees (instances, positions as fractions of the terrain size), and
// per prototype a render prototype: the prefab's mesh, two private copies of
// each of its materials (as authored, and on the billboard shader its
// shader names), per-material colour and inverse alpha cut-off, and the
// billboard size from the mesh bounds. The lists are stored inside the
// detail database's record. Tree is the component that marks a tree prefab.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <vector>

class LoadAllowance;
class Mesh;
class TerrainData;
namespace Kestrom { class Material; }

constexpr int ClassID_Tree = 193;

struct TreePrototype
{
    DECLARE_SERIALIZE(TreePrototype)

    PPtr<GameObject> prefab;
    float bendFactor = 1.0f;
};

struct TreeInstance
{
    DECLARE_SERIALIZE(TreeInstance)

    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    ColorRGBA32 lightmapColor = ColorRGBA32(255, 255, 255, 255);
    int index = 0;
};

class TreeRenderPrototype
{
public:
    TreeRenderPrototype() = default;
    // Destroys the material copies it owns.
    ~TreeRenderPrototype();
    TreeRenderPrototype(TreeRenderPrototype&& other) noexcept;
    TreeRenderPrototype& operator=(TreeRenderPrototype&& other) noexcept;
    TreeRenderPrototype(const TreeRenderPrototype&) = delete;
    TreeRenderPrototype& operator=(const TreeRenderPrototype&) = delete;

    // Fills from the prefab; problems are logged and leave it partly built.
    // Its material copies come from load when it is given (TerrainCopies.h):
    // past it the prototype is left without materials, as a prefab without
    // a renderer is.
    void Build(PPtr<GameObject> prefab, float bendFactor, LoadAllowance* load = nullptr, const Object* owner = nullptr);
    // True when the material has a billboard shader for its billboard copy.
    bool SetupMaterialAt(int index, Kestrom::Material& material);

    PPtr<GameObject> prefab;
    PPtr<Mesh> mesh;
    std::vector<float> inverseAlphaCutoff;
    std::vector<Kestrom::Material*> materials;
    std::vector<ColorRGBAf> colors;
    std::vector<Kestrom::Material*> billboardMaterials;
    float boundsHeight = 0.0f;
    float treeTop = 0.0f;
    float billboardWidth = 0.0f;
    float billboardAspect = 0.0f;
    AABB localBounds;
    float bendFactor = 1.0f;

private:
    void DestroyMaterials();
};

class TreeDatabase
{
public:
    explicit TreeDatabase(TerrainData* owner) : m_Owner(owner) {}
    TreeDatabase(const TreeDatabase&) = delete;
    TreeDatabase& operator=(const TreeDatabase&) = delete;

    std::vector<TreePrototype>& GetTreePrototypes() { return m_TreePrototypes; }
    std::vector<TreeInstance>& GetInstances() { return m_TreeInstances; }
    const std::vector<TreeRenderPrototype>& GetRenderPrototypes() const { return m_RenderPrototypes; }

    // One render prototype per tree prototype, the old ones destroyed; then
    // the owner's users hear 8. A load step passes its load's allowance.
    void RebuildRenderPrototypes(LoadAllowance* load = nullptr);

private:
    TerrainData* m_Owner;
    std::vector<TreePrototype> m_TreePrototypes;
    std::vector<TreeInstance> m_TreeInstances;
    std::vector<TreeRenderPrototype> m_RenderPrototypes;
};

// Marks a tree prefab: no fields of its own; a renderer beside it asks it
// before drawing (supported message 16).
class Tree : public Component
{
    DECLARE_OBJECT_CLASS(Tree, Component)
    DECLARE_OBJECT_SERIALIZE()

public:
    Tree(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
    int GetSupportedMessages() override { return 16; }

protected:
    ~Tree() override = default;
};
