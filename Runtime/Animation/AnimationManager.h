#pragma once
// AnimationManager (71): drives time for every playing Animation. The player
// loop calls Update after the FixedUpdate callbacks of each fixed step and
// once per frame after the Update callbacks; the manager advances the list
// that matches (the fixed-step list while a fixed step runs, else the frame
// list). Components join and leave only through their AddToManager and
// RemoveFromManager. Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/LinkedList.h"

class Animation;

class AnimationManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(AnimationManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()

public:
    typedef List<Animation> AnimationList;

    AnimationManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // Advances the fixed-step list inside a fixed step, else the frame list.
    // A component that leaves during the pass is skipped; one that joins is
    // updated from the next pass on.
    virtual void Update();

    void AddDynamic(ListNode<Animation>& node) { m_Animations.push_back(node); }
    void AddFixed(ListNode<Animation>& node) { m_FixedAnimations.push_back(node); }
    const AnimationList& GetFrameList() const { return m_Animations; }
    const AnimationList& GetFixedList() const { return m_FixedAnimations; }

protected:
    ~AnimationManager() override;

private:
    AnimationList m_Animations;
    AnimationList m_FixedAnimations;
};

AnimationManager* GetAnimationManagerIfExists();
// Fills PlayerLoopSeams::animation.update.
void InstallAnimationPlayerLoopHooks();
