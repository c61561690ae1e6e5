// A level built by the data tool: a two-bone strip whose Animation plays its
// default clip as it wakes, advanced by the player loop's animation step on
// an injected clock.

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/PlayerLoopSeams.h"

#include "Tests/Runtime/Animation/AnimationTestSupport.h"
#include "Tests/Runtime/Filters/Mesh/CPUVBO.h"
#include "Tests/Runtime/Filters/Mesh/PassChannels.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Supplies time and frame number from two public fields, so a test decides exactly how far a frame
// advances and the results do not depend on the speed of the machine.
class FrameClock : public GameClock
{
public:
    double GetCurTime() const override { return now; }
    int GetFrameCount() const override { return frame; }
    double now = 0.0;
    int frame = 0;
};

// Strip (Animation, SkinnedMeshRenderer) > Bone0 > Bone1; the clip "Bend"
// turns Bone0 about z by up to 90 degrees and Bone1 by up to 45 over one
// second, and moves Bone1 out along y. The skin is a ribbon two units long:
// its root pair on Bone0, its middle pair shared half and half, its tip pair
// on Bone1 (bound one unit up).
const char* const kStripLevel = R"({
 "output": "strip",
 "objects": [
  {"name": "Strip", "class": "GameObject", "id": 1, "fields": {"m_Name": "Strip", "m_IsActive": true,
   "m_Component": [{"first": 4, "second": "StripTransform"}, {"first": 111, "second": "StripAnimation"},
                   {"first": 137, "second": "StripSkin"}]}},
  {"name": "StripTransform", "class": "Transform", "id": 2, "fields": {"m_GameObject": "Strip",
   "m_LocalRotation": {"x": 0, "y": 0, "z": 0, "w": 1}, "m_LocalScale": {"x": 1, "y": 1, "z": 1},
   "m_Children": ["Bone0Transform"]}},
  {"name": "StripAnimation", "class": "Animation", "id": 3, "fields": {"m_GameObject": "Strip", "m_Enabled": true,
   "m_Animation": "Bend", "m_Animations": ["Bend"], "m_PlayAutomatically": true}},
  {"name": "Bone0", "class": "GameObject", "id": 4, "fields": {"m_Name": "Bone0", "m_IsActive": true,
   "m_Component": [{"first": 4, "second": "Bone0Transform"}]}},
  {"name": "Bone0Transform", "class": "Transform", "id": 5, "fields": {"m_GameObject": "Bone0",
   "m_LocalRotation": {"x": 0, "y": 0, "z": 0, "w": 1}, "m_LocalScale": {"x": 1, "y": 1, "z": 1},
   "m_Father": "StripTransform", "m_Children": ["Bone1Transform"]}},
  {"name": "Bone1", "class": "GameObject", "id": 6, "fields": {"m_Name": "Bone1", "m_IsActive": true,
   "m_Component": [{"first": 4, "second": "Bone1Transform"}]}},
  {"name": "Bone1Transform", "class": "Transform", "id": 7, "fields": {"m_GameObject": "Bone1",
   "m_LocalRotation": {"x": 0, "y": 0, "z": 0, "w": 1}, "m_LocalPosition": {"x": 0, "y": 1, "z": 0},
   "m_LocalScale": {"x": 1, "y": 1, "z": 1}, "m_Father": "Bone0Transform"}},
  {"name": "Bend", "class": "AnimationClip", "id": 8, "fields": {"m_Name": "Bend", "m_WrapMode": 8,
   "m_RotationCurves": [
    {"path": "Bone0", "curve": {"m_PreInfinity": 2, "m_PostInfinity": 2, "m_Curve": [
     {"time": 0, "value": {"x": 0, "y": 0, "z": 0, "w": 1},
      "inSlope": {"x": 0, "y": 0, "z": 0, "w": 0}, "outSlope": {"x": 0, "y": 0, "z": 0, "w": 0}},
     {"time": 1, "value": {"x": 0, "y": 0, "z": 0.7071068, "w": 0.7071068},
      "inSlope": {"x": 0, "y": 0, "z": 0, "w": 0}, "outSlope": {"x": 0, "y": 0, "z": 0, "w": 0}}]}},
    {"path": "Bone0/Bone1", "curve": {"m_PreInfinity": 2, "m_PostInfinity": 2, "m_Curve": [
     {"time": 0, "value": {"x": 0, "y": 0, "z": 0, "w": 1},
      "inSlope": {"x": 0, "y": 0, "z": 0, "w": 0}, "outSlope": {"x": 0, "y": 0, "z": 0, "w": 0}},
     {"time": 1, "value": {"x": 0, "y": 0, "z": 0.3826834, "w": 0.9238795},
      "inSlope": {"x": 0, "y": 0, "z": 0, "w": 0}, "outSlope": {"x": 0, "y": 0, "z": 0, "w": 0}}]}}],
   "m_PositionCurves": [
    {"path": "Bone0/Bone1", "curve": {"m_PreInfinity": 2, "m_PostInfinity": 2, "m_Curve": [
     {"time": 0, "value": {"x": 0, "y": 1, "z": 0}, "inSlope": {"x": 0, "y": 1, "z": 0}, "outSlope": {"x": 0, "y": 1, "z": 0}},
     {"time": 1, "value": {"x": 0, "y": 2, "z": 0}, "inSlope": {"x": 0, "y": 1, "z": 0}, "outSlope": {"x": 0, "y": 1, "z": 0}}]}}]
  }},
  {"name": "StripSkin", "class": "SkinnedMeshRenderer", "id": 9, "fields": {"m_GameObject": "Strip", "m_Enabled": true,
   "m_Quality": 2, "m_Mesh": "Ribbon", "m_Bones": ["Bone0Transform", "Bone1Transform"]}},
  {"name": "Ribbon", "class": "Mesh", "id": 10, "fields": {"m_Name": "Ribbon"}, "build": {
   "vertices": [{"x": -0.1, "y": 0, "z": 0}, {"x": 0.1, "y": 0, "z": 0}, {"x": -0.1, "y": 1, "z": 0},
                {"x": 0.1, "y": 1, "z": 0}, {"x": -0.1, "y": 2, "z": 0}, {"x": 0.1, "y": 2, "z": 0}],
   "boneWeights": [
    {"weight[0]": 1, "weight[1]": 0, "weight[2]": 0, "weight[3]": 0, "boneIndex[0]": 0, "boneIndex[1]": 0, "boneIndex[2]": 0, "boneIndex[3]": 0},
    {"weight[0]": 1, "weight[1]": 0, "weight[2]": 0, "weight[3]": 0, "boneIndex[0]": 0, "boneIndex[1]": 0, "boneIndex[2]": 0, "boneIndex[3]": 0},
    {"weight[0]": 0.5, "weight[1]": 0.5, "weight[2]": 0, "weight[3]": 0, "boneIndex[0]": 0, "boneIndex[1]": 1, "boneIndex[2]": 0, "boneIndex[3]": 0},
    {"weight[0]": 0.5, "weight[1]": 0.5, "weight[2]": 0, "weight[3]": 0, "boneIndex[0]": 0, "boneIndex[1]": 1, "boneIndex[2]": 0, "boneIndex[3]": 0},
    {"weight[0]": 1, "weight[1]": 0, "weight[2]": 0, "weight[3]": 0, "boneIndex[0]": 1, "boneIndex[1]": 0, "boneIndex[2]": 0, "boneIndex[3]": 0},
    {"weight[0]": 1, "weight[1]": 0, "weight[2]": 0, "weight[3]": 0, "boneIndex[0]": 1, "boneIndex[1]": 0, "boneIndex[2]": 0, "boneIndex[3]": 0}],
   "bindPoses": [
    {"e00": 1, "e01": 0, "e02": 0, "e03": 0, "e10": 0, "e11": 1, "e12": 0, "e13": 0,
     "e20": 0, "e21": 0, "e22": 1, "e23": 0, "e30": 0, "e31": 0, "e32": 0, "e33": 1},
    {"e00": 1, "e01": 0, "e02": 0, "e03": 0, "e10": 0, "e11": 1, "e12": 0, "e13": -1,
     "e20": 0, "e21": 0, "e22": 1, "e23": 0, "e30": 0, "e31": 0, "e32": 0, "e33": 1}],
   "submeshes": [{"triangles": [0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5], "strip": false}]}}
 ]
})";

