#pragma once
// MeshFilter holds a game object's mesh and hands it to the MeshRenderer
// beside it; the renderer draws that mesh with its materials. Under
// non-uniform scale the renderer draws a private copy with the scale baked
// in (hidden, destroyed with the renderer), since the culling record then
// carries the world matrix without scale. Main thread only.

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Math/Matrix4x4.h"

#include <memory>

class MeshRenderer;

class MeshFilter : public Component
{
    DECLARE_OBJECT_CLASS(MeshFilter, Component)
    DECLARE_OBJECT_SERIALIZE()

public:
    MeshFilter(BaseAllocator* allocator, ObjectCreationMode mode);
    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Also given to the game object's renderer, unconditionally.
    void SetSharedMesh(PPtr<Mesh> mesh);
    // The filter's own copy of its mesh, made on first use.
    Mesh* GetInstantiatedMesh();
    // Gives the renderer beside it the filter's mesh when it has another one
    // (on load and whenever a component is added).
    void AssignMeshToRenderer();

private:
    void DidAddComponent(Component* component) { AssignMeshToRenderer(); }

    PPtr<Mesh> m_Mesh;
};

class MeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(MeshRenderer, Renderer)

public:
    MeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode);
    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void GetLocalAABB(AABB& outBox) override;
    // The mesh's instance ID while statically batched, else 0.
    int GetStaticBatchIndex() override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetSharedMesh(PPtr<Mesh> mesh);
    void UpdateCachedMesh();
    // The mesh to draw: the scaled copy under non-uniform scale, else the
    // shared mesh; null without one.
    Mesh* GetMeshUsed();
    Mesh* GetCachedMesh() const { return m_CachedMesh; }

    void TransformChangedWithScale(int changeMask);
    void DidModifyMeshBounds() { TransformChanged(0); }
    void DidDeleteMesh() { m_CachedMesh = nullptr; }
    void DidModifyMesh()
    {
        m_MeshWasModified = true;
        m_TransformDirty = true;
    }

protected:
    ~MeshRenderer() override;

private:
    struct ScaledMesh
    {
        Matrix4x4f scale;
        Mesh* mesh;
    };
    bool IsStaticallyBatched() const { return !GetSubsetIndices().empty(); }
    void DestroyScaledMesh();

    Mesh::UserNode m_MeshNode;
    Mesh* m_CachedMesh;
    PPtr<Mesh> m_Mesh;
    std::unique_ptr<ScaledMesh> m_ScaledMesh;
    bool m_TransformDirty;
    bool m_MeshWasModified;
};

// Draws one submesh of a mesh from its shared buffer with the pass's channels.
void DrawMeshSubset(const ChannelAssigns& channels, Mesh& mesh, int subsetIndex);
// Draws one submesh of a mesh from another buffer with the same layout of
// indices (a skinned renderer's), which holds heldChannels.
void DrawMeshSubsetWithVBO(VBO& vbo, const ChannelAssigns& channels, Mesh& mesh, int subsetIndex,
                           UInt32 missingChannels, UInt32 heldChannels);
