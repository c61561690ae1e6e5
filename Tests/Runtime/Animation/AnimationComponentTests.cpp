// The Animation component over a small hierarchy on an injected clock: play,
// cross-fade and queue by name, binding by path with layer blending, and
// the manager's two lists.

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/NotificationManager.h"

#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{


// A position curve moving x from `from` to `to` over [0, length].
AnimationClip::Vector3Curve MakePositionCurve(const char* path, float from, float to, float length)
{
    AnimationClip::Vector3Curve entry;
    entry.path = path;
    // Each key holds only a time and a value, and y and z stay 0, so a test can read the whole
    // pose from x alone.
    const KeyframeTpl<Vector3f> keys[2] = {KeyframeTpl<Vector3f>(0.0f, Vector3f(from, 0.0f, 0.0f)),
                                           KeyframeTpl<Vector3f>(length, Vector3f(to, 0.0f, 0.0f))};
    entry.curve.SetKeys(keys, 2);
    return entry;
}

// Fixture with a root that carries the Animation component and a child named "Arm", the only
// object most clips move. Time comes from m_Clock alone, so a test decides exactly which moments
// are sampled. Clips go in through UseClips, playback is started by name, and Advance or a manager
// update then writes the pose that ArmX reads back.
class AnimationComponentTest : public AnimationClipTest
{
protected:
    void SetUp() override
    {
        AnimationClipTest::SetUp();
        // Lets a clip changed during a test notify the states made from it. The callback is
        // global, so TearDown has to clear it.
        AnimationClip::SetClipChangeCallback(&AnimationState::OnClipChanged);
        // The global clock keeps a pointer to a member of this fixture, so TearDown must reset it
        // before the fixture goes away.
        SetGameClock(&m_Clock);
        m_Root = CreateGameObject("Root", "Transform", "Animation", nullptr);
        m_Arm = CreateGameObject("Arm", "Transform", nullptr);
        // Curve paths are relative to the object with the Animation, so "Arm" resolves only once
        // the arm is a child of the root.
        m_Arm->QueryComponent<Transform>()->SetParent(m_Root->QueryComponent<Transform>());
        m_Animation = m_Root->QueryComponent<Animation>();
    }
    void TearDown() override
    {
        // Takes the arm and every component on both objects with it. It runs first, while the
        // clips, the clip callback and the clock are still in place for anything the components do
        // as they are destroyed.
        DestroyGameObjectHierarchy(*m_Root);
        AnimationClipTest::TearDown();
        AnimationClip::SetClipChangeCallback(nullptr);
        SetGameClock(nullptr);
    }

    // A clip moving the arm's x from `from` to `to` over one second.
    AnimationClip* MakeArmClip(const char* name, float from, float to, int wrapMode = kWrapModeOnce)
    {
        // The curve and wrap mode go in first and ClipWasModified comes last, so whatever it
        // refreshes sees the finished clip. Tests that add more curves afterwards call it again
        // for the same reason.
        AnimationClip* clip = MakeClip(name);
        clip->GetPositionCurves().push_back(MakePositionCurve("Arm", from, to, 1.0f));
        clip->SetWrapMode(wrapMode);
        clip->ClipWasModified();
        return clip;
    }

    // Hands the component a full list of clips in place of the one it had. States are then found
    // by clip name, so names within one call should differ.
    void UseClips(std::initializer_list<AnimationClip*> clips)
    {
        std::vector<PPtr<AnimationClip>> references;
        for (AnimationClip* clip : clips)
            references.push_back(clip);
        m_Animation->SetClips(references);
    }

    // Moves the clock and updates the component with the same time. A large step is one single
    // update: Advance(2.0) gives no sample in between, so tests that need several updates call it
    // several times.
    void Advance(double seconds)
    {
        m_Clock.now += seconds;
        m_Animation->UpdateAnimation(m_Clock.now);
    }

    // Reads the local position, which is what the curves write, so moving the root does not change
    // it.
    float ArmX() const { return m_Arm->QueryComponent<Transform>()->GetLocalPosition().x; }

    TestClock m_Clock;
    GameObject* m_Root = nullptr;
    GameObject* m_Arm = nullptr;
    Animation* m_Animation = nullptr;
};

} // namespace

