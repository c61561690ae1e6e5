#pragma once
// A camera finds what to draw through its Culler: the culler turns the
// camera's world-to-clip matrix into six frustum planes, lets the culling
// scene test every renderer against them and collects the renderers that
// pass, each as a VisibleNode. A renderer has one record however many
// cameras see it; creating the record is the moment it becomes visible
// ("OnBecameVisible"), releasing it the moment it becomes invisible
// ("OnBecameInvisible"). After culling, renderers whose game object handles
// "OnWillRenderObject" hear it, once per culler.
//
// Records come from the "SceneSlot" pool, never from the heap per frame.
// Main thread only.

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Serialize/SerializeTypes.h"

#include <vector>

struct SceneNode;

enum VisibleNodeFlags
{
    // The renderer left the scene: its release sends no message.
    kVisibleNodeRemoved = 2,
    // World matrix, inverse scale and transform type are stale.
    kVisibleNodeTransformDirty = 4,
    kVisibleNodeBoundsDirty = 8,
};

// The per-frame visible record of a renderer, cached for the render loop.
struct VisibleNode
{
    // For a non-uniformly scaled transform: rotation and translation only.
    Matrix4x4f worldMatrix;
    // 1 / the transform's uniform scale; 1 for non-uniform scale.
    float invScale;
    // The local box in the space of the world matrix.
    AABB bounds;
    SceneNode* sceneNode;
    UInt16 flags;      // VisibleNodeFlags
    SInt16 frameStamp; // the last frame a camera saw the renderer
    UInt16 willRender; // 1 when the game object handles "OnWillRenderObject"
    SInt16 transformType;
};

typedef std::vector<VisibleNode*> VisibleNodes;

class Culler
{
public:
    static const int kLayerCount = 32;

    // Entered in the set of all cullers.
    Culler();
    // Flushes and leaves the set.
    ~Culler();
    Culler(const Culler&) = delete;
    Culler& operator=(const Culler&) = delete;

    // Fills output (emptied by the caller) with this frame's visible records.
    // layerOffsets: 0 culls a layer at the far plane, else its cull distance
    // minus the far clip distance. A culling mask of 0 culls nothing.
    void Cull(const Vector3f& cameraPosition, const Matrix4x4f& worldToClip, UInt32 cullingMask,
              const float layerOffsets[kLayerCount], VisibleNodes& output, bool usePVS, SInt16 frame);
    // Empties the output list; inside a cull or render that is an error, logged.
    void Flush();
    bool IsCulling() const { return m_Culling; }
    // Its camera is being destroyed by a script that this culler's cull
    // called: the culler stops writing to the camera's list, sends no more
    // visibility messages for the pass (OnBecameVisible, OnWillRenderObject)
    // and deletes itself when that cull returns.
    void Abandon();

    // The scene's callback for every node that passes its tests.
    static void OnNodeVisible(void* culler, SceneNode& node, const Plane* planes, SInt16 frame);
    // Creates (with "OnBecameVisible") or refreshes a node's record.
    static void UpdateVisibleNode(SceneNode& node, SInt16 frame);
    // Returns a node's record to the pool; "OnBecameInvisible" unless the
    // renderer was removed from the scene.
    static void ReleaseVisibleNode(SceneNode& node);

private:
    friend void FlushAllCullers();
    void EmptyOutput();

    VisibleNodes* m_Output = nullptr;
    // Instance IDs of the renderers to notify, filled while culling. IDs, not
    // records: a handler may take other renderers out of the scene.
    std::vector<int> m_WillRender;
    bool m_Culling = false;
    bool m_Abandoned = false;
};

// Flushes every culler and releases every visible record of the scene (with
// "OnBecameInvisible"). Level unloading calls it before it destroys objects.
void FlushAllCullers();

// The frustum planes of a world-to-clip matrix, normalized, in the order
// left, right, bottom, top, near, far.
void ExtractProjectionPlanes(const Matrix4x4f& worldToClip, Plane outPlanes[6]);

// Above 0 while a camera culls or renders.
void IncrementCullingDepth(bool raise);
int GetCullingDepth();

// The frame number cameras cull with: the counter the player loop hands to
// the scene's visibility update (the time manager's scene update count, low
// 16 bits). 0 while no time manager runs.
SInt16 GetCullingFrameStamp();

// Records handed out and not returned (tests, statistics). A record released
// while a camera culls or renders stays out of the pool, detached from its
// node, until the culling depth is back at 0: the visible lists of the
// cameras at work may still hold it, and the render loop skips it.
size_t GetLiveVisibleNodeCount();
