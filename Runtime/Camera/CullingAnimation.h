#pragma once
// What culling needs of animations. An animation culled by its renderers is
// each of those renderers' following animation; one culled by its bounds
// puts an entry into the scene's animation list. The animation subsystem
// implements this interface; until it exists nothing does, outside tests.

#include "Runtime/Utilities/LinkedList.h"

struct AABB;
class Renderer;

class CullingAnimation
{
public:
    // Switches the animation's updating on or off.
    virtual void SetVisible(bool visible) = 0;
    // Visible when any of its renderers has a visible record.
    virtual void CheckRendererVisibility() = 0;
    // Its user or clip bounds in world space.
    virtual void GetCullingBounds(AABB& outBounds) = 0;
    // The layer of its game object.
    virtual int GetCullingLayer() = 0;
    // A renderer it follows is going away.
    virtual void RemoveRenderer(Renderer& renderer) = 0;

protected:
    virtual ~CullingAnimation() {}
};

// An animation's place in the scene's animation list; the animation owns it
// and unlinks it itself.
struct AnimationCullingEntry
{
    explicit AnimationCullingEntry(CullingAnimation* owner) : animation(owner), link(this) {}

    CullingAnimation* animation;
    bool seenThisFrame = false;
    ListNode<AnimationCullingEntry> link;
};