TEST_F(AnimationComponentTest, PlayEnablesTheNamedStateAndStopsTheOthersOfItsLayer)
{
    UseClips({MakeArmClip("walk", 0.0f, 1.0f), MakeArmClip("run", 0.0f, 2.0f)});
    // "run" is started first so that playing "walk" has something in the same layer to stop.
    m_Animation->Play("run", Animation::kStopSameLayer);
    m_Animation->Play("walk", Animation::kStopSameLayer);
    EXPECT_TRUE(m_Animation->GetState("walk")->GetEnabled());
    EXPECT_FLOAT_EQ(1.0f, m_Animation->GetState("walk")->GetWeight());
    EXPECT_FALSE(m_Animation->GetState("run")->GetEnabled());
    EXPECT_TRUE(m_Animation->IsPlaying("walk"));
    EXPECT_FALSE(m_Animation->IsPlaying("run"));
}

TEST_F(AnimationComponentTest, UnknownNamesLogTheErrorAndPlayStillAnswersTrue)
{
    UseClips({MakeArmClip("walk", 0.0f, 1.0f)});
    LogCapture log;
    // The true result does not mean that something started. A caller that needs to know must ask
    // IsPlaying.
    EXPECT_TRUE(m_Animation->Play("fly", 0));
    m_Animation->CrossFade("fly", 0.3f, 0);
    EXPECT_EQ(nullptr, m_Animation->CrossFadeQueued("fly", 0.3f, 0, 0));
    // Play, CrossFade and CrossFadeQueued each log the same text once, which gives 3.
    EXPECT_EQ(3, log.Count("The animation state fly could not be played because it couldn't be found!\n"
                           "Please attach an animation clip with the name 'fly' or call this function only for "
                           "existing animations."));
    EXPECT_FALSE(m_Animation->IsPlaying());
}

TEST_F(AnimationComponentTest, CrossFadeFadesTheNewStateInAndStopsTheOldOneWhenFadedOut)
{
    // Both clips loop, so neither can end by itself and only the fade can disable "walk".
    UseClips({MakeArmClip("walk", 0.0f, 1.0f, kWrapModeLoop), MakeArmClip("run", 0.0f, 2.0f, kWrapModeLoop)});
    m_Animation->Play("walk", 0);
    Advance(0.1);
    m_Animation->CrossFade("run", 0.3f, 0);
    // Half of the 0.3 s fade has passed: "run" has risen to 0.15 / 0.3 = 0.5 while "walk" has
    // dropped from 1 to 0.5.
    Advance(0.15);
    EXPECT_NEAR(0.5f, m_Animation->GetState("run")->GetWeight(), 1e-3f);
    EXPECT_NEAR(0.5f, m_Animation->GetState("walk")->GetWeight(), 1e-3f);
    // The fade is now 0.35 s old, past its 0.3 s. The new state rests at exactly 1, and the old
    // one is disabled rather than left running at weight 0.
    Advance(0.2);
    EXPECT_FLOAT_EQ(1.0f, m_Animation->GetState("run")->GetWeight());
    EXPECT_FALSE(m_Animation->GetState("walk")->GetEnabled());
}

TEST_F(AnimationComponentTest, AQueuedCloneStartsWhenItsFadeLengthRemainsAndGoesAfterItStops)
{
    UseClips({MakeArmClip("idle", 0.0f, 1.0f), MakeArmClip("jump", 5.0f, 6.0f)});
    m_Animation->Play("idle", 0);
    // Queueing makes a separate state at once, though it stays disabled until its turn. The
    // original "jump" state is not touched, and the returned pointer is valid only until the clone
    // is deleted.
    AnimationState* clone = m_Animation->CrossFadeQueued("jump", 0.2f, Animation::kCompleteOthers, 0);
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ("jump - Queued Clone", clone->GetName());
    // The states of the two clips plus the clone.
    EXPECT_EQ(3, m_Animation->GetStateCount());
    // "idle" has 0.5 s left, more than the 0.2 s fade, so the clone still waits.
    Advance(0.5);
    EXPECT_FALSE(clone->GetEnabled());
    EXPECT_FALSE(m_Animation->IsPlaying("jump"));
    Advance(0.31); // 0.19 s left: the fade starts
    EXPECT_TRUE(clone->GetEnabled());
    // The clone answers to the name of the state it was copied from, although its own name is
    // "jump - Queued Clone".
    EXPECT_TRUE(m_Animation->IsPlaying("jump"));
    EXPECT_TRUE(m_Animation->GetQueue().empty());
    Advance(2.0); // the clone plays out (once) and is deleted the update after
    Advance(0.1);
    // From here on clone points to a deleted state, so the checks go through the component
    // instead.
    EXPECT_EQ(2, m_Animation->GetStateCount());
    EXPECT_FALSE(m_Animation->IsPlaying("jump"));
}

