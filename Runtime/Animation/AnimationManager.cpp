/*
 * Advances the playing animations, keeping those on fixed steps apart from those on frames.
 * InstallAnimationPlayerLoopHooks puts Update behind the player loop's hook. Update picks the list
 * by asking the clock whether a fixed step is running, then hands its components one time, read
 * once at the start.
 */
#include "Runtime/Animation/AnimationManager.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Misc/PlayerLoopSeams.h"

AnimationManager::AnimationManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode)
{
}

AnimationManager::~AnimationManager()
{
    m_Animations.clear();
    m_FixedAnimations.clear();
}

template <class TransferFunction>
void AnimationManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(AnimationManager)

void AnimationManager::Update()
{
    const GameClock* clock = GetGameClock();
    const double now = GetGameClockTime();
    AnimationList& chosen = (clock != nullptr && clock->IsInsideFixedStep()) ? m_FixedAnimations : m_Animations;
    // Components leave this list when they leave the manager mid-pass.
    AnimationList pending;
    pending.append(chosen);
    while (!pending.empty())
    {
        // Pushing the node into chosen also takes it out of pending, which is what ends the loop.
        // It comes before UpdateAnimation because that call may take the component off its list.
        ListNode<Animation>& node = pending.front();
        chosen.push_back(node);
        node->UpdateAnimation(now);
    }
}

AnimationManager* GetAnimationManagerIfExists()
{
    return static_cast<AnimationManager*>(GetManagerPtrFromContext(ManagerContext::kAnimationManager));
}

void InstallAnimationPlayerLoopHooks()
{
    GetPlayerLoopSeams().animation.update = [](Object& manager) { static_cast<AnimationManager&>(manager).Update(); };
}