// Stands in for the parts of the engine an animated level needs: a clock, an AnimationManager in
// the manager context and the player loop's animation hooks. These are global, so TearDown has to
// undo each of them, or a later test would run with pointers into a finished fixture.
class AnimationLevelTest : public DataToolTest
{
protected:
    void SetUp() override
    {
        EnsureDataToolEngineStarted();
        DataToolTest::SetUp();
        // Lets a clip tell the states that play it when it changes. It is installed before any
        // level is loaded, so it is in place when the level's clip and states come into being.
        AnimationClip::SetClipChangeCallback(&AnimationState::OnClipChanged);
        SetGameClock(&m_Clock);
        // The fixture produces this manager and destroys it itself in TearDown. It is put into the
        // context before the hooks are installed and before a test loads a level.
        m_Manager = static_cast<AnimationManager*>(Object::Produce(ClassID(AnimationManager), 0, nullptr, CreateNormal));
        SetManagerPtrInContext(ManagerContext::kAnimationManager, m_Manager);
        // The copy must be taken before the install call on the next line, which replaces the
        // hooks; afterwards the earlier ones could not be restored.
        m_PreviousHooks = GetPlayerLoopSeams().animation;
        InstallAnimationPlayerLoopHooks();
    }
    void TearDown() override
    {
        // Takes things down from the outside in: first the hooks, so that the loop no longer
        // reaches the manager, then the context pointer, then the base fixture.
        GetPlayerLoopSeams().animation = m_PreviousHooks;
        SetManagerPtrInContext(ManagerContext::kAnimationManager, nullptr);
        DataToolTest::TearDown();
        // The manager is destroyed after the base fixture has torn down, so an Animation still
        // linked into its list until then does not refer to freed memory.
        DestroySingleObject(m_Manager);
        AnimationClip::SetClipChangeCallback(nullptr);
        // The clock is a member of this fixture, so the global pointer to it must be cleared
        // before the fixture is destroyed.
        SetGameClock(nullptr);
    }

