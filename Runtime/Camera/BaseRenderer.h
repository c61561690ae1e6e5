#pragma once
// The renderer interface that culling and the render loop call: everything
// that draws is a BaseRenderer. It carries the culling scene's entry
// (SceneNode) and the data the render loop reads without a virtual call:
// lightmap index and tiling, shadow flags and the renderer type.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Shaders/Material.h"

class ChannelAssigns;
class Matrix4x4f;
class Quaternionf;
struct Vector3f;

enum RendererType
{
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererParticle = 4,
    kRendererTrail = 5,
    kRendererLine = 6,
};

class BaseRenderer
{
public:
    // Stored for "no lightmap".
    static const UInt8 kNoLightmap = 255;

    explicit BaseRenderer(RendererType type);
    // Unlinks the scene node.
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // ---- The interface, in table order -----------------------------------------------

    // Draws one subset with the pass already applied.
    virtual void Render(int subsetIndex, const ChannelAssigns& channels) = 0;
    // The renderer's own property overrides for the material; true when it
    // applied any, which ends the current batch.
    virtual bool ApplyCustomProperties(int materialIndex) { return false; }
    virtual void GetWorldPositionAndRotation(Vector3f& outPosition, Quaternionf& outRotation) = 0;
    virtual void GetWorldAndInverseTRMatrix(Matrix4x4f& outWorld, Matrix4x4f& outInverseTR) = 0;
    virtual void GetWorldMatrix(Matrix4x4f& outMatrix) = 0;
    virtual void GetWorldAABB(AABB& outBox) = 0;
    virtual void GetLocalAABB(AABB& outBox) = 0;
    // Refreshes the parts of the record that flags name (VisibleNodeFlags).
    virtual void UpdateTransformInfo(VisibleNode& node, int flags) = 0;
    virtual void RendererBecameVisible() {}
    virtual void RendererBecameInvisible() {}
    virtual int GetLayer() = 0;
    virtual int GetMaterialCount() = 0;
    virtual PPtr<Material> GetMaterial(int index) = 0;
    virtual int GetSubsetIndex(int materialIndex) { return materialIndex; }
    // 0: not statically batched.
    virtual int GetStaticBatchIndex() { return 0; }

    // ---- Scene membership -------------------------------------------------------------------

    SceneNode& GetSceneNode() { return m_SceneNode; }
    bool IsInScene() const { return m_SceneNode.link.IsInList(); }
    // Leaves the culling scene; a renderer that had a visible record hears
    // "OnBecameInvisible" once.
    void RemoveFromScene();

    // ---- Lightmap and shadows ---------------------------------------------------------------

    // -1 for none.
    int GetLightmapIndexInt() const { return m_LightmapIndex == kNoLightmap ? -1 : m_LightmapIndex; }
    // -1 and 0 to 255; anything else logs an error and leaves no lightmap.
    void SetLightmapIndexInt(int index);
    // 254 and 255 are not lightmaps.
    bool IsLightmapped() const { return m_LightmapIndex < 254; }
    const Vector4f& GetLightmapTilingOffset() const { return m_LightmapTilingOffset; }
    void SetLightmapTilingOffset(const Vector4f& tilingOffset) { m_LightmapTilingOffset = tilingOffset; }
    bool GetCastShadows() const { return m_CastShadows; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    RendererType GetRendererType() const { return RendererType(m_RendererType); }
    // Whether Render does nothing but draw, so that a draw which can show
    // nothing may be left out: a trail's Render also measures the bounds
    // culling reads, a particle renderer's sorts the particles scripts read
    // and a skinned mesh's skins.
    bool RenderOnlyDraws() const { return GetRendererType() == kRendererMesh; }

protected:
    SceneNode m_SceneNode;
    Vector4f m_LightmapTilingOffset; // x scale, y scale, x offset, y offset
    UInt8 m_RendererType;
    UInt8 m_LightmapIndex;
    bool m_CastShadows;
    bool m_ReceiveShadows;
};
