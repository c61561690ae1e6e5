// Frustum planes, cullers and visible records, the culling scene's frame
// update, and the visibility messages in their frame through the player loop.

#include <gmock/gmock.h>

#include "Tests/Runtime/Camera/CameraTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Tests/Common/LogCapture.h"


using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

// ---- Planes ---------------------------------------------------------------------

struct PlaneCase
{
    const char* name;
    Matrix4x4f worldToClip;
    // Normals point into the frustum, so a point is inside when dot(normal, point) + distance is
    // at least 0. For the near plane (0, 0, -1) with distance -1, z = -5 gives 5 - 1 = 4, and z =
    // -0.5 gives -0.5, which is outside.
    Plane expected[6]; // left, right, bottom, top, near, far
};

// Half of 90 degrees is 45, so the side planes' normals have two components of size 0.7071, and
// the planes pass through the camera at distance 0.
Matrix4x4f Perspective90()
{
    Matrix4x4f m;
    m.SetPerspective(90.0f, 1.0f, 1.0f, 10.0f);
    return m;
}

// Uneven width and height make swapped axes show up as distances of 2 and 1. The near plane at 0
// passes through the origin.
Matrix4x4f Ortho()
{
    Matrix4x4f m;
    m.SetOrtho(-2.0f, 2.0f, -1.0f, 1.0f, 0.0f, 10.0f);
    return m;
}

const float kHalfRoot2 = 0.70710678f;

TEST(FrustumPlanesTest, KnownMatricesGiveNormalizedPlanesInOrder)
{
    const PlaneCase cases[] = {
        {"perspective 90 degrees, near 1, far 10",
         Perspective90(),
         {Plane(Vector3f(kHalfRoot2, 0, -kHalfRoot2), 0), Plane(Vector3f(-kHalfRoot2, 0, -kHalfRoot2), 0),
          Plane(Vector3f(0, kHalfRoot2, -kHalfRoot2), 0), Plane(Vector3f(0, -kHalfRoot2, -kHalfRoot2), 0),
          Plane(Vector3f(0, 0, -1), -1), Plane(Vector3f(0, 0, 1), 10)}},
        {"orthographic x -2..2, y -1..1, near 0, far 10",
         Ortho(),
         {Plane(Vector3f(1, 0, 0), 2), Plane(Vector3f(-1, 0, 0), 2), Plane(Vector3f(0, 1, 0), 1),
          Plane(Vector3f(0, -1, 0), 1), Plane(Vector3f(0, 0, -1), 0), Plane(Vector3f(0, 0, 1), 10)}},
    };
    for (const PlaneCase& test : cases)
    {
        Plane planes[6];
        ExtractProjectionPlanes(test.worldToClip, planes);
        for (int i = 0; i < 6; ++i)
        {
            SCOPED_TRACE(std::string(test.name) + ", plane " + std::to_string(i));
            EXPECT_NEAR(test.expected[i].m_Normal.x, planes[i].m_Normal.x, 1e-5f);
            EXPECT_NEAR(test.expected[i].m_Normal.y, planes[i].m_Normal.y, 1e-5f);
            EXPECT_NEAR(test.expected[i].m_Normal.z, planes[i].m_Normal.z, 1e-5f);
            // Distances here reach 10 while normal components stay within 1, so rounding is
            // allowed ten times more room.
            EXPECT_NEAR(test.expected[i].m_Distance, planes[i].m_Distance, 1e-4f);
        }
    }
}

TEST(FrustumPlanesTest, ABoxTouchingAPlanePasses)
{
    Plane planes[6];
    ExtractProjectionPlanes(Ortho(), planes);
    const Vector3f extent(0.5f, 0.5f, 0.5f);
    // The centre lies 10 - 10.5 = -0.5 from the far plane and the box reaches 0.5 back towards it,
    // which sums to exactly 0 and still counts as inside.
    EXPECT_TRUE(IntersectAABBFrustum(AABB(Vector3f(0, 0, -10.5f), extent), planes)); // touches far
    EXPECT_TRUE(IntersectAABBFrustum(AABB(Vector3f(2.5f, 0, -5), extent), planes));  // touches right
    // One hundredth further out the sum is -0.51 + 0.5 = -0.01, so the box is rejected; the next
    // line does the same at the left plane.
    EXPECT_FALSE(IntersectAABBFrustum(AABB(Vector3f(0, 0, -10.51f), extent), planes));
    EXPECT_FALSE(IntersectAABBFrustum(AABB(Vector3f(-2.51f, 0, -5), extent), planes));
}

// ---- Cullers --------------------------------------------------------------------------

class CullerTest : public CameraTest
{
protected:
    // Joins every pending renderer to the scene.
    void JoinScene() { Renderer::UpdateAllRenderers(); }
};