TEST_F(AnimationComponentTest, AQueuedEntryWaitsForALoopingStateOfItsLayer)
{
    UseClips({MakeArmClip("loop", 0.0f, 1.0f, kWrapModeLoop), MakeArmClip("jump", 5.0f, 6.0f)});
    m_Animation->Play("loop", 0);
    AnimationState* clone = m_Animation->CrossFadeQueued("jump", 0.2f, Animation::kCompleteOthers, 0);
    // Three seconds in small steps take the one-second loop round three times. A looping state has
    // no remaining time to count down, so coming near the end of a pass must not release the
    // queue.
    for (int i = 0; i < 30; ++i)
        Advance(0.1);
    EXPECT_FALSE(clone->GetEnabled());
    // Stopping the loop is what frees the layer; the queued clone then starts on the next update,
    // not inside Stop.
    m_Animation->GetState("loop")->Stop();
    Advance(0.1);
    EXPECT_TRUE(clone->GetEnabled());
}

TEST_F(AnimationComponentTest, CurvesBindByPathAndAnUnresolvedPathLeavesTheRestBound)
{
    AnimationClip* clip = MakeArmClip("walk", 0.0f, 4.0f);
    // There is no child of this name, and the float curve below names a field that does not exist.
    // Both are left out of the binding while the arm's curve keeps working.
    clip->GetPositionCurves().push_back(MakePositionCurve("Nowhere", 0.0f, 1.0f, 1.0f));
    clip->GetFloatCurves().push_back(MakeFloatCurve("m_NoSuchField", 0.0f, 1.0f));
    clip->ClipWasModified();
    UseClips({clip});
    m_Animation->Play("walk", 0);
    Advance(1.0);
    EXPECT_FLOAT_EQ(4.0f, ArmX());
    // Of the three curves only the arm's position is bound, and so only the arm is listed as an
    // affected transform.
    EXPECT_EQ(1u, m_Animation->GetBinding().boundCurves.size());
    ASSERT_EQ(1u, m_Animation->GetBinding().affectedTransforms.size());
    EXPECT_EQ(m_Arm->QueryComponent<Transform>(), m_Animation->GetBinding().affectedTransforms[0]);
}

TEST_F(AnimationComponentTest, ALoneStateAtWeightPoint3DrivesItsBindingsFully)
{
    UseClips({MakeArmClip("walk", 0.0f, 4.0f)});
    // A fade length of 0 sets the weight at once. As the only contributor the state is normalized,
    // 0.3 / 0.3 = 1, so x reaches 4 and not 0.3 * 4 = 1.2.
    m_Animation->Blend("walk", 0.3f, 0.0f);
    Advance(1.0);
    EXPECT_FLOAT_EQ(4.0f, ArmX());
}

TEST_F(AnimationComponentTest, SampleAnimationPosesFromTheClipWithItsWrapMode)
{
    AnimationClip* clip = MakeArmClip("walk", 0.0f, 4.0f, kWrapModeLoop);
    // The clip is sampled straight onto the hierarchy: it was never given to the component and
    // nothing is playing.
    SampleAnimation(*m_Root, *clip, 2.0f); // loops back to the start
    EXPECT_FLOAT_EQ(0.0f, ArmX());
    // With the same time of 2.0 the clamped clip holds its last key, so the result depends on the
    // clip's current wrap mode.
    clip->SetWrapMode(kWrapModeClampForever);
    SampleAnimation(*m_Root, *clip, 2.0f);
    EXPECT_FLOAT_EQ(4.0f, ArmX());
}

TEST_F(AnimationComponentTest, TheManagerAdvancesTheListOfTheRunningStep)
{
    UseClips({MakeArmClip("walk", 0.0f, 4.0f)});
    m_Animation->Play("walk", 0);
    AnimationManager* manager = Make<AnimationManager>();
    manager->AddFixed(m_Animation->GetManagerNode());
    // The clock is set directly because Advance would update the component itself and hide whether
    // the manager did.
    m_Clock.now = 1.0;
    manager->Update(); // a frame: the fixed-step component stays put
    EXPECT_FLOAT_EQ(0.0f, ArmX());
    // The same Update call now serves the fixed list, as the clock says a fixed step is running.
    // The state catches up to 1.0 s, the end of the clip.
    m_Clock.fixedStep = true;
    manager->Update();
    EXPECT_FLOAT_EQ(4.0f, ArmX());
    EXPECT_EQ(1u, const_cast<AnimationManager::AnimationList&>(manager->GetFixedList()).size());
    // Unlinks the node while the component and the manager are both alive, so that neither is
    // destroyed with the other still in its list.
    m_Animation->RemoveFromManager();
}

