#pragma once
// Animation (111): plays clips on the transform hierarchy below its game
// object. One AnimationState per assigned clip, built on first use; scripts
// play, cross-fade, blend and queue them by name; the AnimationManager
// advances the component every frame (or fixed step) it is in one of the
// manager's lists, and the binding stage (AnimationBinding.h) writes the
// blended values into transforms, component fields and material properties.
//
// Event handlers run inside UpdateAnimation and may change the component
// reentrantly (play, stop, destroy): the step re-reads its states vector on
// every iteration and deletes states by index.
//
// Main thread only.

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CullingAnimation.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/LinkedList.h"

#include <string>
#include <vector>

class AnimationClip;
class Renderer;

class Animation : public Behaviour, public CullingAnimation
{
    DECLARE_OBJECT_CLASS(Animation, Behaviour)
    DECLARE_OBJECT_SERIALIZE()

public:
    // Play modes: bit 4 affects every layer, else only the played state's layer.
    enum
    {
        kStopSameLayer = 0,
        kStopAll = 4,
    };
    // Queue modes: 0 waits until the others completed, anything else starts now.
    enum
    {
        kCompleteOthers = 0,
        kPlayNow = 2,
    };
    enum CullingType
    {
        kCullingAlwaysAnimate = 0,
        kCullingBasedOnRenderers = 1,
        kCullingBasedOnClipBounds = 2,
        kCullingBasedOnUserBounds = 3,
    };
    enum DirtyFlags
    {
        kRebuildBindings = 1,
        kResortStates = 2,
    };

    struct QueuedAnimation
    {
        int playMode;
        int reserved;
        float fadeLength;
        AnimationState* state;
    };

    typedef std::vector<AnimationState*> States;
    typedef ListNode<Animation> ManagerNode;

    Animation(BaseAllocator* allocator, ObjectCreationMode mode);

    // Installs AnimationState::OnClipChanged as the clips' change callback.
    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- States ----------------------------------------------------------------

    // Builds one state per resolving clip when there are none yet; every
    // lookup below calls it. Public for network synchronisation.
    void BuildAnimationStates();
    AnimationState* GetState(const std::string& name);
    AnimationState* FindStateByClip(const AnimationClip* clip);
    AnimationState* GetStateAtIndex(int index);
    int GetStateCount();
    const States& GetStates() const { return m_States; }
    States& GetMutableStates() { return m_States; }
    // A queued copy of one of this component's states, or null.
    AnimationState* CloneState(AnimationState* state);

    // ---- Playback ---------------------------------------------------------------

    // By name; an unknown name logs the could-not-be-found error and does nothing.
    // Play answers true even then.
    bool Play(const std::string& name, int mode);
    void CrossFade(const std::string& name, float fadeLength, int mode);
    void Blend(const std::string& name, float targetWeight, float fadeLength);
    AnimationState* CrossFadeQueued(const std::string& name, float fadeLength, int queueMode, int playMode);
    bool IsPlaying(const std::string& name);
    // True while any state is enabled.
    bool IsPlaying();

    void CrossFadeState(AnimationState* state, float fadeLength, int playMode, bool clearQueued);
    void BlendState(AnimationState* state, float targetWeight, float fadeLength);
    AnimationState* QueueCrossFade(AnimationState* state, float fadeLength, int queueMode, int playMode);
    void PlayState(AnimationState* state, int mode);
    bool PlayDefault(int mode);
    void StopAll();
    void Stop(const std::string& name);
    void SampleNow();

    // The per-frame step at the global time.
    void UpdateAnimation(double globalTime);

    // ---- Culling ---------------------------------------------------------------
    // Type 0 always animates. Type 1 animates while any renderer of the
    // hierarchy has a visible record (each renderer follows this component,
    // unless it already follows another: then this one falls back to type
    // 0). Types 2 and 3 join the culling scene's animation list, which tests
    // the clips' or the user's bounds against every camera.

    // Joins or leaves the manager's list; made visible, it catches up at once.
    void SetVisible(bool visible) override;
    bool IsVisible() const { return m_Visible; }
    void SetupCullingRenderers();
    void RecomputeVisibility();
    void RemoveCullingRenderer(Renderer& renderer);
    // The clip bounds (type 2) or the user bounds (type 3), else the zero
    // box, in world space.
    AABB GetWorldAABB();
    const std::vector<Renderer*>& GetCullingRenderers() const { return m_CullingRenderers; }
    const AABB& GetClipBounds() const { return m_ClipBounds; }

    // ---- Settings ---------------------------------------------------------------

    AnimationClip* GetClip() const;
    void SetClip(AnimationClip* clip);
    const std::vector<PPtr<AnimationClip>>& GetClips() const { return m_Animations; }
    // Replaces the clips; the states are rebuilt on next use.
    void SetClips(const std::vector<PPtr<AnimationClip>>& clips);
    // Adds a clip under a name (a state of that name is replaced).
    void AddClip(AnimationClip* clip, const std::string& name);
    void RemoveClip(const std::string& name);
    int GetClipCount() const { return int(m_Animations.size()); }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int wrapMode);
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool animatePhysics);
    int GetCullingType() const { return m_CullingType; }
    void SetCullingType(int type);
    const AABB& GetUserAABB() const { return m_UserAABB; }
    void SetUserAABB(const AABB& box) { m_UserAABB = box; }

    int GetDirtyFlags() const { return m_DirtyFlags; }
    void SetDirty(int flags) { m_DirtyFlags |= flags; }
    void ClearDirty(int flags) { m_DirtyFlags &= ~flags; }
    const std::vector<QueuedAnimation>& GetQueue() const { return m_Queue; }
    ManagerNode& GetManagerNode() { return m_ManagerNode; }
    AnimationBindingState& GetBinding() { return m_Binding; }

protected:
    ~Animation() override;

private:
    // CullingAnimation, for the renderers and the culling scene.
    void CheckRendererVisibility() override { RecomputeVisibility(); }
    void GetCullingBounds(AABB& outBounds) override { outBounds = GetWorldAABB(); }
    int GetCullingLayer() override;
    void RemoveRenderer(Renderer& renderer) override { RemoveCullingRenderer(renderer); }
    void ClearCullingRenderers();
    void PrepareCulling();
    // False (and the list reverted) when a renderer below already follows another animation.
    bool LinkCullingRenderers(Transform& transform);

    void LogNotFound(const std::string& name);
    void LogNotAttached(const AnimationState* state);
    bool IsAttached(const AnimationState* state) const;
    // The state at that address when it is still the one of that serial.
    AnimationState* StillAttached(const AnimationState* state, UInt64 serial) const;
    void UpdateQueue(bool& needsSampling);
    float RemainingTime(int layer, bool allLayers) const;
    void DeleteAllStates();
    bool ShouldBeInManager() const;

    PPtr<AnimationClip> m_Animation;
    std::vector<PPtr<AnimationClip>> m_Animations;
    int m_WrapMode;
    bool m_PlayAutomatically;
    bool m_AnimatePhysics;
    int m_CullingType;
    AABB m_UserAABB;

    bool m_Visible;
    int m_DirtyFlags;
    States m_States;
    std::vector<QueuedAnimation> m_Queue;
    AnimationBindingState m_Binding;
    ManagerNode m_ManagerNode;
    std::vector<Renderer*> m_CullingRenderers;
    AABB m_ClipBounds;
    AnimationCullingEntry m_CullingEntry;
};