// Both culls carry frame stamp 1, so the second finds the records made by the first: two live
// records, not four. Becoming visible is therefore announced once, while OnWillRenderObject comes
// once per culler.
TEST_F(CullerTest, TwoCullersInOneFrameShareOneRecordAndEachSendsWillRender)
{
    TestRenderer& heard = MakeRenderer("heard", Vector3f(0, 0, -10));
    AddVisibilityListener(heard, "heard");
    TestRenderer& silent = MakeRenderer("silent", Vector3f(1, 0, -10));
    JoinScene();

    Culler first, second;
    VisibleNodes firstList, secondList;
    Cull(first, firstList, 1);
    Cull(second, secondList, 1);

    EXPECT_EQ(firstList, secondList);
    ASSERT_EQ(2u, firstList.size());
    EXPECT_EQ(2u, GetLiveVisibleNodeCount());
    // The flag is set for the renderer whose game object has a listener for the message and stays
    // 0 for the one without.
    EXPECT_EQ(1, heard.GetSceneNode().visibleNode->willRender);
    EXPECT_EQ(0, silent.GetSceneNode().visibleNode->willRender);
    EXPECT_THAT(SceneJournal(),
                ElementsAre("heard:OnBecameVisible", "heard:OnWillRenderObject", "heard:OnWillRenderObject"));
}

TEST_F(CullerTest, RecordsNotRefreshedInAFrameAreReleasedAtTheNextUpdate)
{
    TestRenderer& renderer = MakeRenderer("seen", Vector3f(0, 0, -10));
    AddVisibilityListener(renderer, "seen");
    JoinScene();
    Culler culler;
    VisibleNodes visible;

    Cull(culler, visible, 5);
    // The record was stamped 5 by the cull, so an update for frame 5 keeps it and sends nothing
    // new.
    m_Scene->UpdateVisibility(5);
    EXPECT_THAT(SceneJournal(), ElementsAre("seen:OnBecameVisible", "seen:OnWillRenderObject"));
    // No cull has refreshed the record for frame 6, so its stamp is still 5 and this update
    // releases it.
    m_Scene->UpdateVisibility(6);
    EXPECT_EQ(nullptr, renderer.GetSceneNode().visibleNode);
    EXPECT_EQ("seen:OnBecameInvisible", SceneJournal().back());
}

TEST_F(CullerTest, LeavingTheSceneWhileVisibleSendsOnBecameInvisibleOnce)
{
    TestRenderer& renderer = MakeRenderer("leaving", Vector3f(0, 0, -10));
    AddVisibilityListener(renderer, "leaving");
    JoinScene();
    Culler culler;
    VisibleNodes visible;
    Cull(culler, visible, 1);
    // Drops the messages of becoming visible, so the check below sees just what leaving the scene
    // causes.
    SceneJournal().clear();

    // Disabling, the update and the flush could each release the record; the single journal entry
    // shows that the message is not repeated.
    renderer.SetEnabled(false);
    m_Scene->UpdateVisibility(2);
    FlushAllCullers();

    EXPECT_THAT(SceneJournal(), ElementsAre("leaving:OnBecameInvisible"));
    EXPECT_FALSE(renderer.IsInScene());
    EXPECT_EQ(0u, GetLiveVisibleNodeCount());
}

TEST_F(CullerTest, LayerCullDistancesReplaceTheFarPlane)
{
    // Layer 8 culled at 50 with the far plane at 1000; boxes reach 0.5 either
    // way. A far plane taken from a near plane at 0.3 is good to about 0.1.
    float offsets[Culler::kLayerCount] = {};
    // An offset is added to the far distance: -950 brings layer 8 from 1000 down to 50, while the
    // zeros leave the other layers at 1000.
    offsets[8] = 50.0f - 1000.0f;
    struct Case
    {
        // Each z is chosen clear of the 0.1 error. At -49 the box starts at 48.5 and is seen; at
        // -52 it starts at 51.5, beyond 50, and is culled. On layer 0 the box at -1002 starts at
        // 1001.5, just past the far plane.
        int layer;
        float z;
        bool visible;
    } cases[] = {{8, -40.0f, true}, {8, -49.0f, true}, {8, -52.0f, false}, {8, -900.0f, false},
                 {0, -900.0f, true}, {0, -1002.0f, false}};
    // Filled in the order of the cases, so one index serves both in the checks below.
    std::vector<TestRenderer*> renderers;
    for (const Case& test : cases)
        renderers.push_back(&MakeRenderer("layered", Vector3f(0, 0, test.z), test.layer));
    JoinScene();

    Culler culler;
    VisibleNodes visible;
    Cull(culler, visible, 1, ~0u, offsets);
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        SCOPED_TRACE("layer " + std::to_string(cases[i].layer) + " at z " + std::to_string(cases[i].z));
        EXPECT_EQ(cases[i].visible, renderers[i]->GetSceneNode().visibleNode != nullptr);
    }
}