TEST(AnimationBindingTest, ElfHashOfShortStrings)
{
    // Each character shifts the hash by four bits and is added, so "ab" gives 97 * 16 + 98 = 1650.
    // The single byte 1 would come to 1 by that rule but is expected as 2.
    struct Case
    {
        const char* text;
        int hash;
    } cases[] = {{"", 2}, {"\x01", 2}, {"a", 97}, {"ab", 97 * 16 + 98}};
    for (const Case& c : cases)
        EXPECT_EQ(c.hash, ElfHash(c.text)) << c.text;
}

TEST_F(AnimationComponentTest, LayerWeightsGiveHigherLayersTheirShareFirst)
{
    UseClips({MakeArmClip("a", 0, 1), MakeArmClip("b", 0, 1), MakeArmClip("c", 0, 1)});
    AnimationState* states[3] = {m_Animation->GetState("a"), m_Animation->GetState("b"), m_Animation->GetState("c")};
    struct Case
    {
        int layers[3];
        float weights[3];
        // A state marked false gets 0 and takes no part in its layer's sum. In the second row the
        // third state has weight 1 in layer 0, yet the second state still receives the whole
        // remaining 0.75.
        bool contributing[3];
        float expected[3];
    } cases[] = {
        // two halves in layer 1 take everything from the layer-0 state
        {{1, 1, 0}, {0.5f, 0.5f, 1.0f}, {true, true, true}, {0.5f, 0.5f, 0.0f}},
        // layer 1 at 0.25 leaves 0.75 to layer 0
        {{1, 0, 0}, {0.25f, 1.0f, 1.0f}, {true, true, false}, {0.25f, 0.75f, 0.0f}},
        // a lone state at 0.3 is normalized to 1
        {{0, 0, 0}, {0.3f, 1.0f, 1.0f}, {true, false, false}, {1.0f, 0.0f, 0.0f}},
        // an overfull layer is normalized to its share
        {{0, 0, 0}, {1.0f, 1.0f, 1.0f}, {true, true, false}, {0.5f, 0.5f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        // The same three states serve every row, so both layer and weight are set again each time.
        for (int i = 0; i < 3; ++i)
        {
            states[i]->SetLayer(c.layers[i]);
            states[i]->SetWeight(c.weights[i]);
        }
        float weights[3];
        ComputeLayerWeights(states, 3, c.contributing, weights);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.expected[i], weights[i], 1e-6f) << i;
    }
}

// Fields found through the type tree: a float inside a nested field and the
// enabled flag (a flagged UInt8), written true beyond 0.001 either way. The
// target is a second Animation, on the arm, which plays nothing itself.
TEST_F(AnimationComponentTest, FloatAndBoolFieldsOfComponentsBindThroughTheirTypeTree)
{
    const int kAnimationClassID = ClassID(Animation);
    Animation* target = static_cast<Animation*>(AddComponentAndLogFailure(*m_Arm, kAnimationClassID));
    ASSERT_NE(nullptr, target);
    // The flag is true when the value's distance from zero is above 0.001: -0.002 still enables
    // the target, while 0.0005 disables it.
    struct Case
    {
        float enabledAtEnd;
        bool expected;
    } cases[] = {{0.002f, true}, {0.0005f, false}, {-0.002f, true}};
    for (const Case& c : cases)
    {
        AnimationClip* clip = MakeClip("push");
        AnimationClip::FloatCurve centre = MakeFloatCurve("m_UserAABB.m_Center.x", 0.0f, 1.0f);
        centre.path = "Arm";
        centre.classID = kAnimationClassID;
        AnimationClip::FloatCurve enabled = MakeFloatCurve("m_Enabled", 0.0f, 1.0f);
        enabled.path = "Arm";
        enabled.classID = kAnimationClassID;
        // The curve starts at 1 and ends at the case's value, so sampling after a full second
        // tests that value and not the first key.
        const Keyframe keys[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, c.enabledAtEnd)};
        enabled.curve.SetKeys(keys, 2);
        clip->GetFloatCurves().push_back(centre);
        clip->GetFloatCurves().push_back(enabled);
        clip->SetWrapMode(kWrapModeClampForever);
        clip->ClipWasModified();
        UseClips({clip});
        m_Animation->Play("push", 0);
        Advance(1.0);
        EXPECT_EQ(2u, m_Animation->GetBinding().boundCurves.size());
        // The dotted name leads through the box and its centre down to one float. The write must
        // land in that member alone.
        EXPECT_FLOAT_EQ(1.0f, target->GetUserAABB().m_Center.x);
        EXPECT_EQ(c.expected, target->GetEnabled()) << c.enabledAtEnd;
    }
}