    // One frame of the injected clock, then the loop's animation step.
    void Frame(double dt)
    {
        // The time and the frame number must both move before the update runs, because the step
        // reads the injected clock. Calling through the hook table, and not the manager directly,
        // also tests that the hooks were installed.
        m_Clock.now += dt;
        ++m_Clock.frame;
        GetPlayerLoopSeams().animation.update(*m_Manager);
    }

    FrameClock m_Clock;
    AnimationManager* m_Manager = nullptr;
    PlayerLoopSeams::Animation m_PreviousHooks{};
};

TEST_F(AnimationLevelTest, TheDefaultClipBendsTheStripFrameByFrame)
{
    // Prints the first build error when the level fails to build. The check for an empty list
    // keeps the message from indexing an error that is not there.
    ASSERT_TRUE(Build({{"strip.json", kStripLevel}})) << (m_Errors.empty() ? "" : m_Errors[0]);
    GameObject* strip = LoadAs<GameObject>("strip", 1);
    ASSERT_NE(nullptr, strip);
    Animation* animation = strip->QueryComponent<Animation>();
    ASSERT_NE(nullptr, animation);
    // The hierarchy comes from the m_Children lists of the level: the strip's first child is
    // Bone0, and Bone0's first child is Bone1.
    Transform* bone0 = strip->QueryComponent<Transform>()->GetChild(0);
    Transform* bone1 = bone0->GetChild(0);
    AnimationClip* clip = animation->GetClip();
    ASSERT_NE(nullptr, clip);
    // Nothing in the test calls Play. The clip runs because the level sets m_PlayAutomatically and
    // names Bend as the default animation, and the Animation must be in the manager's list for the
    // update to reach it.
    ASSERT_TRUE(animation->IsPlaying("Bend"));
    ASSERT_TRUE(animation->GetManagerNode().IsInList());

    const double dt = 1.0 / 30.0;
    // Twelve frames of 1/30 second reach 0.4 seconds, well inside the one-second clip, so neither
    // wrapping nor the end of the clip affects the result.
    const int frames = 12;
    for (int i = 0; i < frames; ++i)
        Frame(dt);
    const float t = float(frames * dt);
    // EvaluateClamp interpolates quaternion components, which shortens the result, so it is
    // normalised before being compared with a bone's rotation. At 0.4 the eased weight is 0.48 -
    // 0.128 = 0.352, giving z of about 0.249 and w of about 0.897, a length near 0.93 and a turn
    // of about 31 degrees. Curve 0 belongs to Bone0 and curve 1 to Bone1, in the order of the
    // level text.
    const Quaternionf expected0 = NormalizeSafe(clip->GetRotationCurves()[0].curve.EvaluateClamp(t));
    const Quaternionf expected1 = NormalizeSafe(clip->GetRotationCurves()[1].curve.EvaluateClamp(t));
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_NEAR(expected0[c], bone0->GetLocalRotation()[c], 1e-5f) << c;
        EXPECT_NEAR(expected1[c], bone1->GetLocalRotation()[c], 1e-5f) << c;
    }
    EXPECT_NEAR(1.0f + t, bone1->GetLocalPosition().y, 1e-5f);
    // The tip follows the bend: bone 1 sits at its local offset turned by bone 0.
    const Vector3f tip = bone1->GetPosition();
    // The strip and Bone0 are not moved from the origin, so turning Bone1's local offset by
    // Bone0's rotation already gives its world position. With a turn of about 31 degrees, the
    // offset (0, 1.4) lands near (-0.72, 1.20).
    const Vector3f offset = RotateVectorByQuat(bone0->GetLocalRotation(), bone1->GetLocalPosition());
    EXPECT_NEAR(offset.x, tip.x, 1e-5f);
    EXPECT_NEAR(offset.y, tip.y, 1e-5f);
}