TEST_F(CullerTest, ACullingMaskOfZeroCullsAndSendsNothing)
{
    // Takes the default layer 0, whose mask bit is 1u; the second cull below clears that bit alone
    // and still lists nothing.
    TestRenderer& renderer = MakeRenderer("masked", Vector3f(0, 0, -10));
    AddVisibilityListener(renderer, "masked");
    JoinScene();
    Culler culler;
    VisibleNodes visible;
    Cull(culler, visible, 1, 0u);
    EXPECT_THAT(visible, IsEmpty());
    EXPECT_THAT(SceneJournal(), IsEmpty());

    // The layer's own bit is what counts.
    Cull(culler, visible, 1, ~1u);
    EXPECT_THAT(visible, IsEmpty());
}

TEST_F(CullerTest, ARecursiveCullIsRefusedAndKeepsTheCullingDepth)
{
    TestRenderer& renderer = MakeRenderer("recursive", Vector3f(0, 0, -10));
    VisibilityListener& listener = AddVisibilityListener(renderer, "recursive");
    JoinScene();
    Culler culler;
    VisibleNodes visible, inner;
    // Starting at -1, a depth no cull should report, makes the checks fail if the handler never
    // runs.
    int depthInside = -1, depthAfterRefusal = -1;
    // Runs in the middle of the outer cull, when the renderer gets its record, and starts the same
    // culler again.
    listener.onBecameVisible = [&](VisibilityListener&) {
        depthInside = GetCullingDepth();
        Cull(culler, inner, 1);
        depthAfterRefusal = GetCullingDepth();
    };
    LogCapture log;
    Cull(culler, visible, 1);

    EXPECT_EQ(1, log.Count("Recursive culling with the same camera is not possible"));
    EXPECT_EQ(1, depthInside);
    // The refused cull must leave the depth at the outer cull's 1. Lowering it on refusal would
    // make the outer cull look finished while it is still running.
    EXPECT_EQ(1, depthAfterRefusal);
    EXPECT_EQ(0, GetCullingDepth());
    EXPECT_THAT(inner, IsEmpty());
    // The refusal does not disturb the outer cull, which goes on to list its renderer.
    EXPECT_EQ(1u, visible.size());
}

// The flush comes from a handler inside the cull, so a record can vanish between being made and
// being listed. The culler has to cope with that without listing a dead record.
TEST_F(CullerTest, FlushingAllCullersDuringACullLogsAndStillReleases)
{
    TestRenderer& first = MakeRenderer("first", Vector3f(0, 0, -10));
    VisibilityListener& listener = AddVisibilityListener(first, "first");
    JoinScene();
    // Made after the first join, so this renderer enters the scene later than the one whose
    // handler flushes.
    MakeRenderer("second", Vector3f(1, 0, -10));
    JoinScene();
    Culler culler;
    VisibleNodes visible;
    listener.onBecameVisible = [](VisibilityListener&) { FlushAllCullers(); };
    LogCapture log;
    Cull(culler, visible, 1);

    EXPECT_EQ(1, log.Count("Flushing Culler but we havent completed rendering"));
    // No OnWillRenderObject appears for the first renderer, because its record was gone before
    // that message was due.
    EXPECT_THAT(SceneJournal(), ElementsAre("first:OnBecameVisible", "first:OnBecameInvisible"));
    // The flushed renderer is not listed with a released record; the other one is.
    ASSERT_EQ(1u, visible.size());
    // The one live record belongs to the second renderer.
    EXPECT_EQ(1u, GetLiveVisibleNodeCount());
    EXPECT_EQ(nullptr, first.GetSceneNode().visibleNode);
}

TEST_F(CullerTest, DestroyingTheSceneReleasesEveryRecordWithoutAMessage)
{
    TestRenderer& renderer = MakeRenderer("orphaned", Vector3f(0, 0, -10));
    AddVisibilityListener(renderer, "orphaned");
    JoinScene();
    Culler culler;
    VisibleNodes visible;
    Cull(culler, visible, 1);
    SceneJournal().clear();

    // Taken out of the context first, so the manager context never points to a destroyed scene.
    SetManagerPtrInContext(ManagerContext::kScene, nullptr);
    DestroySingleObject(m_Scene);
    // Keeps TearDown from destroying the scene a second time.
    m_Scene = nullptr;
    EXPECT_EQ(0u, GetLiveVisibleNodeCount());
    EXPECT_FALSE(renderer.IsInScene());
    EXPECT_THAT(SceneJournal(), IsEmpty());
}