// Blended rotations q and -q are the same turn and must not cancel.
TEST_F(AnimationComponentTest, OppositeQuaternionsOfOneTurnBlendWithoutCancelling)
{
    // A quarter turn about y, normalized so that the dot product below can be compared with 1.
    const Quaternionf turn = NormalizeSafe(Quaternionf(0.0f, 0.7071068f, 0.0f, 0.7071068f));
    auto makeClip = [&](const char* name, const Quaternionf& q) {
        AnimationClip* clip = MakeClip(name);
        AnimationClip::QuaternionCurve curve;
        curve.path = "Arm";
        // Both keys hold the same rotation, so the sampled time does not matter and only the blend
        // is tested.
        const KeyframeTpl<Quaternionf> keys[2] = {KeyframeTpl<Quaternionf>(0.0f, q), KeyframeTpl<Quaternionf>(1.0f, q)};
        curve.curve.SetKeys(keys, 2);
        clip->GetRotationCurves().push_back(curve);
        clip->SetWrapMode(kWrapModeLoop);
        clip->ClipWasModified();
        return clip;
    };
    UseClips({makeClip("a", turn), makeClip("b", -turn)});
    // With equal weights a plain sum would be 0.5 * turn - 0.5 * turn = 0, which is no rotation at
    // all. One of the two has to be flipped to the other's sign before adding.
    m_Animation->Blend("a", 0.5f, 0.0f);
    m_Animation->Blend("b", 0.5f, 0.0f);
    Advance(0.5);
    const Quaternionf result = m_Arm->QueryComponent<Transform>()->GetLocalRotation();
    // The result may come out with either sign, since both mean the same turn, hence the absolute
    // value.
    EXPECT_NEAR(1.0f, std::fabs(Dot(result, turn)), 1e-5f);
}

// ---- Culling -------------------------------------------------------------------------------------

class AnimationCullingTest : public AnimationComponentTest
{
protected:
    void SetUp() override
    {
        AnimationComponentTest::SetUp();
        m_Manager = Make<AnimationManager>();
        // With a manager in the context the component joins and leaves its lists by itself, which
        // is what these tests watch through InManager.
        SetManagerPtrInContext(ManagerContext::kAnimationManager, m_Manager);
    }
    void TearDown() override
    {
        // The slot is emptied before the base class destroys the hierarchy, so the component goes
        // away with no manager registered.
        SetManagerPtrInContext(ManagerContext::kAnimationManager, nullptr);
        AnimationComponentTest::TearDown();
    }
    Renderer* AddRenderer(GameObject& gameObject)
    {
        return static_cast<Renderer*>(AddComponentAndLogFailure(gameObject, ClassID(MeshRenderer)));
    }
    // True for membership in either of the manager's lists, as the node only knows that it is
    // linked.
    bool InManager() { return m_Animation->GetManagerNode().IsInList(); }

    AnimationManager* m_Manager = nullptr;
};

