#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <limits>

namespace
{

// Shown as a toggle or an object field by the editor; kept for the stored form.
const int kEditorHintMask = 2048;
const float kFadeEpsilon = 0.001f;

bool AffectsLayer(int playMode, const AnimationState& played, const AnimationState& other)
{
    return (playMode & Animation::kStopAll) != 0 || other.GetLayer() == played.GetLayer();
}

// A state that stopped in this frame's step, kept across event handlers and
// script field writes, which may delete it and make another at its address.
struct StoppedState
{
    explicit StoppedState(AnimationState* stopped) : state(stopped), serial(stopped->GetSerial()) {}
    AnimationState* state;
    UInt64 serial;
};

} // namespace

Animation::Animation(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode),
      m_WrapMode(0),
      m_PlayAutomatically(true),
      m_AnimatePhysics(false),
      m_CullingType(kCullingAlwaysAnimate),
      m_Visible(false),
      m_DirtyFlags(0),
      m_ManagerNode(this),
      m_CullingEntry(this)
{
}

Animation::~Animation()
{
    ClearCullingRenderers();
    m_CullingEntry.link.RemoveFromList();
    m_ManagerNode.RemoveFromList();
    ReleaseBindings(*this);
    DeleteAllStates();
}

void Animation::InitializeClass()
{
    AnimationClip::SetClipChangeCallback(&AnimationState::OnClipChanged);
}

void Animation::CleanupClass()
{
    AnimationClip::SetClipChangeCallback(nullptr);
}

template <class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation", kEditorHintMask);
    transfer.Transfer(m_Animations, "m_Animations", kEditorHintMask);
    TRANSFER(m_WrapMode);
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", kEditorHintMask);
    TRANSFER(m_AnimatePhysics);
    transfer.Align();
    TRANSFER(m_CullingType);
    transfer.Transfer(m_UserAABB, "m_UserAABB", kHiddenMask);
}

IMPLEMENT_OBJECT_SERIALIZE(Animation)

void Animation::DeleteAllStates()
{
    for (AnimationState* state : m_States)
        AnimationState::Delete(state);
    m_States.clear();
    m_Queue.clear();
    m_Binding.activeCount = 0;
}

// ---- Lifecycle -----------------------------------------------------------------------------

void Animation::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    PrepareCulling();
    const bool playable = (mode & (kAwakeFromMainThreadLoad | kAwakeFromCopy | kAwakeFromActivation)) != 0;
    if (m_PlayAutomatically && playable && IsActive() && IsWorldPlaying())
        PlayDefault(kStopAll);
}

void Animation::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    if (operation == kLevelLoadDeactivate)
        return;
    StopAll();
    ReleaseBindings(*this);
}

bool Animation::ShouldBeInManager() const
{
    if (!IsWorldPlaying())
        return IsActive();
    return GetEnabled() && IsActive() && !m_States.empty() && (m_Visible || m_CullingType == kCullingAlwaysAnimate);
}

void Animation::AddToManager()
{
    m_ManagerNode.RemoveFromList();
    if (!ShouldBeInManager())
        return;
    AnimationManager* manager = GetAnimationManagerIfExists();
    if (manager == nullptr)
        return;
    if (m_AnimatePhysics && IsWorldPlaying())
        manager->AddFixed(m_ManagerNode);
    else
        manager->AddDynamic(m_ManagerNode);
}

void Animation::RemoveFromManager()
{
    m_ManagerNode.RemoveFromList();
}

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    if (!IsWorldPlaying())
        return;
    const bool wasIn = m_ManagerNode.IsInList();
    if (IsAddedToManager())
        AddToManager();
    if (!wasIn && m_ManagerNode.IsInList())
        UpdateAnimation(GetGameClockTime());
}

// ---- Culling ---------------------------------------------------------------------------------

