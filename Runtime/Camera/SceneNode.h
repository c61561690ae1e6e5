#pragma once
// The culling scene's entry inside every renderer: the world box and layer
// the scene tests, the renderer's visible record while a camera sees it, and
// the link into the scene's static or dynamic list.

#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/LinkedList.h"

class BaseRenderer;
struct VisibleNode;

struct SceneNode
{
    explicit SceneNode(BaseRenderer* owner) : renderer(owner), link(this) {}
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;

    // Refreshed from the renderer's GetWorldAABB.
    AABB worldAABB;
    // Null while no camera has seen the renderer since its record was released.
    VisibleNode* visibleNode = nullptr;
    BaseRenderer* renderer;
    // Refreshed from the renderer's GetLayer.
    int layer = 0;
    // Linked exactly while the renderer is in the scene.
    ListNode<SceneNode> link;
    // Position in the scene's PVS object array; -1 for a dynamic node.
    int pvsIndex = -1;
};