// Covers two routes to an animation: one follows a renderer's visibility and is not added to the
// scene, the other two are added and judged by their own bounds.
TEST_F(CullerTest, AnimationsFollowTheirRenderersAndTheirBounds)
{
    RecordingAnimation followed("followed");
    TestRenderer& renderer = MakeRenderer("animated", Vector3f(0, 0, -10));
    renderer.SetFollowingAnimation(&followed);
    RecordingAnimation inView("in view"), outOfView("out of view");
    // The camera looks down -z, so the box at -20 is in front of it and the one at +20 behind it.
    inView.bounds = AABB(Vector3f(0, 0, -20), Vector3f(1, 1, 1));
    outOfView.bounds = AABB(Vector3f(0, 0, 20), Vector3f(1, 1, 1));
    m_Scene->AddAnimation(inView.entry);
    m_Scene->AddAnimation(outOfView.entry);
    JoinScene();

    Culler culler;
    VisibleNodes visible;
    Cull(culler, visible, 1);
    m_Scene->UpdateVisibility(1);
    EXPECT_THAT(SceneJournal(), ElementsAre("in view:visible", "followed:visible", "out of view:invisible"));

    SceneJournal().clear();
    // Nothing was culled for frame 2. The followed animation is asked to check its renderers
    // rather than told it is invisible, while the two with bounds are told so, even the one that
    // already was.
    m_Scene->UpdateVisibility(2);
    EXPECT_THAT(SceneJournal(), ElementsAre("followed:check renderers", "in view:invisible", "out of view:invisible"));
    // The animation is a local and the renderer lives until TearDown, so the link has to be cut
    // before this scope ends.
    renderer.SetFollowingAnimation(nullptr);
}

// ---- Through the player loop ------------------------------------------------------------

Culler* s_LoopCamera = nullptr;
// Kept at namespace scope, like the camera pointer, because the renderCameras lambda captures
// nothing and could not reach fixture members.
VisibleNodes s_LoopVisible;

// Lets PlayerLoop drive the frame count, the culling and the visibility update, where the tests
// above pass frame stamps by hand.
class CullingPlayerLoopTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, nullptr, CreateNormal));
        ASSERT_NE(nullptr, m_Time);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        PlayerLoopSeams& seams = GetPlayerLoopSeams();
        // Reading and raising the count both go to the manager's scene update count, so the loop
        // advances a real counter.
        seams.time.getRenderFrameCount = [](Object& time) { return static_cast<TimeManager&>(time).GetSceneUpdateCount(); };
        seams.time.increaseRenderFrameCount = [](Object& time) { static_cast<TimeManager&>(time).IncreaseSceneUpdateCount(); };
        InstallCameraPlayerLoopHooks();
        // The camera stand-in culls with the counter the loop hands to the scene.
        seams.rendering.renderCameras = []() {
            // No camera means a frame in which nobody looks: nothing is culled and no record is
            // refreshed.
            if (s_LoopCamera == nullptr)
                return;
            const float offsets[Culler::kLayerCount] = {};
            s_LoopVisible.clear();
            s_LoopCamera->Cull(Vector3f(0, 0, 0), CameraWorldToClip(), ~0u, offsets, s_LoopVisible, false,
                               GetCullingFrameStamp());
        };
    }

    void TearDown() override
    {
        // Points to a Culler local to the test, so it must not outlast it.
        s_LoopCamera = nullptr;
        // The seams go back first, since their lambdas cast to the time manager that is destroyed
        // below.
        ResetPlayerLoopSeams();
        ResetPlayerLoopState();
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        DestroySingleObject(m_Time);
        CameraTest::TearDown();
    }

    TimeManager* m_Time = nullptr;
};

TEST_F(CullingPlayerLoopTest, SeenInFrameNAndNotInNPlus1BecomesInvisibleAtTheUpdateAfterNPlus1)
{
    TestRenderer& renderer = MakeRenderer("looped", Vector3f(0, 0, -10));
    AddVisibilityListener(renderer, "looped");
    Culler camera;

    s_LoopCamera = &camera;
    PlayerLoop(); // frame N: joins the scene after LateUpdate, then culled
    EXPECT_THAT(SceneJournal(), ElementsAre("looped:OnBecameVisible", "looped:OnWillRenderObject"));

    s_LoopCamera = nullptr;
    PlayerLoop(); // frame N + 1: nobody looks
    // Still the two entries of frame N: the update in this pass does not yet treat the record as
    // stale.
    EXPECT_EQ(2u, SceneJournal().size());

    PlayerLoop(); // the visibility update after N + 1
    EXPECT_EQ("looped:OnBecameInvisible", SceneJournal().back());
    // Exactly one new entry, so the renderer is told once that it became invisible.
    EXPECT_EQ(3u, SceneJournal().size());
}

} // namespace