// Type 1 follows the hierarchy's renderers: invisible, it leaves the
// manager; a renderer becoming visible brings it back and updated at once.
TEST_F(AnimationCullingTest, RendererCullingFollowsTheHierarchysRenderers)
{
    Renderer* arm = AddRenderer(*m_Arm);
    GameObject* leg = CreateGameObject("Leg", "Transform", nullptr);
    // The leg sits two levels below the root, so the renderer search has to cover the whole
    // hierarchy and not just direct children.
    leg->QueryComponent<Transform>()->SetParent(m_Arm->QueryComponent<Transform>());
    Renderer* legRenderer = AddRenderer(*leg);
    UseClips({MakeArmClip("walk", 0.0f, 4.0f, kWrapModeClampForever)});
    m_Animation->SetCullingType(Animation::kCullingBasedOnRenderers);
    m_Animation->Play("walk", 0);
    EXPECT_EQ(2u, m_Animation->GetCullingRenderers().size());
    EXPECT_EQ(static_cast<CullingAnimation*>(m_Animation), arm->GetFollowingAnimation());
    EXPECT_FALSE(InManager());

    // Only the clock moves here. The x of 2.0 below, half of 4, can therefore come only from the
    // update made when the renderer becomes visible.
    m_Clock.now = 0.5;
    VisibleNode record;
    // The node points at a record on the stack, so it has to be cleared again before this test
    // returns. One visible renderer is enough; the arm's stays invisible throughout.
    legRenderer->GetSceneNode().visibleNode = &record;
    legRenderer->RendererBecameVisible();
    EXPECT_TRUE(InManager());
    EXPECT_FLOAT_EQ(2.0f, ArmX());

    legRenderer->GetSceneNode().visibleNode = nullptr;
    legRenderer->RendererBecameInvisible();
    EXPECT_FALSE(InManager());

    // A destroyed renderer must drop out of the component's list, or the list would keep a
    // dangling pointer.
    DestroyObjectHighLevel(legRenderer);
    ASSERT_EQ(1u, m_Animation->GetCullingRenderers().size());
    EXPECT_EQ(arm, m_Animation->GetCullingRenderers()[0]);
    DestroyObjectHighLevel(leg);
}

TEST_F(AnimationCullingTest, ASecondRendererCullingAnimationInTheHierarchyAnimatesAlways)
{
    AddRenderer(*m_Arm);
    UseClips({MakeArmClip("walk", 0.0f, 4.0f)});
    m_Animation->SetCullingType(Animation::kCullingBasedOnRenderers);
    // The outer component plays first and so claims the arm's renderer. The inner one then finds
    // it already followed.
    m_Animation->Play("walk", 0);
    Animation* inner = static_cast<Animation*>(AddComponentAndLogFailure(*m_Arm, ClassID(Animation)));
    std::vector<PPtr<AnimationClip>> clips = {MakeArmClip("wave", 0.0f, 1.0f)};
    inner->SetClips(clips);
    inner->SetCullingType(Animation::kCullingBasedOnRenderers);
    LogCapture log;
    inner->Play("wave", 0);
    EXPECT_EQ(1, log.Count("Multiple visibility culling animations in the same hierarchy, animation culling for "
                           "animation component in Arm will be turned off."));
    // The culling type itself is changed, so the inner component runs in the manager whether it is
    // seen or not, and the outer one keeps its renderer.
    EXPECT_EQ(Animation::kCullingAlwaysAnimate, inner->GetCullingType());
    EXPECT_TRUE(inner->GetManagerNode().IsInList());
    EXPECT_EQ(1u, m_Animation->GetCullingRenderers().size());
}

// Types 2 and 3 give the culling scene their box in world space and join
// its list, which switches them off at the end of a frame nobody saw them.
TEST_F(AnimationCullingTest, BoundsCullingUsesTheClipsOrTheUsersBoxInWorldSpace)
{
    Kestrom::Scene* scene = static_cast<Kestrom::Scene*>(Object::Produce(ClassID(Scene), 0, nullptr, CreateNormal));
    SetManagerPtrInContext(ManagerContext::kScene, scene);
    AnimationClip* first = MakeArmClip("walk", 0.0f, 1.0f);
    first->SetBounds(AABB(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)));
    AnimationClip* second = MakeArmClip("run", 0.0f, 1.0f);
    second->SetBounds(AABB(Vector3f(-2.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)));
    UseClips({first, second});
    m_Animation->SetUserAABB(AABB(Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f)));
    // The root is moved away from the origin so that a box left in local space would fail the
    // comparison.
    m_Root->QueryComponent<Transform>()->SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    // The clip boxes span x from 0 to 2 and from -3 to -1. Together they cover -3 to 2, centre
    // -0.5 and extent 2.5, and the root at 10 moves the centre to 9.5. The user's box only shifts
    // by the root's position, and without culling the box shrinks to a point there.
    struct Case
    {
        int type;
        AABB expected;
    } cases[] = {
        {Animation::kCullingBasedOnClipBounds, AABB(Vector3f(9.5f, 0.0f, 0.0f), Vector3f(2.5f, 1.0f, 1.0f))},
        {Animation::kCullingBasedOnUserBounds, AABB(Vector3f(10.0f, 5.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f))},
        {Animation::kCullingAlwaysAnimate, AABB(Vector3f(10.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f))},
    };
    for (const Case& c : cases)
    {
        m_Animation->SetCullingType(c.type);
        const AABB box = m_Animation->GetWorldAABB();
        EXPECT_EQ(c.expected.GetCenter(), box.GetCenter()) << c.type;
        EXPECT_EQ(c.expected.GetExtent(), box.GetExtent()) << c.type;
    }

    m_Animation->SetCullingType(Animation::kCullingBasedOnUserBounds);
    m_Animation->Play("walk", 0);
    // Visibility is set by hand to bring the component into the manager, so that its removal by
    // the scene below can be seen.
    m_Animation->SetVisible(true);
    EXPECT_TRUE(InManager());
    scene->UpdateVisibility(1);
    EXPECT_FALSE(InManager());
    EXPECT_FALSE(m_Animation->IsVisible());
    // Without culling the component returns to the manager at once, even though it was last marked
    // as not visible.
    m_Animation->SetCullingType(Animation::kCullingAlwaysAnimate);
    EXPECT_TRUE(InManager());
    // The scene leaves the context before it is destroyed, so the fixture's teardown cannot reach
    // it there.
    SetManagerPtrInContext(ManagerContext::kScene, nullptr);
    DestroySingleObject(scene);
}