void Animation::PrepareCulling()
{
    ClearCullingRenderers();
    m_CullingEntry.link.RemoveFromList();
    if (m_CullingType == kCullingBasedOnClipBounds || m_CullingType == kCullingBasedOnUserBounds)
    {
        if (m_CullingType == kCullingBasedOnClipBounds)
        {
            MinMaxAABB bounds;
            bool any = false;
            for (const PPtr<AnimationClip>& reference : m_Animations)
            {
                if (AnimationClip* clip = reference)
                {
                    bounds.Encapsulate(clip->GetBounds().GetMin());
                    bounds.Encapsulate(clip->GetBounds().GetMax());
                    any = true;
                }
            }
            m_ClipBounds = any ? AABB(bounds) : AABB();
        }
        if (Kestrom::Scene* scene = Kestrom::GetScenePtr())
            scene->AddAnimation(m_CullingEntry);
    }
    else if (m_CullingType == kCullingBasedOnRenderers && !m_States.empty())
    {
        SetupCullingRenderers();
    }
}

void Animation::ClearCullingRenderers()
{
    for (Renderer* renderer : m_CullingRenderers)
        renderer->SetFollowingAnimation(nullptr);
    m_CullingRenderers.clear();
}

bool Animation::LinkCullingRenderers(Transform& root)
{
    // Depth first in child order; a renderer that follows another animation ends the walk.
    bool linked = true;
    root.VisitSubtreeDepthFirst(
        [&](Transform& transform)
        {
            if (!linked)
                return false;
            GameObject* gameObject = transform.GetGameObject();
            if (Renderer* renderer = gameObject != nullptr ? gameObject->QueryComponent<Renderer>() : nullptr)
            {
                CullingAnimation* following = renderer->GetFollowingAnimation();
                if (following != nullptr && following != this)
                {
                    linked = false;
                    return false;
                }
                renderer->SetFollowingAnimation(this);
                m_CullingRenderers.push_back(renderer);
            }
            return true;
        });
    return linked;
}

void Animation::SetupCullingRenderers()
{
    ClearCullingRenderers();
    Transform* root = GetGameObject() != nullptr ? GetGameObject()->QueryComponent<Transform>() : nullptr;
    if (root == nullptr)
        return;
    if (LinkCullingRenderers(*root))
    {
        RecomputeVisibility();
        return;
    }
    // Another animation culls by renderers of this hierarchy: this one animates always.
    m_CullingType = kCullingAlwaysAnimate;
    ClearCullingRenderers();
    LogString(FormatString("Multiple visibility culling animations in the same hierarchy, animation culling for "
                           "animation component in %s will be turned off.",
                           GetName()));
    AddToManager();
}

void Animation::RecomputeVisibility()
{
    bool visible = false;
    for (Renderer* renderer : m_CullingRenderers)
        visible = visible || renderer->GetSceneNode().visibleNode != nullptr;
    SetVisible(visible);
}

void Animation::RemoveCullingRenderer(Renderer& renderer)
{
    auto found = std::find(m_CullingRenderers.begin(), m_CullingRenderers.end(), &renderer);
    if (found == m_CullingRenderers.end())
        return;
    *found = m_CullingRenderers.back();
    m_CullingRenderers.pop_back();
}

AABB Animation::GetWorldAABB()
{
    AABB local;
    if (m_CullingType == kCullingBasedOnClipBounds)
        local = m_ClipBounds;
    else if (m_CullingType == kCullingBasedOnUserBounds)
        local = m_UserAABB;
    Transform* transform = GetGameObject() != nullptr ? GetGameObject()->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return local;
    AABB world;
    TransformAABB(local, transform->GetLocalToWorldMatrix(), world);
    return world;
}

int Animation::GetCullingLayer()
{
    return GetGameObject() != nullptr ? GetGameObject()->GetLayer() : 0;
}

// ---- States ----------------------------------------------------------------------------------

void Animation::BuildAnimationStates()
{
    if (!m_States.empty() || m_Animations.empty())
        return;
    const double now = GetGameClockTime();
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference;
        if (clip == nullptr)
            continue;
        AnimationState* state = new AnimationState();
        state->Init(clip->GetName(), clip, now, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, false);
        m_States.push_back(state);
    }
    if (m_CullingType == kCullingBasedOnRenderers)
        SetupCullingRenderers();
    m_DirtyFlags |= kRebuildBindings;
    if (IsAddedToManager())
        AddToManager();
}