TEST_F(AnimationLevelTest, TheSkinFollowsTheAnimatedBones)
{
    ASSERT_TRUE(Build({{"strip.json", kStripLevel}})) << (m_Errors.empty() ? "" : m_Errors[0]);
    GameObject* strip = LoadAs<GameObject>("strip", 1);
    ASSERT_NE(nullptr, strip);
    SkinnedMeshRenderer* skin = strip->QueryComponent<SkinnedMeshRenderer>();
    ASSERT_NE(nullptr, skin);
    ASSERT_EQ(2u, skin->GetBones().size());
    Transform* bone0 = skin->GetBones()[0];
    Transform* bone1 = skin->GetBones()[1];
    // The test keeps this pointer to read the deformed vertices back. It must be handed to the
    // skin before the first Render, so that the skinning result ends up in this buffer.
    auto* vbo = new CPUVBO;
    skin->SetSkinVBO(vbo);

    // Where a ribbon vertex must land: each bone carries the vertex from its
    // bind pose (bone 0 at the root, bone 1 one unit up) to where it is now.
    const Vector3f bone1Bind(0, 1, 0);
    // Computes the skinning by a second route, from the bone transforms instead of matrices, so
    // that the two can be compared. The bones are read at each call, so the same function serves
    // the rest pose and the animated pose. The rest height selects the weights of the level: 0
    // means Bone0 alone, 1 means half and half, and 2 means Bone1 alone.
    auto expected = [&](const Vector3f& rest) {
        const Vector3f onBone0 = bone0->TransformPoint(rest);
        // Subtracting the bind offset does the same as the second bind pose, whose e13 is -1. A
        // tip vertex at (0.1, 2, 0) becomes (0.1, 1, 0) relative to Bone1, which at rest puts it
        // back at (0.1, 2, 0).
        const Vector3f onBone1 = bone1->TransformPoint(rest - bone1Bind);
        if (rest.y == 0)
            return onBone0;
        return rest.y == 1 ? (onBone0 + onBone1) * 0.5f : onBone1;
    };
    // These must match the vertices of the Ribbon mesh in the level text, in the same order,
    // because expectRibbon pairs them with the buffer by index.
    const Vector3f ribbon[6] = {{-0.1f, 0, 0}, {0.1f, 0, 0}, {-0.1f, 1, 0}, {0.1f, 1, 0}, {-0.1f, 2, 0}, {0.1f, 2, 0}};
    auto expectRibbon = [&](const char* when) {
        for (int v = 0; v < 6; ++v)
        {
            const Vector3f want = expected(ribbon[v]);
            const Vector3f got = vbo->Position(v);
            EXPECT_NEAR(want.x, got.x, 1e-5f) << when << " vertex " << v;
            EXPECT_NEAR(want.y, got.y, 1e-5f) << when << " vertex " << v;
            EXPECT_NEAR(want.z, got.z, 1e-5f) << when << " vertex " << v;
        }
    };

    // A camera sees it, then draws it: skinned in the rest pose.
    MessageData none;
    // Sent before rendering because the later skinning step deals with visible skins; without it
    // the buffer could keep the rest pose while the bones move.
    skin->SendMessageAny(kOnBecameVisible, none);
    skin->Render(0, PassChannels({kVertexChannelVertex}));
    expectRibbon("at rest");

    // Each frame the animation moves the bones, then the loop's skinning step
    // deforms the visible skin.
    const double dt = 1.0 / 30.0;
    for (int i = 0; i < 20; ++i)
    {
        // The bones must move before the skin is deformed. In the other order the buffer would
        // show the pose of the previous frame and the comparison after the loop would fail.
        Frame(dt);
        SkinnedMeshRenderer::UpdateSkinAndFinish();
    }
    expectRibbon("after 20 frames");
    // Bone 0 has turned about 60 degrees: the tip has swung well to the left.
    EXPECT_LT(vbo->Position(5).x, -1.0f);
    // Balances the visibility message sent before the first Render, so that the skin does not stay
    // visible while the fixture tears down.
    skin->SendMessageAny(kOnBecameInvisible, none);
}

} // namespace