// ---- Blending and binding edge cases ---------------------------------------------------------------

// An additive state adds its curve's change from its first key, its weight
// clamped to 1.
TEST_F(AnimationComponentTest, AnAdditiveStateAtWeightTwoIsAppliedAsAtWeightOne)
{
    for (float weight : {1.0f, 2.0f})
    {
        UseClips({MakeArmClip("base", 1.0f, 1.0f, kWrapModeClampForever),
                  MakeArmClip("push", 0.0f, 2.0f, kWrapModeClampForever)});
        m_Animation->Play("base", 0);
        // Mode 1 is additive: the base layer gives 1 and "push" adds 2 - 0 = 2, making 3. An
        // unclamped weight of 2 would give 1 + 2 * 2 = 5.
        m_Animation->GetState("push")->SetBlendMode(1);
        m_Animation->Blend("push", weight, 0.0f);
        Advance(1.0);
        EXPECT_FLOAT_EQ(3.0f, ArmX()) << weight;
    }
}

TEST_F(AnimationComponentTest, ADestroyedBoundTargetIsUnboundUntilTheNextSampleRebinds)
{
    NotificationManager* notifications = Make<NotificationManager>();
    // The notification manager has to be in place before the target is destroyed, because the
    // binding learns of the loss through it.
    SetManagerPtrInContext(ManagerContext::kNotificationManager, notifications);
    Animation* target = static_cast<Animation*>(AddComponentAndLogFailure(*m_Arm, ClassID(Animation)));
    AnimationClip* clip = MakeArmClip("walk", 0.0f, 4.0f, kWrapModeClampForever);
    AnimationClip::FloatCurve centre = MakeFloatCurve("m_UserAABB.m_Center.x", 0.0f, 1.0f);
    centre.path = "Arm";
    centre.classID = ClassID(Animation);
    clip->GetFloatCurves().push_back(centre);
    clip->ClipWasModified();
    UseClips({clip});
    m_Animation->Play("walk", 0);
    Advance(0.5);
    EXPECT_EQ(2u, m_Animation->GetBinding().boundCurves.size());
    DestroyObjectHighLevel(target);
    // The whole binding is dropped, including the arm's position curve whose target still exists.
    // Nothing is bound again until a sample needs it.
    EXPECT_TRUE(m_Animation->GetBinding().boundCurves.empty());
    Advance(0.5);
    // Rebinding finds only the arm's transform, as the component behind the float curve is gone,
    // and x still reaches its last key.
    EXPECT_EQ(1u, m_Animation->GetBinding().boundCurves.size());
    EXPECT_FLOAT_EQ(4.0f, ArmX());
    SetManagerPtrInContext(ManagerContext::kNotificationManager, nullptr);
}

// A state of another component is refused with the not-attached error.
TEST_F(AnimationComponentTest, AStateOfAnotherComponentIsRefused)
{
    // A second component on the arm owns "wave", so that state is valid but does not belong to
    // m_Animation.
    Animation* other = static_cast<Animation*>(AddComponentAndLogFailure(*m_Arm, ClassID(Animation)));
    std::vector<PPtr<AnimationClip>> clips = {MakeArmClip("wave", 0.0f, 1.0f)};
    other->SetClips(clips);
    UseClips({MakeArmClip("walk", 0.0f, 4.0f)});
    AnimationState* foreign = other->GetState("wave");
    LogCapture log;
    EXPECT_EQ(nullptr, m_Animation->QueueCrossFade(foreign, 0.1f, Animation::kPlayNow, 0));
    // BlendState returns nothing, so the log is the only sign of the refusal: one line per call
    // makes 2.
    m_Animation->BlendState(foreign, 1.0f, 0.0f);
    EXPECT_EQ(2, log.Count("The animation state wave could not be played because it is not attached to the animation "
                           "component!"));
    EXPECT_FALSE(foreign->GetEnabled());
    // The refusal comes before any clone is made, so the count stays at the one state of "walk".
    EXPECT_EQ(1, m_Animation->GetStateCount());
}