AnimationState* Animation::GetState(const std::string& name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

AnimationState* Animation::FindStateByClip(const AnimationClip* clip)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (state->GetClip() == clip)
            return state;
    return nullptr;
}

AnimationState* Animation::GetStateAtIndex(int index)
{
    BuildAnimationStates();
    return index >= 0 && index < int(m_States.size()) ? m_States[index] : nullptr;
}

int Animation::GetStateCount()
{
    BuildAnimationStates();
    return int(m_States.size());
}

bool Animation::IsAttached(const AnimationState* state) const
{
    return state != nullptr && std::find(m_States.begin(), m_States.end(), state) != m_States.end();
}

AnimationState* Animation::StillAttached(const AnimationState* state, UInt64 serial) const
{
    auto found = std::find_if(m_States.begin(), m_States.end(), [state, serial](const AnimationState* attached) {
        return attached == state && attached->GetSerial() == serial;
    });
    return found != m_States.end() ? *found : nullptr;
}

AnimationState* Animation::CloneState(AnimationState* state)
{
    if (!IsAttached(state))
        return nullptr;
    AnimationState* clone = new AnimationState();
    clone->Init(state->GetName() + " - Queued Clone", state->GetClip(), GetGameClockTime(), state->GetWrapMode(), true);
    clone->SetParentName(state->GetName());
    clone->SetLayer(state->GetLayer());
    clone->ShareCurvesFrom(*state);
    clone->ClearDirtyMask();
    m_States.push_back(clone);
    m_DirtyFlags |= kResortStates;
    return clone;
}

void Animation::LogNotFound(const std::string& name)
{
    LogAssertMessageString(FormatString("The animation state %s could not be played because it couldn't be found!\n"
                                   "Please attach an animation clip with the name '%s' or call this function only "
                                   "for existing animations.",
                                   name.c_str(), name.c_str()),
                           0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
}

void Animation::LogNotAttached(const AnimationState* state)
{
    LogAssertMessageString(FormatString("The animation state %s could not be played because it is not attached to the "
                                   "animation component!\nYou have to provide an animation state that is attached to "
                                   "the same animation component.",
                                   state != nullptr ? state->GetName().c_str() : ""),
                           0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
}

// ---- Playback ----------------------------------------------------------------------------------

bool Animation::Play(const std::string& name, int mode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        LogNotFound(name);
        return true;
    }
    PlayState(state, mode);
    return true;
}

void Animation::CrossFade(const std::string& name, float fadeLength, int mode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
        return LogNotFound(name);
    CrossFadeState(state, fadeLength, mode, true);
}

void Animation::Blend(const std::string& name, float targetWeight, float fadeLength)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
        return LogNotFound(name);
    BlendState(state, targetWeight, fadeLength);
}

AnimationState* Animation::CrossFadeQueued(const std::string& name, float fadeLength, int queueMode, int playMode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        LogNotFound(name);
        return nullptr;
    }
    return QueueCrossFade(state, fadeLength, queueMode, playMode);
}

bool Animation::IsPlaying(const std::string& name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
    {
        if (!state->GetEnabled())
            continue;
        if (state->GetName() == name || (state->IsClone() && state->GetParentName() == name))
            return true;
    }
    return false;
}

bool Animation::IsPlaying()
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (state->GetEnabled())
            return true;
    return false;
}

void Animation::CrossFadeState(AnimationState* state, float fadeLength, int playMode, bool clearQueued)
{
    const bool attached = IsAttached(state);
    for (AnimationState* other : m_States)
    {
        if (state != nullptr && !AffectsLayer(playMode, *state, *other))
            continue;
        if (other == state)
        {
            other->SetEnabled(true);
            if (fadeLength > kFadeEpsilon)
                other->FadeTo(1.0f, fadeLength, false);
            else
                other->SetWeight(1.0f, false);
            other->SetFadeOutLength(fadeLength);
        }
        else if (fadeLength > kFadeEpsilon)
            other->FadeTo(0.0f, fadeLength, true);
        else
        {
            other->Stop();
            other->SetWeight(0.0f, false);
        }
    }
    if (clearQueued && state != nullptr)
    {
        for (size_t i = 0; i < m_Queue.size();)
        {
            AnimationState* queued = m_Queue[i].state;
            if (!AffectsLayer(playMode, *state, *queued))
            {
                ++i;
                continue;
            }
            queued->Stop();
            queued->SetFlag(AnimationState::kIsQueuedClone | AnimationState::kDeleteAtNextUpdate, true);
            m_Queue.erase(m_Queue.begin() + i);
        }
    }
    if (!attached)
        LogNotAttached(state);
}