// "[1]._Color.a" drives the alpha of the renderer's second material, which
// the first write replaces by the renderer's own copy; the first material
// and the shared one stay as they were.
TEST_F(AnimationComponentTest, AMaterialCurveAnimatesTheRenderersOwnCopyOfItsMaterial)
{
    Renderer* renderer = static_cast<Renderer*>(AddComponentAndLogFailure(*m_Arm, ClassID(MeshRenderer)));
    Material* first = Make<Material>();
    Material* second = Make<Material>();
    FastPropertyName color;
    color.Init("_Color");
    // The shared material starts at 0.25, a value the curve does not have at the sampled times, so
    // any write to the shared one would show.
    second->SetColor(color, ColorRGBAf(1.0f, 1.0f, 1.0f, 0.25f));
    renderer->SetMaterialCount(2);
    renderer->SetMaterial(first, 0);
    renderer->SetMaterial(second, 1);
    AnimationClip* clip = MakeArmClip("fade", 0.0f, 1.0f, kWrapModeClampForever);
    AnimationClip::FloatCurve alpha = MakeFloatCurve("[1]._Color.a", 0.0f, 1.0f);
    alpha.path = "Arm";
    // A material is not a component. The path names the object with the renderer, and the index in
    // the curve's name picks the material slot.
    alpha.classID = ClassID(Material);
    clip->GetFloatCurves().push_back(alpha);
    clip->ClipWasModified();
    UseClips({clip});
    m_Animation->Play("fade", 0);
    Advance(0.5);
    Material* instance = renderer->GetMaterial(1);
    ASSERT_NE(nullptr, instance);
    EXPECT_NE(second, instance);
    EXPECT_EQ(first, static_cast<Material*>(renderer->GetMaterial(0)));
    EXPECT_FLOAT_EQ(0.5f, instance->GetColor(color).a);
    Advance(0.5);
    // Later writes go to the copy made by the first one; a new copy for each sample would pile up
    // materials.
    EXPECT_EQ(instance, static_cast<Material*>(renderer->GetMaterial(1)));
    EXPECT_FLOAT_EQ(1.0f, instance->GetColor(color).a);
    EXPECT_FLOAT_EQ(0.25f, second->GetColor(color).a);
    // The materials go before the default shader they made.
    DestroyObjectHighLevel(renderer);
    for (Material* material : {instance, first, second})
        DestroyObjectHighLevel(material);
    Shader::StaticCleanup();
}

// Beyond 32 weighted states the slow path blends them all, except states
// whose share is at most 0.0001: here one at weight 0.003 among 33 at 1,
// whose far-off value would otherwise move the result by about 0.9.
TEST_F(AnimationComponentTest, ThirtyThreeStatesBlendOnTheSlowPathWithoutNegligibleShares)
{
    std::vector<PPtr<AnimationClip>> clips;
    // Clip i ends at x = i, so every state pulls towards a different value and a skipped one would
    // shift the mean.
    for (int i = 0; i < 33; ++i)
        clips.push_back(MakeArmClip(("s" + std::to_string(i)).c_str(), 0.0f, float(i), kWrapModeClampForever));
    clips.push_back(MakeArmClip("tiny", 0.0f, 10000.0f, kWrapModeClampForever));
    m_Animation->SetClips(clips);
    for (int i = 0; i < 33; ++i)
        m_Animation->Blend("s" + std::to_string(i), 1.0f, 0.0f);
    // The share is 0.003 / 33.003, about 0.00009 and just under the limit. Blended in, it would
    // add about 10000 * 0.00009 = 0.9.
    m_Animation->Blend("tiny", 0.003f, 0.0f);
    Advance(1.0);
    // The sum 0 + 1 + ... + 32 is 528, and 528 / 33 = 16. The tolerance of 0.01 is far below the
    // 0.9 that "tiny" would add.
    EXPECT_NEAR(16.0f, ArmX(), 0.01f); // the mean of 0..32
}