void Animation::BlendState(AnimationState* state, float targetWeight, float fadeLength)
{
    if (!IsAttached(state))
        return LogNotAttached(state);
    state->SetEnabled(true);
    state->FadeTo(targetWeight, fadeLength, false);
    state->SetFadeOutLength(fadeLength);
}

AnimationState* Animation::QueueCrossFade(AnimationState* state, float fadeLength, int queueMode, int playMode)
{
    AnimationState* clone = CloneState(state);
    if (clone == nullptr)
    {
        LogNotAttached(state);
        return nullptr;
    }
    clone->SetFlag(AnimationState::kIsQueuedClone, true);
    if (queueMode != kCompleteOthers)
        CrossFadeState(clone, fadeLength, playMode, true);
    else
        m_Queue.push_back(QueuedAnimation{playMode, 0, fadeLength, clone});
    return clone;
}

void Animation::PlayState(AnimationState* state, int mode)
{
    if (mode == 1)
        QueueCrossFade(state, 0.0f, kCompleteOthers, kStopSameLayer);
    else
        CrossFadeState(state, 0.0f, mode, true);
}

bool Animation::PlayDefault(int mode)
{
    AnimationClip* clip = m_Animation;
    if (clip == nullptr)
        return false;
    AnimationState* state = FindStateByClip(clip);
    if (state == nullptr)
    {
        LogString("Default clip could not be found in attached animations list.");
        return false;
    }
    PlayState(state, mode);
    return true;
}

void Animation::StopAll()
{
    for (AnimationState* state : m_States)
        state->Stop();
    m_Queue.clear();
}

void Animation::Stop(const std::string& name)
{
    for (AnimationState* state : m_States)
        if (state->GetName() == name || (state->IsClone() && state->GetParentName() == name))
            state->Stop();
}

void Animation::SampleNow()
{
    BuildAnimationStates();
    SampleAndApply(*this);
}

// ---- The per-frame step --------------------------------------------------------------------------

void Animation::UpdateAnimation(double globalTime)
{
    std::vector<StoppedState> stopped;
    bool needsSampling = false;
    const int selfID = GetInstanceID();
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* state = m_States[i];
        const bool justStopped = state->GetEnabled() && state->AdvanceTime(globalTime, this);
        // An event handler may have destroyed this component, or removed
        // states (a removed state is gone once AdvanceTime returns).
        if (Object::IDToPointer(selfID) != this)
            return;
        if (i >= m_States.size() || m_States[i] != state)
            continue;
        if (justStopped && !state->HasFlag(AnimationState::kDeleteAtNextUpdate))
            stopped.emplace_back(state);
        if (state->GetClip() != nullptr && state->GetEnabled() && state->GetWeight() > 0.0001f)
            needsSampling = true;
        m_DirtyFlags |= state->GetDirtyMask();
        state->ClearDirtyMask();
        if (state->HasFlag(AnimationState::kDeleteAtNextUpdate))
        {
            stopped.erase(std::remove_if(stopped.begin(), stopped.end(),
                                         [state](const StoppedState& entry) { return entry.state == state; }),
                          stopped.end());
            m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                                         [state](const QueuedAnimation& q) { return q.state == state; }),
                          m_Queue.end());
            AnimationState::Delete(state);
            m_States.erase(m_States.begin() + i);
            m_DirtyFlags |= kResortStates;
            m_Binding.activeCount = 0;
            continue;
        }
        ++i;
    }
    UpdateQueue(needsSampling);
    if (!stopped.empty())
    {
        for (const StoppedState& entry : stopped)
            if (AnimationState* state = StillAttached(entry.state, entry.serial))
                state->BeginFinalSample();
        SampleAndApply(*this);
        // The scripts of the fields it wrote may have destroyed this component.
        if (Object::IDToPointer(selfID) != this)
            return;
        for (const StoppedState& entry : stopped)
            if (AnimationState* state = StillAttached(entry.state, entry.serial))
                state->EndFinalSample();
    }
    else if (needsSampling)
        SampleAndApply(*this);
}

float Animation::RemainingTime(int layer, bool allLayers) const
{
    float remaining = allLayers ? -std::numeric_limits<float>::infinity() : 0.0f;
    for (const AnimationState* state : m_States)
    {
        if (!state->GetEnabled() || (!allLayers && state->GetLayer() != layer))
            continue;
        const int wrap = state->GetWrapMode();
        const float left = (wrap == kWrapModeDefault || wrap == kWrapModeOnce)
                               ? state->GetClipRange().second - float(state->GetTime())
                               : std::numeric_limits<float>::infinity();
        remaining = std::max(remaining, left);
    }
    return remaining;
}

void Animation::UpdateQueue(bool& needsSampling)
{
    float allLayers = -1.0f;
    float layerValue = -1.0f;
    int cachedLayer = 0;
    for (size_t i = 0; i < m_Queue.size();)
    {
        const QueuedAnimation entry = m_Queue[i];
        float remaining;
        if (entry.playMode == kStopAll)
        {
            if (allLayers == -1.0f)
                allLayers = RemainingTime(0, true);
            remaining = allLayers;
        }
        else
        {
            const int layer = entry.state->GetLayer();
            if (layerValue == -1.0f || cachedLayer != layer)
                layerValue = RemainingTime(layer, false), cachedLayer = layer;
            remaining = layerValue;
        }
        if (entry.fadeLength < remaining)
        {
            ++i;
            continue;
        }
        m_Queue.erase(m_Queue.begin() + i);
        CrossFadeState(entry.state, entry.fadeLength, entry.playMode, false);
        needsSampling = true;
        allLayers = layerValue = -1.0f;
    }
}

// ---- Settings ----------------------------------------------------------------------------------

AnimationClip* Animation::GetClip() const
{
    return m_Animation;
}

void Animation::SetClip(AnimationClip* clip)
{
    m_Animation = clip;
}

void Animation::SetClips(const std::vector<PPtr<AnimationClip>>& clips)
{
    ReleaseBindings(*this);
    DeleteAllStates();
    m_Animations = clips;
    m_DirtyFlags |= kRebuildBindings;
}

void Animation::AddClip(AnimationClip* clip, const std::string& name)
{
    if (clip == nullptr)
        return;
    BuildAnimationStates();
    m_Animations.push_back(clip);
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        state = new AnimationState();
        m_States.push_back(state);
    }
    state->Init(name, clip, GetGameClockTime(), clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, false);
    m_DirtyFlags |= kRebuildBindings | kResortStates;
    m_Binding.activeCount = 0;
    if (IsAddedToManager())
        AddToManager();
}

void Animation::RemoveClip(const std::string& name)
{
    BuildAnimationStates();
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* state = m_States[i];
        if (state->GetName() != name && state->GetParentName() != name)
        {
            ++i;
            continue;
        }
        m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                                     [state](const QueuedAnimation& q) { return q.state == state; }),
                      m_Queue.end());
        AnimationState::Delete(state);
        m_States.erase(m_States.begin() + i);
    }
    m_DirtyFlags |= kRebuildBindings | kResortStates;
    m_Binding.activeCount = 0;
}

void Animation::SetWrapMode(int wrapMode)
{
    m_WrapMode = wrapMode;
    for (AnimationState* state : m_States)
        state->SetWrapMode(wrapMode);
}

void Animation::SetAnimatePhysics(bool animatePhysics)
{
    m_AnimatePhysics = animatePhysics;
    if (IsAddedToManager())
        AddToManager();
}

void Animation::SetCullingType(int type)
{
    m_CullingType = type;
    PrepareCulling();
    if (IsAddedToManager())
        AddToManager();
}
